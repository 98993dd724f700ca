/*
 * Moves vertex channels between two layouts, one channel at a time and, within it, one vertex at a
 * time. ConvertVertexChannels finds where a channel starts in both blocks, then copies raw
 * components if the formats agree, or looks up one component conversion and runs it over the
 * vertices. Source and destination must not overlap, because the copies use memcpy.
 */
#include "Runtime/Meshes/VertexConversion.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <cstring>

namespace VertexConversionDetail
{
// 1/127 as a float: signed bytes become -1..1 by a product, not a division.
const float kSignedByteScale = 0.007874016F;
// Pulls negative products down so that truncation rounds them half away from zero.
const float kNegativeRounding = -0.99999994F;

// Goes through memcpy because a component can lie at any byte offset, where reading through a cast
// pointer could break alignment and aliasing rules.
template<typename T>
T LoadComponent(const UInt8* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template<typename T>
void StoreComponent(UInt8* p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// Per vertex, the same format: the common components, zero for the rest. Copies of 4, 8 and 12
// bytes are word moves.
template<size_t Bytes>
void CopyFixed(const UInt8* source, UInt32 sourceStride, UInt8* destination, UInt32 destinationStride,
               UInt32 vertexCount, size_t zeroBytes)
{
    for (UInt32 v = 0; v < vertexCount; ++v)
    {
        std::memcpy(destination, source, Bytes);
        if (zeroBytes != 0)
            std::memset(destination + Bytes, 0, zeroBytes);
        source += sourceStride;
        destination += destinationStride;
    }
}

void CopySameFormat(const UInt8* source, UInt32 sourceStride, UInt8* destination, UInt32 destinationStride,
                    UInt32 vertexCount, size_t copyBytes, size_t zeroBytes)
{
    // These sizes get a loop whose copy length is known at compile time. Others, such as 6 bytes
    // for three halves, take the general loop below.
    switch (copyBytes)
    {
        case 4: CopyFixed<4>(source, sourceStride, destination, destinationStride, vertexCount, zeroBytes); return;
        case 8: CopyFixed<8>(source, sourceStride, destination, destinationStride, vertexCount, zeroBytes); return;
        case 12: CopyFixed<12>(source, sourceStride, destination, destinationStride, vertexCount, zeroBytes); return;
        default: break;
    }
    for (UInt32 v = 0; v < vertexCount; ++v)
    {
        std::memcpy(destination, source, copyBytes);
        std::memset(destination + copyBytes, 0, zeroBytes);
        source += sourceStride;
        destination += destinationStride;
    }
}

// One component: reads the source format, writes the destination format. Null for a pair that is
// not converted.
typedef void (*ComponentConversion)(const UInt8* source, UInt8* destination);

void HalfToFloat(const UInt8* source, UInt8* destination)
{
    StoreComponent(destination, VertexHalfToFloat(LoadComponent<UInt16>(source)));
}

void ColorToFloat(const UInt8* source, UInt8* destination)
{
    StoreComponent(destination, static_cast<float>(*source) / 255.0F);
}

void SignedByteToFloat(const UInt8* source, UInt8* destination)
{
    // The cast to SInt8 comes first so that 0x81 counts as -127 and not 129. A stored -128 lands
    // slightly below -1.
    StoreComponent(destination, static_cast<float>(static_cast<SInt8>(*source)) * kSignedByteScale);
}

void FloatToColor(const UInt8* source, UInt8* destination)
{
    *destination = VertexFloatToColorByte(LoadComponent<float>(source));
}

void FloatToSignedByte(const UInt8* source, UInt8* destination)
{
    *destination = static_cast<UInt8>(VertexFloatToSignedByte(LoadComponent<float>(source)));
}

// Nothing converts to half, and no byte format converts straight to the other. Such pairs give
// null, which the caller must test before its vertex loop. Equal formats need no entry, since the
// caller copies them.
ComponentConversion FindConversion(int from, int to)
{
    if (to == kChannelFormatFloat)
    {
        switch (from)
        {
            case kChannelFormatFloat16: return &HalfToFloat;
            case kChannelFormatColor: return &ColorToFloat;
            case kChannelFormatByte: return &SignedByteToFloat;
            default: return nullptr;
        }
    }
    if (from == kChannelFormatFloat && to == kChannelFormatColor)
        return &FloatToColor;
    if (from == kChannelFormatFloat && to == kChannelFormatByte)
        return &FloatToSignedByte;
    return nullptr;
}

// The value "one" in a destination format that conversions write to.
void StoreOne(int format, UInt8* destination)
{
    switch (format)
    {
        case kChannelFormatFloat: StoreComponent(destination, 1.0F); break;
        case kChannelFormatColor: *destination = 255; break;
        case kChannelFormatByte: *destination = 127; break;
        default: break;
    }
}
}

// Rebuilds the number from its bit fields: the sign moves from bit 15 to bit 31, the mantissa
// grows from 10 to 23 bits, and the exponent bias goes from 15 to 127, hence the 112. For example,
// 0x3C00 has exponent 15, which becomes 127, so the result is 1.0.
float VertexHalfToFloat(UInt16 half)
{
    const UInt32 sign = static_cast<UInt32>(half & 0x8000) << 16;
    UInt32 exponent = (half >> 10) & 0x1F;
    UInt32 mantissa = half & 0x03FF;
    UInt32 bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000U | (mantissa << 13); // infinity and NaN keep their mantissa
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign; // signed zero
    else
    {
        // A denormal half is a normal float: shift the mantissa up to its leading one.
        exponent = 113;
        // Ends because the mantissa is not zero here. For 0x0001 the bit needs ten shifts, so the
        // exponent falls from 113 to 103 and the value is 2 to the power of -24.
        while ((mantissa & 0x0400) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x03FF) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

UInt8 VertexFloatToColorByte(float value)
{
    // A NaN compares false and becomes 0, as the vector maximum and conversion of the device do.
    const float clamped = value > 0.0F ? value : 0.0F;
    if (clamped > 1.0F)
        return 255;
    // The added half makes the truncating cast round to nearest: 0.25 gives 63.75 + 0.5 = 64.25,
    // so 64.
    const float scaled = clamped * 255.0F + 0.5F;
    return static_cast<UInt8>(scaled);
}

SInt8 VertexFloatToSignedByte(float value)
{
    using namespace VertexConversionDetail;
    // Without this test a NaN would fail the comparison below, take the lower bound and come out
    // as -127.
    if (value != value)
        return 0;
    const float clamped = value > -1.0F ? value : -1.0F;
    if (clamped > 1.0F)
        return 127;
    // Each step rounded to single precision: -0.5 gives -63 + (-0.99999994) = -64.
    float t = clamped * 127.0F + 0.5F;
    // Only values still negative after the added half need the pull: -0.2 gives -25.4 + 0.5 =
    // -24.9, then about -25.9, and truncates to -25. The lower clamp keeps the result at -127 or
    // above.
    if (t < 0.0F)
        t = t + kNegativeRounding;
    return static_cast<SInt8>(t);
}

void ConvertVertexChannels(UInt32 vertexCount, UInt32 channelMask, const StreamInfo sourceStreams[kMaxVertexStreams],
                           const VertexChannelsLayout& sourceChannels, const UInt8* sourceData,
                           const StreamInfo destinationStreams[kMaxVertexStreams],
                           const VertexChannelsLayout& destinationChannels, UInt8* destinationData)
{
    using namespace VertexConversionDetail;
    channelMask &= (1U << kShaderChannelCount) - 1;
    if (vertexCount == 0 || channelMask == 0 || sourceData == nullptr || destinationData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount && (channelMask >> c) != 0; ++c)
    {
        if ((channelMask & ChannelMaskBit(c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels.channels[c];
        const ChannelInfo& to = destinationChannels.channels[c];
        // Masking the stream number keeps the index inside the stream arrays, whatever the layout
        // holds.
        const StreamInfo& fromStream = sourceStreams[from.stream & (kMaxVertexStreams - 1)];
        const StreamInfo& toStream = destinationStreams[to.stream & (kMaxVertexStreams - 1)];
        const UInt8* source = sourceData + fromStream.offset + from.offset;
        UInt8* destination = destinationData + toStream.offset + to.offset;
        const UInt32 common = from.dimension < to.dimension ? from.dimension : to.dimension;

        if (from.format == to.format)
        {
            const size_t size = static_cast<size_t>(GetVertexChannelFormatSize(to.format));
            // Three floats into four copy 12 bytes and clear 4; four into two copy 8 and clear
            // none.
            CopySameFormat(source, fromStream.stride, destination, toStream.stride, vertexCount, common * size,
                           (to.dimension - common) * size);
            continue;
        }

        const ComponentConversion convert = FindConversion(from.format, to.format);
        if (convert == nullptr)
        {
            // Reported ahead of the vertex loop, so a refused channel gives one error however many
            // vertices there are, and later channels still run.
            ErrorString("Unsupported conversion of vertex formats");
            continue;
        }
        const size_t fromSize = static_cast<size_t>(GetVertexChannelFormatSize(from.format));
        const size_t toSize = static_cast<size_t>(GetVertexChannelFormatSize(to.format));
        for (UInt32 v = 0; v < vertexCount; ++v)
        {
            for (UInt32 k = 0; k < common; ++k)
                convert(source + k * fromSize, destination + k * toSize);
            for (UInt32 k = common; k < to.dimension; ++k)
            {
                // Same-format channels never get here, so only a converted position receives the
                // one. Clearing bytes serves the other components because zero is all zero bits in
                // each format that conversions write.
                if (k == 3 && c == kShaderChannelVertex)
                    StoreOne(to.format, destination + k * toSize);
                else
                    std::memset(destination + k * toSize, 0, toSize);
            }
            source += fromStream.stride;
            destination += toStream.stride;
        }
    }
}
