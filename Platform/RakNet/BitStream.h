#pragma once
// BitStream: the bit-level message buffer every networking message is built in and parsed from.
//
// Bits are packed most significant first and fields are not byte-aligned. Multi-byte numbers travel
// in network byte order (most significant byte first); floats travel as their IEEE-754 bits; a bool
// is one bit. A field of n bits taken from a value's little-endian bytes is written right-aligned:
// the low byte first, then the remaining high bits (WriteBits with rightAligned).
//
// Reads never run past the written bits: a read that does not fit answers false and moves nothing,
// so a parser reading outside data checks each read (or GetNumberOfUnreadBits before a count).
//   BitStream stream(packet->data, packet->length);
//   UInt8 id; UInt32 count;
//   if (!stream.Read(id) || !stream.Read(count) || count > stream.GetNumberOfUnreadBits() / 32)
//       return Refuse();
//
// Not thread-safe; one stream per message.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace RakNet
{
class BitStream
{
public:
    BitStream() = default;
    // A copy of the bytes, to read.
    BitStream(const unsigned char* data, size_t byteCount);

    void Reset();
    // Replaces the content with the bytes; the read position goes to the start.
    void SetData(const unsigned char* data, size_t byteCount);

    // Bits appended so far; the bytes that hold them (the last one padded with zero bits).
    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(size_t bits) { m_ReadOffset = bits <= m_BitsUsed ? bits : m_BitsUsed; }
    void IgnoreBits(size_t bits) { SetReadOffset(m_ReadOffset + bits); }
    const unsigned char* GetData() const { return m_Bytes.data(); }

    void Write1();
    void Write0();
    void WriteBool(bool value) { value ? Write1() : Write0(); }
    // Writes bitCount bits of data. With rightAligned the last partial byte's low bits are taken,
    // otherwise its high bits.
    void WriteBits(const unsigned char* data, size_t bitCount, bool rightAligned = true);
    void WriteBytes(const void* data, size_t byteCount)
    {
        WriteBits(static_cast<const unsigned char*>(data), byteCount * 8, true);
    }

    bool ReadBit(bool& value);
    bool ReadBits(unsigned char* out, size_t bitCount, bool rightAligned = true);
    bool ReadBytes(void* out, size_t byteCount)
    {
        return ReadBits(static_cast<unsigned char*>(out), byteCount * 8, true);
    }

    // Numbers in network byte order; a bool as one bit.
    template<typename T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic_v<T>, "numbers only");
        if constexpr (std::is_same_v<T, bool>)
            WriteBool(value);
        else
        {
            unsigned char bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            ReverseToNetworkOrder(bytes, sizeof(T));
            WriteBits(bytes, sizeof(T) * 8, true);
        }
    }
    template<typename T>
    bool Read(T& value)
    {
        static_assert(std::is_arithmetic_v<T>, "numbers only");
        if constexpr (std::is_same_v<T, bool>)
            return ReadBit(value);
        else
        {
            unsigned char bytes[sizeof(T)];
            if (!ReadBits(bytes, sizeof(T) * 8, true))
                return false;
            ReverseToNetworkOrder(bytes, sizeof(T));
            std::memcpy(&value, bytes, sizeof(T));
            return true;
        }
    }

private:
    static void ReverseToNetworkOrder(unsigned char* bytes, size_t count);
    void AddBits(size_t bits);

    std::vector<unsigned char> m_Bytes;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};

// The string compressor's form of a text: uint16 length, then the bytes. Texts of maxCharacters
// or more are cut to maxCharacters - 1 when written and refused when read.
void EncodeString(const std::string& text, size_t maxCharacters, BitStream& out);
bool DecodeString(std::string& text, size_t maxCharacters, BitStream& in);
} // namespace RakNet
