/*
 * Reads and writes a shared storage through a position of its own. The variants without a position
 * pass the current one to ReadAt and WriteAt, which check the permission and move the position
 * past the bytes handled.
 */
#include "Runtime/Core/Files/MemoryFile.h"

#include "Runtime/Core/Files/MultiBlocksMemoryFileData.h"

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* storage, FilePermission permission)
    : m_Storage(storage), m_Permission(permission), m_Position(0)
{
    // A passed storage gains a reference; a new one is born with the reference this file owns.
    // Close therefore drops one in both cases.
    if (m_Storage != nullptr)
        m_Storage->Retain();
    else
        m_Storage = ORVEX_NEW(MultiBlocksMemoryFileData, label)(label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Storage != nullptr)
        m_Storage->ReleaseReference();
    // Clearing the pointer makes a second Close harmless, which the destructor relies on after an
    // explicit one.
    m_Storage = nullptr;
    return true;
}

bool MemoryFile::ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead)
{
    if (m_Storage == nullptr || (m_Permission != kFilePermissionRead && m_Permission != kFilePermissionReadWrite))
        return false;
    UInt64 count = 0;
    if (position < m_Storage->GetSize())
        count = m_Storage->Read(position, size, buffer);
    // A read beyond the end succeeds with 0 bytes and still moves the position there.
    m_Position = position + count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return true;
}

bool MemoryFile::Read(UInt64 size, void* buffer, UInt64* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten)
{
    if (m_Storage == nullptr || m_Permission == kFilePermissionRead)
        return false;
    UInt64 count = m_Storage->Write(position, size, data);
    m_Position = position + count;
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return true;
}

bool MemoryFile::Write(UInt64 size, const void* data, UInt64* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(SInt64 offset, FileOrigin origin)
{
    const SInt64 size = SInt64(Size());
    SInt64 target;
    if (origin == kFileOriginEnd)
        target = size - offset;
    else if (origin == kFileOriginCurrent)
        target = SInt64(m_Position) + offset;
    else
        target = offset;
    // The end itself is allowed. With size 10, offset 3 from the end gives 7, 0 gives 10 and -1
    // gives 11, which fails.
    if (target < 0 || target > size)
        return false;
    m_Position = UInt64(target);
    return true;
}

bool MemoryFile::SetLength(UInt64 length)
{
    if (m_Storage == nullptr || m_Permission == kFilePermissionRead)
        return false;
    // The position stays, so after shortening it may lie beyond the end, where reads give 0 bytes.
    m_Storage->SetLength(length);
    return true;
}

UInt64 MemoryFile::Size() const
{
    return m_Storage != nullptr ? m_Storage->GetSize() : 0;
}
