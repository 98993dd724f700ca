/*
 * Holds the immediate-mode GUI's per-display states in a fixed table, next to one shared record,
 * with a stack of display indices that picks the current state. An event is first copied into a
 * state or lent to it; BeginOnGUI then opens a control list, GetControlID draws IDs from it and
 * notes the Tab neighbours of the keyboard control, and EndOnGUI closes it. GetFilteredEventType
 * and GetTypeForControl turn the raw event type into what a control may react to. CreateGUIStates
 * must have run before the accessors, which dereference the table unchecked.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScripting.h"

namespace GUIStateDetail
{
GUIState* s_States[kGUIDisplayCount] = {};
GUISharedState* s_Shared = nullptr;

int s_DisplayStack[kGUIDisplayStackCapacity];
int s_DisplayStackTop = -1;

void FreeTooltip(UTF16String*& tooltip)
{
    ORVEX_DELETE(tooltip, kMemEditorGui);
    tooltip = nullptr;
}

void CopyTooltip(UTF16String*& tooltip, const UTF16String& text)
{
    // Allocated on the first tooltip and overwritten by later ones, so the last control to set a
    // tooltip wins.
    if (tooltip == nullptr)
        tooltip = ORVEX_NEW(UTF16String, kMemEditorGui)();
    tooltip->CopyFrom(text);
}
} // namespace GUIStateDetail

void GUIControlNameMap::Set(const CoreString& name, int controlID, int windowID)
{
    // Keeps at most one name per control ID, which NameOf relies on: with "a" mapped to 5,
    // Set("b", 5, -1) leaves only "b". The loop continues from erase's result because the erased
    // iterator is no longer valid.
    for (auto it = m_Names.begin(); it != m_Names.end();)
    {
        if (it->second.controlID == controlID)
            it = m_Names.erase(it);
        else
            ++it;
    }
    m_Names[name] = Target{controlID, windowID};
}

const GUIControlNameMap::Target* GUIControlNameMap::Find(const CoreString& name) const
{
    const auto it = m_Names.find(name);
    return it != m_Names.end() ? &it->second : nullptr;
}

CoreString GUIControlNameMap::NameOf(int controlID) const
{
    for (const auto& entry : m_Names)
    {
        if (entry.second.controlID == controlID)
            return entry.first;
    }
    return CoreString();
}

GUIState::GUIState(int display, GUISharedState& sharedState)
    : keyboardControl(0), nameMap(nullptr), windows(nullptr), color(1, 1, 1, 1), backgroundColor(1, 1, 1, 1),
      contentColor(1, 1, 1, 1), enabled(1), changed(0), depth(0), keyboardFocusAllowed(1), hasPendingControlName(false),
      mouseTooltip(nullptr), keyboardTooltip(nullptr), currentList(nullptr), mouseUsed(0), shared(&sharedState),
      event(ORVEX_NEW(InputEvent, kMemEditorGui)(display)), ownsEvent(true), eventHandle(0), onGUIDepth(0),
      pixelsPerPoint(1.0F), displayIndex(display)
{
}

GUIState::~GUIState()
{
    GUIStateDetail::FreeTooltip(mouseTooltip);
    GUIStateDetail::FreeTooltip(keyboardTooltip);
    if (ownsEvent)
        ORVEX_DELETE(event, kMemEditorGui);
    event = nullptr;
    ReleaseGUIScriptHandle(eventHandle);
}

void GUIState::SetEvent(const InputEvent& source)
{
    // The event pointer is read after this call, so the copy lands in whichever record is current
    // by then.
    InvokeMakeMasterEventCurrent(displayIndex);
    *event = source;
}

void GUIState::SetExternalEvent(InputEvent* external)
{
    // Deleting the record here would leave the pointer dangling, so only the ownership is given
    // up.
    if (external == event)
    {
        ownsEvent = false;
        return;
    }
    if (ownsEvent)
        ORVEX_DELETE(event, kMemEditorGui);
    event = external;
    ownsEvent = false;
}

void GUIState::BeginOnGUI(ControlIDList& list)
{
    // Tints, enabled flag and depth start afresh so that one call's settings don't carry into the
    // next; keyboardControl and nameMap are left alone and persist.
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    currentList = &list;
    list.Reset();
    ++onGUIDepth;
}

void GUIState::EndOnGUI()
{
    currentList = nullptr;
    --onGUIDepth;
    // A name set after the last control would otherwise stick to the first control of the next
    // call.
    hasPendingControlName = false;
    pendingControlName.clear();
    GUIStateDetail::FreeTooltip(mouseTooltip);
    GUIStateDetail::FreeTooltip(keyboardTooltip);
}

int GUIState::GetControlID(int hint, int focusType, const Rectf* rect)
{
    if (currentList == nullptr)
        return shared->nextControlID++;
    // Returns before GetNext, so a used event doesn't move the list on.
    if (event->type == InputEvent::kUsed)
        return -1;
    const bool focusable = focusType == kFocusKeyboard || focusType > kFocusNative;
    ControlIDList& list = *currentList;
    const int id = list.GetNext(hint, focusable, shared->nextControlID);

    // With focusable IDs 4, 5 and 6 in a fresh list and the focus on 5, ID 4 becomes firstID and
    // beforeID, 5 ends the search, 6 becomes afterID and lastID. If the focus is never met,
    // beforeID follows along and ends equal to lastID.
    if (event->type == InputEvent::kKeyDown && focusable && enabled != 0)
    {
        if (list.tabState == ControlIDList::kTabSearching)
        {
            if (list.firstID == -1)
                list.firstID = id;
            if (id == keyboardControl)
            {
                list.tabState = ControlIDList::kTabSeenKeyboardControl;
                list.hasKeyboardControl = true;
            }
            else
            {
                list.beforeID = id;
            }
        }
        else if (list.tabState == ControlIDList::kTabSeenKeyboardControl)
        {
            list.afterID = id;
            list.tabState = ControlIDList::kTabNextRecorded;
        }
        list.lastID = id;
    }

    // During layout the entry's rectangle is left as it was.
    if (rect != nullptr && focusable && event->type != InputEvent::kLayout && event->type != InputEvent::kUsed)
    {
        if (ControlIDList::Entry* entry = list.GetLastReturned())
            entry->rect = *rect;
    }

    // A kFocusNative control doesn't take the name; it stays pending for the next control that
    // can.
    if (focusType != kFocusNative && hasPendingControlName)
    {
        const GUIWindowRecord* window = windows != nullptr ? windows->GetCurrentWindow() : nullptr;
        GetNameMap().Set(pendingControlName, id, window != nullptr ? window->id : -1);
        hasPendingControlName = false;
        pendingControlName.clear();
    }
    return id;
}

void GUIState::SetPendingControlName(const char* name)
{
    // Null cancels a pending name, while an empty string still counts as one.
    hasPendingControlName = name != nullptr;
    pendingControlName = name != nullptr ? name : "";
}

void GUIState::SetMouseTooltip(const UTF16String& text)
{
    GUIStateDetail::CopyTooltip(mouseTooltip, text);
}

void GUIState::SetKeyboardTooltip(const UTF16String& text)
{
    GUIStateDetail::CopyTooltip(keyboardTooltip, text);
}

GUIControlNameMap& GUIState::GetNameMap()
{
    if (nameMap == nullptr)
        nameMap = ORVEX_NEW(GUIControlNameMap, kMemEditorGui)();
    return *nameMap;
}

int GetFilteredEventType(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    if (state.enabled != 0)
    {
        // kMouseDrag is not in this set, so a drag passes the filter even with the pointer outside
        // the clip.
        const bool pointerButton = type == 0 || type == 1 || type == 9 || type == 10 || type == 16;
        if (pointerButton && !state.clipStack.IsPointerInside())
            return InputEvent::kIgnore;
        return type;
    }
    // Disabled controls must still take part in layout and be drawn.
    if (type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed)
        return type;
    return InputEvent::kIgnore;
}

int GetTypeForControl(const GUIState& state, const InputEvent& event, int controlID)
{
    const int hot = state.shared->hotControl;
    if (hot == 0)
        return GetFilteredEventType(state, event);
    const int type = event.type;
    if (type >= 7)
        return type;
    const bool inside = state.clipStack.IsPointerInside();
    if (type <= 3)
        return state.enabled != 0 && (inside || controlID == hot) ? type : int(InputEvent::kIgnore);
    // Types 4 to 6 also reach the keyboard control, so it keeps getting keys while another control
    // is hot.
    return state.enabled != 0 && (inside || controlID == hot || controlID == state.keyboardControl)
               ? type
               : int(InputEvent::kIgnore);
}

void CreateGUIStates()
{
    using namespace GUIStateDetail;
    // The shared record doubles as the "already created" mark and must exist before the states,
    // which keep a pointer to it.
    if (s_Shared != nullptr)
        return;
    s_Shared = ORVEX_NEW(GUISharedState, kMemEditorGui)();
    for (int i = 0; i < kGUIDisplayCount; ++i)
        s_States[i] = ORVEX_NEW(GUIState, kMemEditorGui)(i, *s_Shared);
    s_DisplayStackTop = -1;
}

void DestroyGUIStates()
{
    using namespace GUIStateDetail;
    for (GUIState*& state : s_States)
    {
        ORVEX_DELETE(state, kMemEditorGui);
        state = nullptr;
    }
    ORVEX_DELETE(s_Shared, kMemEditorGui);
    s_Shared = nullptr;
    s_DisplayStackTop = -1;
}

bool HasGUIStates()
{
    return GUIStateDetail::s_Shared != nullptr;
}

GUIState& GetGUIState(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        displayIndex = 0;
    return *GUIStateDetail::s_States[displayIndex];
}

GUISharedState& GetGUISharedState()
{
    return *GUIStateDetail::s_Shared;
}

GUIState& GetCurrentGUIState()
{
    using namespace GUIStateDetail;
    return GetGUIState(s_DisplayStackTop >= 0 ? s_DisplayStack[s_DisplayStackTop] : 0);
}

bool PushGUIDisplay(int displayIndex)
{
    using namespace GUIStateDetail;
    // The top index may reach 127. A caller whose push was refused must not pop, or it would
    // remove someone else's display; GUIDisplayScope takes care of that.
    if (s_DisplayStackTop + 1 >= kGUIDisplayStackCapacity)
    {
        ErrorString("GUI events are nested more than 128 deep; the event is not delivered.");
        return false;
    }
    s_DisplayStack[++s_DisplayStackTop] = displayIndex;
    return true;
}

void PopGUIDisplay()
{
    using namespace GUIStateDetail;
    if (s_DisplayStackTop >= 0)
        --s_DisplayStackTop;
}

int GetTopGUIDisplay()
{
    using namespace GUIStateDetail;
    return s_DisplayStackTop >= 0 ? s_DisplayStack[s_DisplayStackTop] : -1;
}
