/*
 * Reads untrusted bytes through a window, which is either the whole memory block or the piece a
 * ByteWindowSource last supplied. Position and window start both count from the start of the data,
 * so reads find their bytes by subtracting one from the other, and Fill fetches a new window when
 * the position lies outside the current one. Reads that cross windows work piece by piece and put
 * the position back on failure. The string readers reach the caller's string through function
 * pointers, which keeps their logic out of the header's templates.
 */
#include "Runtime/Core/Bytes/BoundedByteReader.h"

#include <algorithm>
#include <cstring>

// Null data counts as empty whatever size is given, so reads fail rather than touch it.
BoundedByteReader::BoundedByteReader(const void* data, UInt64 size, ByteOrder order)
    : m_Window(static_cast<const UInt8*>(data)), m_WindowStart(0), m_WindowSize(data != nullptr ? size : 0),
      m_Position(0), m_Source(nullptr), m_Order(order), m_Failure(ByteReadFailure::kNone)
{
}

BoundedByteReader::BoundedByteReader(ByteWindowSource& source, ByteOrder order)
    : m_Window(nullptr), m_WindowStart(0), m_WindowSize(0), m_Position(0), m_Source(&source), m_Order(order),
      m_Failure(ByteReadFailure::kNone)
{
}

UInt64 BoundedByteReader::Remaining()
{
    // A source is asked each time because its data may grow. A position moved past the end by Seek
    // gives 0 instead of wrapping.
    const UInt64 end = m_Source != nullptr ? m_Source->GetAvailableSize() : m_WindowSize;
    return end > m_Position ? end - m_Position : 0;
}

void BoundedByteReader::Fail(ByteReadFailure failure)
{
    if (m_Failure == ByteReadFailure::kNone)
        m_Failure = failure;
}

bool BoundedByteReader::Fill()
{
    // Unsigned subtraction covers both sides: position 10 with a window starting at 20 wraps to a
    // huge offset and fetches a new window.
    if (m_Position - m_WindowStart < m_WindowSize)
        return true;
    const UInt8* bytes = nullptr;
    UInt64 size = 0;
    if (m_Source == nullptr || !m_Source->GetWindow(m_Position, bytes, size) || size == 0)
        return false;
    m_Window = bytes;
    m_WindowStart = m_Position;
    m_WindowSize = size;
    return true;
}

bool BoundedByteReader::ReadBytes(void* buffer, UInt64 count)
{
    UInt8* out = static_cast<UInt8*>(buffer);
    const UInt64 start = m_Position;
    for (UInt64 done = 0; done < count;)
    {
        // With 3 bytes left in the window, an 8-byte read copies 3, refills and copies 5. If the
        // refill fails, the whole buffer is zeroed, including the 3 already copied.
        if (Failed() || !Fill())
        {
            m_Position = start;
            Fail(ByteReadFailure::kTruncated);
            std::memset(out, 0, size_t(count));
            return false;
        }
        const UInt64 offset = m_Position - m_WindowStart;
        const UInt64 piece = std::min(count - done, m_WindowSize - offset);
        std::memcpy(out + done, m_Window + offset, size_t(piece));
        done += piece;
        m_Position += piece;
    }
    return !Failed();
}

bool BoundedByteReader::Skip(UInt64 count)
{
    if (Failed())
        return false;
    // Comparing with what is left, rather than adding first, keeps a huge count from overflowing
    // the position.
    if (count > Remaining())
    {
        Fail(ByteReadFailure::kTruncated);
        return false;
    }
    m_Position += count;
    return true;
}

bool BoundedByteReader::Align(UInt64 alignment)
{
    // At position 13 with alignment 4 this skips (4 - 1) % 4 = 3; at 16 the outer remainder turns
    // 4 into 0. The alignment must not be 0.
    return Skip((alignment - m_Position % alignment) % alignment);
}

bool BoundedByteReader::CanHold(SInt64 count, UInt64 recordSize)
{
    if (Failed())
        return false;
    // Dividing avoids the overflow that count * recordSize could have: with 100 bytes left and
    // 12-byte records, 8 fit and 9 fail. A recordSize of 0 rejects just negative counts.
    if (count < 0 || (recordSize != 0 && UInt64(count) > Remaining() / recordSize))
    {
        Fail(ByteReadFailure::kInvalid);
        return false;
    }
    return true;
}

bool BoundedByteReader::ReadNullTerminatedCharacters(void* text, AppendCharacters append, size_t maxLength,
                                                     UnterminatedString unterminated)
{
    const UInt64 start = m_Position;
    size_t length = 0;
    while (!Failed())
    {
        if (!Fill())
        {
            if (unterminated == UnterminatedString::kEndsAtEnd)
                return true;
            m_Position = start;
            Fail(ByteReadFailure::kTruncated);
            return false;
        }
        const UInt64 offset = m_Position - m_WindowStart;
        const UInt8* begin = m_Window + offset;
        const size_t available = size_t(m_WindowSize - offset);
        const UInt8* nul = static_cast<const UInt8*>(std::memchr(begin, 0, available));
        const size_t piece = nul != nullptr ? size_t(nul - begin) : available;
        // length never exceeds maxLength, so the subtraction cannot wrap. Exactly maxLength
        // characters are accepted, even if their NUL is in the next window.
        if (piece > maxLength - length)
        {
            m_Position = start;
            Fail(ByteReadFailure::kInvalid);
            return false;
        }
        // The piece is copied out now because the next Fill may invalidate the window.
        append(text, reinterpret_cast<const char*>(begin), piece);
        length += piece;
        m_Position += piece;
        if (nul != nullptr)
        {
            ++m_Position;
            return true;
        }
    }
    return false;
}

bool BoundedByteReader::ReadCountedCharacters(void* text, SizeText size, size_t maxLength)
{
    const UInt64 start = m_Position;
    const UInt32 length = ReadU32();
    if (Failed())
        return false;
    if (length > maxLength || length > Remaining())
    {
        // Goes back to before the length field, so the failed read as a whole moves nothing.
        m_Position = start;
        Fail(length > maxLength ? ByteReadFailure::kInvalid : ByteReadFailure::kTruncated);
        return false;
    }
    if (length == 0)
        return true;
    // The string is resized here, after the length has passed both limits.
    if (ReadBytes(size(text, length), length))
        return true;
    m_Position = start;
    return false;
}
