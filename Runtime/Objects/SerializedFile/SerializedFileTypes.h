#pragma once
// The records and constants of the serialized file format: scenes, global managers and assets are
// stored as serialized files. A file (or a byte range of a file) starts with a 20-byte header whose
// fields are big-endian whatever the file's byte order:
//   0 metadata size, 4 file size, 8 file version, 12 data offset (versions 9 and later),
//   16 byte order (0 little-endian, 1 big-endian; versions 9 and later), 17 three reserved bytes.
// From version 9 on the metadata follows the header and object data starts at the data offset;
// before version 9 the metadata is the last metadata-size bytes of the file, its first byte giving
// the byte order, and object data starts at 0. The metadata lists the engine version, the target
// platform, the types (with their type trees when the file stores them), the object table, the
// script types and the other files the objects refer to.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Utilities/GUID.h"

#include <string>

class TypeTree;

enum SerializedFileConstants : UInt32
{
    kSerializedFileHeaderSize = 20,
    // The newest version this reader understands; a newer file opens as "too new".
    kSerializedFileNewestVersion = 15,
    // Versions from which the metadata follows the header.
    kSerializedFileMetadataAtStartVersion = 9,
    // Block size of the file cache of a serialized file.
    kSerializedFileBlockSize = 7168,
    // The only target platform this player loads.
    kSerializedFileTargetPlatform = 9,
};

// File flags of an opened serialized file.
enum SerializedFileFlags : UInt32
{
    kSerializedFileOpenedFlag = 0x100,
    // One of the built-in resource files: no engine-version check, every object fully hidden.
    kSerializedFileBuiltinResources = 0x1000000,
};

// Results of SerializedFile::Open.
enum SerializedFileOpenResult : int
{
    kSerializedFileInvalid = -1,
    kSerializedFileOpened = 0,
    kSerializedFileTooNew = 1,
};

// The engine version a file without type trees must carry (its layouts are this engine's own).
#define ORVEX_SERIALIZED_ENGINE_VERSION "5.3.4p5"

// A file an object reference of this file may name, numbered from 1 in file order.
struct ExternalReference
{
    std::string pathName;
    GUID guid;
    SInt32 type = 0;
};

// One entry of the object table.
struct ObjectInfo
{
    SInt64 pathID = 0;
    UInt32 byteStart = 0; // from the start of the file's byte range, data offset included
    UInt32 byteSize = 0;
    SInt32 typeID = 0; // the key of the object's SerializedType
    SInt16 classID = 0;
    SInt16 scriptTypeIndex = -1;
    UInt8 stripped = 0;
};

// A script class named by the objects of a file: the script asset's file number (0 this file,
// k the k-th external) and path ID.
struct ScriptTypeReference
{
    SInt32 fileIndex = -1;
    SInt64 pathID = 0;
};

// One type of the file's objects, keyed by its type ID (a class ID, negative for one script class).
struct SerializedType
{
    enum CompareState : SInt8
    {
        kNotCompared = -1,
        kSameLayout = 0,
        kDifferentLayout = 1,
    };

    UInt32 scriptID[4] = {};
    UInt32 typeHash[4] = {};
    // The stored tree, owned by the file; null when the file stores none.
    TypeTree* typeTree = nullptr;
    SInt8 compareState = kNotCompared;
};

// What the header and the metadata say about the file as a whole.
struct SerializedFileHeader
{
    UInt32 metadataSize = 0;
    UInt32 fileSize = 0;
    UInt32 version = 0;
    UInt32 dataOffset = 0;
    bool bigEndian = false;
    bool hasTypeTrees = false;
    SInt32 targetPlatform = -2;
    // Kept for inspection only: the reader tests it while the metadata is read.
    std::string engineVersion;
};
