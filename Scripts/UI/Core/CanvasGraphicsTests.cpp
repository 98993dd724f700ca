#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/Core/Masking.h"
#include "Scripts/UI/Core/RawImage.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CanvasGraphicsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::Rect;
using OrvexEngine::Transform;
using OrvexEngine::UI::ActiveClippers;
using OrvexEngine::UI::CanvasGraphicRegistry;
using OrvexEngine::UI::CanvasRebuildScheduler;
using OrvexEngine::UI::CanvasRebuildStage;
using OrvexEngine::UI::ClipMath;
using OrvexEngine::UI::RawImage;
using OrvexEngine::UI::RectMask2D;
using UITestScripts::TestCanvas;
using UITestScripts::TestCanvasRenderer;
using Strings = std::vector<std::string>;

// Indexed with the numeric value of a CanvasRebuildStage, so the entries have to keep the order of
// that enum.
const char* const kStageNames[] = {"BeforeLayout", "Layout", "AfterLayout", "BeforeRender", "LateBeforeRender"};

// Writes "name:Stage" for every rebuild and "name:LayoutDone" / "name:GraphicDone"; raises in the
// stage it is told to, and queues itself for graphic rebuild again in BeforeRender when asked.
struct StageRecorder : OrvexEngine::EventSystems::UIElementBehaviour, OrvexEngine::UI::ICanvasRebuildTarget::Calls
{
    // Compared with the stage cast to an integer. Stage values index kStageNames and so start at
    // 0, which means -1 matches no stage and nothing is raised.
    std::int32_t m_RaiseIn = -1;
    bool m_Requeue;
    // Starts as true so that false afterwards proves two things: the queue call was made, and it
    // was refused.
    bool m_RequeueResult = true;

    // A destroyed element is logged under a fixed name instead of being asked for its game object,
    // because the scheduler still sends it a done notification.
    std::string Name() { return IsDestroyedElement() ? "destroyed" : get_gameObject()->get_name()->ToUTF8(); }
    void Rebuild(CanvasRebuildStage stage) override
    {
        // The entry is written before the raise below, so a stage that fails still shows up in the
        // log.
        UITestSupport::s_Log.push_back(Name() + ":" + kStageNames[static_cast<int>(stage)]);
        if (static_cast<std::int32_t>(stage) == m_RaiseIn)
            Kestro::Raise<Kestro::InvalidOperationException>("raised by the test");
        // Asks once per pass, in the first graphic stage only. The test that counts the logged
        // errors relies on this.
        if (m_Requeue && stage == CanvasRebuildStage::BeforeRender)
            m_RequeueResult = CanvasRebuildScheduler::TryQueueGraphicRebuild(this);
    }
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override { UITestSupport::s_Log.push_back(Name() + ":LayoutDone"); }
    void OnGraphicRebuildDone() override { UITestSupport::s_Log.push_back(Name() + ":GraphicDone"); }
    // The scheduler asks this before the stages start and drops the element from its queue when
    // the answer is true.
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }
};

// Counts its clipping passes.
struct ClipCounter : OrvexEngine::EventSystems::UIElementBehaviour, OrvexEngine::UI::IClipRegion::Calls
{
    // Grows by one for each pass in which the scheduler reaches this clipper, so a double
    // registration would show as a count that is too high.
    std::int32_t m_Passes;
    void ApplyClipping() override { ++m_Passes; }
};
} // namespace CanvasGraphicsTests

KESTRO_CLASS(CanvasGraphicsTests::StageRecorder, OrvexEngine::EventSystems::UIElementBehaviour, MonoTest::kTestImage,
             "CanvasGraphicsTests", "StageRecorder")
{
    // The scheduler holds plain Kestro objects and looks up their callbacks with CallsOf, so the
    // class has to be registered with the interface as well as derive from its Calls type.
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, CanvasGraphicsTests::StageRecorder>(c);
}
KESTRO_CLASS(CanvasGraphicsTests::ClipCounter, OrvexEngine::EventSystems::UIElementBehaviour, MonoTest::kTestImage,
             "CanvasGraphicsTests", "ClipCounter")
{
    Kestro::ImplementCalls<OrvexEngine::UI::IClipRegion, CanvasGraphicsTests::ClipCounter>(c);
    c.Field("m_Passes", &CanvasGraphicsTests::ClipCounter::m_Passes);
}

namespace CanvasGraphicsTests
{
// Shared set-up for the tests below: builders for canvases and raw images, a shortcut to the
// rebuild pass, and the clean-up of the state that lives for the whole process.
class CanvasGraphics : public UIFrameTest
{
protected:
    void TearDown() override
    {
        // The scheduler and the clippers live for the process: nothing of this test stays queued.
        CanvasRebuildScheduler* scheduler = CanvasRebuildScheduler::get_instance();
        scheduler->m_LayoutQueue->Clear();
        scheduler->m_GraphicQueue->Clear();
        ActiveClippers::get_instance()->m_Clippers->Clear();
        // The mesh all graphics share goes with the test that made it.
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        UIFrameTest::TearDown();
    }

    // Runs a whole pass at once, so that a test need not fire the will-render event.
    static void RunRebuilds() { CanvasRebuildScheduler::get_instance()->RunRebuilds(); }

    // A canvas at the root.
    GameObject* Canvas(const char* name)
    {
        GameObject* canvas = Make(name);
        Add<TestCanvas>(canvas);
        return canvas;
    }
    // A raw image with its renderer, under the parent.
    RawImage* Image(const char* name, GameObject* parent)
    {
        // The renderer is added before the image, so it is already on the object when the graphic
        // is added.
        GameObject* object = Make(name, parent);
        Add<TestCanvasRenderer>(object);
        return Add<RawImage>(object);
    }
    static TestCanvasRenderer* Renderer(OrvexEngine::Component* component)
    {
        return component->get_gameObject()->GetComponent<TestCanvasRenderer>();
    }

    // Stands in for the canvas services. Tests set rectangles through it and read back size deltas
    // and anchors; its static s_WillRender holds the handler the scheduler subscribed.
    UITestScripts::CanvasStandIn m_Canvas;
};

// Queues three nested elements in the wrong order, leaf, mid, root. Their ancestor counts are 2, 1
// and 0, so the sort has to turn the order round before the first stage.
TEST_F(CanvasGraphics, LayoutStagesReachParentsFirstAndEachElementOncePerStage)
{
    GameObject* root = Make("root");
    GameObject* mid = Make("mid", root);
    GameObject* leaf = Make("leaf", mid);
    auto* rootElement = Add<StageRecorder>(root);
    auto* midElement = Add<StageRecorder>(mid);
    auto* leafElement = Add<StageRecorder>(leaf);
    EXPECT_TRUE(CanvasRebuildScheduler::TryQueueLayoutRebuild(leafElement));
    EXPECT_TRUE(CanvasRebuildScheduler::TryQueueLayoutRebuild(midElement));
    // The leaf is already queued, so the call reports false and the leaf must still appear only
    // once per stage.
    EXPECT_FALSE(CanvasRebuildScheduler::TryQueueLayoutRebuild(leafElement));
    CanvasRebuildScheduler::QueueLayoutRebuild(rootElement);
    RunRebuilds();
    // A stage is finished for the whole queue before the next one begins, and the done
    // notifications follow only after the last stage.
    EXPECT_EQ((Strings{"root:BeforeLayout", "mid:BeforeLayout", "leaf:BeforeLayout", "root:Layout", "mid:Layout",
                       "leaf:Layout", "root:AfterLayout", "mid:AfterLayout", "leaf:AfterLayout", "root:LayoutDone",
                       "mid:LayoutDone", "leaf:LayoutDone"}),
              TakeLog());
    // The queue is empty afterwards.
    RunRebuilds();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(CanvasGraphics, AFailingRebuildIsLoggedAndTheOtherStagesStillRun)
{
    auto* failing = Add<StageRecorder>(Make("failing"));
    // Fails in the first of the three layout stages, so the two later ones can show that the
    // element is not dropped.
    failing->m_RaiseIn = static_cast<std::int32_t>(CanvasRebuildStage::BeforeLayout);
    CanvasRebuildScheduler::QueueLayoutRebuild(failing);
    LogCapture log;
    log.AllowAnyErrors();
    RunRebuilds();
    EXPECT_EQ((Strings{"failing:BeforeLayout", "failing:Layout", "failing:AfterLayout", "failing:LayoutDone"}),
              TakeLog());
    // Only entries with the raised text are counted, so the check holds whatever else is logged.
    // Exactly one is expected, as the element raises in one stage.
    int exceptions = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        exceptions += entry.message.find("raised by the test") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, exceptions);
    // The exception is caught inside the stage, so the pass reaches its end and resets the flag.
    EXPECT_FALSE(CanvasRebuildScheduler::IsRebuildingLayout());
}

TEST_F(CanvasGraphics, QueuingDuringTheGraphicStagesIsRefusedAndNotCarriedOver)
{
    auto* graphic = Add<StageRecorder>(Make("graphic"));
    graphic->m_Requeue = true;
    CanvasRebuildScheduler::QueueGraphicRebuild(graphic);
    {
        // The capture ends with this block, before the second pass is run.
        LogCapture log;
        log.AllowAnyErrors();
        RunRebuilds();
        // One error, because the element asks again only in BeforeRender and not in
        // LateBeforeRender.
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("while the graphics are being rebuilt"));
    }
    EXPECT_FALSE(graphic->m_RequeueResult);
    EXPECT_EQ((Strings{"graphic:BeforeRender", "graphic:LateBeforeRender", "graphic:GraphicDone"}), TakeLog());
    // A second pass with no rebuilds shows that the refused request was not kept for later.
    RunRebuilds();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(CanvasRebuildScheduler::IsRebuildingGraphics());
}

TEST_F(CanvasGraphics, EmptyQueuesStillClipOnceAndRemovalsTellTheElement)
{
    // The scheduler subscribes to the will-render event when it is made: make it under this test's
    // canvas stand-in (an earlier test of the program may have made it under other canvas services).
    CanvasRebuildScheduler::s_Instance = nullptr;
    auto* clipper = Add<ClipCounter>(Make("clipper"));
    // Null is ignored and the second registration of the same clipper adds nothing, hence the
    // count of 1.
    ActiveClippers::Register(nullptr);
    ActiveClippers::Register(clipper);
    ActiveClippers::Register(clipper);
    EXPECT_EQ(1, ActiveClippers::get_instance()->m_Clippers->get_Count());
    // Both rebuild queues are empty here; clipping is a step of its own between layout and
    // graphics and does not depend on them.
    RunRebuilds();
    EXPECT_EQ(1, clipper->m_Passes);

    // Never queued: both done notifications all the same.
    auto* element = Add<StageRecorder>(Make("element"));
    // Outside a pass both halves of the call go through, layout first and then graphic, which
    // gives the order of the two log entries.
    CanvasRebuildScheduler::DequeueTarget(element);
    EXPECT_EQ((Strings{"element:LayoutDone", "element:GraphicDone"}), TakeLog());

    // Destroyed after queuing: told it is done, never rebuilt.
    auto* doomed = Add<StageRecorder>(Make("doomed"));
    CanvasRebuildScheduler::QueueGraphicRebuild(doomed);
    CanvasRebuildScheduler::QueueGraphicRebuild(element);
    // The element is destroyed while it is still queued. The clean-up at the start of the pass
    // finds it, so its notification is logged ahead of every stage of the other element.
    OrvexEngine::Object::DestroyImmediate(doomed);
    RunRebuilds();
    EXPECT_EQ(
        (Strings{"destroyed:GraphicDone", "element:BeforeRender", "element:LateBeforeRender", "element:GraphicDone"}),
        TakeLog());

    // The will-render-canvases event runs the same pass.
    ASSERT_TRUE(UITestScripts::CanvasStandIn::s_WillRender);
    UITestScripts::CanvasStandIn::s_WillRender();
    // Three passes by now: the two direct RunRebuilds calls above and the one started by the
    // event.
    EXPECT_EQ(3, clipper->m_Passes);
}

// Follows one raw image through upload, unchanged values, culling, native size and removal from
// the registry. The steps build on each other: the upload count of 1 from the first pass is
// checked again after the culled one.
TEST_F(CanvasGraphics, GraphicsRebuildOncePerFrameAndOnlyOnRealChanges)
{
    GameObject* canvas = Canvas("canvas");
    RawImage* image = Image("image", canvas);
    TestCanvasRenderer* renderer = Renderer(image);
    EXPECT_EQ(1, CanvasGraphicRegistry::GraphicsOf(canvas->GetComponent<TestCanvas>())->get_Count());

    // A texture of its own: one quad, uploaded once however often it was marked.
    OrvexEngine::Texture2D* texture = OrvexEngine::Texture2D::New(256, 128, OrvexEngine::TextureFormat::RGBA32, false);
    image->set_texture(texture);
    // Right half of the texture: u runs from 0.5 to 0.5 + 0.5 = 1, which is what the first and
    // third vertices are checked for below.
    image->set_uvRect(Rect{0.5F, 0, 0.5F, 1});
    image->set_color(OrvexEngine::Color{1, 0, 0, 1});
    RunRebuilds();
    EXPECT_EQ(4, renderer->m_MeshVertices);
    // Three setters ran before the pass, but the graphic sits in the queue only once, so there is
    // a single upload.
    EXPECT_EQ(1, renderer->m_MeshUploads);
    EXPECT_EQ(texture, renderer->m_Texture);
    EXPECT_EQ(0.5F, renderer->m_FirstUV.x);
    EXPECT_EQ(1.0F, renderer->m_ThirdUV.x);

    // Unchanged values queue nothing.
    image->set_color(OrvexEngine::Color{1, 0, 0, 1});
    image->set_texture(texture);
    image->set_uvRect(Rect{0.5F, 0, 0.5F, 1});
    // Checked before any further pass, so a setter that queued the graphic for an equal value
    // would be seen here.
    EXPECT_EQ(0, CanvasRebuildScheduler::get_instance()->m_GraphicQueue->get_Count());

    // A culled graphic keeps its dirty vertices through the pass.
    renderer->m_Cull = true;
    image->set_color(OrvexEngine::Color{0, 1, 0, 1});
    RunRebuilds();
    EXPECT_EQ(1, renderer->m_MeshUploads);
    // The new colour has not been uploaded, so the flag has to stay set for the vertices to be
    // rebuilt once the graphic is no longer culled.
    EXPECT_TRUE(image->m_VerticesDirty);

    // Native size: the texture's size times the uvRect's, anchors collapsed to their minimum.
    image->SnapToNativeSize();
    // Width is 256 * 0.5 = 128 and height is 128 * 1 = 128, so the two match although the texture
    // is not square.
    EXPECT_EQ(128.0F, m_Canvas.SizeDelta(image->get_transform()).x);
    EXPECT_EQ(128.0F, m_Canvas.SizeDelta(image->get_transform()).y);
    EXPECT_EQ(0.25F, m_Canvas.AnchorMax(image->get_transform()).x);

    // Without a canvas a graphic is in no list.
    RawImage* loose = Image("loose", Make("no canvas"));
    EXPECT_EQ(nullptr, loose->get_canvas());
    // Still only the first image: the loose one has not been added to this canvas's list.
    EXPECT_EQ(1, CanvasGraphicRegistry::GraphicsOf(canvas->GetComponent<TestCanvas>())->get_Count());
    image->set_enabled(false);
    EXPECT_EQ(0, CanvasGraphicRegistry::GraphicsOf(canvas->GetComponent<TestCanvas>())->get_Count());
    // Was 4 after the upload, so disabling the image reaches its renderer as well as the registry.
    EXPECT_EQ(-1, renderer->m_MeshVertices);
    OrvexEngine::Object::DestroyImmediate(texture);
}

// The overlap runs from the larger minimum to the smaller maximum. In the first case x goes from
// max(0, 50) = 50 to min(100, 150) = 100, giving a width of 50. Touching rectangles keep their
// position with zero width, while disjoint ones give an all-zero rectangle.
TEST_F(CanvasGraphics, RectangleIntersections)
{
    struct Case
    {
        Rect a, b, expected;
    };
    const Case cases[] = {
        {Rect{0, 0, 100, 100}, Rect{50, 50, 100, 100}, Rect{50, 50, 50, 50}},
        {Rect{0, 0, 100, 100}, Rect{100, 0, 50, 50}, Rect{100, 0, 0, 50}}, // touching: zero width
        {Rect{0, 0, 10, 10}, Rect{20, 20, 5, 5}, Rect{0, 0, 0, 0}},        // disjoint
    };
    for (const Case& test : cases)
    {
        const Rect result = ClipMath::IntersectRects(test.a, test.b);
        EXPECT_EQ(test.expected.m_XMin, result.m_XMin);
        EXPECT_EQ(test.expected.m_YMin, result.m_YMin);
        EXPECT_EQ(test.expected.m_Width, result.m_Width);
        EXPECT_EQ(test.expected.m_Height, result.m_Height);
    }
}

TEST_F(CanvasGraphics, NestedRectMasksClipToTheirIntersectionAndEmptyOnesCull)
{
    GameObject* canvas = Canvas("canvas");
    GameObject* outer = Make("outer", canvas);
    GameObject* inner = Make("inner", outer);
    // Shifts the inner mask so that it covers 50 to 150 on both axes while the outer one covers 0
    // to 100. Their overlap is 50 to 100, a square of 50.
    inner->get_transform()->set_position(OrvexEngine::Vector3{50, 50, 0});
    RectMask2D* outerMask = Add<RectMask2D>(outer);
    RectMask2D* innerMask = Add<RectMask2D>(inner);
    RawImage* deep = Image("deep", inner);
    RawImage* shallow = Image("shallow", outer);
    TestCanvasRenderer* deepRenderer = Renderer(deep);
    TestCanvasRenderer* shallowRenderer = Renderer(shallow);
    RunRebuilds();
    ASSERT_TRUE(deepRenderer->m_ClipEnabled);
    EXPECT_EQ(50.0F, deepRenderer->m_Clip.m_XMin);
    EXPECT_EQ(50.0F, deepRenderer->m_Clip.m_Width);
    EXPECT_EQ(50.0F, deepRenderer->m_Clip.m_Height);
    // The shallow image lies under the outer mask alone, so it keeps the full width of 100.
    ASSERT_TRUE(shallowRenderer->m_ClipEnabled);
    EXPECT_EQ(0.0F, shallowRenderer->m_Clip.m_XMin);
    EXPECT_EQ(100.0F, shallowRenderer->m_Clip.m_Width);

    // Disjoint masks, then a zero-width one: clipping off, and targets that moved are culled.
    struct Case
    {
        const char* what;
        Rect innerRect;
    };
    for (Case test : {Case{"disjoint", Rect{200, 200, 10, 10}}, Case{"zero width", Rect{0, 0, 0, 100}}})
    {
        m_Canvas.SetRect(inner->get_transform(), test.innerRect);
        // Both fields are set again for each case: the move makes the target eligible for culling,
        // and clearing the cull flag keeps the result of the previous case from passing for this
        // one.
        deepRenderer->m_HasMoved = true;
        deepRenderer->m_Cull = false;
        RunRebuilds();
        EXPECT_FALSE(deepRenderer->m_ClipEnabled) << test.what;
        EXPECT_TRUE(deepRenderer->m_Cull) << test.what;
    }

    // A point outside an enabled rect mask is refused; a disabled one refuses nothing.
    EXPECT_FALSE(deep->AcceptsRaycast(OrvexEngine::Vector2{10, 10}, nullptr));
    innerMask->set_enabled(false);
    EXPECT_TRUE(deep->AcceptsRaycast(OrvexEngine::Vector2{10, 10}, nullptr));
    outerMask->set_enabled(false);
    // Both masks are disabled now, and each has to have left the clipper list.
    EXPECT_EQ(0, ActiveClippers::get_instance()->m_Clippers->get_Count());
}
} // namespace CanvasGraphicsTests

namespace CanvasGraphicsTests
{
using OrvexEngine::EventSystems::UIRaycastHit;
using OrvexEngine::UI::GraphicRaycaster;

// Serves as both width and height, which gives a square screen of 200 by 200.
std::int32_t StandInScreenSize()
{
    return 200;
}

// Depths 1 to 4 are given in creation order, and hits are expected from the highest depth down.
// The silent image has depth 3 but never appears, as it takes no raycasts.
TEST_F(CanvasGraphics, TheGraphicRaycasterHitsTheDeepestFirstAndSkipsWhatCannotBeHit)
{
    UITestSupport::Replace("OrvexEngine.Screen::get_width()", &StandInScreenSize);
    UITestSupport::Replace("OrvexEngine.Screen::get_height()", &StandInScreenSize);
    GameObject* canvas = Canvas("canvas");
    auto* raycaster = Add<GraphicRaycaster>(canvas);
    RawImage* below = Image("below", canvas);
    RawImage* above = Image("above", canvas);
    RawImage* silent = Image("silent", canvas);
    RawImage* undrawn = Image("undrawn", canvas);
    RawImage* turned = Image("turned", canvas);
    m_Canvas.SetRect(below->get_transform(), Rect{0, 0, 200, 200});
    Renderer(below)->m_Depth = 1;
    Renderer(above)->m_Depth = 2;
    Renderer(silent)->m_Depth = 3;
    silent->set_receivesRaycasts(false);
    // A half turn about the vertical axis makes the image face away, so whether it is hit depends
    // on the ignoreReversed setting alone.
    turned->get_transform()->set_rotation(OrvexEngine::Quaternion::Euler(0, 180, 0));
    Renderer(turned)->m_Depth = 4;
    (void)undrawn; // depth -1: never drawn

    auto* pointer = static_cast<OrvexEngine::EventSystems::PointerEventInfo*>(
        Kestro::Object::New(Kestro::ClassOf<OrvexEngine::EventSystems::PointerEventInfo*>()));
    struct Case
    {
        float x, y;
        bool ignoreReversed;
        Strings expected;
    };
    // At 50, 50 the images overlap; at 150, 150 only the larger one, set to 200 by 200, is left.
    // The turned image comes first when reversed graphics count, because its depth of 4 is the
    // highest.
    const Case cases[] = {
        {50, 50, true, {"above", "below"}}, {50, 50, false, {"turned", "above", "below"}},
        {200, 150, true, {"below"}}, // the right edge is still on the screen
        {150, 150, true, {"below"}},        {201, 50, true, {}},
    };
    for (const Case& test : cases)
    {
        raycaster->set_ignoreReversedGraphics(test.ignoreReversed);
        pointer->m_Position = OrvexEngine::Vector2{test.x, test.y};
        // A new list for each case, so that hits of an earlier case are not counted again.
        Kestro::ListRef<UIRaycastHit> hits = Kestro::ListRef<UIRaycastHit>::New();
        raycaster->Raycast(pointer, hits);
        Strings names;
        for (std::int32_t i = 0; i < hits.Count(); ++i)
        {
            names.push_back(hits.GetAt(i).m_HitObject->get_name()->ToUTF8());
            // The index of a hit has to equal its place in the list, starting at 0.
            EXPECT_EQ(static_cast<float>(i), hits.GetAt(i).m_Index);
        }
        EXPECT_EQ(test.expected, names) << test.x << ", " << test.y;
    }
}
} // namespace CanvasGraphicsTests
