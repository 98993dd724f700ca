/*
 * Drives the script-side input classes from native tests and checks what reaches the engine
 * underneath or comes back from it. Each test runs on a fixture that puts a fresh input manager
 * into the manager table, then feeds state in at the bottom (key setters, a delivered touch, a
 * recording shell object) and reads it through the script face, or goes the other way. The touch,
 * location and keyboard tests plug objects from their own stack into global slots, so each clears
 * its slot again at the end.
 */
#include "Scripts/Engine/Input/Input.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/View.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"
#include "Scripts/Engine/Input/OrvexEngineTouchScreenKeyboardBindings.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace InputFaceTests
{
// The initialiser's call is what counts: it runs during static initialisation, before the first
// test body.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Compass;
using OrvexEngine::Input;
using OrvexEngine::LocationService;
using OrvexEngine::LocationServiceStatus;
using OrvexEngine::TouchScreenKeyboard;
using OrvexEngine::TouchScreenKeyboardType;

Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}

// Compares class name and message exactly. The null check is an ASSERT because the lines after it
// dereference the exception; inside a helper it ends only this function, so the calling test goes
// on with its next check.
void ExpectRaised(const char* className, const std::string& message, const std::function<void()>& call,
                  const std::string& what)
{
    Kestro::Exception* exception = Kestro::CatchExceptions(call);
    ASSERT_NE(nullptr, exception) << what;
    EXPECT_EQ(className, exception->GetClass()->GetName()) << what;
    EXPECT_EQ(message, exception->GetMessageUTF8()) << what;
}

// Members are built before SetUp and destroyed after TearDown, so the Mono manager outlives the
// input manager that is made and destroyed between them.
class InputFaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Input =
            static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(InputManager::kManagerTableSlot, m_Input);
        // Touches and the frame number are kept outside the manager, so a new manager alone would
        // not reset them between tests.
        ClearTouches();
        SetInputFrameNumber(1);
    }
    void TearDown() override
    {
        ClearTouches();
        // The slot is emptied before the object is destroyed, so that a lookup cannot return a
        // freed manager.
        SetManagerInTable(InputManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Input);
    }

    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    InputManager* m_Input = nullptr;
};

// Key 0 is a case of its own: it reads false, while -1 and 570 raise.
TEST_F(InputFaceTest, KeysAndMouseButtonsCheckTheirRange)
{
    EXPECT_FALSE(Input::GetKeyInt(0));
    EXPECT_FALSE(Input::GetKeyUpInt(0));
    const std::pair<const char*, std::function<void()>> badCalls[] = {
        {"GetKeyInt(570)", [] { Input::GetKeyInt(570); }},
        {"GetKeyInt(-1)", [] { Input::GetKeyInt(-1); }},
        {"GetKeyUpInt(570)", [] { Input::GetKeyUpInt(570); }},
    };
    for (const auto& [what, call] : badCalls)
        ExpectRaised("ArgumentException", "Invalid KeyCode enum.", call, what);
    // The valid buttons are 0 to 6, so 7 is the first index past the end.
    ExpectRaised(
        "ArgumentException", "Invalid mouse button index.", [] { Input::GetMouseButton(7); }, "button 7");
    ExpectRaised(
        "ArgumentException", "Invalid mouse button index.", [] { Input::GetMouseButtonUp(-1); }, "button -1");

    // A key that goes down and up within one frame reads as held in that frame.
    m_Input->SetKeyState(97, true);
    m_Input->SetKeyState(97, false);
    EXPECT_TRUE(Input::GetKeyInt(97));
    EXPECT_TRUE(Input::GetKeyUpInt(97));
    // The key was released during the frame, so ending the frame drops the held reading too.
    m_Input->EndFrame();
    EXPECT_FALSE(Input::GetKeyInt(97));

    // Mouse button 0 is key 323.
    m_Input->SetKeyState(323, true);
    // Button 0 resolves to key 323 + 0 = 323. Button 1 would be 324, which was not pressed, so it
    // reads false below.
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKey(OrvexEngine::KeyCode::Mouse0));
    EXPECT_FALSE(Input::GetMouseButton(1));

    m_Input->SetMousePosition(Vector2f(12.0F, 34.0F));
    m_Input->SetMouseScrollDelta(Vector2f(0.0F, -3.0F));
    // The binding takes x and y from the manager and fixes z at 0.
    const OrvexEngine::Vector3 position = Input::get_mousePosition();
    EXPECT_EQ(12.0F, position.x);
    EXPECT_EQ(34.0F, position.y);
    EXPECT_EQ(0.0F, position.z);
    EXPECT_EQ(-3.0F, Input::get_mouseScrollDelta().y);
    // Positions and buttons were just set, yet no mouse is present: this answer comes from the
    // platform and not from the manager's state.
    EXPECT_FALSE(Input::get_mousePresent());
    EXPECT_TRUE(Input::get_touchSupported());

    Input::set_compositionCursorPos(OrvexEngine::Vector2{5.0F, 6.0F});
    EXPECT_EQ(6.0F, m_Input->GetCompositionCursorPos().y);
    Input::set_imeCompositionMode(OrvexEngine::IMECompositionMode::On);
    // The mode crosses to the manager as a plain integer, so On is compared as 1.
    EXPECT_EQ(1, m_Input->GetIMECompositionMode());
    EXPECT_EQ("", Input::get_compositionString()->ToUTF8());
}

// The frame's touches as the platform's touch table lists them: a 640 x 1136 pixel screen under a
// 320 x 568 point game view.
TEST_F(InputFaceTest, TouchesAreTheFramesTouchRecords)
{
    EXPECT_EQ(0, Input::get_touchCount());
    EXPECT_EQ(0, Input::get_touches().Length());
    // With a count of 0, index 0 is already out of range.
    ExpectRaised(
        "ArgumentException", "Index out of bounds.", [] { Input::GetTouch(0); }, "no touches");

    // The screen is set up first, because the positions expected below are pixels of this surface.
    ResetScreenState();
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    InitializeScreenManager();
    UpdateSurfaceSize(640, 1136, 1);
    struct GameView : View
    {
        using View::View;
        // The leading :: picks the platform's touch class; the script's own type is
        // OrvexEngine::Touch. The override is the link that carries a delivered touch from the
        // view into the engine.
        void TouchesBegan(const std::vector<::Touch*>& touches, const TouchEvent& event) override
        {
            ProcessTouches(touches, event);
        }
    };
    GameView view(Rect{0.0F, 0.0F, 320.0F, 568.0F});
    SetMainGameView(&view);
    TouchScreen screen;
    TouchScreen::Change change;
    change.finger = 1;
    change.phase = ::Touch::kBegan;
    // A point in the view, measured from the top. At two pixels per point x becomes 10 * 2 = 20,
    // and y is turned round to (568 - 68) * 2 = 1000.
    change.point = Point{10.0F, 68.0F};
    change.view = &view;
    screen.Deliver({change}, 100.0);
    // Takes the place of the frame step that comes between delivery and the scripts' reads.
    UpdateTouchesForFrame();

    // An ASSERT, since GetTouch(0) would raise outside a catcher if the count were 0.
    ASSERT_EQ(1, Input::get_touchCount());
    const OrvexEngine::Touch touch = Input::GetTouch(0);
    // Scripts see finger 0 although the platform's change named finger 1: the two numberings are
    // separate.
    EXPECT_EQ(0, touch.get_fingerId());
    EXPECT_EQ(OrvexEngine::TouchPhase::Began, touch.get_phase());
    EXPECT_EQ(OrvexEngine::TouchType::Direct, touch.get_type());
    EXPECT_EQ(20.0F, touch.get_position().x);
    EXPECT_EQ(1000.0F, touch.get_position().y) << "pixels from the bottom";
    ASSERT_EQ(1, Input::get_touches().Length());
    EXPECT_EQ(20.0F, Input::get_touches().GetAt(0).get_position().x);
    // Index 1 equals the count, the first value past the end.
    ExpectRaised(
        "ArgumentException", "Index out of bounds.", [] { Input::GetTouch(1); }, "touchCount");
    ExpectRaised(
        "ArgumentException", "Index out of bounds.", [] { Input::GetTouch(-1); }, "-1");

    // `view` is a local, so the touches and the main view pointer are cleared before it goes out
    // of scope; the screen state follows so that later tests start without it.
    ClearTouches();
    SetMainGameView(nullptr);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
    ResetScreenState();
}

// The shell's location service as the scripts see it: the statuses and records come from the
// shell; the face forwards starts, stops and the compass.
class RecordingShell : public ShellServices
{
public:
    bool IsLocationServiceEnabledByUser() override { return true; }
    void StartLocationService(float accuracy, float distance) override
    {
        // Each start is recorded, also when the service is running already, so that a test can
        // count them.
        starts.push_back({accuracy, distance});
        // A start leaves a running service (2) alone and moves the other states to 1, which
        // scripts read as Initializing.
        if (status != 2)
            status = 1;
    }
    void StopLocationService() override { status = 0; }
    void SetCompassEnabled(bool enabled) override { compass = enabled; }
    int GetLocationServiceStatus() override { return status; }

    std::vector<std::pair<float, float>> starts;
    // Uses the numbers of the script enum: 0 stopped, 1 initialising, 2 running.
    int status = 0;
    bool compass = false;
};

TEST_F(InputFaceTest, TheLocationServiceAndCompassReachTheShell)
{
    RecordingShell shell;
    SetShellServices(&shell);
    // The zeros expected below must not depend on readings left by another test.
    ResetSensorInput();
    LocationService* location = Input::get_location();
    // Scripts get the same object on each read; the comparison is by pointer.
    EXPECT_EQ(location, Input::get_location());
    EXPECT_EQ(Input::get_compass(), Input::get_compass());
    EXPECT_TRUE(location->get_isEnabledByUser());

    // Before the first fix: the console line on every call, and zeros.
    {
        LogCapture log;
        OrvexEngine::LocationRecord data = location->get_lastData();
        location->get_lastData();
        EXPECT_EQ(0.0, data.get_timestamp());
        EXPECT_EQ(0.0F, data.get_latitude());
        const std::string line =
            "Location service updates are not enabled. Check LocationService.status before querying last location.\n";
        // Two reads print the line twice, so the message is not limited to the first call.
        EXPECT_EQ(line + line, log.ConsoleText());
    }

    // Without arguments both accuracy and distance are 10, as the first recorded pair shows.
    location->Start();
    location->Start(5.0F, 0.0F);
    ASSERT_EQ(2u, shell.starts.size());
    EXPECT_EQ(10.0F, shell.starts[0].first);
    EXPECT_EQ(10.0F, shell.starts[0].second);
    EXPECT_EQ(5.0F, shell.starts[1].first);
    EXPECT_EQ(LocationServiceStatus::Initializing, location->get_status());
    // Puts the shell straight into the running state, since its StartLocationService does not set
    // 2 itself.
    shell.status = 2;
    // The six values all differ, so two fields swapped on the way to the script record would show
    // up.
    SetLastLocation(1.7e9, 48.2F, 16.37F, 170.0F, 8.0F, 4.0F);
    {
        LogCapture log;
        const OrvexEngine::LocationRecord data = location->get_lastData();
        EXPECT_EQ("", log.ConsoleText()) << "running: no console line";
        EXPECT_EQ(1.7e9, data.get_timestamp());
        EXPECT_EQ(48.2F, data.get_latitude());
        EXPECT_EQ(16.37F, data.get_longitude());
        EXPECT_EQ(170.0F, data.get_altitude());
        EXPECT_EQ(8.0F, data.get_horizontalAccuracy());
        EXPECT_EQ(4.0F, data.m_VerticalAccuracy);
    }
    location->Stop();
    EXPECT_EQ(LocationServiceStatus::Stopped, location->get_status());

    Compass* compass = Input::get_compass();
    compass->set_enabled(true);
    EXPECT_TRUE(shell.compass);
    // Enabled but with no heading received yet, the compass reads 0.
    EXPECT_EQ(0.0F, compass->get_trueHeading());
    // The first two numbers differ on purpose: trueHeading must return the second, 190, and not
    // 10.
    SetLastHeading(10.0F, 190.0F, 0.0F, 0.0F, 0.0F, 1.0);
    compass->set_enabled(false);
    EXPECT_FALSE(shell.compass);
    EXPECT_EQ(190.0F, compass->get_trueHeading()) << "the last heading stays readable";

    ResetSensorInput();
    // The shell is a local, so the global pointer is cleared before it goes out of scope.
    SetShellServices(nullptr);
}

// A keyboard stand-in that records what the engine asks of it.
class RecordingKeyboard : public ShellKeyboard
{
public:
    // Keeps a copy of each parameter set, so a test can look at earlier openings, and starts the
    // new session with its done and canceled marks cleared.
    void SetParameters(const Parameters& parameters) override
    {
        opened.push_back(parameters);
        text = parameters.text;
        active = true;
        done = canceled = false;
    }
    void Show() override { ++shows; }
    // Hiding counts as finishing and not as cancelling: `canceled` is left as it was.
    void Hide() override
    {
        active = false;
        done = true;
    }
    bool IsActive() const override { return active; }
    bool IsDone() const override { return done; }
    bool WasCanceled() const override { return canceled; }
    void SetInputHidden(bool hidden) override { inputHidden = hidden; }
    std::string GetText() const override { return text; }
    void SetText(const std::string& newText) override { text = newText; }

    std::vector<Parameters> opened;
    std::string text;
    // Counted apart from `opened`, because opening and showing are separate steps.
    int shows = 0;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool inputHidden = false;
};

TEST_F(InputFaceTest, KeyboardsDriveTheOneShellKeyboard)
{
    RecordingKeyboard shellKeyboard;
    SetShellKeyboard(&shellKeyboard);
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());

    TouchScreenKeyboard* first = TouchScreenKeyboard::Open(Text("Caf"), TouchScreenKeyboardType::Default);
    ASSERT_EQ(1u, shellKeyboard.opened.size());
    // Autocorrection is on when Open gets only a text and a type.
    EXPECT_TRUE(shellKeyboard.opened[0].autocorrection);
    // Shown later in the frame, by the shell's repaint.
    EXPECT_EQ(0, shellKeyboard.shows);
    EXPECT_TRUE(ShowPendingKeyboard());
    EXPECT_EQ(1, shellKeyboard.shows);
    EXPECT_TRUE(first->get_active());
    // Imitates typing: the text changes in the shell and not through the script object. Opening
    // the second keyboard then replaces it.
    shellKeyboard.text = "Cafe";

    TouchScreenKeyboard* second =
        TouchScreenKeyboard::Open(Text("x"), TouchScreenKeyboardType::EmailAddress, false, true);
    // The reference points into the `opened` vector, so it holds only until another keyboard is
    // opened.
    const ShellKeyboard::Parameters& parameters = shellKeyboard.opened.back();
    // The script enum crosses as its number; EmailAddress is 7.
    EXPECT_EQ(7, parameters.keyboardType);
    EXPECT_FALSE(parameters.autocorrection);
    EXPECT_TRUE(parameters.multiline);
    EXPECT_FALSE(parameters.secure);
    EXPECT_FALSE(parameters.alert);
    EXPECT_EQ("", parameters.placeholder);
    // Both objects read the keyboard opened last.
    EXPECT_EQ("x", first->get_text()->ToUTF8());
    EXPECT_TRUE(first->get_active());
    EXPECT_FALSE(second->get_done());

    second->set_text(Text("y@z"));
    EXPECT_EQ("y@z", shellKeyboard.text);
    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(shellKeyboard.inputHidden);
    // Ends up in Hide, which here marks the keyboard done as well as inactive.
    second->set_active(false);
    EXPECT_TRUE(second->get_done());
    EXPECT_FALSE(second->get_active());

    // A destroyed keyboard reads empty and inactive, and its setters do nothing.
    second->Destroy();
    EXPECT_EQ(nullptr, second->m_NativeRecord.m_Value);
    EXPECT_EQ("", second->get_text()->ToUTF8());
    EXPECT_FALSE(second->get_active());
    // The shell keyboard is still done at this point; the object reads false because it has no
    // record any more.
    EXPECT_FALSE(second->get_done());
    second->set_text(Text("ignored"));
    EXPECT_EQ("y@z", shellKeyboard.text);
    // A second Destroy finds no record and has no effect.
    second->Destroy();

    // The finaliser never frees the record on its own thread: the main thread does, with its calls.
    void* record = first->m_NativeRecord.m_Value;
    // Checked before Finalize, so that the null afterwards proves Finalize took the record.
    ASSERT_NE(nullptr, record);
    first->Finalize();
    EXPECT_EQ(nullptr, first->m_NativeRecord.m_Value);
    // Runs the queued release here, while the test still has its keyboard installed.
    RunMainThreadCalls(*GetMainThreadCallQueue());

    SetShellKeyboard(nullptr);
}
} // namespace InputFaceTests
