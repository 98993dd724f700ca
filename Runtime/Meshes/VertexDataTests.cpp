/*
 * Checks VertexData from layout to rendering: how channels are packed into streams, what a resize
 * or copy keeps, how stored bytes are read back, and how a dynamic batch gathers the vertices.
 * Tests that need a valid file go through Write, while StoredForm lays out the same fields by
 * hand, so that old, big-endian and damaged data can be fed to Read. ReadConverting takes a third
 * path, guided by a type tree from BuildTree. Expected offsets, strides and sizes are written as
 * plain numbers, so a change to the default formats or the packing rules shows up here first.
 */
#include "Runtime/Meshes/VertexData.h"

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace VertexDataTestsDetail
{
// One bit per channel, so that masks combine with | and can be compared directly with
// GetChannelMask.
const UInt32 kPosition = 1U << kShaderChannelVertex;
const UInt32 kNormal = 1U << kShaderChannelNormal;
const UInt32 kColor = 1U << kShaderChannelColor;
const UInt32 kTexCoord0 = 1U << kShaderChannelTexCoord0;
const UInt32 kTexCoord1 = 1U << kShaderChannelTexCoord1;
const UInt32 kTangent = 1U << kShaderChannelTangent;

// The stored form in bytes, little-endian or big-endian, as another writer may have produced it.
struct StoredForm
{
    UInt32 mask = 0;
    UInt32 vertexCount = 0;
    // The number of records is written as the channel count, so a test picks an older stored form
    // just by sizing this list.
    std::vector<ChannelInfo> channels;
    std::vector<UInt8> block;
    // Affects the 32-bit words only. Channel records are single bytes, and the block is copied as
    // given, so a big-endian test must supply its floats already in that order.
    bool bigEndian = false;

    // Appends the value as four bytes by shifting. For 0x01020304 the shifts 0, 8, 16, 24 give 04
    // 03 02 01, and the big-endian shifts 24, 16, 8, 0 give 01 02 03 04.
    void Word(std::vector<UInt8>& out, UInt32 value) const
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<UInt8>(value >> (bigEndian ? 24 - 8 * i : 8 * i)));
    }

    // The order is mask, vertex count, channel count, channel records, block size, block, then
    // zeros up to a multiple of 4. The block size is stored without the padding: with 8 channels
    // and a 39-byte block, 48 + 39 = 87 bytes are padded to 88.
    std::vector<UInt8> Bytes() const
    {
        std::vector<UInt8> out;
        Word(out, mask);
        Word(out, vertexCount);
        Word(out, static_cast<UInt32>(channels.size()));
        for (const ChannelInfo& c : channels)
            out.insert(out.end(), {c.stream, c.offset, c.format, c.dimension});
        Word(out, static_cast<UInt32>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
        return out;
    }
};

// Goes through the real binary writer, so its output is what the engine itself stores. The result
// is copied to a std::vector, which outlives the temporary array.
std::vector<UInt8> Write(VertexData& data)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().InitWrite(cache);
    transfer.Transfer(data, "m_VertexData");
    // Completes the cached writer before the bytes are copied out, so that the array holds
    // everything that was transferred.
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Reads the bytes into data; returns where the reader stopped.
UInt32 Read(const std::vector<UInt8>& bytes, VertexData& data, bool swapped = false)
{
    // The cache reader works on a dynamic_array, so the bytes are copied into one that lives until
    // the read has ended.
    dynamic_array<UInt8> copy(bytes.begin(), bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(copy);
    // The byte order is chosen by the transfer's type, not only by a flag, hence the two branches.
    // The vertex block arrives as stored in both; its floats are turned separately by
    // SwapEndianness.
    if (swapped)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, static_cast<UInt32>(copy.size()));
        transfer.Transfer(data, "m_VertexData");
        return transfer.GetCachedReader().EndReading();
    }
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(cache, 0, static_cast<UInt32>(copy.size()));
    transfer.Transfer(data, "m_VertexData");
    return transfer.GetCachedReader().EndReading();
}

// Reads bytes whose layout is described by the stored tree rather than by the value's own fields.
// The type check is waived for the root only by this call; the fields below are matched by name,
// so a field the tree lacks keeps the reader from relying on its position.
template<typename T>
void ReadConverting(const TypeTree& stored, const std::vector<UInt8>& bytes, T& value)
{
    dynamic_array<UInt8> copy(bytes.begin(), bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(copy);
    ConvertingReadTransfer transfer(0, kMemTempAlloc, stored.Root(), 0, static_cast<UInt32>(copy.size()));
    transfer.GetCachedReader().InitRead(cache, 0, static_cast<UInt32>(copy.size()));
    transfer.TransferWithTypeCheckWaived(value, "Base");
}

// Records the fields of the value by running its transfer through the tree builder. The value
// passed in decides which fields the tree has, so OldestStoredForm yields a tree without
// m_Channels.
template<typename T>
void BuildTree(T& value, TypeTree& tree)
{
    TypeTreeBuilder builder(tree, 0);
    builder.Transfer(value, "Base");
}

// Three vertices of position, normal and colour, each byte numbered.
void FillNumbered(VertexData& data)
{
    // Numbering starts at 1, so that a kept byte can be told from a zeroed one. The values wrap
    // after 255; the blocks filled here have 84 and 116 bytes, so each byte in them is unique.
    for (UInt32 i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<UInt8>(i + 1);
}

// The oldest writer's fields: no channel list.
struct OldestStoredForm
{
    // Bits 0 and 5: position and, in this old numbering, the tangent.
    UInt32 mask = 0x21;
    UInt32 count = 1;
    dynamic_array<UInt8> block{kMemTempAlloc};
    static const char* GetTypeString() { return "VertexData"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names are what the converting read looks up, so they have to equal those VertexData
        // uses.
        transfer.Transfer(mask, "m_CurrentChannels");
        transfer.Transfer(count, "m_VertexCount");
        transfer.TransferTypeless(block, "m_DataSize");
    }
};

// Compares the whole record, so stream, offset, format and dimension must all agree.
bool SameChannel(const ChannelInfo& a, const ChannelInfo& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
}

// Uses ComputeLayout, which works out the description without allocating. With the default formats
// a position or normal takes 12 bytes, a colour 4, a texture coordinate 8 and a tangent 16.
TEST(VertexData, LayoutsPackChannelsInStreamsOf16ByteAlignedBlocks)
{
    using namespace VertexDataTestsDetail;
    VertexData single;
    // The two masks are the channels to add and the channels to remove, applied to what the object
    // already has. Here that gives a stride of 12 + 12 + 8 = 32, and 3 * 32 = 96 bytes.
    ASSERT_TRUE(single.ComputeLayout(3, kPosition | kNormal | kTexCoord0, 0, kSingleStreamChannelMasks,
                                     kDefaultChannelFormats));
    EXPECT_EQ(0, single.GetChannel(kShaderChannelVertex).offset);
    EXPECT_EQ(12, single.GetChannel(kShaderChannelNormal).offset);
    EXPECT_EQ(24, single.GetChannel(kShaderChannelTexCoord0).offset);
    EXPECT_EQ(32, single.GetStream(0).stride);
    EXPECT_EQ(32U, single.GetVertexSize());
    EXPECT_EQ(96U, single.GetDataSize());
    EXPECT_EQ(nullptr, single.GetDataPtr()); // the description only

    VertexData split;
    ASSERT_TRUE(split.ComputeLayout(3, kPosition | kNormal | kColor | kTexCoord0, 0, kSplitStreamChannelMasks,
                                    kDefaultChannelFormats));
    EXPECT_EQ(kPosition | kNormal, split.GetStream(0).channelMask);
    EXPECT_EQ(24, split.GetStream(0).stride);
    EXPECT_EQ(0U, split.GetStream(0).offset);
    // Offsets count from the start of the vertex within its own stream, so the colour begins at 0
    // again in stream 1.
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 0, kChannelFormatColor, 4}, split.GetChannel(kShaderChannelColor)));
    EXPECT_TRUE(SameChannel(ChannelInfo{1, 4, kChannelFormatFloat, 2}, split.GetChannel(kShaderChannelTexCoord0)));
    EXPECT_EQ(12, split.GetStream(1).stride);
    EXPECT_EQ(80U, split.GetStream(1).offset); // 72 rounded up to 16
    // The second stream adds 3 * 12 = 36 bytes to its offset of 80; the end of the last stream is
    // not rounded up.
    EXPECT_EQ(116U, split.GetDataSize());
    // The vertex size is the sum of the strides of both streams, 24 + 12.
    EXPECT_EQ(36U, split.GetVertexSize());
    // A channel in no stream mask is dropped; absent channels are zero records.
    ASSERT_TRUE(split.ComputeLayout(3, kTangent, kColor, kSplitStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(kPosition | kNormal | kTexCoord0 | kTangent, split.GetChannelMask());
    EXPECT_TRUE(SameChannel(ChannelInfo{}, split.GetChannel(kShaderChannelColor)));
    // The tangent joins position and normal in stream 0: 12 + 12 + 16.
    EXPECT_EQ(40, split.GetStream(0).stride);

    // More than 255 bytes per vertex in a stream, or more data than 31 bits address: refused,
    // nothing changed.
    ChannelFormat wide[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, wide);
    wide[kShaderChannelTexCoord1] = ChannelFormat{kChannelFormatFloat, 56}; // 32 + 224
    // The 56 floats take 224 bytes, and 32 + 224 = 256 is the first stride over the limit.
    EXPECT_FALSE(single.Resize(3, kTexCoord1, 0, kSingleStreamChannelMasks, wide));
    // 100000000 vertices of 32 bytes make 3200000000 bytes. That still fits an unsigned 32-bit
    // number, so the refusal has to come from the 31-bit limit and not from a wrapped product.
    EXPECT_FALSE(single.ComputeLayout(100000000, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(96U, single.GetDataSize());
    EXPECT_EQ(3U, single.GetVertexCount());
    EXPECT_EQ(kPosition | kNormal | kTexCoord0, single.GetChannelMask());
}

// Follows one block through growth, a lost channel, a new channel, a change of stream masks and
// finally zero vertices. The steps build on each other, so the numbers in each depend on the ones
// before.
TEST(VertexData, ResizeKeepsTheChannelsAndVerticesThatStay)
{
    using namespace VertexDataTestsDetail;
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosition | kNormal | kColor, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    ASSERT_NE(nullptr, data.GetDataPtr());
    FillNumbered(data); // vertex v, byte b holds 28 v + b + 1

    // More vertices, same layout: the block grows in place, the new vertices are zero.
    ASSERT_TRUE(data.Resize(5, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(140U, data.GetDataSize());
    // The last byte of vertex 1, still with its number after the block has grown.
    EXPECT_EQ(56, data.GetDataPtr()[55]);
    // The old data ends at 3 * 28 = 84. The loop runs 16 bytes beyond the data size of 140, so it
    // also requires zeroed bytes behind the last vertex.
    for (UInt32 i = 84; i < 140 + 16; ++i)
        ASSERT_EQ(0, data.GetDataPtr()[i]) << i;

    // Without the normal: position and colour keep their bytes, the colour moves to offset 12.
    ASSERT_TRUE(data.Resize(5, 0, kNormal, kSingleStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(16U, data.GetVertexSize());
    EXPECT_EQ(12, data.GetChannel(kShaderChannelColor).offset);
    // The stride is now 12 + 4 = 16, while the values still follow the old stride: position byte 0
    // was 28 * 1 + 0 + 1 = 29 and colour byte 0 was 28 * 1 + 24 + 1 = 53.
    const UInt8* vertex1 = data.GetDataPtr() + 16;
    EXPECT_EQ(29, vertex1[0]);  // position byte 0 of vertex 1
    EXPECT_EQ(53, vertex1[12]); // colour byte 0 of vertex 1 (was at 24)
    // A new channel starts as zero bytes, in another stream too.
    ASSERT_TRUE(data.Resize(5, kTexCoord0, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    const VertexData::Cursor uv = data.ChannelCursor(kShaderChannelTexCoord0, 1);
    ASSERT_NE(nullptr, uv.pointer);
    EXPECT_EQ(0, uv.pointer[0]);
    EXPECT_EQ(53, data.ChannelCursor(kShaderChannelColor, 1).pointer[0]);

    // Down to no vertices: the block goes, the description stays.
    ASSERT_TRUE(data.Resize(0, 0, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(kPosition | kColor | kTexCoord0, data.GetChannelMask());
    // Vertex 0 equals the vertex count here, which would be a valid end position if there were a
    // block to point into.
    EXPECT_EQ(nullptr, data.ChannelCursor(kShaderChannelVertex, 0).pointer);
}

// Works on four vertices in two streams: positions take 4 * 12 = 48 bytes, already a multiple of
// 16, so stream 1 with colour and texture coordinate begins at 48.
TEST(VertexData, CursorsCopiesAndWrappedArrays)
{
    using namespace VertexDataTestsDetail;
    VertexData data;
    ASSERT_TRUE(data.Resize(4, kPosition | kColor | kTexCoord0, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    // Cursors: {null, 1} for no channel, an absent one or a vertex past the end; typed cursors
    // {null, 0} for another format or too few components.
    EXPECT_EQ(1U, data.ChannelCursor(-1, 0).stride);
    EXPECT_EQ(nullptr, data.ChannelCursor(kShaderChannelNormal, 0).pointer);
    EXPECT_EQ(nullptr, data.ChannelCursor(kShaderChannelVertex, 5).pointer);
    EXPECT_NE(nullptr, data.ChannelCursor(kShaderChannelVertex, 4).pointer); // the end
    // Stream offset 48, two strides of 12, then 4 to pass the colour: byte 76.
    EXPECT_EQ(data.GetDataPtr() + 48 + 2 * 12 + 4, data.ChannelCursor(kShaderChannelTexCoord0, 2).pointer);
    EXPECT_EQ(12U, data.TypedChannelCursor(kShaderChannelTexCoord0, kChannelFormatFloat, 2).stride);
    // The channel holds two floats. Asking for three must fail, since a caller would otherwise
    // read into the next vertex.
    EXPECT_EQ(0U, data.TypedChannelCursor(kShaderChannelTexCoord0, kChannelFormatFloat, 3).stride);
    EXPECT_EQ(nullptr, data.TypedChannelCursor(kShaderChannelColor, kChannelFormatFloat, 1).pointer);

    // A script's array of four-float colours imported into the colour bytes.
    float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5F}, {1, 1, 1, 0}};
    VertexData view;
    // The view points at the caller's array instead of copying it, so the array has to outlive the
    // view. Four vertices of four floats are 64 bytes.
    view.WrapSingleChannel(colors, 4, kShaderChannelColor, kChannelFormatFloat, 4);
    EXPECT_FALSE(view.OwnsData());
    EXPECT_EQ(64U, view.GetDataSize());
    // The view holds nothing but colour, so the texture coordinate bit has no source; the colour
    // is converted from floats to bytes on the way.
    CopyVertexChannels(10, kColor | kTexCoord0, view, data); // limited to the 4 vertices both hold
    const VertexData::Cursor color = data.ChannelCursor(kShaderChannelColor, 2);
    // Vertex 2 is {0, 0, 1, 0.5}: 1 becomes 255, and 0.5 * 255 = 127.5 is rounded up to 128.
    const UInt8 blueHalf[4] = {0, 0, 255, 128};
    EXPECT_EQ(0, std::memcmp(blueHalf, color.pointer, 4));

    // A copy of some channels keeps the source's streams and formats; of all, the bytes whole.
    VertexData subset;
    // The source has no normal, so asking for it adds nothing and the copy ends up with the colour
    // alone.
    subset.CopyWithChannels(data, kColor | kNormal);
    EXPECT_EQ(kColor, subset.GetChannelMask());
    // The colour stays in stream 1 even though stream 0 is now empty; the copy does not repack.
    EXPECT_EQ(1, subset.GetChannel(kShaderChannelColor).stream);
    EXPECT_EQ(0, std::memcmp(blueHalf, subset.ChannelCursor(kShaderChannelColor, 2).pointer, 4));
    VertexData whole;
    whole.CopyWithChannels(data, data.GetChannelMask());
    ASSERT_EQ(data.GetDataSize(), whole.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), whole.GetDataPtr(), data.GetDataSize()));
    whole.Swap(subset);
    EXPECT_EQ(kColor, whole.GetChannelMask());
    EXPECT_EQ(data.GetChannelMask(), subset.GetChannelMask());
}

// Uses two objects, since white depends on the format: bytes of 0xFF for a byte colour, 1.0 for a
// float colour.
TEST(VertexData, ClearingWritesWhiteColoursAndZeroesTheRest)
{
    using namespace VertexDataTestsDetail;
    VertexData data;
    VertexData floats;
    ChannelFormat formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    formats[kShaderChannelColor] = ChannelFormat{kChannelFormatFloat, 4};
    ASSERT_TRUE(data.Resize(3, kPosition | kColor, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    ASSERT_TRUE(floats.Resize(3, kColor, 0, kSingleStreamChannelMasks, formats));
    // A pattern that is neither zero nor 0xFF, so bytes the clear leaves alone can be told from
    // both results.
    std::memset(data.GetDataPtr(), 0x55, data.GetDataSize());

    // The count of 100 is cut to the two vertices that remain after the first, and the normal is
    // ignored because data has none.
    ClearVertexRange(1, 100, kPosition | kColor | kNormal, data); // vertices 1 and 2
    ClearVertexRange(0, 3, kColor, floats);
    ClearVertexRange(3, 1, kColor, data); // past the end: nothing
    const UInt8* v0 = data.GetDataPtr();
    const UInt8* v1 = v0 + 16;
    EXPECT_EQ(0x55, v0[0]);
    EXPECT_EQ(0x55, v0[12]);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(0, v1[i]);
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(0xFF, v1[i]);
    // The last byte of vertex 2, which shows that the cut range still reaches the end of the
    // block.
    EXPECT_EQ(0xFF, v1[16 + 15]);
    float white[4];
    // Each float colour takes 16 bytes, so vertex 2 begins at 32.
    std::memcpy(white, floats.GetDataPtr() + 32, sizeof(white));
    EXPECT_EQ(1.0F, white[0]);
    EXPECT_EQ(1.0F, white[3]);
}

// Writes one object and reads it natively and through a type tree, then reads hand-made big-endian
// bytes, and last writes an object whose data was released.
TEST(VertexData, StoredFormRoundTripsThroughEveryReader)
{
    using namespace VertexDataTestsDetail;
    VertexData data;
    ASSERT_TRUE(
        data.Resize(3, kPosition | kNormal | kColor | kTexCoord0, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    FillNumbered(data);
    const std::vector<UInt8> bytes = Write(data);
    // Mask, count, 8 channel records, then the block padded to 4.
    ASSERT_EQ(4 + 4 + 4 + 32 + 4 + 116 + 0U, bytes.size());
    // The low byte of the channel count, which follows the two 4-byte words for mask and vertex
    // count.
    EXPECT_EQ(8, bytes[8]);

    VertexData read;
    // The reader has to stop exactly at the end, as whatever is stored next in a file begins
    // there.
    EXPECT_EQ(bytes.size(), Read(bytes, read));
    EXPECT_EQ(data.GetChannels(), read.GetChannels());
    // Stream offsets are not among the stored fields; they are worked out again from the channels
    // and the vertex count.
    EXPECT_EQ(80U, read.GetStream(1).offset);
    ASSERT_EQ(116U, read.GetDataSize());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), read.GetDataPtr(), 116));

    // The converting read finds the fields by name through the tree of the same type.
    TypeTree tree;
    BuildTree(data, tree);
    const TypeTreeIterator channels = tree.Root().FindChild("m_Channels");
    ASSERT_NE(tree.Root(), channels);
    EXPECT_STREQ("vector", channels.GetType());
    EXPECT_STREQ("TypelessData", tree.Root().FindChild("m_DataSize").GetType());
    VertexData converted;
    ReadConverting(tree, bytes, converted);
    EXPECT_EQ(data.GetChannels(), converted.GetChannels());
    EXPECT_EQ(0, std::memcmp(data.GetDataPtr(), converted.GetDataPtr(), 116));

    // Big-endian data: integers swapped by the reader, then floats and halves by SwapEndianness;
    // colour bytes stay as stored.
    StoredForm big;
    big.bigEndian = true;
    big.mask = kPosition | kColor;
    big.vertexCount = 1;
    big.channels.assign(8, ChannelInfo{});
    big.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    big.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    // Three big-endian floats, 0x3F800000 = 1, 0x40000000 = 2 and 0xC0400000 = -3, followed by the
    // four colour bytes at offset 12.
    big.block = {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xC0, 0x40, 0, 0, 1, 2, 3, 4};
    VertexData swapped;
    Read(big.Bytes(), swapped, true);
    ASSERT_EQ(1U, swapped.GetVertexCount());
    // The block is untyped to the reader, so its floats are still in file order until this call.
    // The channel formats tell it which bytes to turn, so it has to follow the read.
    swapped.SwapEndianness();
    float position[3];
    std::memcpy(position, swapped.GetDataPtr(), sizeof(position));
    EXPECT_EQ(1.0F, position[0]);
    EXPECT_EQ(2.0F, position[1]);
    EXPECT_EQ(-3.0F, position[2]);
    const UInt8 color[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(color, swapped.GetDataPtr() + 12, 4));

    // Released data writes its description and no bytes.
    data.FreeData();
    const std::vector<UInt8> empty = Write(data);
    // The five parts other than the block: 4 + 4 + 4 + 32 + 4. Byte 44 is where the block size
    // begins, and it is zero.
    ASSERT_EQ(48U, empty.size());
    EXPECT_EQ(0, empty[44]);
}

// Feeds channel counts of 0, 6 and 7, then the form whose type tree has no channel list at all.
TEST(VertexData, OlderStoredFormsAreRecognisedByTheirChannelCount)
{
    using namespace VertexDataTestsDetail;
    // No channel list: bit 5 of the mask was the tangent; the default interleaved layout.
    StoredForm oldest;
    oldest.mask = 0x21;
    oldest.vertexCount = 2;
    // Position and tangent take 12 + 16 = 28 bytes, so two vertices need 56.
    oldest.block.assign(56, 7);
    VertexData a;
    // The empty list is written as a channel count of 0, which is what marks this form in a plain
    // binary read.
    Read(oldest.Bytes(), a);
    EXPECT_EQ(kPosition | kTangent, a.GetChannelMask());
    EXPECT_EQ(28, a.GetStream(0).stride);
    EXPECT_EQ(12, a.GetChannel(kShaderChannelTangent).offset);
    EXPECT_EQ(4, a.GetChannel(kShaderChannelTangent).dimension);

    // Six channels: the sixth is the tangent; a colour of format Color always has 4 components.
    StoredForm six;
    // Bits 0, 1, 2 and 5: position, normal, colour and the old tangent.
    six.mask = 0x27;
    six.vertexCount = 1;
    six.channels.assign(6, ChannelInfo{});
    six.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    six.channels[1] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    // Stored with one component although it fills four bytes, as the tangent's offset of 28 shows.
    // Reading has to turn the 1 into 4.
    six.channels[2] = ChannelInfo{0, 24, kChannelFormatColor, 1};
    six.channels[5] = ChannelInfo{0, 28, kChannelFormatFloat, 4};
    // One vertex: 12 + 12 + 4 + 16 bytes.
    six.block.assign(44, 1);
    VertexData b;
    Read(six.Bytes(), b);
    EXPECT_EQ(kPosition | kNormal | kColor | kTangent, b.GetChannelMask());
    EXPECT_EQ(4, b.GetChannel(kShaderChannelColor).dimension);
    EXPECT_EQ(28, b.GetChannel(kShaderChannelTangent).offset);
    // The current form has more channels than the six stored, and those without a record have to
    // stay absent.
    EXPECT_FALSE(b.GetChannel(kShaderChannelTexCoord2).IsValid());
    EXPECT_FALSE(b.GetChannel(kShaderChannelTexCoord3).IsValid());

    // Seven: an error; no channels, but the block is read so the data after it stays in step.
    LogCapture log;
    log.ExpectError("Unknown shader channel count");
    StoredForm seven = six;
    // The seventh record is a zeroed one, so the count is the only thing that differs from the
    // form that was just accepted.
    seven.channels.resize(7);
    VertexData c;
    const std::vector<UInt8> bytes = seven.Bytes();
    EXPECT_EQ(bytes.size(), Read(bytes, c));
    EXPECT_EQ(0U, c.GetChannelMask());
    EXPECT_EQ(nullptr, c.ChannelCursor(kShaderChannelVertex, 0).pointer);

    // A stored tree without the channel list (the oldest writer) reads through the converting read.
    OldestStoredForm stored;
    // Exactly one vertex of position and tangent. Every byte is 3, so whichever offset the tangent
    // gets, its bytes can be recognised.
    stored.block.resize(28, 3);
    TypeTree tree;
    BuildTree(stored, tree);
    dynamic_array<UInt8> storedBytes(kMemTempAlloc);
    {
        // Writes the old struct through its own Transfer, as the Write helper takes a VertexData
        // and would store the current fields.
        MemoryCacheWriter cache(storedBytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetCachedWriter().InitWrite(cache);
        transfer.Transfer(stored, "Base");
        transfer.GetCachedWriter().CompleteWriting();
    }
    VertexData d;
    ReadConverting(tree, std::vector<UInt8>(storedBytes.begin(), storedBytes.end()), d);
    EXPECT_EQ(kPosition | kTangent, d.GetChannelMask());
    EXPECT_EQ(3, d.ChannelCursor(kShaderChannelTangent, 0).pointer[0]);
}

// Each case changes one thing in a form that is otherwise valid, so the expected message can be
// put down to that change.
TEST(VertexData, StoredDataThatDoesNotFitItsLayoutIsRefused)
{
    using namespace VertexDataTestsDetail;
    StoredForm good;
    good.mask = kPosition | kColor;
    good.vertexCount = 2;
    good.channels.assign(8, ChannelInfo{});
    good.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    good.channels[kShaderChannelColor] = ChannelInfo{1, 0, kChannelFormatColor, 4};
    good.block.assign(40, 9); // stream 0: 24 bytes, stream 1 at 32: 8 bytes

    struct Case
    {
        const char* what;
        StoredForm form;
        const char* error;
    };
    std::vector<Case> cases;
    StoredForm shortBlock = good;
    // The layout needs 32 + 8 = 40 bytes, so 39 is the largest size that must be refused.
    shortBlock.block.resize(39);
    cases.push_back({"a block one byte short", shortBlock,
                     "Vertex data of 39 bytes is smaller than the 40 bytes its 2 vertices need; the vertices are "
                     "dropped."});
    StoredForm manyVertices = good;
    // The positions take 600000000 bytes, already a multiple of 16, and the colours 200000000. The
    // sum stays below 2 GB, so the layout itself is possible and the comparison with the 40-byte
    // block has to catch it.
    manyVertices.vertexCount = 50000000; // a small file claiming a huge mesh allocates nothing for it
    cases.push_back({"a vertex count far beyond the block", manyVertices,
                     "Vertex data of 40 bytes is smaller than the 800000000 bytes its 50000000 vertices need; the "
                     "vertices are dropped."});
    StoredForm stream4 = good;
    stream4.channels[kShaderChannelColor].stream = 4;
    cases.push_back(
        {"stream 4", stream4, "Vertex data names channel 2 in stream 4 with format 2, which it cannot hold."});
    StoredForm format9 = good;
    format9.channels[kShaderChannelColor].format = 9;
    cases.push_back(
        {"format 9", format9, "Vertex data names channel 2 in stream 1 with format 9, which it cannot hold."});
    StoredForm wide = good;
    // The 61 floats take 244 bytes and begin after the position, which makes 256, one more than a
    // stream may hold.
    wide.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 61}; // 12 + 244 bytes
    cases.push_back({"a stride of 256", wide,
                     "The vertex layout of 2 vertices does not fit: a stream holds more than 255 bytes per vertex, "
                     "or the data more than 2 GB."});

    for (const Case& c : cases)
    {
        // A fresh capture for each case, so that the error expected for one cannot be met by
        // another.
        LogCapture log;
        log.ExpectError(c.error);
        VertexData data;
        const std::vector<UInt8> bytes = c.form.Bytes();
        // Even refused data is read to its end, including the padding after the 39-byte block, so
        // that what follows stays in step.
        EXPECT_EQ(bytes.size(), Read(bytes, data)) << c.what;
        // Nothing a cursor or conversion could read past: no channels, no vertices, no block.
        EXPECT_EQ(0U, data.GetChannelMask()) << c.what;
        EXPECT_EQ(0U, data.GetVertexCount()) << c.what;
        EXPECT_EQ(nullptr, data.GetDataPtr()) << c.what;
    }

    // The unchanged form has to load, which shows that the refusals above are due to the changes.
    VertexData fits;
    Read(good.Bytes(), fits);
    EXPECT_EQ(40U, fits.GetDataSize());
    // The colour of vertex 1 begins at 32 + 4 = 36, so this is byte 39, the very last one and the
    // one the short block lacks.
    EXPECT_EQ(9, fits.ChannelCursor(kShaderChannelColor, 1).pointer[3]);
}

// Batches part of a mesh on the null device, which keeps the vertices in memory where they can be
// compared. The mesh has two streams, while the batch is one interleaved block.
TEST(VertexData, DynamicBatchingReadsTheVerticesInTheirOwnStreams)
{
    using namespace VertexDataTestsDetail;
    VertexData data;
    ASSERT_TRUE(
        data.Resize(3, kPosition | kNormal | kColor | kTexCoord0, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    // Writes through cursors, so the test does not depend on where a stream begins. Position x,
    // the first colour byte and the second texture coordinate carry the vertex number.
    for (UInt32 v = 0; v < 3; ++v)
    {
        const float position[3] = {float(v), 0, 0};
        const float normal[3] = {0, 0, 1};
        const UInt8 color[4] = {UInt8(v), 2, 3, 4};
        const float uv[2] = {0.5F, float(v)};
        std::memcpy(data.ChannelCursor(kShaderChannelVertex, v).pointer, position, 12);
        std::memcpy(data.ChannelCursor(kShaderChannelNormal, v).pointer, normal, 12);
        std::memcpy(data.ChannelCursor(kShaderChannelColor, v).pointer, color, 4);
        std::memcpy(data.ChannelCursor(kShaderChannelTexCoord0, v).pointer, uv, 8);
    }
    const UInt32 mask = kPosition | kNormal | kColor | kTexCoord0;
    VertexChannelsLayout batch;
    // Position, normal, colour and texture coordinate one after the other: 12 + 12 + 4 + 8.
    ASSERT_EQ(36U, BuildDynamicBatchLayout(mask, data.GetChannels(), batch));

    GfxDeviceNull device;
    VertexInputBindings bindings;
    bindings.Reset();
    // Vertex 0 is not used, so the batch takes the two vertices from 1 on, and the indices have to
    // be counted from there.
    const UInt16 indices[3] = {1, 2, 2};
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(0, 5, 0));
    device.BeginDynamicBatching(bindings, mask, 36, nullptr, 2, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(translate, data.GetBatchSource(), 1, 2, indices, 3, 0);
    device.EndDynamicBatching(0);
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    ASSERT_EQ(2U, vbo.GetReleasedVertexCount());
    EXPECT_EQ(0, vbo.GetIndexData()[0]); // mesh vertex 1 is the batch's first
    // The batch's second vertex is mesh vertex 2, one stride of 36 bytes in.
    const UInt8* second = vbo.GetVertexData() + 36;
    float position[3], normal[3], uv[2];
    // In the batch the normal follows at 12, the colour at 24 and the texture coordinate at 28.
    std::memcpy(position, second, 12);
    std::memcpy(normal, second + 12, 12);
    std::memcpy(uv, second + 28, 8);
    EXPECT_EQ(2.0F, position[0]);
    // The y of 0 was moved by the translation of 5, while the normal checked next must not be
    // moved.
    EXPECT_EQ(5.0F, position[1]);
    EXPECT_EQ(1.0F, normal[2]);
    EXPECT_EQ(2, second[24]);
    EXPECT_EQ(2.0F, uv[1]);
}
