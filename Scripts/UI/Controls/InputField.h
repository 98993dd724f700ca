#pragma once
// InputField: the text-entry control. It holds a string value, shows it through a separate text
// element, and edits it from the GUI's key events where the platform has no on-screen keyboard
// (with the input method's composition shown in place), or from the on-screen keyboard where it
// has one, polled once a frame in the late update. A content kind presets the line mode, entry
// mode, keyboard layout and per-character rule; a character filter, when set, replaces the rule.
// It draws its caret and selection on a canvas renderer of its own, placed behind the text.
//   InputField* field = gameObject->AddComponent<InputField>();
//   field->set_textView(label);
//   field->set_contentKind(TextContentKind::Integer);   // single line, digits and a leading '-'
//   field->set_characterLimit(4);
//   field->get_onEditEnded()->AddListener(InputField::TextListener::Bind<&Form::Done>(form));
//   Kestro::String* typed = field->get_value();

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/InputFieldPlatform.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"

#include <cstdint>
#include <string_view>

namespace OrvexEngine
{
struct Mesh;
struct TextGenerator;
struct Coroutine;

namespace UI
{
struct Text;

enum class TextContentKind : std::int32_t
{
    Plain = 0,
    Autocorrected = 1,
    Integer = 2,
    Decimal = 3,
    Alphanumeric = 4,
    PersonName = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

enum class EntryMode : std::int32_t
{
    Ordinary = 0,
    AutoCorrect = 1,
    Password = 2,
};

// MultiSubmit and MultiNewline are multi-line; Return ends editing except in MultiNewline.
enum class LineMode : std::int32_t
{
    Single = 0,
    MultiSubmit = 1,
    MultiNewline = 2,
};

enum class CharacterRule : std::int32_t
{
    AnyCharacter = 0,
    Digits = 1,
    DecimalDigits = 2,
    LettersAndDigits = 3,
    PersonName = 4,
    EmailAddress = 5,
};

struct InputField;

struct InputFieldEndEditEvent : Events::PersistentEventT<Kestro::String*>
{
    static InputFieldEndEditEvent* New();
};
struct InputFieldTextChangedEvent : Events::PersistentEventT<Kestro::String*>
{
    static InputFieldTextChangedEvent* New();
};

// Walks the caret along the text while a drag holds the pointer outside the text view.
struct InputFieldDragScroll : Kestro::Object
{
    InputField* m_Field;
    EventSystems::PointerEventInfo* m_Pointer;
    Kestro::Object* m_Current;
    bool m_Finished;

    bool MoveNext();
    Kestro::Object* get_Current() { return m_Current; }
    void Reset();
    void Dispose() { m_Finished = true; }
};

// Turns the caret on and off at the blink rate, on unscaled time.
struct InputFieldBlink : Kestro::Object
{
    InputField* m_Field;
    std::int32_t m_Step;

    bool MoveNext();
    Kestro::Object* get_Current() { return nullptr; }
    void Reset();
    void Dispose() { m_Step = -1; }
};

struct InputField : Selectable, ICanvasRebuildTarget::Calls
{
    enum class EditResult : std::int32_t
    {
        Continue = 0,
        Finish = 1,
    };
    using EndEditEvent = InputFieldEndEditEvent;
    using TextChangedEvent = InputFieldTextChangedEvent;
    using TextListener = Kestro::DelegateRef<void(Kestro::String*)>;
    // (current value, insertion index, added character) -> the character to insert, 0 rejects it.
    using CharacterFilter = Kestro::DelegateRef<char16_t(Kestro::String*, std::int32_t, char16_t)>;

    static constexpr const char kValueChangeObsolete[] = "onValueChange has been renamed to onValueChanged";
    static constexpr const char kScreenToLocalObsolete[] =
        "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() "
        "instead.";
    // The program's fixed texts.
    static constexpr char16_t kWordSeparators[] = u" .,\t\r\n";
    static constexpr char16_t kDecimalPoint[] = u".";
    static constexpr char16_t kNameApostrophe[] = u"'";
    static constexpr char16_t kEmailPunctuation[] = u"!#$%&'*+-/=?^_`{|}~";
    static constexpr const char kSelectAllCommand[] = "SelectEverything";
    static constexpr const char kCaretSuffix[] = " Caret";

    // Serialized, in this order.
    Text* m_TextView;
    Graphic* m_EmptyHint;
    TextContentKind m_ContentKind;
    EntryMode m_EntryMode;
    char16_t m_MaskChar;
    std::int32_t m_KeyboardLayout;
    LineMode m_LineMode;
    bool m_HideKeyboardInputLine;
    CharacterRule m_CharRule;
    std::int32_t m_MaxLength;
    InputFieldEndEditEvent* m_OnEditEnded;
    InputFieldTextChangedEvent* m_OnTextChanged;
    CharacterFilter m_CharFilter;
    Color m_CaretTint;
    bool m_UseCaretTint;
    Color m_HighlightTint;
    Kestro::String* m_Value;
    float m_BlinkRate;
    std::int32_t m_CaretThickness;
    bool m_IsReadOnly;

    // Run-time.
    Kestro::Object* m_OnScreenKeyboard;
    std::int32_t m_SelAnchor;
    std::int32_t m_SelFocus;
    Transform* m_CaretRect;
    Kestro::ArrayRef<UIVertex> m_CaretQuad;
    TextGenerator* m_LayoutCache;
    Component* m_CaretRenderer;
    bool m_InLabelUpdate;
    Mesh* m_CaretMesh;
    bool m_Editing;
    bool m_ActivatePending;
    bool m_Dragging;
    bool m_DragOutside;
    bool m_CaretShown;
    Kestro::Object* m_BlinkTask;
    float m_BlinkEpoch;
    std::int32_t m_WindowStart;
    std::int32_t m_WindowEnd;
    Kestro::Object* m_DragTask;
    Kestro::String* m_ValueBeforeEdit;
    bool m_Cancelled;
    bool m_FocusTransitionDone;
    Kestro::Object* m_EventBuffer;
    // The two listeners on the text view, made once so that disabling removes what enabling added.
    Kestro::DelegateRef<void()> m_RefreshOnViewChange;
    Kestro::DelegateRef<void()> m_RedrawOnViewChange;

    void Ctor();

    // Properties.
    Kestro::String* get_value() { return m_Value; }
    void set_value(Kestro::String* value);
    float get_blinkRate() { return m_BlinkRate; }
    void set_blinkRate(float value);
    std::int32_t get_caretThickness() { return m_CaretThickness; }
    void set_caretThickness(std::int32_t value);
    Text* get_textView() { return m_TextView; }
    void set_textView(Text* value);
    Graphic* get_emptyHint() { return m_EmptyHint; }
    void set_emptyHint(Graphic* value);
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_useCaretTint() { return m_UseCaretTint; }
    void set_useCaretTint(bool value);
    Color get_selectionColor() { return m_HighlightTint; }
    void set_selectionColor(Color value);
    InputFieldEndEditEvent* get_onEditEnded() { return m_OnEditEnded; }
    void set_onEditEnded(InputFieldEndEditEvent* value);
    InputFieldTextChangedEvent* get_onValueChanged() { return m_OnTextChanged; }
    void set_onValueChanged(InputFieldTextChangedEvent* value);
    // Obsolete: onValueChange has been renamed to onValueChanged.
    InputFieldTextChangedEvent* get_onValueChange() { return get_onValueChanged(); }
    void set_onValueChange(InputFieldTextChangedEvent* value) { set_onValueChanged(value); }
    CharacterFilter get_characterFilter() { return m_CharFilter; }
    void set_characterFilter(CharacterFilter value);
    std::int32_t get_characterLimit() { return m_MaxLength; }
    void set_characterLimit(std::int32_t value);
    TextContentKind get_contentKind() { return m_ContentKind; }
    void set_contentKind(TextContentKind value);
    LineMode get_lineMode() { return m_LineMode; }
    void set_lineMode(LineMode value);
    EntryMode get_entryMode() { return m_EntryMode; }
    void set_entryMode(EntryMode value);
    std::int32_t get_keyboardLayout() { return m_KeyboardLayout; }
    void set_keyboardLayout(std::int32_t value);
    CharacterRule get_characterRule() { return m_CharRule; }
    void set_characterRule(CharacterRule value);
    char16_t get_maskChar() { return m_MaskChar; }
    void set_maskChar(char16_t value);
    bool get_readOnly() { return m_IsReadOnly; }
    void set_readOnly(bool value) { m_IsReadOnly = value; }
    // On the platforms whose keyboard can hide its own input line the stored flag, elsewhere true.
    bool get_hideKeyboardInputLine();
    void set_hideKeyboardInputLine(bool value);
    std::int32_t get_caretPosition() { return m_SelFocus + CompositionLength(); }
    void set_caretPosition(std::int32_t value);
    std::int32_t get_selectionAnchor() { return m_SelAnchor + CompositionLength(); }
    void set_selectionAnchor(std::int32_t value);
    std::int32_t get_selectionFocus() { return m_SelFocus + CompositionLength(); }
    void set_selectionFocus(std::int32_t value);
    bool get_editing() { return m_Editing; }
    bool get_cancelled() { return m_Cancelled; }
    bool get_multiLine() { return m_LineMode != LineMode::Single; }
    bool get_activatesOnSelect() { return InputFieldPlatform::Platform() != 31; }
    static Kestro::String* get_clipboard() { return InputFieldPlatform::Clipboard(); }
    static void set_clipboard(Kestro::String* value) { InputFieldPlatform::SetClipboard(value); }

    // Public operations.
    void BeginEditing();
    void EndEditing();
    void HandleEvent(Kestro::Object* guiEvent);
    void SelectEverything();
    virtual void TypeString(Kestro::String* text);
    virtual void TypeChar(char16_t character);
    void ForceRefresh() { RefreshView(); }
    void CaretUp(bool shift) { CaretUp(shift, true); }
    void CaretDown(bool shift) { CaretDown(shift, true); }
    void RaiseTextChanged();
    void RaiseEditEnded();
    // Obsolete (kScreenToLocalObsolete): a screen point in the text view's local space.
    Vector2 ScreenToLocal(Vector2 screen);

    // The character rule: the character to insert into the text at the index, 0 to reject it.
    char16_t FilterChar(Kestro::String* text, std::int32_t pos, char16_t ch);
    // One key press while editing in place.
    EditResult HandleKey(const KeyPress& press);
    void InsertChar(char16_t character);
    void DeleteSelection();
    void DeleteBackward();
    void DeleteForward();
    void CaretLeft(bool shift, bool ctrl);
    void CaretRight(bool shift, bool ctrl);
    void CaretUp(bool shift, bool toFirst);
    void CaretDown(bool shift, bool toLast);
    void CaretHome(bool shift);
    void CaretEnd(bool shift);
    std::int32_t NextWordStart();
    std::int32_t PrevWordStart();
    std::int32_t IndexOnLineAbove(std::int32_t pos, bool toFirst);
    std::int32_t IndexOnLineBelow(std::int32_t pos, bool toLast);
    bool FontCanShow(char16_t character);
    bool EditsInPlace() { return !InputFieldPlatform::KeyboardAvailable(); }
    void StartEditingNow();
    bool AcceptsDrag(EventSystems::PointerEventInfo* info);
    // The pointer's position in the text view's space (the origin when the view has no rect).
    Vector2 ViewPoint(EventSystems::PointerEventInfo* info);
    void ApplyContentKind();
    void FallBackToCustom();
    void FallBackToCustomUnless(TextContentKind first, TextContentKind second);

    // Effective positions: the stored ones plus the composition's length.
    std::int32_t CompositionLength();
    std::int32_t get_caretIndex() { return m_SelAnchor + CompositionLength(); }
    void set_caretIndex(std::int32_t value);
    std::int32_t get_selectionEnd() { return m_SelFocus + CompositionLength(); }
    void set_selectionEnd(std::int32_t value);
    bool HasSelection() { return get_caretIndex() != get_selectionEnd(); }
    Kestro::String* SelectedText();
    std::int32_t ClampIndex(std::int32_t index);

    // Display (text, window, caret and selection drawing).
    void RefreshView();
    void ScrollWindowToCaret(std::int32_t pos);
    void RequestCaretRedraw();
    void RebuildCaretMesh();
    void SyncCaretRect();
    void FillCaretMesh(Mesh* mesh);
    void BuildCaretQuad(VertexHelper* stream, Vector2 offset);
    void BuildSelectionQuads(VertexHelper* stream, Vector2 offset);
    void InitCaretQuad();
    void RestartBlink();
    void EnsureBlinking();
    TextGenerator* get_layoutCache();
    bool WindowHoldsSelection();
    std::int32_t IndexAtPoint(Vector2 local);
    std::int32_t LineAtHeight(Vector2 local, TextGenerator* generator);
    static std::int32_t LineOfIndex(std::int32_t index, TextGenerator* generator);
    static std::int32_t LineFirstIndex(TextGenerator* generator, std::int32_t line);
    static std::int32_t LineLastIndex(TextGenerator* generator, std::int32_t line);

    // Receivers and messages.
    void OnSelectedUpdate(EventSystems::SystemEventInfo* info);
    void OnDragBegin(EventSystems::PointerEventInfo* info);
    void OnDrag(EventSystems::PointerEventInfo* info);
    void OnDragEnd(EventSystems::PointerEventInfo* info);
    void OnClick(EventSystems::PointerEventInfo* info);
    void OnSubmit(EventSystems::SystemEventInfo* info);
    void OnPointerDown(EventSystems::PointerEventInfo* info) override;
    void OnSelect(EventSystems::SystemEventInfo* info) override;
    void OnDeselect(EventSystems::SystemEventInfo* info) override;
    void ApplyState(SelectionState state, bool instant) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate();
    void OnTextViewVerticesDirty() { RefreshView(); }
    void OnTextViewVerticesDirtyRedraw() { RequestCaretRedraw(); }

    // ICanvasRebuildTarget.
    void Rebuild(CanvasRebuildStage stage) override;
    Transform* get_rebuildTransform() override { return get_transform(); }
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    bool IsRebuildTargetDestroyed() override { return IsDestroyedElement(); }

private:
    void SetValueText(std::u16string_view text);
    std::u16string_view ValueView();
    void CollapseSelectionTo(std::int32_t index);
    void MoveSelectionEnd(std::int32_t target, bool shift);
    void KeyboardUpdate();
};
} // namespace UI
} // namespace OrvexEngine
