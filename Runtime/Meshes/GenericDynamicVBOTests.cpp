/*
 * Draws chunks through GenericDynamicVBO on a test device that records its draws, then compares
 * the recorded buffers, strides and offsets with values worked out by hand. DrawChunk runs the
 * full order of calls a user follows: take a chunk, fill it, release it, draw it. Tests that need
 * sub-ranges, quads or a chunk left open make those calls themselves.
 */
#include "Runtime/Meshes/Testing/MeshesTestSupport.h"

#include <gtest/gtest.h>

namespace GenericDynamicVBOTestsDetail
{
const UInt32 kMiB = 1048576;

// Reset comes first so that the position is the one channel bound.
VertexInputBindings PositionBindings()
{
    VertexInputBindings bindings;
    bindings.Reset();
    bindings.Bind(kShaderChannelVertex, 0);
    return bindings;
}

// Takes a chunk, fills its vertices with the byte and its indices with 0, 1, 2..., releases and
// draws it.
bool DrawChunk(GenericVBOTestDevice& device, UInt32 stride, UInt32 vertices, UInt32 indices, UInt8 fill,
               GfxPrimitiveType topology = kPrimitiveTriangles)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // A refused chunk ends the helper before anything is written or drawn, so the device records
    // no draw for it.
    if (!vbo.GetChunk(stride, vertices, indices, topology, &chunk))
        return false;
    std::memset(chunk.vertexData, fill, static_cast<size_t>(stride) * vertices);
    // With no indices requested the loop does not run, which matters because indexData is null
    // then.
    for (UInt32 i = 0; i < indices; ++i)
        chunk.indexData[i] = static_cast<UInt16>(i);
    vbo.ReleaseChunk(chunk, vertices, indices);
    vbo.DrawChunk(chunk, PositionBindings(), 1, nullptr, nullptr, 0);
    return true;
}
}

TEST(GenericDynamicVBO, SharedBuffersPlaceChunksAtMultiplesOfTheirStride)
{
    using namespace GenericDynamicVBOTestsDetail;
    GenericVBOTestDevice device(GenericDynamicVBO::kSharedBuffers, kMiB, 65536);
    ASSERT_TRUE(DrawChunk(device, 24, 3, 3, 0xAA));
    ASSERT_TRUE(DrawChunk(device, 20, 2, 3, 0xBB)); // 72 bytes used: starts at 80, vertex 4
    ASSERT_EQ(2U, device.draws.size());
    const GenericVBOTestDevice::Draw& second = device.draws[1];
    EXPECT_EQ(device.draws[0].streams[0].buffer, second.streams[0].buffer);
    EXPECT_EQ(20U, second.streams[0].stride);
    // Byte 80 divided by stride 20 is vertex 4. The chunk has indices, so the shift shows in
    // baseVertex.
    EXPECT_EQ(4U, second.ranges[0].baseVertex);
    EXPECT_EQ(3U, second.ranges[0].indexCount);
    EXPECT_EQ(0xBB, GenericVBOTestDevice::Bytes(second.streams[0].buffer)[80]);
    // Bytes 72 to 79 are the gap left by the rounding; neither chunk writes there.
    EXPECT_EQ(0x00, GenericVBOTestDevice::Bytes(second.streams[0].buffer)[79]);
    // Index data is kept 16-bit aligned after the stride rounding: 6 bytes rounded to 20.
    EXPECT_EQ(20U, second.ranges[0].firstIndexByte);
    // Both chunks are far below the minimum, so the buffer has the minimum size, which is already
    // a power of two.
    EXPECT_EQ(kMiB, device.VBO().GetBufferSize(second.streams[0].buffer));
    EXPECT_EQ(static_cast<int>(GenericDynamicVBO::kSharedBuffers),
              static_cast<NullGfxBuffer*>(second.streams[0].buffer)->usage);
}

TEST(GenericDynamicVBO, AChunkThatDoesNotFitMovesOnAndLargeOnesGrowToAPowerOfTwo)
{
    using namespace GenericDynamicVBOTestsDetail;
    GenericVBOTestDevice device(GenericDynamicVBO::kSharedBuffers, kMiB, 65536);
    ASSERT_TRUE(DrawChunk(device, 4, kMiB / 4, 0, 1)); // exactly the minimum: stays 1 MiB
    ASSERT_TRUE(DrawChunk(device, 4, 8, 0, 2));        // no room left: the next buffer, at 0
    // 1048577 bytes do not fit behind the 32 bytes of the second chunk, so a third buffer is made
    // and its size rounded up to 2097152.
    ASSERT_TRUE(DrawChunk(device, 1, kMiB + 1, 0, 3)); // too big for the rest: grows to 2 MiB
    ASSERT_EQ(3U, device.draws.size());
    GfxBuffer* first = device.draws[0].streams[0].buffer;
    GfxBuffer* second = device.draws[1].streams[0].buffer;
    GfxBuffer* third = device.draws[2].streams[0].buffer;
    EXPECT_NE(first, second);
    // These chunks have no indices, so their place shows in firstVertex.
    EXPECT_EQ(0U, device.draws[1].ranges[0].firstVertex);
    EXPECT_EQ(kMiB, device.VBO().GetBufferSize(first));
    EXPECT_NE(second, third);
    EXPECT_EQ(2 * kMiB, device.VBO().GetBufferSize(third));
    EXPECT_EQ(3U, device.VBO().GetVertexBufferCount());

    // The next frame starts again in the first buffer.
    device.DynamicVBOFrameUpdate(static_cast<int>(DynamicVBO::AdvanceFrame()));
    ASSERT_TRUE(DrawChunk(device, 4, 8, 0, 4));
    EXPECT_EQ(first, device.draws[3].streams[0].buffer);
    EXPECT_EQ(0U, device.draws[3].ranges[0].firstVertex);
    // The small chunk fits at the start of the first buffer, and the buffers of the last frame are
    // kept, so the count stays at three.
    EXPECT_EQ(3U, device.VBO().GetVertexBufferCount());
}

TEST(GenericDynamicVBO, BufferPerChunkModesSizeEachBufferExactly)
{
    using namespace GenericDynamicVBOTestsDetail;
    // Minimum sizes of 0 leave the request itself as the size: 10 * 10 = 100 and 10 * 5 = 50
    // vertex bytes, and 6 * 2 = 12 index bytes.
    GenericVBOTestDevice device(GenericDynamicVBO::kBufferPerChunk, 0, 0);
    ASSERT_TRUE(DrawChunk(device, 10, 10, 6, 1));
    ASSERT_TRUE(DrawChunk(device, 10, 5, 6, 2));
    ASSERT_EQ(2U, device.draws.size());
    GfxBuffer* first = device.draws[0].streams[0].buffer;
    GfxBuffer* second = device.draws[1].streams[0].buffer;
    EXPECT_NE(first, second);
    EXPECT_EQ(100U, device.VBO().GetBufferSize(first));
    EXPECT_EQ(50U, device.VBO().GetBufferSize(second));
    EXPECT_EQ(12U, device.VBO().GetBufferSize(device.draws[1].indexBuffer));
    // A chunk with a buffer of its own starts at offset 0, so its ranges are not shifted.
    EXPECT_EQ(0U, device.draws[1].ranges[0].baseVertex);
    EXPECT_EQ(0U, device.draws[1].ranges[0].firstIndexByte);
}

TEST(GenericDynamicVBO, QuadsBecomeIndexedTrianglesAndMissingChannelsGetDefaultStreams)
{
    using namespace GenericDynamicVBOTestsDetail;
    // The caps are global state shared with other tests, so they are changed under a
    // ScopedGraphicsCaps.
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().hasNativeQuads = false;
    GetGraphicsCaps().substituteChannelMask = 1U << kShaderChannelNormal;
    GenericVBOTestDevice device(GenericDynamicVBO::kSharedBuffers, kMiB, 65536);
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 4, 0, kPrimitiveQuads, &chunk));
    // The caller asked for no indices and gets none to fill, although the draw below has an index
    // buffer: the quad's indices are made by the VBO.
    EXPECT_EQ(nullptr, chunk.indexData);
    vbo.ReleaseChunk(chunk, 4, 0);
    VertexInputBindings bindings = PositionBindings();
    // The program reads a normal that the chunk does not supply, which calls for a default stream.
    bindings.Bind(kShaderChannelNormal, 2);
    vbo.DrawChunk(chunk, bindings, 1, nullptr, nullptr, 0);

    ASSERT_EQ(1U, device.draws.size());
    const GenericVBOTestDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(kPrimitiveTriangles, draw.ranges[0].topology);
    EXPECT_EQ(6U, draw.ranges[0].indexCount);
    ASSERT_NE(nullptr, draw.indexBuffer);
    const UInt16* indices = reinterpret_cast<const UInt16*>(GenericVBOTestDevice::Bytes(draw.indexBuffer).data());
    // The quad 0, 1, 2, 3 is split along the line from vertex 0 to vertex 2.
    const UInt16 expected[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(0, std::memcmp(expected, indices, sizeof(expected)));
    // The normal the program reads comes from the device's normal/tangent stream.
    ASSERT_EQ(2U, draw.streams.size());
    EXPECT_EQ(8U, draw.streams[1].stride);
    EXPECT_EQ(device.DefaultVertexStreamBuffer(1), draw.streams[1].buffer);
}

TEST(GenericDynamicVBO, SubRangesCountFromTheChunk)
{
    using namespace GenericDynamicVBOTestsDetail;
    GenericVBOTestDevice device(GenericDynamicVBO::kSharedBuffers, kMiB, 65536);
    ASSERT_TRUE(DrawChunk(device, 16, 3, 3, 1)); // the next chunk starts at vertex 3, index byte 6
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 8, 12, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, 8, 12);
    // The second range starts at vertex 4 and index 6 of the chunk, with 4 vertices and 6 indices.
    const DynamicVBOSubRange ranges[2] = {{16, 0, 4, 0, 6}, {16, 4, 4, 6, 6}};
    vbo.DrawChunk(chunk, PositionBindings(), 1, nullptr, ranges, 2);
    ASSERT_EQ(2U, device.draws.size());
    const GenericVBOTestDevice::Draw& draw = device.draws[1];
    ASSERT_EQ(2U, draw.ranges.size());
    EXPECT_EQ(3U, draw.ranges[0].baseVertex);
    EXPECT_EQ(16U, draw.ranges[0].firstIndexByte); // index bytes 6 rounded to the stride
    // Vertex 3, where the chunk starts, plus the range's own 4.
    EXPECT_EQ(7U, draw.ranges[1].baseVertex);
    // The chunk's index data starts at byte 16 and the range's six skipped indices take 12 bytes
    // more.
    EXPECT_EQ(16U + 12U, draw.ranges[1].firstIndexByte);
}

TEST(GenericDynamicVBO, AChunkWhoseSpaceCannotBeMappedFailsWithoutTouchingTheOpenOne)
{
    using namespace GenericDynamicVBOTestsDetail;
    GenericVBOTestDevice device(GenericDynamicVBO::kSharedBuffers, kMiB, 65536);
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle open;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &open));
    // The buffer is still mapped for the open chunk: the device refuses a second mapping.
    DynamicVBOChunkHandle refused;
    // Nothing is committed yet, so the write offset still points at the open chunk and the same
    // buffer is chosen again. It has room, so the refusal comes from the mapping.
    EXPECT_FALSE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &refused));
    EXPECT_FALSE(vbo.WasLastChunkOk());
    EXPECT_EQ(nullptr, refused.vertexData);
    // Drawing a refused chunk is allowed and records nothing.
    vbo.DrawChunk(refused, PositionBindings(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(device.draws.empty());

    // 3 vertices of 12 bytes. The open chunk's memory must still be writable after the refusal.
    std::memset(open.vertexData, 7, 36);
    vbo.ReleaseChunk(open, 3, 0);
    vbo.DrawChunk(open, PositionBindings(), 1, nullptr, nullptr, 0);
    ASSERT_EQ(1U, device.draws.size());
    // Releasing the open chunk ended its mapping, and the refused one left none behind.
    EXPECT_FALSE(static_cast<NullGfxBuffer*>(device.draws[0].streams[0].buffer)->mapped);
}
