/*
 * Plays short sequences of pointer frames through the mouse pass and compares the messages heard
 * by a script component on a box with the expected list. Run turns a Frame into input state, makes
 * one pass and closes the input frame; the pass reaches the recorder by message name, and the
 * recorder appends to s_Heard. That list and the pass's own records are static, so both have to be
 * cleared before a new sequence.
 */
#include "Scripts/Engine/Input/SendMouseEvents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SendMouseEventsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// Shared by every recorder and never cleared by Run, so the order of entries is the order of
// sending across all frames since the last clear.
std::vector<std::string> s_Heard;

// A script component that writes down the mouse messages its game object receives.
struct MouseRecorder : OrvexEngine::MonoBehaviour
{
    void OnMouseDown() { s_Heard.push_back("down"); }
    void OnMouseUp() { s_Heard.push_back("up"); }
    void OnMouseUpAsButton() { s_Heard.push_back("up-as-button"); }
    void OnMouseDrag() { s_Heard.push_back("drag"); }
    void OnMouseEnter() { s_Heard.push_back("enter"); }
    void OnMouseOver() { s_Heard.push_back("over"); }
    void OnMouseExit() { s_Heard.push_back("exit"); }
};
} // namespace SendMouseEventsTests

// The pass finds its receivers by these strings, so they must match the message names it sends.
KESTRO_CLASS(SendMouseEventsTests::MouseRecorder, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "MouseTests",
             "MouseRecorder")
{
    using SendMouseEventsTests::MouseRecorder;
    c.Method<&MouseRecorder::OnMouseDown>("OnMouseDown");
    c.Method<&MouseRecorder::OnMouseUp>("OnMouseUp");
    c.Method<&MouseRecorder::OnMouseUpAsButton>("OnMouseUpAsButton");
    c.Method<&MouseRecorder::OnMouseDrag>("OnMouseDrag");
    c.Method<&MouseRecorder::OnMouseEnter>("OnMouseEnter");
    c.Method<&MouseRecorder::OnMouseOver>("OnMouseOver");
    c.Method<&MouseRecorder::OnMouseExit>("OnMouseExit");
}

namespace SendMouseEventsTests
{
// One camera at the origin looking along +z over a 200 x 100 screen, and a box collider ten units
// ahead whose game object records its messages: the screen's centre is over the box, its corner
// is not.
class SendMouseEventsTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        m_Input =
            static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        // The pass is handed no input manager; this slot is how the one the frames write to stands
        // in for the engine's.
        SetManagerInTable(InputManager::kManagerTableSlot, m_Input);
        OrvexEngine::SendMouseEvents::ResetForTests();
        s_Heard.clear();
        m_Eye = &m_Cameras.Add("eye");
        BoxCollider* box = NewBox("box", Vector3f(0, 0, 10), Vector3f(4, 4, 1));
        MonoBehaviour* recorder = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        // The script class is set before the component joins the game object, so it is already a
        // MouseRecorder when added.
        recorder->SetScriptClass(Kestro::ClassOf<MouseRecorder*>());
        box->GetGameObject().AddComponentInternal(*recorder);
    }
    void TearDown() override
    {
        OrvexEngine::SendMouseEvents::ResetForTests();
        // The slot is emptied before the manager is destroyed, so the table never points at a dead
        // object.
        SetManagerInTable(InputManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Input);
        PhysicsTest::TearDown();
    }

    struct Frame
    {
        bool overBox;
        bool buttonHeld;
        bool guiUsedMouse = false;
    };
    // Runs the frames (one pass each) and gives what the box heard.
    std::vector<std::string> Run(const std::vector<Frame>& frames)
    {
        for (const Frame& frame : frames)
        {
            m_Input->SetMousePosition(frame.overBox ? Vector2f(100.0F, 50.0F) : Vector2f(3.0F, 3.0F));
            // The state is written only when it changes: a button held over two frames is one
            // press followed by a hold, not two presses.
            if (frame.buttonHeld != m_Input->GetKey(323))
                m_Input->SetKeyState(323, frame.buttonHeld);
            // A veto lasts for one pass, so it is set again for each frame that wants it.
            if (frame.guiUsedMouse)
                OrvexEngine::SendMouseEvents::SetMouseMoved();
            OrvexEngine::SendMouseEvents::DoSendMouseEvents(1);
            // The input frame ends after the pass, so a press or release set above is still new
            // when the pass looks at it.
            m_Input->EndFrame();
        }
        return s_Heard;
    }

    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll", MonoTest::kTestImage};
    TestScreen m_Screen{200, 100};
    TestCameras m_Cameras;
    // Made in SetUp and destroyed by TearDown.
    InputManager* m_Input = nullptr;
    Camera* m_Eye = nullptr;
};

TEST_F(SendMouseEventsTest, PressesReleasesDragsAndTheGUIVetoGiveTheirMessagesInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::string> heard;
    };
    // In the second case, frame one gives down, enter, over; frame two, held but off the box,
    // gives drag and exit; frame three gives only up, since the release is not over the box. In
    // the fourth, the vetoed press records no object, so the later release sends neither up
    // message.
    const Case cases[] = {
        {"press and release over the box",
         {{true, true}, {true, false}},
         {"down", "enter", "over", "up-as-button", "up", "over"}},
        {"press, move off and release",
         {{true, true}, {false, true}, {false, false}},
         {"down", "enter", "over", "drag", "exit", "up"}},
        {"hovering, with the GUI using the mouse for one pass",
         {{true, false}, {true, false, true}, {true, false}},
         {"enter", "over", "exit", "enter", "over"}},
        {"a press the GUI used goes down on nothing", {{true, true, true}, {true, false}}, {"enter", "over"}},
        {"never over the box", {{false, true}, {false, false}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexEngine::SendMouseEvents::ResetForTests();
        s_Heard.clear();
        if (m_Input->GetKey(323))
            m_Input->SetKeyState(323, false);
        // Closes the frame in which a leftover button was let go, so the first pass of the case
        // does not take it for a release.
        m_Input->EndFrame();
        EXPECT_EQ(c.heard, Run(c.frames));
    }
}

TEST_F(SendMouseEventsTest, CamerasWithoutEventLayersOrRenderingIntoATextureHitNothing)
{
    Camera& eye = *m_Eye;
    eye.SetEventMask(0);
    EXPECT_TRUE(Run({{true, true}, {true, false}}).empty());

    eye.SetEventMask(~0u);
    RenderTexture* target = NewTestRenderTarget(64, 64);
    eye.SetTargetTexture(target);
    EXPECT_TRUE(Run({{true, false}}).empty());
    // Asked not to skip them, the pass tests it too.
    m_Input->SetMousePosition(Vector2f(32.0F, 32.0F));
    // The pointer is at the middle of the 64 x 64 target, and s_Heard is still empty because both
    // runs above sent nothing.
    OrvexEngine::SendMouseEvents::DoSendMouseEvents(0);
    EXPECT_EQ((std::vector<std::string>{"enter", "over"}), s_Heard);
    // The camera lets go of the texture before it is destroyed.
    eye.SetTargetTexture(nullptr);
    DestroySingleObject(target);
}
} // namespace SendMouseEventsTests
