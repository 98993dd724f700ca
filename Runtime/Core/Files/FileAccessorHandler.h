#pragma once
// The file operations on an entry: what a FileAccessor calls once the entry is resolved. Results
// are true on success; failures leave an error code in the entry.

#include "Runtime/Core/Files/FileTypes.h"

class FileEntryData;

class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() = default;

    // Opens the entry's file and stores its open state in the entry.
    virtual bool Open(FileEntryData& entry, FilePermission permission) = 0;
    virtual bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) = 0;
    virtual bool Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead) = 0;
    virtual bool WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data,
                         UInt64* bytesWritten) = 0;
    virtual bool Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) = 0;
    virtual UInt64 Position(FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, UInt64 length) = 0;
    virtual UInt64 Size(FileEntryData& entry) = 0;
};
