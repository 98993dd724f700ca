/*
 * Tests canvas batch renderers and the immediate mesh and procedural draws against devices that
 * record calls instead of drawing. The renderer tests start from an empty renderer scene, so list
 * counts are exact; renderers are handed to a scene or camera list at creation and are not deleted
 * by the tests. The draw tests change capabilities or the reported renderer type, then check what
 * reached the device, its statistics or its dynamic vertex buffer. Expected errors are announced
 * to a log capture before the call that raises them.
 */
#include "Runtime/Rendering/IntermediateRenderer.h"

#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace IntermediateRendererTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Packs a draw into one number, vertex count times 100 plus instance count, so 6 vertices with 1
// instance give 601. The two parts stay apart while there are fewer than 100 instances.
class ProceduralRecordingDevice : public RecordingGfxDevice
{
public:
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override
    {
        nullDraws.push_back(vertexCount * 100 + instanceCount);
    }
    std::vector<int> nullDraws;
};

// A renderer with draw order 3, placed 10 along z, for tests that look at lists and stored values.
// Its buffers are null, so RenderSubset would return without drawing.
CanvasBatchIntermediateRenderer* NewCanvasRenderer(List<CanvasBatchIntermediateRenderer>* canvas, int layer,
                                                   Camera* camera = nullptr)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0.0F, 0.0F, 10.0F));
    return CanvasBatchIntermediateRenderer::Create(canvas, nullptr, nullptr, 16, nullptr, world, 3, Vector3f::zero,
                                                   Vector3f(1.0F, 1.0F, 1.0F), nullptr, layer, 0, false, camera);
}

TEST(IntermediateRendererTest, LayersAboveTheLastBecomeLayerZero)
{
    ScopedEmptyRendererScene emptyScene;
    struct Case
    {
        int layer;
        int stored;
        UInt32 mask;
    };
    // Both ends of the range are covered: 31 is the last layer kept, with the mask 1 << 31, while
    // 32 and -1 just outside it fall back to layer 0 and mask 1.
    const Case cases[] = {{40, 0, 1}, {32, 0, 1}, {5, 5, 32}, {31, 31, 0x80000000u}, {-1, 0, 1}};
    for (const Case& c : cases)
    {
        CanvasBatchIntermediateRenderer* renderer = NewCanvasRenderer(nullptr, c.layer);
        EXPECT_EQ(c.stored, renderer->GetLayer()) << c.layer;
        EXPECT_EQ(c.mask, renderer->GetLayerMask()) << c.layer;
        EXPECT_TRUE(renderer->IsVisibleFlagSet());
        EXPECT_FALSE(renderer->IsTransformDirty());
        // The world bounds are the local ones moved by the matrix.
        EXPECT_EQ(Vector3f(0.0F, 0.0F, 10.0F), renderer->GetWorldAABB().m_Center);
        EXPECT_EQ(3, renderer->GetSortPriority());
    }
    // No camera was given, so every renderer joined the scene's list and stays there until the
    // list is cleared.
    EXPECT_EQ(int(sizeof(cases) / sizeof(cases[0])), GetRendererScene().GetIntermediateRenderers().GetCount());
}

// Covers the life of a pooled renderer: no allocation for an empty box, membership of both the
// camera's and the canvas's list, then destruction through the camera's list and reuse of the
// blocks.
TEST(IntermediateRendererTest, CanvasRenderersComeFromTheirPoolAndGoBackWhenTheListIsCleared)
{
    ScopedEmptyRendererScene emptyScene;
    TestScreen screen(800, 600);
    TestCameras cameras;
    Camera& camera = cameras.Add("Canvas camera");
    List<CanvasBatchIntermediateRenderer> canvas;

    // An empty box makes no renderer.
    Matrix4x4f world;
    world.SetIdentity();
    EXPECT_EQ(nullptr, CanvasBatchIntermediateRenderer::CreateForCanvasBox(
                           &canvas, nullptr, nullptr, 16, nullptr, world, 0, MinMaxAABB(), nullptr, 0, 0, 0, &camera));
    // Only the minimum is at the limit here while the maximum is an ordinary point, which shows
    // that one side alone makes the box empty.
    const float m = std::numeric_limits<float>::max();
    EXPECT_EQ(nullptr, CanvasBatchIntermediateRenderer::CreateForCanvasBox(
                           &canvas, nullptr, nullptr, 16, nullptr, world, 0,
                           MinMaxAABB(Vector3f(m, m, m), Vector3f(1, 1, 1)), nullptr, 0, 0, 0, &camera));
    EXPECT_EQ(0, camera.GetIntermediateRenderers().GetCount());

    // The box has no depth but is not empty. Its centre is halfway, (1, 2, 0), and layer value 0
    // with order 0 packs to 0x80008000, which has to match the default sorting key.
    CanvasBatchIntermediateRenderer* first = CanvasBatchIntermediateRenderer::CreateForCanvasBox(
        &canvas, nullptr, nullptr, 16, nullptr, world, 0, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 4, 0)), nullptr, 0,
        0, 0, &camera);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(Vector3f(1, 2, 0), first->GetTransformInfoNoUpdate().localAABB.m_Center);
    EXPECT_EQ(UInt32(BaseRenderer::kDefaultSortingKey), first->GetSortingKey());
    CanvasBatchIntermediateRenderer* second = NewCanvasRenderer(&canvas, 0, &camera);
    second->SetSortingValue(CanvasBatchIntermediateRenderer::ComputeCanvasSortingValue(-1, 2));
    // Layer value -1 gives 32767 in the upper half and order 2 gives 32770 in the lower:
    // 0x7FFF0000 + 0x8002.
    EXPECT_EQ(0x7FFF8002u, second->GetSortingKey());
    EXPECT_EQ(2, camera.GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0, GetRendererScene().GetIntermediateRenderers().GetCount());
    EXPECT_FALSE(canvas.IsEmpty());

    // Taken while both renderers are alive, so an equal count at the end means that the later two
    // needed no new chunk.
    const size_t chunks = GetCanvasBatchIntermediateRendererPool().GetChunkCount();
    camera.ClearIntermediateRenderers();
    EXPECT_EQ(0, camera.GetIntermediateRenderers().GetCount());
    // The canvas's list was never cleared itself: the destructors of the renderers took their
    // nodes out.
    EXPECT_TRUE(canvas.IsEmpty());
    // The freed blocks are the next ones handed out.
    CanvasBatchIntermediateRenderer* again = NewCanvasRenderer(&canvas, 0);
    CanvasBatchIntermediateRenderer* againToo = NewCanvasRenderer(&canvas, 0);
    // Either assignment of the two blocks is accepted, so the test does not depend on the order in
    // which the list destroys its renderers.
    EXPECT_TRUE((again == first || again == second) && (againToo == first || againToo == second));
    EXPECT_EQ(chunks, GetCanvasBatchIntermediateRendererPool().GetChunkCount());
}

TEST(IntermediateRendererTest, ACanvasRendererDrawsEveryBatchWithItsProperties)
{
    ScopedEmptyRendererScene emptyScene;
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    // The null buffers hold no data; their addresses are enough to tell which buffer a recorded
    // draw was given.
    NullGfxBuffer vertices(kGfxBufferVertex);
    NullGfxBuffer indices(kGfxBufferIndex);
    Matrix4x4f world;
    world.SetIdentity();
    CanvasBatchIntermediateRenderer* renderer =
        CanvasBatchIntermediateRenderer::Create(nullptr, &vertices, nullptr, 20, &indices, world, 0, Vector3f::zero,
                                                Vector3f(1, 1, 1), nullptr, 0, 0, false, nullptr);
    ShaderPropertySheet properties(kMemShader);
    DrawBuffersRange first = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
    // Starts at byte 12, just after the six indices of the first range at 2 bytes each.
    DrawBuffersRange second = {kPrimitiveTriangles, 12, 3, 0, 4, 3, 1};
    renderer->AddBatch(first, nullptr);
    renderer->AddBatch(second, &properties);
    renderer->RenderSubset(0, nullptr);
    ASSERT_EQ(2U, device.draws.size());
    EXPECT_EQ(&indices, device.draws[0].indexBuffer);
    EXPECT_EQ(&vertices, device.draws[1].vertexBuffer);
    EXPECT_EQ(6U, device.draws[0].range.indexCount);
    EXPECT_EQ(12U, device.draws[1].range.firstIndexByte);
    // Drops the batches but not the renderer, which remains in the scene's list.
    renderer->ReleasePerDrawData();
    EXPECT_EQ(0, renderer->GetBatchCount());
}

// Without instancing, a draw of several instances and an indirect draw are refused with an error,
// while a single instance still goes through.
TEST(ImmediateDrawTest, ProceduralDrawsNeedInstancingForInstances)
{
    ProceduralRecordingDevice device;
    ScopedCurrentGfxDevice current(&device);
    ScopedGraphicsCaps caps;
    GetGraphicsCaps().hasInstancing = false;
    // Indirect drawing is reported as supported, so the refusal below comes from the instancing
    // capability.
    GetGraphicsCaps().gles.hasDrawIndirect = true;
    {
        LogCapture log;
        log.ExpectError("Can't do instanced Graphics.DrawProcedural");
        log.ExpectError("Can't do indirect Graphics.DrawProcedural");
        // A refused draw must not be counted either, so the statistics are compared as well as the
        // recorded draws.
        const UInt32 drawCalls = device.GetFrameStats().counters.drawCalls;
        DrawProcedural(kPrimitiveTriangles, 6, 2);
        // The buffer ID is not zero, so the expected error is about instancing and not about an
        // invalid buffer.
        DrawProceduralIndirect(kPrimitiveTriangles, 5, 0);
        EXPECT_TRUE(device.nullDraws.empty());
        EXPECT_EQ(drawCalls, device.GetFrameStats().counters.drawCalls);
        DrawProcedural(kPrimitiveTriangles, 6, 1);
        EXPECT_EQ((std::vector<int>{601}), device.nullDraws);
    }
    GetGraphicsCaps().hasInstancing = true;
    const UInt32 vertices = device.GetFrameStats().counters.vertices;
    DrawProcedural(kPrimitiveTriangles, 6, 3);
    EXPECT_EQ((std::vector<int>{601, 603}), device.nullDraws);
    // The statistics count vertices for every instance: 6 vertices times 3 instances are 18.
    EXPECT_EQ(vertices + 18, device.GetFrameStats().counters.vertices);
    LogCapture log;
    log.ExpectError("Graphics.DrawProcedural with invalid buffer");
    // With instancing on, the call gets past the capability check, and buffer ID 0 is what it
    // reports.
    DrawProceduralIndirect(kPrimitiveTriangles, 0, 0);
}

TEST(ImmediateDrawTest, ASubMeshIndexBeyondTheLastDrawsTheLast)
{
    RecordingGfxDevice device;
    ScopedCurrentGfxDevice current(&device);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh->SetVertices(positions, 4);
    mesh->ResizeSubMeshes(2, false);
    // The sub-meshes have 3 and 6 indices, so the index count of a recorded draw tells which of
    // them was drawn.
    const UInt32 firstTriangle[] = {0, 1, 2};
    const UInt32 secondTriangles[] = {1, 3, 2, 0, 1, 3};
    ASSERT_TRUE(mesh->SetTriangles(firstTriangle, 3, 0));
    ASSERT_TRUE(mesh->SetTriangles(secondTriangles, 6, 1));
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, mesh->GetChannelMask()));
    // Indices 0 and 1 name existing sub-meshes; 2 is the first beyond the end and 7 lies well
    // beyond it. Both have to draw sub-mesh 1, so the last three draws have 6 indices.
    for (int index : {0, 1, 2, 7})
        DrawMeshBuffers(buffers, *mesh, nullptr, index);
    ASSERT_EQ(4U, device.draws.size());
    EXPECT_EQ(3U, device.draws[0].range.indexCount);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(6U, device.draws[i].range.indexCount) << i;
    DestroySingleObject(mesh);
}

// A recording device that reports the renderer type it is given.
class RendererTypeDevice : public RecordingGfxDevice
{
public:
    // The type is set in the constructor, before the device becomes current, so the drawing code
    // sees it from its first query.
    explicit RendererTypeDevice(int renderer) { m_Renderer = GfxDeviceRenderer(renderer); }
};

TEST(ImmediateDrawTest, AWholeMeshGoesThroughTheDynamicBufferOnlyOnTheRendererTypesThatAskForIt)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const Vector2f uvs[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The mesh needs normals for the mask to leave out. Were they copied too, a vertex would take
    // 8 floats instead of 5 and the packed values below would not line up.
    const Vector3f normals[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->SetVertices(positions, 4);
    mesh->SetUVs(0, uvs, 4);
    mesh->SetNormals(normals, 4);
    const UInt32 triangles[] = {0, 1, 2, 1, 3, 2};
    ASSERT_TRUE(mesh->SetTriangles(triangles, 6, 0));
    // Positions and UVs only: the normals stay behind.
    const UInt32 mask = (1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0);
    struct Case
    {
        int renderer;
        bool dynamic;
    } cases[] = {{kGfxRendererImmediateCopy0, true},
                 {kGfxRendererImmediateCopy18, true},
                 {kGfxRendererOpenGLES3x, false},
                 {kGfxRendererNull, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer type " << c.renderer);
        RendererTypeDevice device(c.renderer);
        ScopedCurrentGfxDevice current(&device);
        // The cast relies on the recording device's dynamic buffer being the null one, which keeps
        // the released vertices and indices for inspection.
        NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
        DrawMeshImmediate(nullptr, *mesh, mask);
        // Checks both routes, so a mesh drawn twice, once through each, fails as well as one not
        // drawn at all.
        EXPECT_EQ(c.dynamic ? 1 : 0, vbo.GetDrawCount());
        EXPECT_EQ(c.dynamic ? 0U : 1U, device.draws.size());
        // On the direct route nothing was written to the dynamic buffer, so there is no packed
        // data to compare.
        if (!c.dynamic)
            continue;
        ASSERT_EQ(4U, vbo.GetReleasedVertexCount());
        ASSERT_EQ(6U, vbo.GetReleasedIndexCount());
        // Each vertex: its position, then its UV (20 bytes).
        const float* packed = reinterpret_cast<const float*>(vbo.GetVertexData());
        // Five floats make one vertex, so vertex 3 starts at float 15 and its UV is at floats 18
        // and 19.
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(positions[v].x, packed[v * 5 + 0]) << v;
            EXPECT_EQ(positions[v].y, packed[v * 5 + 1]) << v;
            EXPECT_EQ(positions[v].z, packed[v * 5 + 2]) << v;
            EXPECT_EQ(uvs[v].x, packed[v * 5 + 3]) << v;
            EXPECT_EQ(uvs[v].y, packed[v * 5 + 4]) << v;
        }
        // The indices arrive unchanged, since all four vertices were copied in their original
        // order.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(triangles[i], vbo.GetIndexData()[i]) << i;
    }
    // The mesh was produced by the test and is shared by all the cases, so it is destroyed once,
    // after the last device is gone.
    DestroySingleObject(mesh);
}
} // namespace IntermediateRendererTests
