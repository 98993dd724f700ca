/*
 * Delivers each GUI event to the behaviours and windows of one display and keeps that display's
 * GUI state between events. Both player-loop stages end in DeliverEvent, which lends the display's
 * record to its GUIState, collects the receivers, runs a layout pass that also fills m_Order with
 * depths, then walks that order forwards for input or backwards for a repaint. The state is moved
 * back into the record before the delivery returns. Behaviour calls can change the object list, so
 * a stored behaviour pointer is looked up again before it is used. Create must run before
 * GetGUIManager is called.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScripting.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"

#include <algorithm>

namespace GUIManagerDetail
{
GUIManager* s_Manager = nullptr;

// Compares addresses and never reads through the pointer, so it may be asked about a behaviour
// that an earlier call removed. The search is linear in the length of the list.
bool IsStillListed(List<IMGUIBehaviour>& objects, const IMGUIBehaviour* behaviour)
{
    for (IMGUIBehaviour& listed : objects)
    {
        if (&listed == behaviour)
            return true;
    }
    return false;
}

// An index out of range becomes display 0, not the nearest valid one: both -1 and kGUIDisplayCount
// give 0.
int ClampDisplay(int displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount ? displayIndex : 0;
}

// Completes what SendEventToGUIWindows started for the same event. It runs outside any behaviour's
// pass, so it opens and closes the clip stack itself.
void RunWindowsFinish(GUIState& state)
{
    state.clipStack.Begin(*state.event);
    FinishGUIWindowEvent(state, false);
    state.clipStack.End(*state.event);
}
} // namespace GUIManagerDetail

GUIManager::GUIManager() : m_MouseUsed(false), m_Order(kMemEditorGui)
{
    for (int i = 0; i < kGUIDisplayCount; ++i)
    {
        m_LastInputTimes[i] = 0.0F;
        m_LastEvents[i] = InputEvent(i);
    }
}

GUIManager::~GUIManager()
{
    m_Objects.Clear();
    for (GUIDisplayRecord& record : m_Displays)
    {
        DestroyGUIWindowList(record.windows);
        ORVEX_DELETE(record.nameMap, kMemEditorGui);
        record.nameMap = nullptr;
    }
}

void GUIManager::Create()
{
    using namespace GUIManagerDetail;
    // A second call keeps the existing manager and its states.
    if (s_Manager != nullptr)
        return;
    GetPlayerLoopCallbacks().imguiRepaint = &GUIManager::RepaintDisplay;
    GetPlayerLoopCallbacks().imguiProcessEvents = &GUIManager::ProcessQueuedEvents;
    s_Manager = ORVEX_NEW(GUIManager, kMemEditorGui)();
    CreateGUIStates();
}

void GUIManager::Destroy()
{
    using namespace GUIManagerDetail;
    if (s_Manager == nullptr)
        return;
    // Each callback is cleared only if it is still the one Create installed, so a replacement set
    // by other code survives.
    if (GetPlayerLoopCallbacks().imguiRepaint == &GUIManager::RepaintDisplay)
        GetPlayerLoopCallbacks().imguiRepaint = nullptr;
    if (GetPlayerLoopCallbacks().imguiProcessEvents == &GUIManager::ProcessQueuedEvents)
        GetPlayerLoopCallbacks().imguiProcessEvents = nullptr;
    // A state holds its display's windows and names only while an event is delivered.
    for (int i = 0; i < kGUIDisplayCount; ++i)
    {
        // The manager's destructor frees what the records hold. Only a list or map that the state
        // alone holds is freed here; without the comparison a shared pointer would be deleted
        // twice.
        GUIState& state = GetGUIState(i);
        if (state.windows != nullptr && state.windows != s_Manager->m_Displays[i].windows)
            DestroyGUIWindowList(state.windows);
        if (state.nameMap != nullptr && state.nameMap != s_Manager->m_Displays[i].nameMap)
            ORVEX_DELETE(state.nameMap, kMemEditorGui);
    }
    DestroyGUIStates();
    ORVEX_DELETE(s_Manager, kMemEditorGui);
    s_Manager = nullptr;
}

GUIManager& GetGUIManager()
{
    // Dereferences without a check, so callers that may run before Create or after Destroy use
    // GetGUIManagerPtr and test for null.
    return *GUIManagerDetail::s_Manager;
}

GUIManager* GetGUIManagerPtr()
{
    return GUIManagerDetail::s_Manager;
}

float GUIManager::GetLastInputTime(int displayIndex) const
{
    return m_LastInputTimes[GUIManagerDetail::ClampDisplay(displayIndex)];
}

void GUIManager::ProcessQueuedEvents()
{
    GUIManager* manager = GetGUIManagerPtr();
    if (manager == nullptr)
        return;
    GUIEventManager& queue = GetGUIEventManager();
    for (int display = 0; display < kGUIDisplayCount; ++display)
    {
        // Taken before delivery, because used events leave the queue below. A display with nothing
        // queued keeps its earlier event, which RepaintDisplay builds on.
        if (InputEvent* last = queue.FindLastEventForDisplay(display))
            manager->m_LastEvents[display] = *last;
    }
    dynamic_array<int> used(kMemTempAlloc);
    // Scripts may pop events while theirs are delivered: the count is read again every time.
    for (int index = 0; index < queue.GetCount(); ++index)
    {
        // A copy, since a script may pop the queued event while it is being delivered.
        InputEvent copy(queue.GetEventAt(index));
        if (copy.type == InputEvent::kMouseMove)
            continue;
        // The time is noted before delivery, so it counts whether or not a control uses the event.
        if (copy.type == InputEvent::kMouseDown || copy.type == InputEvent::kMouseUp ||
            copy.type == InputEvent::kKeyDown)
        {
            const TimeManager* time = GetTimeManagerIfExists();
            manager->m_LastInputTimes[GUIManagerDetail::ClampDisplay(copy.displayIndex)] =
                time != nullptr ? float(time->GetRealtimeSinceStartup()) : 0.0F;
        }
        manager->DeliverEvent(copy, true);
        if (copy.type == InputEvent::kUsed)
            used.push_back(index);
    }
    // Indices were gathered in ascending order, so removal runs from the back: with 1 and 3 used,
    // removing 3 first leaves 1 pointing at the same event.
    for (int i = int(used.size()) - 1; i >= 0; --i)
        queue.RemoveEventAt(used[i]);
}

void GUIManager::RepaintDisplay(int displayIndex)
{
    GUIManager* manager = GetGUIManagerPtr();
    if (manager == nullptr)
        return;
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(false);
    const int display = GUIManagerDetail::ClampDisplay(displayIndex);
    // The last event supplies the mouse position and the other fields; only its type and display
    // are replaced. A frame without input can therefore still repaint.
    InputEvent repaint(manager->m_LastEvents[display]);
    repaint.type = InputEvent::kRepaint;
    repaint.displayIndex = display;
    manager->DeliverEvent(repaint, false);
}

// Moves the windows and names back to the record, leaving the state's pointers null so that they
// have one holder. The keyboard control is copied and stays readable in the state after the
// delivery.
void GUIManager::SaveStateToRecord(GUIState& state, GUIDisplayRecord& record)
{
    record.keyboardControl = state.keyboardControl;
    record.keyboardFocusAllowed = state.keyboardFocusAllowed;
    record.windows = state.windows;
    record.nameMap = state.nameMap;
    state.windows = nullptr;
    state.nameMap = nullptr;
    if (record.windows != nullptr)
        record.windows->ReleaseScriptHandles();
}

// The behaviours that draw on the display, in the list's order: those without layout are called at
// once (unless the event is used); those with layout come back for the layout and the event.
void GUIManager::CollectReceivers(InputEvent& current, int display, dynamic_array<IMGUIBehaviour*>& receivers)
{
    using namespace GUIManagerDetail;
    // The walk runs over the list as it was: behaviours joining during the calls wait for the next
    // event, and every node goes back to the object list before its behaviour is called.
    receivers.reserve(m_Objects.CountSlow());
    {
        // PushBack unlinks a node from its current list, so the first loop empties m_Objects into
        // the walk and the second refills it in the same order.
        List<IMGUIBehaviour> walk;
        while (!m_Objects.IsEmpty())
            walk.PushBack(*m_Objects.begin().GetNode());
        while (!walk.IsEmpty())
        {
            IMGUIObjectNode& node = *walk.begin().GetNode();
            m_Objects.PushBack(node);
            IMGUIBehaviour* behaviour = node.GetData();
            // Bit n of the mask stands for display n: a mask of 4 accepts display 2 only.
            if ((behaviour->GetGUIDisplayMask() & (1U << display)) == 0)
                continue;
            if (!behaviour->UsesGUILayout())
            {
                if (current.type != InputEvent::kUsed)
                    behaviour->CallGUI(0, 0, display);
            }
            else
            {
                receivers.push_back(behaviour);
            }
        }
    }
}

// The layout pass of the behaviours with layout, and their order by depth for the event.
void GUIManager::LayOutReceivers(GUIState& state, InputEvent& current, const dynamic_array<IMGUIBehaviour*>& receivers,
                                 int display)
{
    using namespace GUIManagerDetail;
    // Cleared even without receivers, so the later steps never see the order of an earlier event.
    m_Order.clear();
    if (!receivers.empty())
    {
        // The type may already be kUsed here. Layout still runs, and the saved type is put back
        // afterwards, so nothing done to the type during layout reaches the event pass.
        const int savedType = current.type;
        current.type = InputEvent::kLayout;
        SendEventToGUIWindows(state, true, false);
        for (IMGUIBehaviour* behaviour : receivers)
        {
            if (!IsStillListed(m_Objects, behaviour))
                continue;
            behaviour->CallGUI(1, 0, display);
            // The depth is read straight after the behaviour's own call, before the next behaviour
            // can change the shared state.
            m_Order.push_back(Receiver{behaviour, state.depth});
        }
        RunWindowsFinish(state);
        // Lower depths come first and count as the front. The sort must be stable so that equal
        // depths keep list order: depths 0, -1, 0 become -1, then the first 0, then the second.
        std::stable_sort(m_Order.begin(), m_Order.end(),
                         [](const Receiver& a, const Receiver& b) { return a.depth < b.depth; });
        current.type = savedType;
    }
}

// An input event, front to back: the windows among the behaviours at their depth, until one uses
// the event; a mouse press nobody used takes the keyboard focus away.
void GUIManager::DeliverFrontToBack(GUIState& state, InputEvent& current, int display, bool hasModal, int typeBefore)
{
    using namespace GUIManagerDetail;
    // Carries over the flag left by the previous delivery, so a used press still counts at the
    // release until a repaint clears it.
    state.mouseUsed = m_MouseUsed ? 1 : 0;
    if (!m_Order.empty() && current.type != InputEvent::kUsed)
    {
        bool windowsDone = false;
        const int count = int(m_Order.size());
        for (int i = 0; i < count; ++i)
        {
            const Receiver& receiver = m_Order[i];
            // Windows get the event just before the first behaviour with depth 1 or more, or
            // before the last behaviour if there is none; a modal window puts them ahead of
            // everyone. With depths -1, 0, 1, 2 they come before the third.
            const bool windowsNow = !windowsDone && (hasModal || i == count - 1 || receiver.depth >= 1);
            if (windowsNow)
            {
                SendEventToGUIWindows(state, true, false);
                windowsDone = true;
            }
            bool used = false;
            if (IsStillListed(m_Objects, receiver.behaviour))
                used = receiver.behaviour->CallGUI(1, 0, display);
            // Must precede the break, or a used event would leave the windows without their
            // finishing step.
            if (windowsNow)
                RunWindowsFinish(state);
            if (used)
                break;
        }
    }
    const bool used = current.type == InputEvent::kUsed;
    // The type from before delivery is needed, because a used press no longer reads as kMouseDown.
    if (typeBefore == InputEvent::kMouseDown && !used)
        state.keyboardControl = 0;
    if (typeBefore == InputEvent::kMouseDown || typeBefore == InputEvent::kMouseUp)
        state.mouseUsed = state.mouseUsed != 0 || used ? 1 : 0;
}

// A repaint, back to front: every behaviour draws, the windows at their depth, a modal window last.
void GUIManager::DeliverBackToFront(GUIState& state, InputEvent& current, int display, bool hasModal)
{
    using namespace GUIManagerDetail;
    state.mouseUsed = 0;
    m_MouseUsed = false;
    SendEventToGUIWindows(state, true, false);
    bool windowsDone = false;
    for (int i = int(m_Order.size()) - 1; i >= 0; --i)
    {
        if (IsStillListed(m_Objects, m_Order[i].behaviour))
            m_Order[i].behaviour->CallGUI(1, 0, display);
        // Mirrors the input order: windows finish once the next behaviour forward has a depth
        // below 1. With depths -1, 0, 1, 2 the drawing order is 2, 1, windows, 0, -1. At the front
        // behaviour they finish in any case.
        if (!windowsDone && (i == 0 || m_Order[i - 1].depth < 1))
        {
            RunWindowsFinish(state);
            windowsDone = true;
        }
    }
    if (hasModal)
    {
        state.clipStack.Begin(current);
        RepaintModalGUIWindow(state);
        state.clipStack.End(current);
    }
}

// Tab and shift-tab move the keyboard focus through the focused window's controls, or every
// behaviour's.
void GUIManager::MoveKeyboardFocusByTab(GUIState& state, int tabDirection)
{
    using namespace GUIManagerDetail;
    dynamic_array<ControlIDList*> row(kMemTempAlloc);
    // A focused window confines Tab to its own controls; otherwise the lists are chained in depth
    // order.
    if (GUIWindowRecord* focused = FocusedGUIWindow(state))
    {
        row.push_back(&focused->controlList);
    }
    else
    {
        for (const Receiver& receiver : m_Order)
        {
            if (IsStillListed(m_Objects, receiver.behaviour))
                row.push_back(&receiver.behaviour->GetGUIControlList());
        }
    }
    state.keyboardControl = ChooseNextKeyboardControl(row.data(), int(row.size()), tabDirection == 1);
}

void GUIManager::DeliverEvent(InputEvent& event, bool frontToBack)
{
    using namespace GUIManagerDetail;
    const int display = ClampDisplay(event.displayIndex);
    GUIDisplayScope scope(display);
    // A full display stack refuses the push, and the caller's event and the display's record stay
    // untouched.
    if (!scope.Pushed())
        return;
    GUIState& state = GetGUIState(display);
    GUIDisplayRecord& record = m_Displays[display];
    state.SetEvent(event);
    state.keyboardControl = record.keyboardControl;
    state.nameMap = record.nameMap;
    state.windows = record.windows;
    state.keyboardFocusAllowed = record.keyboardFocusAllowed;
    record.windows = nullptr;
    record.nameMap = nullptr;
    state.pixelsPerPoint = 1.0F;
    InputEvent& current = *state.event;

    // The record has already given up its windows and names, so even this early return has to hand
    // them back.
    if (m_Objects.IsEmpty())
    {
        SaveStateToRecord(state, record);
        m_MouseUsed = false;
        return;
    }

    const int typeBefore = current.type;
    int tabDirection = 0;
    // Setting bit 16 maps 9 to 25 and leaves 25 alone, so only these two characters match. The
    // direction comes from the shift modifier, not from which of the two arrived.
    if (current.type == InputEvent::kKeyDown && (current.character | 16) == 25)
        tabDirection = (current.modifiers & InputEvent::kShift) != 0 ? -1 : 1;

    dynamic_array<IMGUIBehaviour*> receivers(kMemTempAlloc);
    CollectReceivers(current, display, receivers);

    // Decided once, before the layout pass, so a modal window that first appears during layout
    // affects the order from the next event on.
    const bool hasModal = state.windows != nullptr && state.windows->GetModalWindow() != nullptr;
    LayOutReceivers(state, current, receivers, display);

    if (frontToBack)
        DeliverFrontToBack(state, current, display, hasModal, typeBefore);
    else
        DeliverBackToFront(state, current, display, hasModal);

    // Runs after delivery, so a control can use Tab itself, and before the save, so the new focus
    // reaches the record.
    if (tabDirection != 0 && current.type != InputEvent::kUsed && !m_Order.empty())
        MoveKeyboardFocusByTab(state, tabDirection);

    SaveStateToRecord(state, record);
    m_MouseUsed = state.mouseUsed != 0;
    if (m_MouseUsed)
        InvokeSetMouseMoved();
    // Reports the outcome to the caller; ProcessQueuedEvents reads kUsed here to decide which
    // events to remove.
    event.type = current.type;
}

bool RunOnGUIPass(int displayIndex, ControlIDList& controlList, int layoutFlag, int mode, int instanceID,
                  GUIPassBody& body)
{
    (void)mode;
    GUIState& state = GetGUIState(displayIndex);
    InputEvent& event = *state.event;
    state.clipStack.Begin(event);
    state.BeginOnGUI(controlList);
    ScriptingExceptionPtr exception = nullptr;
    // A body that threw may have left clips open, so the stack is cleared instead of being closed
    // with End. An exception that InvokeEndGUIFromException does not handle is logged, and the
    // pass returns false whatever the event's type.
    if (!body.Run(&exception))
    {
        const bool handled = exception != nullptr && InvokeEndGUIFromException(exception);
        state.clipStack.Clear();
        state.EndOnGUI();
        if (!handled)
        {
            if (exception != nullptr)
                LogScriptingException(exception, instanceID, "");
            return false;
        }
        return state.event->type == InputEvent::kUsed;
    }
    ScriptingExceptionPtr endException = nullptr;
    // A failure while ending the GUI is only logged; the state and clip stack are still closed,
    // and the event's type decides the result.
    if (!InvokeEndGUI(layoutFlag, &endException) && endException != nullptr)
        LogScriptingException(endException, instanceID, "");
    state.EndOnGUI();
    state.clipStack.End(*state.event);
    return state.event->type == InputEvent::kUsed;
}
