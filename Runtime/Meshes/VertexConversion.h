#pragma once
// Moves vertex channels from one layout into another, vertex by vertex, converting components
// when the two layouts store a channel in different formats. Every change of a channel's format
// happens here: resizing vertex data to another layout, copying it into another layout, importing
// arrays into a mesh.
//
//   ConvertVertexChannels(count, mask, from.GetStreams(), from.GetChannels(), from.GetDataPtr(),
//                         to.GetStreams(), to.GetChannels(), to.GetDataPtr());
//
// Per channel: the same format is copied (a wider destination is zero-filled, so a position of
// three floats widened to four gets w = 0); another format is converted component by component
// (half to float, colour bytes and signed bytes to float, float to colour bytes and signed bytes,
// in single precision), and the destination's extra components are filled with zero, except the
// fourth component of a position, which gets one. Other pairs are refused with the error
// "Unsupported conversion of vertex formats" and that channel is left unwritten.

#include "Runtime/Meshes/ChannelLayout.h"

// The caller makes sure both blocks hold vertexCount vertices of every channel in the mask.
void ConvertVertexChannels(UInt32 vertexCount, UInt32 channelMask, const StreamInfo sourceStreams[kMaxVertexStreams],
                           const VertexChannelsLayout& sourceChannels, const UInt8* sourceData,
                           const StreamInfo destinationStreams[kMaxVertexStreams],
                           const VertexChannelsLayout& destinationChannels, UInt8* destinationData);

// The per-component conversions (exposed for their tests).
float VertexHalfToFloat(UInt16 half);
UInt8 VertexFloatToColorByte(float value);
SInt8 VertexFloatToSignedByte(float value);
