// The input field's pointer and selection events, the start and end of editing, and its late update with the on-screen
// keyboard.
#include "Scripts/UI/Controls/InputFieldDetail.h"

namespace OrvexEngine
{
namespace UI
{
using namespace InputFieldDetail;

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
            // Leaving the loop here keeps later events in the queue from being applied to a field
            // that is no longer edited.
            if (HandleKey(press) == EditResult::Finish)
            {
                EndEditing();
                RefreshView();
                break;
            }
        }
        // Either command event with the select-all name selects the text, so receiving both is
        // harmless: the result is the same.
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

// The common gate for pointer work, used by presses as well as drags. With the on-screen keyboard
// open it refuses, since the keyboard then owns the text.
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

// The caller must have checked that the text view is alive, as AcceptsDrag does. A view without a
// RectTransform gives (0, 0).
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
    // IndexAtPoint counts from the first visible character, so the window's start is added: a hit
    // on 3 with the window starting at 5 means index 8. Only the selection end moves; the anchor
    // stays where the press put it.
    set_selectionEnd(IndexAtPoint(local) + m_WindowStart);
    RequestCaretRedraw();
    m_DragOutside = !Canvas().RectangleContainsScreenPoint(m_TextView->get_transform(), info->get_position(),
                                                           info->get_pressCamera());
    // A drag outside the text scrolls by itself through a repeating task. The null check keeps a
    // second one from starting while the first runs.
    if (m_DragOutside && m_DragTask == nullptr)
    {
        auto* loop = static_cast<InputFieldDragScroll*>(Kestro::Object::New(Kestro::ClassOf<InputFieldDragScroll*>()));
        loop->m_Field = this;
        loop->m_Pointer = info;
        // Stored before the task starts, because MoveNext compares itself with this field when it
        // finishes.
        m_DragTask = loop;
        StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(loop));
    }
    info->MarkUsed();
}

// One step of the scroll: extend the selection by a line or a character, then ask to be resumed
// after a short wait. It stops once the drag ends, the pointer is back inside or the text view is
// gone.
bool InputFieldDragScroll::MoveNext()
{
    InputField* field = m_Field;
    if (m_Finished || !field->m_Dragging || !field->m_DragOutside || !AliveObject(field->m_TextView))
    {
        m_Finished = true;
        // Cleared only if the field still points at this task, so OnDrag can start a new one.
        if (field->m_DragTask == this)
            field->m_DragTask = nullptr;
        return false;
    }
    const Vector2 local = field->ViewPoint(m_Pointer);
    const Rect rect = Canvas().RectOf(field->m_TextView->get_transform());
    // Multi-line text scrolls on the vertical axis alone and single-line text on the horizontal
    // one. Passing true for shift keeps the anchor in place, so the selection grows.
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
    // The wait sets the scroll speed: at most about 10 lines or 20 characters a second.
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
    // BeginEditing only sets a flag that LateUpdate acts on, so on the press that first selects
    // the field this is still false.
    const bool wasEditing = m_Editing;
    Selectable::OnPointerDown(info);
    // Without in-place editing there is no caret to place, so the press goes straight to OnSelect,
    // which can request editing.
    if (!EditsInPlace())
    {
        OnSelect(info);
        return;
    }
    // The caret is placed only by a press made during editing. The first press leaves it alone,
    // since StartEditingNow sets the selection itself.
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
    // Only requests editing; the next LateUpdate starts it.
    if (IsActiveElement() && AcceptsInteraction() && !m_Editing)
        m_ActivatePending = true;
}

// The first Pressed state is shown and sets the flag. From then on every state is shown as
// Highlighted, until EndEditing clears the flag.
void InputField::ApplyState(SelectionState state, bool instant)
{
    if (m_FocusTransitionDone)
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        m_FocusTransitionDone = true;
    Selectable::ApplyState(state, instant);
}

// Requests editing rather than starting it. The field must be active and interactable and have a
// live text view with a font.
void InputField::BeginEditing()
{
    if (!AliveObject(m_TextView) || !AliveObject(m_TextView->get_font()) || !IsActiveElement() || !AcceptsInteraction())
        return;
    // Editing is still on but the keyboard was closed, so it is shown again with the current
    // value.
    if (m_Editing && m_OnScreenKeyboard != nullptr && !InputFieldPlatform::KeyboardActive(m_OnScreenKeyboard))
    {
        InputFieldPlatform::SetKeyboardActive(m_OnScreenKeyboard, true);
        InputFieldPlatform::SetKeyboardText(m_OnScreenKeyboard, m_Value);
    }
    m_ActivatePending = true;
}

// Selects the field, then opens the on-screen keyboard if there is one, or else turns on
// input-method composition and selects all the text. Without an event system nothing starts.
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
    // Remembered so that a cancelled edit can be undone by EndEditing.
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
    // Cleared before any listener runs, so a call back into EndEditing returns at once.
    m_Editing = false;
    if (AliveObject(m_EmptyHint))
        m_EmptyHint->set_enabled(ValueView().empty());
    if (AliveObject(m_TextView) && AcceptsInteraction())
    {
        // The old value is restored before RaiseEditEnded, so its listeners receive the restored
        // text. The keyboard is still attached at this point, so set_value updates it as well.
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
            // Cleared after the call, because selecting the field in StartEditingNow can lead
            // through OnSelect to BeginEditing and set it again. An attempt that could not start
            // is not repeated on the next frame.
            m_ActivatePending = false;
            return;
        }
        m_ActivatePending = false;
    }
    // In-place editing gets its keys through OnSelectedUpdate; only editing through the on-screen
    // keyboard has to be polled here.
    if (EditsInPlace() || !m_Editing)
        return;
    KeyboardUpdate();
}

// Copies the keyboard's text into the value through the same filters as typing, and ends editing
// when the keyboard is gone, closed or done.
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
        // The final text is taken first. If the keyboard was cancelled, OnDeselect then reaches
        // EndEditing, which puts the old value back over it.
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
        // The value of a read-only field wins, so the keyboard's text is set back to it.
        if (m_IsReadOnly)
            InputFieldPlatform::SetKeyboardText(keyboard, m_Value);
        else
        {
            // Rebuilt from empty so that the filter judges each character against what has been
            // accepted so far, as in set_value.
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
                // In this mode a newline submits. From "ab", a newline and "cd", the value keeps
                // "ab" and the rest is dropped.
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
            // The limit is applied after filtering, so refused characters do not use it up.
            if (m_MaxLength > 0 && static_cast<std::int32_t>(built.size()) > m_MaxLength)
            {
                built.resize(static_cast<std::size_t>(m_MaxLength));
                SetValueText(built);
            }
            const auto length = static_cast<std::int32_t>(built.size());
            // The caret goes behind the text, including what the input method is still composing.
            set_selectionEnd(length + CompositionLength());
            set_caretIndex(length + CompositionLength());
            // Filtering or the limit may have changed the text; writing it back keeps the keyboard
            // from reporting the same difference on every update.
            if (ValueView() != typed->GetView())
                InputFieldPlatform::SetKeyboardText(keyboard, m_Value);
            RaiseTextChanged();
            RefreshView();
        }
    }
    if (InputFieldPlatform::KeyboardDone(keyboard))
    {
        // Has to be set before OnDeselect, because EndEditing reads it to choose between keeping
        // and restoring the value.
        if (InputFieldPlatform::KeyboardCanceled(keyboard))
            m_Cancelled = true;
        OnDeselect(nullptr);
    }
}

} // namespace UI
} // namespace OrvexEngine
