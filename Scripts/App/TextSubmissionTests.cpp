/*
 * Runs the text-posting panels against a loopback server and compares the form bodies it receives,
 * the panel states and the stored preferences with what is expected. A test builds its component
 * and input fields by hand, points a URL setting at an echoing or a failing path, starts the
 * action, and runs frames until a visible change shows that the reply was handled. The server's
 * record of posts, the URL settings, the stored position and the preferences outlive a single
 * step, so the tests drain or reset them before counting or reading. DecodeForm turns a raw body
 * back into ordered fields for the comparison.
 */
#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Scripts/App/AppEngineSeams.h"
#include "Scripts/App/AppPanels.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace TextSubmissionTests
{
// Initialised before main, so the environment is registered before the tests run; the pointer
// itself is not read here.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;
using OrvexApp::AppSettings::kRemoteTextUrl;
using OrvexApp::AppSettings::kSubmissionUrl;
using OrvexEngine::PlayerPrefs;
using OrvexEngine::UI::InputField;
using Fields = std::vector<std::pair<std::string, std::string>>;

OrvexEngine::Texture* NoIcon(Kestro::String*)
{
    return nullptr;
}
void NoMaterial(OrvexEngine::GameObject*, OrvexEngine::Texture*, std::int32_t) {}
// SetAppEngineCalls is given this table's address, so it lives at namespace scope and outlasts
// each fixture that installs it.
const OrvexApp::AppEngineCalls kQuiet{&NoIcon, &NoMaterial};

// A form body's fields in their order, decoded.
Fields DecodeForm(const std::string& body)
{
    // Undoes form encoding byte by byte: "Caf%C3%A9+%26+co" becomes the UTF-8 text "Café & co". A
    // '%' without two characters after it is copied as it stands.
    const auto decode = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '+')
                out.push_back(' ');
            else if (text[i] == '%' && i + 2 < text.size())
            {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                // Skips the two hex digits; the loop's own increment passes the '%'.
                i += 2;
            }
            else
                out.push_back(text[i]);
        }
        return out;
    };
    Fields fields;
    std::size_t start = 0;
    // An empty body gives no fields at all. The <= lets a trailing '&' count as one more, empty
    // field: for "a=1&" start reaches 4, the body's length, and the loop runs once more.
    while (start <= body.size() && !body.empty())
    {
        // find gives npos for the last field, the largest size_t, so min picks the end of the body
        // instead.
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        // The split on '&' and '=' comes before decoding, so an encoded "%26" or "%3D" inside a
        // value cannot cut it in two. A field without '=' gets its whole text as name and an empty
        // value.
        fields.emplace_back(decode(pair.substr(0, equals)),
                            equals == std::string::npos ? "" : decode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

// The application's panels with their input fields, against the loopback server; preferences in a
// Library folder of the test's own.
class Panels : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        ASSERT_TRUE(AppServer::Get().IsRunning());
        // The folder is redirected before the reset, so that the preferences opened afterwards
        // come from the test's folder and not from those of an earlier test.
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path() + "/Library");
        UserDefaults::ResetStandard();
        OrvexApp::SetAppEngineCalls(&kQuiet);
        // Posts left over from an earlier test are dropped here, since the tests check exact
        // counts.
        AppServer::Get().TakePosts("submit");
        AppServer::Get().TakePosts("remote");
    }
    void TearDown() override
    {
        // The test's calls and folder are taken back before the base class tears down, and the
        // preferences are reset last so that none read from the test's folder stay in memory.
        OrvexApp::SetAppEngineCalls(nullptr);
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
        UserDefaults::ResetStandard();
        AppFrameTest::TearDown();
    }

    static InputField* Field(const char* text)
    {
        OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("input"));
        InputField* field = object->AddComponent<InputField>();
        field->set_value(Kestro::String::New(text));
        return field;
    }
    // The panels only switch this component's enabled flag, and the tests read that flag as "not
    // sending". Any behaviour would serve.
    static OrvexApp::DismissPanelBehaviour* SomeBehaviour()
    {
        OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("behaviour"));
        return object->AddComponent<OrvexApp::DismissPanelBehaviour>();
    }
    // The map screen's component with its submission references and the map centred there.
    MainUIBehaviour* SubmissionUI(const char* text, double longitude, double latitude)
    {
        MainUIBehaviour* ui = MakeUI();
        ui->set_enabled(false);
        ui->m_MapBehaviour = OrvexSlippyMap::MapBehaviour::get_Instance();
        ui->m_MapBehaviour->set_CurrentZoom(10.0F);
        // Centre goes through ui->m_MapBehaviour, so the map has to be assigned before this call.
        Centre(ui, longitude, latitude);
        ui->m_SubmissionPanel = Panel("Submission");
        ui->m_SubmissionForm = Panel("Form");
        // The form must be visible before a send: Sent takes a hidden form as a finished post and
        // would return at once.
        ui->m_SubmissionForm->get_gameObject()->SetActive(true);
        ui->m_SubmissionBehaviour = SomeBehaviour();
        ui->m_SubmissionInput = Field(text);
        return ui;
    }
    static void Centre(MainUIBehaviour* ui, double longitude, double latitude)
    {
        // Coordinates are longitude first, then latitude, the same order in which the form posts
        // them.
        Kestro::ArrayRef<double> centre = Kestro::ArrayRef<double>::New(2);
        centre.SetAt(0, longitude);
        centre.SetAt(1, latitude);
        ui->m_MapBehaviour->set_CentreWgs84(centre);
    }
    // Runs frames until the post has been answered and handled.
    bool Sent(MainUIBehaviour* ui)
    {
        // A hidden form means success; an enabled behaviour or a shown notice means failure. Call
        // it only after SubmitLocation, which disables the behaviour, or the wait ends before
        // anything was sent.
        return RunFramesUntil([ui] {
            return !IsShown(ui->m_SubmissionForm) || ui->m_SubmissionBehaviour->get_enabled() ||
                   IsShown(ui->m_NoticePanel);
        });
    }

    // The stored remote text, "none" when there is none.
    static std::string RemoteText() { return ::PlayerPrefs::GetString(OrvexApp::kRemoteTextKey, "none"); }
};

// Checks the exact body of a submission: the text without its outer white space, then longitude,
// then latitude, with decimal points whatever the locale.
TEST_F(Panels, TheSubmissionPostsTheTrimmedTextAndTheStoredPositionInOrder)
{
    // A comma-decimal locale where the C library has one: the numbers are posted the same.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied, because the string setlocale returns may be overwritten by the next setlocale call.
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    OrvexApp::AppSettings::Set(kSubmissionUrl, AppServer::Get().URL("/echo/submit"));
    struct Case
    {
        const char* what;
        const char* text;
        bool open;
        Fields expected;
    };
    // The first case never opens the panel, so although the map is centred on 4.83527, 45.76487
    // the reset position of 0, 0 is posted: OpenSubmission is what stores the map's centre.
    // Trimming keeps inner spaces, and a text of spaces only is still sent, as an empty field.
    const Case cases[] = {
        {"before any opening the position is 0, 0",
         "  hello there \n",
         false,
         {{"text", "hello there"}, {"longitude", "0"}, {"latitude", "0"}}},
        {"spaces only are posted as the empty text",
         "   ",
         true,
         {{"text", ""}, {"longitude", "4.83527"}, {"latitude", "45.76487"}}},
        {"text and position",
         "Caf\xc3\xa9 & co",
         true,
         {{"text", "Caf\xc3\xa9 & co"}, {"longitude", "4.83527"}, {"latitude", "45.76487"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The position is static and survives the component, so without the reset a case could
        // post that of an earlier one.
        MainUIBehaviour::ResetPosition();
        MainUIBehaviour* ui = SubmissionUI(c.text, 4.83527, 45.76487);
        if (c.open)
        {
            ui->OpenSubmission();
            EXPECT_TRUE(IsShown(ui->m_SubmissionPanel));
            EXPECT_TRUE(ui->m_SubmissionBehaviour->get_enabled());
        }
        ui->SubmitLocation();
        EXPECT_FALSE(ui->m_SubmissionBehaviour->get_enabled()) << "disabled while sending";
        ASSERT_TRUE(Sent(ui));
        const std::vector<std::string> posts = AppServer::Get().TakePosts("submit");
        ASSERT_EQ(1U, posts.size());
        // Comparing vectors of pairs checks the order and number of the fields as well as their
        // values.
        EXPECT_EQ(c.expected, DecodeForm(posts[0]));
        EXPECT_FALSE(IsShown(ui->m_SubmissionForm));
        // The map is a single shared instance. Destroying it and clearing the pointer keeps this
        // case's marker and centre out of the next one.
        DestroyService(OrvexSlippyMap::MapBehaviour::s_Instance);
        OrvexSlippyMap::MapBehaviour::ClearInstance();
    }
    // The locale belongs to the whole process, so later tests need the old one back.
    std::setlocale(LC_ALL, saved.c_str());
}

// A successful send leaves one marker at the position stored on opening. The failing sends that
// follow reuse the same screen and must leave that marker, the form and the typed text alone.
TEST_F(Panels, ASentTextPutsItsMarkerWhereItWasSentFromAndAFailedOneKeepsTheForm)
{
    OrvexApp::AppSettings::Set(kSubmissionUrl, AppServer::Get().URL("/echo/submit"));
    MainUIBehaviour* ui = SubmissionUI("here", 2.25, 48.5);
    ui->OpenSubmission();
    ui->SubmitLocation();
    // The map moves on before the reply arrives.
    Centre(ui, 10.0, 20.0);
    ASSERT_TRUE(Sent(ui));
    ASSERT_EQ(1, ui->m_MapBehaviour->get_Markers().Count());
    Kestro::ArrayRef<double> placed = ui->m_MapBehaviour->get_Markers().GetAt(0)->get_CoordinatesWgs84();
    // 2.25 and 48.5 are exact in binary, so plain equality holds. Finding 10 and 20 here would
    // mean that the position was read when the reply came.
    EXPECT_EQ(2.25, placed.GetAt(0));
    EXPECT_EQ(48.5, placed.GetAt(1));
    EXPECT_EQ(1U, AppServer::Get().TakePosts("submit").size());

    struct Case
    {
        const char* what;
        std::string url;
        int posts;
    };
    // posts is what the loopback server should have recorded: one for the path that answers with a
    // failure, none for the address on another host.
    const Case cases[] = {
        {"the service fails", AppServer::Get().URL("/fail/submit"), 1},
        {"plain http to another host", "http://example.invalid/submit", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrvexApp::AppSettings::Set(kSubmissionUrl, c.url);
        // The successful send above hid the form, so it is shown again and given new text before
        // each failing try.
        ui->m_SubmissionForm->get_gameObject()->SetActive(true);
        ui->m_SubmissionInput->set_value(Kestro::String::New("kept text"));
        // Created anew for each case, so the messages searched below belong to this case.
        LogCapture log;
        ui->OpenSubmission();
        ui->SubmitLocation();
        ASSERT_TRUE(Sent(ui));
        EXPECT_TRUE(IsShown(ui->m_SubmissionForm)) << "the form stays for another try";
        EXPECT_EQ("kept text", ui->m_SubmissionInput->get_value()->ToUTF8());
        EXPECT_TRUE(ui->m_SubmissionBehaviour->get_enabled());
        EXPECT_TRUE(IsShown(ui->m_NoticePanel)) << "the user is told";
        EXPECT_NE(std::string::npos, log.ConsoleText().find("could not be sent"));
        if (c.posts > 0)
        {
            EXPECT_NE(std::string::npos, log.ConsoleText().find("The text could not be sent (")) << "it says why";
        }
        EXPECT_EQ(1, ui->m_MapBehaviour->get_Markers().Count()) << "no marker for a text not sent";
        EXPECT_EQ(static_cast<std::size_t>(c.posts), AppServer::Get().TakePosts("submit").size());
        // The notice goes away by itself after some frames. Waiting for that matters to the next
        // case too, as Sent takes a visible notice for a finished post.
        ASSERT_TRUE(RunFramesUntil([ui] { return !IsShown(ui->m_NoticePanel); }));
        const std::string console = log.ConsoleText();
        EXPECT_EQ(std::string::npos, console.find("48.5")) << "no position in the log";
        EXPECT_EQ(std::string::npos, console.find("2.25"));
    }
}

// The same panel is used twice, first against a failing path and then against an echoing one,
// which also shows that a failed send can be repeated.
TEST_F(Panels, TheSubmitPanelSendsTheSameFormAndHidesOnlyOnSuccess)
{
    MainUIBehaviour::ResetPosition();
    // This panel reads the stored position, so it is set directly here without a map. Both values
    // are exact in binary and print as "-0.5" and "51.25".
    MainUIBehaviour::s_SubmitLongitude = -0.5;
    MainUIBehaviour::s_SubmitLatitude = 51.25;
    OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("SubmitPanel"));
    auto* panel = object->AddComponent<OrvexApp::SubmitPanelBehaviour>();
    panel->m_Input = Field(" note ");
    panel->m_Behaviour = SomeBehaviour();
    panel->m_Panel = Panel("Panel");
    panel->m_Panel->get_gameObject()->SetActive(true);
    panel->m_FailureNotice = Panel("Failed");
    // Success hides the panel and failure enables the behaviour again, so either one ends the
    // wait.
    const auto handled = [panel] { return !IsShown(panel->m_Panel) || panel->m_Behaviour->get_enabled(); };

    OrvexApp::AppSettings::Set(kSubmissionUrl, AppServer::Get().URL("/fail/submit"));
    panel->SubmitText();
    ASSERT_TRUE(RunFramesUntil(handled));
    EXPECT_TRUE(IsShown(panel->m_Panel));
    EXPECT_TRUE(IsShown(panel->m_FailureNotice));
    // The field keeps its outer spaces: trimming applies to the posted text, not to what the user
    // typed.
    EXPECT_EQ(" note ", panel->m_Input->get_value()->ToUTF8());

    OrvexApp::AppSettings::Set(kSubmissionUrl, AppServer::Get().URL("/echo/submit"));
    // Drops the post of the failed try, so that the count below covers the second one alone.
    AppServer::Get().TakePosts("submit");
    panel->SubmitText();
    EXPECT_FALSE(panel->m_Behaviour->get_enabled());
    ASSERT_TRUE(RunFramesUntil(handled));
    EXPECT_FALSE(IsShown(panel->m_Panel));
    const std::vector<std::string> posts = AppServer::Get().TakePosts("submit");
    ASSERT_EQ(1U, posts.size());
    EXPECT_EQ((Fields{{"text", "note"}, {"longitude", "-0.5"}, {"latitude", "51.25"}}), DecodeForm(posts[0]));
}

// Stored values are 1 for the exact word after trimming and 2 for anything else, including an
// empty field. Either one makes the next start skip the first-run panel.
TEST_F(Panels, TheFirstRunChoiceIsStoredAndPicksThePanelOfTheNextStart)
{
    struct Case
    {
        const char* what;
        std::string text;
        int stored;
    };
    const Case cases[] = {
        {"the word with spaces around it", std::string("  ") + OrvexApp::kFirstRunWord + "\t ", 1},
        {"the word in other letter case", "ORVEX", 2},
        {"nothing typed", "", 2},
    };
    const std::string preferences = m_Folder.Path() + "/Library";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The preferences in memory are dropped and their folder deleted, so each case begins with
        // no choice stored.
        UserDefaults::ResetStandard();
        std::filesystem::remove_all(preferences);
        OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("FirstRun"));
        auto* chooser = object->AddComponent<OrvexApp::FirstRunPanelBehaviour>();
        chooser->m_Input = Field(c.text.c_str());
        chooser->m_Behaviour = SomeBehaviour();
        chooser->m_Panel = Panel("Panel");
        chooser->m_Panel->get_gameObject()->SetActive(true);
        chooser->StoreFirstRunChoice();
        EXPECT_FALSE(chooser->m_Behaviour->get_enabled());
        EXPECT_FALSE(IsShown(chooser->m_Panel));

        // A new start reads the preferences from their file again.
        UserDefaults::ResetStandard();
        // The default of 0 is neither stored value, so a choice that never reached the file would
        // fail here.
        EXPECT_EQ(c.stored, PlayerPrefs::GetInt(Kestro::String::New(MainUIBehaviour::kFirstRunKey), 0));
        MainUIBehaviour* ui = MakeUI();
        ui->ChoosePanel();
        EXPECT_TRUE(IsShown(ui->m_RegularPanel));
        EXPECT_FALSE(IsShown(ui->m_FirstRunPanel));
    }
}

// Runs the request three times on one component: a failing reply, a good one and one that is too
// long. The order matters, because the last step checks that the good text survives.
TEST_F(Panels, TheRemoteTextIsKeptTrimmedInThePreferencesAndAFailureStoresNothing)
{
    AppServer::Get().SetReply("remote", "  welcome back \n");
    OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("FirstRun"));
    auto* chooser = object->AddComponent<OrvexApp::FirstRunPanelBehaviour>();
    chooser->m_Input = Field(" me ");
    chooser->m_Behaviour = SomeBehaviour();
    chooser->m_Panel = Panel("Panel");

    const auto request = [&](const std::string& url) {
        OrvexApp::AppSettings::Set(kRemoteTextUrl, url);
        chooser->m_Panel->get_gameObject()->SetActive(true);
        chooser->StartCoroutine(chooser->RemoteTextRequest());
        // The panel hides after a failure as well as after a success, so this only says that the
        // request has ended; the stored text and the log tell which it was.
        return RunFramesUntil([chooser] { return !IsShown(chooser->m_Panel); });
    };
    ASSERT_TRUE(request(AppServer::Get().URL("/fail/remote")));
    EXPECT_EQ("none", RemoteText());
    AppServer::Get().TakePosts("remote");

    ASSERT_TRUE(request(AppServer::Get().URL("/echo/remote")));
    const std::vector<std::string> posts = AppServer::Get().TakePosts("remote");
    ASSERT_EQ(1U, posts.size());
    EXPECT_EQ((Fields{{"text", "me"}, {OrvexApp::kRemoteTextKindField, OrvexApp::kRemoteTextKindValue}}),
              DecodeForm(posts[0]));
    // Forgets the values in memory, so the next read shows what was written to the file.
    UserDefaults::ResetStandard();
    EXPECT_EQ("welcome back", RemoteText()) << "saved to the store at once";

    // A reply longer than the bound is not kept, and says so; the text kept before stays.
    AppServer::Get().SetReply("remote", std::string(OrvexApp::kRemoteTextMaxCharacters + 1, 'w'));
    // Starts after the two earlier requests, so the count below covers the long reply alone.
    LogCapture log;
    ASSERT_TRUE(request(AppServer::Get().URL("/echo/remote")));
    AppServer::Get().TakePosts("remote");
    EXPECT_EQ("welcome back", RemoteText());
    size_t said = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        said += entry.message == "The remote text is " + std::to_string(OrvexApp::kRemoteTextMaxCharacters + 1) +
                                     " characters long, more than " +
                                     std::to_string(OrvexApp::kRemoteTextMaxCharacters) + "; it is not kept.";
    EXPECT_EQ(1U, said);
}

// Dismissing takes effect within the call, so no frames are run before the checks.
TEST_F(Panels, DismissingClosesThePanel)
{
    OrvexEngine::GameObject* object = OrvexEngine::GameObject::New(Kestro::String::New("Dismiss"));
    auto* dismiss = object->AddComponent<OrvexApp::DismissPanelBehaviour>();
    dismiss->m_Behaviour = SomeBehaviour();
    dismiss->m_Panel = Panel("Panel");
    dismiss->m_Panel->get_gameObject()->SetActive(true);
    dismiss->Dismiss();
    EXPECT_FALSE(dismiss->m_Behaviour->get_enabled());
    EXPECT_FALSE(IsShown(dismiss->m_Panel));
}
} // namespace TextSubmissionTests
