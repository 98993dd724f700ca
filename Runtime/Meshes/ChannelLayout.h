#pragma once
// Channel layouts: where each of the eight vertex channels of a vertex lies (stream, offset,
// format, dimension). The records themselves (ChannelInfo, VertexChannelsLayout) are the graphics
// device's, which builds vertex declarations from them; the rules that lay channels out are here.
//
//   VertexChannelsLayout layout = {};
//   UInt32 stride = BuildDefaultChannelLayout(0x0B, kDefaultChannelFormats, layout); // 32

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A channel's component format and count.
struct ChannelFormat
{
    UInt8 format;
    UInt8 dimension;
};

// Per channel: position, normal float x 3; colour 8-bit x 4; four texture coordinates float x 2;
// tangent float x 4.
extern const ChannelFormat kDefaultChannelFormats[kShaderChannelCount];

// Channels per stream (four streams): all in stream 0; or position, normal and tangent in stream 0
// and colour and texture coordinates in stream 1.
extern const UInt32 kSingleStreamChannelMasks[kMaxVertexStreams];
extern const UInt32 kSplitStreamChannelMasks[kMaxVertexStreams];

// Where one stream of vertex data lies: its channels, its start in the data block and its bytes
// per vertex.
struct StreamInfo
{
    UInt32 channelMask;
    UInt32 offset;
    UInt8 stride;
};

inline UInt32 ChannelMaskBit(int channel)
{
    return 1U << channel;
}

// The channels of the layout that are present (non-zero dimension).
UInt32 GetChannelMask(const VertexChannelsLayout& layout);

// Walks the channels of the mask in order, writing each one's byte offset (when offsets is given)
// and returning the total: the stride of one interleaved vertex.
UInt32 ComputeChannelOffsets(UInt32 channelMask, const ChannelFormat formats[kShaderChannelCount],
                             UInt32 offsets[kShaderChannelCount]);

// Lays the channels of the mask out in stream 0, one after another, and returns the stride (0
// for an empty mask). Entries of channels outside the mask keep what the caller put there.
UInt32 BuildDefaultChannelLayout(UInt32 channelMask, const ChannelFormat formats[kShaderChannelCount],
                                 VertexChannelsLayout& layout);

// The same over the channels of both masks, each channel's format taken from the first mask's
// formats when it is in that mask.
UInt32 BuildMergedChannelLayout(UInt32 maskA, const ChannelFormat formatsA[kShaderChannelCount], UInt32 maskB,
                                const ChannelFormat formatsB[kShaderChannelCount], VertexChannelsLayout& layout);
