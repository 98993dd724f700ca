#pragma once
// Where the bytes of an archive are read from: a block of memory, or an open file read a window at
// a time. Positions are relative to the archive's start and every field is big-endian. The parsers
// read through Reader(): a read past the data there is fails it as truncated (a streaming consumer
// waits for more), a string over its limit as invalid.

#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class FileAccessor;

class ArchiveInput
{
public:
    // Over memory the caller keeps alive; not copied.
    ArchiveInput(const void* data, UInt64 size);
    // Over an open file whose archive starts at the given file position. The file may still grow
    // (a download): its length is asked again whenever a window runs out.
    ArchiveInput(FileAccessor& file, UInt64 start);
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    BoundedByteReader& Reader() { return m_Reader; }

private:
    class FileWindow : public ByteWindowSource
    {
    public:
        FileWindow(FileAccessor* file, UInt64 start) : m_File(file), m_Start(start) {}

        bool GetWindow(UInt64 position, const UInt8*& bytes, UInt64& size) override;
        UInt64 GetAvailableSize() override;

    private:
        FileAccessor* m_File;
        UInt64 m_Start;
        dynamic_array<UInt8> m_Buffer{kMemFile};
    };

    FileWindow m_FileWindow; // unused over memory
    BoundedByteReader m_Reader;
};
