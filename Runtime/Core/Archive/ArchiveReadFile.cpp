/*
 * Maps reads within one node onto the reader's shared stream by adding the node's offset. The
 * constructor takes a reference and an open count, and Close gives both back once.
 */
#include "Runtime/Core/Archive/ArchiveReadFile.h"

#include "Runtime/Core/Archive/ArchiveStorageReader.h"

#include <algorithm>

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader& reader, const ArchiveNode& node)
    : m_Reader(&reader), m_Offset(node.offset), m_Size(node.size), m_Position(0)
{
    reader.Retain();
    // On failure only the reference is undone, and the null reader makes later reads fail and
    // Close do nothing.
    if (!reader.RaiseOpenCount())
    {
        reader.Release();
        m_Reader = nullptr;
    }
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->Close();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead)
{
    UInt64 read = 0;
    bool result = false;
    if (m_Reader != nullptr && position <= m_Size)
    {
        const UInt64 count = std::min(size, m_Size - position);
        // Reading at the node's end reads nothing, also when the node ends the stream.
        result = count == 0 || m_Reader->Read(m_Offset + position, count, buffer, &read);
    }
    // ReadAt moves the position too, so a following Read continues from there, even after a
    // failure.
    m_Position = position + read;
    if (bytesRead != nullptr)
        *bytesRead = read;
    return result;
}

bool ArchiveReadFile::Read(UInt64 size, void* buffer, UInt64* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(SInt64 offset, FileOrigin origin)
{
    // Signed arithmetic wide enough for any position and offset.
    __int128 target = offset;
    if (origin == kFileOriginEnd)
        target = __int128(m_Size) - offset;
    else if (origin == kFileOriginCurrent)
        target = __int128(m_Position) + offset;
    // For a node of 10 bytes, 3 from the end gives 7, while 0 gives 10 and is refused.
    if (target < 0 || target >= __int128(m_Size))
        return false;
    m_Position = UInt64(target);
    return true;
}
