// The canvas module's player-loop stages without a graphics device: the overlay order of the
// manager's list, render nodes per draw group and camera, the on-demand camera's callback, and
// render nodes told when their canvas goes.
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasRendering.h"
#include "Runtime/UI/Testing/CanvasTestScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace CanvasStageTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A root canvas of the mode with `quads` quads of one material stand-in, or two materials
// alternating (each its own draw group).
UI::Canvas* AddCanvas(CanvasTestScene& scene, const char* name, int mode, int quads, Object* first,
                      Object* second = nullptr, SInt16 sortingOrder = 0)
{
    Orvex::GameObject* root = scene.Add(name, nullptr);
    UI::Canvas* canvas = scene.AddComponent<UI::Canvas>(*root);
    canvas->SetRenderMode(mode);
    canvas->SetSortingOrder(sortingOrder);
    for (int i = 0; i < quads; ++i)
    {
        Orvex::GameObject* child = scene.Add("Quad", root);
        child->QueryTransform()->SetLocalPosition(Vector3f(float(i) * 5.0F, 0.0F, 0.0F));
        UI::CanvasRenderer* renderer = scene.AddComponent<UI::CanvasRenderer>(*child);
        renderer->SetMesh(scene.Quads(1));
        renderer->SetMaterialCount(1);
        Object* material = second != nullptr && i % 2 == 1 ? second : first;
        renderer->SetMaterial(material->GetInstanceID(), 0);
    }
    root->Activate();
    return canvas;
}

std::vector<CanvasBatchIntermediateRenderer*> CanvasNodesOf(IntermediateNodeList& list)
{
    std::vector<CanvasBatchIntermediateRenderer*> nodes;
    for (const SceneNode& node : list.nodes)
        nodes.push_back(static_cast<CanvasBatchIntermediateRenderer*>(node.renderer));
    return nodes;
}

struct Materials
{
    Materials()
        : a(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault)),
          b(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault))
    {
    }
    ~Materials()
    {
        DestroySingleObject(a);
        DestroySingleObject(b);
    }
    Object* a;
    Object* b;
};
} // namespace CanvasStageTests

TEST(CanvasStages, TheCanvasClassInstallsItsStagesAndCallbacks)
{
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    EXPECT_NE(nullptr, callbacks.canvasBeforeJobSync);
    EXPECT_NE(nullptr, callbacks.canvasAfterJobSync);
    EXPECT_NE(nullptr, callbacks.canvasRenderOverlays);
    EXPECT_NE(nullptr, callbacks.canvasUpdateAll);
    EXPECT_NE(nullptr, callbacks.canvasRenderForCamera);
    EXPECT_NE(nullptr, callbacks.canvasWillRender);
    EXPECT_LT(0u, GetGlobalCallbacks().beforeStandaloneRender.GetCount());
}

// Overlays stand in ascending sorting order, a later canvas after the earlier ones of its order;
// other canvases in the order they came.
TEST(CanvasStages, OverlaysAreListedBySortingOrderAndArrivalWithinAnOrder)
{
    using namespace CanvasStageTests;
    CanvasTestScene scene;
    Materials materials;
    const int overlay = UI::Canvas::kScreenSpaceOverlay;
    UI::Canvas* five = AddCanvas(scene, "Five", overlay, 0, materials.a, nullptr, 5);
    UI::Canvas* minusTwo = AddCanvas(scene, "MinusTwo", overlay, 0, materials.a, nullptr, -2);
    UI::Canvas* laterFive = AddCanvas(scene, "LaterFive", overlay, 0, materials.a, nullptr, 5);

    const dynamic_array<UI::Canvas*>& listed = UI::GetCanvasManager().GetCanvases();
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ(minusTwo, listed[0]);
    EXPECT_EQ(five, listed[1]);
    EXPECT_EQ(laterFive, listed[2]);
    EXPECT_EQ(0, minusTwo->GetRenderOrder());
    EXPECT_EQ(2, laterFive->GetRenderOrder());

    // A re-sort orders each mode among its own places: a world canvas between overlays keeps its
    // place while the overlays around it move.
    UI::Canvas* world = AddCanvas(scene, "World", UI::Canvas::kWorldSpace, 0, materials.a);
    UI::Canvas* seven = AddCanvas(scene, "Seven", overlay, 0, materials.a, nullptr, 7);
    ASSERT_EQ((std::vector<UI::Canvas*>{minusTwo, five, laterFive, world, seven}),
              std::vector<UI::Canvas*>(listed.begin(), listed.end()));
    minusTwo->SetSortingOrder(9);
    UI::GetCanvasManager().SortCanvases();
    EXPECT_EQ((std::vector<UI::Canvas*>{five, laterFive, seven, world, minusTwo}),
              std::vector<UI::Canvas*>(listed.begin(), listed.end()));
}

// A world-space canvas seen by two cameras gets one node per material group in each, the counter
// running on across the cameras; a disabled camera gets none from the stage but does from its own
// on-demand render; a canvas that goes takes its nodes' batches with it.
TEST(CanvasStages, WorldCanvasesGetARenderNodePerGroupAndCamera)
{
    using namespace CanvasStageTests;
    if (GetRenderManagerPtr() == nullptr)
        GTEST_SKIP() << "no render manager in this program";
    CanvasTestScene scene;
    Materials materials;
    TestCameras cameras;
    Camera& first = cameras.Add("First", 0.0F);
    Camera& second = cameras.Add("Second", 1.0F);
    // Overlapping quads of alternating materials: three draw groups.
    UI::Canvas* canvas = AddCanvas(scene, "World", UI::Canvas::kWorldSpace, 3, materials.a, materials.b, 7);
    UI::UpdateCanvasesForRendering();
    ASSERT_EQ(3u, canvas->GetBatchState().drawGroups.size());

    UI::AddWorldSpaceCanvasRenderNodes();
    std::vector<CanvasBatchIntermediateRenderer*> inFirst = CanvasNodesOf(first.GetIntermediateRenderers());
    std::vector<CanvasBatchIntermediateRenderer*> inSecond = CanvasNodesOf(second.GetIntermediateRenderers());
    ASSERT_EQ(3u, inFirst.size());
    ASSERT_EQ(3u, inSecond.size());
    std::vector<int> counters;
    for (const auto* list : {&inFirst, &inSecond})
        for (CanvasBatchIntermediateRenderer* node : *list)
            counters.push_back(node->GetSortPriority());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), counters);
    // Default layer value 0, order 7: ((0 << 16) with the top bit flipped) | (7 + 0x8000).
    EXPECT_EQ(0x80008007u, inFirst[0]->GetSortingKey());
    EXPECT_EQ(6u, canvas->GetRenderNodes().CountSlow());
    GetRenderManager().ClearAllIntermediateRenderers();
    EXPECT_EQ(0u, canvas->GetRenderNodes().CountSlow());

    second.SetEnabled(false);
    UI::AddWorldSpaceCanvasRenderNodes();
    EXPECT_EQ(3, first.GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0, second.GetIntermediateRenderers().GetCount());
    GetRenderManager().ClearAllIntermediateRenderers();

    GetGlobalCallbacks().beforeStandaloneRender.Invoke(second);
    EXPECT_EQ(0, first.GetIntermediateRenderers().GetCount());
    ASSERT_EQ(3, second.GetIntermediateRenderers().GetCount());
    CanvasBatchIntermediateRenderer* node = CanvasNodesOf(second.GetIntermediateRenderers())[0];
    EXPECT_EQ(1, node->GetSortPriority());
    EXPECT_EQ(1, node->GetBatchCount());

    // The canvas goes before the camera's list is cleared: its nodes keep nothing of it.
    canvas->SetEnabled(false);
    EXPECT_EQ(1, node->GetBatchCount());
    Orvex::GameObject& world = canvas->GetGameObject();
    for (int i = 0; i < world.GetComponentCount(); ++i)
    {
        if (&world.GetComponentAtIndex(i) == canvas)
        {
            world.RemoveComponentAtIndex(i);
            break;
        }
    }
    DestroySingleObject(canvas);
    EXPECT_EQ(0, node->GetBatchCount());
    GetRenderManager().ClearAllIntermediateRenderers();
}

// Camera canvases get nodes in their own camera only; an on-demand render of another camera
// leaves them out. A canvas with nothing batched makes no node.
TEST(CanvasStages, CameraCanvasesGetNodesInTheirOwnCameraOnly)
{
    using namespace CanvasStageTests;
    if (GetRenderManagerPtr() == nullptr)
        GTEST_SKIP() << "no render manager in this program";
    CanvasTestScene scene;
    Materials materials;
    TestCameras cameras;
    Camera& own = cameras.Add("Own", 0.0F);
    Camera& other = cameras.Add("Other", 1.0F);
    UI::Canvas* canvas = AddCanvas(scene, "CameraCanvas", UI::Canvas::kScreenSpaceCamera, 1, materials.a);
    canvas->SetWorldCamera(PPtr<Camera>(&own));
    UI::Canvas* empty = AddCanvas(scene, "Empty", UI::Canvas::kScreenSpaceCamera, 0, materials.a);
    empty->SetWorldCamera(PPtr<Camera>(&own));
    UI::UpdateCanvasesForRendering();

    UI::AddCameraCanvasRenderNodes();
    EXPECT_EQ(1, own.GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0, other.GetIntermediateRenderers().GetCount());
    GetRenderManager().ClearAllIntermediateRenderers();

    UI::AddCanvasRenderNodesForCamera(other);
    EXPECT_EQ(0, other.GetIntermediateRenderers().GetCount());
    UI::AddCanvasRenderNodesForCamera(own);
    EXPECT_EQ(1, own.GetIntermediateRenderers().GetCount());
    GetRenderManager().ClearAllIntermediateRenderers();
}

// A frame in which only colours changed rewrites those elements' colour bytes in place of a whole
// build, and leaves the canvas exactly as a whole build would; a change that can hide an element,
// or any other change in the same frame, still builds the canvas.
TEST(CanvasColorRefresh, OnlyColourChangesRewriteColoursAsAWholeBuildWould)
{
    using namespace CanvasStageTests;
    CanvasTestScene scene;
    Materials materials;
    UI::Canvas* canvas = AddCanvas(scene, "Canvas", UI::Canvas::kScreenSpaceOverlay, 4, materials.a, materials.b);
    std::vector<UI::CanvasRenderer*> renderers;
    for (int i = 0; i < canvas->GetGameObject().QueryTransform()->GetChildCount(); ++i)
        renderers.push_back(static_cast<UI::CanvasRenderer*>(
            canvas->GetGameObject().QueryTransform()->GetChild(i).GetGameObject().QueryComponentExact(
                ClassID(CanvasRenderer))));
    ASSERT_EQ(4u, renderers.size());
    UI::UpdateCanvasesForRendering();
    CanvasBatchState& state = canvas->GetBatchState();
    ASSERT_TRUE(state.retained.valid);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool refreshed;
    };
    const std::vector<Step> steps = {
        {"a colour", [&] { renderers[2]->SetColor(ColorRGBA(0.25F, 0.5F, 0.75F, 0.5F)); }, true},
        {"the same colour again", [&] { renderers[2]->SetColor(ColorRGBA(0.25F, 0.5F, 0.75F, 0.5F)); }, true},
        {"two colours",
         [&] {
             renderers[0]->SetColor(ColorRGBA(1, 0, 0, 1));
             renderers[3]->SetColor(ColorRGBA(0, 1, 0, 0.25F));
         },
         true},
        {"alpha 0 hides the element", [&] { renderers[1]->SetColor(ColorRGBA(1, 1, 1, 0)); }, false},
        {"alpha back shows it", [&] { renderers[1]->SetColor(ColorRGBA(1, 1, 1, 1)); }, false},
        {"a colour and a move",
         [&] {
             renderers[0]->SetColor(ColorRGBA(0, 0, 1, 1));
             renderers[3]->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(3, 40, 0));
         },
         false},
        {"a colour and a material",
         [&] {
             renderers[0]->SetColor(ColorRGBA(0, 1, 1, 1));
             renderers[1]->SetMaterial(materials.a->GetInstanceID(), 0);
         },
         false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const UInt32 builds = state.buildCount;
        const UInt32 refreshes = state.colorRefreshCount;
        step.change();
        UI::UpdateCanvasesForRendering();
        EXPECT_EQ(step.refreshed ? builds : builds + 1, state.buildCount);
        EXPECT_EQ(step.refreshed ? refreshes + 1 : refreshes, state.colorRefreshCount);
        const std::vector<UInt8> afterStep(state.retained.vertices.begin(), state.retained.vertices.end());
        const size_t groups = state.drawGroups.size();
        // The same content built as a whole.
        canvas->GetCanvasData().MarkFlags(CanvasData::kRebatchNeeded);
        UI::UpdateCanvasesForRendering();
        EXPECT_EQ(builds + (step.refreshed ? 1 : 2), state.buildCount);
        EXPECT_EQ(groups, state.drawGroups.size());
        EXPECT_EQ(std::vector<UInt8>(state.retained.vertices.begin(), state.retained.vertices.end()), afterStep);
    }
}

// When the device drops its render data, every canvas lets its batches and buffers go, detaches
// the render nodes made from it and builds again at its next update.
TEST(CanvasStages, DroppedRenderDataIsBuiltAgain)
{
    using namespace CanvasStageTests;
    if (GetRenderManagerPtr() == nullptr)
        GTEST_SKIP() << "no render manager in this program";
    CanvasTestScene scene;
    Materials materials;
    TestCameras cameras;
    cameras.Add("Camera", 0.0F);
    UI::Canvas* canvas = AddCanvas(scene, "World", UI::Canvas::kWorldSpace, 2, materials.a);
    UI::UpdateCanvasesForRendering();
    UI::AddWorldSpaceCanvasRenderNodes();
    ASSERT_EQ(1u, canvas->GetRenderNodes().CountSlow());
    const UInt32 builds = canvas->GetBatchState().buildCount;

    GetGfxDeviceCallbacks(kGfxCallbacksFrameDraws).Invoke();
    EXPECT_EQ(0u, canvas->GetRenderNodes().CountSlow());
    EXPECT_TRUE(canvas->GetBatchState().drawGroups.empty());
    EXPECT_FALSE(canvas->GetBatchState().retained.valid);
    EXPECT_TRUE(canvas->GetCanvasData().HasFlags(CanvasData::kRebatchNeeded));

    UI::UpdateCanvasesForRendering();
    EXPECT_EQ(builds + 1, canvas->GetBatchState().buildCount);
    EXPECT_EQ(1u, canvas->GetBatchState().drawGroups.size());
    GetRenderManager().ClearAllIntermediateRenderers();
}
