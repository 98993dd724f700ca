// The player leaves out frames whose picture would equal the last drawn one: such a frame runs its
// scripts and its GUI repaint but draws and presents nothing, and every source of change makes the
// next frame draw again.
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/GUIDrawRecording.h"
#include "Runtime/Rendering/GUITexture.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace UnchangedFramesTestsDetail
{
// A null device that counts the frames it presents.
class PresentCountingDevice : public GfxDeviceNull
{
public:
    void PresentFrame(int value) override
    {
        ++m_Presents;
        GfxDeviceNull::PresentFrame(value);
    }
    int m_Presents = 0;
};

bool s_PlatformNeedsFrame = false;
bool PlatformNeedsFrame()
{
    return s_PlatformNeedsFrame;
}

// The frames' GUI: one texture in a colour (with a material that has no shader: nothing reaches
// the device), and how often the repaint ran.
SInt32 s_GUITexture = 0;
Orvex::Material* s_GUIMaterial = nullptr;
ColorRGBA32 s_GUIColor(255, 255, 255, 255);
int s_Repaints = 0;
void RepaintGUI(int)
{
    ++s_Repaints;
    if (Texture* texture = CastObjectTo<Texture>(Object::IDToPointer(s_GUITexture)))
        DrawGUITextureSimple(Rectf(4.0F, 4.0F, 16.0F, 16.0F), texture, s_GUIColor, s_GUIMaterial);
}

class UnchangedFrames : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        m_Time->ResetTime(true);
        SetGfxDevice(&m_Device);
        m_Saved = GetPlayerLoopCallbacks();
        GetPlayerLoopCallbacks() = PlayerLoopCallbacks{};
        GetPlayerLoopCallbacks().imguiRepaint = &RepaintGUI;
        m_Input =
            static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(InputManager::kManagerTableSlot, m_Input);
        m_Texture =
            static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(m_Texture->Reinitialize(4, 4, kTexFormatRGBA32, 0, 1, 1, 0));
        s_GUITexture = m_Texture->GetInstanceID();
        s_GUIColor = ColorRGBA32(255, 255, 255, 255);
        s_PlatformNeedsFrame = false;
        m_Material =
            static_cast<Orvex::Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault));
        s_GUIMaterial = m_Material;
        m_Subject = Make("Subject");
        m_Camera = &m_Cameras.Add("Main");
        SetSkipUnchangedFrames(true, &PlatformNeedsFrame);
        // The first frames are drawn whole.
        RunFrames(4);
    }
    void TearDown() override
    {
        SetSkipUnchangedFrames(false);
        SetManagerInTable(InputManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Input);
        s_GUIMaterial = nullptr;
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Texture);
        s_GUITexture = 0;
        GetGUIEventManager().Clear();
        GetPlayerLoopCallbacks() = m_Saved;
        SetGfxDevice(nullptr);
        PlayerFrameTest::TearDown();
    }

    // Runs the frames; how many of them were presented.
    int RunFrames(int count)
    {
        const int before = m_Device.m_Presents;
        for (int i = 0; i < count; ++i)
            PlayerLoop(false, true, nullptr);
        return m_Device.m_Presents - before;
    }

public:
    using PlayerFrameTest::Make;
    PresentCountingDevice m_Device;
    PlayerLoopCallbacks m_Saved = {};
    InputManager* m_Input = nullptr;
    Texture2D* m_Texture = nullptr;
    Orvex::Material* m_Material = nullptr;
    Orvex::GameObject* m_Subject = nullptr;
    TestCameras m_Cameras;
    Camera* m_Camera = nullptr;
};
} // namespace UnchangedFramesTestsDetail
using UnchangedFramesTestsDetail::UnchangedFrames;

TEST_F(UnchangedFrames, AFrameThatWouldShowTheSamePictureIsLeftOutButRunsItsGUIRepaintOnce)
{
    using namespace UnchangedFramesTestsDetail;
    const UInt64 skippedBefore = GetSkippedFrameCount();
    s_Repaints = 0;
    EXPECT_EQ(0, RunFrames(5));
    EXPECT_EQ(5U, GetSkippedFrameCount() - skippedBefore);
    EXPECT_EQ(5, s_Repaints);
    EXPECT_EQ(0, m_Device.GetFrameStats().counters.drawCalls);

    // Without the switch (tests, "-renderEveryFrame") every frame draws.
    SetSkipUnchangedFrames(false);
    EXPECT_EQ(3, RunFrames(3));
}

// Each change makes the next frame draw, once; those that last (held keys, the platform's wish)
// make every frame draw while they last.
TEST_F(UnchangedFrames, EachSourceOfChangeMakesTheNextFrameDraw)
{
    using namespace UnchangedFramesTestsDetail;
    struct Case
    {
        const char* name;
        std::function<void(UnchangedFrames&)> change;
        std::function<void(UnchangedFrames&)> undo = nullptr;
    };
    const Case cases[] = {
        {"a transform moves",
         [](UnchangedFrames& t) { t.m_Subject->QueryComponent<Transform>()->SetPosition(Vector3f(1.0F, 2.0F, 3.0F)); }},
        {"a game object is made", [](UnchangedFrames& t) { t.Make("Another"); }},
        {"a game object is deactivated", [](UnchangedFrames& t) { t.m_Subject->SetActive(false); }},
        {"a game object is activated", [](UnchangedFrames& t) { t.m_Subject->SetActive(true); }},
        {"a camera is disabled", [](UnchangedFrames& t) { t.m_Camera->SetEnabled(false); }},
        {"a camera is enabled", [](UnchangedFrames& t) { t.m_Camera->SetEnabled(true); }},
        {"a camera setting changes", [](UnchangedFrames& t) { t.m_Camera->SetFov(30.0F); }},
        {"a material value changes", [](UnchangedFrames& t) { t.m_Material->SetFloat(7, 0.5F); }},
        {"a texture is uploaded",
         [](UnchangedFrames& t) {
             t.m_Texture->SetPixel(0, 1, 1, ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F));
             t.m_Texture->Apply(false, false);
         }},
        {"the GUI draws in another colour", [](UnchangedFrames&) { s_GUIColor = ColorRGBA32(255, 0, 0, 255); }},
        {"the GUI draws its texture no more", [](UnchangedFrames&) { s_GUITexture = 0; }},
        {"a GUI event waits",
         [](UnchangedFrames&) {
             InputEvent event(0);
             event.type = InputEvent::kKeyDown;
             GetGUIEventManager().QueueEvent(event);
         }},
        {"the pointer moves", [](UnchangedFrames& t) { t.m_Input->SetMousePosition(Vector2f(40.0F, 30.0F)); }},
        {"a key is held", [](UnchangedFrames& t) { t.m_Input->SetKeyState(32, true); },
         [](UnchangedFrames& t) {
             t.m_Input->SetKeyState(32, false);
             t.m_Input->EndFrame();
         }},
        {"the platform asks for frames (a screenshot waits)", [](UnchangedFrames&) { s_PlatformNeedsFrame = true; },
         [](UnchangedFrames&) { s_PlatformNeedsFrame = false; }},
        {"a source asks for the next frame", [](UnchangedFrames&) { RequestPictureFrame("test"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, RunFrames(2)) << "settled before the change";
        c.change(*this);
        if (c.undo == nullptr)
        {
            EXPECT_EQ(1, RunFrames(1));
        }
        else
        {
            // Lasting: every frame draws until it ends.
            EXPECT_EQ(3, RunFrames(3));
            c.undo(*this);
            RunFrames(1);
        }
        EXPECT_EQ(0, RunFrames(2)) << "left out again once nothing changes";
    }
}

// The frame after a left-out one whose GUI differs draws the cameras and replays the GUI draws the
// repaint recorded, in place of a second repaint.
TEST_F(UnchangedFrames, AFrameWhoseGUIChangedReplaysTheRecordedDrawsInsteadOfRepaintingAgain)
{
    using namespace UnchangedFramesTestsDetail;
    ASSERT_EQ(0, RunFrames(1));
    s_GUIColor = ColorRGBA32(0, 255, 0, 255);
    s_Repaints = 0;
    EXPECT_EQ(1, RunFrames(1));
    EXPECT_EQ(1, s_Repaints);
    EXPECT_EQ(1, GetRecordedGUIDrawCount());
    // The fingerprint of the drawn frame is the recorded one: the same GUI next frame is left out.
    EXPECT_EQ(0, RunFrames(1));
}

// A GUI repaint that draws past the GUI's own draws cannot be recorded: that frame draws, and from
// then on every frame draws with its repaint in place, once per frame.
TEST_F(UnchangedFrames, AGUIRepaintThatDrawsOnTheDeviceItselfMakesEveryFrameDrawFromThenOn)
{
    using namespace UnchangedFramesTestsDetail;
    ASSERT_EQ(0, RunFrames(1));
    GetPlayerLoopCallbacks().imguiRepaint = [](int display) {
        RepaintGUI(display);
        ++GetGfxDevice()->GetFrameStats().counters.drawCalls;
    };
    EXPECT_EQ(1, RunFrames(1));
    s_Repaints = 0;
    EXPECT_EQ(3, RunFrames(3));
    EXPECT_EQ(3, s_Repaints);
}
