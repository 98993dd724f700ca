#pragma once
// An open file object of a handler (an in-memory file, a file inside an archive). It may be used
// on another thread than the one that opened it, by one thread at a time.

#include "Runtime/Core/Files/FileTypes.h"

class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) = 0;
    virtual bool Read(UInt64 size, void* buffer, UInt64* bytesRead) = 0;
    virtual bool WriteAt(UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) = 0;
    virtual bool Write(UInt64 size, const void* data, UInt64* bytesWritten) = 0;
    virtual bool Seek(SInt64 offset, FileOrigin origin) = 0;
    virtual UInt64 Position() const = 0;
    virtual bool SetLength(UInt64 length) = 0;
    virtual UInt64 Size() const = 0;
};
