/*
 * Runs real frames through PlayerLoop and checks which stages ran, in what order and how often.
 * The fixture fills the callback table with recorders that append their names to the shared
 * s_Steps, and installs a hand-moved clock, a null device and an audio module that writes to the
 * same list, so one sequence covers them together. Tests mostly call RunFrameAfter, which empties
 * the list and runs one frame, then compare or count the names. The table, manager slots, device
 * and clock are process-wide, so SetUp installs them and TearDown restores or clears them.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/StreamedBundlePump.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Tools/ShaderPacker/ShaderPacker.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace PlayerLoopTests
{
// A namespace-scope initializer, so the call is made before main starts the tests.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
// Shared by the recorders as a global because the table's entries are plain function pointers:
// their lambdas can capture nothing, not even the fixture.
std::vector<std::string> s_Steps;
// -1 means that no frame has reached its end since SetUp, which keeps that case apart from a frame
// that ran 0 fixed steps.
int s_FixedStepsAtFrameEnd = -1;
// Carries the shader's ID into a captureless beforeUpdate lambda, which could not reach a local of
// the test.
SInt32 s_QueuedShaderID = 0;

// The end-of-frame entry, before the frame is presented (which zeroes the timings).
void RecordFrameEnd()
{
    // SetUp puts this function in place of the plain endOfFrame recorder, so it has to log the
    // same name itself for the order checks to hold.
    s_Steps.push_back("endOfFrame");
    s_FixedStepsAtFrameEnd = GetPlayerLoopTimings().fixedUpdateCount;
}

// Matches by substring, so a logged line counts even when the logger puts more text around the
// message.
size_t CountLogged(const LogCapture& log, const std::string& text)
{
    const std::vector<LogCapture::Entry> entries = log.Entries();
    return std::count_if(entries.begin(), entries.end(),
                         [&](const LogCapture::Entry& entry) { return entry.message.find(text) != std::string::npos; });
}
double s_Now = 0.0;
// The time stands still while a frame runs; it moves between frames, when RunFrameAfter adds to
// s_Now. Step counts therefore do not depend on how fast the machine is.
double ReadTestClock()
{
    return s_Now;
}

// A null device whose state the test sets: invalid, and whether recovery works.
class ControlledDevice : public GfxDeviceNull
{
public:
    bool IsValidState() override { return m_Valid; }
    // The answer is also stored as the device's state, so a later IsValidState in the same frame
    // agrees with it. With m_Recovers false the device stays lost and the next frame has to try
    // again.
    bool HandleInvalidState() override
    {
        ++m_RecoveryAttempts;
        m_Valid = m_Recovers;
        return m_Recovers;
    }
    void PresentFrame(int value) override
    {
        ++m_Presents;
        GfxDeviceNull::PresentFrame(value);
    }

    // Valid from the start, so tests that are not about a lost device draw without setting
    // anything.
    bool m_Valid = true;
    bool m_Recovers = false;
    int m_RecoveryAttempts = 0;
    int m_Presents = 0;
};

// An audio module recording its frame steps beside the table's.
struct RecordingAudio : IAudio
{
    void FixedUpdate() override { s_Steps.push_back("audioFixedUpdate"); }
    void Update() override { s_Steps.push_back("audioUpdate"); }
    // Logged under a name that differs from the method's: "audioLateUpdate" in an expected order
    // means this call.
    void PauseVideoTextures() override { s_Steps.push_back("audioLateUpdate"); }
};

// Fills every entry of the table with a recorder of its own name.
#define PLAYER_LOOP_RECORDER(entry) [] { s_Steps.push_back(#entry); }
// Stringizes its argument and adds the display number, so imguiRepaint called with 0 logs
// "imguiRepaint(0)". The argument is only text and need not name anything declared, which is what
// lets director2 and its like be passed to the recorder macros.
#define PLAYER_LOOP_DISPLAY_RECORDER(entry) \
    [](int display) { s_Steps.push_back(std::string(#entry) + "(" + std::to_string(display) + ")"); }

// An entry left out here would stay as the table had it and go unseen by the order check, so a new
// entry of the table needs a line here and, if a normal frame calls it, a place in the expected
// list.
void FillRecorders(PlayerLoopCallbacks& table)
{
    table.beforeUpdate = PLAYER_LOOP_RECORDER(beforeUpdate);
    table.afterUpdate = PLAYER_LOOP_RECORDER(afterUpdate);
    table.physicsFixedSimulate = PLAYER_LOOP_RECORDER(physicsFixedSimulate);
    table.physicsAfterFixedSteps = PLAYER_LOOP_RECORDER(physicsAfterFixedSteps);
    table.physicsWhileTimePaused = PLAYER_LOOP_RECORDER(physicsWhileTimePaused);
    table.physicsBeforeRendering = PLAYER_LOOP_RECORDER(physicsBeforeRendering);
    table.physicsFirstFixedStep = PLAYER_LOOP_RECORDER(physicsFirstFixedStep);
    table.physics2DAfterFixedSteps = PLAYER_LOOP_RECORDER(physics2DAfterFixedSteps);
    table.physics2DFixedSimulate = PLAYER_LOOP_RECORDER(physics2DFixedSimulate);
    table.animationUpdateSecondary = PLAYER_LOOP_RECORDER(animationUpdateSecondary);
    table.animationUpdate = PLAYER_LOOP_RECORDER(animationUpdate);
    table.canvasBeforeJobSync = PLAYER_LOOP_RECORDER(canvasBeforeJobSync);
    table.canvasAfterJobSync = PLAYER_LOOP_RECORDER(canvasAfterJobSync);
    table.canvasRenderOverlays = PLAYER_LOOP_DISPLAY_RECORDER(canvasRenderOverlays);
    table.canvasUpdateAll = PLAYER_LOOP_RECORDER(canvasUpdateAll);
    table.canvasRenderForCamera = PLAYER_LOOP_DISPLAY_RECORDER(canvasRenderForCamera);
    table.canvasWillRender = PLAYER_LOOP_RECORDER(canvasWillRender);
    table.frameStartSecond = PLAYER_LOOP_RECORDER(frameStartSecond);
    table.frameStart = PLAYER_LOOP_RECORDER(frameStart);
    table.textRenderingUpdate = PLAYER_LOOP_RECORDER(textRenderingUpdate);
    table.beforeLateUpdate = PLAYER_LOOP_RECORDER(beforeLateUpdate);
    table.beforeRendererUpdate = PLAYER_LOOP_RECORDER(beforeRendererUpdate);
    table.afterAudioUpdate = PLAYER_LOOP_RECORDER(afterAudioUpdate);
    // The number in the recorded name is not the array index: slot 0 logs director2, 1 logs
    // director5, 2 logs director0 and 5 logs director1, while 3, 4 and 6 match. Expected lists use
    // the logged names, so "director0" there means directorStage[2].
    table.directorStage[0] = PLAYER_LOOP_RECORDER(director2);
    table.directorStage[1] = PLAYER_LOOP_RECORDER(director5);
    table.directorStage[2] = PLAYER_LOOP_RECORDER(director0);
    table.directorStage[3] = PLAYER_LOOP_RECORDER(director3);
    table.directorStage[4] = PLAYER_LOOP_RECORDER(director4);
    table.directorStage[5] = PLAYER_LOOP_RECORDER(director1);
    table.directorStage[6] = PLAYER_LOOP_RECORDER(director6);
    table.directorPrepareFrame = PLAYER_LOOP_RECORDER(directorPrepareFrame);
    table.directorFixedStep = PLAYER_LOOP_RECORDER(directorFixedStep);
    table.windUpdate = PLAYER_LOOP_RECORDER(windUpdate);
    table.giUpdate = PLAYER_LOOP_RECORDER(giUpdate);
    table.earlyFrame = PLAYER_LOOP_RECORDER(earlyFrame);
    table.earlyFrameSecond = PLAYER_LOOP_RECORDER(earlyFrameSecond);
    table.afterNetworkUpdate = PLAYER_LOOP_RECORDER(afterNetworkUpdate);
    table.fixedBeforePhysics = PLAYER_LOOP_RECORDER(fixedBeforePhysics);
    table.afterLateUpdate = PLAYER_LOOP_RECORDER(afterLateUpdate);
    table.loopEntered = PLAYER_LOOP_RECORDER(loopEntered);
    table.afterLateUpdateSecond = PLAYER_LOOP_RECORDER(afterLateUpdateSecond);
    table.endOfFrame = PLAYER_LOOP_RECORDER(endOfFrame);
    table.imguiRepaint = PLAYER_LOOP_DISPLAY_RECORDER(imguiRepaint);
    table.imguiProcessEvents = PLAYER_LOOP_RECORDER(imguiProcessEvents);
}

// A frame with the whole table recorded, a time manager on a test clock, the behaviour lists,
// the delayed calls and a controllable null device.
class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Steps.clear();
        s_Now = 100.0;
        // Installed before the time manager is produced and reset, so the manager starts from the
        // test's 100.0 and not from real time.
        TimeManager::SetRealtimeClock(&ReadTestClock);
        InitializeBehaviourManagers();
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->ResetTime(true);
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        m_Device = new ControlledDevice();
        SetGfxDevice(m_Device);
        // Copied before FillRecorders overwrites the table; TearDown writes this copy back, which
        // also undoes entries a single test replaced.
        m_Saved = GetPlayerLoopCallbacks();
        FillRecorders(GetPlayerLoopCallbacks());
        // Must follow FillRecorders, which would otherwise put the plain recorder back and leave
        // s_FixedStepsAtFrameEnd at -1.
        GetPlayerLoopCallbacks().endOfFrame = &RecordFrameEnd;
        s_FixedStepsAtFrameEnd = -1;
        // The flags outlive a test. One left set by an earlier frame would make
        // PresentFrameIfNeeded(false) present nothing.
        ClearFramePresentationFlags();
        SetIAudio(&m_Audio);
        // The pump has a slot of its own outside the callback table, so FillRecorders does not
        // cover it and TearDown clears it separately.
        SetStreamedBundlePump([] { s_Steps.push_back("streamedBundles"); });
    }
    void TearDown() override
    {
        // m_Audio is a member of the fixture and dies with it, so the global pointer to it has to
        // go first.
        SetIAudio(nullptr);
        SetStreamedBundlePump(nullptr);
        GetPlayerLoopCallbacks() = m_Saved;
        // The device is detached before it is deleted, so the global does not point at freed
        // memory. The fixture made the device and deletes it.
        SetGfxDevice(nullptr);
        delete m_Device;
        // Slot first, object second, here and for the time manager: the table then holds no
        // pointer to a destroyed manager.
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        // The lists belong to the process (the class registration made them): later tests find
        // fresh, empty ones rather than none.
        InitializeBehaviourManagers();
        TimeManager::SetRealtimeClock(nullptr);
    }

    // Runs one frame after the clock moved by the seconds, its steps recorded afresh.
    void RunFrameAfter(double seconds)
    {
        // Clearing the list here means that s_Steps describes the latest frame alone. Tests that
        // need a result from an earlier frame have to read it before the next call.
        s_Now += seconds;
        s_Steps.clear();
        PlayerLoop(false, true, nullptr);
    }

    PlayerLoopCallbacks m_Saved = {};
    TimeManager* m_Time = nullptr;
    Object* m_Calls = nullptr;
    ControlledDevice* m_Device = nullptr;
    RecordingAudio m_Audio;
};

TEST_F(PlayerLoopTest, AFrameCallsTheTableInTheFramesOrder)
{
    // The first frame after a reset advances no time; the second grants one 0.02 s fixed step.
    RunFrameAfter(0.0);
    RunFrameAfter(0.021);
    // Compared as a whole list, so a missing, extra or moved call fails. canvasUpdateAll and
    // animationUpdate are expected twice, at different points of the frame.
    // animationUpdateSecondary and physicsWhileTimePaused have recorders too but are absent, so
    // the check also proves that this frame does not call them.
    const std::vector<std::string> expected = {
        "frameStart", "frameStartSecond", "loopEntered", "earlyFrame", "earlyFrameSecond", "streamedBundles",
        "textRenderingUpdate", "canvasUpdateAll", "directorPrepareFrame",
        // One fixed step.
        "directorFixedStep", "physicsFirstFixedStep", "audioFixedUpdate", "director0", "animationUpdate",
        "fixedBeforePhysics", "physicsFixedSimulate", "physics2DFixedSimulate", "director1",
        // After the fixed steps, Update and LateUpdate.
        "physicsAfterFixedSteps", "physics2DAfterFixedSteps", "imguiProcessEvents", "beforeUpdate", "windUpdate",
        "director2", "afterUpdate", "director3", "animationUpdate", "director4", "afterNetworkUpdate",
        "beforeLateUpdate", "afterLateUpdate", "afterLateUpdateSecond", "director5",
        // Canvases, rendering and the frame's end.
        "canvasUpdateAll", "canvasRenderForCamera(0)", "canvasWillRender", "audioUpdate", "afterAudioUpdate",
        "physicsBeforeRendering", "beforeRendererUpdate", "giUpdate", "audioLateUpdate", "director6",
        "canvasBeforeJobSync", "canvasAfterJobSync", "canvasRenderOverlays(0)", "imguiRepaint(0)", "endOfFrame"};
    EXPECT_EQ(expected, s_Steps);
    EXPECT_EQ(1, s_FixedStepsAtFrameEnd);
}

TEST_F(PlayerLoopTest, CamerasRenderOffscreenFirstThenOnTheirDisplayBeforeItsOverlays)
{
    ASSERT_NE(nullptr, GetRenderManagerPtr());
    TestScreen screen(800, 600, 2);
    RecordingRenderSteps steps;
    // Puts camera renders into the same list as the table's entries, so their positions can be
    // compared directly.
    steps.duringRender = [](Camera& camera) { s_Steps.push_back("render " + CameraName(camera)); };
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    {
        // The scope ends the cameras before the render texture that one of them targets is
        // destroyed.
        TestCameras cameras;
        cameras.Add("Main", 0.0F);
        // Added after Main, yet expected to render before it: the target texture decides, not the
        // order of adding.
        cameras.Add("Offscreen", 5.0F, target);
        cameras.Add("SecondDisplay", -1.0F).SetTargetDisplay(1);
        RunFrameAfter(0.0);
    }
    DestroySingleObject(target);
    // A step that did not run gets the position s_Steps.size(). A missing offscreen render thus
    // fails the ASSERT_LT below, and a missing Main render fails the later "+ 1" comparison, as
    // nothing can lie beyond the end.
    const auto at = [](const char* step) { return std::find(s_Steps.begin(), s_Steps.end(), step) - s_Steps.begin(); };
    ASSERT_LT(at("render Offscreen"), at("render Main"));
    EXPECT_LT(at("canvasAfterJobSync"), at("render Offscreen"));
    EXPECT_EQ(at("render Main") + 1, at("canvasRenderOverlays(0)"));
    EXPECT_EQ(at("canvasRenderOverlays(0)") + 1, at("imguiRepaint(0)"));
    // The camera aimed at display 1 must not fall back to display 0, and that display must get no
    // GUI pass in this setup.
    EXPECT_EQ(0, std::count(s_Steps.begin(), s_Steps.end(), "render SecondDisplay"));
    EXPECT_EQ(0, std::count(s_Steps.begin(), s_Steps.end(), "imguiRepaint(1)"));
    // The cameras of this test are gone, while the render manager is shared with the tests that
    // follow.
    GetRenderManager().SetCurrentCameraID(0);
}

TEST_F(PlayerLoopTest, EachFrameStartsWithTheInvisibleRenderersAndEndsWithoutTheIntermediateOnes)
{
    RendererScene& scene = GetRendererScene();
    ScopedEmptyRendererScene emptyScene;
    TestBoxRenderer box(Vector3f(0.0F, 0.0F, 10.0F));
    box.handle = scene.AddRenderer(box);
    // Seen in this frame (as a camera's culling reports it), then in no frame after.
    scene.OnVisibleNodes(&box.handle, 1);
    RendererScene::AddIntermediateNode(scene.GetIntermediateRenderers(), *new TestBoxRenderer(Vector3f::zero));
    RunFrameAfter(0.0);
    EXPECT_EQ(0, scene.GetIntermediateRenderers().GetCount());
    // The box was reported visible just before this frame, so it is not yet told otherwise. The
    // next frame starts with no camera having seen it in between, and the count becomes 1.
    EXPECT_EQ(0, box.becameInvisible);
    RunFrameAfter(0.02);
    EXPECT_EQ(1, box.becameInvisible);
    // A frame that does not render leaves the visibility bookkeeping alone, but its per-frame
    // draws (the scene's and each camera's) go, and dirty bounds are refreshed.
    scene.OnVisibleNodes(&box.handle, 1);
    {
        TestCameras cameras;
        Camera& camera = cameras.Add("Main");
        // Rendering is off in all three passes; noGraphics is switched on for the middle one and
        // off again, to show that the cleanup does not depend on it. The draws and the dirty
        // bounds are set up afresh in each pass because the previous frame used them up.
        for (bool noGraphics : {false, true, false})
        {
            RendererScene::AddIntermediateNode(scene.GetIntermediateRenderers(), *new TestBoxRenderer(Vector3f::zero));
            RendererScene::AddIntermediateNode(camera.GetIntermediateRenderers(), *new TestBoxRenderer(Vector3f::zero));
            scene.MarkBoundsDirty(box.handle);
            PlayerLoop(noGraphics, false, nullptr);
            EXPECT_EQ(0, scene.GetIntermediateRenderers().GetCount()) << noGraphics;
            EXPECT_EQ(0, camera.GetIntermediateRenderers().GetCount()) << noGraphics;
            EXPECT_EQ(0, scene.GetDirtyBoundsCount()) << noGraphics;
        }
    }
    // Still 1 after three more frames, although the box was marked visible before them: frames
    // without rendering do not take the step that would have raised it to 2.
    EXPECT_EQ(1, box.becameInvisible);
    // The scene refers to box, a local, so it has to let go before box is destroyed at the end of
    // the test.
    scene.Clear();
}

TEST_F(PlayerLoopTest, FixedStepsFollowTheTimeAndAPausedClockCallsThePausedPhysics)
{
    struct Case
    {
        float timeScale;
        double seconds;
        int fixedSteps;
        bool pausedPhysics;
    };
    // With steps of 0.02 s, 0.001 s is too short for one, and 0.061 s holds three (0.06) with
    // 0.001 left over. In the last row 0.1 s would hold five, but a time scale of 0 turns it into
    // no game time, so no step is due and the paused entry runs instead.
    const Case cases[] = {
        {1.0F, 0.001, 0, false}, // no step granted: Update and LateUpdate still run
        {1.0F, 0.061, 3, false},
        {0.0F, 0.1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        m_Time->ResetTime(true);
        m_Time->SetTimeScale(c.timeScale);
        // After a reset the first frame advances nothing and the second the default step.
        RunFrameAfter(0.0);
        RunFrameAfter(0.0);
        // The checks below see this third frame alone: the list was cleared again and the step
        // count overwritten at the frame's end.
        RunFrameAfter(c.seconds);
        EXPECT_EQ(c.fixedSteps, s_FixedStepsAtFrameEnd);
        EXPECT_EQ(c.fixedSteps, std::count(s_Steps.begin(), s_Steps.end(), "physicsFixedSimulate"));
        // Runs once per frame that has fixed steps, not once per step: three steps still give 1,
        // and none gives 0.
        EXPECT_EQ(c.fixedSteps > 0 ? 1 : 0, std::count(s_Steps.begin(), s_Steps.end(), "physicsFirstFixedStep"));
        EXPECT_EQ(c.pausedPhysics, std::count(s_Steps.begin(), s_Steps.end(), "physicsWhileTimePaused") == 1);
        // director2 and director5 are logged around Update and LateUpdate, so a count of 1 shows
        // that those parts ran once whether the frame had zero or three fixed steps.
        EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "director2"));
        EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "director5"));
    }
}

// Takes the place of the beforeUpdate recorder, so it logs that name itself. The inner PlayerLoop
// returns at the guard before it reaches beforeUpdate, which is why this does not recurse without
// end.
void RunFrameInsideFrame()
{
    s_Steps.push_back("beforeUpdate");
    PlayerLoop(false, true, nullptr);
}

TEST_F(PlayerLoopTest, AFrameInsideAFrameLogsTheErrorAndRunsNothingNested)
{
    GetPlayerLoopCallbacks().beforeUpdate = &RunFrameInsideFrame;
    {
        LogCapture log;
        log.ExpectError("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                        "recursively. Please contact Customer Support with a sample project so that we can reproduce "
                        "the problem and troubleshoot it.");
        RunFrameAfter(0.0);
    }
    // The nested call reaches the guard (its frame start entries) and stops; the outer frame ends.
    EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "loopEntered"));
    // frameStart runs ahead of the guard and loopEntered behind it, so the nested call adds to the
    // first count and not to the second.
    EXPECT_EQ(2, std::count(s_Steps.begin(), s_Steps.end(), "frameStart"));
    EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "endOfFrame"));
    // The guard was cleared: the next frame runs.
    GetPlayerLoopCallbacks().beforeUpdate = nullptr;
    RunFrameAfter(0.0);
    EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "loopEntered"));
}

void ThrowFromUpdate()
{
    throw std::runtime_error("stage failed");
}

TEST_F(PlayerLoopTest, AStageThatThrowsLeavesTheFrameAndClearsTheGuard)
{
    GetPlayerLoopCallbacks().beforeUpdate = &ThrowFromUpdate;
    // Cleared by hand because the frame is started directly, inside EXPECT_THROW, and not through
    // RunFrameAfter.
    s_Steps.clear();
    EXPECT_THROW(PlayerLoop(false, true, nullptr), std::runtime_error);
    EXPECT_EQ(0, std::count(s_Steps.begin(), s_Steps.end(), "endOfFrame"));
    GetPlayerLoopCallbacks().beforeUpdate = nullptr;
    RunFrameAfter(0.0);
    // Reaching the frame's end proves that the guard was released. Had it stayed set, this call
    // would have returned early and the count would be 0.
    EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "endOfFrame"));
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsDrawingButTheFramesEndStillRuns)
{
    // m_Recovers is still false, so the frame asks for recovery once, is refused and gives up
    // drawing.
    m_Device->m_Valid = false;
    {
        LogCapture log;
        RunFrameAfter(0.0);
        EXPECT_EQ(1U, CountLogged(log, "Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    }
    EXPECT_EQ(1, m_Device->m_RecoveryAttempts);
    EXPECT_EQ(0, std::count(s_Steps.begin(), s_Steps.end(), "physicsBeforeRendering"));
    EXPECT_EQ(0, std::count(s_Steps.begin(), s_Steps.end(), "imguiRepaint(0)"));
    EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "endOfFrame"));
    EXPECT_FALSE(IsFrameRendered());

    // A device that recovers draws the same frame.
    m_Device->m_Recovers = true;
    // The device is still invalid when this frame begins; HandleInvalidState makes it valid during
    // the frame, which then goes on to draw.
    RunFrameAfter(0.0);
    EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "imguiRepaint(0)"));
}

// A shader asset as the data builder writes it, loaded as the player loads it.
Shader* LoadPackedShader(const std::string& source)
{
    // Packs the source, writes the resulting asset to bytes and reads those into a second object,
    // so the shader under test holds what survives serialization. The caller owns the result and
    // has to destroy it.
    PackedShader packed;
    ShaderPackProblem problem;
    EXPECT_TRUE(PackShaderSource(source, packed, problem)) << problem.message;
    Shader* built = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    built->SetScriptTextForShader(CoreString(packed.text.c_str(), packed.text.size()));
    built->SetStoredSubProgramData(packed.compressed, packed.decompressedSize, false);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*built, bytes, 0);
    // The builder's object is gone before the bytes are read, so the loaded shader cannot lean on
    // it.
    DestroySingleObject(built);
    Shader* loaded =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectFromLoadingThread));
    ReadObjectFromVector(*loaded, bytes, 0);
    // Follows the two phases of a player load, in order: first the loading-thread part, then
    // PostLoad.
    loaded->PostLoadOnLoadingThread();
    loaded->PostLoad(0);
    return loaded;
}

// A shader that pass application queued because its programs failed on the device is retired at
// the frame's end, in the frame that queued it; a frame without graphics retires it too.
TEST_F(PlayerLoopTest, ShadersQueuedDuringAFrameAreRetiredAtItsEnd)
{
    const std::string text =
        "Shader \"Pending\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3\" { \"a\" } } "
        "Program \"fp\" { SubProgram \"gles3\" { \"a\" } } } } }";
    for (bool noGraphics : {false, true})
    {
        SCOPED_TRACE(noGraphics);
        Shader* shader = LoadPackedShader(text);
        // Supported at first, so the EXPECT_FALSE after the frame can be put down to the queueing.
        ASSERT_TRUE(shader->IsSupported());
        // Looks the shader up by ID while the frame runs, so an ID with no live object queues
        // nothing. s_QueuedShaderID is set after this assignment but before PlayerLoop, which is
        // when the lambda is called.
        GetPlayerLoopCallbacks().beforeUpdate = [] {
            s_Steps.push_back("beforeUpdate");
            if (Shader* queued = static_cast<Shader*>(Object::IDToPointer(s_QueuedShaderID)))
                Shader::QueueForErrorShader(queued);
        };
        s_QueuedShaderID = shader->GetInstanceID();
        s_Steps.clear();
        PlayerLoop(noGraphics, true, nullptr);
        // Makes sure the shader really was queued in this round, including the one without
        // graphics.
        EXPECT_EQ(1, std::count(s_Steps.begin(), s_Steps.end(), "beforeUpdate"));
        EXPECT_FALSE(shader->IsSupported());
        EXPECT_EQ(Shader::GetDefaultRuntimeShader(), shader->GetRuntimeShader());
        // A retired shader cannot show the change a second time, so the next round loads a new
        // one.
        DestroySingleObject(shader);
    }
}

TEST_F(PlayerLoopTest, APresentedFrameZeroesTheTimingsAndModeZeroPresentsOnlyOnceUntilTheFlagsClear)
{
    // A nonzero value is planted so that the 0 read after presenting proves a reset.
    GetPlayerLoopTimings().behaviourTime = 5;
    PresentFrameIfNeeded(false);
    EXPECT_EQ(1, m_Device->m_Presents);
    EXPECT_EQ(0U, GetPlayerLoopTimings().behaviourTime);
    PresentFrameIfNeeded(false);
    EXPECT_EQ(1, m_Device->m_Presents);
    PresentFrameIfNeeded(true);
    // True ignores the flag the first present left behind. Over the whole test the device counts
    // 1, 1, 2 and 3 presents.
    EXPECT_EQ(2, m_Device->m_Presents);
    // A resolution change clears the flags: mode 0 presents again.
    ClearFramePresentationFlags();
    PresentFrameIfNeeded(false);
    EXPECT_EQ(3, m_Device->m_Presents);
}
} // namespace PlayerLoopTests
