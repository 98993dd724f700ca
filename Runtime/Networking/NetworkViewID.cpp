/*
 * Turns a view ID into its 16-bit or 32-bit wire form and back. EncodedBits picks the form from
 * the field sizes, Write emits the leading bits and then the fields, and Read works out the form
 * from those same leading bits. The field widths in the three methods must agree, or peers would
 * misread each other.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <cstdio>

namespace
{
void WriteField(RakNet::BitStream& stream, UInt32 value, int bits)
{
    // Right-aligned from the little-endian bytes: the low byte first, then the high bits.
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    // A 10-bit 1023 goes out as 0xFF followed by the two bits 11; ReadField takes the bits back in
    // the same order.
    stream.WriteBits(bytes, static_cast<size_t>(bits), true);
}

bool ReadField(RakNet::BitStream& stream, UInt32& value, int bits)
{
    unsigned char bytes[4] = {};
    if (!stream.ReadBits(bytes, static_cast<size_t>(bits), true))
        return false;
    // The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit a signed
    // int.
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<UInt32>(bytes[3]) << 24;
    return true;
}
} // namespace

std::string NetworkViewID::ToString() const
{
    // The longest text, with two ten-digit numbers, has 44 characters, so it is never cut.
    char text[128];
    if (type == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

int NetworkViewID::EncodedBits() const
{
    if (type == kScene)
    {
        if (id < 1024 && levelPrefix <= 15)
            return 16;
        if (id <= 0x3FFF && levelPrefix <= 0x7FFF)
            return 32;
        return 0;
    }
    // An allocated ID's prefix is neither checked nor sent. 16383 takes 14 bits plus two leading
    // bits, 16 in all; 16384 needs the long form.
    if (id <= 0x3FFF)
        return 16;
    return id <= 0x1FFFFFFF ? 32 : 0;
}

bool NetworkViewID::Write(RakNet::BitStream& stream) const
{
    // Decided before the first bit is written, so a refusal leaves the stream as it was.
    const int bits = EncodedBits();
    if (bits == 0)
    {
        ErrorString(FormatString("View ID %s is too large to be sent; the message is dropped", ToString().c_str()));
        return false;
    }
    const bool scene = type == kScene;
    if (bits == 16)
    {
        stream.Write0();
        stream.WriteBool(!scene);
        if (scene)
        {
            WriteField(stream, levelPrefix, 4);
            WriteField(stream, id, 10);
        }
        else
            WriteField(stream, id, 14);
    }
    else
    {
        stream.Write1();
        stream.Write0();
        stream.WriteBool(!scene);
        if (scene)
        {
            WriteField(stream, levelPrefix, 15);
            WriteField(stream, id, 14);
        }
        else
            WriteField(stream, id, 29);
    }
    return true;
}

bool NetworkViewID::Read(NetworkViewID& out, RakNet::BitStream& stream)
{
    out = Unassigned();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    const size_t start = stream.GetReadOffset();
    bool bit = false;
    stream.ReadBit(bit);
    bool longForm = false;
    if (bit)
    {
        bool second = false;
        // After the two leading bits a long form still needs 30: one type bit and 29 bits of
        // fields.
        stream.ReadBit(second);
        // Leading 1 1 would be a 64-bit form: no writer makes it, so it is damage.
        if (second || stream.GetNumberOfUnreadBits() < 30)
        {
            stream.SetReadOffset(start);
            return false;
        }
        longForm = true;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    // Fields are gathered in a local, so out stays unassigned if a read fails halfway.
    NetworkViewID result;
    result.type = allocated ? kAllocated : kScene;
    bool ok;
    if (allocated)
        ok = ReadField(stream, result.id, longForm ? 29 : 14);
    else
        ok = ReadField(stream, result.levelPrefix, longForm ? 15 : 4) &&
             ReadField(stream, result.id, longForm ? 14 : 10);
    if (!ok)
    {
        stream.SetReadOffset(start);
        return false;
    }
    out = result;
    return true;
}
