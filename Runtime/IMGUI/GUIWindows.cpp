/*
 * Keeps a display's windows in a list sorted front first and takes each event through them in two
 * steps. SendEventToGUIWindows runs before the behaviours and gives an event to at most one
 * window; FinishGUIWindowEvent runs after them and calls the windows for repaint and layout.
 * Registration ties the two together: the first step of a layout clears the used marks,
 * RegisterGUIWindow sets them again, and the second step deletes what is still unmarked. Running a
 * window overwrites the state's colours, enabled flag and matrix, so the routing functions save
 * these first and restore them afterwards.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIScripting.h"
#include "Runtime/Objects/Managers/InputEvent.h"

#include <algorithm>

namespace GUIWindowsDetail
{
// What routing an event to the windows changes in the state and puts back afterwards.
struct SavedGUISettings
{
    explicit SavedGUISettings(GUIState& state)
        : matrix(state.clipStack.GetMatrix()), color(state.color), contentColor(state.contentColor),
          backgroundColor(state.backgroundColor), enabled(state.enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        // SetMatrix takes the event because the pointer position is expressed in the matrix's
        // space; restoring the matrix moves the pointer back with it.
        state.clipStack.SetMatrix(*state.event, matrix);
        state.color = color;
        state.contentColor = contentColor;
        state.backgroundColor = backgroundColor;
        state.enabled = enabled;
    }

    Matrix4x4f matrix;
    ColorRGBA color;
    ColorRGBA contentColor;
    ColorRGBA backgroundColor;
    int enabled;
};

// The right and bottom edges are outside: a rect at x = 0 of width 10 holds 0 but not 10. Two
// touching rects never both claim a point, and an empty rect holds none.
bool RectContains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

void DeleteWindow(GUIWindowRecord* window)
{
    ORVEX_DELETE(window, kMemEditorGui);
}
} // namespace GUIWindowsDetail

// A new record has neither a script nor a native function, and SendEventToGUIWindows passes it no
// event until one is set.
GUIWindowRecord::GUIWindowRecord()
    : id(0), rect(), depth(0), used(false), moved(false), flags(0), function(0), skin(0), style(0), color(1, 1, 1, 1),
      backgroundColor(1, 1, 1, 1), contentColor(1, 1, 1, 1), matrix(Matrix4x4f::identity), enabled(true),
      nativeFunction(nullptr), userData(nullptr), nativeStyle(nullptr)
{
}

GUIWindowRecord::~GUIWindowRecord()
{
    ReleaseScriptHandles();
}

void GUIWindowRecord::ReleaseScriptHandles()
{
    ReleaseGUIScriptHandle(function);
    ReleaseGUIScriptHandle(skin);
    ReleaseGUIScriptHandle(style);
}

void GUIWindowRecord::Call(GUIState& state)
{
    InputEvent& event = *state.event;
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled ? 1 : 0;
    // Must come before the pointer test below, which compares against rect in the window's own
    // space.
    state.clipStack.SetMatrix(event, matrix);
    GUIWindowList* list = state.windows;
    if (list != nullptr)
        list->m_Current = this;

    const bool repaint = event.type == InputEvent::kRepaint;
    const bool pointerInRect = GUIWindowsDetail::RectContains(rect, event.mousePosition);
    if (repaint && pointerInRect)
        state.mouseUsed = 1;
    const bool focused = list != nullptr && list->GetFocusedWindowID() == id;
    if (repaint)
    {
        // The frame is drawn before the clip is pushed, so rect is still in the outer coordinates
        // and the window's own clip does not cut it. A native style wins over the script's.
        const GUIStyle* frame = nativeStyle != nullptr ? nativeStyle : ResolveGUIStyleHandle(style);
        if (frame != nullptr)
            frame->DrawState(state, rect, title, pointerInRect, false, focused, false);
    }

    state.clipStack.Push(event, rect, Vector2f(0.0F, 0.0F), Vector2f(0.0F, 0.0F), false);
    // Kept because BeginOnGUI makes the window's control list the current one; without putting it
    // back, the code around the window would go on taking IDs from the window's list.
    ControlIDList* previousList = state.currentList;
    const int previousFocusAllowed = state.keyboardFocusAllowed;
    state.BeginOnGUI(controlList);
    // BeginOnGUI starts every pass with white and enabled; the window's own settings hold inside.
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled ? 1 : 0;
    // Only the focused window's controls may take the keyboard.
    state.keyboardFocusAllowed = focused ? 1 : 0;
    if (nativeFunction != nullptr)
        nativeFunction(state, *this, userData);
    else
        InvokeWindowFunction(*this);
    // Unwound in the reverse order of the setup: the pass ends while the window's clip is still in
    // place.
    state.EndOnGUI();
    state.currentList = previousList;
    state.clipStack.Pop(event);
    if (state.windows != nullptr)
        state.windows->m_Current = nullptr;
    // The colours, enabled flag and matrix are not put back here; the callers below do that
    // through SavedGUISettings.
    state.keyboardFocusAllowed = previousFocusAllowed;
}

// A focused ID of -1 means that no window has the focus.
GUIWindowList::GUIWindowList()
    : m_Windows(kMemEditorGui), m_FocusedID(-1), m_NeedsSort(false), m_Current(nullptr), m_Modal(nullptr)
{
}

// The list owns its records, the modal one included, which is held apart from the array.
GUIWindowList::~GUIWindowList()
{
    for (GUIWindowRecord* window : m_Windows)
        GUIWindowsDetail::DeleteWindow(window);
    GUIWindowsDetail::DeleteWindow(m_Modal);
}

// The modal window is looked at last, so an ordinary window with the same ID is found first.
GUIWindowRecord* GUIWindowList::FindWindow(int id)
{
    for (GUIWindowRecord* window : m_Windows)
    {
        if (window->id == id)
            return window;
    }
    if (m_Modal != nullptr && m_Modal->id == id)
        return m_Modal;
    return nullptr;
}

void GUIWindowList::SortWindows()
{
    // Windows of equal depth keep their order, so of two added in the same frame the earlier one
    // ends up in front.
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const GUIWindowRecord* a, const GUIWindowRecord* b) { return a->depth < b->depth; });
    // Renumbering from 0 keeps -1 free as the value that beats every sorted window next time.
    for (size_t i = 0; i < m_Windows.size(); ++i)
        m_Windows[i]->depth = int(i);
    m_NeedsSort = false;
}

void GUIWindowList::BringToFront(GUIWindowRecord& window)
{
    // With A, B, C at depths 0, 1, 2, bringing C forward gives it -1; the sort yields C, A, B and
    // numbers them 0, 1, 2. Indices into the list change here, while references to the records
    // stay valid.
    window.depth = -1;
    SortWindows();
}

// Does not look for an existing ID; RegisterGUIWindow does that first. The record goes to the end
// of the array and reaches the front only at the next sort, so adding a window does not shift the
// others during a loop by index.
GUIWindowRecord& GUIWindowList::AddWindow(int id)
{
    GUIWindowRecord* window = ORVEX_NEW(GUIWindowRecord, kMemEditorGui)();
    window->id = id;
    window->depth = -1;
    m_Windows.push_back(window);
    m_NeedsSort = true;
    return *window;
}

// There is one modal window at a time. The same ID keeps its record, and with it the control list;
// another ID deletes the old record, so references to that one must not be held across this call.
GUIWindowRecord& GUIWindowList::SetModalWindow(int id)
{
    if (m_Modal == nullptr || m_Modal->id != id)
    {
        GUIWindowsDetail::DeleteWindow(m_Modal);
        m_Modal = ORVEX_NEW(GUIWindowRecord, kMemEditorGui)();
        m_Modal->id = id;
    }
    return *m_Modal;
}

void GUIWindowList::ReleaseScriptHandles()
{
    for (GUIWindowRecord* window : m_Windows)
        window->ReleaseScriptHandles();
    if (m_Modal != nullptr)
        m_Modal->ReleaseScriptHandles();
}

GUIWindowRecord& RegisterGUIWindow(GUIState& state, int id, bool modal)
{
    if (state.windows == nullptr)
        state.windows = ORVEX_NEW(GUIWindowList, kMemEditorGui)();
    GUIWindowList& list = *state.windows;
    GUIWindowRecord* window = nullptr;
    // Modal and ordinary windows are looked up separately, so one ID can have a record of each
    // kind.
    if (modal)
    {
        window = &list.SetModalWindow(id);
    }
    else
    {
        for (int i = 0; i < list.GetWindowCount(); ++i)
        {
            if (list.GetWindowAt(i).id == id)
                window = &list.GetWindowAt(i);
        }
        if (window == nullptr)
            window = &list.AddWindow(id);
    }
    window->used = true;
    return *window;
}

GUIWindowRecord* GUIWindowUnderPointer(GUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return nullptr;
    const InputEvent& event = *state.event;
    GUIWindowRecord* modal = list->GetModalWindow();
    if (modal != nullptr && GUIWindowsDetail::RectContains(modal->rect, event.mousePosition))
        return modal;
    const Matrix4x4f saved = state.clipStack.GetMatrix();
    GUIWindowRecord* found = nullptr;
    // The list is sorted front first, so the first hit is the topmost window and ends the search.
    for (int i = 0; i < list->GetWindowCount() && found == nullptr; ++i)
    {
        GUIWindowRecord& window = list->GetWindowAt(i);
        // Each window has its own matrix, and setting it moves the event's pointer. A copy takes
        // that change, so the real event keeps its position; the restore below uses a copy for the
        // same reason.
        InputEvent copy(event);
        state.clipStack.SetMatrix(copy, window.matrix);
        if (GUIWindowsDetail::RectContains(window.rect, copy.mousePosition))
            found = &window;
    }
    InputEvent restore(event);
    state.clipStack.SetMatrix(restore, saved);
    return found;
}

GUIWindowRecord* FocusedGUIWindow(GUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr || list->GetFocusedWindowID() == -1)
        return nullptr;
    // Null when the focused ID no longer has a record.
    return list->FindWindow(list->GetFocusedWindowID());
}

void SendEventToGUIWindows(GUIState& state, bool clipBegin, bool notModal)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    InputEvent& event = *state.event;
    const GUIWindowsDetail::SavedGUISettings saved(state);
    if (clipBegin)
        state.clipStack.Begin(event);
    // The pointer test relies on the order, and windows registered since the last sort still sit
    // at the end.
    if (list->m_NeedsSort)
        list->SortWindows();
    GUIWindowRecord* modal = notModal ? nullptr : list->GetModalWindow();
    GUIWindowRecord* target = nullptr;
    // The type and the hot control are read before the window runs, because its function can
    // change both: a button that handles the release marks the event used and clears the hot
    // control. The modal test further down needs the values from before.
    const int type = event.type;
    const bool hot = state.shared->hotControl != 0;
    switch (type)
    {
        case InputEvent::kMouseDown:
            // Cleared first, so a pointer-down outside all windows takes the focus away.
            list->SetFocusedWindowID(-1);
            target = modal != nullptr ? modal : GUIWindowUnderPointer(state);
            if (target != nullptr && target != modal)
            {
                list->SetFocusedWindowID(target->id);
                list->BringToFront(*target);
            }
            else if (target != nullptr)
            {
                // The modal window is not in the sorted array; it takes the focus without a change
                // of order.
                list->SetFocusedWindowID(target->id);
            }
            break;
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            // While a control is hot, the focused window keeps the pointer even outside its rect,
            // so a drag that starts in a window goes on past its edge.
            if (modal != nullptr)
                target = modal;
            else if (hot)
                target = FocusedGUIWindow(state);
            else
                target = GUIWindowUnderPointer(state);
            break;
        case kGUIEventScroll:
        case 9:
        case 10:
        case 15: target = modal != nullptr ? modal : GUIWindowUnderPointer(state); break;
        case InputEvent::kRepaint:
            // Nothing is drawn here; the behaviours may show hover only where no window covers the
            // pointer.
            state.shared->hoverAllowed = modal == nullptr && GUIWindowUnderPointer(state) == nullptr;
            return;
        case InputEvent::kLayout:
            // Clears the marks ahead of the layout pass; whatever is not registered again by its
            // end is deleted in FinishGUIWindowEvent.
            for (int i = 0; i < list->GetWindowCount(); ++i)
                list->GetWindowAt(i).used = false;
            if (list->GetModalWindow() != nullptr)
                list->GetModalWindow()->used = false;
            break;
        default: target = modal != nullptr ? modal : FocusedGUIWindow(state); break;
    }
    if (target != nullptr && (target->nativeFunction != nullptr || target->function != 0))
        target->Call(state);
    if (modal != nullptr)
    {
        // The range test relies on up, move and drag being consecutive values. These three are
        // hidden from the behaviours only while nothing is hot, so a control that already holds
        // the pointer still sees its drag and release.
        const bool pointerButtons = type >= InputEvent::kMouseUp && type <= InputEvent::kMouseDrag;
        if (type == InputEvent::kMouseDown || type == kGUIEventScroll || (pointerButtons && !hot))
            event.type = InputEvent::kIgnore;
    }
    saved.Restore(state);
    if (clipBegin)
        state.clipStack.End(event);
}

void FinishGUIWindowEvent(GUIState& state, bool notModal)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    InputEvent& event = *state.event;
    const GUIWindowsDetail::SavedGUISettings saved(state);
    GUIWindowRecord* modal = notModal ? nullptr : list->GetModalWindow();
    if (event.type == InputEvent::kRepaint)
    {
        GUIWindowRecord* underPointer = modal != nullptr ? modal : GUIWindowUnderPointer(state);
        // Back to front, so that nearer windows paint over farther ones.
        for (int i = list->GetWindowCount() - 1; i >= 0; --i)
        {
            GUIWindowRecord& window = list->GetWindowAt(i);
            // At most one window may show hover, and none while a modal window is handled here.
            state.shared->hoverAllowed = &window == underPointer && modal == nullptr;
            window.Call(state);
        }
        state.shared->hoverAllowed = modal == nullptr;
    }
    else if (event.type == InputEvent::kLayout)
    {
        // Runs backwards because erasing shifts only the entries after i, which have been checked
        // already.
        for (int i = list->GetWindowCount() - 1; i >= 0; --i)
        {
            if (list->m_Windows[i]->used)
                continue;
            GUIWindowsDetail::DeleteWindow(list->m_Windows[i]);
            list->m_Windows.erase(list->m_Windows.begin() + i);
            list->m_NeedsSort = true;
        }
        if (list->GetFocusedWindowID() != -1)
        {
            bool focusedRemains = false;
            for (int i = 0; i < list->GetWindowCount(); ++i)
                focusedRemains = focusedRemains || list->GetWindowAt(i).id == list->GetFocusedWindowID();
            if (!focusedRemains)
                list->SetFocusedWindowID(-1);
        }
        if (list->m_Modal != nullptr && !list->m_Modal->used)
        {
            GUIWindowsDetail::DeleteWindow(list->m_Modal);
            list->m_Modal = nullptr;
        }
        if (list->m_NeedsSort)
            list->SortWindows();
        if (list->m_Modal != nullptr && !notModal)
            list->m_Modal->Call(state);
        // The count is read again on each step: a window registered by another window's function
        // is appended and still gets its layout in this pass.
        for (int i = 0; i < list->GetWindowCount(); ++i)
            list->GetWindowAt(i).Call(state);
    }
    saved.Restore(state);
    // The handles survive the layout because the events after it still call the windows through
    // them. With a modal window present they are kept a little longer, for RepaintModalGUIWindow,
    // which then releases them.
    if (event.type != InputEvent::kLayout && list->GetModalWindow() == nullptr)
        list->ReleaseScriptHandles();
}

void RepaintModalGUIWindow(GUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    InputEvent& event = *state.event;
    if (event.type == InputEvent::kRepaint && list->GetModalWindow() != nullptr)
    {
        const GUIWindowsDetail::SavedGUISettings saved(state);
        // The sweep over the ordinary windows turned hover off; the modal window, drawn on top,
        // may show it.
        state.shared->hoverAllowed = true;
        list->GetModalWindow()->Call(state);
        saved.Restore(state);
    }
    if (event.type != InputEvent::kLayout)
        list->ReleaseScriptHandles();
}

Rectf GetGUIWindowRect(GUIState& state, int id)
{
    if (state.windows == nullptr)
        return Rectf();
    const GUIWindowRecord* window = state.windows->FindWindow(id);
    return window != nullptr ? window->rect : Rectf();
}

void MoveGUIWindow(GUIState& state, int id, const Rectf& rect)
{
    if (state.windows == nullptr)
        return;
    GUIWindowRecord* window = state.windows->FindWindow(id);
    // An equal rect leaves the moved flag as it was, so setting the same position again does not
    // count as a move.
    if (window == nullptr || window->rect == rect)
        return;
    window->rect = rect;
    window->moved = true;
}

// Takes the pointer by reference and clears it, so the owner is not left with a dangling list.
void DestroyGUIWindowList(GUIWindowList*& list)
{
    ORVEX_DELETE(list, kMemEditorGui);
    list = nullptr;
}
