#pragma once
// Every per-vertex attribute of a mesh in one block: up to eight channels (ChannelLayout.h) in up
// to four streams. Within a stream the present channels lie interleaved in channel order without
// gaps; the streams follow each other in the block, each starting at a multiple of 16 bytes.
//
//   VertexData data;
//   data.Resize(3, 0x0B, 0, kSingleStreamChannelMasks, kDefaultChannelFormats); // stride 32
//   VertexData::Cursor normals = data.ChannelCursor(kShaderChannelNormal, 0);
//   for (UInt32 v = 0; v < data.GetVertexCount(); ++v, normals.pointer += normals.stride) ...
//
// The block is allocated under kMemVertexData, 32-byte aligned, zeroed, with 16 spare zero bytes
// after the data. Strides and channel offsets are 8-bit: a layout with a stream of more than 255
// bytes per vertex, or whose data would not fit 31 bits, is refused and the data stays as it was.
//
// Stored form (a nested field "VertexData"): "m_CurrentChannels", "m_VertexCount", "m_Channels"
// (eight 4-byte channel records; older data has none, or six) and "m_DataSize" (the block, laid
// out as the stored channels say). A reader recomputes the layout from the stored channels and
// refuses data that does not fit it: channels in a stream above 3 or of an unknown format, a
// stride above 255, or a block smaller than the layout needs. Refused data reads as empty: no
// channels, no vertices, no block.

#include "Runtime/Meshes/ChannelLayout.h"

struct DynamicBatchSource;

class VertexData
{
public:
    // Where a channel's vertices lie: the first one and the step to the next (a null pointer when
    // the channel cannot be read).
    struct Cursor
    {
        UInt8* pointer;
        UInt32 stride;
    };

    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    static const char* GetTypeString() { return "VertexData"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Recomputes the description for the channels addMask | (current & ~removeMask): the channels
    // of stream s are those of streamMasks[s]; added channels take their format from formats, the
    // others keep theirs. A channel in no stream mask, or of dimension 0, is dropped. The block is
    // not touched. False (and nothing changed) when the layout does not fit (see above).
    bool ComputeLayout(UInt32 vertexCount, UInt32 addMask, UInt32 removeMask,
                       const UInt32 streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount]);
    // ComputeLayout, then the block follows: the contents of channels that stay and of vertices
    // that stay are kept (converted when their format changed); new ones start as zero bytes.
    bool Resize(UInt32 vertexCount, UInt32 addMask, UInt32 removeMask, const UInt32 streamMasks[kMaxVertexStreams],
                const ChannelFormat formats[kShaderChannelCount]);
    // Replaces this data by the source's channels of the mask, in the source's streams and formats.
    void CopyWithChannels(const VertexData& source, UInt32 channelMask);
    void Swap(VertexData& other);
    // Releases the block (the description stays).
    void FreeData();
    // Makes this a view of an external array holding one channel, which it never owns or frees.
    // Nothing is wrapped for an unknown format or a vertex of more than 255 bytes.
    void WrapSingleChannel(void* array, UInt32 vertexCount, int channel, UInt8 format, UInt8 dimension);
    // After reading big-endian data: reverses the bytes of every float and half component.
    void SwapEndianness();

    void GetStreamChannelMasks(UInt32 masks[kMaxVertexStreams]) const;
    void GetChannelFormats(ChannelFormat formats[kShaderChannelCount]) const;
    // Vertex firstVertex of the channel; null for channel -1, an absent channel, no block or a
    // first vertex past the end.
    Cursor ChannelCursor(int channel, UInt32 firstVertex) const;
    // Vertex 0 of the channel when it has the format and at least the dimension; else {null, 0}.
    Cursor TypedChannelCursor(int channel, UInt8 format, UInt8 minimumDimension) const;
    // Where dynamic batching reads the vertices (TransformBatchVertices.h).
    DynamicBatchSource GetBatchSource() const;

    const VertexChannelsLayout& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels.channels[channel]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & ChannelMaskBit(channel)) != 0; }
    UInt32 GetChannelMask() const { return m_CurrentChannels; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetVertexSize() const { return m_VertexSize; }
    UInt32 GetDataSize() const { return m_DataSize; }
    UInt8* GetDataPtr() { return m_Data; }
    const UInt8* GetDataPtr() const { return m_Data; }
    bool OwnsData() const { return m_OwnsData; }

private:
    void ResetLayout();
    // Reading: the channels from their stored records, the layout from them, then the block.
    // False when the stored channels cannot be laid out (the data is then refused).
    bool ReadChannels(const ChannelInfo* stored, size_t count, UInt32 storedMask);
    UInt8* PrepareBlockRead(UInt32 storedSize);
    void EndBlockRead(UInt32 storedSize, bool layoutRead);

    VertexChannelsLayout m_Channels;
    StreamInfo m_Streams[kMaxVertexStreams];
    UInt32 m_VertexSize;
    UInt8* m_Data;
    UInt32 m_CurrentChannels;
    UInt32 m_VertexCount;
    UInt32 m_DataSize;
    bool m_OwnsData;
};

// A zeroed block of size + 16 bytes, 32-byte aligned, under kMemVertexData.
UInt8* AllocateVertexBuffer(UInt32 size);
void FreeVertexBuffer(UInt8* block);

// Copies vertices 0 .. vertexCount - 1 of the channels of the mask that the destination has,
// converting formats; the count is limited to the vertices both hold.
void CopyVertexChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& source, VertexData& destination);
// Clears the vertices of the channels of the mask: zero bytes, except opaque white for the colour
// channel. The range is limited to the vertices the data holds.
void ClearVertexRange(UInt32 firstVertex, UInt32 vertexCount, UInt32 channelMask, VertexData& data);
