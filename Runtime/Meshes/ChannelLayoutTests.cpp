/*
 * Checks the channel layout rules against strides and offsets worked out by hand. The first test
 * runs the builder, the offset walk and the mask read-back over the same masks, so that they
 * cannot drift apart; the second covers an empty mask and a merge in which both masks hold the
 * same channel.
 */
#include "Runtime/Meshes/ChannelLayout.h"

#include <gtest/gtest.h>

TEST(ChannelLayout, ChannelsAreLaidOutInOrderInStreamZero)
{
    struct Case
    {
        UInt32 mask;
        UInt32 stride;
        UInt8 offsets[kShaderChannelCount]; // of the channels in the mask
    };
    // For 0x85 the position takes 12 bytes, the colour 4 and the tangent 16: offsets 0, 12 and 16,
    // stride 32. Zeros at absent channels are fillers that the loop below skips.
    const Case cases[] = {
        {0x0B, 32, {0, 12, 0, 24}},                  // position, normal, first texture coordinate
        {0x0F, 36, {0, 12, 24, 28}},                 // and colour (four bytes)
        {0x85, 32, {0, 0, 12, 0, 0, 0, 0, 16}},      // position, colour, tangent
        {0xFF, 76, {0, 12, 24, 28, 36, 44, 52, 60}}, // everything
    };
    for (const Case& c : cases)
    {
        // Must start zeroed: the builder leaves channels outside the mask alone, and a leftover
        // entry would show up in GetChannelMask.
        VertexChannelsLayout layout = {};
        EXPECT_EQ(c.stride, BuildDefaultChannelLayout(c.mask, kDefaultChannelFormats, layout)) << c.mask;
        EXPECT_EQ(c.stride, ComputeChannelOffsets(c.mask, kDefaultChannelFormats, nullptr)) << c.mask;
        EXPECT_EQ(c.mask, GetChannelMask(layout)) << c.mask;
        UInt32 offsets[kShaderChannelCount] = {};
        ComputeChannelOffsets(c.mask, kDefaultChannelFormats, offsets);
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            if ((c.mask & ChannelMaskBit(ch)) == 0)
                continue;
            EXPECT_EQ(0, layout.channels[ch].stream);
            EXPECT_EQ(c.offsets[ch], layout.channels[ch].offset) << c.mask << " channel " << ch;
            EXPECT_EQ(c.offsets[ch], offsets[ch]);
            EXPECT_EQ(kDefaultChannelFormats[ch].dimension, layout.channels[ch].dimension);
        }
    }
}

TEST(ChannelLayout, AnEmptyMaskKeepsTheCallersEntriesAndMergingPrefersTheFirstFormats)
{
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelNormal] = ChannelInfo{1, 8, kChannelFormatFloat16, 4};
    EXPECT_EQ(0U, BuildDefaultChannelLayout(0, kDefaultChannelFormats, layout));
    EXPECT_EQ(4, layout.channels[kShaderChannelNormal].dimension);

    // Colour as four floats from the first set, the texture coordinate from the second.
    ChannelFormat floatColor[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, floatColor);
    floatColor[kShaderChannelColor] = ChannelFormat{kChannelFormatFloat, 4};
    VertexChannelsLayout merged = {};
    // Colour is in both masks (0x05 and 0x0C) and takes the first set's 16 bytes instead of the
    // default 4, which moves the texture coordinate to 12 + 16 = 28.
    EXPECT_EQ(12U + 16U + 8U, BuildMergedChannelLayout(0x05, floatColor, 0x0C, kDefaultChannelFormats, merged));
    EXPECT_EQ(kChannelFormatFloat, merged.channels[kShaderChannelColor].format);
    EXPECT_EQ(28, merged.channels[kShaderChannelTexCoord0].offset);
}
