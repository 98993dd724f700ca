#pragma once
// Big-endian field reader over the bytes of an archive: a block of memory, or an open file read
// through a window. Positions are relative to the archive's start. A read that runs past the
// available data leaves the reader "short": it reads zeros from then on, and callers check
// IsShort() at their decision points instead of after every field.

#include "Runtime/Core/BaseTypes.h"
#include "Runtime/Core/Containers/CoreString.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class FileAccessor;

class ArchiveInput
{
public:
    // Over memory the caller keeps alive; not copied.
    ArchiveInput(const void* data, UInt64 size);
    // Over an open file whose archive starts at the given file position. The file may still grow
    // (a download): its length is asked again whenever the window runs out.
    ArchiveInput(FileAccessor& file, UInt64 start);
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    UInt64 Position() const { return m_Position; }
    // Also clears the short state.
    void Seek(UInt64 position);
    // Bytes available from the position on (for a file, as far as it holds data now).
    UInt64 Remaining();
    bool IsShort() const { return m_Short; }

    UInt8 ReadU8();
    UInt16 ReadU16();
    UInt32 ReadU32();
    UInt64 ReadU64();
    void Skip(UInt64 count);
    bool ReadBytes(void* buffer, UInt64 count);
    // Reads up to and past the NUL. Strings longer than maxLength characters make the result false
    // without the short state (the caller rejects the data); a string cut by the end of the data
    // leaves the reader short.
    bool ReadString(CoreString& text, size_t maxLength);

private:
    // Makes the byte at the position available in the window; false at the end of the data.
    bool Fill();

    const UInt8* m_Window;  // bytes of [m_WindowStart, m_WindowStart + m_WindowSize)
    UInt64 m_WindowStart;
    UInt64 m_WindowSize;
    UInt64 m_Position;
    bool m_Short;

    FileAccessor* m_File; // null over memory
    UInt64 m_FileStart;
    dynamic_array<UInt8> m_Buffer{kMemFile};
};
