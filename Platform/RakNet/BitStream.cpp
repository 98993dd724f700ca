/*
 * Packs bits into a growing byte vector, highest bit of each byte first, and reads them back in
 * the same order. Writes append at m_BitsUsed and reads advance m_ReadOffset, so the two don't
 * disturb each other. Strings travel as a 16-bit length followed by their bytes.
 */
#include "Platform/RakNet/BitStream.h"

#include <algorithm>

namespace RakNet
{
BitStream::BitStream(const unsigned char* data, size_t byteCount)
{
    SetData(data, byteCount);
}

void BitStream::Reset()
{
    m_Bytes.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::SetData(const unsigned char* data, size_t byteCount)
{
    m_Bytes.assign(data, data + byteCount);
    m_BitsUsed = byteCount * 8;
    m_ReadOffset = 0;
}

// Reversing twice restores the order, so the same call converts to and from network order.
void BitStream::ReverseToNetworkOrder(unsigned char* bytes, size_t count)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        std::reverse(bytes, bytes + count);
}

void BitStream::AddBits(size_t bits)
{
    // Rounds up to whole bytes: 24 bits used plus 1 needs 4. Doubling may leave spare bytes (3
    // grow to 6), so m_BitsUsed, not the vector's size, tells where the data ends.
    const size_t bytes = (m_BitsUsed + bits + 7) / 8;
    if (bytes > m_Bytes.size())
        m_Bytes.resize(std::max(bytes, m_Bytes.size() * 2), 0);
}

void BitStream::Write1()
{
    AddBits(1);
    m_Bytes[m_BitsUsed >> 3] |= static_cast<unsigned char>(0x80u >> (m_BitsUsed & 7));
    ++m_BitsUsed;
}

void BitStream::Write0()
{
    AddBits(1);
    m_Bytes[m_BitsUsed >> 3] &= static_cast<unsigned char>(~(0x80u >> (m_BitsUsed & 7)));
    ++m_BitsUsed;
}

void BitStream::WriteBits(const unsigned char* data, size_t bitCount, bool rightAligned)
{
    if (bitCount == 0)
        return;
    AddBits(bitCount);
    size_t index = 0;
    while (bitCount > 0)
    {
        const size_t take = bitCount >= 8 ? 8 : bitCount;
        unsigned int value = data[index++];
        // A short last piece is moved to the top of the byte: right-aligned 101 (5) becomes 0xA0.
        if (take < 8)
            value = rightAligned ? (value << (8 - take)) & 0xFFu : value & (0xFFu << (8 - take));
        // Now the field's bits are the high `take` bits of value.
        const size_t offset = m_BitsUsed & 7;
        unsigned char* at = &m_Bytes[m_BitsUsed >> 3];
        if (offset == 0)
            at[0] = static_cast<unsigned char>(value);
        else
        {
            // Keeps the bits already written and adds the new ones below them. With 0xA0, three
            // bits and offset 6, this byte takes 10 and the next takes the remaining 1 as 0x80.
            at[0] = static_cast<unsigned char>((at[0] & (0xFFu << (8 - offset))) | (value >> offset));
            if (offset + take > 8)
                at[1] = static_cast<unsigned char>((value << (8 - offset)) & 0xFFu);
        }
        m_BitsUsed += take;
        bitCount -= take;
    }
    // Bits past the end stay zero so that GetData pads with zeros.
    if (m_BitsUsed & 7)
        m_Bytes[m_BitsUsed >> 3] &= static_cast<unsigned char>(0xFFu << (8 - (m_BitsUsed & 7)));
}

bool BitStream::ReadBit(bool& value)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    value = (m_Bytes[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(unsigned char* out, size_t bitCount, bool rightAligned)
{
    // Checked before anything is copied, so a refused read leaves both the output and the position
    // as they were.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    size_t index = 0;
    while (bitCount > 0)
    {
        const size_t take = bitCount >= 8 ? 8 : bitCount;
        const size_t offset = m_ReadOffset & 7;
        const unsigned char* at = &m_Bytes[m_ReadOffset >> 3];
        unsigned int value = (static_cast<unsigned int>(at[0]) << offset) & 0xFFu;
        // The next byte is touched only when the piece crosses into it, as it may not exist
        // otherwise. Reading the three bits back from offset 6 joins 0x80 and 0x20 into 0xA0,
        // which right-aligned is 5 again.
        if (offset + take > 8)
            value |= at[1] >> (8 - offset);
        value &= 0xFFu << (8 - take);
        if (take < 8 && rightAligned)
            value >>= 8 - take;
        out[index++] = static_cast<unsigned char>(value);
        m_ReadOffset += take;
        bitCount -= take;
    }
    return true;
}

void EncodeString(const std::string& text, size_t maxCharacters, BitStream& out)
{
    // The limit counts one place more than the characters sent: with 8, at most 7 go out, and
    // DecodeString refuses a length of 8. A limit of 0 means none, leaving the 16-bit length as
    // the only cap; longer text is cut.
    size_t length = text.size();
    if (maxCharacters > 0 && length >= maxCharacters)
        length = maxCharacters - 1;
    length = std::min<size_t>(length, 0xFFFF);
    out.Write(static_cast<uint16_t>(length));
    out.WriteBytes(text.data(), length);
}

bool DecodeString(std::string& text, size_t maxCharacters, BitStream& in)
{
    uint16_t length = 0;
    if (!in.Read(length))
        return false;
    // Bounded by the limit and by the bits that remain before anything is allocated.
    if ((maxCharacters > 0 && length >= maxCharacters) || length > in.GetNumberOfUnreadBits() / 8)
        return false;
    std::string result(length, '\0');
    if (!in.ReadBytes(result.data(), length))
        return false;
    // The caller's text is replaced only once every byte has been read.
    text = std::move(result);
    return true;
}
} // namespace RakNet
