#pragma once
// The immediate-mode GUI's state: one GUIState per display (0 to 7) with the event being
// delivered, colours, the enabled flag, keyboard control, clip stack and the control list of the
// behaviour or window being called; one GUISharedState for all displays with the control-ID
// counter and the hot control; and the stack of displays whose events are being delivered, whose
// top is the "current" state that every script call works on.
//
//   GUIState& state = GetCurrentGUIState();
//   int id = state.GetControlID(hint, kFocusPassive, &rect);
//   switch (GetTypeForControl(state, *state.event, id)) ...
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/ControlIDList.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/Objects/Managers/InputEvent.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

#include <map>

class GUIWindowList;

enum
{
    kGUIDisplayCount = 8,
    kGUIDisplayStackCapacity = 128,
};

// Focus types of GetControlID: 1 and every value above 2 make a control keyboard-focusable.
enum GUIFocusType
{
    kFocusPassive = 0,
    kFocusKeyboard = 1,
    kFocusNative = 2,
};

// Event types beyond the InputEvent's named ones.
enum GUIEventType
{
    kGUIEventOtherKey = 5,
    kGUIEventScroll = 6,
};

struct GUISharedState
{
    int nextControlID = 1;
    int hotControl = 0;
    bool hoverAllowed = true;
};

// Control names (SetNextControlName) mapped to control ID and window ID (-1 outside windows).
class GUIControlNameMap
{
public:
    struct Target
    {
        int controlID;
        int windowID;
    };
    // Maps the name, forgetting any other name of the same control ID.
    void Set(const CoreString& name, int controlID, int windowID);
    // Null for an unknown name.
    const Target* Find(const CoreString& name) const;
    // The name of the control, "" when it has none.
    CoreString NameOf(int controlID) const;

private:
    std::map<CoreString, Target> m_Names;
};

class GUIState
{
public:
    GUIState(int displayIndex, GUISharedState& shared);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Makes the event current: the script's master event of the display first, then a copy of the
    // event into the state's current event.
    void SetEvent(const InputEvent& event);
    // Makes a record the script owns the current event; an owned previous event is freed.
    void SetExternalEvent(InputEvent* event);

    // The start and end of one OnGUI call of a behaviour or window.
    void BeginOnGUI(ControlIDList& list);
    void EndOnGUI();

    // The control's ID (see ControlIDList); -1 for a used event; outside OnGUI a new ID each call.
    int GetControlID(int hint, int focusType, const Rectf* rect);

    void SetPendingControlName(const char* name);
    void SetMouseTooltip(const UTF16String& text);
    void SetKeyboardTooltip(const UTF16String& text);

    GUIControlNameMap& GetNameMap();

    int keyboardControl;
    GUIControlNameMap* nameMap;
    GUIWindowList* windows;
    ColorRGBA color;
    ColorRGBA backgroundColor;
    ColorRGBA contentColor;
    int enabled;
    int changed;
    int depth;
    int keyboardFocusAllowed;
    bool hasPendingControlName;
    CoreString pendingControlName;
    UTF16String* mouseTooltip;
    UTF16String* keyboardTooltip;
    ControlIDList* currentList;
    GUIClipStack clipStack;
    int mouseUsed;
    GUISharedState* shared;
    InputEvent* event;
    bool ownsEvent;
    // The script event whose record is the current event, kept alive while it is (0: none).
    ScriptingGCHandle eventHandle;
    int onGUIDepth;
    float pixelsPerPoint;
    int displayIndex;
};

// What a display keeps between the events delivered to it.
struct GUIDisplayRecord
{
    int keyboardControl = 0;
    int keyboardFocusAllowed = 1;
    GUIWindowList* windows = nullptr;
    GUIControlNameMap* nameMap = nullptr;
};

// The type of the event as a control sees it, without (filtered) and with its control ID.
int GetFilteredEventType(const GUIState& state, const InputEvent& event);
int GetTypeForControl(const GUIState& state, const InputEvent& event, int controlID);

// --- The states ---------------------------------------------------------------------------------
// Made by the GUI module at start-up, gone at its shutdown. The accessors need them to exist.
void CreateGUIStates();
void DestroyGUIStates();
bool HasGUIStates();
GUIState& GetGUIState(int displayIndex);
GUISharedState& GetGUISharedState();

// The state of the display on top of the display stack, display 0's when the stack is empty.
GUIState& GetCurrentGUIState();
// Pushing onto a full stack (128 displays deep) is refused with an error: false.
bool PushGUIDisplay(int displayIndex);
void PopGUIDisplay();
// The display on top, -1 when the stack is empty.
int GetTopGUIDisplay();

// Pushes on construction and pops on destruction when the push succeeded.
class GUIDisplayScope
{
public:
    explicit GUIDisplayScope(int displayIndex) : m_Pushed(PushGUIDisplay(displayIndex)) {}
    ~GUIDisplayScope()
    {
        if (m_Pushed)
            PopGUIDisplay();
    }
    GUIDisplayScope(const GUIDisplayScope&) = delete;
    GUIDisplayScope& operator=(const GUIDisplayScope&) = delete;
    bool Pushed() const { return m_Pushed; }

private:
    bool m_Pushed;
};
