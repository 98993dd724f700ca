#include "Scripts/UI/Controls/InputField.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/Engine/Text/TextGenerator.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Layout/LayoutFitters.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OrvexEngine
{
namespace UI
{
namespace InputFieldDetail
{
using EventSystems::EventSystem;
using EventSystems::PointerButton;
using EventSystems::PointerEventInfo;
using EventSystems::SystemEventInfo;

constexpr float kVectorEpsilon = 9.9999994e-11F;
constexpr std::int32_t kRawKeyDown = 4;
constexpr std::int32_t kValidateCommand = 13;
constexpr std::int32_t kExecuteCommand = 14;
constexpr std::int32_t kShift = 1;
constexpr std::int32_t kControl = 2;
constexpr std::int32_t kAlt = 4;
constexpr std::int32_t kCommand = 8;
constexpr std::int32_t kImeOn = 1;
constexpr std::int32_t kImeAuto = 0;

bool Contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Letters of Basic Latin and Latin-1 with their simple case mappings (the name rule's cases).
bool IsUpperLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
bool IsLowerLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || c == 0xB5;
}
bool IsLetter(char16_t c)
{
    return IsUpperLetter(c) || IsLowerLetter(c) || c == 0xAA || c == 0xBA;
}
char16_t ToUpper(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c == 0xB5)
        return 0x39C;
    return c;
}
char16_t ToLower(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

Kestro::String* NewText(std::u16string_view text)
{
    return Kestro::String::NewUTF16(text);
}

bool AliveObject(Object* object)
{
    return Object::op_Implicit(object);
}

bool VectorsDiffer(Vector2 a, Vector2 b)
{
    const float x = a.x - b.x, y = a.y - b.y;
    return x * x + y * y >= kVectorEpsilon;
}
bool VectorsDiffer(Vector3 a, Vector3 b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z >= kVectorEpsilon;
}
bool RotationsDiffer(Quaternion a, Quaternion b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w <= 0.999999F;
}

// Colours compare exactly on all four components.
bool SetColorIfChanged(Color& current, Color value)
{
    if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
        return false;
    current = value;
    return true;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
// The material every graphic draws with by default.
Material* DefaultGraphicMaterial()
{
    if (Graphic::s_DefaultGraphicMaterial == nullptr)
        Graphic::s_DefaultGraphicMaterial = Canvas().DefaultCanvasMaterial();
    return Graphic::s_DefaultGraphicMaterial;
}
} // namespace InputFieldDetail

using namespace InputFieldDetail;

InputFieldEndEditEvent* InputFieldEndEditEvent::New()
{
    auto* event = static_cast<InputFieldEndEditEvent*>(Kestro::Object::New(Kestro::ClassOf<InputFieldEndEditEvent*>()));
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

InputFieldTextChangedEvent* InputFieldTextChangedEvent::New()
{
    auto* event =
        static_cast<InputFieldTextChangedEvent*>(Kestro::Object::New(Kestro::ClassOf<InputFieldTextChangedEvent*>()));
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

// ---------------------------------------------------------------------------------------------
// Construction and properties.

void InputField::Ctor()
{
    m_ContentKind = TextContentKind::Plain;
    m_EntryMode = EntryMode::Ordinary;
    m_MaskChar = u'*';
    m_KeyboardLayout = 0;
    m_LineMode = LineMode::Single;
    m_CharRule = CharacterRule::AnyCharacter;
    m_MaxLength = 0;
    m_OnEditEnded = InputFieldEndEditEvent::New();
    m_OnTextChanged = InputFieldTextChangedEvent::New();
    m_CaretTint = Color{50 / 255.0F, 50 / 255.0F, 50 / 255.0F, 1.0F};
    m_HighlightTint = Color{168 / 255.0F, 206 / 255.0F, 255 / 255.0F, 192 / 255.0F};
    m_Value = Kestro::String::New("");
    m_BlinkRate = 0.85F;
    m_CaretThickness = 1;
    m_ValueBeforeEdit = Kestro::String::New("");
    m_EventBuffer = InputFieldPlatform::NewEventBuffer();
    Selectable::Ctor();
}

std::u16string_view InputField::ValueView()
{
    if (m_Value == nullptr)
        m_Value = Kestro::String::New("");
    return m_Value->GetView();
}

void InputField::SetValueText(std::u16string_view text)
{
    m_Value = NewText(text);
}

std::int32_t InputField::CompositionLength()
{
    return InputFieldPlatform::CompositionString()->GetLength();
}

std::int32_t InputField::ClampIndex(std::int32_t index)
{
    const std::int32_t length = static_cast<std::int32_t>(ValueView().size());
    return std::clamp(index, 0, length);
}

void InputField::set_caretIndex(std::int32_t value)
{
    // The composition is shown before the stored position, so the stored number excludes it.
    m_SelAnchor = ClampIndex(value - CompositionLength());
}

void InputField::set_selectionEnd(std::int32_t value)
{
    m_SelFocus = ClampIndex(value - CompositionLength());
}

void InputField::set_caretPosition(std::int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

void InputField::set_selectionAnchor(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_SelAnchor = ClampIndex(value);
}

void InputField::set_selectionFocus(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_SelFocus = ClampIndex(value);
}

void InputField::set_blinkRate(float value)
{
    if (PropertyChangeUtility::SetStruct(m_BlinkRate, value) && m_Editing)
        EnsureBlinking();
}

void InputField::set_caretThickness(std::int32_t value)
{
    if (PropertyChangeUtility::SetStruct(m_CaretThickness, value))
        RequestCaretRedraw();
}

void InputField::set_textView(Text* value)
{
    PropertyChangeUtility::SetClass(m_TextView, value);
}

void InputField::set_emptyHint(Graphic* value)
{
    PropertyChangeUtility::SetClass(m_EmptyHint, value);
}

Color InputField::get_caretColor()
{
    if (m_UseCaretTint || !AliveObject(m_TextView))
        return m_CaretTint;
    return m_TextView->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (SetColorIfChanged(m_CaretTint, value))
        RequestCaretRedraw();
}

void InputField::set_useCaretTint(bool value)
{
    if (PropertyChangeUtility::SetStruct(m_UseCaretTint, value))
        RequestCaretRedraw();
}

void InputField::set_selectionColor(Color value)
{
    if (SetColorIfChanged(m_HighlightTint, value))
        RequestCaretRedraw();
}

void InputField::set_onEditEnded(InputFieldEndEditEvent* value)
{
    PropertyChangeUtility::SetClass(m_OnEditEnded, value);
}

void InputField::set_onValueChanged(InputFieldTextChangedEvent* value)
{
    PropertyChangeUtility::SetClass(m_OnTextChanged, value);
}

void InputField::set_characterFilter(CharacterFilter value)
{
    m_CharFilter = value;
}

void InputField::set_characterLimit(std::int32_t value)
{
    if (PropertyChangeUtility::SetStruct(m_MaxLength, std::max(0, value)))
        RefreshView();
}

void InputField::set_contentKind(TextContentKind value)
{
    if (PropertyChangeUtility::SetStruct(m_ContentKind, value))
        ApplyContentKind();
}

void InputField::set_lineMode(LineMode value)
{
    if (PropertyChangeUtility::SetStruct(m_LineMode, value))
        FallBackToCustomUnless(TextContentKind::Plain, TextContentKind::Autocorrected);
}

void InputField::set_entryMode(EntryMode value)
{
    if (PropertyChangeUtility::SetStruct(m_EntryMode, value))
        FallBackToCustom();
}

void InputField::set_keyboardLayout(std::int32_t value)
{
    if (PropertyChangeUtility::SetStruct(m_KeyboardLayout, value))
        FallBackToCustom();
}

void InputField::set_characterRule(CharacterRule value)
{
    if (PropertyChangeUtility::SetStruct(m_CharRule, value))
        FallBackToCustom();
}

void InputField::set_maskChar(char16_t value)
{
    if (PropertyChangeUtility::SetStruct(m_MaskChar, value))
        RefreshView();
}

bool InputField::get_hideKeyboardInputLine()
{
    switch (InputFieldPlatform::Platform())
    {
        case 8:
        case 11:
        case 22:
        case 23:
        case 31: return m_HideKeyboardInputLine;
        default: return true;
    }
}

void InputField::set_hideKeyboardInputLine(bool value)
{
    PropertyChangeUtility::SetStruct(m_HideKeyboardInputLine, value);
}

void InputField::ApplyContentKind()
{
    struct Preset
    {
        bool singleLine;
        EntryMode entry;
        std::int32_t layout;
        CharacterRule rule;
    };
    static const Preset kPresets[] = {
        {false, EntryMode::Ordinary, 0, CharacterRule::AnyCharacter},
        {false, EntryMode::AutoCorrect, 0, CharacterRule::AnyCharacter},
        {true, EntryMode::Ordinary, 4, CharacterRule::Digits},
        {true, EntryMode::Ordinary, 2, CharacterRule::DecimalDigits},
        {true, EntryMode::Ordinary, 1, CharacterRule::LettersAndDigits},
        {true, EntryMode::Ordinary, 0, CharacterRule::PersonName},
        {true, EntryMode::Ordinary, 7, CharacterRule::EmailAddress},
        {true, EntryMode::Password, 0, CharacterRule::AnyCharacter},
        {true, EntryMode::Password, 4, CharacterRule::Digits},
    };
    const auto kind = static_cast<std::int32_t>(m_ContentKind);
    if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kPresets)))
        return;
    const Preset& preset = kPresets[kind];
    if (preset.singleLine)
        m_LineMode = LineMode::Single;
    m_EntryMode = preset.entry;
    m_KeyboardLayout = preset.layout;
    m_CharRule = preset.rule;
}

void InputField::FallBackToCustom()
{
    if (m_ContentKind != TextContentKind::Custom)
        set_contentKind(TextContentKind::Custom);
}

void InputField::FallBackToCustomUnless(TextContentKind first, TextContentKind second)
{
    if (m_ContentKind == TextContentKind::Custom || m_ContentKind == first || m_ContentKind == second)
        return;
    set_contentKind(TextContentKind::Custom);
}

// ---------------------------------------------------------------------------------------------
// The value, the character rule and editing.

void InputField::set_value(Kestro::String* value)
{
    const std::u16string_view incoming = value != nullptr ? value->GetView() : std::u16string_view{};
    if (incoming == ValueView())
        return;
    const bool filtered = static_cast<bool>(m_CharFilter) || m_CharRule != CharacterRule::AnyCharacter;
    if (filtered)
    {
        // Keep the incoming text alive while the value is rebuilt from it.
        Kestro::String* source = value != nullptr ? value : Kestro::String::New("");
        m_Value = Kestro::String::New("");
        const auto length = static_cast<std::int32_t>(incoming.size());
        m_SelAnchor = length;
        m_SelFocus = length;
        std::u16string built;
        // Every character is offered until the value holds the limit.
        for (std::int32_t i = 0; i < length; ++i)
        {
            if (m_MaxLength > 0 && static_cast<std::int32_t>(built.size()) >= m_MaxLength)
                break;
            const char16_t c = source->GetView()[static_cast<std::size_t>(i)];
            const auto at = static_cast<std::int32_t>(built.size());
            const char16_t accepted = m_CharFilter ? m_CharFilter(m_Value, at, c) : FilterChar(m_Value, at, c);
            if (accepted != 0)
            {
                built.push_back(accepted);
                SetValueText(built);
            }
        }
    }
    else
    {
        std::u16string_view kept = incoming;
        if (m_MaxLength > 0 && static_cast<std::int32_t>(kept.size()) > m_MaxLength)
            kept = kept.substr(0, static_cast<std::size_t>(m_MaxLength));
        SetValueText(kept);
    }
    if (m_OnScreenKeyboard != nullptr)
        InputFieldPlatform::SetKeyboardText(m_OnScreenKeyboard, m_Value);
    const auto newLength = static_cast<std::int32_t>(ValueView().size());
    if (m_SelAnchor > newLength)
    {
        m_SelAnchor = newLength;
        m_SelFocus = newLength;
    }
    RaiseTextChanged();
    RefreshView();
}

char16_t InputField::FilterChar(Kestro::String* text, std::int32_t pos, char16_t ch)
{
    if (m_CharRule == CharacterRule::AnyCharacter || !get_enabled())
        return ch;
    if (static_cast<std::int32_t>(m_CharRule) > 5 || static_cast<std::int32_t>(m_CharRule) < 0)
        return 0;
    const std::u16string_view t = text != nullptr ? text->GetView() : std::u16string_view{};
    const auto length = static_cast<std::int32_t>(t.size());
    const char16_t before = t.empty() ? u' ' : t[static_cast<std::size_t>(std::clamp(pos, 0, length - 1))];
    const char16_t after = t.empty() ? u'\n' : t[static_cast<std::size_t>(std::clamp(pos + 1, 0, length - 1))];

    switch (m_CharRule)
    {
        case CharacterRule::Digits:
        case CharacterRule::DecimalDigits:
            if (pos == 0 && !t.empty() && t[0] == u'-')
                return 0;
            if (ch >= u'0' && ch <= u'9')
                return ch;
            if (ch == u'.')
                return m_CharRule == CharacterRule::DecimalDigits && !Contains(t, kDecimalPoint) ? ch : 0;
            if (ch == u'-')
                return pos == 0 || get_caretIndex() == 0 || get_selectionEnd() == 0 ? ch : 0;
            return 0;
        case CharacterRule::LettersAndDigits: return IsAsciiLetterOrDigit(ch) ? ch : 0;
        case CharacterRule::PersonName:
            if (IsLetter(ch))
            {
                if (IsLowerLetter(ch) && before == u' ')
                    return ToUpper(ch);
                if (IsUpperLetter(ch) && before != u' ' && before != u'\'')
                    return ToLower(ch);
                return ch;
            }
            if (ch == u' ')
                return before != u' ' && before != u'\'' && after != u' ' && after != u'\'' ? ch : 0;
            if (ch == u'\'')
                return before != u' ' && before != u'\'' && after != u'\'' && !Contains(t, kNameApostrophe) ? ch : 0;
            return 0;
        case CharacterRule::EmailAddress:
            if (IsAsciiLetterOrDigit(ch))
                return ch;
            if (ch == u'@' && t.find(u'@') == std::u16string_view::npos)
                return ch;
            if (std::u16string_view(kEmailPunctuation).find(ch) != std::u16string_view::npos)
                return ch;
            if (ch == u'.')
                return before != u'.' && (t.empty() || after != u'.') ? ch : 0;
            return 0;
        default: return ch;
    }
}

void InputField::TypeString(Kestro::String* text)
{
    if (m_IsReadOnly || !EditsInPlace() || text == nullptr)
        return;
    // The characters are read from a copy: typing replaces the value, not the text being typed.
    const std::u16string characters(text->GetView());
    for (char16_t c : characters)
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            TypeChar(c);
}

void InputField::TypeChar(char16_t character)
{
    if (m_IsReadOnly || !EditsInPlace())
        return;
    if (m_CharFilter)
        character = m_CharFilter(m_Value, get_caretIndex(), character);
    else if (m_CharRule != CharacterRule::AnyCharacter)
        character = FilterChar(m_Value, get_caretIndex(), character);
    if (character == 0)
        return;
    InsertChar(character);
}

void InputField::InsertChar(char16_t character)
{
    if (m_IsReadOnly)
        return;
    const bool deleted = HasSelection();
    DeleteSelection();
    // The limit counts what is left once the selection is gone.
    if (m_MaxLength > 0 && static_cast<std::int32_t>(ValueView().size()) >= m_MaxLength)
    {
        if (deleted)
            RaiseTextChanged();
        return;
    }
    std::u16string value(ValueView());
    const auto at = static_cast<std::size_t>(std::clamp(m_SelAnchor, 0, static_cast<std::int32_t>(value.size())));
    value.insert(at, 1, character);
    SetValueText(value);
    const std::int32_t next = get_caretIndex() + 1;
    set_caretIndex(next);
    set_selectionEnd(next);
    RaiseTextChanged();
}

void InputField::DeleteSelection()
{
    if (m_IsReadOnly || !HasSelection())
        return;
    const std::u16string_view value = ValueView();
    const auto length = static_cast<std::int32_t>(value.size());
    const std::int32_t caret = std::clamp(get_caretIndex(), 0, length);
    const std::int32_t end = std::clamp(get_selectionEnd(), 0, length);
    std::u16string result;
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
    const std::int32_t from = std::clamp(std::min(get_caretIndex(), get_selectionEnd()), 0, length);
    const std::int32_t to = std::clamp(std::max(get_caretIndex(), get_selectionEnd()), 0, length);
    return NewText(value.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

void InputField::CollapseSelectionTo(std::int32_t index)
{
    set_caretIndex(index);
    set_selectionEnd(index);
}

void InputField::MoveSelectionEnd(std::int32_t target, bool shift)
{
    if (shift)
        set_selectionEnd(target);
    else
        CollapseSelectionTo(target);
}

void InputField::CaretLeft(bool shift, bool ctrl)
{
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
    if (HasSelection() && !shift)
        CollapseSelectionTo(std::min(get_caretIndex(), get_selectionEnd()));
    const std::int32_t target = get_multiLine() ? IndexOnLineAbove(get_selectionEnd(), toFirst) : 0;
    MoveSelectionEnd(target, shift);
}

void InputField::CaretDown(bool shift, bool toLast)
{
    if (HasSelection() && !shift)
        CollapseSelectionTo(std::max(get_caretIndex(), get_selectionEnd()));
    const std::int32_t target =
        get_multiLine() ? IndexOnLineBelow(get_selectionEnd(), toLast) : static_cast<std::int32_t>(ValueView().size());
    MoveSelectionEnd(target, shift);
}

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
    set_caretIndex(static_cast<std::int32_t>(ValueView().size()));
    set_selectionEnd(0);
}

std::int32_t InputField::NextWordStart()
{
    const std::u16string_view value = ValueView();
    const auto length = static_cast<std::int32_t>(value.size());
    const std::int32_t from = get_selectionEnd() + 1;
    if (from >= length)
        return length;
    const std::size_t found = value.find_first_of(kWordSeparators, static_cast<std::size_t>(from));
    return found == std::u16string_view::npos ? length : static_cast<std::int32_t>(found) + 1;
}

std::int32_t InputField::PrevWordStart()
{
    const std::u16string_view value = ValueView();
    const std::int32_t from = get_selectionEnd() - 2;
    if (from < 0)
        return 0;
    const std::size_t found = value.find_last_of(kWordSeparators, static_cast<std::size_t>(from));
    return found == std::u16string_view::npos ? 0 : static_cast<std::int32_t>(found) + 1;
}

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
    const std::int32_t end = lines.GetAt(line).startCharIdx - 1;
    std::int32_t i = lines.GetAt(line - 1).startCharIdx;
    for (; i < end; ++i)
        if (i < characters.Count() && characters.GetAt(i).cursorPos.x >= x)
            return i;
    return end;
}

std::int32_t InputField::IndexOnLineBelow(std::int32_t pos, bool toLast)
{
    TextGenerator* layout = get_layoutCache();
    const auto length = static_cast<std::int32_t>(ValueView().size());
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

InputField::EditResult InputField::HandleKey(const KeyPress& press)
{
    const std::int32_t modifiers = press.m_Modifiers;
    const std::int32_t platform = InputFieldPlatform::Platform();
    const bool commandIsCtrl = platform == 0 || platform == 1 || platform == 3;
    const bool ctrl = (modifiers & (commandIsCtrl ? kCommand : kControl)) != 0;
    const bool shift = (modifiers & kShift) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    const bool ctrlOnly = ctrl && !alt && !shift;
    const auto copy = [this] {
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
            if (m_LineMode != LineMode::MultiNewline)
                return EditResult::Finish;
            break;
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
    if (c == 0 && CompositionLength() != 0)
        RefreshView();
    return EditResult::Continue;
}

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

Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    if (!AliveObject(m_TextView))
        return screen;
    Component* canvas = m_TextView->get_canvas();
    if (canvas == nullptr)
        return screen;
    CanvasServices& services = Canvas();
    Transform* view = m_TextView->get_transform();
    if (services.CanvasRenderModeOf(canvas) != CanvasRenderMode::ScreenSpaceOverlay)
    {
        Camera* camera = services.CanvasWorldCamera(canvas);
        if (!AliveObject(camera))
            return Vector2{0, 0};
        const Ray ray = EventSystems::UIEngineCalls::CameraScreenPointToRay(camera, Vector3{screen.x, screen.y, 0});
        const Vector3 normal = view->get_forward();
        const Vector3 origin = view->get_position();
        const float denominator = Vector3::Dot(ray.m_Direction, normal);
        if (std::fabs(denominator) < 1e-6F)
            return Vector2{0, 0};
        const float distance = Vector3::Dot(origin - ray.m_Origin, normal) / denominator;
        const Vector3 hit = ray.m_Origin + ray.m_Direction * distance;
        const Vector3 local = view->InverseTransformPoint(hit);
        return Vector2{local.x, local.y};
    }
    const Vector3 local = view->InverseTransformPoint(Vector3{screen.x, screen.y, 0});
    return Vector2{local.x, local.y};
}

// ---------------------------------------------------------------------------------------------
// Events, editing's start and end.

void InputField::OnSelectedUpdate(SystemEventInfo* info)
{
    if (!m_Editing)
        return;
    bool consumed = false;
    KeyPress press{};
    while (InputFieldPlatform::PopEvent(m_EventBuffer, press))
    {
        if (press.m_RawType == kRawKeyDown)
        {
            consumed = true;
            if (HandleKey(press) == EditResult::Finish)
            {
                EndEditing();
                RefreshView();
                break;
            }
        }
        if ((press.m_Type == kValidateCommand || press.m_Type == kExecuteCommand) && press.m_CommandName != nullptr &&
            press.m_CommandName->Equals(kSelectAllCommand))
        {
            SelectEverything();
            consumed = true;
        }
    }
    if (consumed)
        RefreshView();
    if (info != nullptr)
        info->MarkUsed();
}

bool InputField::AcceptsDrag(PointerEventInfo* info)
{
    return IsActiveElement() && AcceptsInteraction() && info != nullptr && info->get_button() == PointerButton::Left &&
           AliveObject(m_TextView) && m_OnScreenKeyboard == nullptr;
}

void InputField::OnDragBegin(PointerEventInfo* info)
{
    if (AcceptsDrag(info))
        m_Dragging = true;
}

void InputField::OnDragEnd(PointerEventInfo* info)
{
    if (AcceptsDrag(info))
        m_Dragging = false;
}

Vector2 InputField::ViewPoint(PointerEventInfo* info)
{
    Vector2 local{0, 0};
    Transform* view = m_TextView->get_transform();
    if (view->IsInstanceOf(Kestro::ClassOf<RectTransform*>()))
        RectTransformUtility::ScreenPointToLocalPointInRectangle(static_cast<RectTransform*>(view),
                                                                 info->get_position(), info->get_pressCamera(), local);
    return local;
}

void InputField::OnDrag(PointerEventInfo* info)
{
    if (!AcceptsDrag(info))
        return;
    const Vector2 local = ViewPoint(info);
    set_selectionEnd(IndexAtPoint(local) + m_WindowStart);
    RequestCaretRedraw();
    m_DragOutside = !Canvas().RectangleContainsScreenPoint(m_TextView->get_transform(), info->get_position(),
                                                           info->get_pressCamera());
    if (m_DragOutside && m_DragTask == nullptr)
    {
        auto* loop = static_cast<InputFieldDragScroll*>(Kestro::Object::New(Kestro::ClassOf<InputFieldDragScroll*>()));
        loop->m_Field = this;
        loop->m_Pointer = info;
        m_DragTask = loop;
        StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(loop));
    }
    info->MarkUsed();
}

bool InputFieldDragScroll::MoveNext()
{
    InputField* field = m_Field;
    if (m_Finished || !field->m_Dragging || !field->m_DragOutside || !AliveObject(field->m_TextView))
    {
        m_Finished = true;
        if (field->m_DragTask == this)
            field->m_DragTask = nullptr;
        return false;
    }
    const Vector2 local = field->ViewPoint(m_Pointer);
    const Rect rect = Canvas().RectOf(field->m_TextView->get_transform());
    if (field->get_multiLine())
    {
        if (local.y > rect.m_YMin + rect.m_Height)
            field->CaretUp(true, true);
        else if (local.y < rect.m_YMin)
            field->CaretDown(true, true);
    }
    else
    {
        if (local.x < rect.m_XMin)
            field->CaretLeft(true, false);
        else if (local.x > rect.m_XMin + rect.m_Width)
            field->CaretRight(true, false);
    }
    field->RefreshView();
    auto* wait = static_cast<WaitForSeconds*>(Kestro::Object::New(Kestro::ClassOf<WaitForSeconds*>()));
    wait->Ctor(field->get_multiLine() ? 0.1F : 0.05F);
    m_Current = wait;
    return true;
}

void InputFieldDragScroll::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("The drag scroll cannot be rewound.");
}

void InputField::OnPointerDown(PointerEventInfo* info)
{
    if (!AcceptsDrag(info))
        return;
    EventSystem* events = EventSystem::get_current();
    if (events != nullptr && AliveObject(events))
        events->SetSelection(get_gameObject(), info);
    const bool wasEditing = m_Editing;
    Selectable::OnPointerDown(info);
    if (!EditsInPlace())
    {
        OnSelect(info);
        return;
    }
    if (wasEditing)
    {
        const std::int32_t index = IndexAtPoint(ViewPoint(info)) + m_WindowStart;
        m_SelAnchor = ClampIndex(index);
        m_SelFocus = ClampIndex(index);
    }
    RefreshView();
    info->MarkUsed();
}

void InputField::OnClick(PointerEventInfo* info)
{
    if (info != nullptr && info->get_button() == PointerButton::Left)
        BeginEditing();
}

void InputField::OnSelect(SystemEventInfo* info)
{
    Selectable::OnSelect(info);
    if (get_activatesOnSelect())
        BeginEditing();
}

void InputField::OnDeselect(SystemEventInfo* info)
{
    EndEditing();
    Selectable::OnDeselect(info);
}

void InputField::OnSubmit(SystemEventInfo*)
{
    if (IsActiveElement() && AcceptsInteraction() && !m_Editing)
        m_ActivatePending = true;
}

void InputField::ApplyState(SelectionState state, bool instant)
{
    if (m_FocusTransitionDone)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_FocusTransitionDone = true;
    Selectable::ApplyState(state, instant);
}

void InputField::BeginEditing()
{
    if (!AliveObject(m_TextView) || !AliveObject(m_TextView->get_font()) || !IsActiveElement() || !AcceptsInteraction())
        return;
    if (m_Editing && m_OnScreenKeyboard != nullptr && !InputFieldPlatform::KeyboardActive(m_OnScreenKeyboard))
    {
        InputFieldPlatform::SetKeyboardActive(m_OnScreenKeyboard, true);
        InputFieldPlatform::SetKeyboardText(m_OnScreenKeyboard, m_Value);
    }
    m_ActivatePending = true;
}

void InputField::StartEditingNow()
{
    EventSystem* events = EventSystem::get_current();
    if (events == nullptr || !AliveObject(events))
        return;
    if (!Object::op_Equality(events->get_selectedObject(), get_gameObject()))
        events->SetSelection(get_gameObject());
    if (InputFieldPlatform::KeyboardAvailable())
    {
        if (InputFieldPlatform::kTouchAvailable)
            InputFieldPlatform::SetKeyboardHideInput(get_hideKeyboardInputLine());
        const bool multiline = get_multiLine();
        if (m_EntryMode == EntryMode::Password)
            m_OnScreenKeyboard = InputFieldPlatform::OpenKeyboard(m_Value, m_KeyboardLayout, false, multiline, true);
        else
            m_OnScreenKeyboard = InputFieldPlatform::OpenKeyboard(
                m_Value, m_KeyboardLayout, m_EntryMode == EntryMode::AutoCorrect, multiline, false);
        CaretEnd(false);
    }
    else
    {
        InputFieldPlatform::SetCompositionMode(kImeOn);
        SelectEverything();
    }
    m_Editing = true;
    m_ValueBeforeEdit = m_Value;
    m_Cancelled = false;
    RestartBlink();
    RefreshView();
}

void InputField::EndEditing()
{
    if (!m_Editing)
        return;
    m_FocusTransitionDone = false;
    m_Editing = false;
    if (AliveObject(m_EmptyHint))
        m_EmptyHint->set_enabled(ValueView().empty());
    if (AliveObject(m_TextView) && AcceptsInteraction())
    {
        if (m_Cancelled)
            set_value(m_ValueBeforeEdit);
        if (m_OnScreenKeyboard != nullptr)
        {
            InputFieldPlatform::SetKeyboardActive(m_OnScreenKeyboard, false);
            m_OnScreenKeyboard = nullptr;
        }
        m_SelAnchor = 0;
        m_SelFocus = 0;
        RaiseEditEnded();
        InputFieldPlatform::SetCompositionMode(kImeAuto);
    }
    RequestCaretRedraw();
}

// ---------------------------------------------------------------------------------------------
// The late update: activation and the on-screen keyboard.

void InputField::LateUpdate()
{
    if (m_ActivatePending)
    {
        if (!m_Editing)
        {
            StartEditingNow();
            m_ActivatePending = false;
            return;
        }
        m_ActivatePending = false;
    }
    if (EditsInPlace() || !m_Editing)
        return;
    KeyboardUpdate();
}

void InputField::KeyboardUpdate()
{
    SyncCaretRect();
    Kestro::Object* keyboard = m_OnScreenKeyboard;
    if (keyboard == nullptr)
    {
        OnDeselect(nullptr);
        return;
    }
    if (!InputFieldPlatform::KeyboardActive(keyboard))
    {
        if (!m_IsReadOnly)
            set_value(InputFieldPlatform::KeyboardText(keyboard));
        if (InputFieldPlatform::KeyboardCanceled(keyboard))
            m_Cancelled = true;
        OnDeselect(nullptr);
        return;
    }
    Kestro::String* typed = InputFieldPlatform::KeyboardText(keyboard);
    if (typed->GetView() != ValueView())
    {
        if (m_IsReadOnly)
            InputFieldPlatform::SetKeyboardText(keyboard, m_Value);
        else
        {
            m_Value = Kestro::String::New("");
            std::u16string built;
            const std::u16string characters(typed->GetView());
            for (char16_t c : characters)
            {
                if (c == 3 || c == u'\r')
                    c = u'\n';
                const auto at = static_cast<std::int32_t>(built.size());
                if (m_CharFilter)
                    c = m_CharFilter(m_Value, at, c);
                else if (m_CharRule != CharacterRule::AnyCharacter)
                    c = FilterChar(m_Value, at, c);
                if (m_LineMode == LineMode::MultiSubmit && c == u'\n')
                {
                    InputFieldPlatform::SetKeyboardText(keyboard, m_Value);
                    OnDeselect(nullptr);
                    return;
                }
                if (c != 0)
                {
                    built.push_back(c);
                    SetValueText(built);
                }
            }
            if (m_MaxLength > 0 && static_cast<std::int32_t>(built.size()) > m_MaxLength)
            {
                built.resize(static_cast<std::size_t>(m_MaxLength));
                SetValueText(built);
            }
            const auto length = static_cast<std::int32_t>(built.size());
            set_selectionEnd(length + CompositionLength());
            set_caretIndex(length + CompositionLength());
            if (ValueView() != typed->GetView())
                InputFieldPlatform::SetKeyboardText(keyboard, m_Value);
            RaiseTextChanged();
            RefreshView();
        }
    }
    if (InputFieldPlatform::KeyboardDone(keyboard))
    {
        if (InputFieldPlatform::KeyboardCanceled(keyboard))
            m_Cancelled = true;
        OnDeselect(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Enable and disable.

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Value == nullptr)
        m_Value = Kestro::String::New("");
    m_WindowStart = 0;
    m_WindowEnd = static_cast<std::int32_t>(ValueView().size());
    if (m_CaretRenderer != nullptr && AliveObject(m_CaretRenderer))
    {
        Canvas().RendererSetMaterialCount(m_CaretRenderer, 1);
        Canvas().RendererSetMaterial(m_CaretRenderer, DefaultGraphicMaterial(), 0);
        Canvas().RendererSetTexture(m_CaretRenderer, Texture2D::get_whiteTexture());
    }
    if (AliveObject(m_TextView))
    {
        if (!m_RefreshOnViewChange)
            m_RefreshOnViewChange = Kestro::DelegateRef<void()>::Bind<&InputField::OnTextViewVerticesDirty>(this);
        if (!m_RedrawOnViewChange)
            m_RedrawOnViewChange = Kestro::DelegateRef<void()>::Bind<&InputField::OnTextViewVerticesDirtyRedraw>(this);
        m_TextView->AddVerticesDirtyListener(m_RefreshOnViewChange);
        m_TextView->AddVerticesDirtyListener(m_RedrawOnViewChange);
        RefreshView();
    }
}

void InputField::OnDisable()
{
    m_BlinkTask = nullptr;
    EndEditing();
    if (AliveObject(m_TextView))
    {
        m_TextView->RemoveVerticesDirtyListener(m_RefreshOnViewChange);
        m_TextView->RemoveVerticesDirtyListener(m_RedrawOnViewChange);
    }
    CanvasRebuildScheduler::DequeueTarget(this);
    if (m_CaretRenderer != nullptr && AliveObject(m_CaretRenderer))
        Canvas().RendererClear(m_CaretRenderer);
    if (m_CaretMesh != nullptr)
    {
        Object::DestroyImmediate(m_CaretMesh);
        m_CaretMesh = nullptr;
    }
    Selectable::OnDisable();
}

// ---------------------------------------------------------------------------------------------
// The displayed text and its window.

TextGenerator* InputField::get_layoutCache()
{
    if (m_LayoutCache == nullptr)
    {
        m_LayoutCache = static_cast<TextGenerator*>(Kestro::Object::New(Kestro::ClassOf<TextGenerator*>()));
        m_LayoutCache->Ctor();
    }
    return m_LayoutCache;
}

void InputField::RefreshView()
{
    if (!AliveObject(m_TextView) || !AliveObject(m_TextView->get_font()) || m_InLabelUpdate)
        return;
    m_InLabelUpdate = true;
    const std::u16string_view value = ValueView();
    Kestro::String* composition = InputFieldPlatform::CompositionString();
    std::u16string full;
    if (composition->GetLength() > 0)
    {
        const auto at = static_cast<std::size_t>(std::clamp(m_SelAnchor, 0, static_cast<std::int32_t>(value.size())));
        full.append(value.substr(0, at));
        full.append(composition->GetView());
        full.append(value.substr(at));
    }
    else
        full.assign(value);
    std::u16string shown =
        m_EntryMode == EntryMode::Password ? std::u16string(full.size(), m_MaskChar) : std::u16string(full);
    const bool empty = full.empty();
    if (AliveObject(m_EmptyHint))
        m_EmptyHint->set_enabled(empty);
    if (!m_Editing)
    {
        m_WindowStart = 0;
        m_WindowEnd = static_cast<std::int32_t>(value.size());
    }
    if (!empty)
    {
        const Rect rect = Canvas().RectOf(m_TextView->get_transform());
        TextGeneratorSettings settings = m_TextView->GetGenerationSettings(Vector2{rect.m_Width, rect.m_Height});
        settings.generateOutOfBounds = true;
        get_layoutCache()->Populate(NewText(shown), settings);
        ScrollWindowToCaret(get_selectionEnd());
        const auto length = static_cast<std::int32_t>(shown.size());
        const std::int32_t from = std::clamp(m_WindowStart, 0, length);
        const std::int32_t to = std::clamp(std::min(m_WindowEnd, length), from, length);
        shown = shown.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        RestartBlink();
    }
    m_TextView->set_text(NewText(shown));
    RequestCaretRedraw();
    m_InLabelUpdate = false;
}

void InputField::ScrollWindowToCaret(std::int32_t pos)
{
    TextGenerator* layout = get_layoutCache();
    if (layout->get_lineCount() < 1)
        return;
    const Rect extents = layout->get_rectExtents();
    const float height = extents.m_Height;
    const float width = extents.m_Width;
    if (get_multiLine())
    {
        Kestro::ListRef<UILineInfo> lines = layout->get_lines();
        const std::int32_t lineCount = layout->get_lineCount();
        const std::int32_t caretLine = LineOfIndex(pos, layout);
        std::int32_t startLine;
        if (pos > m_WindowEnd)
        {
            m_WindowEnd = LineLastIndex(layout, caretLine);
            const float bottom = lines.GetAt(caretLine).topY - static_cast<float>(lines.GetAt(caretLine).height);
            startLine = caretLine;
            while (startLine > 0 && lines.GetAt(startLine - 1).topY - bottom <= height)
                --startLine;
        }
        else
        {
            if (pos < m_WindowStart)
                m_WindowStart = LineFirstIndex(layout, caretLine);
            startLine = LineOfIndex(m_WindowStart, layout);
            std::int32_t endLine = startLine;
            const float top = lines.GetAt(startLine).topY;
            float bottom = top - static_cast<float>(lines.GetAt(startLine).height);
            while (endLine < lineCount - 1)
            {
                bottom = lines.GetAt(endLine + 1).topY - static_cast<float>(lines.GetAt(endLine + 1).height);
                if (top - bottom > height)
                    break;
                ++endLine;
            }
            m_WindowEnd = LineLastIndex(layout, endLine);
            while (startLine > 0 && lines.GetAt(startLine - 1).topY - bottom <= height)
                --startLine;
        }
        m_WindowStart = LineFirstIndex(layout, startLine);
        return;
    }
    Kestro::ListRef<UICharInfo> characters = layout->get_characters();
    const std::int32_t visible = std::min(layout->get_characterCountVisible(), characters.Count());
    const auto widthOf = [&characters](std::int32_t i) { return characters.GetAt(i).charWidth; };
    if (m_WindowEnd > visible)
        m_WindowEnd = visible;
    float used = 0.0F;
    if (pos > m_WindowEnd || (pos == m_WindowEnd && m_WindowStart > 0))
    {
        m_WindowEnd = std::min(pos, visible);
        std::int32_t start = m_WindowEnd - 1;
        while (start >= 0)
        {
            if (used + widthOf(start) > width)
                break;
            used += widthOf(start);
            --start;
        }
        m_WindowStart = start + 1;
    }
    else
    {
        if (pos < m_WindowStart)
            m_WindowStart = std::max(pos, 0);
        m_WindowEnd = m_WindowStart;
    }
    while (m_WindowEnd < visible)
    {
        used += widthOf(m_WindowEnd);
        if (used > width)
            break;
        ++m_WindowEnd;
    }
}

std::int32_t InputField::LineOfIndex(std::int32_t index, TextGenerator* generator)
{
    const std::int32_t count = generator->get_lineCount();
    Kestro::ListRef<UILineInfo> lines = generator->get_lines();
    for (std::int32_t line = 0; line < count - 1; ++line)
        if (lines.GetAt(line + 1).startCharIdx > index)
            return line;
    return std::max(0, count - 1);
}

std::int32_t InputField::LineFirstIndex(TextGenerator* generator, std::int32_t line)
{
    const std::int32_t count = generator->get_lineCount();
    if (count < 1)
        return 0;
    return generator->get_lines().GetAt(std::clamp(line, 0, count - 1)).startCharIdx;
}

std::int32_t InputField::LineLastIndex(TextGenerator* generator, std::int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < generator->get_lineCount())
        return generator->get_lines().GetAt(line + 1).startCharIdx - 1;
    return generator->get_characterCountVisible();
}

std::int32_t InputField::LineAtHeight(Vector2 local, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    const float y = local.y * m_TextView->get_pixelsPerUnit();
    float lastBottom = 0.0F;
    Kestro::ListRef<UILineInfo> lines = generator->get_lines();
    const std::int32_t count = generator->get_lineCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float top = lines.GetAt(i).topY;
        const float bottom = top - static_cast<float>(lines.GetAt(i).height);
        if (y > top)
            return y > top - 0.5F * (top - lastBottom) ? i - 1 : i;
        if (y > bottom)
            return i;
        lastBottom = bottom;
    }
    return count;
}

std::int32_t InputField::IndexAtPoint(Vector2 local)
{
    TextGenerator* generator = m_TextView->get_cachedTextGenerator();
    const std::int32_t count = generator->get_lineCount();
    if (count == 0)
        return 0;
    const std::int32_t line = LineAtHeight(local, generator);
    const std::int32_t visible = generator->get_characterCountVisible();
    if (line < 0)
        return 0;
    if (line >= count)
        return visible;
    const float ppu = m_TextView->get_pixelsPerUnit();
    Kestro::ListRef<UICharInfo> characters = generator->get_characters();
    const std::int32_t last = LineLastIndex(generator, line);
    for (std::int32_t i = generator->get_lines().GetAt(line).startCharIdx; i < last && i < visible; ++i)
    {
        if (i >= characters.Count())
            break;
        const UICharInfo character = characters.GetAt(i);
        const float cx = character.cursorPos.x / ppu;
        if (local.x - cx < cx + character.charWidth / ppu - local.x)
            return i;
    }
    return last;
}

bool InputField::WindowHoldsSelection()
{
    const std::int32_t caret = get_caretIndex(), end = get_selectionEnd();
    return m_WindowStart <= caret && caret <= m_WindowEnd && m_WindowStart <= end && end <= m_WindowEnd;
}

// ---------------------------------------------------------------------------------------------
// Caret blink and the caret object.

void InputField::RestartBlink()
{
    if (!m_Editing)
        return;
    m_CaretShown = true;
    m_BlinkEpoch = EventSystems::UIEngineCalls::UnscaledTime();
    EnsureBlinking();
}

void InputField::EnsureBlinking()
{
    if (!m_Editing)
        return;
    if (m_BlinkRate > 0.0F)
    {
        if (m_BlinkTask == nullptr)
        {
            auto* blink = static_cast<InputFieldBlink*>(Kestro::Object::New(Kestro::ClassOf<InputFieldBlink*>()));
            blink->m_Field = this;
            m_BlinkTask = blink;
            StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(blink));
        }
    }
    else
        m_CaretShown = true;
}

bool InputFieldBlink::MoveNext()
{
    InputField* field = m_Field;
    if (m_Step < 0)
        return false;
    if (m_Step == 0)
    {
        m_Step = 1;
        field->m_CaretShown = true;
        return true;
    }
    if (field->m_Editing && field->m_BlinkRate > 0.0F && field->m_BlinkTask == this)
    {
        const float period = 1.0F / field->m_BlinkRate;
        const float phase = std::fmod(EventSystems::UIEngineCalls::UnscaledTime() - field->m_BlinkEpoch, period);
        const bool shown = phase < period * 0.5F;
        if (shown != field->m_CaretShown)
        {
            field->m_CaretShown = shown;
            if (!field->HasSelection())
                field->RequestCaretRedraw();
        }
        return true;
    }
    if (field->m_BlinkTask == this)
        field->m_BlinkTask = nullptr;
    m_Step = -1;
    return false;
}

void InputFieldBlink::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("The caret blink cannot be rewound.");
}

void InputField::RequestCaretRedraw()
{
    if (!IsActiveElement())
        return;
    CanvasRebuildScheduler::TryQueueGraphicRebuild(this);
}

void InputField::Rebuild(CanvasRebuildStage stage)
{
    if (stage == CanvasRebuildStage::LateBeforeRender)
        RebuildCaretMesh();
}

void InputField::RebuildCaretMesh()
{
    if (!get_hideKeyboardInputLine())
        return;
    CanvasServices& canvas = Canvas();
    if (m_CaretRenderer == nullptr && AliveObject(m_TextView))
    {
        std::u16string name(get_gameObject()->get_name()->GetView());
        for (const char* c = kCaretSuffix; *c != 0; ++c)
            name.push_back(static_cast<char16_t>(*c));
        GameObject* caret = GameObject::New(NewText(name));
        caret->set_hideFlags(HideFlags::DontSave);
        caret->get_transform()->SetParent(m_TextView->get_transform()->get_parent(), true);
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRect = caret->AddComponent<RectTransform>();
        if (m_CaretRect == nullptr)
            m_CaretRect = caret->get_transform();
        m_CaretRenderer = canvas.AddCanvasRenderer(caret);
        if (m_CaretRenderer != nullptr)
        {
            canvas.RendererSetMaterialCount(m_CaretRenderer, 1);
            canvas.RendererSetMaterial(m_CaretRenderer, DefaultGraphicMaterial(), 0);
            canvas.RendererSetTexture(m_CaretRenderer, Texture2D::get_whiteTexture());
        }
        caret->AddComponent<LayoutElement>()->set_excludeFromLayout(true);
        SyncCaretRect();
    }
    if (m_CaretRenderer == nullptr)
        return;
    if (m_CaretMesh == nullptr)
    {
        m_CaretMesh = Mesh::New();
        m_CaretMesh->set_hideFlags(HideFlags::DontSave);
    }
    FillCaretMesh(m_CaretMesh);
    canvas.RendererSetMesh(m_CaretRenderer, m_CaretMesh);
}

void InputField::SyncCaretRect()
{
    if (!AliveObject(m_TextView) || m_CaretRect == nullptr || !AliveObject(m_CaretRect))
        return;
    Transform* from = m_TextView->get_transform();
    Transform* to = m_CaretRect;
    Kestro::Class* rectClass = Kestro::ClassOf<RectTransform*>();
    auto* fromRect = from->IsInstanceOf(rectClass) ? static_cast<RectTransform*>(from) : nullptr;
    auto* toRect = to->IsInstanceOf(rectClass) ? static_cast<RectTransform*>(to) : nullptr;
    bool differs = VectorsDiffer(from->get_localPosition(), to->get_localPosition()) ||
                   RotationsDiffer(from->get_localRotation(), to->get_localRotation()) ||
                   VectorsDiffer(from->get_localScale(), to->get_localScale());
    if (fromRect != nullptr && toRect != nullptr)
        differs = differs || VectorsDiffer(fromRect->get_anchorMin(), toRect->get_anchorMin()) ||
                  VectorsDiffer(fromRect->get_anchorMax(), toRect->get_anchorMax()) ||
                  VectorsDiffer(fromRect->get_anchoredPosition(), toRect->get_anchoredPosition()) ||
                  VectorsDiffer(fromRect->get_sizeDelta(), toRect->get_sizeDelta()) ||
                  VectorsDiffer(fromRect->get_pivot(), toRect->get_pivot());
    if (!differs)
        return;
    to->set_localPosition(from->get_localPosition());
    to->set_localRotation(from->get_localRotation());
    to->set_localScale(from->get_localScale());
    if (fromRect != nullptr && toRect != nullptr)
    {
        toRect->set_anchorMin(fromRect->get_anchorMin());
        toRect->set_anchorMax(fromRect->get_anchorMax());
        toRect->set_anchoredPosition(fromRect->get_anchoredPosition());
        toRect->set_sizeDelta(fromRect->get_sizeDelta());
        toRect->set_pivot(fromRect->get_pivot());
    }
}

void InputField::FillCaretMesh(Mesh* mesh)
{
    VertexHelper* stream = VertexHelper::New();
    if (!m_Editing || !AliveObject(m_TextView))
    {
        stream->FillMesh(mesh);
        stream->Dispose();
        return;
    }
    const Rect rect = Canvas().RectOf(m_TextView->get_transform());
    const Vector2 pivot = Text::GetTextAnchorPivot(m_TextView->get_alignment());
    const Vector2 reference{Lerp(rect.m_XMin, rect.m_XMin + rect.m_Width, pivot.x),
                            Lerp(rect.m_YMin, rect.m_YMin + rect.m_Height, pivot.y)};
    const Vector2 rounded = m_TextView->PixelAdjustPoint(reference);
    Vector2 offset{rounded.x - reference.x + rect.m_Width * pivot.x, rounded.y - reference.y + rect.m_Height * pivot.y};
    offset.x -= std::floor(offset.x + 0.5F);
    offset.y -= std::floor(offset.y + 0.5F);
    if (!HasSelection())
        BuildCaretQuad(stream, offset);
    else
        BuildSelectionQuads(stream, offset);
    stream->FillMesh(mesh);
    stream->Dispose();
}

void InputField::InitCaretQuad()
{
    m_CaretQuad = Kestro::ArrayRef<UIVertex>::New(4);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        UIVertex vertex = UIVertex::defaultVertex;
        vertex.uv0 = Vector2{0, 0};
        m_CaretQuad.SetAt(i, vertex);
    }
}

void InputField::BuildCaretQuad(VertexHelper* stream, Vector2 offset)
{
    if (!m_CaretShown)
        return;
    if (!m_CaretQuad)
        InitCaretQuad();
    const std::int32_t i = std::max(0, get_caretIndex() - m_WindowStart);
    TextGenerator* generator = m_TextView->get_cachedTextGenerator();
    if (generator == nullptr || generator->get_lineCount() < 1)
        return;
    const float ppu = m_TextView->get_pixelsPerUnit();
    const Rect rect = Canvas().RectOf(m_TextView->get_transform());
    Kestro::ListRef<UICharInfo> characters = generator->get_characters();
    float x = i < generator->get_characterCount() && i < characters.Count() ? characters.GetAt(i).cursorPos.x : 0.0F;
    x /= ppu;
    if (x > rect.m_XMin + rect.m_Width)
        x = rect.m_XMin + rect.m_Width;
    const std::int32_t line = LineOfIndex(i, generator);
    const UILineInfo info = generator->get_lines().GetAt(line);
    const float top = info.topY / ppu;
    const float h = static_cast<float>(info.height) / ppu;
    const auto w = static_cast<float>(m_CaretThickness);
    const Color32 color = m_UseCaretTint ? Color32(m_CaretTint) : Color32(m_TextView->get_color());
    const Vector3 corners[4] = {{x, top - h, 0}, {x + w, top - h, 0}, {x + w, top, 0}, {x, top, 0}};
    const bool shift = offset.x * offset.x + offset.y * offset.y >= kVectorEpsilon;
    for (std::int32_t k = 0; k < 4; ++k)
    {
        UIVertex vertex = m_CaretQuad.GetAt(k);
        vertex.color = color;
        vertex.position = corners[k];
        if (shift)
            vertex.position = Vector3{vertex.position.x + offset.x, vertex.position.y + offset.y, 0};
        m_CaretQuad.SetAt(k, vertex);
    }
    stream->AddUIVertexQuad(m_CaretQuad);
    const float screenHeight = static_cast<float>(InputFieldPlatform::ScreenHeight());
    InputFieldPlatform::SetCompositionCursor(Vector2{x, screenHeight - top});
}

void InputField::BuildSelectionQuads(VertexHelper* stream, Vector2 offset)
{
    const std::int32_t a = std::max(0, get_caretIndex() - m_WindowStart);
    const std::int32_t b = std::max(0, get_selectionEnd() - m_WindowStart);
    std::int32_t start = std::min(a, b);
    const std::int32_t last = std::max(a, b) - 1;
    TextGenerator* generator = m_TextView->get_cachedTextGenerator();
    if (generator == nullptr || generator->get_lineCount() < 1)
        return;
    const float ppu = m_TextView->get_pixelsPerUnit();
    const Rect rect = Canvas().RectOf(m_TextView->get_transform());
    const float right = rect.m_XMin + rect.m_Width;
    Kestro::ListRef<UICharInfo> characters = generator->get_characters();
    Kestro::ListRef<UILineInfo> lines = generator->get_lines();
    const std::int32_t lineCount = generator->get_lineCount();
    std::int32_t line = LineOfIndex(start, generator);
    std::int32_t lineEnd = LineLastIndex(generator, line);
    UIVertex vertex = UIVertex::defaultVertex;
    vertex.uv0 = Vector2{0, 0};
    vertex.color = Color32(m_HighlightTint);
    const std::int32_t count = std::min(generator->get_characterCount(), characters.Count());
    for (std::int32_t c = start; c <= last && c < count; ++c)
    {
        if (c != lineEnd && c != last)
            continue;
        const UILineInfo info = lines.GetAt(std::min(line, lineCount - 1));
        const float left = characters.GetAt(start < count ? start : c).cursorPos.x / ppu;
        const float top = info.topY / ppu;
        float quadRight = (characters.GetAt(c).cursorPos.x + characters.GetAt(c).charWidth) / ppu;
        const float bottom = top - static_cast<float>(info.height) / ppu;
        if (quadRight > right || quadRight < rect.m_XMin)
            quadRight = right;
        const std::int32_t n = stream->get_currentVertCount();
        const Vector3 corners[4] = {{left, bottom, 0}, {quadRight, bottom, 0}, {quadRight, top, 0}, {left, top, 0}};
        for (const Vector3& corner : corners)
        {
            vertex.position = Vector3{corner.x + offset.x, corner.y + offset.y, 0};
            stream->AddVert(vertex);
        }
        stream->AddTriangle(n, n + 1, n + 2);
        stream->AddTriangle(n + 2, n + 3, n);
        start = c + 1;
        ++line;
        lineEnd = LineLastIndex(generator, line);
    }
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_UI_INPUT_FIELD_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::TextContentKind, void, "TextContentKind")
{
    using OrvexEngine::UI::TextContentKind;
    c.Value("Plain", TextContentKind::Plain);
    c.Value("Autocorrected", TextContentKind::Autocorrected);
    c.Value("Integer", TextContentKind::Integer);
    c.Value("Decimal", TextContentKind::Decimal);
    c.Value("Alphanumeric", TextContentKind::Alphanumeric);
    c.Value("PersonName", TextContentKind::PersonName);
    c.Value("EmailAddress", TextContentKind::EmailAddress);
    c.Value("Password", TextContentKind::Password);
    c.Value("Pin", TextContentKind::Pin);
    c.Value("Custom", TextContentKind::Custom);
}
ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::EntryMode, void, "EntryMode")
{
    using OrvexEngine::UI::EntryMode;
    c.Value("Ordinary", EntryMode::Ordinary);
    c.Value("AutoCorrect", EntryMode::AutoCorrect);
    c.Value("Password", EntryMode::Password);
}
ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::LineMode, void, "LineMode")
{
    using OrvexEngine::UI::LineMode;
    c.Value("Single", LineMode::Single);
    c.Value("MultiSubmit", LineMode::MultiSubmit);
    c.Value("MultiNewline", LineMode::MultiNewline);
}
ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::CharacterRule, void, "CharacterRule")
{
    using OrvexEngine::UI::CharacterRule;
    c.Value("AnyCharacter", CharacterRule::AnyCharacter);
    c.Value("Digits", CharacterRule::Digits);
    c.Value("DecimalDigits", CharacterRule::DecimalDigits);
    c.Value("LettersAndDigits", CharacterRule::LettersAndDigits);
    c.Value("PersonName", CharacterRule::PersonName);
    c.Value("EmailAddress", CharacterRule::EmailAddress);
}

ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::InputFieldEndEditEvent,
                           OrvexEngine::Events::PersistentEventT<Kestro::String*>, "EndEditEvent")
{
    c.Flags(Kestro::kClassSerializable);
}
ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::InputFieldTextChangedEvent,
                           OrvexEngine::Events::PersistentEventT<Kestro::String*>, "TextChangedEvent")
{
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::InputFieldDragScroll, Kestro::Object, "InputFieldDragScroll")
{
    using OrvexEngine::UI::InputFieldDragScroll;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Field", &InputFieldDragScroll::m_Field, Kestro::kFieldPrivate);
    c.Field("m_Pointer", &InputFieldDragScroll::m_Pointer, Kestro::kFieldPrivate);
    c.Field("m_Current", &InputFieldDragScroll::m_Current, Kestro::kFieldPrivate);
    c.Field("m_Finished", &InputFieldDragScroll::m_Finished, Kestro::kFieldPrivate);
    c.Method<&InputFieldDragScroll::MoveNext>("MoveNext");
    c.Method<&InputFieldDragScroll::get_Current>("get_Current");
    c.Method<&InputFieldDragScroll::Reset>("Reset");
    c.Method<&InputFieldDragScroll::Dispose>("Dispose");
}

ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::InputFieldBlink, Kestro::Object, "InputFieldBlink")
{
    using OrvexEngine::UI::InputFieldBlink;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Field", &InputFieldBlink::m_Field, Kestro::kFieldPrivate);
    c.Field("m_Step", &InputFieldBlink::m_Step, Kestro::kFieldPrivate);
    c.Method<&InputFieldBlink::MoveNext>("MoveNext");
    c.Method<&InputFieldBlink::get_Current>("get_Current");
    c.Method<&InputFieldBlink::Reset>("Reset");
    c.Method<&InputFieldBlink::Dispose>("Dispose");
}

ORVEX_UI_INPUT_FIELD_CLASS(OrvexEngine::UI::InputField, OrvexEngine::UI::Selectable, "InputField")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Input Field", 31};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::InputField;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Implements<ISelectedUpdateReceiver>();
    c.Implements<IDragBeginReceiver>();
    c.Implements<IDragReceiver>();
    c.Implements<IDragEndReceiver>();
    c.Implements<IClickReceiver>();
    c.Implements<ISubmitReceiver>();
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, InputField>(c);
    c.Field("m_TextView", &InputField::m_TextView, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "text");
    c.Field("m_EmptyHint", &InputField::m_EmptyHint, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_ContentKind", &InputField::m_ContentKind, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_EntryMode", &InputField::m_EntryMode, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "inputType");
    c.Field("m_MaskChar", &InputField::m_MaskChar, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "asteriskChar");
    c.Field("m_KeyboardLayout", &InputField::m_KeyboardLayout, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "keyboardType");
    c.Field("m_LineMode", &InputField::m_LineMode, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_HideKeyboardInputLine", &InputField::m_HideKeyboardInputLine, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "hideMobileInput");
    c.Field("m_CharRule", &InputField::m_CharRule, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "validation");
    c.Field("m_MaxLength", &InputField::m_MaxLength, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "characterLimit");
    c.Field("m_OnEditEnded", &InputField::m_OnEditEnded, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "m_OnSubmit")
        .AddAttribute(formerly, "onSubmit")
        .AddAttribute(formerly, "m_EndEdit");
    c.Field("m_OnTextChanged", &InputField::m_OnTextChanged, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "onValueChange")
        .AddAttribute(formerly, "m_OnValueChange");
    c.Field("m_CharFilter", &InputField::m_CharFilter, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "onValidateInput");
    c.Field("m_CaretTint", &InputField::m_CaretTint, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_UseCaretTint", &InputField::m_UseCaretTint, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_HighlightTint", &InputField::m_HighlightTint, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "selectionColor");
    c.Field("m_Value", &InputField::m_Value, Kestro::kFieldPrivate)
        .AddAttribute(serialized)
        .AddAttribute(formerly, "mValue");
    c.Field("m_BlinkRate", &InputField::m_BlinkRate, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_CaretThickness", &InputField::m_CaretThickness, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_IsReadOnly", &InputField::m_IsReadOnly, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_OnScreenKeyboard", &InputField::m_OnScreenKeyboard, Kestro::kFieldPrivate);
    c.Field("m_SelAnchor", &InputField::m_SelAnchor, Kestro::kFieldPrivate);
    c.Field("m_SelFocus", &InputField::m_SelFocus, Kestro::kFieldPrivate);
    c.Field("m_CaretRect", &InputField::m_CaretRect, Kestro::kFieldPrivate);
    c.Field("m_CaretQuad", &InputField::m_CaretQuad, Kestro::kFieldPrivate);
    c.Field("m_LayoutCache", &InputField::m_LayoutCache, Kestro::kFieldPrivate);
    c.Field("m_CaretRenderer", &InputField::m_CaretRenderer, Kestro::kFieldPrivate);
    c.Field("m_InLabelUpdate", &InputField::m_InLabelUpdate, Kestro::kFieldPrivate);
    c.Field("m_CaretMesh", &InputField::m_CaretMesh, Kestro::kFieldPrivate);
    c.Field("m_Editing", &InputField::m_Editing, Kestro::kFieldPrivate);
    c.Field("m_ActivatePending", &InputField::m_ActivatePending, Kestro::kFieldPrivate);
    c.Field("m_Dragging", &InputField::m_Dragging, Kestro::kFieldPrivate);
    c.Field("m_DragOutside", &InputField::m_DragOutside, Kestro::kFieldPrivate);
    c.Field("m_CaretShown", &InputField::m_CaretShown, Kestro::kFieldPrivate);
    c.Field("m_BlinkTask", &InputField::m_BlinkTask, Kestro::kFieldPrivate);
    c.Field("m_BlinkEpoch", &InputField::m_BlinkEpoch, Kestro::kFieldPrivate);
    c.Field("m_WindowStart", &InputField::m_WindowStart, Kestro::kFieldPrivate);
    c.Field("m_WindowEnd", &InputField::m_WindowEnd, Kestro::kFieldPrivate);
    c.Field("m_DragTask", &InputField::m_DragTask, Kestro::kFieldPrivate);
    c.Field("m_ValueBeforeEdit", &InputField::m_ValueBeforeEdit, Kestro::kFieldPrivate);
    c.Field("m_Cancelled", &InputField::m_Cancelled, Kestro::kFieldPrivate);
    c.Field("m_FocusTransitionDone", &InputField::m_FocusTransitionDone, Kestro::kFieldPrivate);
    c.Field("m_EventBuffer", &InputField::m_EventBuffer, Kestro::kFieldPrivate);
    c.Field("m_RefreshOnViewChange", &InputField::m_RefreshOnViewChange, Kestro::kFieldPrivate);
    c.Field("m_RedrawOnViewChange", &InputField::m_RedrawOnViewChange, Kestro::kFieldPrivate);
    c.Constructor<&InputField::Ctor>();
    c.Method<&InputField::get_value>("get_value");
    c.Method<&InputField::set_value>("set_value");
    c.Method<&InputField::get_blinkRate>("get_blinkRate");
    c.Method<&InputField::set_blinkRate>("set_blinkRate");
    c.Method<&InputField::get_caretThickness>("get_caretThickness");
    c.Method<&InputField::set_caretThickness>("set_caretThickness");
    c.Method<&InputField::get_textView>("get_textView");
    c.Method<&InputField::set_textView>("set_textView");
    c.Method<&InputField::get_emptyHint>("get_emptyHint");
    c.Method<&InputField::set_emptyHint>("set_emptyHint");
    c.Method<&InputField::get_caretColor>("get_caretColor");
    c.Method<&InputField::set_caretColor>("set_caretColor");
    c.Method<&InputField::get_useCaretTint>("get_useCaretTint");
    c.Method<&InputField::set_useCaretTint>("set_useCaretTint");
    c.Method<&InputField::get_selectionColor>("get_selectionColor");
    c.Method<&InputField::set_selectionColor>("set_selectionColor");
    c.Method<&InputField::get_onEditEnded>("get_onEditEnded");
    c.Method<&InputField::set_onEditEnded>("set_onEditEnded");
    c.Method<&InputField::get_onValueChanged>("get_onValueChanged");
    c.Method<&InputField::set_onValueChanged>("set_onValueChanged");
    // Obsolete: onValueChange has been renamed to onValueChanged.
    c.Method<&InputField::get_onValueChange>("get_onValueChange");
    c.Method<&InputField::set_onValueChange>("set_onValueChange");
    c.Method<&InputField::get_characterFilter>("get_characterFilter");
    c.Method<&InputField::set_characterFilter>("set_characterFilter");
    c.Method<&InputField::get_characterLimit>("get_characterLimit");
    c.Method<&InputField::set_characterLimit>("set_characterLimit");
    c.Method<&InputField::get_contentKind>("get_contentKind");
    c.Method<&InputField::set_contentKind>("set_contentKind");
    c.Method<&InputField::get_lineMode>("get_lineMode");
    c.Method<&InputField::set_lineMode>("set_lineMode");
    c.Method<&InputField::get_entryMode>("get_entryMode");
    c.Method<&InputField::set_entryMode>("set_entryMode");
    c.Method<&InputField::get_keyboardLayout>("get_keyboardLayout");
    c.Method<&InputField::set_keyboardLayout>("set_keyboardLayout");
    c.Method<&InputField::get_characterRule>("get_characterRule");
    c.Method<&InputField::set_characterRule>("set_characterRule");
    c.Method<&InputField::get_maskChar>("get_maskChar");
    c.Method<&InputField::set_maskChar>("set_maskChar");
    c.Method<&InputField::get_readOnly>("get_readOnly");
    c.Method<&InputField::set_readOnly>("set_readOnly");
    c.Method<&InputField::get_hideKeyboardInputLine>("get_hideKeyboardInputLine");
    c.Method<&InputField::set_hideKeyboardInputLine>("set_hideKeyboardInputLine");
    c.Method<&InputField::get_caretPosition>("get_caretPosition");
    c.Method<&InputField::set_caretPosition>("set_caretPosition");
    c.Method<&InputField::get_selectionAnchor>("get_selectionAnchor");
    c.Method<&InputField::set_selectionAnchor>("set_selectionAnchor");
    c.Method<&InputField::get_selectionFocus>("get_selectionFocus");
    c.Method<&InputField::set_selectionFocus>("set_selectionFocus");
    c.Method<&InputField::get_editing>("get_editing");
    c.Method<&InputField::get_cancelled>("get_cancelled");
    c.Method<&InputField::get_multiLine>("get_multiLine");
    c.Method<&InputField::get_activatesOnSelect>("get_activatesOnSelect");
    c.Method<&InputField::get_clipboard>("get_clipboard");
    c.Method<&InputField::set_clipboard>("set_clipboard");
    c.Method<&InputField::BeginEditing>("BeginEditing");
    c.Method<&InputField::EndEditing>("EndEditing");
    c.Method<&InputField::HandleEvent>("HandleEvent");
    c.Method<&InputField::SelectEverything>("SelectEverything");
    c.Method<&InputField::TypeString>("TypeString", kVirtual);
    c.Method<&InputField::ForceRefresh>("ForceRefresh");
    c.Method<&InputField::RaiseTextChanged>("RaiseTextChanged");
    c.Method<&InputField::RaiseEditEnded>("RaiseEditEnded");
    c.Method<&InputField::ScreenToLocal>("ScreenToLocal");
    c.Method<&InputField::LateUpdate>("LateUpdate", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&InputField::OnSelectedUpdate>("OnSelectedUpdate", kVirtual);
    c.Method<&InputField::OnDragBegin>("OnDragBegin", kVirtual);
    c.Method<&InputField::OnDrag>("OnDrag", kVirtual);
    c.Method<&InputField::OnDragEnd>("OnDragEnd", kVirtual);
    c.Method<&InputField::OnClick>("OnClick", kVirtual);
    c.Method<&InputField::OnSubmit>("OnSubmit", kVirtual);
    c.Method<&InputField::OnTextViewVerticesDirty>("OnTextViewVerticesDirty");
    c.Method<&InputField::OnTextViewVerticesDirtyRedraw>("OnTextViewVerticesDirtyRedraw");
}
