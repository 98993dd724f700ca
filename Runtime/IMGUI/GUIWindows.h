#pragma once
// GUI windows: floating panels with their own control list, given events before the behaviours and
// drawn above them. Each display keeps a GUIWindowList; while an event is delivered it belongs to
// the display's GUIState. A window lives from its registration until the first layout event in
// which it was not registered again; a pointer-down brings the window under the pointer to the
// front and focuses it; a modal window takes every pointer event and hides them from the rest.
//
//   GUIWindowRecord& window = RegisterGUIWindow(state, id, false);   // every frame it shows
//   window.rect = ...; window.nativeFunction = &DrawMyWindow;
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/ControlIDList.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

class GUIState;
class GUIStyle;

struct GUIWindowRecord
{
    GUIWindowRecord();
    ~GUIWindowRecord();
    GUIWindowRecord(const GUIWindowRecord&) = delete;
    GUIWindowRecord& operator=(const GUIWindowRecord&) = delete;

    // Runs the window: its colours, enabled flag and matrix, its frame on a repaint, then its
    // function inside its rect with its own control list.
    void Call(GUIState& state);
    // Lets go of the script handles (they are set again when the window registers next frame).
    void ReleaseScriptHandles();

    int id;
    ControlIDList controlList;
    Rectf rect;
    // 0 is the front; renumbered 0 to n-1 after every sort.
    int depth;
    NativeGUIContent title;
    bool used;
    bool moved;
    UInt8 flags;
    // The window function (a script delegate), the skin and the window style, as script handles.
    ScriptingGCHandle function;
    ScriptingGCHandle skin;
    ScriptingGCHandle style;
    ColorRGBA color;
    ColorRGBA backgroundColor;
    ColorRGBA contentColor;
    Matrix4x4f matrix;
    bool enabled;

    // A window of the engine's own: its function and frame style in place of the script's.
    void (*nativeFunction)(GUIState& state, GUIWindowRecord& window, void* userData);
    void* userData;
    const GUIStyle* nativeStyle;
};

class GUIWindowList
{
public:
    GUIWindowList();
    ~GUIWindowList();
    GUIWindowList(const GUIWindowList&) = delete;
    GUIWindowList& operator=(const GUIWindowList&) = delete;

    GUIWindowRecord* FindWindow(int id);
    GUIWindowRecord* GetCurrentWindow() const { return m_Current; }
    GUIWindowRecord* GetModalWindow() const { return m_Modal; }
    int GetWindowCount() const { return int(m_Windows.size()); }
    GUIWindowRecord& GetWindowAt(int index) { return *m_Windows[index]; }
    int GetFocusedWindowID() const { return m_FocusedID; }
    void SetFocusedWindowID(int id) { m_FocusedID = id; }

    // Sorts by depth (front first) and renumbers the depths.
    void SortWindows();
    void SetNeedsSort() { m_NeedsSort = true; }
    void BringToFront(GUIWindowRecord& window);

    GUIWindowRecord& AddWindow(int id);
    GUIWindowRecord& SetModalWindow(int id);
    void ReleaseScriptHandles();

private:
    friend struct GUIWindowRecord;
    friend void SendEventToGUIWindows(GUIState& state, bool clipBegin, bool notModal);
    friend void FinishGUIWindowEvent(GUIState& state, bool notModal);
    dynamic_array<GUIWindowRecord*> m_Windows;
    int m_FocusedID;
    bool m_NeedsSort;
    GUIWindowRecord* m_Current;
    GUIWindowRecord* m_Modal;
};

// Registers the window for this frame (creating the display's window list on first use): the
// record of that ID, a new one in front of the others when there is none, marked used. With modal
// the record is the display's modal window.
GUIWindowRecord& RegisterGUIWindow(GUIState& state, int id, bool modal);

// Gives the state's current event to the window that should receive it (see the delivery in
// GUIManager.cpp). Nothing without a window list.
void SendEventToGUIWindows(GUIState& state, bool clipBegin, bool notModal);
// After the event: the repaint sweep, the layout sweep (deleting windows not registered since the
// last layout), and the release of the windows' script handles.
void FinishGUIWindowEvent(GUIState& state, bool notModal);
// Repaints the modal window last.
void RepaintModalGUIWindow(GUIState& state);
GUIWindowRecord* GUIWindowUnderPointer(GUIState& state);
GUIWindowRecord* FocusedGUIWindow(GUIState& state);
// (0, 0, 0, 0) for an ID not in the list.
Rectf GetGUIWindowRect(GUIState& state, int id);
// Sets the rect and the moved flag when it differs; unknown IDs are ignored.
void MoveGUIWindow(GUIState& state, int id, const Rectf& rect);
// Deletes the list with its windows.
void DestroyGUIWindowList(GUIWindowList*& list);
