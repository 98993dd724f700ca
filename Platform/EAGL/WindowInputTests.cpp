/*
 * Checks the pointer's touches, the key names, the typed text and the release of held keys without
 * a window or an X server. The pointer test drives a PointerTouches of its own, but its touches
 * pass through the process's TouchScreen to a view that logs them as text. The held-key test
 * likewise installs a process-wide key handler, and takes it away at the end. The other tests
 * compare tables of inputs and results.
 */
#include "Platform/EAGL/WindowInput.h"

#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WindowInputTests
{
// A 100 x 200 point view at two pixels a point that writes down what its touches report.
class RecordingView : public View
{
public:
    // The scale of 2 makes pixels and points differ, so a missing conversion shows in the log:
    // pixel (20, 40) must be logged as 10,20.
    RecordingView() : View(Rect{0.0F, 0.0F, 100.0F, 200.0F}) { SetContentScaleFactor(2.0F); }

    void TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        Record("began", touches, event);
    }
    void TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        Record("moved", touches, event);
    }
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        Record("ended", touches, event);
    }
    void TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event) override
    {
        Record("cancelled", touches, event);
    }

    std::vector<std::string> log;

private:
    // Writes one line per call: the phase, the number of touches in the whole event, then the
    // position of each touch passed in. The positions are cut to whole numbers, so the test uses
    // pixels that halve evenly.
    void Record(const char* what, const std::vector<Touch*>& touches, const TouchEvent& event)
    {
        std::string line = std::string(what) + " of " + std::to_string(event.GetAllTouches().size()) + ":";
        for (const Touch* touch : touches)
        {
            const Point p = touch->LocationInView(this);
            line += " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        }
        log.push_back(line);
    }
};

TEST(WindowInput, ThePointerIsOneFingerAndWithCtrlTwoMirroredThroughTheCentre)
{
    RecordingView view;
    PointerTouches pointer;
    pointer.Press(&view, 20.0F, 40.0F, false, 1.0);
    pointer.Motion(40.0F, 40.0F, 1.1);
    pointer.Release(40.0F, 60.0F, 1.2);
    EXPECT_FALSE(pointer.IsDown());
    // No finger is down any more, so this move must leave no line in the log.
    pointer.Motion(50.0F, 50.0F, 1.3);

    // With Ctrl: finger 1 at the point opposite the centre (50, 100).
    pointer.Press(&view, 80.0F, 100.0F, true, 2.0);
    EXPECT_TRUE(pointer.HasSecondFinger());
    // A second press while the fingers are down must change neither the view nor the second
    // finger.
    pointer.Press(&view, 0.0F, 0.0F, false, 2.05);
    pointer.Motion(60.0F, 100.0F, 2.1);
    // Cancel gets no position, so its line must repeat that of the last move: 30,50 and its mirror
    // 70,150.
    pointer.Cancel(2.2);
    EXPECT_FALSE(pointer.IsDown());
    // The touch screen is shared by the process, and a finger left on it would reach into other
    // tests.
    EXPECT_EQ(0, TouchScreen::Get().GetActiveCount());

    const std::vector<std::string> expected = {
        "began of 1: 10,20",        "moved of 1: 20,20",        "ended of 1: 20,30",
        "began of 2: 40,50 60,150", "moved of 2: 30,50 70,150", "cancelled of 2: 30,50 70,150",
    };
    EXPECT_EQ(expected, view.log);
}

TEST(WindowInput, KeysymsBecomeTheEnginesKeyNames)
{
    // F15 and F16 stand on either side of the last function key with a name; "odiaeresis" is a
    // valid keysym without one.
    const char* const kCases[][2] = {
        {"a", "a"},
        {"Q", "q"},
        {"7", "7"},
        {"Left", "left"},
        {"Return", "return"},
        {"space", "space"},
        {"Shift_L", "left shift"},
        {"Control_R", "right ctrl"},
        {"F5", "f5"},
        {"F15", "f15"},
        {"F16", ""},
        {"KP_3", "[3]"},
        {"KP_Add", "[+]"},
        {"Prior", "page up"},
        {"minus", "-"},
        {"odiaeresis", ""},
        {"", ""},
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(c[1], KeyNameOfKeysym(c[0])) << c[0];
    EXPECT_STREQ("", KeyNameOfKeysym(nullptr));
}

TEST(WindowKeys, TypedTextIsThePrintableCharactersAsUtf8)
{
    // The count decides how much is read, not the terminator: "ab" with a count of 0 gives
    // nothing. The byte 0x85 lies in the upper control range and is dropped, while 0xe9 becomes
    // two bytes.
    const struct
    {
        const char* bytes;
        int count;
        const char* text;
    } kCases[] = {
        {"a", 1, "a"},           {"A1 ", 3, "A1 "}, {"\r", 1, ""}, {"\x08\x1b\x7f", 3, ""},
        {"\xe9", 1, "\xc3\xa9"}, {"\x85", 1, ""},   {"ab", 0, ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.text, TypedTextOfLatin1(c.bytes, c.count)) << c.bytes;
    EXPECT_EQ("", TypedTextOfLatin1(nullptr, 4));
}

// Keys held when the window loses the focus are let go of, each once; keys already up, repeats of
// a held key and keys without a name are not reported again.
TEST(WindowKeys, KeysHeldWhenTheWindowLosesTheFocusAreReleased)
{
    // Static, so that the lambda can reach it without a capture; cleared below because it would
    // keep its lines if the test ran again in the same process.
    static std::vector<std::string> s_Reported;
    s_Reported.clear();
    SetHardwareKeyHandler(
        [](const char* key, bool down) { s_Reported.push_back(std::string(key) + (down ? " down" : " up")); });
    HeldKeys held;
    held.Note("z", true);
    held.Note("left shift", true);
    held.Note("z", true);
    held.Note("a", true);
    held.Note("a", false);
    held.Note("", true);
    held.Note(nullptr, true);
    held.Note("s", false);
    EXPECT_FALSE(held.IsEmpty());
    held.ReleaseAll();
    // The releases come in the order the keys went down; "z" was noted twice and appears once, and
    // "a" was already up.
    EXPECT_EQ((std::vector<std::string>{"z up", "left shift up"}), s_Reported);
    EXPECT_TRUE(held.IsEmpty());
    held.ReleaseAll();
    EXPECT_EQ(2U, s_Reported.size()) << "released once";
    SetHardwareKeyHandler(nullptr);
}
} // namespace WindowInputTests
