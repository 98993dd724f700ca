/*
 * Feeds one big-endian reader either straight from memory or from a file in windows of up to 4096
 * bytes. The window source is constructed before the reader that is given it.
 */
#include "Runtime/Core/Archive/ArchiveInput.h"

#include "Runtime/Core/Files/FileAccessor.h"

namespace ArchiveInputDetail
{
const UInt64 kFileWindowSize = 4096;
}

ArchiveInput::ArchiveInput(const void* data, UInt64 size)
    : m_FileWindow(nullptr, 0), m_Reader(data, size, ByteOrder::kBigEndian)
{
}

ArchiveInput::ArchiveInput(FileAccessor& file, UInt64 start)
    : m_FileWindow(&file, start), m_Reader(m_FileWindow, ByteOrder::kBigEndian)
{
}

bool ArchiveInput::FileWindow::GetWindow(UInt64 position, const UInt8*& bytes, UInt64& size)
{
    m_Buffer.resize_uninitialized(size_t(ArchiveInputDetail::kFileWindowSize));
    UInt64 read = 0;
    // Compared before adding, since the sum could wrap: with a start of 10, position 2^64 - 5 is
    // refused.
    if (position > ~UInt64(0) - m_Start ||
        !m_File->ReadAt(m_Start + position, ArchiveInputDetail::kFileWindowSize, m_Buffer.data(), &read))
        return false;
    bytes = m_Buffer.data();
    size = read;
    // A short window is still usable; an empty one is not.
    return read > 0;
}

UInt64 ArchiveInput::FileWindow::GetAvailableSize()
{
    const UInt64 length = m_File->GetFileLength();
    return length > m_Start ? length - m_Start : 0;
}
