/*
 * Culls real cameras over a global renderer scene filled with test boxes and checks which nodes
 * come back, in what order, with which notifications and which recorded transforms. The
 * parameterized fixture runs its tests with the job system created and again without it, so
 * scheduled and inline culling must agree. A typical test adds boxes, calls Cull into a local
 * CullResults and compares the renderers of its visible nodes. The scene, the occlusion module,
 * the extra renderer list, the pre-cull hook and the registered callbacks are shared by the whole
 * process, so a test that installs one takes it out again before it ends.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace CameraCullingTests
{
// The initialiser of this namespace-scope constant makes the call before any test runs; the
// pointer itself is not used afterwards.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Keeps the order of the records, so comparing the result with an expected vector checks order and
// duplicates as well as membership.
std::vector<BaseRenderer*> VisibleRenderers(const CullResults& results)
{
    std::vector<BaseRenderer*> renderers;
    for (const VisibleNode& node : results.visibleNodes)
        renderers.push_back(node.renderer);
    return renderers;
}

// A camera at the origin looking down +z (60 degrees, near 0.3, far 1000) over an empty scene;
// with the job system running or not.
class CameraCullingTest : public ::testing::TestWithParam<bool>
{
protected:
    // The members below are already constructed when gtest calls this, so only the camera is added
    // after the job system has started.
    void SetUp() override
    {
        if (GetParam())
            CreateJobSystem();
        camera = &cameras.Add("Camera");
    }
    // Runs before the fixture's members are destroyed: boxes, cameras and scene go away with the
    // job system already gone, so a test must not leave culling work outstanding.
    void TearDown() override
    {
        if (GetParam())
            DestroyJobSystem();
    }

    // The boxes are held by pointer, so the returned reference stays good when the vector grows.
    // The handle is the node's index in the scene, and it can change later when removals or a
    // static block move the node.
    TestBoxRenderer& Add(const Vector3f& position, int layer = 0)
    {
        boxes.push_back(std::make_unique<TestBoxRenderer>(position, layer));
        TestBoxRenderer& box = *boxes.back();
        box.handle = GetRendererScene().AddRenderer(box);
        return box;
    }

    // Order matters here: the scoped scene is set up before the cameras and boxes, and since
    // members are destroyed in reverse, it is still there when they go.
    TestScreen screen{800, 600};
    ScopedEmptyRendererScene emptyScene;
    TestCameras cameras;
    Camera* camera = nullptr;
    // Owns the boxes made by Add; the scene is given only a reference to each.
    std::vector<std::unique_ptr<TestBoxRenderer>> boxes;
};

// Needs no camera and no jobs, so it is a plain test outside the fixture. A locked scene still
// answers a removal with the renderer but only marks the node, while an addition is turned down
// with -1.
TEST(RendererSceneTest, RemovalsAndAdditionsWhileLockedWaitOrAreRefused)
{
    ScopedEmptyRendererScene emptyScene;
    RendererScene& scene = GetRendererScene();
    std::vector<std::unique_ptr<TestBoxRenderer>> boxes;
    // Handles are given out in order from 0 to 8, which the literal handles 3 and 7 and the index
    // boxes[8] below rely on.
    for (int i = 0; i < 9; ++i)
    {
        boxes.push_back(std::make_unique<TestBoxRenderer>(Vector3f(float(i), 0.0F, 0.0F)));
        boxes.back()->handle = scene.AddRenderer(*boxes.back());
    }

    scene.SetLocked(true);
    EXPECT_EQ(boxes[3].get(), scene.RemoveRenderer(3));
    EXPECT_EQ(boxes[7].get(), scene.RemoveRenderer(7));
    TestBoxRenderer late;
    EXPECT_EQ(-1, scene.AddRenderer(late));
    // Both removals have been accepted, yet the count is still 9: indices must not shift under a
    // reader while the scene is locked.
    EXPECT_EQ(9, scene.GetNodeCount());
    EXPECT_EQ(1, scene.GetNode(3).removalPending);
    scene.SetLocked(false);

    // 7 first (node 8 moves into it), then 3 (node 7, formerly 8, moves into it): had 3 gone
    // first, node 8 would have moved to 3 and the removal of 7 would have taken the wrong node.
    scene.ApplyPendingRemovals();
    ASSERT_EQ(7, scene.GetNodeCount());
    // The last box is told about each of its two moves, first from 8 to 7 and then from 7 to 3, so
    // its own handle ends up matching its node.
    EXPECT_EQ((std::vector<int>{7, 3}), boxes[8]->handlesTold);
    EXPECT_EQ(boxes[8].get(), scene.GetNode(3).renderer);
    for (int handle = 0; handle < scene.GetNodeCount(); ++handle)
    {
        EXPECT_NE(boxes[3].get(), scene.GetNode(handle).renderer);
        EXPECT_NE(boxes[7].get(), scene.GetNode(handle).renderer);
    }

    LogCapture log;
    // One expected error for each of the two bad handles below: -1 lies just under the valid range
    // 0 to 6, and the node count, 7, just above it.
    log.ExpectError("Invalid SceneHandle");
    log.ExpectError("Invalid SceneHandle");
    EXPECT_EQ(nullptr, scene.RemoveRenderer(-1));
    EXPECT_EQ(nullptr, scene.RemoveRenderer(scene.GetNodeCount()));
    EXPECT_EQ(7, scene.GetNodeCount());
}

// NotifyInvisible marks the start of a frame. A box that was seen in one frame and by nobody in
// the next can only be called invisible when the frame after that begins, because until then some
// camera could still look.
TEST_P(CameraCullingTest, VisibilityIsReportedOncePerFrameAndInvisibilityAtTheNextFramesStart)
{
    TestBoxRenderer& box = Add(Vector3f(0.0F, 0.0F, 10.0F));
    Camera& second = cameras.Add("Second");
    RendererScene& scene = GetRendererScene();

    // Frame 1: two cameras see it, one notification.
    scene.NotifyInvisible();
    for (Camera* culling : {camera, &second})
    {
        // Each camera gets fresh results. The box must be listed in both, although it is told of
        // its visibility only once.
        CullResults results;
        culling->Cull(results);
        ASSERT_TRUE(results.isValid);
        EXPECT_EQ((std::vector<BaseRenderer*>{&box}), VisibleRenderers(results));
    }
    EXPECT_EQ(1, box.becameVisible);
    EXPECT_TRUE(box.IsVisibleFlagSet());

    // Frame 2: nobody looks; nothing is said yet.
    scene.NotifyInvisible();
    EXPECT_EQ(0, box.becameInvisible);
    // Frame 3 starts: now it is invisible.
    scene.NotifyInvisible();
    EXPECT_EQ(1, box.becameInvisible);
    EXPECT_FALSE(box.IsVisibleFlagSet());
    // A further frame start changes nothing: the message marks the change from visible to
    // invisible and is not repeated while the box stays unseen.
    scene.NotifyInvisible();
    EXPECT_EQ(1, box.becameInvisible);
}

// Seven boxes, of which two may survive; each of the other five fails for one reason of its own,
// so a broken test shows up as an extra renderer in the list.
TEST_P(CameraCullingTest, TheFrustumTheLayersAndTheLayerDistancesDecide)
{
    TestBoxRenderer& ahead = Add(Vector3f(0.0F, 0.0F, 10.0F));
    Add(Vector3f(0.0F, 0.0F, -10.0F));   // behind
    Add(Vector3f(100.0F, 0.0F, 10.0F));  // far to the side
    Add(Vector3f(0.0F, 0.0F, 2000.0F));  // beyond the far plane
    Add(Vector3f(0.0F, 0.0F, 10.0F), 5); // a layer the camera skips
    TestBoxRenderer& near8 = Add(Vector3f(0.0F, 0.0F, 20.0F), 8);
    Add(Vector3f(0.0F, 0.0F, 60.0F), 8); // beyond layer 8's distance
    // Every layer bit but bit 5 stays set, so layer 8 is still drawn and is limited by its
    // distance alone.
    camera->SetCullingMask(~(1U << 5));
    // A zero entry sets no limit of its own: the box on layer 0 stays visible with distance 0.
    // Only layer 8 is cut, at 50, which keeps its box at 20 and drops the one at 60.
    float distances[32] = {};
    distances[8] = 50.0F;
    camera->SetLayerCullDistances(distances);

    // The boxes that depend on a layer distance stand on the view axis, where depth along the view
    // and straight distance from the camera are the same, so both ways of measuring must give one
    // answer.
    for (bool spherical : {false, true})
    {
        camera->SetLayerCullSpherical(spherical);
        CullResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.isValid);
        EXPECT_EQ((std::vector<BaseRenderer*>{&ahead, &near8}), VisibleRenderers(results)) << spherical;
        EXPECT_EQ(2, results.visibleLists[kDynamicRenderers].size);
        EXPECT_EQ(0, results.directionalLightCount + results.localLightCount + results.shadowedLightCount);
    }
}

// Enough nodes to be worth dividing among jobs. Each part yields its own visible nodes, and the
// joined list must still read as if one loop had gone through the scene.
TEST_P(CameraCullingTest, ManyRenderersSplitOverJobsComeBackInSceneOrder)
{
    // Every third box is behind the camera; the rest stand in a column ahead.
    std::vector<BaseRenderer*> expected;
    for (int i = 0; i < 3000; ++i)
    {
        // Indices 0, 3, 6 and so on go behind, 1000 boxes in all; the other 2000 stand at depths
        // from 5 to 104. Hidden nodes are thus spread evenly, and no part of the range is all
        // visible or all hidden.
        const bool behind = i % 3 == 0;
        TestBoxRenderer& box = Add(Vector3f(0.0F, 0.0F, behind ? -5.0F : 5.0F + float(i % 100)));
        if (!behind)
            expected.push_back(&box);
    }
    CullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    EXPECT_EQ(expected, VisibleRenderers(results));
    // Each record must carry the transform of its own renderer; an index slip while the parts are
    // joined could keep the renderers right and still pair them with a neighbour's data.
    for (const VisibleNode& node : results.visibleNodes)
        EXPECT_EQ(node.renderer->GetTransformInfoNoUpdate().worldAABB.m_Center, node.transformInfo->worldAABB.m_Center);
}

TEST_P(CameraCullingTest, CamerasThatShowNothingOrAreOffLeaveTheResultsNotValid)
{
    TestBoxRenderer& box = Add(Vector3f(0.0F, 0.0F, 10.0F));
    {
        // A zero-width viewport: nothing culled, nothing rendered.
        camera->SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.0F, 1.0F));
        // Must exist before RenderCameras runs, since it collects the render steps that are then
        // expected to be none.
        RecordingRenderSteps steps;
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ(0U, steps.calls.size());
        CullResults results;
        camera->Cull(results);
        EXPECT_FALSE(results.isValid);
        EXPECT_EQ(0, box.becameVisible);
        // The viewport is made whole again, so that being disabled is the only reason left for the
        // next cull to give no valid results.
        camera->SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 1.0F, 1.0F));
    }
    camera->SetEnabled(false);
    CullResults disabled;
    camera->Cull(disabled);
    EXPECT_FALSE(disabled.isValid);

    // A standalone render culls a disabled camera all the same.
    CullingArguments arguments;
    arguments.camera = camera;
    // The first flag is what lets the disabled camera through; the plain Cull just above, on the
    // same camera, left its results not valid.
    arguments.flags = kCullEvenWhenDisabled | kCullLightsAndShadows;
    CullResults standalone;
    camera->CustomCull(arguments, standalone);
    EXPECT_TRUE(standalone.isValid);
    EXPECT_EQ((std::vector<BaseRenderer*>{&box}), VisibleRenderers(standalone));
}

// The callback runs in the middle of culling, after visibility is decided. The record must
// therefore be taken, or refreshed, after the callback, or the box would be drawn at its old
// place.
TEST_P(CameraCullingTest, AnObjectMovedByOnWillRenderObjectIsRecordedWhereItMoved)
{
    TestBoxRenderer& box = Add(Vector3f(0.0F, 0.0F, 10.0F));
    TestBoxRenderer& quiet = Add(Vector3f(1.0F, 0.0F, 10.0F));
    // The wish to be called is a flag on the scene node. The second box leaves it unset, so it is
    // visible but gets no call and does not appear in the list of called renderers.
    GetRendererScene().GetNode(box.handle).wantsOnWillRenderObject = 1;
    box.moveOnWillRenderObject = true;
    box.moveTo = Vector3f(2.0F, 3.0F, 12.0F);

    CullResults results;
    camera->Cull(results);
    ASSERT_EQ(2U, results.visibleNodes.size());
    EXPECT_EQ(1, box.willRenderObject);
    EXPECT_EQ(0, quiet.willRenderObject);
    EXPECT_EQ((std::vector<BaseRenderer*>{&box}), std::vector<BaseRenderer*>(results.willRenderObjectRenderers.begin(),
                                                                             results.willRenderObjectRenderers.end()));
    // Scene order puts the box that was added first at index 0. Both its matrix and its bounds
    // must show the new position, since they are separate fields of the record.
    const VisibleNode& moved = results.visibleNodes[0];
    EXPECT_EQ(Vector3f(2.0F, 3.0F, 12.0F), moved.transformInfo->worldMatrix.GetPosition());
    EXPECT_EQ(Vector3f(2.0F, 3.0F, 12.0F), moved.transformInfo->worldAABB.m_Center);
}

// The renderer asks for its own removal while the cull that found it is still running. Its node
// has to outlast the cull, because the results already refer to it.
TEST_P(CameraCullingTest, ARendererRemovedByItsScriptStaysVisibleUntilTheCameraIsDone)
{
    class RemovingBox : public TestBoxRenderer
    {
    public:
        using TestBoxRenderer::TestBoxRenderer;
        void SendWillRenderObject() override
        {
            TestBoxRenderer::SendWillRenderObject();
            GetRendererScene().RemoveRenderer(handle);
        }
    };
    // A local of a derived type, so it cannot come from Add. The scene holds a reference to it,
    // which is why the pending removal is applied before the test ends.
    RemovingBox box(Vector3f(0.0F, 0.0F, 10.0F));
    box.handle = GetRendererScene().AddRenderer(box);
    GetRendererScene().GetNode(box.handle).wantsOnWillRenderObject = 1;

    CullResults results;
    camera->Cull(results);
    EXPECT_EQ((std::vector<BaseRenderer*>{&box}), VisibleRenderers(results));
    // Still one node after the cull: the removal was only noted, as for any locked scene, and
    // takes effect in the explicit call below.
    EXPECT_EQ(1, GetRendererScene().GetNodeCount());
    GetRendererScene().ApplyPendingRemovals();
    EXPECT_EQ(0, GetRendererScene().GetNodeCount());
}

TEST_P(CameraCullingTest, CullingTheSameCameraFromItsPreCullIsRefused)
{
    Add(Vector3f(0.0F, 0.0F, 10.0F));
    // The hook is a lambda without captures, so what it has to share with the test goes through
    // static variables.
    static Camera* s_Culling;
    static bool s_Inner;
    s_Culling = camera;
    // Starts as true, so the final check for false also proves that the hook ran and wrote its
    // result.
    s_Inner = true;
    Camera::SetFireOnPreCullHook([](Camera& culled) {
        CullResults inner;
        culled.Cull(inner);
        s_Inner = inner.isValid;
    });
    LogCapture log;
    log.ExpectError("Recursive culling with the same camera is not possible.");
    CullResults results;
    camera->Cull(results);
    // The hook is shared by all cameras, so it is cleared before the checks and cannot fire in a
    // later test.
    Camera::SetFireOnPreCullHook(nullptr);
    EXPECT_FALSE(s_Inner);
    // The refused inner call must not harm the outer one, which completes with valid results, nor
    // leave the camera marked as culling.
    EXPECT_TRUE(results.isValid);
    EXPECT_FALSE(camera->IsCulling());
    (void)s_Culling;
}

// Renderers are sorted into lists by type and a callback registered for one type receives that
// type's list. Intermediate renderers are culled against the same frustum but come out in visible
// lists of their own.
TEST_P(CameraCullingTest, PerTypeListsGoToTheirCallbacksAndIntermediateListsAreCulledToo)
{
    static std::vector<int> s_Counts;
    // The static vector survives from one parameter run to the next, so the counts of the earlier
    // run have to go first.
    s_Counts.clear();
    auto meshCulled = [](BaseRenderer* const*, int count, Camera&) { s_Counts.push_back(count); };
    GetGlobalCallbacks().rendererTypeCulled[kRendererMesh].Register(meshCulled);
    Add(Vector3f(0.0F, 0.0F, 10.0F));
    Add(Vector3f(0.0F, 0.0F, 11.0F));
    Add(Vector3f(0.0F, 0.0F, -11.0F));
    // Intermediate renderers: one in the scene's list, one in the camera's; the lists own them.
    RendererScene::AddIntermediateNode(GetRendererScene().GetIntermediateRenderers(),
                                       *new TestBoxRenderer(Vector3f(0.0F, 1.0F, 10.0F), 0, kRendererIntermediate));
    RendererScene::AddIntermediateNode(camera->GetIntermediateRenderers(),
                                       *new TestBoxRenderer(Vector3f(0.0F, 1.0F, -10.0F), 0, kRendererIntermediate));

    CullResults results;
    camera->Cull(results);
    GetGlobalCallbacks().rendererTypeCulled[kRendererMesh].Unregister(meshCulled);
    // One call with a count of 2: the two meshes ahead. The mesh behind the camera and the
    // intermediate renderers do not reach this callback.
    EXPECT_EQ((std::vector<int>{2}), s_Counts);
    EXPECT_EQ(2U, results.visibleByRendererType[kRendererMesh].size());
    EXPECT_EQ(0U, results.visibleByRendererType[kRendererIntermediate].size());
    EXPECT_EQ(1, results.visibleLists[kSceneIntermediateRenderers].size);
    EXPECT_EQ(0, results.visibleLists[kCameraIntermediateRenderers].size);
    // Two meshes and the one intermediate renderer in view make up the three records.
    EXPECT_EQ(3U, results.visibleNodes.size());
    camera->ClearIntermediateRenderers();
    EXPECT_EQ(0, camera->GetIntermediateRenderers().GetCount());
}

namespace
{
// An occlusion module over baked data that names some renderers as static; its query (one job)
// leaves every static index but the occluded ones.
class TestOcclusion : public IOcclusionCulling
{
public:
    void* GetOcclusionData() override { return this; }
    int GetStaticRendererCount() override { return int(statics.size()); }
    BaseRenderer* GetStaticRenderer(int index) override { return statics[size_t(index)]; }
    // Starts the query and returns without waiting: the job is tied to the fence in the results,
    // and those results must stay alive until it is done. The returned token is what ReleaseQuery
    // has to be given back.
    void* ScheduleQuery(const SceneCullingParameters&, CullResults& results, int jobCount) override
    {
        ++queries;
        lastJobCount = jobCount;
        m_Results = &results;
        // One job is scheduled whatever number was asked for; jobCount is only recorded so that
        // the test can check it.
        ScheduleCullingJobs(results.occlusionFence, &Query, this, 1, nullptr);
        return &m_Token;
    }
    // A wrong token adds 100 instead of 1, so a final value of 1 means exactly one release, with
    // the right token.
    void ReleaseQuery(void* query) override { released += query == &m_Token ? 1 : 100; }

    std::vector<BaseRenderer*> statics;
    std::vector<int> occluded;
    int queries = 0;
    int released = 0;
    int lastJobCount = 0;

private:
    // Rewrites the static list with the indices that are not occluded, in ascending order. With
    // four statics and index 3 occluded it leaves 0, 1 and 2. The index array must already have
    // room for all statics.
    static void Query(void* userData, UInt32)
    {
        TestOcclusion& self = *static_cast<TestOcclusion*>(userData);
        IndexList& list = self.m_Results->visibleLists[kStaticRenderers];
        list.size = 0;
        for (int index = 0; index < int(self.statics.size()); ++index)
        {
            if (std::find(self.occluded.begin(), self.occluded.end(), index) == self.occluded.end())
                list.indices[list.size++] = index;
        }
    }
    CullResults* m_Results = nullptr;
    int m_Token = 0;
};

class TestExtraList : public IExtraRendererList
{
public:
    // Nodes and bounds are parallel arrays: each node pushed needs its box pushed at the same
    // index.
    void FillRendererList(Camera&, dynamic_array<SceneNode>& nodes, dynamic_array<AABB>& bounds) override
    {
        SceneNode node;
        node.renderer = &box;
        nodes.push_back(node);
        bounds.push_back(box.GetWorldAABB());
    }
    TestBoxRenderer box{Vector3f(0.0F, -1.0F, 10.0F)};
};
} // namespace

// One scene goes through three stages: a camera that uses the occlusion data, the same camera
// without it, and the module taken away. The handles are checked at the ends, because building and
// dissolving the static block moves nodes about.
TEST_P(CameraCullingTest, OcclusionDataMakesAStaticBlockWhoseQueryNarrowsTheStaticNodes)
{
    // The boxes stand at x from -3 to 2 at depth 10, all inside the view, so only occlusion can
    // hide one of them.
    for (int i = 0; i < 6; ++i)
        Add(Vector3f(float(i) - 3.0F, 0.0F, 10.0F));
    // Named by the occlusion data but never added to the scene. Its slot, static index 2, stays as
    // an empty node, so that a static index and its handle remain equal.
    TestBoxRenderer notLoaded(Vector3f(0.0F, 0.0F, 10.0F));
    TestOcclusion occlusion;
    occlusion.statics = {boxes[4].get(), boxes[1].get(), &notLoaded, boxes[3].get()};
    occlusion.occluded = {3};
    SetOcclusionCulling(&occlusion);
    RendererScene& scene = GetRendererScene();
    camera->SetOcclusionCulling(true);
    {
        CullResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.isValid);
        // Static index i at handle i, then the other nodes in their old order.
        EXPECT_EQ(4, scene.GetStaticNodeCount());
        EXPECT_EQ(0, boxes[4]->handle);
        EXPECT_EQ(1, boxes[1]->handle);
        EXPECT_EQ(nullptr, scene.GetNode(2).renderer);
        EXPECT_EQ(3, boxes[3]->handle);
        EXPECT_EQ((std::vector<int>{4, 5, 6}),
                  (std::vector<int>{boxes[0]->handle, boxes[2]->handle, boxes[5]->handle}));
        EXPECT_TRUE(results.usesOcclusion);
        // Six query jobs when the job system has at least three threads, else one: what this
        // machine's worker count (or ORVEX_JOB_WORKERS) gives.
        EXPECT_EQ(GetJobQueueThreadCount() >= 3 ? 6 : 1, occlusion.lastJobCount) << GetJobQueueThreadCount();
        // Static nodes come first, in static order: index 0 is box 4 and index 1 is box 1; index 2
        // is empty and index 3 occluded. The dynamic boxes 0, 2 and 5 follow.
        EXPECT_EQ((std::vector<BaseRenderer*>{boxes[4].get(), boxes[1].get(), boxes[0].get(), boxes[2].get(),
                                              boxes[5].get()}),
                  VisibleRenderers(results));
    }
    EXPECT_EQ(1, occlusion.queries);
    EXPECT_EQ(1, occlusion.released);

    // A camera that does not cull with occlusion tests the static nodes like the others.
    camera->SetOcclusionCulling(false);
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_FALSE(results.usesOcclusion);
        EXPECT_EQ(6U, results.visibleNodes.size());
    }
    // Still one query in total: with occlusion off for the camera the module is not asked, and box
    // 3 is visible again.
    EXPECT_EQ(1, occlusion.queries);

    // Without the module the static block goes: the empty static node leaves, the rest are dynamic.
    SetOcclusionCulling(nullptr);
    TestExtraList extra;
    SetExtraRendererList(&extra);
    camera->SetOcclusionCulling(true);
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(0, scene.GetStaticNodeCount());
        EXPECT_EQ(6, scene.GetNodeCount());
        EXPECT_FALSE(results.usesOcclusion);
        EXPECT_EQ(1, results.visibleLists[kExtraRenderers].size);
        // Six scene boxes and the one from the extra list, whose record comes last.
        EXPECT_EQ(7U, results.visibleNodes.size());
        EXPECT_EQ(&extra.box, results.visibleNodes.back().renderer);
    }
    SetExtraRendererList(nullptr);
    // After all the moves each box must still hold the handle of the node that points back to it.
    for (const std::unique_ptr<TestBoxRenderer>& box : boxes)
    {
        EXPECT_EQ(box.get(), scene.GetNode(box->handle).renderer);
    }
}

// Culling records the scene's own copy of a renderer's transform information: every way the
// renderer can change after it was added still reaches the records, refreshed before culling or not.
TEST_P(CameraCullingTest, ARendererChangedAfterItWasAddedIsRecordedWithItsNewTransform)
{
    enum class Change
    {
        kRefreshedBeforeCulling, // marked dirty and refreshed by someone else: the copy follows
        kLeftDirty,              // still dirty when culled: its record is refreshed after the scripts
        kMovedIntoARemovedNode,  // the last node took the removed one's place, and both changed
        kInTwoNodes,             // one renderer added twice: both records follow it
        kMovedToTheStaticBlock,  // occlusion data made a static block of it first
    };
    const struct
    {
        const char* name;
        Change change;
    } cases[] = {
        {"refreshed before culling", Change::kRefreshedBeforeCulling}, {"left dirty", Change::kLeftDirty},
        {"moved into a removed node", Change::kMovedIntoARemovedNode}, {"in two nodes", Change::kInTwoNodes},
        {"moved to the static block", Change::kMovedToTheStaticBlock},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty scene with three new boxes, so handles begin at 0 again:
        // removed is 0, other is 1 and box is 2.
        boxes.clear();
        GetRendererScene().Clear();
        TestBoxRenderer& removed = Add(Vector3f(-2.0F, 0.0F, 10.0F));
        TestBoxRenderer& other = Add(Vector3f(-1.0F, 0.0F, 10.0F));
        TestBoxRenderer& box = Add(Vector3f(0.0F, 0.0F, 10.0F));
        TestOcclusion occlusion;
        size_t expectedRecords = 3;
        if (c.change == Change::kMovedIntoARemovedNode)
        {
            // The scene is not locked, so the removal happens at once and the last node, box at
            // handle 2, moves into handle 0. The removed renderer keeps its old handle, as the
            // next line shows.
            GetRendererScene().RemoveRenderer(removed.handle);
            ASSERT_EQ(removed.handle, box.handle);
            expectedRecords = 2;
        }
        if (c.change == Change::kInTwoNodes)
        {
            // The new handle is not stored: box.handle goes on naming the first of its two nodes,
            // yet both copies have to follow the renderer.
            GetRendererScene().AddRenderer(box);
            expectedRecords = 4;
        }
        if (c.change == Change::kMovedToTheStaticBlock)
        {
            occlusion.statics = {&box};
            SetOcclusionCulling(&occlusion);
            CullResults first;
            // The first cull with the module in place builds the static block, which moves box
            // from handle 2 to 0 before it is changed.
            camera->Cull(first);
            ASSERT_EQ(1, GetRendererScene().GetStaticNodeCount());
            ASSERT_EQ(0, box.handle);
        }
        {
            // Culled once unchanged: the records carry the positions the renderers were added with.
            CullResults results;
            camera->Cull(results);
            ASSERT_EQ(expectedRecords, results.visibleNodes.size());
        }

        box.position = Vector3f(0.5F, 1.0F, 11.0F);
        box.SetTransformDirty();
        // Asking for the bounds is done for its effect: it refreshes the dirty transform before
        // culling. The left-dirty case skips it, so there the cull has to do the refresh.
        if (c.change != Change::kLeftDirty)
            box.GetWorldAABB();
        if (c.change == Change::kMovedIntoARemovedNode)
        {
            // The removed renderer still names the node it had: its changes must not reach it.
            removed.position = Vector3f(-3.0F, 2.0F, 14.0F);
            removed.SetTransformDirty();
            removed.GetWorldAABB();
        }
        CullResults results;
        camera->Cull(results);
        // Comes before the assertion, which may leave the test, because the occlusion object dies
        // with this turn of the loop.
        SetOcclusionCulling(nullptr);
        ASSERT_EQ(expectedRecords, results.visibleNodes.size());
        int boxRecords = 0;
        for (const VisibleNode& record : results.visibleNodes)
        {
            // The cast holds because every renderer this test puts in the scene is a
            // TestBoxRenderer.
            const TestBoxRenderer& renderer = static_cast<const TestBoxRenderer&>(*record.renderer);
            EXPECT_EQ(renderer.position, record.transformInfo->worldMatrix.GetPosition());
            EXPECT_EQ(renderer.position, record.transformInfo->worldAABB.m_Center);
            boxRecords += record.renderer == &box ? 1 : 0;
        }
        EXPECT_EQ(c.change == Change::kInTwoNodes ? 2 : 1, boxRecords);
        EXPECT_FALSE(box.IsTransformDirty());
        // The neighbour was never touched, so a change here would mean that an update went to the
        // wrong node.
        EXPECT_EQ(Vector3f(-1.0F, 0.0F, 10.0F), other.GetTransformInfoNoUpdate().worldMatrix.GetPosition());
    }
}

// First the camera culls, then a light's caster volume is applied with the parameters the camera's
// cull left in its results. Those parameters bring the camera's layer mask along, which drops the
// box on layer 5.
TEST_P(CameraCullingTest, ALightsShadowCastersAreCulledWithTheCamerasLayersAndCountAsVisible)
{
    TestBoxRenderer& seen = Add(Vector3f(0.0F, 0.0F, 10.0F));
    TestBoxRenderer& behind = Add(Vector3f(0.0F, 0.0F, -10.0F));
    TestBoxRenderer& noShadows = Add(Vector3f(5.0F, 0.0F, -10.0F));
    noShadows.SetCastShadows(0);
    Add(Vector3f(0.0F, 0.0F, -12.0F), 5); // a layer the camera skips
    Add(Vector3f(100.0F, 0.0F, 0.0F));    // outside the light's volume
    camera->SetCullingMask(~(1U << 5));
    // The light's caster volume: the box |x| <= 20, |y| <= 5, |z| <= 20.
    const Plane planes[6] = {Plane(1, 0, 0, 20), Plane(-1, 0, 0, 20), Plane(0, 1, 0, 5),
                             Plane(0, -1, 0, 5), Plane(0, 0, 1, 20),  Plane(0, 0, -1, 20)};

    // Starts a frame, so the visibility counts below cover the camera and the light together.
    GetRendererScene().NotifyInvisible();
    CullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isValid);
    EXPECT_EQ((std::vector<BaseRenderer*>{&seen}), VisibleRenderers(results));
    EXPECT_EQ(0, behind.becameVisible);

    ShadowCasterCulling casters;
    // With points inside giving a positive sum, the box at z -10 gives -10 + 20 = 10 on the fifth
    // plane and is kept, while the one at x 100 gives -100 + 20 = -80 on the second and is
    // dropped.
    CullShadowCasterNodes(results.sceneCullParameters, planes, 6, casters);
    const IndexList& dynamic = casters.lists[kDynamicRenderers];
    EXPECT_EQ((std::vector<int>{seen.handle, behind.handle}),
              std::vector<int>(dynamic.indices, dynamic.indices + dynamic.size));
    // Seen by the light only: visible all the same, and told once.
    EXPECT_EQ(1, behind.becameVisible);
    EXPECT_EQ(1, seen.becameVisible);
    EXPECT_EQ(0, noShadows.becameVisible);
}

// Two boxes in one place differ only in their level mask, so which of them is drawn shows which
// level was picked, and from which manager.
TEST_P(CameraCullingTest, RenderersOfAModulesLODManagerAreCulledByThatManagersLevels)
{
    TestBoxRenderer& coarse = Add(Vector3f(0.0F, 0.0F, 10.0F));
    TestBoxRenderer& fine = Add(Vector3f(0.0F, 0.0F, 10.0F));
    LODGroupManager module;
    LODGroupRecord group;
    group.worldReferencePoint = Vector3f(0.0F, 0.0F, 10.0F);
    group.levelCount = 2;
    group.cullDistance = 1000.0F;
    group.levelEndDistances[0] = 5.0F; // the camera is about 11.5 metric units away: level 1
    group.levelEndDistances[1] = 50.0F;
    const int index = module.AddGroup(group);
    RendererScene& scene = GetRendererScene();
    for (TestBoxRenderer* box : {&coarse, &fine})
    {
        SceneNode& node = scene.GetNode(box->handle);
        // Names the manager by its index. The module gets index 1 when it is registered below, and
        // from then on this number finds it.
        node.lodDataSet = 1;
        node.lodGroup = SInt16(index);
        // Bit n of the mask stands for level n. At about 11.5 the camera is past the first end
        // distance, 5, and before the second, 50, so level 1 is picked and only the mask 0b10
        // matches.
        node.lodMask = box == &coarse ? 0b10U : 0b01U;
    }
    // Not registered: set 1 names no manager and both are drawn.
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(2U, results.visibleNodes.size());
    }
    RegisterLODGroupManager(module);
    EXPECT_EQ(1, module.GetManagerIndex());
    {
        CullResults results;
        camera->Cull(results);
        EXPECT_EQ(2U, results.lodData.size());
        EXPECT_EQ((std::vector<BaseRenderer*>{&coarse}), VisibleRenderers(results));
    }
    // The module is a local, so it must be unregistered before it goes out of scope.
    UnregisterLODGroupManager(module);
    module.RemoveCameraData(camera);
}

// Bool() yields false and true: each fixture test runs once inline and once with the job system.
INSTANTIATE_TEST_SUITE_P(JobsOrInline, CameraCullingTest, ::testing::Bool());
} // namespace CameraCullingTests
