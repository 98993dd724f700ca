/*
 * Drives the shared chunk logic through the null device's in-memory buffer, whose counters and
 * index data show what was committed and drawn. The tests cover the conversion of quads to
 * triangles, the expiry of handles at a frame change, the translation of sub-ranges and the
 * refusal of oversized chunks. Most of them take, release and draw chunks in the order producers
 * must follow. The frame number and chunk ids are static and carry over between tests, so
 * expectations compare handles with each other or with the current frame instead of assuming a
 * start value.
 */
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

namespace DynamicVBOTestsDetail
{
VertexInputBindings NoBindings()
{
    VertexInputBindings bindings;
    bindings.Reset();
    return bindings;
}
}

TEST(DynamicVBO, QuadsWithoutDeviceSupportBecomeTriangleIndices)
{
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().hasNativeQuads = false;
    struct Case
    {
        UInt32 quadIndices; // 0: a chunk without indices of 8 vertices
        UInt32 released;
        UInt32 triangleIndices;
    };
    // In order: two whole quads; one quad with two indices left over; too few indices for a quad;
    // two quads from 8 bare vertices; nothing written at all.
    const Case cases[] = {{8, 8, 12}, {8, 6, 6}, {8, 3, 0}, {0, 0, 12}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        // A new device for each case makes its draw count start from 0.
        GfxDeviceNull device;
        NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(12, 8, c.quadIndices, kPrimitiveQuads, &chunk));
        for (UInt32 i = 0; i < c.quadIndices; ++i)
            chunk.indexData[i] = static_cast<UInt16>(7 - i); // quads (7 6 5 4) (3 2 1 0)
        // For a chunk without indices this works back from the expected result: 12 / 6 * 4 = 8
        // vertices, or 0 when no triangles are expected.
        const UInt32 vertices = c.quadIndices == 0 ? c.triangleIndices / 6 * 4 : 8;
        vbo.ReleaseChunk(chunk, vertices, c.released);
        EXPECT_EQ(c.triangleIndices, vbo.GetReleasedIndexCount()) << c.quadIndices << " " << c.released;
        const DynamicVBOChunk* record = vbo.GetChunkRecord(chunk, false);
        ASSERT_NE(nullptr, record);
        // Holds for the last case alone. Three released indices still count as written, so that
        // case does become a triangle chunk, with no indices in it.
        if (vertices == 0 && c.released == 0)
        {
            EXPECT_EQ(kPrimitiveQuads, record->topology); // nothing written: the record stays
            continue;
        }
        EXPECT_EQ(kPrimitiveTriangles, record->topology);
        EXPECT_TRUE(record->hasIndices);
        // The written indices run 7 down to 0, so a conversion that ignored them and counted
        // vertices would give the second list instead of this one.
        const UInt16 fromIndices[12] = {7, 6, 5, 7, 5, 4, 3, 2, 1, 3, 1, 0};
        const UInt16 fromVertices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        const UInt16* expected = c.quadIndices != 0 ? fromIndices : fromVertices;
        for (UInt32 i = 0; i < c.triangleIndices; ++i)
            EXPECT_EQ(expected[i], vbo.GetIndexData()[i]) << i;
        // Fewer than four indices leave nothing to draw.
        vbo.DrawChunk(chunk, DynamicVBOTestsDetail::NoBindings(), 1, nullptr, nullptr, 0);
        EXPECT_EQ(c.triangleIndices != 0 ? 1 : 0, vbo.GetDrawCount());
    }
}

TEST(DynamicVBO, HandlesLastOneFrame)
{
    GfxDeviceNull device;
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    DynamicVBOChunkHandle first;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &first));
    vbo.ReleaseChunk(first, 3, 3);
    DynamicVBOChunkHandle second;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &second));
    EXPECT_NE(first.id, second.id);
    vbo.ReleaseChunk(second, 3, 3);
    EXPECT_TRUE(DynamicVBO::IsHandleValid(vbo, first));

    // AdvanceFrame runs first as the argument, so the new frame has already begun when the device
    // clears the records of the one that ended.
    device.DynamicVBOFrameUpdate(static_cast<int>(DynamicVBO::AdvanceFrame()));
    EXPECT_FALSE(DynamicVBO::IsHandleValid(vbo, first));
    // The ended frame's records are gone: its chunk draws nothing.
    vbo.DrawChunk(first, DynamicVBOTestsDetail::NoBindings(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(0, vbo.GetDrawCount());
    // A handle kept from the previous frame is replaced; ids count from 0 again.
    DynamicVBOChunkHandle kept = second;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &kept));
    // This is the first chunk requested since AdvanceFrame reset the counter.
    EXPECT_EQ(0, kept.id);
    EXPECT_EQ(DynamicVBO::GetFrameId() & 0x7FFFFFFFU, kept.frame);
    vbo.ReleaseChunk(kept, 3, 3);
    vbo.DrawChunk(kept, DynamicVBOTestsDetail::NoBindings(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(1, vbo.GetDrawCount());
}

TEST(DynamicVBO, SubRangesBecomeDeviceRangesAndEmptyChunksDrawNothing)
{
    GfxDeviceNull device;
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    const VertexInputBindings bindings = DynamicVBOTestsDetail::NoBindings();

    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(vbo.GetChunk(16, 8, 12, kPrimitiveTriangles, &indexed));
    vbo.ReleaseChunk(indexed, 8, 12);
    // Two halves of the chunk: vertices 0 to 3 with indices 0 to 5, then vertices 4 to 7 with
    // indices 6 to 11.
    const DynamicVBOSubRange ranges[2] = {{16, 0, 4, 0, 6}, {16, 4, 4, 6, 6}};
    vbo.DrawChunk(indexed, bindings, 1, nullptr, ranges, 2);
    ASSERT_EQ(2U, vbo.GetLastDrawRanges().size());
    const DrawBuffersRange& second = vbo.GetLastDrawRanges()[1];
    // First index 6 at 2 bytes per index is byte 12.
    EXPECT_EQ(12U, second.firstIndexByte);
    EXPECT_EQ(6U, second.indexCount);
    // An indexed range is moved by its base vertex, so firstVertex stays 0.
    EXPECT_EQ(4U, second.baseVertex);
    EXPECT_EQ(0U, second.firstVertex);

    // Without sub-ranges: the whole chunk; without indices the first vertex moves instead.
    DynamicVBOChunkHandle strip;
    ASSERT_TRUE(vbo.GetChunk(16, 8, 0, kPrimitiveTriangleStrip, &strip));
    vbo.ReleaseChunk(strip, 5, 0);
    vbo.DrawChunk(strip, bindings, 1, nullptr, nullptr, 0);
    ASSERT_EQ(1U, vbo.GetLastDrawRanges().size());
    EXPECT_EQ(kPrimitiveTriangleStrip, vbo.GetLastDrawRanges()[0].topology);
    // The whole chunk means the 5 vertices released, not the 8 it was sized for.
    EXPECT_EQ(5U, vbo.GetLastDrawRanges()[0].vertexCount);
    // The same sub-range on a chunk without indices: its index fields are ignored and its first
    // vertex is used directly.
    vbo.DrawChunk(strip, bindings, 1, nullptr, &ranges[1], 1);
    EXPECT_EQ(4U, vbo.GetLastDrawRanges()[0].firstVertex);

    // Released without vertices, or with indices but none written: nothing is drawn.
    const int draws = vbo.GetDrawCount();
    DynamicVBOChunkHandle empty;
    ASSERT_TRUE(vbo.GetChunk(16, 8, 12, kPrimitiveTriangles, &empty));
    vbo.ReleaseChunk(empty, 8, 0);
    vbo.DrawChunk(empty, bindings, 1, nullptr, nullptr, 0);
    // The handle is still valid, so this call resets the same record and the zero index count of
    // the first round does not carry over.
    ASSERT_TRUE(vbo.GetChunk(16, 8, 12, kPrimitiveTriangles, &empty));
    vbo.ReleaseChunk(empty, 0, 12);
    vbo.DrawChunk(empty, bindings, 1, nullptr, nullptr, 0);
    EXPECT_EQ(draws, vbo.GetDrawCount());
}

TEST(DynamicVBO, AChunkLargerThanCanBeAddressedIsRefused)
{
    GfxDeviceNull device;
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    DynamicVBOChunkHandle chunk;
    // Doubling this index count for 16-bit indices would wrap to 0 in 32 bits.
    EXPECT_FALSE(vbo.GetChunk(12, 3, 0x80000000U, kPrimitiveTriangles, &chunk));
    // Here the vertex size is exactly 2^32 bytes, one more than the largest accepted.
    EXPECT_FALSE(vbo.GetChunk(0x10000, 0x10000, 3, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(nullptr, chunk.vertexData);
    EXPECT_EQ(nullptr, chunk.indexData);
    // Releasing a refused chunk is allowed: its record holds zero counts, and clamping to them
    // leaves nothing to draw.
    vbo.ReleaseChunk(chunk, 0x10000, 3);
    vbo.DrawChunk(chunk, DynamicVBOTestsDetail::NoBindings(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(0, vbo.GetDrawCount());
    // More than a chunk was sized for is never committed.
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &chunk));
    // The handle survived the refusal and now names a chunk of 3 vertices and 3 indices, so both
    // counts of 300 are cut to 3.
    vbo.ReleaseChunk(chunk, 300, 300);
    EXPECT_EQ(3U, vbo.GetReleasedVertexCount());
    EXPECT_EQ(3U, vbo.GetReleasedIndexCount());
}
