/*
 * Appends bytes at the end of an array or of a fixed span. The public writes obtain their room
 * from Extend, which checks for failure, advances the position and returns the place to fill. Once
 * m_Failed is set, Extend returns null, and so later writes do nothing.
 */
#include "Runtime/Core/Bytes/ByteWriter.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>
#include <cstring>

ByteWriter::ByteWriter(dynamic_array<UInt8>& out, ByteOrder order)
    : m_Array(&out), m_Span(nullptr), m_SpanSize(0), m_Start(out.size()), m_Position(0), m_Order(order), m_Failed(false)
{
}

ByteWriter::ByteWriter(void* span, size_t size, ByteOrder order)
    : m_Array(nullptr), m_Span(static_cast<UInt8*>(span)), m_SpanSize(span != nullptr ? size : 0), m_Start(0),
      m_Position(0), m_Order(order), m_Failed(false)
{
}

UInt8* ByteWriter::Extend(size_t size)
{
    if (m_Failed)
        return nullptr;
    if (m_Array == nullptr)
    {
        // m_Position never exceeds m_SpanSize, so the subtraction cannot wrap, whereas adding size
        // to the position could.
        if (size > m_SpanSize - m_Position)
        {
            m_Failed = true;
            return nullptr;
        }
        UInt8* at = m_Span + m_Position;
        m_Position += size;
        return at;
    }
    // Fields arrive a few bytes at a time: grow geometrically, not to each exact size.
    const size_t end = m_Start + m_Position;
    if (size > m_Array->capacity() - end)
        m_Array->reserve(std::max(end + size, 2 * m_Array->capacity()));
    // The new bytes hold no defined values until the caller fills them.
    m_Array->resize_uninitialized(end + size);
    m_Position += size;
    return m_Array->data() + end;
}

bool ByteWriter::WriteBytes(const void* data, size_t size)
{
    UInt8* at = Extend(size);
    if (at == nullptr)
        return false;
    if (size != 0)
        std::memcpy(at, data, size);
    return true;
}

bool ByteWriter::WriteZeros(size_t count)
{
    UInt8* at = Extend(count);
    if (at == nullptr)
        return false;
    if (count != 0)
        std::memset(at, 0, count);
    return true;
}

bool ByteWriter::Align(size_t alignment)
{
    // The outer remainder turns a full step into none: with 8, position 43 needs 5 bytes and 48
    // needs 0. The alignment must not be 0.
    return WriteZeros((alignment - m_Position % alignment) % alignment);
}

bool ByteWriter::WriteNullTerminatedString(std::string_view text)
{
    UInt8* at = Extend(text.size() + 1);
    if (at == nullptr)
        return false;
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    return true;
}

bool ByteWriter::WriteCountedString(std::string_view text)
{
    if (text.size() > 0xFFFFFFFFu)
        m_Failed = true;
    // After an oversized text WriteU32 is refused, so the narrowed length never gets written.
    return WriteU32(UInt32(text.size())) && WriteBytes(text.data(), text.size());
}
