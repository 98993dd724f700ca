/*
 * Computes where vertex channels lie inside an interleaved vertex. The layout builders and
 * ComputeChannelOffsets walk the channels in ascending order and pack them without padding, so for
 * the same mask and formats they agree on offsets and stride. GetChannelMask goes the other way,
 * from a layout back to its mask.
 */
#include "Runtime/Meshes/ChannelLayout.h"

const ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, // position
    {kChannelFormatFloat, 3}, // normal
    {kChannelFormatColor, 4}, // colour
    {kChannelFormatFloat, 2}, // texture coordinates 0 to 3
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}, // tangent
};

// Bit c stands for channel c. 0x83 is bits 0, 1 and 7, and 0x7C is bits 2 to 6, so the split masks
// share no channel and together give 0xFF.
const UInt32 kSingleStreamChannelMasks[kMaxVertexStreams] = {0xFF, 0, 0, 0};
const UInt32 kSplitStreamChannelMasks[kMaxVertexStreams] = {0x83, 0x7C, 0, 0};

UInt32 GetChannelMask(const VertexChannelsLayout& layout)
{
    UInt32 mask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (layout.channels[c].IsValid())
            mask |= ChannelMaskBit(c);
    }
    return mask;
}

UInt32 ComputeChannelOffsets(UInt32 channelMask, const ChannelFormat formats[kShaderChannelCount],
                             UInt32 offsets[kShaderChannelCount])
{
    UInt32 offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & ChannelMaskBit(c)) == 0)
            continue;
        // Entries of channels outside the mask are left as the caller had them.
        if (offsets != nullptr)
            offsets[c] = offset;
        offset += static_cast<UInt32>(GetVertexChannelFormatSize(formats[c].format)) * formats[c].dimension;
    }
    return offset;
}

UInt32 BuildMergedChannelLayout(UInt32 maskA, const ChannelFormat formatsA[kShaderChannelCount], UInt32 maskB,
                                const ChannelFormat formatsB[kShaderChannelCount], VertexChannelsLayout& layout)
{
    UInt32 offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const UInt32 bit = ChannelMaskBit(c);
        if (((maskA | maskB) & bit) == 0)
            continue;
        const ChannelFormat& format = (maskA & bit) != 0 ? formatsA[c] : formatsB[c];
        // The offset is narrowed to 8 bits; eight channels of four floats would put the last at
        // 112, which still fits.
        layout.channels[c] = ChannelInfo{0, static_cast<UInt8>(offset), format.format, format.dimension};
        offset += static_cast<UInt32>(GetVertexChannelFormatSize(format.format)) * format.dimension;
    }
    return offset;
}

UInt32 BuildDefaultChannelLayout(UInt32 channelMask, const ChannelFormat formats[kShaderChannelCount],
                                 VertexChannelsLayout& layout)
{
    // With a second mask of 0 the second set of formats is never read, so passing the same one
    // again has no effect.
    return BuildMergedChannelLayout(channelMask, formats, 0, formats, layout);
}
