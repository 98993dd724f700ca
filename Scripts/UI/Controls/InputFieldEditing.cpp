// The input field's value, its character rule and editing keys.
#include "Scripts/UI/Controls/InputFieldDetail.h"

namespace OrvexEngine
{
namespace UI
{
using namespace InputFieldDetail;

// ---------------------------------------------------------------------------------------------
// The value, the character rule and editing.

void InputField::set_value(Kestro::String* value)
{
    // Null counts as empty text, so setting null on an empty field returns below without raising
    // the change event.
    const std::u16string_view incoming = value != nullptr ? value->GetView() : std::u16string_view{};
    if (incoming == ValueView())
        return;
    // A custom filter or a character rule forces the slow path, where the value is rebuilt one
    // character at a time.
    const bool filtered = static_cast<bool>(m_CharFilter) || m_CharRule != CharacterRule::AnyCharacter;
    if (filtered)
    {
        // Keep the incoming text alive while the value is rebuilt from it.
        Kestro::String* source = value != nullptr ? value : Kestro::String::New("");
        m_Value = Kestro::String::New("");
        const auto length = static_cast<std::int32_t>(incoming.size());
        // FilterChar accepts a minus when either selection end is 0. Moving both ends to the end
        // of the incoming text first makes the position in the rebuilt text decide instead.
        m_SelAnchor = length;
        m_SelFocus = length;
        std::u16string built;
        // Every character is offered until the value holds the limit.
        for (std::int32_t i = 0; i < length; ++i)
        {
            // The limit counts accepted characters, not offered ones. With the Digits rule and a
            // limit of 3, "a1b234" gives "123"; cutting the text first would have left only "1".
            if (m_MaxLength > 0 && static_cast<std::int32_t>(built.size()) >= m_MaxLength)
                break;
            const char16_t c = source->GetView()[static_cast<std::size_t>(i)];
            const auto at = static_cast<std::int32_t>(built.size());
            const char16_t accepted = m_CharFilter ? m_CharFilter(m_Value, at, c) : FilterChar(m_Value, at, c);
            if (accepted != 0)
            {
                built.push_back(accepted);
                // Stored after each accepted character because the filter reads m_Value on the
                // next turn, for example to refuse a second decimal point.
                SetValueText(built);
            }
        }
    }
    else
    {
        std::u16string_view kept = incoming;
        // With no filter, cutting the text is enough. A limit of 0 or less means no limit.
        if (m_MaxLength > 0 && static_cast<std::int32_t>(kept.size()) > m_MaxLength)
            kept = kept.substr(0, static_cast<std::size_t>(m_MaxLength));
        SetValueText(kept);
    }
    // The open keyboard gets the filtered text, so KeyboardUpdate does not take the difference for
    // new typing.
    if (m_OnScreenKeyboard != nullptr)
        InputFieldPlatform::SetKeyboardText(m_OnScreenKeyboard, m_Value);
    const auto newLength = static_cast<std::int32_t>(ValueView().size());
    // Shorter text can leave the anchor past the end; both ends then collapse onto the new end.
    if (m_SelAnchor > newLength)
    {
        m_SelAnchor = newLength;
        m_SelFocus = newLength;
    }
    RaiseTextChanged();
    RefreshView();
}

// Returns the character to insert, possibly with its case changed, or 0 to refuse it. TypeChar,
// set_value and KeyboardUpdate all treat 0 as nothing to insert.
char16_t InputField::FilterChar(Kestro::String* text, std::int32_t pos, char16_t ch)
{
    // A disabled field applies no rule, so text set on it passes unchanged.
    if (m_CharRule == CharacterRule::AnyCharacter || !get_enabled())
        return ch;
    // A rule number outside 0 to 5 refuses every character.
    if (static_cast<std::int32_t>(m_CharRule) > 5 || static_cast<std::int32_t>(m_CharRule) < 0)
        return 0;
    const std::u16string_view t = text != nullptr ? text->GetView() : std::u16string_view{};
    const auto length = static_cast<std::int32_t>(t.size());
    // When text is appended, pos equals the length and both lookups clamp to the last character:
    // for "Bob" at 3, both are 'b'. Inside the text they read the characters at pos and pos + 1,
    // so at 1 they are 'o' and 'b'. Empty text acts as if a space came before, which is why the
    // first letter of a name is capitalised.
    const char16_t before = t.empty() ? u' ' : t[static_cast<std::size_t>(std::clamp(pos, 0, length - 1))];
    const char16_t after = t.empty() ? u'\n' : t[static_cast<std::size_t>(std::clamp(pos + 1, 0, length - 1))];

    switch (m_CharRule)
    {
        case CharacterRule::Digits:
        case CharacterRule::DecimalDigits:
            // Nothing may be put in front of a leading minus.
            if (pos == 0 && !t.empty() && t[0] == u'-')
                return 0;
            if (ch >= u'0' && ch <= u'9')
                return ch;
            // The Digits rule refuses the point outright; DecimalDigits takes it only while the
            // value holds none.
            if (ch == u'.')
                return m_CharRule == CharacterRule::DecimalDigits && !Contains(t, kDecimalPoint) ? ch : 0;
            // The selection ends matter because typing replaces the selection. With "123" fully
            // selected by SelectEverything, the caret index is 3 and the selection end 0, so '-'
            // is accepted and lands at position 0 after the deletion.
            if (ch == u'-')
                return pos == 0 || get_caretIndex() == 0 || get_selectionEnd() == 0 ? ch : 0;
            return 0;
        case CharacterRule::LettersAndDigits: return IsAsciiLetterOrDigit(ch) ? ch : 0;
        case CharacterRule::PersonName:
            if (IsLetter(ch))
            {
                // Letters are recased rather than refused: "ann lEE" becomes "Ann Lee". A capital
                // after an apostrophe is kept, so "O'Neil" stays as typed.
                if (IsLowerLetter(ch) && before == u' ')
                    return ToUpper(ch);
                if (IsUpperLetter(ch) && before != u' ' && before != u'\'')
                    return ToLower(ch);
                return ch;
            }
            // A space may not touch another space or an apostrophe, so appending two spaces to
            // "Ann" keeps only the first.
            if (ch == u' ')
                return before != u' ' && before != u'\'' && after != u' ' && after != u'\'' ? ch : 0;
            // A name may hold one apostrophe, and not directly after a space.
            if (ch == u'\'')
                return before != u' ' && before != u'\'' && after != u'\'' && !Contains(t, kNameApostrophe) ? ch : 0;
            return 0;
        case CharacterRule::EmailAddress:
            if (IsAsciiLetterOrDigit(ch))
                return ch;
            // A second '@' is not accepted here and falls through to the checks below.
            if (ch == u'@' && t.find(u'@') == std::u16string_view::npos)
                return ch;
            if (std::u16string_view(kEmailPunctuation).find(ch) != std::u16string_view::npos)
                return ch;
            // Refuses a dot beside another dot: after "a." a further dot returns 0.
            if (ch == u'.')
                return before != u'.' && (t.empty() || after != u'.') ? ch : 0;
            return 0;
        default: return ch;
    }
}

// Types text as if by hand, so pasted text passes the filter, the length limit and the selection
// handling of TypeChar. The change event is raised for each character inserted, not once for the
// whole text.
void InputField::TypeString(Kestro::String* text)
{
    if (m_IsReadOnly || !EditsInPlace() || text == nullptr)
        return;
    // The characters are read from a copy: typing replaces the value, not the text being typed.
    const std::u16string characters(text->GetView());
    // Control characters are dropped, except tab and the line breaks.
    for (char16_t c : characters)
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            TypeChar(c);
}

void InputField::TypeChar(char16_t character)
{
    if (m_IsReadOnly || !EditsInPlace())
        return;
    // A custom filter replaces the character rule rather than adding to it. Both see the value as
    // it was before the selection is deleted.
    if (m_CharFilter)
        character = m_CharFilter(m_Value, get_caretIndex(), character);
    else if (m_CharRule != CharacterRule::AnyCharacter)
        character = FilterChar(m_Value, get_caretIndex(), character);
    if (character == 0)
        return;
    InsertChar(character);
}

// Replaces the selection with one character and raises the change event. It does not refresh the
// view; OnSelectedUpdate does that once for its whole batch of events.
void InputField::InsertChar(char16_t character)
{
    if (m_IsReadOnly)
        return;
    // Must be read before DeleteSelection, which closes the selection.
    const bool deleted = HasSelection();
    DeleteSelection();
    // The limit counts what is left once the selection is gone.
    if (m_MaxLength > 0 && static_cast<std::int32_t>(ValueView().size()) >= m_MaxLength)
    {
        // The character is refused, but removing the selection already changed the value, so
        // listeners still have to be told.
        if (deleted)
            RaiseTextChanged();
        return;
    }
    std::u16string value(ValueView());
    // Clamped because insert throws when the position is past the end of the string.
    const auto at = static_cast<std::size_t>(std::clamp(m_SelAnchor, 0, static_cast<std::int32_t>(value.size())));
    value.insert(at, 1, character);
    SetValueText(value);
    // Both ends move past the new character, leaving no selection: 'x' typed at 2 in "abc" gives
    // "abxc" with the caret at 3.
    const std::int32_t next = get_caretIndex() + 1;
    set_caretIndex(next);
    set_selectionEnd(next);
    RaiseTextChanged();
}

// Removes the text between the two selection ends, whichever comes first. It raises no event and
// does not refresh, so the caller must do both where they are needed.
void InputField::DeleteSelection()
{
    if (m_IsReadOnly || !HasSelection())
        return;
    const std::u16string_view value = ValueView();
    const auto length = static_cast<std::int32_t>(value.size());
    const std::int32_t caret = std::clamp(get_caretIndex(), 0, length);
    const std::int32_t end = std::clamp(get_selectionEnd(), 0, length);
    std::u16string result;
    // The end lying further right is moved onto the other, which closes the selection. In "hello"
    // with caret 1 and end 3, "h" and "lo" are joined to "hlo" and the end moves to 1.
    if (caret < end)
    {
        result.append(value.substr(0, static_cast<std::size_t>(caret)));
        result.append(value.substr(static_cast<std::size_t>(end)));
        SetValueText(result);
        set_selectionEnd(caret);
    }
    else
    {
        result.append(value.substr(0, static_cast<std::size_t>(end)));
        result.append(value.substr(static_cast<std::size_t>(caret)));
        SetValueText(result);
        set_caretIndex(end);
    }
}

// Removes the selection or, without one, the character before the caret. At the start of the text
// it returns early, with no event and no refresh.
void InputField::DeleteBackward()
{
    if (m_IsReadOnly)
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        const std::int32_t caret = get_caretIndex();
        if (caret <= 0)
            return;
        std::u16string value(ValueView());
        if (caret > static_cast<std::int32_t>(value.size()))
            return;
        value.erase(static_cast<std::size_t>(caret - 1), 1);
        SetValueText(value);
        set_caretIndex(caret - 1);
        set_selectionEnd(caret - 1);
    }
    RaiseTextChanged();
    RefreshView();
}

// The counterpart of DeleteBackward: it removes the character at the caret, so the caret index
// stays valid and is not moved.
void InputField::DeleteForward()
{
    if (m_IsReadOnly)
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        const std::int32_t caret = get_caretIndex();
        std::u16string value(ValueView());
        if (caret < 0 || caret >= static_cast<std::int32_t>(value.size()))
            return;
        value.erase(static_cast<std::size_t>(caret), 1);
        SetValueText(value);
    }
    RaiseTextChanged();
    RefreshView();
}

Kestro::String* InputField::SelectedText()
{
    if (!HasSelection())
        return Kestro::String::New("");
    const std::u16string_view value = ValueView();
    const auto length = static_cast<std::int32_t>(value.size());
    // The selection may have been made in either direction, so the two ends are sorted before the
    // text is cut out.
    const std::int32_t from = std::clamp(std::min(get_caretIndex(), get_selectionEnd()), 0, length);
    const std::int32_t to = std::clamp(std::max(get_caretIndex(), get_selectionEnd()), 0, length);
    return NewText(value.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

void InputField::CollapseSelectionTo(std::int32_t index)
{
    set_caretIndex(index);
    set_selectionEnd(index);
}

// With Shift the caret index stays as the fixed anchor and only the selection end moves, which
// grows or shrinks the selection. Without Shift both ends go to the target.
void InputField::MoveSelectionEnd(std::int32_t target, bool shift)
{
    if (shift)
        set_selectionEnd(target);
    else
        CollapseSelectionTo(target);
}

void InputField::CaretLeft(bool shift, bool ctrl)
{
    // Without Shift, an existing selection is only closed at its left edge, with no further step:
    // a selection from 1 to 4 leaves the caret at 1. CaretRight would leave it at 4.
    if (HasSelection() && !shift)
    {
        CollapseSelectionTo(std::min(get_caretIndex(), get_selectionEnd()));
        return;
    }
    MoveSelectionEnd(ctrl ? PrevWordStart() : get_selectionEnd() - 1, shift);
}

void InputField::CaretRight(bool shift, bool ctrl)
{
    if (HasSelection() && !shift)
    {
        CollapseSelectionTo(std::max(get_caretIndex(), get_selectionEnd()));
        return;
    }
    MoveSelectionEnd(ctrl ? NextWordStart() : get_selectionEnd() + 1, shift);
}

void InputField::CaretUp(bool shift, bool toFirst)
{
    // Unlike CaretLeft, this does not return after collapsing, so the caret also moves up a line
    // from the selection's left edge. In a single-line field it goes to the start of the text.
    if (HasSelection() && !shift)
        CollapseSelectionTo(std::min(get_caretIndex(), get_selectionEnd()));
    const std::int32_t target = get_multiLine() ? IndexOnLineAbove(get_selectionEnd(), toFirst) : 0;
    MoveSelectionEnd(target, shift);
}

void InputField::CaretDown(bool shift, bool toLast)
{
    if (HasSelection() && !shift)
        CollapseSelectionTo(std::max(get_caretIndex(), get_selectionEnd()));
    // A single-line field has no line below, so Down goes to the end of the text.
    const std::int32_t target =
        get_multiLine() ? IndexOnLineBelow(get_selectionEnd(), toLast) : static_cast<std::int32_t>(ValueView().size());
    MoveSelectionEnd(target, shift);
}

// Goes to the start of the whole value, not of the current line, also in a multi-line field.
void InputField::CaretHome(bool shift)
{
    MoveSelectionEnd(0, shift);
    RefreshView();
}

void InputField::CaretEnd(bool shift)
{
    MoveSelectionEnd(static_cast<std::int32_t>(ValueView().size()), shift);
    RefreshView();
}

void InputField::SelectEverything()
{
    // The anchor is put at the end and the moving end at 0, so a later Shift movement changes the
    // selection from its start.
    set_caretIndex(static_cast<std::int32_t>(ValueView().size()));
    set_selectionEnd(0);
}

std::int32_t InputField::NextWordStart()
{
    const std::u16string_view value = ValueView();
    const auto length = static_cast<std::int32_t>(value.size());
    // The search starts one past the selection end, so a separator right at the caret is skipped.
    // If a space is a separator, "one two" from 0 finds index 3 and returns 4, the start of "two".
    const std::int32_t from = get_selectionEnd() + 1;
    if (from >= length)
        return length;
    const std::size_t found = value.find_first_of(kWordSeparators, static_cast<std::size_t>(from));
    return found == std::u16string_view::npos ? length : static_cast<std::int32_t>(found) + 1;
}

std::int32_t InputField::PrevWordStart()
{
    const std::u16string_view value = ValueView();
    // Stepping back two skips the separator just before the caret. In "one two" at 4, the search
    // starts at 2 and returns 0; starting at 3 would find the same space again and leave the caret
    // stuck at 4.
    const std::int32_t from = get_selectionEnd() - 2;
    if (from < 0)
        return 0;
    const std::size_t found = value.find_last_of(kWordSeparators, static_cast<std::size_t>(from));
    return found == std::u16string_view::npos ? 0 : static_cast<std::int32_t>(found) + 1;
}

// Finds the index one line up that best keeps the caret's horizontal place, using the cached text
// layout. On the first line it gives 0 when toFirst is set, otherwise pos itself.
std::int32_t InputField::IndexOnLineAbove(std::int32_t pos, bool toFirst)
{
    TextGenerator* layout = get_layoutCache();
    if (pos > layout->get_characterCountVisible() || layout->get_lineCount() < 1)
        return 0;
    Kestro::ListRef<UILineInfo> lines = layout->get_lines();
    Kestro::ListRef<UICharInfo> characters = layout->get_characters();
    const std::int32_t line = LineOfIndex(pos, layout);
    if (line <= 0)
        return toFirst ? 0 : pos;
    const float x = pos < characters.Count() ? characters.GetAt(pos).cursorPos.x : 0.0F;
    // The last index of the line above is the one just before this line starts.
    const std::int32_t end = lines.GetAt(line).startCharIdx - 1;
    std::int32_t i = lines.GetAt(line - 1).startCharIdx;
    // Takes the first character at or to the right of the old x. If the line above is shorter than
    // that, the caret lands on its last index.
    for (; i < end; ++i)
        if (i < characters.Count() && characters.GetAt(i).cursorPos.x >= x)
            return i;
    return end;
}

std::int32_t InputField::IndexOnLineBelow(std::int32_t pos, bool toLast)
{
    TextGenerator* layout = get_layoutCache();
    const auto length = static_cast<std::int32_t>(ValueView().size());
    // A position at or past the last visible character has no laid-out line below it, so the end
    // of the text is the answer.
    if (pos >= layout->get_characterCountVisible() || layout->get_lineCount() < 1)
        return length;
    Kestro::ListRef<UILineInfo> lines = layout->get_lines();
    Kestro::ListRef<UICharInfo> characters = layout->get_characters();
    const std::int32_t line = LineOfIndex(pos, layout);
    if (line + 1 >= layout->get_lineCount())
        return toLast ? length : pos;
    const float x = pos < characters.Count() ? characters.GetAt(pos).cursorPos.x : 0.0F;
    const std::int32_t end = LineLastIndex(layout, line + 1);
    std::int32_t i = lines.GetAt(line + 1).startCharIdx;
    for (; i < end; ++i)
        if (i < characters.Count() && characters.GetAt(i).cursorPos.x >= x)
            return i;
    return end;
}

// Tab and newline are accepted without asking the font. Everything else needs a live text view
// with a font that has the character.
bool InputField::FontCanShow(char16_t character)
{
    if (character == 127)
        return false;
    if (character == u'\t' || character == u'\n')
        return true;
    if (!AliveObject(m_TextView) || !AliveObject(m_TextView->get_font()))
        return false;
    return m_TextView->get_font()->HasCharacter(character);
}

// Applies one key press: editing and movement keys are handled in the switch, and whatever leaves
// it by break is typed as a character. Finish tells the caller to end editing; Continue keeps it
// going.
InputField::EditResult InputField::HandleKey(const KeyPress& press)
{
    const std::int32_t modifiers = press.m_Modifiers;
    const std::int32_t platform = InputFieldPlatform::Platform();
    // The platform decides which modifier bit counts as the shortcut key, kCommand or kControl.
    const bool commandIsCtrl = platform == 0 || platform == 1 || platform == 3;
    const bool ctrl = (modifiers & (commandIsCtrl ? kCommand : kControl)) != 0;
    const bool shift = (modifiers & kShift) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    // With Alt or Shift also held, the letter shortcuts do not apply and the press goes on as a
    // character.
    const bool ctrlOnly = ctrl && !alt && !shift;
    const auto copy = [this] {
        // For a password field an empty string is put on the clipboard, so the hidden text is not
        // copied out.
        set_clipboard(m_EntryMode == EntryMode::Password ? Kestro::String::New("") : SelectedText());
    };

    switch (press.m_KeyCode)
    {
        case 8: DeleteBackward(); return EditResult::Continue;
        case 127: DeleteForward(); return EditResult::Continue;
        case 278: CaretHome(shift); return EditResult::Continue;
        case 279: CaretEnd(shift); return EditResult::Continue;
        case 97:
            if (ctrlOnly)
            {
                SelectEverything();
                return EditResult::Continue;
            }
            break;
        case 99:
            if (ctrlOnly)
            {
                copy();
                return EditResult::Continue;
            }
            break;
        case 118:
            if (ctrlOnly)
            {
                TypeString(get_clipboard());
                return EditResult::Continue;
            }
            break;
        case 120:
            if (ctrlOnly)
            {
                // The copy has to come first, because DeleteSelection removes the text that
                // SelectedText reads.
                copy();
                DeleteSelection();
                RaiseTextChanged();
                RefreshView();
                return EditResult::Continue;
            }
            break;
        case 276: CaretLeft(shift, ctrl); return EditResult::Continue;
        case 275: CaretRight(shift, ctrl); return EditResult::Continue;
        case 273: CaretUp(shift, true); return EditResult::Continue;
        case 274: CaretDown(shift, true); return EditResult::Continue;
        case 13:
        case 271:
            // Only MultiNewline lets the key through to be typed as a line break; the other line
            // modes end editing.
            if (m_LineMode != LineMode::MultiNewline)
                return EditResult::Finish;
            break;
        // The flag makes EndEditing put back the value from before the edit.
        case 27: m_Cancelled = true; return EditResult::Finish;
        default: break;
    }

    char16_t c = press.m_Character;
    if (m_LineMode == LineMode::Single)
    {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return EditResult::Continue;
        if (c == 3)
            c = u'\n';
    }
    else if (c == 3 || c == u'\r')
        c = u'\n';
    if (FontCanShow(c))
        TypeChar(c);
    // Text still being composed by an input method brings no character yet, so the view is
    // refreshed to show its progress.
    if (c == 0 && CompositionLength() != 0)
        RefreshView();
    return EditResult::Continue;
}

// Applies a single event directly. The result of HandleKey is not used, so a Finish key does not
// end editing here.
void InputField::HandleEvent(Kestro::Object* guiEvent)
{
    KeyPress press{};
    if (InputFieldPlatform::ReadEvent(guiEvent, press))
        HandleKey(press);
}

void InputField::RaiseTextChanged()
{
    if (m_OnTextChanged != nullptr)
        m_OnTextChanged->Invoke(m_Value);
}

void InputField::RaiseEditEnded()
{
    if (m_OnEditEnded != nullptr)
        m_OnEditEnded->Invoke(m_Value);
}

// Turns a screen point into the text view's local space. The screen point comes back unchanged
// without a live view or canvas, and (0, 0) when no camera or no intersection is available.
Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    if (!AliveObject(m_TextView))
        return screen;
    Component* canvas = m_TextView->get_canvas();
    if (canvas == nullptr)
        return screen;
    CanvasServices& services = Canvas();
    Transform* view = m_TextView->get_transform();
    // On any canvas but an overlay, the point is found by shooting a ray from the camera and
    // meeting the plane of the text.
    if (services.CanvasRenderModeOf(canvas) != CanvasRenderMode::ScreenSpaceOverlay)
    {
        Camera* camera = services.CanvasWorldCamera(canvas);
        if (!AliveObject(camera))
            return Vector2{0, 0};
        const Ray ray = EventSystems::UIEngineCalls::CameraScreenPointToRay(camera, Vector3{screen.x, screen.y, 0});
        const Vector3 normal = view->get_forward();
        const Vector3 origin = view->get_position();
        const float denominator = Vector3::Dot(ray.m_Direction, normal);
        // A ray almost parallel to the plane would make the division below blow up.
        if (std::fabs(denominator) < 1e-6F)
            return Vector2{0, 0};
        // The usual ray and plane formula: with the plane 10 units ahead and the ray along its
        // normal, the distance is 10 / 1 = 10.
        const float distance = Vector3::Dot(origin - ray.m_Origin, normal) / denominator;
        const Vector3 hit = ray.m_Origin + ray.m_Direction * distance;
        const Vector3 local = view->InverseTransformPoint(hit);
        return Vector2{local.x, local.y};
    }
    const Vector3 local = view->InverseTransformPoint(Vector3{screen.x, screen.y, 0});
    return Vector2{local.x, local.y};
}

} // namespace UI
} // namespace OrvexEngine
