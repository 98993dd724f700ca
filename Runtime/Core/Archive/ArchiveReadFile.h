#pragma once
// An open node of an archive: a position inside one node's byte range of a reader's stream. Holds a
// reference on the reader and one of its open counts while open. One thread at a time.

#include "Runtime/Core/Files/IFile.h"

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveReadFile : public IFile
{
public:
    // Not open when the reader's file cannot be opened again.
    ArchiveReadFile(ArchiveStorageReader& reader, const ArchiveNode& node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    // Reads are cut at the node's end; a read starting beyond it fails.
    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool Read(UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool WriteAt(UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) override { return false; }
    bool Write(UInt64 size, const void* data, UInt64* bytesWritten) override { return false; }
    // The target is offset (origin begin), position + offset (current) or size - offset (end); it
    // must lie inside the node, before its size.
    bool Seek(SInt64 offset, FileOrigin origin) override;
    UInt64 Position() const override { return m_Position; }
    bool SetLength(UInt64 length) override { return false; }
    UInt64 Size() const override { return m_Size; }

private:
    ArchiveStorageReader* m_Reader;
    UInt64 m_Offset; // of the node in the stream
    UInt64 m_Size;
    UInt64 m_Position;
};
