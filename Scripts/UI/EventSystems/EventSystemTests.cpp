/*
 * Tests the event system through recorders, listed raycasters and test modules that stand in for
 * real UI. Recorders and modules write lines such as "a:Select" to a shared log, and TakeLog
 * returns and empties it, so each expectation covers only what happened since the previous call.
 * The three tests cover the selection events, the order of hits, and the choice of module over
 * several frames. They depend on the fixture's event system being the current one.
 */
#include "Scripts/UI/EventSystems/EventSystem.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EventSystemTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Camera;
using OrvexEngine::GameObject;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::RaycasterBase;
using OrvexEngine::EventSystems::SystemEventInfo;
using OrvexEngine::EventSystems::UIRaycastHit;
using UITestScripts::ListedRaycaster;
using Strings = std::vector<std::string>;

// Selects another object from inside its select handler.
struct Reselector : UITestScripts::SelectRecorder
{
    GameObject* m_Other;
    // Runs while the outer SetSelection is still sending Select, so the call below meets the
    // raised flag and is refused. Recording comes first to show that the event itself arrived.
    void OnSelect(SystemEventInfo* info)
    {
        Record("Select", info);
        EventSystem::get_current()->SetSelection(m_Other);
    }
};
KESTRO_CLASS(Reselector, UITestScripts::RecorderBase, MonoTest::kTestImage, "EventSystemTests", "Reselector")
{
    c.Implements<OrvexEngine::EventSystems::ISelectReceiver>();
    c.Field("m_Other", &Reselector::m_Other);
    c.Method<&Reselector::OnSelect>("OnSelect", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

// Gives each test a fresh event system on an object named "events", the name that the module test
// expects as the prefix of its log lines.
class Events : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        m_Events = Add<EventSystem>(Make("events"));
    }

    Camera* MakeCamera(const char* name, float depth)
    {
        Camera* camera = Add<Camera>(Make(name));
        UITestSupport::s_CameraDepths[camera->GetInstanceID()] = depth;
        return camera;
    }

    // Raycasters made without a sort order share the lowest priority, so they tie on it and only
    // those given a number stand out.
    ListedRaycaster* MakeRaycaster(const char* name, Camera* camera,
                                   std::int32_t sortOrder = RaycasterBase::kLowestPriority)
    {
        auto* raycaster = Add<ListedRaycaster>(Make(name));
        raycaster->m_Camera = camera;
        raycaster->m_SortOrder = sortOrder;
        return raycaster;
    }

    EventSystem* m_Events = nullptr;
};

TEST_F(Events, SelectionSendsDeselectThenSelectAndRefusesAChangeDuringOne)
{
    EXPECT_EQ(m_Events, EventSystem::get_current());
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    Add<UITestScripts::Recorder>(a);
    Add<UITestScripts::Recorder>(b);

    m_Events->SetSelection(a);
    EXPECT_EQ((Strings{"a:Select"}), TakeLog());
    m_Events->SetSelection(a);
    // Selecting the object that is already selected must send nothing, not a Deselect and Select
    // pair.
    EXPECT_TRUE(TakeLog().empty());
    m_Events->SetSelection(b);
    EXPECT_EQ((Strings{"a:Deselect", "b:Select"}), TakeLog());
    m_Events->SetSelection(nullptr);
    EXPECT_EQ((Strings{"b:Deselect"}), TakeLog());
    EXPECT_EQ(nullptr, m_Events->get_selectedObject());

    // The payload's selection goes through the event system too.
    SystemEventInfo* info = SystemEventInfo::New(m_Events);
    info->set_selectedObject(a);
    EXPECT_EQ(a, info->get_selectedObject());
    // Discards the event sent by the payload's setter, so that the log checked after the refused
    // change starts with the Deselect of a.
    TakeLog();

    GameObject* c = Make("c");
    auto* reselector = Add<Reselector>(c);
    reselector->m_Other = b;
    {
        LogCapture log;
        log.ExpectError("Attempting to select b while another object is being selected already.");
        // Selecting c sends Deselect to a, makes c the selection and sends it Select; its handler
        // then asks for b and gets only the logged error.
        m_Events->SetSelection(c);
    }
    EXPECT_EQ((Strings{"a:Deselect", "c:Select"}), TakeLog());
    // The refused request leaves no trace: b received no event, c stays selected, and the flag is
    // lowered by the outer call once it finishes.
    EXPECT_EQ(c, m_Events->get_selectedObject());
    EXPECT_FALSE(m_Events->get_isSelecting());
}

TEST_F(Events, HitsOrderByCameraPriorityLayerOrderDepthDistanceAndIndex)
{
    Camera* near = MakeCamera("near camera", 1.0F);
    Camera* far = MakeCamera("far camera", 0.0F);
    // Has the same depth as the near camera, so front and urgent tie on depth and their sort order
    // priorities decide: 5 against the lowest.
    Camera* same = MakeCamera("same depth camera", 1.0F);
    ListedRaycaster* front = MakeRaycaster("front", near);
    ListedRaycaster* back = MakeRaycaster("back", far);
    ListedRaycaster* urgent = MakeRaycaster("urgent", same, 5);
    // Without a camera the depth step is skipped, and priority 1 beats the lowest although front's
    // camera has the greater depth.
    ListedRaycaster* noCamera = MakeRaycaster("no camera", nullptr, 1);
    UITestSupport::s_LayerValues[7] = 1;
    UITestSupport::s_LayerValues[3] = 2;

    // Leaves layer, sorting order and depth at zero, so each case below differs only in what it
    // names. The favoured hit is often given the worse distance or index to prove that the earlier
    // criterion outranks them.
    auto hit = [](ListedRaycaster* raycaster, float distance, float index) {
        UIRaycastHit h{};
        h.m_Raycaster = raycaster;
        h.m_Distance = distance;
        h.m_Index = index;
        return h;
    };
    struct Case
    {
        const char* what;
        UIRaycastHit a;
        UIRaycastHit b;
        int expected;
    };
    UIRaycastHit layered = hit(front, 50, 1);
    layered.m_SortingLayer = 3;
    UIRaycastHit ordered = hit(front, 50, 1);
    ordered.m_SortingOrder = 2;
    UIRaycastHit deeper = hit(front, 50, 1);
    deeper.m_Depth = 4;
    const Case cases[] = {
        {"greater camera depth first, however far", hit(front, 100, 0), hit(back, 1, 1), -1},
        {"lesser camera depth second", hit(back, 1, 0), hit(front, 100, 1), 1},
        {"equal depths: greater sort order priority first", hit(urgent, 100, 0), hit(front, 1, 1), -1},
        {"a raycaster without camera goes by priority", hit(noCamera, 100, 0), hit(front, 1, 1), -1},
        {"same raycaster: greater layer value first", layered, hit(front, 1, 0), -1},
        {"same raycaster: greater sorting order first", ordered, hit(front, 1, 0), -1},
        {"same raycaster: greater depth first", deeper, hit(front, 1, 0), -1},
        {"same raycaster: nearer first", hit(front, 1, 5), hit(front, 2, 0), -1},
        {"same raycaster: earlier index first", hit(front, 2, 0), hit(front, 2, 1), -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, EventSystem::CompareHits(c.a, c.b)) << c.what;
        // Swapping the hits must flip the sign. A sort needs this to be consistent, and it also
        // runs the opposite branch of each criterion.
        EXPECT_EQ(-c.expected, EventSystem::CompareHits(c.b, c.a)) << c.what;
    }

    // RaycastAll asks every enabled raycaster and sorts what they append.
    GameObject* x = Make("x");
    GameObject* y = Make("y");
    GameObject* z = Make("z");
    // Front's camera depth of 1 beats back's 0, so x comes last although it is nearest at distance
    // 1. Within front, z at 3 precedes y at 9.
    back->AddHit(x, 1);
    front->AddHit(y, 9);
    front->AddHit(z, 3);
    urgent->AddHit(x, 1);
    // Disabled after its hit was added: the hit must be missing from the results, which leaves
    // three instead of four.
    urgent->set_enabled(false);
    Kestro::ListRef<UIRaycastHit> results = Kestro::ListRef<UIRaycastHit>::New();
    m_Events->RaycastAll(PointerEventInfo::New(m_Events), results);
    ASSERT_EQ(3, results.Count());
    EXPECT_EQ(z, results.GetAt(0).m_HitObject);
    EXPECT_EQ(y, results.GetAt(1).m_HitObject);
    EXPECT_EQ(x, results.GetAt(2).m_HitObject);
    EXPECT_EQ(back, results.GetAt(2).m_Raycaster);
    // Appended after the two of the raycaster enabled before it.
    EXPECT_EQ(2.0F, results.GetAt(2).m_Index);
}

TEST_F(Events, TheFirstSupportedModuleThatWantsActivationProcessesFromTheNextFrame)
{
    auto* first = Add<UITestScripts::TestModule>(m_Events->get_gameObject());
    auto* second = Add<UITestScripts::TestModule>(m_Events->get_gameObject());
    // The test never calls UpdateModules itself, so adding a module has to be enough to bring the
    // list up to date.
    ASSERT_EQ(2, m_Events->get_modules().Count());

    // Nobody wants activation: the first supported one is taken; the frame of the switch processes
    // nothing.
    first->m_Supported = false;
    Frame();
    EXPECT_EQ(second, m_Events->get_currentModule());
    EXPECT_EQ((Strings{"events:Activate"}), TakeLog());
    Frame();
    EXPECT_EQ((Strings{"events:Process"}), TakeLog());
    // One tick in each of the two frames, although this module was neither supported nor current.
    EXPECT_EQ(2, first->m_Ticks);

    // The first one wants it now: a switch, then processing.
    first->m_Supported = true;
    first->m_Wants = true;
    Frame();
    EXPECT_EQ(first, m_Events->get_currentModule());
    EXPECT_EQ((Strings{"events:Deactivate", "events:Activate"}), TakeLog());
    // Both modules want activation now, but the first stands earlier in the list and is already
    // current, so nothing switches and it simply processes.
    second->m_Wants = true;
    Frame();
    EXPECT_EQ((Strings{"events:Process"}), TakeLog());

    // A second event system stays passive; disabling the current one leaves none current.
    auto* other = Add<EventSystem>(Make("other events"));
    EXPECT_EQ(m_Events, EventSystem::get_current());
    // Disabling deactivates the current module and frees the current slot. The other event system
    // was enabled while the slot was taken and does not step in by itself.
    m_Events->set_enabled(false);
    EXPECT_EQ(nullptr, EventSystem::get_current());
    EXPECT_EQ(nullptr, m_Events->get_currentModule());
    EXPECT_EQ((Strings{"events:Deactivate"}), TakeLog());
    // Turning it off and on runs its OnEnable again, this time with the slot empty, so it becomes
    // current.
    other->set_enabled(false);
    other->set_enabled(true);
    EXPECT_EQ(other, EventSystem::get_current());
}
} // namespace EventSystemTests
