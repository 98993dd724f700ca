/*
 * Drives the map screen and its panel contents together through the running engine and a local
 * test server. The fixture makes a screen with bare panels, and the contents component then builds
 * the controls into them and hands some of them back to the screen. The tests check where those
 * controls stand, press them through their click events, and read the outcome from panel
 * visibility, stored preferences and the posts the server received. The last test leaves the
 * buttons aside and calls the screen directly with a component that has no game object.
 * Preferences, engine seams and recorded posts are shared by the whole process, so each test sets
 * them up afresh.
 */
#include "Scripts/App/PanelContents.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Scripts/App/AppEngineSeams.h"
#include "Scripts/App/AppPanels.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Animation/Animation.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Core/Text.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace PanelContentsTests
{
// Initialising this static registers the environment before main runs the tests, which is when
// googletest needs to know of it.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;
using OrvexApp::PanelContentsBehaviour;

OrvexEngine::Texture* NoIconTexture(Kestro::String*)
{
    return nullptr;
}
void NoMarkerMaterial(OrvexEngine::GameObject*, OrvexEngine::Texture*, std::int32_t) {}
// The seams keep this table's address from SetUp until TearDown passes null, so it has to outlive
// each test; a local table would dangle.
const OrvexApp::AppEngineCalls kNoMarkerLooks{&NoIconTexture, &NoMarkerMaterial};

// The map screen with its five panels, filled when the contents component wakes; preferences in a
// Library folder of the test's own.
class PanelContents : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        ASSERT_TRUE(AppServer::Get().IsRunning());
        // The folder is redirected before the defaults are reset, so that the standard defaults
        // made afterwards belong to this test's folder and a first-run choice stored by one test
        // is not found by the next.
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path() + "/Library");
        UserDefaults::ResetStandard();
        OrvexApp::SetAppEngineCalls(&kNoMarkerLooks);
        // Takes away posts an earlier test may have left, since the submission test counts exactly
        // one.
        AppServer::Get().TakePosts("submit");
        m_UI = MakeUI();
        m_UI->set_enabled(false);
        // The panels have to be assigned before the contents component is added below: it builds
        // into the panels it finds on waking and leaves out those the screen lacks.
        m_UI->m_NoticePanel = RectPanel("Notice");
        m_UI->m_FallbackPanel = RectPanel("Fallback");
        m_UI->m_FirstRunPanel = RectPanel("FirstRun");
        m_UI->m_RegularPanel = RectPanel("Regular");
        m_UI->m_SubmissionPanel = RectPanel("Submission");
        m_UI->m_MapBehaviour = OrvexSlippyMap::MapBehaviour::get_Instance();
        m_Contents = m_UI->get_gameObject()->AddComponent<PanelContentsBehaviour>();
    }
    void TearDown() override
    {
        // Undoes what SetUp changed outside the fixture's own objects while the frame test's base
        // is still up; the base is torn down last.
        OrvexApp::SetAppEngineCalls(nullptr);
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
        UserDefaults::ResetStandard();
        AppFrameTest::TearDown();
    }

    // A panel as the scene has it: an inactive object with a rect transform.
    static OrvexEngine::Component* RectPanel(const char* name)
    {
        OrvexEngine::GameObject* panel = OrvexEngine::GameObject::New(Kestro::String::New(name));
        panel->AddComponent<OrvexEngine::RectTransform>();
        panel->SetActive(false);
        // The transform stands for the panel because the screen's fields take a component; the
        // tests get back to the object through get_gameObject().
        return panel->get_transform();
    }
    // Invokes the click event itself, with no pointer event or raycast, so the tests do not depend
    // on where a button lies on the screen.
    static void Click(OrvexEngine::UI::Button* button) { button->get_onClick()->Invoke(); }
    static std::string Label(OrvexEngine::UI::Button* button)
    {
        // Relies on the label being the button's first child; a child put before it would make
        // this read the wrong object.
        return button->get_transform()
            ->GetChild(0)
            ->get_gameObject()
            ->GetComponent<OrvexEngine::UI::Text>()
            ->get_text()
            ->ToUTF8();
    }

    MainUIBehaviour* m_UI = nullptr;
    PanelContentsBehaviour* m_Contents = nullptr;
};

TEST_F(PanelContents, EachPanelGetsItsControlsUnderItAndTheSubmissionReferencesAreTheMadeOnes)
{
    struct Case
    {
        const char* what;
        OrvexEngine::Component* control;
        OrvexEngine::Component* panel;
    };
    // Read after SetUp, when the controls exist. Each control is expected exactly two levels below
    // its panel: panel, box, control.
    const Case cases[] = {
        {"first-run input", m_Contents->m_FirstRunInput, m_UI->m_FirstRunPanel},
        {"OK", m_Contents->m_FirstRunButton, m_UI->m_FirstRunPanel},
        {"Places", m_Contents->m_PlacesButton, m_UI->m_RegularPanel},
        {"Send a text", m_Contents->m_OpenSubmissionButton, m_UI->m_RegularPanel},
        {"submission input", m_Contents->m_SubmissionInput, m_UI->m_SubmissionPanel},
        {"Send", m_Contents->m_SendButton, m_UI->m_SubmissionPanel},
        {"close", m_Contents->m_CloseButton, m_UI->m_SubmissionPanel},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, c.control);
        EXPECT_EQ(c.panel->get_transform(), c.control->get_transform()->get_parent()->get_parent())
            << "in the panel's box";
    }
    EXPECT_EQ((std::vector<std::string>{"OK", "Places", "Send a text", "Send", "X"}),
              (std::vector<std::string>{Label(m_Contents->m_FirstRunButton), Label(m_Contents->m_PlacesButton),
                                        Label(m_Contents->m_OpenSubmissionButton), Label(m_Contents->m_SendButton),
                                        Label(m_Contents->m_CloseButton)}));
    // The screen works with its own references, so they must name the very controls made here: a
    // second input or button would look right and yet never be read or switched.
    EXPECT_EQ(m_Contents->m_SubmissionInput, m_UI->m_SubmissionInput);
    EXPECT_EQ(m_Contents->m_SendButton, m_UI->m_SubmissionBehaviour);
    EXPECT_EQ(m_UI->m_SubmissionPanel, m_UI->m_SubmissionForm);
    EXPECT_NE(nullptr, m_UI->m_NoticePanel->get_transform()->GetChild(0)) << "the notice's box";
    EXPECT_NE(nullptr, m_UI->m_FallbackPanel->get_transform()->GetChild(0)) << "the fallback's box";
}

// OK stores the choice and the screen then shows the regular bar; its "Send a text" opens the
// submission, whose Send posts the typed text and whose close button hides it again.
TEST_F(PanelContents, TheButtonsRunTheScreensOperations)
{
    struct Case
    {
        const char* word;
        int choice;
    };
    for (const Case c : {Case{"orvex", 1}, Case{"something else", 2}})
    {
        SCOPED_TRACE(c.word);
        // Puts the panels and the OK button back to the first-run state, because the first pass
        // leaves the regular bar shown and would make the second pass succeed without doing
        // anything.
        m_UI->m_RegularPanel->get_gameObject()->SetActive(false);
        m_UI->m_FirstRunPanel->get_gameObject()->SetActive(true);
        m_Contents->m_FirstRunButton->set_enabled(true);
        m_Contents->m_FirstRunInput->set_value(Kestro::String::New(c.word));
        Click(m_Contents->m_FirstRunButton);
        // The default of 0 differs from both expected choices, so a choice that was never stored
        // fails here.
        EXPECT_EQ(c.choice, ::PlayerPrefs::GetInt(MainUIBehaviour::kFirstRunKey, 0));
        EXPECT_FALSE(IsShown(m_UI->m_FirstRunPanel));
        EXPECT_TRUE(IsShown(m_UI->m_RegularPanel));
    }

    Click(m_Contents->m_OpenSubmissionButton);
    EXPECT_TRUE(IsShown(m_UI->m_SubmissionPanel));
    // The Send button's enabled state follows the panel: on after opening, off after closing.
    EXPECT_TRUE(m_Contents->m_SendButton->get_enabled());
    Click(m_Contents->m_CloseButton);
    EXPECT_FALSE(IsShown(m_UI->m_SubmissionPanel));
    EXPECT_FALSE(m_Contents->m_SendButton->get_enabled());

    // The address is set before the form is opened again, so the text goes to the test server's
    // recording path.
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kSubmissionUrl, AppServer::Get().URL("/echo/submit"));
    Click(m_Contents->m_OpenSubmissionButton);
    m_Contents->m_SubmissionInput->set_value(Kestro::String::New(" hello "));
    Click(m_Contents->m_SendButton);
    // Checked before any frame runs, so it shows that the click itself turns the button off, not
    // the end of the sending.
    EXPECT_FALSE(m_Contents->m_SendButton->get_enabled()) << "while the text is sent";
    {
        // The frames draw the shown controls, with no project shaders in this program.
        LogCapture log;
        log.ExpectError("The resource Internal-ErrorShader.shader could not be loaded from the resource file!");
        // The submission panel hides itself once the sending is over; waiting for that also makes
        // sure the post has arrived before it is counted.
        ASSERT_TRUE(RunFramesUntil([this] { return !IsShown(m_UI->m_SubmissionPanel); }));
    }
    const std::vector<std::string> posts = AppServer::Get().TakePosts("submit");
    ASSERT_EQ(1U, posts.size());
    // Finding the field at position 0 with '&' right after the word shows that the spaces around "
    // hello " were trimmed before sending.
    EXPECT_EQ(0U, posts[0].find("text=hello&")) << posts[0];
}

// Damaged data may name a notice panel or an overlay animation that stands on no game object (a
// component its game object never listed): the screen's calls on it raise the script runtime's
// null reference, which ends the callback with its message, instead of calling on nothing (which the
// sanitized build stops at).
TEST_F(PanelContents, APanelOrAnimationOnNoGameObjectRaisesANullReference)
{
    // Produced directly as a native object, without adding it to a game object, which gives the
    // state the test needs; the assertion on get_gameObject() below confirms it.
    Object* loose = Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault);
    auto* animation = static_cast<OrvexEngine::Animation*>(GetScriptingWrapper(loose));
    ASSERT_NE(nullptr, animation);
    ASSERT_EQ(nullptr, animation->get_gameObject());
    m_UI->m_NoticePanel = animation;
    m_UI->m_OverlayAnimation = animation;
    const struct
    {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"the notice's text", [this] { m_UI->SetNoticeText("Loading"); }},
        {"the overlay shown", [this] { m_UI->ShowOverlayAnimation(); }},
        {"the overlay hidden", [this] { m_UI->HideOverlayAnimation(); }},
    };
    for (const auto& c : cases)
    {
        // Yields the exception the call raised, or null if it ended normally, so each call is
        // judged by itself and the loop goes on to the next.
        Kestro::Exception* raised = Kestro::CatchExceptions(c.call);
        ASSERT_NE(nullptr, raised) << c.what;
        EXPECT_EQ("NullReferenceException", raised->GetClass()->GetName()) << c.what;
    }
    // Both references are dropped before the object is destroyed, so the screen is not left
    // pointing at it during TearDown.
    m_UI->m_NoticePanel = nullptr;
    m_UI->m_OverlayAnimation = nullptr;
    DestroySingleObject(loose);
}
} // namespace PanelContentsTests
