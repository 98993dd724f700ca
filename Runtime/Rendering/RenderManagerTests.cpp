/*
 * Exercises the render manager through real cameras, with recording steps standing in for culling
 * and drawing, so a test reads the order of work from a list of calls. Camera tests use the global
 * manager and must leave both of its lists empty, while the renderable and receiver tests build a
 * manager of their own. Changes in mid-pass are made from the duringRender hook or from an
 * overridden Cull. The lifetime test takes the global manager down and must make it again for the
 * tests that follow.
 */
#include "Runtime/Rendering/RenderManager.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/HaloManager.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/TextureAssets/RenderTargetServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RenderManagerTests
{
// Initialised with the other statics, so the environment is registered before the test runner
// starts.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

typedef std::vector<std::string> Names;

// Turns a list of instance IDs into camera names in list order. An ID that no longer leads to a
// camera shows up as "gone", so a stale entry fails the comparison visibly.
Names Filed(const RenderManager::CameraList& list)
{
    Names names;
    for (SInt32 id : list)
    {
        Camera* camera = CastObjectTo<Camera>(Object::IDToPointer(id));
        names.push_back(camera != nullptr ? CameraName(*camera) : "gone");
    }
    return names;
}

// The caller owns the texture and destroys it with DestroySingleObject, after the cameras that
// target it are gone.
RenderTexture* NewRenderTexture()
{
    return static_cast<RenderTexture*>(
        Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
}

class RenderManagerTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned, when its local TestCameras has already been
    // destroyed; an entry still filed here is a leftover that would reach the next test.
    void TearDown() override
    {
        // Every camera of a test leaves the manager with its game object.
        EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
        EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());
        // The current camera outlives a pass, and a later test expects to start with none.
        GetRenderManager().SetCurrentCameraID(0);
    }

    TestScreen m_Screen{800, 600};
    RecordingRenderSteps m_Steps;
};

TEST_F(RenderManagerTest, CamerasRenderByDepthThenInFilingOrder)
{
    TestCameras cameras;
    // Sorted by depth this gives D (-1), B (0), then A and C, which share depth 1 and keep the
    // order they were added in.
    Camera& a = cameras.Add("A", 1.0F);
    cameras.Add("B", 0.0F);
    cameras.Add("C", 1.0F);
    cameras.Add("D", -1.0F);
    EXPECT_EQ((Names{"D", "B", "A", "C"}), Filed(GetRenderManager().GetOnscreenCameras()));

    // Switching a camera off and on files it behind the others of its depth.
    a.SetEnabled(false);
    a.SetEnabled(true);
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ((Names{"D", "B", "C", "A"}), m_Steps.Rendered());
    // Culling and drawing alternate camera by camera; the cameras are not culled together up
    // front.
    EXPECT_EQ((Names{"cull D", "render D", "cull B", "render B", "cull C", "render C", "cull A", "render A"}),
              m_Steps.calls);
}

TEST_F(RenderManagerTest, TargetTextureCamerasRenderInTheOffscreenPass)
{
    RenderTexture* target = NewRenderTexture();
    {
        TestCameras cameras;
        // Depth orders cameras only within one list: "Screen" at -5 is still drawn after "Mirror"
        // at 10, because the off-screen pass is run first.
        Camera& onscreen = cameras.Add("Screen", -5.0F);
        cameras.Add("Mirror", 10.0F, target);
        EXPECT_EQ((Names{"Mirror"}), Filed(GetRenderManager().GetOffscreenCameras()));

        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ((Names{"Mirror", "Screen"}), m_Steps.Rendered());

        // A target set on an enabled on-screen camera moves it to the off-screen list.
        onscreen.SetTargetTexture(target);
        // The move sorts the camera by its depth in the new list, so -5 goes ahead of 10 although
        // it was filed later.
        EXPECT_EQ((Names{"Screen", "Mirror"}), Filed(GetRenderManager().GetOffscreenCameras()));
        EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
        onscreen.SetTargetTexture(nullptr);
        EXPECT_EQ((Names{"Screen"}), Filed(GetRenderManager().GetOnscreenCameras()));
    }
    // Destroyed only after the inner scope has ended and taken the cameras using it along.
    DestroySingleObject(target);
}

TEST_F(RenderManagerTest, FilingChangesDuringAPassWaitForItsEnd)
{
    TestCameras cameras;
    cameras.Add("First", 0.0F);
    Camera& late = cameras.Add("Late", 1.0F);
    Camera& early = cameras.Add("Early", 2.0F);
    // The pass therefore starts with "First" and "Early" filed and "Late" left out.
    late.SetEnabled(false);
    m_Steps.duringRender = [&](Camera& camera) {
        if (CameraName(camera) != "First")
            return;
        // Both changes are made while "First" is being drawn, so they are queued: "Late" has to
        // wait for the next pass even though its depth of 1 is still ahead.
        late.SetEnabled(true);
        early.SetEnabled(false);
        EXPECT_TRUE(GetRenderManager().IsInsideRender());
    };
    GetRenderManager().RenderCameras(0);
    // "Early" was still filed for this pass, but it is disabled now: neither culled nor drawn.
    EXPECT_EQ((Names{"cull First", "render First"}), m_Steps.calls);
    EXPECT_EQ((Names{"First", "Late"}), Filed(GetRenderManager().GetOnscreenCameras()));

    m_Steps.calls.clear();
    m_Steps.duringRender = nullptr;
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ((Names{"First", "Late"}), m_Steps.Rendered());
}

TEST_F(RenderManagerTest, ACameraSwitchedOffWhileCulledIsNotDrawn)
{
    // Logs the cull and then disables the camera, so the manager has to look at the camera's state
    // again between culling and drawing. The calls are read from this recorder, not from the
    // fixture's m_Steps.
    class OffWhenCulled : public RecordingRenderSteps
    {
    public:
        void Cull(Camera& camera, CullResults& results) override
        {
            RecordingRenderSteps::Cull(camera, results);
            camera.SetEnabled(false);
        }
    } steps;
    TestCameras cameras;
    cameras.Add("Shy");
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ((Names{"cull Shy"}), steps.calls);
    // The removal was queued during the cull and has been applied by the time the pass returns.
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
}

TEST_F(RenderManagerTest, OnlyDisplayZeroRenders)
{
    // Without a second display, a camera for display 1 switches itself off.
    {
        TestCameras cameras;
        Camera& second = cameras.Add("Second");
        // Disabled while its display changes, so that enabling it again is the moment the new
        // display is checked.
        second.SetEnabled(false);
        second.SetTargetDisplay(1);
        second.SetEnabled(true);
        EXPECT_FALSE(second.GetEnabled());
        EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
    }
    // With one, it stays filed but display 1 is never rendered.
    m_Screen.displayCount = 2;
    TestCameras cameras;
    cameras.Add("Main");
    Camera& second = cameras.Add("Second");
    second.SetEnabled(false);
    second.SetTargetDisplay(1);
    second.SetEnabled(true);
    EXPECT_TRUE(second.GetEnabled());
    // "Second" must be missing from both passes: display 0 skips it because it belongs to display
    // 1, and the pass for display 1 draws nothing.
    for (int display = 0; display < 2; ++display)
        GetRenderManager().RenderCameras(display);
    EXPECT_EQ((Names{"Main"}), m_Steps.Rendered());
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraHandsOverToTheFirstOnscreenOne)
{
    TestCameras cameras;
    Camera& a = cameras.Add("A", 0.0F);
    Camera& b = cameras.Add("B", 1.0F);
    GetRenderManager().RenderCameras(0);
    // "B" has the greater depth, so it was drawn last and stays current after the pass.
    EXPECT_EQ(b.GetInstanceID(), GetRenderManager().GetCurrentCameraID());
    b.SetEnabled(false);
    EXPECT_EQ(a.GetInstanceID(), GetRenderManager().GetCurrentCameraID());
    // With no on-screen camera left to take over, the current ID falls back to 0.
    a.SetEnabled(false);
    EXPECT_EQ(0, GetRenderManager().GetCurrentCameraID());
}

TEST_F(RenderManagerTest, RenderTargetServicesReportTheCurrentCamera)
{
    IRenderTargetServices* services = GetRenderTargetServices();
    ASSERT_NE(nullptr, services);
    CurrentCameraInfo info;
    // With no current camera the service returns false.
    EXPECT_FALSE(services->GetCurrentCamera(info));

    TestCameras cameras;
    Camera& camera = cameras.Add("Main");
    camera.SetNormalizedViewportRect(Rectf(0.25F, 0.0F, 0.5F, 1.0F));
    camera.SetHDR(true);
    m_Steps.duringRender = [&](Camera&) {
        ASSERT_TRUE(services->GetCurrentCamera(info));
        // On the 800 by 600 screen the rectangle starts at 0.25 * 800 = 200 and is 0.5 * 800 = 400
        // wide, at the full height of 600.
        EXPECT_EQ((RectInt{200, 0, 400, 600}), info.pixelRect);
        EXPECT_TRUE(info.viewportRectOnBack);
        EXPECT_TRUE(info.hdr);
    };
    GetRenderManager().RenderCameras(0);
    // Proves that the hook ran; without this the expectations inside it could be skipped
    // unnoticed.
    EXPECT_EQ(1u, m_Steps.Rendered().size());
    int width = 0, height = 0;
    EXPECT_TRUE(services->GetScreenSize(width, height));
    EXPECT_EQ(800, width);
    EXPECT_EQ(600, height);
}

TEST_F(RenderManagerTest, ScreenSizeChangesReachImplicitAspects)
{
    TestCameras cameras;
    Camera& implicit = cameras.Add("Implicit");
    Camera& fixed = cameras.Add("Fixed");
    // An aspect set explicitly is kept through later screen changes, while the other camera takes
    // width / height: 600 / 600 = 1, then 1200 / 600 = 2.
    fixed.SetAspect(1.0F);
    m_Screen.width = 600;
    m_Screen.height = 600;
    GetRenderManager().OnScreenSizeChanged();
    EXPECT_FLOAT_EQ(1.0F, implicit.GetAspect());
    m_Screen.width = 1200;
    GetRenderManager().OnScreenSizeChanged();
    EXPECT_FLOAT_EQ(2.0F, implicit.GetAspect());
    EXPECT_FLOAT_EQ(1.0F, fixed.GetAspect());
}

class RecordingRenderable : public Renderable
{
public:
    explicit RecordingRenderable(const char* name) : name(name) {}
    void AddRenderNode(void*, int) override {}
    void Render(CullResults&, ShaderPassContext&) override {}
    std::string name;
};

TEST(RenderManagerRenderablesTest, RenderablesKeepQueueThenInsertionOrder)
{
    // A separate manager starts with no renderables, so the halo manager's entry at 3000 does not
    // disturb the expected order.
    RenderManager manager;
    RecordingRenderable a("a"), b("b"), c("c");
    manager.AddRenderable(3000, &a);
    manager.AddRenderable(2000, &b);
    manager.AddRenderable(3000, &c);
    // Adding the same renderable to a queue again makes a second entry instead of replacing the
    // first.
    manager.AddRenderable(3000, &a);
    Names order;
    for (const auto& entry : manager.GetRenderables())
        order.push_back(std::to_string(entry.first) + " " + static_cast<RecordingRenderable*>(entry.second)->name);
    EXPECT_EQ((Names{"2000 b", "3000 a", "3000 c", "3000 a"}), order);
    // Both entries of "a" go in one call, which leaves "b" and "c".
    manager.RemoveRenderable(&a);
    EXPECT_EQ(2u, manager.GetRenderables().size());
}

TEST(RenderManagerLifetimeTest, TheManagerLivesWithTheGraphicsSettingsClass)
{
    // The class's callbacks made it, with the halo manager at queue 3000.
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    ASSERT_NE(nullptr, GetHaloManager());
    const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
    ASSERT_EQ(1u, renderables.count(3000));
    EXPECT_EQ(GetHaloManager(), renderables.find(3000)->second);

    // Taking the manager down also takes the halo manager and the render target services. Until it
    // is made again only GetRenderManagerPtr may be used, since GetRenderManager needs a manager
    // to exist.
    CleanupRenderManager();
    EXPECT_EQ(nullptr, GetRenderManagerPtr());
    EXPECT_EQ(nullptr, GetHaloManager());
    EXPECT_EQ(nullptr, GetRenderTargetServices());
    // Restores the global manager for the tests that run later in the same process.
    InitializeRenderManager();
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    EXPECT_EQ(GetHaloManager(), GetRenderManager().GetRenderables().find(3000)->second);
    EXPECT_NE(nullptr, GetRenderTargetServices());
}

// Logs its name before running onCall, so the log gives the order of the walk and any change made
// by onCall happens while the walk stands at this receiver. The log is held by reference and must
// outlive the receiver.
class Receiver : public RenderObjectReceiver
{
public:
    Receiver(const char* name, Names& log) : name(name), log(log) {}
    void OnRenderObject() override
    {
        log.push_back(name);
        if (onCall)
            onCall();
    }
    std::string name;
    Names& log;
    std::function<void()> onCall;
};

TEST(RenderManagerReceiversTest, ReceiversMayJoinAndLeaveDuringTheWalk)
{
    RenderManager manager;
    Names log;
    Receiver a("a", log), b("b", log), c("c", log), d("d", log);
    manager.AddOnRenderObject(a);
    manager.AddOnRenderObject(b);
    manager.AddOnRenderObject(c);
    // "a" removes "b" (not called any more) and adds "d" behind itself (called from the next walk on).
    a.onCall = [&] {
        manager.RemoveOnRenderObject(b);
        manager.AddOnRenderObject(d);
    };
    manager.InvokeOnRenderObject();
    EXPECT_EQ((Names{"a", "c"}), log);
    // Without the hook the second walk leaves the list alone and shows what the first one made of
    // it.
    a.onCall = nullptr;
    log.clear();
    manager.InvokeOnRenderObject();
    // "d" comes before "c" although it joined last: a receiver added during the walk goes directly
    // behind the one being called, not to the end.
    EXPECT_EQ((Names{"a", "d", "c"}), log);
}
} // namespace RenderManagerTests
