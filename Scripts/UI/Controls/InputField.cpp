/*
 * Holds the text field's construction, property setters, content presets and enable and disable
 * steps, then registers its types with the managed runtime. Most setters store through
 * PropertyChangeUtility and follow up only on a real change, by redrawing the caret, refreshing
 * the view or reworking the content kind. A content kind is a bundle of line mode, entry mode,
 * keyboard layout and character rule: choosing a kind writes the parts, and changing a part by
 * hand turns the kind into Custom. OnEnable attaches the field to its text view, and OnDisable
 * undoes that and releases the caret's mesh.
 */
#include "Scripts/UI/Controls/InputFieldDetail.h"

namespace OrvexEngine
{
namespace UI
{
using namespace InputFieldDetail;

// Creates the object and then runs its constructor as a separate step, so code that needs a ready
// event must come through here and not through Object::New alone.
InputFieldEndEditEvent* InputFieldEndEditEvent::New()
{
    auto* event = static_cast<InputFieldEndEditEvent*>(Kestro::Object::New(Kestro::ClassOf<InputFieldEndEditEvent*>()));
    // One slot, for the single string argument the event passes; it is in place before Ctor runs.
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

// Follows the same steps for a class of its own, so a change in how events are set up has to be
// made in both places.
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
    // Kind, entry mode, layout and rule agree with the first row of the presets in
    // ApplyContentKind. Change them together, or a new field would claim a kind whose parts it
    // does not have.
    m_ContentKind = TextContentKind::Plain;
    m_EntryMode = EntryMode::Ordinary;
    m_MaskChar = u'*';
    m_KeyboardLayout = 0;
    m_LineMode = LineMode::Single;
    m_CharRule = CharacterRule::AnyCharacter;
    m_MaxLength = 0;
    m_OnEditEnded = InputFieldEndEditEvent::New();
    m_OnTextChanged = InputFieldTextChangedEvent::New();
    // Colours are written as 8-bit channels over 255: 50 / 255 is about 0.2, a dark grey. The
    // highlight's alpha of 192 / 255, about 0.75, lets what lies behind it show through.
    m_CaretTint = Color{50 / 255.0F, 50 / 255.0F, 50 / 255.0F, 1.0F};
    m_HighlightTint = Color{168 / 255.0F, 206 / 255.0F, 255 / 255.0F, 192 / 255.0F};
    m_Value = Kestro::String::New("");
    m_BlinkRate = 0.85F;
    m_CaretThickness = 1;
    m_ValueBeforeEdit = Kestro::String::New("");
    m_EventBuffer = InputFieldPlatform::NewEventBuffer();
    // The base constructor runs last, when the fields above already hold their defaults.
    Selectable::Ctor();
}

// Replaces a null value first, so callers need no check. The view borrows the characters of the
// current string: after SetValueText or any other assignment to m_Value, take a new one.
std::u16string_view InputField::ValueView()
{
    if (m_Value == nullptr)
        m_Value = Kestro::String::New("");
    return m_Value->GetView();
}

// Swaps the string and nothing else: no event, no refresh, and the selection indices stay. A
// caller that shortens the text has to bring them back into range itself.
void InputField::SetValueText(std::u16string_view text)
{
    m_Value = NewText(text);
}

// Counts the characters an input method is still composing, asked of the platform on each call and
// not stored in the field. The string is dereferenced unchecked, so the platform has to return an
// object even when nothing is being composed.
std::int32_t InputField::CompositionLength()
{
    return InputFieldPlatform::CompositionString()->GetLength();
}

// The length itself is a legal index, since a caret can stand behind the last character: for "abc"
// the range is 0 to 3, so 5 becomes 3 and -1 becomes 0.
std::int32_t InputField::ClampIndex(std::int32_t index)
{
    const std::int32_t length = static_cast<std::int32_t>(ValueView().size());
    return std::clamp(index, 0, length);
}

// Takes an index into the text as displayed, composition included. With 2 characters being
// composed, 6 is stored as 4. Only the anchor moves; the other end of the selection stays where it
// was.
void InputField::set_caretIndex(std::int32_t value)
{
    // The composition is shown before the stored position, so the stored number excludes it.
    m_SelAnchor = ClampIndex(value - CompositionLength());
}

// The counterpart for the moving end. Unlike set_selectionFocus it also works during a
// composition, because it subtracts the composed length instead of refusing.
void InputField::set_selectionEnd(std::int32_t value)
{
    m_SelFocus = ClampIndex(value - CompositionLength());
}

// Putting both ends on one index leaves a caret without a selection. During a composition both
// calls return early, so the position is left alone.
void InputField::set_caretPosition(std::int32_t value)
{
    set_selectionAnchor(value);
    set_selectionFocus(value);
}

// Takes an index into the stored text, with no composition subtracted. It is ignored while one is
// in progress, when stored and displayed positions differ.
void InputField::set_selectionAnchor(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_SelAnchor = ClampIndex(value);
}

// Applies the same refusal as the anchor, so a pair of calls made during a composition moves
// neither end.
void InputField::set_selectionFocus(std::int32_t value)
{
    if (CompositionLength() != 0)
        return;
    m_SelFocus = ClampIndex(value);
}

void InputField::set_blinkRate(float value)
{
    // The order of the operands matters: the rate is stored first, even when the field is not
    // being edited, and the blink is looked after only during an edit.
    if (PropertyChangeUtility::SetStruct(m_BlinkRate, value) && m_Editing)
        EnsureBlinking();
}

// Thickness changes the caret's geometry and not the text, so a caret redraw is enough and the
// view is not refreshed.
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

// The caret follows the text's colour unless its own tint is switched on. The tint also serves
// when the text view is unset or destroyed, so the view is not touched then.
Color InputField::get_caretColor()
{
    if (m_UseCaretTint || !AliveObject(m_TextView))
        return m_CaretTint;
    return m_TextView->get_color();
}

// The tint is kept even while m_UseCaretTint is off; it shows once the flag is set.
void InputField::set_caretColor(Color value)
{
    if (SetColorIfChanged(m_CaretTint, value))
        RequestCaretRedraw();
}

// Changes which colour get_caretColor returns, so the drawn caret has to be rebuilt although no
// colour was edited.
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

// Replaces the whole event object, so listeners on the previous one are no longer reached through
// this field. To add a listener, use the event from the getter.
void InputField::set_onEditEnded(InputFieldEndEditEvent* value)
{
    PropertyChangeUtility::SetClass(m_OnEditEnded, value);
}

void InputField::set_onValueChanged(InputFieldTextChangedEvent* value)
{
    PropertyChangeUtility::SetClass(m_OnTextChanged, value);
}

// Assigned without comparison or refresh: text already in the field is not run through the new
// filter here.
void InputField::set_characterFilter(CharacterFilter value)
{
    m_CharFilter = value;
}

// Negative limits become 0 before the comparison, so setting -5 on a field whose limit is 0 counts
// as no change. The stored text is not cut here; only the view is refreshed.
void InputField::set_characterLimit(std::int32_t value)
{
    if (PropertyChangeUtility::SetStruct(m_MaxLength, std::max(0, value)))
        RefreshView();
}

// Setting the current kind again does nothing, so it cannot be used to restore a preset.
void InputField::set_contentKind(TextContentKind value)
{
    if (PropertyChangeUtility::SetStruct(m_ContentKind, value))
        ApplyContentKind();
}

// Plain and Autocorrected are exempt because their presets leave the line mode free. For a kind
// such as Integer, which requires a single line, the change turns the field into Custom.
void InputField::set_lineMode(LineMode value)
{
    if (PropertyChangeUtility::SetStruct(m_LineMode, value))
        FallBackToCustomUnless(TextContentKind::Plain, TextContentKind::Autocorrected);
}

// Each preset fixes the entry mode, so a change made by hand always ends in Custom: a Password
// field set to Ordinary is no longer Password. Keyboard layout and character rule follow the same
// path.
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

// No preset names the mask character, so the content kind stays; the view is refreshed because the
// displayed text may be made of it.
void InputField::set_maskChar(char16_t value)
{
    if (PropertyChangeUtility::SetStruct(m_MaskChar, value))
        RefreshView();
}

// The stored flag counts only on the platforms listed; on others the answer is true whatever was
// set. The setter still keeps the value there, so reading the property back may not return what
// was written.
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

// Writes the parts straight into the fields. Going through the setters would call FallBackToCustom
// and turn the kind just chosen into Custom.
void InputField::ApplyContentKind()
{
    struct Preset
    {
        // True forces a single line; false keeps whatever line mode the field has.
        bool singleLine;
        EntryMode entry;
        std::int32_t layout;
        CharacterRule rule;
    };
    // Indexed by the numeric value of TextContentKind, so the rows must stay in the enum's order,
    // and a kind inserted in the middle needs its row in the same place.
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
    // Nine rows accept 0 to 8. A kind outside them leaves all parts as they are, which is what
    // keeps hand-made settings intact under Custom.
    if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kPresets)))
        return;
    const Preset& preset = kPresets[kind];
    if (preset.singleLine)
        m_LineMode = LineMode::Single;
    m_EntryMode = preset.entry;
    m_KeyboardLayout = preset.layout;
    m_CharRule = preset.rule;
}

// Called after a setter has stored its new part. It goes through set_contentKind, and since Custom
// brings no preset, that part and the others survive.
void InputField::FallBackToCustom()
{
    if (m_ContentKind != TextContentKind::Custom)
        set_contentKind(TextContentKind::Custom);
}

// The two arguments are kinds that tolerate the change. A field that is already Custom also
// returns at once.
void InputField::FallBackToCustomUnless(TextContentKind first, TextContentKind second)
{
    if (m_ContentKind == TextContentKind::Custom || m_ContentKind == first || m_ContentKind == second)
        return;
    set_contentKind(TextContentKind::Custom);
}

// ---------------------------------------------------------------------------------------------
// Enable and disable.

void InputField::OnEnable()
{
    Selectable::OnEnable();
    if (m_Value == nullptr)
        m_Value = Kestro::String::New("");
    // The visible window starts as the whole text, for five characters 0 to 5, with the end
    // exclusive.
    m_WindowStart = 0;
    m_WindowEnd = static_cast<std::int32_t>(ValueView().size());
    // OnDisable clears this renderer, so its material and texture are put back on each enable.
    // Before a caret renderer exists there is nothing to restore.
    if (m_CaretRenderer != nullptr && AliveObject(m_CaretRenderer))
    {
        // The slot count comes first because the material goes into slot 0. A white texture leaves
        // the colours of caret and highlight unaltered.
        Canvas().RendererSetMaterialCount(m_CaretRenderer, 1);
        Canvas().RendererSetMaterial(m_CaretRenderer, DefaultGraphicMaterial(), 0);
        Canvas().RendererSetTexture(m_CaretRenderer, Texture2D::get_whiteTexture());
    }
    if (AliveObject(m_TextView))
    {
        // Each delegate is made once and kept, so that OnDisable can remove the very one that was
        // added here.
        if (!m_RefreshOnViewChange)
            m_RefreshOnViewChange = Kestro::DelegateRef<void()>::Bind<&InputField::OnTextViewVerticesDirty>(this);
        if (!m_RedrawOnViewChange)
            m_RedrawOnViewChange = Kestro::DelegateRef<void()>::Bind<&InputField::OnTextViewVerticesDirtyRedraw>(this);
        // Both listeners are attached before RefreshView, so a change of vertices it causes
        // already reaches them.
        m_TextView->AddVerticesDirtyListener(m_RefreshOnViewChange);
        m_TextView->AddVerticesDirtyListener(m_RedrawOnViewChange);
        RefreshView();
    }
}

void InputField::OnDisable()
{
    // Dropped first, so EndEditing finds no blink handle. Editing then ends while the listeners
    // and the caret renderer are still in place.
    m_BlinkTask = nullptr;
    EndEditing();
    if (AliveObject(m_TextView))
    {
        // A destroyed view is skipped; otherwise both listeners come off, or a disabled field
        // would go on reacting and the next enable would attach them twice.
        m_TextView->RemoveVerticesDirtyListener(m_RefreshOnViewChange);
        m_TextView->RemoveVerticesDirtyListener(m_RedrawOnViewChange);
    }
    // Comes after EndEditing, so that a rebuild requested while editing ends is withdrawn too and
    // a disabled field is not asked to draw.
    CanvasRebuildScheduler::DequeueTarget(this);
    // The renderer keeps what it was last given, so without this the caret or highlight could stay
    // on screen.
    if (m_CaretRenderer != nullptr && AliveObject(m_CaretRenderer))
        Canvas().RendererClear(m_CaretRenderer);
    // The mesh is an engine object that garbage collection does not free, hence the explicit
    // destruction. Clearing the pointer keeps a later OnDisable from destroying it twice.
    if (m_CaretMesh != nullptr)
    {
        Object::DestroyImmediate(m_CaretMesh);
        m_CaretMesh = nullptr;
    }
    // The base goes last, the reverse of OnEnable, where it goes first.
    Selectable::OnDisable();
}

} // namespace UI
} // namespace OrvexEngine

// Keeps the image and the managed namespace in one place, so that the registrations below differ
// only in type, base and name.
#define ORVEX_UI_INPUT_FIELD_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

// Names are given as strings apart from the C++ enumerators, so renaming one side does not rename
// the other.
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
// This enum and the two after it type the parts that ApplyContentKind fills in. The keyboard
// layout is a plain integer in the field, so it has none here.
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

// The managed name is shorter than the C++ one, so look it up as EndEditEvent. The serializable
// flag lets listeners set in the editor be saved with the field.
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

// A coroutine's state: the runtime steps it through IEnumerator, and the registered fields carry
// what must last from one MoveNext to the next.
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

// Also stepped as an enumerator, but it keeps its place as a step number where the drag scroll has
// a finished flag.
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
    // Static, so the address handed to Attribute stays valid after this body has ended.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Input Field", 31};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::InputField;
    using namespace OrvexEngine::EventSystems;
    // For methods that are reached through an interface or may be overridden; the plain accessors
    // below are registered without it.
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    // Gives an older name under which saved data is still accepted. Removing such a name makes
    // scenes and prefabs saved with it lose that setting.
    auto* formerly = Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>();
    c.Implements<ISelectedUpdateReceiver>();
    c.Implements<IDragBeginReceiver>();
    c.Implements<IDragReceiver>();
    c.Implements<IDragEndReceiver>();
    c.Implements<IClickReceiver>();
    c.Implements<ISubmitReceiver>();
    // Lets the rebuild scheduler hold the field as a target, the entry that OnDisable withdraws.
    Kestro::ImplementCalls<OrvexEngine::UI::ICanvasRebuildTarget, InputField>(c);
    // The old name "text" belongs to the view component, not to the characters typed; those are in
    // m_Value, once saved as "mValue".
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
    // Three older names lead here, so data from each of those stages still loads its listeners.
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
    // From here on the fields carry no serialize attribute: they are run-time state, not saved
    // with the component, and begin anew with each instance.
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
    // Both delegates stay null until the field is first enabled with a living text view.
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
    // Only these selection setters are visible to managed callers, and they do nothing during a
    // composition. The variants that allow for composed text, set_caretIndex and set_selectionEnd,
    // are for native code.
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
    // Registered as protected and virtual: the engine finds it by name and calls it once a frame,
    // so the string must stay exactly this.
    c.Method<&InputField::LateUpdate>("LateUpdate", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    // This handler and those down to OnSubmit answer the six receiver interfaces declared above,
    // in the same order; dropping one would leave its interface without a method.
    c.Method<&InputField::OnSelectedUpdate>("OnSelectedUpdate", kVirtual);
    c.Method<&InputField::OnDragBegin>("OnDragBegin", kVirtual);
    c.Method<&InputField::OnDrag>("OnDrag", kVirtual);
    c.Method<&InputField::OnDragEnd>("OnDragEnd", kVirtual);
    c.Method<&InputField::OnClick>("OnClick", kVirtual);
    c.Method<&InputField::OnSubmit>("OnSubmit", kVirtual);
    // These two are the targets of the delegates bound in OnEnable, called when the text view's
    // vertices become dirty.
    c.Method<&InputField::OnTextViewVerticesDirty>("OnTextViewVerticesDirty");
    c.Method<&InputField::OnTextViewVerticesDirtyRedraw>("OnTextViewVerticesDirtyRedraw");
}
