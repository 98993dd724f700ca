#pragma once
// Values shared by the file system, its handlers and their callers.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Utilities/DateTime.h"

#include <string>

// Longest path an entry holds. Longer paths are refused (error code 14), never cut: a cut path
// would name another file.
enum
{
    kMaxPathLength = 1039,
    kPathBufferSize = kMaxPathLength + 1,
};

enum FilePermission
{
    kFilePermissionRead = 0,
    kFilePermissionWrite = 1,     // create or truncate
    kFilePermissionReadWrite = 2, // create when missing
    kFilePermissionAppend = 3,    // create when missing; writes go to the end
};

enum FileOrigin
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// Advisory locks; locking never waits.
enum FileLockMode
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// Error code an entry keeps from its last operation.
enum FileErrorCode
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossHandler = 10, // the entries lie on different handlers or devices: copy instead
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};

// Filter flags of an enumeration (0 lists everything); hidden means the name starts with '.'.
enum FileEnumerationFilter : UInt32
{
    kEnumerateSkipHiddenFiles = 2,
    kEnumerateSkipHiddenDirectories = 4,
    kEnumerateSkipVisibleFiles = 8,
    kEnumerateSkipVisibleDirectories = 16,
    kEnumerateSkipIgnoredNames = 32,   // names that start with '.', equal "cvs" (any case) or end with '~'
    kEnumerateSkipTemporaryFiles = 64, // files whose name ends with ".tmp" (any case)
};

// One result of enumerating a directory.
struct FileSystemEntry
{
    std::string path;
    DateTime modificationTime;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isHidden = false;
};

// Whether the filter flags drop a listed name.
bool IsExcludedByEnumerationFilter(const char* name, bool isDirectory, bool isHidden, UInt32 filter);
