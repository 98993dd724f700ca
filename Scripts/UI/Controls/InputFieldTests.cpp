#include "Scripts/UI/Controls/InputField.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/InputFieldStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Scripts/UI/Testing/UITextSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace InputFieldTests
{
// Initialised along with the other namespace-scope objects, so the environment is added before the
// tests start to run.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using InputFieldStandIns::KeyDown;
using InputFieldStandIns::Queue;
using InputFieldStandIns::Typed;
using OrvexEngine::GameObject;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::SystemEventInfo;
using OrvexEngine::UI::CharacterRule;
using OrvexEngine::UI::EntryMode;
using OrvexEngine::UI::InputField;
using OrvexEngine::UI::LineMode;
using OrvexEngine::UI::Text;
using OrvexEngine::UI::TextContentKind;

// Modifier bits, combined with |: control with shift is 2 | 1 = 3.
constexpr std::int32_t kShift = 1;
constexpr std::int32_t kControl = 2;
constexpr std::int32_t kAlt = 4;

// Records what the field's events carried.
struct FieldListener : OrvexEngine::MonoBehaviour
{
    // Unset until MakeField assigns new lists. Changed and Ended add without checking, so the
    // lists have to be there before the listener is attached.
    Kestro::ListRef<Kestro::String*> m_Changes;
    Kestro::ListRef<Kestro::String*> m_Ends;

    void Changed(Kestro::String* value) { m_Changes.Add(value); }
    void Ended(Kestro::String* value) { m_Ends.Add(value); }
};
} // namespace InputFieldTests

KESTRO_CLASS(InputFieldTests::FieldListener, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "InputFieldTests",
             "FieldListener")
{
    using InputFieldTests::FieldListener;
    // Only the two lists are declared here. Changed and Ended need no entry, because MakeField
    // binds them as C++ member pointers.
    c.Field("m_Changes", &FieldListener::m_Changes);
    c.Field("m_Ends", &FieldListener::m_Ends);
}

namespace InputFieldTests
{
std::string UTF8(Kestro::String* text)
{
    // A visible marker, so a failed comparison tells a null string from an empty one.
    return text != nullptr ? text->ToUTF8() : std::string("(null)");
}

class InputFields : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        // Installed after the base's set-up and before the test body, so a test can overwrite
        // single statics such as s_Platform or s_Composition.
        InputFieldStandIns::Install();
    }
    void TearDown() override
    {
        // The scheduler is a single instance that outlives the test, so anything still queued
        // would be met by the next test after its objects are gone.
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        if (OrvexEngine::UI::Graphic::s_SharedMesh != nullptr)
            OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        // The pointer is static as well. Left as it was, it would still name the destroyed mesh
        // when the next graphic looks at it.
        OrvexEngine::UI::Graphic::s_SharedMesh = nullptr;
        UIFrameTest::TearDown();
        InputFieldStandIns::Install();
    }

    // A field showing its value through a text with a font that has every printable character, an
    // event system, and a listener on both events.
    InputField* MakeField()
    {
        GameObject* events = Make("events");
        // m_Events, m_Text and m_Listener are overwritten by each call, so Press, Changes and Ends
        // refer to the field made last. In a table test this gives each case its own empty record
        // of events.
        m_Events = Add<EventSystem>(events);
        GameObject* object = Make("field");
        Add<UITestScripts::TestCanvasRenderer>(object);
        GameObject* label = Make("label", object);
        Add<UITestScripts::TestCanvasRenderer>(label);
        m_Text = Add<Text>(label);
        m_Text->set_font(m_Fonts.Make(true, 16));
        InputField* field = Add<InputField>(object);
        field->set_textView(m_Text);
        m_Listener = Add<FieldListener>(Make("listener"));
        m_Listener->m_Changes = Kestro::ListRef<Kestro::String*>::New();
        m_Listener->m_Ends = Kestro::ListRef<Kestro::String*>::New();
        // Attached as the last step, so nothing raised while the field is put together is
        // recorded.
        field->get_onValueChanged()->AddListener(InputField::TextListener::Bind<&FieldListener::Changed>(m_Listener));
        field->get_onEditEnded()->AddListener(InputField::TextListener::Bind<&FieldListener::Ended>(m_Listener));
        return field;
    }
    // Editing in place: activation waits for the next late update.
    void StartEditing(InputField* field)
    {
        // This only asks for editing; the late update run by Frame is what starts it. Whatever the
        // test sets between the two is already in place when editing begins.
        field->BeginEditing();
        Frame();
        // A fatal assertion leaves only this helper, not the test that called it, so the test body
        // goes on after a failure here.
        ASSERT_TRUE(field->get_editing());
    }
    // The queued key events, handled as the event system's selection update hands them over.
    void Press(InputField* field) { field->OnSelectedUpdate(SystemEventInfo::New(m_Events)); }
    // Goes straight to TypeChar, past the event queue and the shortcut handling. The loop ends at
    // the first zero, so a null character cannot be sent this way, and each UTF-16 unit is typed
    // as a character of its own.
    static void Type(InputField* field, const char16_t* text)
    {
        for (const char16_t* c = text; *c != 0; ++c)
            field->TypeChar(*c);
    }
    // Assigning raises the change event just as typing does, so a test that counts only later
    // changes clears m_Changes after this.
    static void SetValue(InputField* field, const char* value) { field->set_value(Kestro::String::New(value)); }
    std::vector<std::string> Changes()
    {
        std::vector<std::string> changes;
        for (std::int32_t i = 0; i < m_Listener->m_Changes.Count(); ++i)
            changes.push_back(UTF8(m_Listener->m_Changes.GetAt(i)));
        return changes;
    }
    std::vector<std::string> Ends()
    {
        std::vector<std::string> ends;
        for (std::int32_t i = 0; i < m_Listener->m_Ends.Count(); ++i)
            ends.push_back(UTF8(m_Listener->m_Ends.GetAt(i)));
        return ends;
    }

    // Members are built with the fixture, before SetUp, and destroyed after TearDown, so the
    // canvas and fonts outlast the objects that use them.
    UITestScripts::CanvasStandIn m_Canvas;
    UITextSupport::TestFonts m_Fonts;
    EventSystem* m_Events = nullptr;
    Text* m_Text = nullptr;
    FieldListener* m_Listener = nullptr;
};

TEST_F(InputFields, CharacterRulesDecideWhatCanBeTyped)
{
    struct Case
    {
        const char* what;
        TextContentKind kind;
        const char* start; // the value before typing
        int caret;         // caret and selection end; -1 selects everything
        const char16_t* typed;
        const char* expected;
    };
    // With "-5" and the caret at 0, the 7 is refused because it would stand before the sign, and
    // the "-" because a sign is already there. A refused character is skipped and typing goes on,
    // so "1.5" as an integer gives "15". In "o' b" the refused space leaves the b right after the
    // apostrophe, where it is not capitalised.
    const Case cases[] = {
        {"an integer with its sign typed from empty", TextContentKind::Integer, "", 0, u"-12", "-12"},
        {"a sign anywhere but the start", TextContentKind::Integer, "12", 2, u"-", "12"},
        {"nothing in front of a leading sign", TextContentKind::Integer, "-5", 0, u"7-", "-5"},
        {"a sign replacing a selection from the start", TextContentKind::Integer, "5", -1, u"-", "-"},
        {"no decimal point in an integer", TextContentKind::Integer, "", 0, u"1.5", "15"},
        {"one decimal point only", TextContentKind::Decimal, "", 0, u"1.5.2", "1.52"},
        {"letters and digits only", TextContentKind::Alphanumeric, "", 0, u"a-b_1 é", "ab1"},
        {"a name takes capitals after spaces", TextContentKind::PersonName, "", 0, u"john o'neil", "John O'neil"},
        {"no second space in a row", TextContentKind::PersonName, "", 0, u"ann  lee", "Ann Lee"},
        {"no space after an apostrophe", TextContentKind::PersonName, "", 0, u"o' b", "O'b"},
        {"a capital inside a word is lowered", TextContentKind::PersonName, "", 0, u"mARY", "Mary"},
        {"one at sign", TextContentKind::EmailAddress, "", 0, u"a@b@c", "a@bc"},
        {"no two full stops in a row", TextContentKind::EmailAddress, "", 0, u"a..b", "a.b"},
        {"e-mail punctuation", TextContentKind::EmailAddress, "", 0, u"a+b_c@d.e", "a+b_c@d.e"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputField* field = MakeField();
        // The kind comes before the value, so the starting value passes through the kind's rule as
        // well. The starting values in the table all survive it unchanged.
        field->set_contentKind(c.kind);
        SetValue(field, c.start);
        if (c.caret < 0)
            field->SelectEverything();
        else
            field->set_caretPosition(c.caret);
        // Editing was never started here: TypeChar changes the value without it, so these cases
        // need no frame.
        Type(field, c.typed);
        EXPECT_EQ(c.expected, UTF8(field->get_value()));
        // SetUp and TearDown run once for the whole test, so each case removes its own objects
        // before the next MakeField.
        DestroyAllGameObjects();
    }
}

TEST_F(InputFields, AssignedValuesKeepUpToTheLimitWithOrWithoutARule)
{
    struct Case
    {
        const char* what;
        CharacterRule rule;
        bool filter;
        const char* assigned;
        const char* expected;
    };
    // Rejected characters do not count towards the limit of 4: in "a1b2345" the a and b are
    // dropped, 1, 2, 3 and 4 are kept, and the 5 is one too many.
    const Case cases[] = {
        {"no rule: cut to the limit", CharacterRule::AnyCharacter, false, "abcdef", "abcd"},
        {"a rule examines up to the limit", CharacterRule::Digits, false, "123456", "1234"},
        {"a rule keeps the limit past rejected characters", CharacterRule::Digits, false, "a1b2345", "1234"},
        {"a filter fills the limit too", CharacterRule::AnyCharacter, true, "abcdef", "ABCD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputField* field = MakeField();
        field->set_characterRule(c.rule);
        field->set_characterLimit(4);
        // The arithmetic turns 'a' to 'z' into capitals and suits nothing else, which is enough
        // for "abcdef". Capitals in the result prove that the filter ran and that the text was not
        // merely cut.
        if (c.filter)
            field->set_characterFilter(InputField::CharacterFilter::New(
                [](Kestro::String*, std::int32_t, char16_t ch) -> char16_t { return ch - u'a' + u'A'; }));
        SetValue(field, c.assigned);
        EXPECT_EQ(c.expected, UTF8(field->get_value()));
        // One assignment is heard once, with the finished value, however many characters were
        // filtered or cut.
        EXPECT_EQ(std::vector<std::string>{c.expected}, Changes());
        DestroyAllGameObjects();
    }
    // A negative limit is no limit.
    InputField* field = MakeField();
    field->set_characterLimit(-3);
    // The negative number is not kept: it is stored as 0.
    EXPECT_EQ(0, field->get_characterLimit());
}

TEST_F(InputFields, TypingAtTheLimitReplacesASelectionAndOtherwiseInsertsNothing)
{
    InputField* field = MakeField();
    field->set_characterLimit(4);
    SetValue(field, "abcd");
    // Assigning "abcd" was itself heard, so the record is emptied before typing.
    m_Listener->m_Changes.Clear();
    field->set_caretPosition(4);
    field->TypeChar(u'x');
    EXPECT_EQ("abcd", UTF8(field->get_value()));
    EXPECT_TRUE(Changes().empty()) << "nothing changed, nothing heard";

    // Anchor 1 and focus 3 select "bc". The selection is removed first, which brings the length
    // from 4 to 2 and makes room under the limit. The x then goes in at 1, giving "axd" with the
    // caret at 1 + 1 = 2.
    field->set_selectionAnchor(1);
    field->set_selectionFocus(3);
    field->TypeChar(u'x');
    EXPECT_EQ("axd", UTF8(field->get_value()));
    EXPECT_EQ(std::vector<std::string>{"axd"}, Changes());
    EXPECT_EQ(2, field->get_caretPosition());
}

TEST_F(InputFields, PositionsWrittenDuringACompositionExcludeIt)
{
    InputField* field = MakeField();
    SetValue(field, "abc");
    field->set_caretPosition(1);
    InputFieldStandIns::s_Composition = u"ka";
    // The anchor and focus setters ignore writes while something is composed.
    field->set_caretPosition(0);
    // The stored positions leave the composition out, while the accessors add its length. The
    // stored 1 was not changed by the write above, and with the two characters of "ka" the caret
    // index reads 1 + 2 = 3.
    EXPECT_EQ(1, field->m_SelAnchor);
    EXPECT_EQ(3, field->get_caretIndex());
    // Typing moves the stored positions although the setters are blocked. The x goes in at the
    // stored 1, not at the displayed 3, so "abc" becomes "axbc". Had the caret not advanced to 2,
    // the y below would land in front of the x.
    field->TypeChar(u'x');
    EXPECT_EQ("axbc", UTF8(field->get_value()));
    EXPECT_EQ(2, field->m_SelAnchor) << "the caret moved one past the inserted character";
    EXPECT_EQ(2, field->m_SelFocus);
    field->TypeChar(u'y');
    EXPECT_EQ("axybc", UTF8(field->get_value()));
    InputFieldStandIns::s_Composition.clear();
    // With nothing composed, the accessor and the stored position agree again: 1 plus the two
    // typed characters.
    EXPECT_EQ(3, field->get_caretPosition());
}

TEST_F(InputFields, ContentKindsPresetTheOtherSettingsAndTheirSettersFallBackToCustom)
{
    InputField* field = MakeField();
    field->set_lineMode(LineMode::MultiNewline);
    EXPECT_EQ(TextContentKind::Plain, field->get_contentKind()) << "a plain field keeps its kind with lines";
    field->set_contentKind(TextContentKind::Integer);
    EXPECT_EQ(LineMode::Single, field->get_lineMode());
    EXPECT_EQ(EntryMode::Ordinary, field->get_entryMode());
    EXPECT_EQ(4, field->get_keyboardLayout());
    EXPECT_EQ(CharacterRule::Digits, field->get_characterRule());
    // Changing one setting of a preset only renames the kind to Custom. The others stay as the
    // preset left them, which is why the digits rule from Integer is still there.
    field->set_entryMode(EntryMode::Password);
    EXPECT_EQ(TextContentKind::Custom, field->get_contentKind());
    EXPECT_EQ(CharacterRule::Digits, field->get_characterRule());
    field->set_contentKind(TextContentKind::Pin);
    EXPECT_EQ(EntryMode::Password, field->get_entryMode());
    // Unlike the plain field at the top, a Pin field does not keep its kind when it is given
    // lines.
    field->set_lineMode(LineMode::MultiSubmit);
    EXPECT_EQ(TextContentKind::Custom, field->get_contentKind());
}

TEST_F(InputFields, KeysEditInPlace)
{
    struct Case
    {
        const char* what;
        LineMode lineMode;
        EntryMode entryMode;
        std::vector<InputFieldStandIns::ScriptedEvent> keys;
        const char* expectedValue;
        bool stillEditing;
        const char* expectedClipboard;
    };
    // Editing starts with everything selected; End puts the caret after "ab".
    const auto end = KeyDown(279);
    // Each case starts from "ab" fully selected, with "clip" on the clipboard so that an untouched
    // clipboard differs from an emptied one. Keys that should insert or end without replacing the
    // selection come after End. The trailing z in the single-line return case must not appear,
    // since editing is over by then. Control together with shift or alt is no shortcut, so the
    // letter is typed. In the last case delete takes the a, the first backspace takes the b, and
    // the second finds nothing.
    const Case cases[] = {
        {"return in a newline field types a line feed",
         LineMode::MultiNewline,
         EntryMode::Ordinary,
         {end, KeyDown(13, u'\n')},
         "ab\n",
         true,
         "clip"},
        {"return in a single-line field ends editing",
         LineMode::Single,
         EntryMode::Ordinary,
         {end, KeyDown(13, u'\n'), Typed(u'z')},
         "ab",
         false,
         "clip"},
        {"return in a submitting field ends editing",
         LineMode::MultiSubmit,
         EntryMode::Ordinary,
         {end, KeyDown(271, u'\n')},
         "ab",
         false,
         "clip"},
        {"tab and line feed are dropped on one line",
         LineMode::Single,
         EntryMode::Ordinary,
         {end, Typed(u'\t'), Typed(u'\n'), Typed(u'c')},
         "abc",
         true,
         "clip"},
        {"ctrl+c copies the selection",
         LineMode::Single,
         EntryMode::Ordinary,
         {KeyDown(99, u'c', kControl)},
         "ab",
         true,
         "ab"},
        {"ctrl+c in a password field empties the clipboard",
         LineMode::Single,
         EntryMode::Password,
         {KeyDown(99, u'c', kControl)},
         "ab",
         true,
         ""},
        {"ctrl+x cuts", LineMode::Single, EntryMode::Ordinary, {KeyDown(120, u'x', kControl)}, "", true, "ab"},
        {"ctrl+v pastes over the selection",
         LineMode::Single,
         EntryMode::Ordinary,
         {KeyDown(118, u'v', kControl)},
         "clip",
         true,
         "clip"},
        {"ctrl+shift+a types the letter",
         LineMode::Single,
         EntryMode::Ordinary,
         {end, KeyDown(97, u'A', kControl | kShift)},
         "abA",
         true,
         "clip"},
        {"ctrl+alt+c types the letter",
         LineMode::Single,
         EntryMode::Ordinary,
         {end, KeyDown(99, u'c', kControl | kAlt)},
         "abc",
         true,
         "clip"},
        {"ctrl+a selects everything again",
         LineMode::Single,
         EntryMode::Ordinary,
         {end, KeyDown(97, u'a', kControl), Typed(u'q')},
         "q",
         true,
         "clip"},
        {"left collapses the selection to its start",
         LineMode::Single,
         EntryMode::Ordinary,
         {KeyDown(276), Typed(u'q')},
         "qab",
         true,
         "clip"},
        {"backspace and delete",
         LineMode::Single,
         EntryMode::Ordinary,
         {KeyDown(278), KeyDown(127), end, KeyDown(8), KeyDown(8)},
         "",
         true,
         "clip"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputField* field = MakeField();
        field->set_lineMode(c.lineMode);
        field->set_entryMode(c.entryMode);
        SetValue(field, "ab");
        // The clipboard is static and the copy and cut cases change it, so it is set again for
        // each case.
        InputFieldStandIns::s_Clipboard = u"clip";
        StartEditing(field);
        // The whole sequence is queued before one Press, so a single selection update has to work
        // through all of it in order.
        for (const auto& key : c.keys)
            Queue(key);
        Press(field);
        EXPECT_EQ(c.expectedValue, UTF8(field->get_value()));
        EXPECT_EQ(c.stillEditing, field->get_editing());
        // Widens the expected text one char at a time, which is right only for ASCII, as all the
        // table's clipboards are.
        EXPECT_EQ(std::u16string(c.expectedClipboard, c.expectedClipboard + std::strlen(c.expectedClipboard)),
                  InputFieldStandIns::s_Clipboard);
        if (!c.stillEditing)
        {
            EXPECT_EQ(std::vector<std::string>{c.expectedValue}, Ends());
        }
        // A case that ends editing leaves later events queued, such as the z after return. They
        // would otherwise be typed into the next case's field.
        InputFieldStandIns::s_Events.clear();
        DestroyAllGameObjects();
    }
}

TEST_F(InputFields, EscapeRestoresTheValueFromTheStartOfEditingAndEndsWithIt)
{
    InputField* field = MakeField();
    SetValue(field, "start");
    StartEditing(field);
    EXPECT_EQ(1, InputFieldStandIns::s_CompositionMode) << "the input method composes while editing";
    // Editing begins with "start" selected, so the x replaces all of it and the y follows, giving
    // "xy".
    Queue(Typed(u'x'));
    Queue(Typed(u'y'));
    Press(field);
    EXPECT_EQ("xy", UTF8(field->get_value()));
    // Both events are queued before one Press. Handling stops at the escape, so the z is neither
    // typed nor taken off the queue, which the count of 1 at the end confirms.
    Queue(KeyDown(27));
    Queue(Typed(u'z'));
    Press(field);
    EXPECT_FALSE(field->get_editing());
    EXPECT_TRUE(field->get_cancelled());
    EXPECT_EQ("start", UTF8(field->get_value()));
    // The end event carries the restored value, so the restoring happens before the event is
    // raised.
    EXPECT_EQ(std::vector<std::string>{"start"}, Ends());
    EXPECT_EQ(0, InputFieldStandIns::s_CompositionMode);
    EXPECT_EQ(1U, InputFieldStandIns::s_Events.size()) << "events after the end are left for others";
}

TEST_F(InputFields, WordMovesAndShiftedSelections)
{
    InputField* field = MakeField();
    SetValue(field, "one two three");
    // The words start at 0, 4 and 8 and the text ends at 13. The first argument of the move
    // methods extends the selection and the second moves by words.
    field->set_caretPosition(13);
    field->CaretLeft(false, true);
    EXPECT_EQ(8, field->get_selectionEnd()) << "to the start of the last word";
    // The caret index stays at 8 as the anchor while the end goes to 4, which selects characters 4
    // to 7, "two " with its space.
    field->CaretLeft(true, true);
    EXPECT_EQ(4, field->get_selectionEnd());
    EXPECT_EQ(8, field->get_caretIndex()) << "shift moves only the selection's end";
    EXPECT_EQ("two ", UTF8(field->SelectedText()));
    // A plain move with a selection does not step from the moving end: it goes to 8, the larger of
    // 4 and 8, and not to 5.
    field->CaretRight(false, false);
    EXPECT_EQ(8, field->get_caretIndex()) << "collapsed to the selection's larger end";
    // No word starts after 8, so the word move goes to the end of the text, 13. From there a
    // shifted home selects back to 0, which is the whole text.
    field->CaretRight(false, true);
    EXPECT_EQ(13, field->get_selectionEnd());
    field->CaretHome(true);
    EXPECT_EQ("one two three", UTF8(field->SelectedText()));
}

TEST_F(InputFields, ReadOnlyFieldsAndFieldsOnKeyboardPlatformsTypeNothing)
{
    InputField* field = MakeField();
    field->set_readOnly(true);
    field->TypeString(Kestro::String::New("abc"));
    field->DeleteBackward();
    EXPECT_EQ("", UTF8(field->get_value()));
    // Made writable again, so the platform alone can be what stops the next attempt.
    field->set_readOnly(false);
    // 8 is one of the values for which KeyboardAvailable answers true; the -1 set further down is
    // not.
    InputFieldStandIns::s_Platform = 8;
    field->TypeString(Kestro::String::New("abc"));
    EXPECT_EQ("", UTF8(field->get_value())) << "the keyboard types there, not key events";
    InputFieldStandIns::s_Platform = -1;
    // The literal is split because a hex escape takes every hex digit that follows, and b is one:
    // unsplit, "\x01b" would be the single character 0x1B instead of 0x01 and a b.
    field->TypeString(Kestro::String::New("a\x01"
                                          "b"));
    EXPECT_EQ("ab", UTF8(field->get_value())) << "control characters are not typed";
}
} // namespace InputFieldTests

namespace InputFieldTests
{
// A platform with an on-screen keyboard: the field edits from the keyboard's text, polled in the
// late update.
class KeyboardFields : public InputFields
{
protected:
    void SetUp() override
    {
        InputFields::SetUp();
        InputFieldStandIns::s_Platform = 8;
    }
    // Returned by reference, so a test can play the user by writing the text or the state flags,
    // and can reset everything by assigning {}.
    static InputFieldStandIns::ScriptedKeyboard& Keyboard() { return InputFieldStandIns::s_Keyboard; }
    static std::vector<std::u16string> TakeTextsSet()
    {
        std::vector<std::u16string> texts;
        // Swapping with an empty vector reads and clears in one step, so each call reports only
        // the texts set since the one before.
        texts.swap(InputFieldStandIns::s_Keyboard.textsSet);
        return texts;
    }
};

TEST_F(KeyboardFields, OpeningHandsTheKeyboardTheValueLayoutAndFlagsAndPutsTheCaretAtTheEnd)
{
    struct Case
    {
        const char* what;
        TextContentKind kind;
        LineMode lineMode;
        std::int32_t layout;
        bool autocorrection, multiline, secure;
    };
    const Case cases[] = {
        {"a pin", TextContentKind::Pin, LineMode::Single, 4, false, false, true},
        {"autocorrected lines", TextContentKind::Autocorrected, LineMode::MultiNewline, 0, true, true, false},
        {"an e-mail address", TextContentKind::EmailAddress, LineMode::Single, 7, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The opened counter would otherwise add up across the cases, and the check for exactly 1
        // would fail from the second case on.
        Keyboard() = {};
        InputField* field = MakeField();
        field->set_contentKind(c.kind);
        field->set_lineMode(c.lineMode);
        SetValue(field, "12");
        StartEditing(field);
        EXPECT_EQ(1, Keyboard().opened);
        EXPECT_EQ(u"12", Keyboard().text);
        EXPECT_EQ(c.layout, Keyboard().layout);
        EXPECT_EQ(c.autocorrection, Keyboard().autocorrection);
        EXPECT_EQ(c.multiline, Keyboard().multiline);
        EXPECT_EQ(c.secure, Keyboard().secure);
        EXPECT_TRUE(Keyboard().hideInput == false) << "the platform's keyboard shows its own input line";
        // In-place editing starts with everything selected, but here both ends sit at 2, the
        // length of "12".
        EXPECT_EQ(2, field->get_caretIndex());
        EXPECT_EQ(2, field->get_selectionEnd()) << "the caret at the end, nothing selected";
        DestroyAllGameObjects();
    }
}

TEST_F(KeyboardFields, TheKeyboardsTextIsFilteredIntoTheValueAndTheAcceptedTextGoesBack)
{
    InputField* field = MakeField();
    field->set_contentKind(TextContentKind::Integer);
    StartEditing(field);
    // Drops whatever was written while the keyboard opened, so the later check sees only the text
    // sent back after filtering.
    TakeTextsSet();
    // Stands for the user's typing, which the field notices only when the next Frame polls it. The
    // digits rule turns "a1b2" into "12", and as that differs from what the keyboard holds, it is
    // written back once.
    Keyboard().text = u"a1b2";
    Frame();
    EXPECT_EQ("12", UTF8(field->get_value()));
    EXPECT_EQ(u"12", Keyboard().text);
    EXPECT_EQ(std::vector<std::u16string>{u"12"}, TakeTextsSet());
    EXPECT_EQ(std::vector<std::string>{"12"}, Changes());
    EXPECT_EQ(2, field->get_caretIndex());
    // Unchanged text on the next frames is not heard again.
    Frame();
    // The keyboard now holds "12", the same as the value, so further polls find no difference:
    // nothing is written and nothing is raised.
    Frame();
    EXPECT_EQ(std::vector<std::string>{"12"}, Changes());
    EXPECT_TRUE(TakeTextsSet().empty());
    EXPECT_TRUE(field->get_editing());
}

TEST_F(KeyboardFields, ALineFeedInASubmittingFieldEndsEditingWithTheTextBeforeIt)
{
    InputField* field = MakeField();
    field->set_lineMode(LineMode::MultiSubmit);
    SetValue(field, "x");
    StartEditing(field);
    TakeTextsSet();
    m_Listener->m_Changes.Clear();
    // Only the text up to the line feed is accepted, so "cd" never reaches the value. The
    // shortened "ab" goes back to the keyboard while it is still held, and then editing ends and
    // the keyboard is let go.
    Keyboard().text = u"ab\ncd";
    Frame();
    EXPECT_FALSE(field->get_editing());
    EXPECT_EQ("ab", UTF8(field->get_value()));
    EXPECT_EQ(std::vector<std::u16string>{u"ab"}, TakeTextsSet()) << "the keyboard's text is cut first";
    EXPECT_EQ(std::vector<std::string>{"ab"}, Ends());
    EXPECT_FALSE(Keyboard().active) << "the keyboard is hidden when editing ends";
    EXPECT_EQ(nullptr, field->m_OnScreenKeyboard);
}

TEST_F(KeyboardFields, AReadOnlyFieldPutsItsValueBackEveryFrameTheUserTypes)
{
    InputField* field = MakeField();
    SetValue(field, "fixed");
    field->set_readOnly(true);
    StartEditing(field);
    TakeTextsSet();
    // The two texts differ from each other and from the value, and each is undone within its own
    // frame. That makes one write per frame, the two counted below.
    for (const char16_t* typed : {u"fixedx", u"fixedy"})
    {
        Keyboard().text = typed;
        Frame();
        EXPECT_EQ(u"fixed", Keyboard().text);
    }
    EXPECT_EQ(2U, TakeTextsSet().size());
    EXPECT_EQ("fixed", UTF8(field->get_value()));
}

TEST_F(KeyboardFields, ClosingTheKeyboardTakesItsTextAndCancellingRestoresTheStartingValue)
{
    struct Case
    {
        const char* what;
        bool dismissed; // closed (not active) rather than done
        bool cancelled;
        const char* expected;
    };
    const Case cases[] = {
        {"dismissed", true, false, "typed"},
        {"dismissed and cancelled", true, true, "start"},
        {"done", false, false, "typed"},
        {"done and cancelled", false, true, "start"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Keyboard() = {};
        InputField* field = MakeField();
        SetValue(field, "start");
        StartEditing(field);
        Keyboard().text = u"typed";
        // The two ways of closing are kept apart: a dismissed keyboard is neither active nor done,
        // while a finished one is still active and done. Each alone has to end editing.
        Keyboard().active = !c.dismissed;
        Keyboard().done = !c.dismissed;
        Keyboard().canceled = c.cancelled;
        Frame();
        EXPECT_FALSE(field->get_editing());
        EXPECT_EQ(c.cancelled, field->get_cancelled());
        // Cancelling wins over the text: the keyboard still holds "typed", but the field goes back
        // to the value from when editing began.
        EXPECT_EQ(c.expected, UTF8(field->get_value()));
        EXPECT_EQ(std::vector<std::string>{c.expected}, Ends());
        DestroyAllGameObjects();
    }
}

TEST_F(KeyboardFields, TheKeyboardsOwnInputLineIsHiddenOnlyWhereThePlatformAllows)
{
    InputField* field = MakeField();
    // Stores false once and never again, so the differing answers below come from the platform
    // alone.
    field->set_hideKeyboardInputLine(false);
    for (std::int32_t platform : {8, 11, 22, 23, 31})
    {
        InputFieldStandIns::s_Platform = platform;
        EXPECT_FALSE(field->get_hideKeyboardInputLine()) << platform;
    }
    // 21 has an on-screen keyboard by KeyboardAvailable and still reads true here, so having a
    // keyboard does not mean that its input line can be shown.
    for (std::int32_t platform : {0, 2, 13, 21, -1})
    {
        InputFieldStandIns::s_Platform = platform;
        EXPECT_TRUE(field->get_hideKeyboardInputLine()) << platform << " reads true whatever is stored";
    }
    // Back to a platform where the stored false counts, so that the keyboard's own input line is
    // shown during the checks below.
    InputFieldStandIns::s_Platform = 8;
    // Editing with the keyboard's input line shown draws no caret of the field's own.
    StartEditing(field);
    Frame();
    EXPECT_EQ(nullptr, field->m_CaretRenderer);
    // A dragged pointer does not select while the keyboard is open.
    auto* pointer = OrvexEngine::EventSystems::PointerEventInfo::New(m_Events);
    EXPECT_FALSE(field->AcceptsDrag(pointer));
}

TEST_F(InputFields, TheCompositionShowsAtTheCaretAndAKeyWithoutACharacterRefreshesIt)
{
    InputField* field = MakeField();
    SetValue(field, "abcd");
    StartEditing(field);
    field->set_caretPosition(2);
    InputFieldStandIns::s_Composition = u"xy";
    // The composition is a plain static, so the label does not follow it until the view is
    // refreshed. With the caret at 2 it shows "ab", then "xy", then "cd", while the value stays
    // "abcd".
    field->RefreshView();
    EXPECT_EQ("abxycd", UTF8(m_Text->get_text()));
    InputFieldStandIns::s_Composition = u"xyz";
    // A key event carrying neither a code nor a character types nothing, yet handling it refreshes
    // the view. No RefreshView call is needed for the longer composition to show.
    Queue(KeyDown(0, 0));
    Press(field);
    EXPECT_EQ("abxyzcd", UTF8(m_Text->get_text()));
    field->set_entryMode(EntryMode::Password);
    field->RefreshView();
    // Four characters of the value and three of the composition make seven asterisks. Clearing the
    // composition brings it back to four.
    EXPECT_EQ("*******", UTF8(m_Text->get_text())) << "the mask covers the composition too";
    InputFieldStandIns::s_Composition.clear();
    field->RefreshView();
    EXPECT_EQ("****", UTF8(m_Text->get_text()));
}
} // namespace InputFieldTests

namespace InputFieldTests
{
TEST_F(InputFields, SelectionSubmitAndDeselectionStartAndEndEditingAndThePressedLookShowsOnce)
{
    InputField* field = MakeField();
    OrvexEngine::UI::StateColors colors = OrvexEngine::UI::StateColors::get_defaultColorBlock();
    // With no fade time, a change of look has no transition still running when the next state is
    // applied.
    colors.m_FadeDuration = 0.0F;
    field->set_colors(colors);
    field->OnSubmit(SystemEventInfo::New(m_Events));
    EXPECT_FALSE(field->get_editing()) << "editing starts in the next late update";
    Frame();
    EXPECT_TRUE(field->get_editing());
    // Starting to edit also makes the field's object the event system's selected one, though only
    // OnSubmit was called.
    EXPECT_EQ(field->get_gameObject(), m_Events->get_selectedObject());

    field->ApplyState(OrvexEngine::UI::SelectionState::Pressed, true);
    // The flag records that the pressed look was shown during this spell of editing. It stays set
    // through later state changes and is cleared when editing ends, so the next spell can show the
    // look again.
    EXPECT_TRUE(field->m_FocusTransitionDone);
    field->ApplyState(OrvexEngine::UI::SelectionState::Normal, true);
    EXPECT_TRUE(field->m_FocusTransitionDone) << "shown as highlighted while editing lasts";

    field->OnDeselect(SystemEventInfo::New(m_Events));
    EXPECT_FALSE(field->get_editing());
    EXPECT_FALSE(field->m_FocusTransitionDone);
    // The end is heard even though nothing was typed, with the unchanged empty value.
    EXPECT_EQ(std::vector<std::string>{""}, Ends());

    // Selection starts editing on every platform but one.
    field->OnSelect(SystemEventInfo::New(m_Events));
    Frame();
    EXPECT_TRUE(field->get_editing());
    // Ended here so that the check for platform 31 starts from a field that is not editing.
    field->EndEditing();
    InputFieldStandIns::s_Platform = 31;
    field->OnSelect(SystemEventInfo::New(m_Events));
    // The frame is needed for a meaningful check: editing starts only in a late update, so right
    // after OnSelect the answer would be false on any platform.
    Frame();
    EXPECT_FALSE(field->get_editing());
    // A field that takes no input does not start.
    InputFieldStandIns::s_Platform = -1;
    // The platform was set back first, so only the refused input can be what keeps this explicit
    // BeginEditing from taking effect.
    field->set_canInteract(false);
    field->BeginEditing();
    Frame();
    EXPECT_FALSE(field->get_editing());
}
} // namespace InputFieldTests
