#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"

#include <gtest/gtest.h>

#include <vector>

namespace DynamicBatchingTestsDetail
{
// Positions only, three floats each, in one stream.
DynamicBatchSource PositionSource(const float (*positions)[3], UInt32 vertexCount)
{
    DynamicBatchSource source = {};
    source.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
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
    device.BeginDynamicBatching(bindings, 1, 12, nullptr, 8, 16, kPrimitiveTriangleStrip);
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10, 0, 0));
    const DynamicBatchSource source = DynamicBatchingTestsDetail::PositionSource(vertices, 5);
    device.DynamicBatchMesh(translate, source, 0, 3, oddStrip, 3, 0);
    device.DynamicBatchMesh(Matrix4x4f::identity, source, 1, 4, evenStrip, 4, 0);
    device.EndDynamicBatching(0);

    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    // 0 1 2 | pad 2 | join 2, 3 | 3 4 5 6 (the second mesh's indices move by 3 - 1).
    const UInt16 expected[] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    ASSERT_EQ(ORVEX_ARRAY_SIZE(expected), vbo.GetReleasedIndexCount());
    for (size_t i = 0; i < ORVEX_ARRAY_SIZE(expected); ++i)
        EXPECT_EQ(expected[i], vbo.GetIndexData()[i]) << i;
    EXPECT_EQ(7U, vbo.GetReleasedVertexCount());
    const float* out = reinterpret_cast<const float*>(vbo.GetVertexData());
    EXPECT_EQ(11.0F, out[3]); // second vertex of the translated mesh
    EXPECT_EQ(1.0F, out[9]);  // first vertex of the second mesh: source vertex 1
    const GfxDeviceFrameCounters& c = device.GetFrameStats().counters;
    EXPECT_EQ(1U, c.dynamicBatches);
    EXPECT_EQ(2U, c.dynamicBatchedDrawCalls);
    EXPECT_EQ(8U, c.dynamicBatchedTriangles);
    EXPECT_EQ(7U, c.dynamicBatchedVertices);
    EXPECT_EQ(Matrix4x4f::identity.m_Data[0], device.GetWorldMatrix()[0]);
}

TEST(DynamicBatching, AMeshThatDoesNotFitTheChunkIsLeftOut)
{
    GfxDeviceNull device;
    VertexInputBindings bindings;
    bindings.Reset();
    const float vertices[3][3] = {};
    const UInt16 triangle[3] = {0, 1, 2};
    device.BeginDynamicBatching(bindings, 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
    const DynamicBatchSource source = DynamicBatchingTestsDetail::PositionSource(vertices, 3);
    device.DynamicBatchMesh(Matrix4x4f::identity, source, 0, 3, triangle, 3, 0);
    device.DynamicBatchMesh(Matrix4x4f::identity, source, 0, 3, triangle, 3, 0);
    device.EndDynamicBatching(0);
    EXPECT_EQ(3U, static_cast<NullDynamicVBO&>(device.GetDynamicVBO()).GetReleasedIndexCount());
}

namespace GeometryJobTestsDetail
{
void FillJob(void* userData, UInt32)
{
    GeometryJobOutput* output = static_cast<GeometryJobOutput*>(userData);
    if (output->vertexData != nullptr)
        std::memset(output->vertexData, 0xAB, output->vertexSize);
}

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
        records[i].fence = device.m_GeometryJobFences.Allocate();
        records[i].output = &outputs[i];
        records[i].vertexBuffer = buffer;
        records[i].vertexOffset = 32 * i;
        records[i].vertexBytes = 32;
    }
    // The same buffer mapped twice: the second mapping fails and its job gets no pointer.
    device.ScheduleGeometryJobs(&GeometryJobTestsDetail::FillJob, records, 2);
    EXPECT_EQ(nullptr, outputs[1].vertexData);
    device.SyncGeometryJob(records[0].fence);
    EXPECT_EQ(0xAB, device.BufferBytes(buffer)[0]);
    EXPECT_EQ(0x00, device.BufferBytes(buffer)[40]);
    EXPECT_FALSE(device.m_GeometryJobFences.IsValid(records[0].fence));
    device.SyncGeometryJob(records[0].fence); // released already: nothing happens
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
    ASSERT_TRUE(chunk.IsValid());
    EXPECT_EQ(static_cast<UInt8*>(chunk.vertexData), outputs[0].vertexData);
    EXPECT_EQ(static_cast<UInt8*>(chunk.vertexData) + 40, outputs[1].vertexData); // 36 rounded up to a multiple of 8
    EXPECT_EQ(chunk.indexData + 3, outputs[1].indexData);
    EXPECT_EQ(2U, outputs[1].vertexSize);
    device.SyncGeometryJob(records[0].fence);
    NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    EXPECT_EQ(3U, vbo.GetReleasedVertexCount()); // 56 bytes in strides of 24
    EXPECT_EQ(6U, vbo.GetReleasedIndexCount());
    device.SyncAllGeometryJobs();
}
