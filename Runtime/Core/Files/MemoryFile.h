#pragma once
// An open in-memory file: a position over a shared storage, with the permission it was opened with.

#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

class MemoryFileData;

class MemoryFile : public IFile
{
public:
    // Takes a reference on the storage; without one, a new multi-block storage is made under the label.
    MemoryFile(MemoryLabel label, MemoryFileData* storage, FilePermission permission);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Storage != nullptr; }
    // Releases the storage.
    bool Close() override;
    // Only with permission read or read-write. True also when nothing was read.
    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool Read(UInt64 size, void* buffer, UInt64* bytesRead) override;
    // Not with permission read.
    bool WriteAt(UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) override;
    bool Write(UInt64 size, const void* data, UInt64* bytesWritten) override;
    // The target is offset (origin begin), position + offset (current) or size - offset (end);
    // targets outside the file fail.
    bool Seek(SInt64 offset, FileOrigin origin) override;
    UInt64 Position() const override { return m_Position; }
    bool SetLength(UInt64 length) override;
    UInt64 Size() const override;

    MemoryFileData* GetStorage() const { return m_Storage; }

private:
    MemoryFileData* m_Storage;
    FilePermission m_Permission;
    UInt64 m_Position;
};
