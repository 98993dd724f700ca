/*
 * Checks how runs of mesh renderers turn into device calls, when a mesh is small enough for
 * dynamic batching, and how many device event handlers the plugin interface accepts. The drawing
 * tests build fan meshes, make a BatchRecordingDevice current, send a run through a render node's
 * callback or through MeshRenderer::RenderBatch, and then count the batches and draws recorded.
 * The device has to be current before the draw. The handler test works on a global callback table
 * and brings it back to the count it found.
 */
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Renderers/GraphicsPluginInterface.h"
#include "Runtime/Renderers/MeshRenderNodes.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace MeshRenderNodesTestsDetail
{
// The variable exists for its initialiser: AddOnce runs during static initialisation, ahead of
// RUN_ALL_TESTS, which sets up the environments registered by then.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Bit flags to be combined with |, so normals with the second UV set is 1 | 4 = 5.
enum ExtraChannels
{
    kWithNormals = 1,
    kWithUV0 = 2,
    kWithUV1 = 4,
};

// A triangle list over the vertices (a fan), with positions and the channels asked for.
Mesh* FanMesh(TestMeshRenderers& renderers, UInt32 vertexCount, int channels)
{
    Mesh* mesh = renderers.NewMesh("fan");
    std::vector<Vector3f> positions(vertexCount);
    std::vector<Vector3f> normals(vertexCount, Vector3f(0, 0, 1));
    std::vector<Vector2f> uvs(vertexCount);
    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        // Rows of seventeen vertices: vertex 20 lands at (20 % 17, 20 / 17) = (3, 1).
        positions[i] = Vector3f(float(i % 17), float(i / 17), 0);
        uvs[i] = Vector2f(float(i) / float(vertexCount), 0);
    }
    mesh->SetVertices(positions.data(), vertexCount);
    if (channels & kWithNormals)
        mesh->SetNormals(normals.data(), int(vertexCount));
    if (channels & kWithUV0)
        mesh->SetUVs(0, uvs.data(), int(vertexCount));
    if (channels & kWithUV1)
        mesh->SetUVs(1, uvs.data(), int(vertexCount));
    std::vector<UInt32> indices;
    // Four vertices give {0, 1, 2} and {0, 2, 3}, so six indices. The test is written as i + 1 <
    // vertexCount because vertexCount - 1 would wrap round for an unsigned count of 0.
    for (UInt32 i = 1; i + 1 < vertexCount; ++i)
        indices.insert(indices.end(), {0, i, i + 1});
    mesh->SetTriangles(indices.data(), UInt32(indices.size()), 0);
    return mesh;
}

VertexInputBindings Channels(std::initializer_list<int> channels)
{
    VertexInputBindings bindings;
    bindings.Reset();
    int input = 0;
    // Inputs are numbered from 0 in the order listed, so the list sets both which channels are
    // bound and how many a draw counts.
    for (int channel : channels)
        bindings.Bind(channel, input++);
    return bindings;
}

// Each renderer's node in the queue, drawn as one run in the order given.
struct NodeRun
{
    RenderNodeQueue queue;
    std::vector<BatchInstance> instances;

    void Add(MeshRenderer& renderer, int transformType = 0)
    {
        const int node = renderer.AddRenderNode(queue, 0, 0, -1);
        // On failure ASSERT_GE returns from Add, so an instance is stored only for a valid node
        // index.
        ASSERT_GE(node, 0);
        BatchInstance instance;
        // The matrix is copied out of the node, so a test can change one instance afterwards
        // without touching the queue. The transform type comes from the caller instead, which lets
        // a test mark an instance as mirrored without building a mirrored transform.
        instance.worldMatrix = queue.GetNode(node).worldMatrix;
        instance.nodeIndex = node;
        instance.renderer = &renderer;
        instance.subsetIndex = queue.GetNode(node).materialCount > 0 ? queue.GetSubsetIndex(node, 0) : 0;
        instance.transformType = transformType;
        instances.push_back(instance);
    }

    void Draw(const VertexInputBindings& channels)
    {
        BatchRun run;
        run.instances = instances.data();
        run.count = int(instances.size());
        run.dynamicBatchingAllowed = true;
        // The first instance's node supplies the callback for the whole run, so at least one Add
        // must have succeeded. The run only points into instances, which must not change during
        // the call.
        queue.GetNode(instances[0].nodeIndex).drawRunCallback(queue, run, &channels, false);
    }
};

// The OpenGL ES device and error shader of the fixture, with the recording device current.
class MeshRenderNodesTest : public MaterialDeviceTest
{};

// Only the address matters: the handler test registers this one function many times over.
void CountDeviceEvent(int) {}
} // namespace MeshRenderNodesTestsDetail
using MeshRenderNodesTestsDetail::MeshRenderNodesTest;

TEST(MeshRenderNodes, SmallMeshesFitADynamicBatchByVerticesAndAttributes)
{
    using namespace MeshRenderNodesTestsDetail;
    TestMeshRenderers renderers;
    Mesh* mesh = FanMesh(renderers, 8, kWithNormals);
    const SharedMeshData* data = &mesh->GetSharedMeshData();
    // The rows pin down two limits that apply together, 300 vertices and 900 vertices times
    // channels. 300 x 3 = 900 fits, 300 x 4 = 1200 does not, 225 x 4 = 900 fits again, and 301
    // fails even with one channel.
    const struct
    {
        UInt32 vertices;
        UInt32 channelMask;
        bool fits;
    } cases[] = {{300, 0x0B, true}, {300, 0x1B, false}, {301, 0x01, false}, {225, 0x1B, true}, {0, 0xFF, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.fits, FitsDynamicBatch(data, c.channelMask, c.vertices)) << c.vertices << " " << c.channelMask;
    EXPECT_FALSE(FitsDynamicBatch(nullptr, 0x01, 4));
    // Colour and texture-coordinate channels between the lowest and the highest count as read.
    EXPECT_EQ(0x7BU, FillChannelGaps(0x4B));
    // Bit 3 has no higher bit to reach, and the clear bit 2 below it stays clear. In 0x4B the gap
    // was bits 4 and 5, between bits 3 and 6, which gives 0x7B.
    EXPECT_EQ(0x0BU, FillChannelGaps(0x0B));
    EXPECT_EQ(0x03U, FillChannelGaps(0x03));
}

TEST_F(MeshRenderNodesTest, RunsOfSmallMeshesAreBatchedUnlessTooBigOrMirrored)
{
    using namespace MeshRenderNodesTestsDetail;
    const VertexInputBindings three = Channels({kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0});
    const VertexInputBindings four =
        Channels({kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0, kShaderChannelTexCoord1});
    const VertexInputBindings one = Channels({kShaderChannelVertex});
    const struct
    {
        const char* name;
        UInt32 vertices;
        const VertexInputBindings* channels;
        // One entry per instance, in run order. Types 0 and 1 may share a batch, while
        // kTransformOddNegativeScale is drawn alone wherever it stands in the run.
        std::vector<int> transformTypes;
        size_t batches;
        int batchedMeshes;
        size_t draws;
    } cases[] = {
        {"300 vertices, 3 channels", 300, &three, {0, 0}, 1, 2, 0},
        {"300 vertices, 4 channels", 300, &four, {0, 0}, 0, 0, 2},
        {"301 vertices", 301, &one, {0, 0}, 0, 0, 2},
        {"a mirrored instance last", 4, &three, {0, 1, kTransformOddNegativeScale}, 1, 2, 1},
        {"a mirrored instance first", 4, &three, {kTransformOddNegativeScale, 0, 0}, 1, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new device for each case, so the recorded counts start from zero.
        BatchRecordingDevice device;
        ScopedCurrentGfxDevice current(&device);
        TestMeshRenderers renderers;
        // The mesh carries the same four channels in every case. The first two rows therefore
        // differ only in the channels bound for the draw, and it is those that count towards the
        // limit.
        Mesh* mesh = FanMesh(renderers, c.vertices, kWithNormals | kWithUV0 | kWithUV1);
        NodeRun run;
        for (size_t i = 0; i < c.transformTypes.size(); ++i)
            run.Add(renderers.Add("Fan", mesh), c.transformTypes[i]);
        run.Draw(*c.channels);
        ASSERT_EQ(c.batches, device.batches.size());
        // Rows that expect no batch have no batches[0] to read.
        if (c.batches > 0)
        {
            EXPECT_EQ(c.batchedMeshes, device.batches[0].meshes);
        }
        EXPECT_EQ(c.draws, device.draws.size());
        run.queue.Release();
    }
}

TEST_F(MeshRenderNodesTest, InstancesOfOneStaticBatchAreOneDrawOfTheirRanges)
{
    using namespace MeshRenderNodesTestsDetail;
    BatchRecordingDevice device;
    ScopedCurrentGfxDevice current(&device);
    TestMeshRenderers renderers;
    Mesh* combined = FanMesh(renderers, 6, 0);
    combined->ResizeSubMeshes(2, false);
    // The second sub-mesh is one triangle over vertices the first also uses, so the two ranges
    // differ in index count and start.
    const UInt32 second[3] = {3, 4, 5};
    combined->SetTriangles(second, 3, 1);
    MeshRenderer& a = renderers.Add("A", combined, {0});
    MeshRenderer& b = renderers.Add("B", combined, {0});
    // Setting a subset index is what makes a renderer statically batched, so the mesh ID checked
    // next is no longer 0.
    a.SetSubsetIndex(0, 0);
    b.SetSubsetIndex(0, 1);
    ASSERT_EQ(combined->GetInstanceID(), a.GetStaticBatchMeshID());
    NodeRun run;
    run.Add(a);
    run.Add(b);
    // Only the first instance is moved. Finding 3 in the recorded matrix shows that the merged
    // draw takes its world matrix from the first instance of the run.
    run.instances[0].worldMatrix.SetTranslate(Vector3f(3, 0, 0));
    run.Draw(Channels({kShaderChannelVertex}));
    ASSERT_EQ(1U, device.draws.size());
    EXPECT_EQ(2, device.draws[0].rangeCount);
    EXPECT_EQ(combined->GetSubMesh(1).indexCount, device.draws[0].ranges[1].indexCount);
    EXPECT_EQ(combined->GetSubMesh(1).firstByte, device.draws[0].ranges[1].firstIndexByte);
    EXPECT_EQ(3.0F, device.draws[0].world.Get(0, 3));
    EXPECT_TRUE(device.batches.empty());
    run.queue.Release();
}

// Takes the path without a queue: the instances carry no node index, and the renderers are reached
// through the instance pointers. The mirrored third one has to fall out of the batch just as it
// does in a node run.
TEST_F(MeshRenderNodesTest, RendererRunsMergeAsNodeRunsDo)
{
    using namespace MeshRenderNodesTestsDetail;
    BatchRecordingDevice device;
    ScopedCurrentGfxDevice current(&device);
    TestMeshRenderers renderers;
    Mesh* quad = FanMesh(renderers, 4, kWithUV0);
    std::vector<BatchInstance> instances(3);
    MeshRenderer* drawn[3] = {&renderers.Add("A", quad), &renderers.Add("B", quad), &renderers.Add("C", quad)};
    for (int i = 0; i < 3; ++i)
    {
        instances[size_t(i)].worldMatrix = Matrix4x4f::identity;
        instances[size_t(i)].renderer = drawn[i];
    }
    instances[2].transformType = kTransformOddNegativeScale;
    const VertexInputBindings channels = Channels({kShaderChannelVertex, kShaderChannelTexCoord0});
    drawn[0]->RenderBatch(instances.data(), 3, &channels);
    ASSERT_EQ(1U, device.batches.size());
    EXPECT_EQ(2, device.batches[0].meshes);
    // Two quads of 4 vertices and 6 indices each make 8 and 12; the third quad is the single
    // separate draw.
    EXPECT_EQ(8U, device.batches[0].vertexCount);
    EXPECT_EQ(12U, device.batches[0].indexCount);
    EXPECT_EQ(1U, device.draws.size());
}

TEST(GraphicsPluginInterface, SixtyFourDeviceEventHandlersAtMost)
{
    using namespace MeshRenderNodesTestsDetail;
    const GraphicsPluginInterface* graphics =
        static_cast<const GraphicsPluginInterface*>(GetPluginInterfaces().GetInterface(kGraphicsPluginInterfaceGUID));
    ASSERT_EQ(&GetGraphicsPluginInterface(), graphics);
    CallbackArray<int>& events = GetGlobalCallbacks().gfxDeviceEvent;
    // Handlers may already be registered, so the test fills up from this count and later returns
    // to it.
    const UInt32 before = events.GetCount();
    while (events.GetCount() < 64)
        graphics->AddDeviceEventHandler(&CountDeviceEvent);
    {
        // The capture is scoped to the one registration that is expected to fail, the 65th. It
        // must log the error and leave the count at 64.
        LogCapture log;
        log.ExpectError("Callback registration failed. Increase kMaxCallback.");
        graphics->AddDeviceEventHandler(&CountDeviceEvent);
    }
    EXPECT_EQ(64U, events.GetCount());
    // Removing takes one registration at a time.
    graphics->RemoveDeviceEventHandler(&CountDeviceEvent);
    EXPECT_EQ(63U, events.GetCount());
    // The table is global, so registrations left behind would carry over into later tests.
    while (events.GetCount() > before)
        graphics->RemoveDeviceEventHandler(&CountDeviceEvent);
    EXPECT_EQ(int(kGfxRendererNull), graphics->QueryDeviceRendererType());
}
