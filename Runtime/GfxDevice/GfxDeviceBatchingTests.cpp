/*
 * Exercises dynamic batching and geometry jobs on test devices that need no real graphics back
 * end. The batching tests run begin, add meshes and end, then read the vertices, indices and frame
 * counters that the null dynamic VBO kept from the released chunk. The geometry job tests create a
 * job system, schedule jobs that fill memory with a known byte, and sync them before looking at
 * the result. Small helpers build mesh sources that point into arrays owned by the tests, so those
 * arrays must outlive the sources.
 */
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace DynamicBatchingTestsDetail
{
// Positions only, three floats each, in one stream.
DynamicBatchSource PositionSource(const float (*positions)[3], UInt32 vertexCount)
{
    // Zero-initialised, so only the channel and stream set below describe any data.
    DynamicBatchSource source = {};
    source.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    // The source only points at the caller's positions and does not copy them.
    source.streams[0] = reinterpret_cast<const UInt8*>(positions);
    source.strides[0] = 12;
    source.vertexCount = vertexCount;
    return source;
}
}

TEST(DynamicBatching, StripsAreJoinedByDegenerateTrianglesAndOddStripsPadded)
{
    GfxDeviceNull device;
    VertexInputBindings bindings;
    bindings.Reset();
    const float vertices[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    const UInt16 oddStrip[3] = {0, 1, 2};
    const UInt16 evenStrip[4] = {1, 2, 3, 4};
    // Room for 8 vertices and 16 indices, more than the 7 and 10 that get used, so neither mesh is
    // left out for lack of space.
    device.BeginDynamicBatching(bindings, 1, 12, nullptr, 8, 16, kPrimitiveTriangleStrip);
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10, 0, 0));
    const DynamicBatchSource source = DynamicBatchingTestsDetail::PositionSource(vertices, 5);
    device.DynamicBatchMesh(translate, source, 0, 3, oddStrip, 3, 0);
    // Starts at source vertex 1, so its indices 1 to 4 have to be shifted by the 3 vertices
    // already written minus the 1 skipped.
    device.DynamicBatchMesh(Matrix4x4f::identity, source, 1, 4, evenStrip, 4, 0);
    device.EndDynamicBatching(0);

    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    // 0 1 2 | pad 2 | join 2, 3 | 3 4 5 6 (the second mesh's indices move by 3 - 1).
    const UInt16 expected[] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    // Asserted rather than expected, because the loop below would otherwise read indices that were
    // never released.
    ASSERT_EQ(ORVEX_ARRAY_SIZE(expected), vbo.GetReleasedIndexCount());
    for (size_t i = 0; i < ORVEX_ARRAY_SIZE(expected); ++i)
        EXPECT_EQ(expected[i], vbo.GetIndexData()[i]) << i;
    EXPECT_EQ(7U, vbo.GetReleasedVertexCount());
    // Three floats per vertex: out[3] is the x of vertex 1, moved from 1 to 11 by the translation,
    // and out[9] is the x of vertex 3, the first one of the second mesh.
    const float* out = reinterpret_cast<const float*>(vbo.GetVertexData());
    EXPECT_EQ(11.0F, out[3]); // second vertex of the translated mesh
    EXPECT_EQ(1.0F, out[9]);  // first vertex of the second mesh: source vertex 1
    const GfxDeviceFrameCounters& c = device.GetFrameStats().counters;
    EXPECT_EQ(1U, c.dynamicBatches);
    EXPECT_EQ(2U, c.dynamicBatchedDrawCalls);
    // 10 strip indices make 10 - 2 = 8 triangles, with the degenerate ones counted.
    EXPECT_EQ(8U, c.dynamicBatchedTriangles);
    EXPECT_EQ(7U, c.dynamicBatchedVertices);
    // The vertices are already transformed, so the batch must have been drawn with an identity
    // world matrix.
    EXPECT_EQ(Matrix4x4f::identity.m_Data[0], device.GetWorldMatrix()[0]);
}

TEST(DynamicBatching, AMeshThatDoesNotFitTheChunkIsLeftOut)
{
    GfxDeviceNull device;
    VertexInputBindings bindings;
    bindings.Reset();
    const float vertices[3][3] = {};
    const UInt16 triangle[3] = {0, 1, 2};
    // Room for exactly one triangle. The first mesh fills it; the second would need 3 + 3 indices
    // and is skipped, while the batch still ends normally with the first.
    device.BeginDynamicBatching(bindings, 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
    const DynamicBatchSource source = DynamicBatchingTestsDetail::PositionSource(vertices, 3);
    device.DynamicBatchMesh(Matrix4x4f::identity, source, 0, 3, triangle, 3, 0);
    device.DynamicBatchMesh(Matrix4x4f::identity, source, 0, 3, triangle, 3, 0);
    device.EndDynamicBatching(0);
    EXPECT_EQ(3U, static_cast<NullDynamicVBO&>(device.GetDynamicVBO()).GetReleasedIndexCount());
}

namespace DynamicBatchingChannelsDetail
{
// A mesh in two streams: position, normal and tangent (40 bytes), then colour and uv (12 bytes).
struct PositionStream
{
    // The members are packed without gaps, 12 + 12 + 16 bytes, and the channel offsets in
    // SplitSource depend on this order.
    float position[3];
    float normal[3];
    float tangent[4];
};
struct AttributeStream
{
    UInt8 color[4];
    float uv[2];
};

// Both vertices differ in every attribute, so a value taken from the wrong vertex shows up in the
// comparisons.
const PositionStream kPositions[2] = {{{1, 2, 3}, {0, 1, 0}, {1, 0, 0, -1}}, {{4, 5, 6}, {0, 0, 1}, {0, 1, 0, 1}}};
const AttributeStream kAttributes[2] = {{{1, 2, 3, 4}, {0.25F, 0.5F}}, {{5, 6, 7, 8}, {0.75F, 1.0F}}};

DynamicBatchSource SplitSource()
{
    DynamicBatchSource source = {};
    // Each entry gives stream, byte offset, format and dimension. Normal and tangent follow the
    // position at 12 and 24 in stream 0, and the uv follows the 4 colour bytes in stream 1.
    source.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    source.channels.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    source.channels.channels[kShaderChannelTangent] = ChannelInfo{0, 24, kChannelFormatFloat, 4};
    source.channels.channels[kShaderChannelColor] = ChannelInfo{1, 0, kChannelFormatColor, 4};
    source.channels.channels[kShaderChannelTexCoord1] = ChannelInfo{1, 4, kChannelFormatFloat, 2};
    source.streams[0] = reinterpret_cast<const UInt8*>(kPositions);
    source.streams[1] = reinterpret_cast<const UInt8*>(kAttributes);
    source.strides[0] = sizeof(PositionStream);
    source.strides[1] = sizeof(AttributeStream);
    source.vertexCount = 2;
    return source;
}

std::vector<float> Floats(const UInt8* bytes, size_t count)
{
    std::vector<float> values(count);
    // Copying the bytes reads the floats without any demand on the alignment of the source
    // pointer.
    std::memcpy(values.data(), bytes, count * sizeof(float));
    return values;
}

// One bit per shader channel, combined into the channel mask of a batch.
const UInt32 kV = 1U << kShaderChannelVertex;
const UInt32 kN = 1U << kShaderChannelNormal;
const UInt32 kC = 1U << kShaderChannelColor;
const UInt32 kUV0 = 1U << kShaderChannelTexCoord0;
const UInt32 kUV1 = 1U << kShaderChannelTexCoord1;
const UInt32 kT = 1U << kShaderChannelTangent;
}

TEST(DynamicBatching, MeshesAreWrittenChannelByChannelInTheBatchLayout)
{
    using namespace DynamicBatchingChannelsDetail;
    VertexInputBindings bindings;
    bindings.Reset();
    // The mesh has only two vertices, so the triangle repeats one. That is enough here, since only
    // the vertex data is compared.
    const UInt16 indices[3] = {0, 1, 1};
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10, 0, 0));
    struct Case
    {
        const char* what;
        UInt32 mask;
        UInt32 stride;
        // Second vertex: position, then per channel its byte offset and expected floats or bytes.
        int normalAt, colorAt, uv0At, uv1At, tangentAt;
    };
    // An offset of -1 marks a channel that the case does not check. The others add up the sizes
    // before them: in the first case position 12, normal 12, colour 4 and uv 8 put the tangent at
    // 36, and its 16 bytes end the stride at 52.
    const Case cases[] = {
        // The mesh's colour and uv lie in their own stream; the batch has them after the normal.
        {"all of the mesh", kV | kN | kC | kUV1 | kT, 52, 12, 24, -1, 28, 36},
        // A first texture coordinate the mesh lacks sits between two channels it has.
        {"a filled channel between copied ones", kV | kC | kUV0 | kUV1, 32, -1, 12, 16, 24, -1},
        // Positions only from the first stream; colour and uv from the other.
        {"positions, colour and uv only", kV | kC | kUV1, 24, -1, 12, -1, 16, -1},
    };
    for (const Case& c : cases)
    {
        // A new device for each case, so the released data and counts come from that case alone.
        GfxDeviceNull device;
        device.BeginDynamicBatching(bindings, c.mask, c.stride, nullptr, 2, 3, kPrimitiveTriangles);
        device.DynamicBatchMesh(translate, SplitSource(), 0, 2, indices, 3, 0);
        device.EndDynamicBatching(0);
        NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
        ASSERT_EQ(2U, vbo.GetReleasedVertexCount()) << c.what;
        // The second vertex is checked because it is found only if both the stride and the channel
        // offsets are right.
        const UInt8* second = vbo.GetVertexData() + c.stride;
        // Source position 4, 5, 6 moved by 10 along x.
        EXPECT_EQ((std::vector<float>{14, 5, 6}), Floats(second, 3)) << c.what;
        if (c.normalAt >= 0)
        {
            // A translation moves positions but must leave directions such as the normal
            // unchanged.
            EXPECT_EQ((std::vector<float>{0, 0, 1}), Floats(second + c.normalAt, 3)) << c.what;
        }
        if (c.colorAt >= 0)
        {
            EXPECT_EQ(0, std::memcmp(kAttributes[1].color, second + c.colorAt, 4)) << c.what;
        }
        if (c.uv0At >= 0)
        {
            // The mesh has no such channel, so the batch must hold zeros there instead of leftover
            // memory or the neighbouring uv.
            EXPECT_EQ((std::vector<float>{0, 0}), Floats(second + c.uv0At, 2)) << c.what;
        }
        if (c.uv1At >= 0)
        {
            EXPECT_EQ((std::vector<float>{0.75F, 1.0F}), Floats(second + c.uv1At, 2)) << c.what;
        }
        if (c.tangentAt >= 0)
        {
            // The fourth component must come through unchanged beside the transformed direction.
            EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), Floats(second + c.tangentAt, 4)) << c.what;
        }
    }
}

TEST(DynamicBatching, AMeshThatDoesNotMatchTheBatchLayoutIsLeftOutWithoutWriting)
{
    using namespace DynamicBatchingChannelsDetail;
    // The message is logged once only, so an earlier test that triggered it would otherwise keep
    // it from appearing here.
    ClearLogOnceMessages();
    LogCapture log;
    log.ExpectError("Dynamic batching left out a mesh whose vertices do not fit the batch's layout.");
    VertexInputBindings bindings;
    bindings.Reset();
    const UInt16 indices[3] = {0, 1, 1};
    GfxDeviceNull device;
    // A batch of positions and normals given a stride of 12: the flagged channels need 24.
    device.BeginDynamicBatching(bindings, kV | kN, 12, nullptr, 8, 12, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f::identity, SplitSource(), 0, 2, indices, 3, 0);
    // Vertices past the end of the mesh, and a tangent of the wrong size: left out too (logged once).
    DynamicBatchSource beyond = SplitSource();
    device.DynamicBatchMesh(Matrix4x4f::identity, beyond, 1, 2, indices, 3, 0);
    beyond.channels.channels[kShaderChannelTangent].dimension = 3;
    device.DynamicBatchMesh(Matrix4x4f::identity, beyond, 0, 2, indices, 3, 0);
    // Ending a batch that took no mesh must work too, and it releases the chunk with zero vertices
    // and indices.
    device.EndDynamicBatching(0);
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    EXPECT_EQ(0U, vbo.GetReleasedVertexCount());
    EXPECT_EQ(0U, vbo.GetReleasedIndexCount());
    EXPECT_EQ(0U, device.GetFrameStats().counters.dynamicBatchedDrawCalls);
}

namespace GeometryJobTestsDetail
{
// Skips a null pointer, which a job gets when its mapping failed. The size is used as a byte
// count: with mapped buffers it is one, while with the dynamic VBO it is the number of vertices,
// so only the first few bytes of that range are filled.
void FillJob(void* userData, UInt32)
{
    GeometryJobOutput* output = static_cast<GeometryJobOutput*>(userData);
    if (output->vertexData != nullptr)
        std::memset(output->vertexData, 0xAB, output->vertexSize);
}

// Ties the job system to a scope, so it is torn down even when an assertion leaves the test early.
// The tests declare it before the device, so it is destroyed after the device.
class JobSystemScope
{
public:
    JobSystemScope() { CreateJobSystem(); }
    ~JobSystemScope() { DestroyJobSystem(); }
};
}

TEST(GeometryJobs, JobsFillMappedBuffersThatSyncUnmaps)
{
    GeometryJobTestsDetail::JobSystemScope jobs;
    RecordingGfxDevice device;
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, 0, 1, 64, nullptr, 0);

    GeometryJobOutput outputs[2];
    GeometryJobRecord records[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // Each record needs its own handle, because the handle picks the slot that keeps the fence
        // and the mapped buffer.
        records[i].fence = device.m_GeometryJobFences.Allocate();
        records[i].output = &outputs[i];
        records[i].vertexBuffer = buffer;
        records[i].vertexOffset = 32 * i;
        records[i].vertexBytes = 32;
    }
    // The same buffer mapped twice: the second mapping fails and its job gets no pointer.
    device.ScheduleGeometryJobs(&GeometryJobTestsDetail::FillJob, records, 2);
    EXPECT_EQ(nullptr, outputs[1].vertexData);
    // The buffer may be read only after this sync, which waits for the job and then ends the
    // write.
    device.SyncGeometryJob(records[0].fence);
    EXPECT_EQ(0xAB, device.BufferBytes(buffer)[0]);
    // Byte 40 lies in the second record's range of 32 to 63, which was never mapped and so keeps
    // its zero.
    EXPECT_EQ(0x00, device.BufferBytes(buffer)[40]);
    EXPECT_FALSE(device.m_GeometryJobFences.IsValid(records[0].fence));
    device.SyncGeometryJob(records[0].fence); // released already: nothing happens
    // The second handle was never synced on its own. Its slot holds no mapping, so this waits for
    // its job and then invalidates the handle.
    device.SyncAllGeometryJobs();
    EXPECT_FALSE(device.m_GeometryJobFences.IsValid(records[1].fence));
    device.DeleteBuffer(buffer);
}

TEST(GeometryJobs, DynamicVBOJobsShareOneChunkAlignedToEachStride)
{
    GeometryJobTestsDetail::JobSystemScope jobs;
    GfxDeviceNull device;
    GeometryJobOutput outputs[2];
    GeometryJobRecord records[2] = {};
    // Neither stride divides the other, so the second job's start needs rounding and the chunk
    // needs the common stride of 24.
    const UInt32 strides[2] = {12, 8};
    const UInt32 counts[2] = {3, 2};
    for (int i = 0; i < 2; ++i)
    {
        records[i].fence = device.m_GeometryJobFences.Allocate();
        records[i].output = &outputs[i];
        records[i].vertexStride = strides[i];
        records[i].vertexCount = counts[i];
        records[i].indexCount = 3;
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&GeometryJobTestsDetail::FillJob, records, 2, kPrimitiveTriangles, &chunk);
    // Checked before the pointers are compared, since without a chunk both outputs would be null.
    ASSERT_TRUE(chunk.IsValid());
    EXPECT_EQ(static_cast<UInt8*>(chunk.vertexData), outputs[0].vertexData);
    EXPECT_EQ(static_cast<UInt8*>(chunk.vertexData) + 40, outputs[1].vertexData); // 36 rounded up to a multiple of 8
    // Indices are packed without rounding, so the second job starts right after the first job's 3.
    EXPECT_EQ(chunk.indexData + 3, outputs[1].indexData);
    EXPECT_EQ(2U, outputs[1].vertexSize);
    // The first record's slot owns the shared chunk, so syncing this one handle waits for both
    // jobs and releases it.
    device.SyncGeometryJob(records[0].fence);
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    // The first job ends at byte 36, the second starts at 40 and takes 2 * 8 bytes, which gives
    // 56; rounded up to whole strides of 24 that is 3.
    EXPECT_EQ(3U, vbo.GetReleasedVertexCount()); // 56 bytes in strides of 24
    EXPECT_EQ(6U, vbo.GetReleasedIndexCount());
    device.SyncAllGeometryJobs();
}
