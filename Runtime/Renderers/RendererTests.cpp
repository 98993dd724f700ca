/*
 * Checks how renderers enter and leave the renderer scene, report visibility, follow their mesh
 * and keep their stored settings. Adding or enabling a renderer only queues it, so the scene tests
 * call ProcessPendingSceneUpdates before they expect a node, whereas disabling takes effect at
 * once. The scene is reached through a global accessor, so node counts are compared with a count
 * or handle taken in the same test. The serialization tests write an object to bytes, read them
 * into a second object and compare the two.
 */
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/RendererScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace RendererTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Records the event callbacks a renderer runs (0 became visible, 1 became invisible or left).
struct EventRecorder
{
    // Static because the callback is registered as a plain function pointer; the recorder comes
    // back through userData, so the same pointer must be registered with it.
    static void Record(void* userData, Object*, int kind)
    {
        static_cast<EventRecorder*>(userData)->kinds.push_back(kind);
    }
    std::vector<int> kinds;
};

class RendererTest : public ::testing::Test
{
protected:
    void TearDown() override { Renderer::ProcessPendingSceneUpdates(true); }

    BatchRecordingDevice device;
    ScopedCurrentGfxDevice current{&device};
    TestMeshRenderers renderers;
};

// A mesh of two sub-meshes: one around (0, 0, 0), one around (10, 0, 0), each of extents (1, 1, 1).
Mesh* TwoBoxes(TestMeshRenderers& renderers)
{
    Mesh* mesh = renderers.NewMesh("boxes");
    // In each group of three the first two vertices are opposite corners of the box, so three
    // vertices already span its full bounds; the second group reaches from x 9 to 11.
    const Vector3f positions[6] = {{-1, -1, -1}, {1, 1, 1}, {1, -1, 1}, {9, -1, -1}, {11, 1, 1}, {11, -1, 1}};
    mesh->SetVertices(positions, 6);
    mesh->ResizeSubMeshes(2, false);
    const UInt32 first[3] = {0, 1, 2};
    const UInt32 second[3] = {3, 4, 5};
    mesh->SetTriangles(first, 3, 0);
    mesh->SetTriangles(second, 3, 1);
    return mesh;
}
} // namespace RendererTestsDetail
using RendererTestsDetail::RendererTest;

// Both halves are shifted by 32768 to be non-negative, so comparing keys as unsigned numbers
// orders by layer first and then by order. For layer -1 and order 2 the halves are 32767 and
// 32770, which gives 0x7FFF8002.
TEST(RendererSortingKey, LayerValueAndOrderMakeTheKey)
{
    const struct
    {
        int layerValue, order;
        UInt32 key;
    } cases[] = {
        {0, 0, 0x80008000U}, {-32768, -32768, 0U}, {1, 0, 0x80018000U}, {0, -1, 0x80007FFFU}, {-1, 2, 0x7FFF8002U}};
    for (const auto& c : cases)
        EXPECT_EQ(c.key, Renderer::ComputeSortingKey(c.layerValue, c.order)) << c.layerValue << " " << c.order;
}

TEST_F(RendererTest, RenderersJoinTheSceneAtTheNextPendingUpdateAndARenderingWithinAFrameQueuesOnce)
{
    MeshRenderer& renderer = renderers.Add("Quad", renderers.NewMesh("quad"));
    EXPECT_EQ(BaseRenderer::kDefaultSortingKey, renderer.GetSortingKey());
    EXPECT_TRUE(renderer.IsQueuedForSceneUpdate());
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::ProcessPendingSceneUpdates(false);
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsQueuedForSceneUpdate());
    const int nodes = GetRendererScene().GetNodeCount();

    // Disabled and enabled again before the next update: out of the scene at once, queued once.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(nodes - 1, GetRendererScene().GetNodeCount());
    renderer.SetEnabled(true);
    renderer.SetEnabled(false);
    renderer.SetEnabled(true);
    EXPECT_TRUE(renderer.IsQueuedForSceneUpdate());
    Renderer::ProcessPendingSceneUpdates(false);
    EXPECT_TRUE(renderer.IsInScene());
    // The renderer was enabled twice, yet the count is back at the one taken before, so it got a
    // single node.
    EXPECT_EQ(nodes, GetRendererScene().GetNodeCount());
    EXPECT_EQ(&renderer, GetRendererScene().GetNode(renderer.GetSceneHandle()).renderer);
}

TEST_F(RendererTest, DisablingAVisibleRendererRemovesItsNodeAtOnceAndReportsItInvisible)
{
    MeshRenderer& renderer = renderers.Add("Quad", renderers.NewMesh("quad"));
    RendererTestsDetail::EventRecorder events;
    renderer.AddEventCallback(&RendererTestsDetail::EventRecorder::Record, &events);
    Renderer::ProcessPendingSceneUpdates(false);
    RendererScene& scene = GetRendererScene();
    // OnVisibleNodes is given indices that start after the static nodes, so the static count is
    // taken off the handle.
    const int visible = renderer.GetSceneHandle() - scene.GetStaticNodeCount();
    scene.OnVisibleNodes(&visible, 1);
    // A second camera seeing it in the same frame tells it nothing new.
    scene.OnVisibleNodes(&visible, 1);
    EXPECT_TRUE(renderer.IsVisibleToAnyCamera());
    EXPECT_EQ(std::vector<int>{0}, events.kinds);

    const int nodes = scene.GetNodeCount();
    renderer.SetEnabled(false);
    EXPECT_EQ(nodes - 1, scene.GetNodeCount());
    EXPECT_FALSE(renderer.IsVisibleToAnyCamera());
    // After the single 0, disabling a visible renderer runs kind 1 twice: for becoming invisible
    // and for leaving the scene.
    EXPECT_EQ((std::vector<int>{0, 1, 1}), events.kinds);
    // The renderer outlives this local recorder, so the callback must go before its userData does.
    renderer.RemoveEventCallback(&RendererTestsDetail::EventRecorder::Record, &events);
}

// Handles stay contiguous because removal moves the last node into the gap. The moved renderer
// must be given its new handle, or the old one would point past the end.
TEST_F(RendererTest, ARemovedNodeTakesTheLastNodeAndItsRendererLearnsTheHandle)
{
    MeshRenderer* added[3] = {&renderers.Add("First", renderers.NewMesh("a")),
                              &renderers.Add("Second", renderers.NewMesh("b")),
                              &renderers.Add("Third", renderers.NewMesh("c"))};
    Renderer::ProcessPendingSceneUpdates(false);
    // The queue registers the last queued first: find the nodes by their handles.
    std::sort(std::begin(added), std::end(added),
              [](MeshRenderer* a, MeshRenderer* b) { return a->GetSceneHandle() < b->GetSceneHandle(); });
    MeshRenderer& first = *added[0];
    MeshRenderer& last = *added[2];
    const int firstHandle = first.GetSceneHandle();
    ASSERT_EQ(firstHandle + 2, last.GetSceneHandle());
    // The third node must be the very last of the scene, or some other node would fill the gap.
    ASSERT_EQ(firstHandle + 3, GetRendererScene().GetNodeCount());
    first.SetEnabled(false);
    EXPECT_EQ(firstHandle, last.GetSceneHandle());
    EXPECT_EQ(&last, GetRendererScene().GetNode(firstHandle).renderer);
    {
        LogCapture log;
        log.ExpectError("Invalid SceneHandle");
        log.ExpectError("Invalid SceneHandle");
        // -1 is the handle of a renderer outside the scene, and the node count is the first index
        // past the end; each of the two calls logs one of the expected errors.
        EXPECT_EQ(nullptr, GetRendererScene().RemoveRenderer(-1));
        EXPECT_EQ(nullptr, GetRendererScene().RemoveRenderer(GetRendererScene().GetNodeCount()));
    }
}

TEST_F(RendererTest, ARendererRefusedByALockedSceneJoinsAtTheNextUpdate)
{
    MeshRenderer& renderer = renderers.Add("Late", renderers.NewMesh("a"));
    RendererScene& scene = GetRendererScene();
    scene.SetLocked(true);
    Renderer::ProcessPendingSceneUpdates(false);
    EXPECT_FALSE(renderer.IsInScene());
    scene.SetLocked(false);
    // The refused renderer was queued again during the locked run, so this update includes the
    // deferred ones.
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(&renderer, scene.GetNode(renderer.GetSceneHandle()).renderer);
}

TEST_F(RendererTest, ARendererAddedAfterItsFilterTakesTheFiltersMesh)
{
    Orvex::GameObject& tile = renderers.AddEmpty("Tile");
    Mesh* quad = renderers.NewMesh("quad");
    MeshFilter* filter = AddTestComponent<MeshFilter>(tile);
    filter->SetMesh(quad);
    MeshRenderer* renderer = AddTestComponent<MeshRenderer>(tile);
    // AddTestComponent does not tell the game object about the new component, so the renderer has
    // no mesh until the message below is sent.
    EXPECT_EQ(nullptr, renderer->GetMeshPtr());
    // What adding a component through the game-object services tells the game object.
    MessageData added = MessageData::Pointer(renderer, ClassID(Component));
    tile.SendMessage(kOnDidAddComponent, added);
    EXPECT_EQ(quad, renderer->GetMeshPtr());
    EXPECT_EQ(quad, renderer->GetMeshReference().Dereference());

    // Deleting the mesh leaves the renderer without one, and without bounds.
    renderers.NewMesh("keep"); // the helper still destroys the other meshes
    DestroySingleObject(quad);
    EXPECT_EQ(nullptr, renderer->GetMeshPtr());
    // Has the next GetWorldAABB compute the bounds again, now without a mesh, rather than return
    // cached ones.
    renderer->MarkBoundsDirty();
    EXPECT_EQ(Vector3f::zero, renderer->GetWorldAABB().m_Extent);
}

TEST_F(RendererTest, StaticallyBatchedBoundsCoverTheSubMeshesTheirSlotsDraw)
{
    Mesh* boxes = RendererTestsDetail::TwoBoxes(renderers);
    MeshRenderer& renderer = renderers.Add("Boxes", boxes);
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(0, 0);
    renderer.SetSubsetIndex(1, 1);
    const AABB& bounds = renderer.GetWorldAABB();
    // The boxes cover x from -1 to 1 and from 9 to 11, together -1 to 11: centre 5, extent 6.
    EXPECT_EQ(Vector3f(5, 0, 0), bounds.m_Center);
    EXPECT_EQ(Vector3f(6, 1, 1), bounds.m_Extent);

    // Subsets past the mesh's sub-meshes read the last one, as the draws do.
    renderer.SetSubsetIndex(0, 7);
    renderer.SetSubsetIndex(1, 9);
    // No MarkBoundsDirty call comes before this: changing a subset has to refresh the bounds by
    // itself.
    EXPECT_EQ(Vector3f(10, 0, 0), renderer.GetWorldAABB().m_Center);
    // Slot 0 remains with subset 7, which still reads the last sub-mesh, so the bounds stay around
    // x 10.
    renderer.SetMaterialCount(1);
    EXPECT_EQ(Vector3f(10, 0, 0), renderer.GetWorldAABB().m_Center);
    EXPECT_EQ(Vector3f(1, 1, 1), renderer.GetWorldAABB().m_Extent);

    // A new mesh ends the static batch; the first mesh set from none keeps it.
    renderer.SetMeshReference(renderers.NewMesh("other"));
    EXPECT_FALSE(renderer.IsStaticBatched());
}

TEST_F(RendererTest, AFilterStoredUnderItsOldFieldNameLoadsItsMesh)
{
    Orvex::GameObject& tile = renderers.AddEmpty("Tile");
    Mesh* quad = renderers.NewMesh("quad");
    MeshFilter* filter = AddTestComponent<MeshFilter>(tile);
    filter->SetMesh(quad);
    const std::vector<UInt8> bytes = WriteObjectBytes(*filter);
    TypeTree stored;
    BuildObjectTypeTree(*filter, stored);
    // The field name is changed in the type tree alone and the bytes stay as written, so the
    // reader must map the old name to today's field to find the mesh.
    stored.SetFieldName(stored.Root().FindChild("m_Mesh"), "m_LodMesh");
    MeshFilter* read = AddTestComponent<MeshFilter>(renderers.AddEmpty("Read"));
    ReadObjectConverted(*read, stored, bytes);
    EXPECT_EQ(quad, read->GetMeshReference().Dereference());
}

TEST_F(RendererTest, TheStoredFormKeepsTheSettingsAndTheLightProbeFlag)
{
    // Renderers of no game object, so that the stored link to one stays empty.
    auto make = [] {
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(Object::Produce(ClassID(MeshRenderer), 0, kMemBaseObject, kCreateObjectDefault));
        renderer->InitializeDefaults();
        return renderer;
    };
    MeshRenderer* renderer = make();
    renderer->SetMaterialCount(2);
    // Subset 0 for slot 1 differs from the fallback, as GetSubsetIndex returns the slot itself
    // when no subsets are stored. Reading back 0 therefore shows that the list was loaded.
    renderer->SetSubsetIndex(1, 0);
    renderer->SetSortingOrder(5);
    renderer->SetCastShadows(2);
    const std::vector<UInt8> bytes = WriteObjectBytes(*renderer);
    MeshRenderer* read = make();
    ReadObjectBytes(*read, bytes);
    EXPECT_EQ(2, read->GetMaterialCount());
    EXPECT_EQ(0, read->GetSubsetIndex(1));
    EXPECT_EQ(5, read->GetSortingOrder());
    EXPECT_EQ(2, read->GetCastShadows());
    // The test never sets the usage. It is stored as a bool that is true for 1 alone, and it loads
    // as 1 or 0.
    EXPECT_EQ(1, read->GetLightProbeUsage());
    TypeTree tree;
    BuildObjectTypeTree(*renderer, tree);
    const std::string layout = DescribeTypeTree(tree);
    for (const char* field :
         {"m_Enabled bool", "m_CastShadows UInt8", "m_LightmapIndex UInt16 0x800001", "m_Materials vector",
          "m_SubsetIndices vector 0x1", "m_StaticBatchRoot PPtr<Transform> 0x1", "m_UseLightProbes bool",
          "m_SortingOrder SInt16", "m_AdditionalVertexStreams PPtr<Mesh> 0x1"})
        EXPECT_NE(std::string::npos, layout.find(field)) << field << "\n" << layout;
    // The fields of Renderer come before the one the derived class adds; this order is part of the
    // stored layout.
    EXPECT_LT(layout.find("m_SortingOrder"), layout.find("m_AdditionalVertexStreams"));
    // These objects were produced directly and not through the fixture's helper, so the test
    // destroys them itself.
    DestroySingleObject(read);
    DestroySingleObject(renderer);
}
