/*
 * Drives the process-wide KeyboardDelegate as the engine and a user would, and checks its flags,
 * text and view traits. Open configures and shows a keyboard in one call; the tests then type,
 * press buttons or send hardware keys and read the state back. Because the delegate is shared by
 * the whole process, the fixture resets it before and after a test.
 */
#include "Classes/UI/Keyboard.h"

#include <gtest/gtest.h>

namespace KeyboardTests
{
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { Keyboard().Reset(); }
    void TearDown() override { Keyboard().Reset(); }

    static KeyboardDelegate& Keyboard() { return KeyboardDelegate::Instance(); }
    static void Open(const std::string& text, bool multiline = false, int type = 0)
    {
        ShellKeyboard::Parameters parameters;
        parameters.text = text;
        parameters.placeholder = "Name";
        parameters.keyboardType = type;
        parameters.multiline = multiline;
        Keyboard().SetParameters(parameters);
        Keyboard().Show();
    }
};

// The window's hardware keyboard types into an open keyboard and leaves the game's keys alone then;
// with no keyboard up its keys are the game's.
TEST_F(KeyboardTest, AHardwareKeyboardTypesIntoTheOpenKeyboard)
{
    EXPECT_FALSE(Keyboard().TakeHardwareKey("s")) << "no keyboard up: the key is the game's";
    Keyboard().TakeTypedText("s");
    Open("Cafe");
    // The key going down is taken but adds no letter; the text call below does, so a single s is
    // added.
    EXPECT_TRUE(Keyboard().TakeHardwareKey("s"));
    Keyboard().TakeTypedText("s");
    EXPECT_EQ("Cafes", Keyboard().GetText());
    EXPECT_TRUE(Keyboard().TakeHardwareKey("backspace"));
    EXPECT_TRUE(Keyboard().TakeHardwareKey("backspace"));
    EXPECT_EQ("Caf", Keyboard().GetText());
    // These two bytes are one character in UTF-8. Removing a single byte would leave c3 behind and
    // fail the comparison with "Caf".
    Keyboard().TakeTypedText("\xc3\xa9");
    EXPECT_TRUE(Keyboard().TakeHardwareKey("backspace"));
    EXPECT_EQ("Caf", Keyboard().GetText()) << "backspace takes a whole character";
    Keyboard().TakeTypedText("\xc3\xa9");
    EXPECT_TRUE(Keyboard().TakeHardwareKey("return"));
    EXPECT_TRUE(Keyboard().IsDone());
    EXPECT_EQ("Caf\xc3\xa9", Keyboard().GetText());
    // Return went through Hide, which cleared the active flag, so keys are refused again.
    EXPECT_FALSE(Keyboard().TakeHardwareKey("z")) << "done: the keys are the game's again";

    Open("Road", true);
    Keyboard().TakeHardwareKey("enter");
    EXPECT_EQ("Road\n", Keyboard().GetText()) << "a multi-line keyboard takes a new line";
    Keyboard().TakeHardwareKey("escape");
    EXPECT_TRUE(Keyboard().WasCanceled());
    // The text view still holds "Road" and the new line; the cancel makes GetText answer with the
    // opening text.
    EXPECT_EQ("Road", Keyboard().GetText());
}

// Both endings set done, so a caller has to ask WasCanceled to tell them apart.
TEST_F(KeyboardTest, DoneKeepsTheTypedTextAndCancelGivesTheOpeningText)
{
    Open("Caf");
    EXPECT_TRUE(Keyboard().IsActive());
    EXPECT_FALSE(Keyboard().IsDone());
    EXPECT_EQ("Name", Keyboard().GetTextField().placeholder);
    EXPECT_TRUE(Keyboard().Type("e Central"));
    Keyboard().PressDone();
    EXPECT_EQ("Cafe Central", Keyboard().GetText());
    EXPECT_TRUE(Keyboard().IsDone());
    EXPECT_FALSE(Keyboard().IsActive());
    EXPECT_FALSE(Keyboard().WasCanceled());

    Open("Caf");
    Keyboard().Type("e Central");
    Keyboard().PressCancel();
    EXPECT_EQ("Caf", Keyboard().GetText());
    EXPECT_TRUE(Keyboard().WasCanceled());
    EXPECT_TRUE(Keyboard().IsDone());
    // Return ends a one-line keyboard; a hidden keyboard takes no typing.
    Open("");
    // Return on the empty field adds nothing and ends the keyboard; Type then fails because the
    // focus is gone.
    Keyboard().PressReturn();
    EXPECT_TRUE(Keyboard().IsDone());
    EXPECT_FALSE(Keyboard().Type("x"));
}

// The same string, a b followed by the four bytes of one emoji, goes to both kinds of keyboard.
// The one-line field keeps "a" without the b, since the text is refused whole.
TEST_F(KeyboardTest, EmojiAreRefusedInTheOneLineFieldOnly)
{
    Open("a");
    EXPECT_FALSE(Keyboard().Type("b\xF0\x9F\x98\x80"));
    EXPECT_EQ("a", Keyboard().GetText());
    Open("a", true);
    EXPECT_TRUE(Keyboard().Type("b\xF0\x9F\x98\x80"));
    Keyboard().PressReturn();
    EXPECT_EQ("ab\xF0\x9F\x98\x80\n", Keyboard().GetText()) << "return adds a line to the text view";
    EXPECT_FALSE(Keyboard().IsDone());
}

TEST_F(KeyboardTest, OpeningASecondKeyboardHidesTheFirst)
{
    Open("first");
    Keyboard().Type("!");
    ShellKeyboard::Parameters second;
    second.text = "second";
    second.keyboardType = 7;
    second.autocorrection = true;
    second.alert = true;
    second.secure = true;
    // Called without Show, so the focus checked below is the one the first keyboard lost when it
    // was hidden.
    Keyboard().SetParameters(second);
    // The first was hidden (as done); the second is configured, active, neither done nor canceled.
    EXPECT_TRUE(Keyboard().IsActive());
    EXPECT_FALSE(Keyboard().IsDone());
    EXPECT_FALSE(Keyboard().WasCanceled());
    EXPECT_FALSE(Keyboard().GetTextField().firstResponder);
    const KeyboardDelegate::InputView& field = Keyboard().GetTextField();
    EXPECT_EQ("second", field.text);
    EXPECT_EQ(7, field.keyboardType);
    EXPECT_EQ(KeyboardDelegate::kAutocorrectionDefault, field.autocorrectionType);
    EXPECT_EQ(KeyboardDelegate::kAppearanceAlert, field.keyboardAppearance);
    EXPECT_EQ(KeyboardDelegate::kCapitalizationNone, field.autocapitalization) << "e-mail keyboards start lower case";
    EXPECT_TRUE(field.secure);
    // The same text field is used again, and opening overwrites the traits the second keyboard
    // left: type 0 goes back to sentence capitalization.
    Open("third");
    EXPECT_EQ(KeyboardDelegate::kAutocorrectionNo, Keyboard().GetTextField().autocorrectionType);
    EXPECT_EQ(KeyboardDelegate::kCapitalizationSentences, Keyboard().GetTextField().autocapitalization);
}

TEST_F(KeyboardTest, HiddenInputTurnsTheReturnKeyIntoDone)
{
    Open("x");
    EXPECT_EQ(KeyboardDelegate::kReturnKeyDefault, Keyboard().GetTextField().returnKeyType);
    Keyboard().SetInputHidden(true);
    EXPECT_TRUE(Keyboard().IsInputHidden());
    EXPECT_EQ(KeyboardDelegate::kReturnKeyDone, Keyboard().GetTextField().returnKeyType);
    EXPECT_TRUE(Keyboard().GetTextField().hidden);
    EXPECT_TRUE(Keyboard().GetFieldToolbar().hidden);

    // The request applies to the next keyboard too, and going back shows the field again.
    Keyboard().PressDone();
    Open("y");
    EXPECT_TRUE(Keyboard().GetTextField().hidden);
    Keyboard().SetInputHidden(false);
    EXPECT_EQ(KeyboardDelegate::kReturnKeyDefault, Keyboard().GetTextField().returnKeyType);
    EXPECT_FALSE(Keyboard().GetTextField().hidden);
}

TEST_F(KeyboardTest, ARotationHidesTheViewsAndKeepsTheFlags)
{
    Open("x");
    Keyboard().StartReorientation();
    EXPECT_TRUE(Keyboard().IsReorienting());
    EXPECT_FALSE(Keyboard().GetTextField().firstResponder);
    // Done stays false because the rotation takes the views away through HideUI, not Hide. The
    // active flag does drop until the rotation finishes.
    EXPECT_FALSE(Keyboard().IsDone());
    Keyboard().FinishReorientation();
    EXPECT_FALSE(Keyboard().IsReorienting());
    EXPECT_TRUE(Keyboard().IsActive());
    EXPECT_TRUE(Keyboard().GetTextField().firstResponder);
    // An external keyboard takes over: the on-screen one is no longer active.
    Keyboard().SystemHideKeyboard();
    // The one-line field still has the focus here, but focus keeps a multi-line keyboard active,
    // not this one.
    EXPECT_FALSE(Keyboard().IsActive());
}
} // namespace KeyboardTests
