/*
 * Exercises the script-side culling group against the engine's cameras and group registry. The
 * first test gives a group spheres, a count, a target camera and a handler, then culls the camera
 * and checks both the events and the visibility queries. The second hands events straight to
 * SendEvents without a camera, and the third runs the finaliser in place of Dispose. Handlers
 * append to the shared string s_Heard, so it has to be cleared wherever a fresh run of events is
 * judged.
 */
#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingGroup.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace CullingGroupFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::BoundingSphere;
using ScriptEvent = OrvexEngine::CullingGroupEvent;
using ScriptGroup = OrvexEngine::CullingGroup;

// Folds the exception's class and message into one string, so a single comparison checks both; an
// empty string means the call raised nothing.
std::string Raised(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return "";
    return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
}

// What the handlers heard, as "index:previous>current" per event.
std::string s_Heard;

// Events are appended in the order they arrive, each with a leading space, so the expected strings
// check order as well as content.
void Hear(ScriptEvent event)
{
    s_Heard += " " + std::to_string(event.get_index()) + ":" + std::to_string(event.m_PrevState) + ">" +
               std::to_string(event.m_ThisState);
}

class CullingGroupFace : public ::testing::Test
{
protected:
    // The string is at namespace scope and outlives a test, so text left by one test would
    // otherwise show up in the next.
    void SetUp() override { s_Heard.clear(); }

    // A failed ASSERT here returns from this helper only; the calling test carries on with its own
    // expectations.
    void Cull(Camera& camera)
    {
        CullResults results;
        camera.Cull(results);
        ASSERT_TRUE(results.isValid);
    }

    // List order becomes array order, and that position is the index the events and IsVisible use.
    static Kestro::ArrayRef<BoundingSphere> Spheres(std::initializer_list<BoundingSphere> spheres)
    {
        Kestro::ArrayRef<BoundingSphere> array = Kestro::ArrayRef<BoundingSphere>::New(std::int32_t(spheres.size()));
        std::int32_t i = 0;
        for (const BoundingSphere& sphere : spheres)
            array.SetAt(i++, sphere);
        return array;
    }

    // Members are destroyed in reverse order, so the script runtime, declared first, outlasts the
    // scene and the cameras.
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    TestScreen m_Screen{200, 100};
    ScopedEmptyRendererScene m_Scene;
    TestCameras m_Cameras;
};
} // namespace CullingGroupFaceTests
using CullingGroupFaceTests::CullingGroupFace;

TEST_F(CullingGroupFace, TheTargetCamerasCullingReachesTheHandlerAndDisposeLeavesTheEngine)
{
    using namespace CullingGroupFaceTests;
    Camera& camera = m_Cameras.Add("eye");
    ScriptGroup* group = ScriptGroup::New();
    EXPECT_EQ(1, GetCullingGroupRegistry().GetCount());
    // In front of the camera, behind it, and in front but beyond the sphere count.
    Kestro::ArrayRef<BoundingSphere> spheres = Spheres({{{0, 0, 10}, 1}, {{0, 0, -10}, 1}, {{0, 0, 20}, 1}});
    group->SetBoundingSpheres(spheres);
    // The array holds three spheres but only the first two take part. The third lies in front of
    // the camera and would be heard if the count were ignored.
    group->SetBoundingSphereCount(2);
    group->set_targetCamera(static_cast<OrvexEngine::Camera*>(GetScriptingWrapper(&camera)));
    EXPECT_EQ(GetScriptingWrapper(&camera), group->get_targetCamera());
    group->set_onStateChanged(ScriptGroup::StateChanged::New([](ScriptEvent event) { Hear(event); }));

    Cull(camera);
    // Sphere 0 goes from state 0 to 128, visible in distance band 0. Sphere 1 is behind the
    // camera, keeps its state and so sends no event.
    EXPECT_EQ(" 0:0>128", s_Heard);
    EXPECT_TRUE(group->IsVisible(0));
    EXPECT_FALSE(group->IsVisible(1));
    // Index 2 exists in the array, so this shows that the limit is the sphere count and not the
    // array's length.
    EXPECT_EQ("IndexOutOfRangeException: Index was outside the bounds of the group.",
              Raised([&] { group->IsVisible(2); }));
    EXPECT_NE("", Raised([&] { group->SetBoundingSphereCount(4); }));

    // The group reads the script's array in place: moving a sphere moves what the camera sees.
    s_Heard.clear();
    spheres.SetAt(0, BoundingSphere{{0, 0, -10}, 1});
    spheres.SetAt(1, BoundingSphere{{0, 0, 10}, 1});
    Cull(camera);
    // The sphere that came into view is reported before the one that left it, although its index
    // is higher.
    EXPECT_EQ(" 1:0>128 0:128>0", s_Heard);

    // Distance bands count the thresholds a sphere is beyond; past the last it is invisible.
    Kestro::ArrayRef<float> distances = Kestro::ArrayRef<float>::New(1);
    distances.SetAt(0, 5.0F);
    group->SetBoundingDistances(distances);
    Cull(camera);
    // Sphere 1 sits at z 10, beyond the single threshold of 5, so its band is 1. That is past the
    // last band and makes it invisible although the camera faces it.
    EXPECT_EQ(1, group->GetDistance(1));
    EXPECT_FALSE(group->IsVisible(1));

    group->Dispose();
    EXPECT_EQ(0, GetCullingGroupRegistry().GetCount());
    EXPECT_EQ(nullptr, group->m_NativeRecord.m_Value);
    // The record is already null here, so a second Dispose passes quietly, while a query on the
    // same wrapper raises.
    group->Dispose();
    EXPECT_EQ("NullReferenceException: GetRef", Raised([&] { group->IsVisible(0); }));
    // Nothing is sent for a disposed group.
    s_Heard.clear();
    Cull(camera);
    EXPECT_EQ("", s_Heard);
}

TEST_F(CullingGroupFace, SendEventsCallsTheHandlerPerEventAndNothingWithoutOne)
{
    using namespace CullingGroupFaceTests;
    ScriptGroup* group = ScriptGroup::New();
    // The values are index, previous state and current state. The second event goes from 128,
    // visible in band 0, to 1, which is band 1 without the visible bit.
    ScriptEvent events[] = {{3, 0, 128}, {4, 128, 1}};
    const Kestro::IntPtr pointer{events};

    // No handler, or no events: nothing runs.
    ScriptGroup::SendEvents(group, pointer, 2);
    group->set_onStateChanged(ScriptGroup::StateChanged::New([](ScriptEvent event) { Hear(event); }));
    ScriptGroup::SendEvents(group, pointer, 0);
    ScriptGroup::SendEvents(group, pointer, -1);
    EXPECT_EQ("", s_Heard);
    ScriptGroup::SendEvents(group, pointer, 2);
    EXPECT_EQ(" 3:0>128 4:128>1", s_Heard);
    EXPECT_TRUE(events[0].get_hasBecomeVisible());
    EXPECT_TRUE(events[1].get_hasBecomeInvisible());
    EXPECT_EQ(1, events[1].get_currentDistance());

    EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object.",
              Raised([&] { ScriptGroup::SendEvents(nullptr, pointer, 2); }));
    // A handler that removes itself: the next event finds none and raises.
    s_Heard.clear();
    // Having no handler at the start is silent, but losing it between two events raises. Hearing
    // only the first event shows that the handler is looked up again for each one.
    group->set_onStateChanged(ScriptGroup::StateChanged::New([group](ScriptEvent event) {
        Hear(event);
        group->set_onStateChanged(ScriptGroup::StateChanged());
    }));
    EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object.",
              Raised([&] { ScriptGroup::SendEvents(group, pointer, 2); }));
    EXPECT_EQ(" 3:0>128", s_Heard);
    group->Dispose();
}

TEST_F(CullingGroupFace, AnUndisposedGroupLogsOnceAndIsDestroyedOnTheMainThreadNotTheFinalisers)
{
    using namespace CullingGroupFaceTests;
    Camera& camera = m_Cameras.Add("eye");
    ScriptGroup* group = ScriptGroup::New();
    group->SetBoundingSpheres(Spheres({{{0, 0, 10}, 1}}));
    group->set_targetCamera(static_cast<OrvexEngine::Camera*>(GetScriptingWrapper(&camera)));
    group->set_onStateChanged(ScriptGroup::StateChanged::New([](ScriptEvent event) { Hear(event); }));

    LogCapture log;
    log.ExpectError("Culling group was not disposed. You have to call Dispose explicitly from the main thread.");
    // Called by hand, the finaliser clears the wrapper's record at once, but the engine's group
    // waits in the main thread's queue.
    group->Finalize();
    EXPECT_EQ(nullptr, group->m_NativeRecord.m_Value);
    // The finaliser's thread left the engine's group alone: it is still registered until the main
    // thread runs its calls. A second finaliser run finds nothing to report.
    EXPECT_EQ(1, GetCullingGroupRegistry().GetCount());
    group->Finalize();
    RunMainThreadCalls(*GetMainThreadCallQueue());
    EXPECT_EQ(0, GetCullingGroupRegistry().GetCount());
    // The handler is still set and the sphere is in view, so silence here means that the engine no
    // longer knows the group.
    Cull(camera);
    EXPECT_EQ("", s_Heard);
}
