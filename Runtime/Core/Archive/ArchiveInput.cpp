#include "Runtime/Core/Archive/ArchiveInput.h"

#include "Runtime/Core/Files/FileAccessor.h"

#include <algorithm>
#include <cstring>

namespace ArchiveInputDetail
{
const UInt64 kFileWindowSize = 4096;
}

ArchiveInput::ArchiveInput(const void* data, UInt64 size)
    : m_Window(static_cast<const UInt8*>(data)), m_WindowStart(0), m_WindowSize(data != nullptr ? size : 0), m_Position(0),
      m_Short(false), m_File(nullptr), m_FileStart(0)
{
}

ArchiveInput::ArchiveInput(FileAccessor& file, UInt64 start)
    : m_Window(nullptr), m_WindowStart(0), m_WindowSize(0), m_Position(0), m_Short(false), m_File(&file), m_FileStart(start)
{
}

void ArchiveInput::Seek(UInt64 position)
{
    m_Position = position;
    m_Short = false;
}

UInt64 ArchiveInput::Remaining()
{
    UInt64 end = m_WindowStart + m_WindowSize;
    if (m_File != nullptr)
    {
        const UInt64 length = m_File->GetFileLength();
        end = length > m_FileStart ? length - m_FileStart : 0;
    }
    return end > m_Position ? end - m_Position : 0;
}

bool ArchiveInput::Fill()
{
    if (m_Position >= m_WindowStart && m_Position < m_WindowStart + m_WindowSize)
        return true;
    if (m_File == nullptr)
        return false;
    m_Buffer.resize_uninitialized(size_t(ArchiveInputDetail::kFileWindowSize));
    UInt64 read = 0;
    if (m_Position > ~UInt64(0) - m_FileStart ||
        !m_File->ReadAt(m_FileStart + m_Position, ArchiveInputDetail::kFileWindowSize, m_Buffer.data(), &read))
        read = 0;
    m_Window = m_Buffer.data();
    m_WindowStart = m_Position;
    m_WindowSize = read;
    return read > 0;
}

bool ArchiveInput::ReadBytes(void* buffer, UInt64 count)
{
    UInt8* out = static_cast<UInt8*>(buffer);
    while (count > 0)
    {
        if (m_Short || !Fill())
        {
            m_Short = true;
            std::memset(out, 0, size_t(count));
            return false;
        }
        const UInt64 piece = std::min(count, m_WindowStart + m_WindowSize - m_Position);
        std::memcpy(out, m_Window + (m_Position - m_WindowStart), size_t(piece));
        out += piece;
        count -= piece;
        m_Position += piece;
    }
    return !m_Short;
}

UInt8 ArchiveInput::ReadU8()
{
    UInt8 value;
    ReadBytes(&value, 1);
    return value;
}

UInt16 ArchiveInput::ReadU16()
{
    UInt8 b[2];
    ReadBytes(b, 2);
    return UInt16((b[0] << 8) | b[1]);
}

UInt32 ArchiveInput::ReadU32()
{
    UInt8 b[4];
    ReadBytes(b, 4);
    return (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
}

UInt64 ArchiveInput::ReadU64()
{
    const UInt64 high = ReadU32();
    return (high << 32) | ReadU32();
}

void ArchiveInput::Skip(UInt64 count)
{
    // Past the end of the data the next read notices.
    m_Position = count > ~UInt64(0) - m_Position ? ~UInt64(0) : m_Position + count;
}

bool ArchiveInput::ReadString(CoreString& text, size_t maxLength)
{
    text.clear();
    while (!m_Short)
    {
        if (!Fill())
        {
            m_Short = true;
            break;
        }
        const UInt8* begin = m_Window + (m_Position - m_WindowStart);
        const size_t available = size_t(m_WindowStart + m_WindowSize - m_Position);
        const UInt8* nul = static_cast<const UInt8*>(std::memchr(begin, 0, available));
        const size_t length = nul != nullptr ? size_t(nul - begin) : available;
        if (text.size() + length > maxLength)
            return false;
        text.append(reinterpret_cast<const char*>(begin), length);
        m_Position += length;
        if (nul != nullptr)
        {
            ++m_Position;
            return true;
        }
    }
    return false;
}
