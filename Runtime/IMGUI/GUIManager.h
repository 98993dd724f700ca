#pragma once
// GUIManager: the list of behaviours with OnGUI and the delivery of GUI events to them. Once per
// frame (the player loop's GUI stage) the queued input events of every display are delivered front
// to back, and the events a control used leave the queue; after the frame's rendering each
// display's overlay pass delivers one repaint, back to front. Behaviours that use automatic layout
// first get a layout event (type 8) and then the event itself; windows get events before them.
//
//   GetGUIManager().AddGUIObject(node);        // a behaviour joining (IMGUIModule::AddGUIObject)
//   GUIManager::ProcessQueuedEvents();         // PlayerLoopCallbacks::imguiProcessEvents
//   GUIManager::RepaintDisplay(0);             // PlayerLoopCallbacks::imguiRepaint
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/Managers/InputEvent.h"

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Creates the manager, the eight GUI states and installs the two player-loop stages.
    static void Create();
    static void Destroy();

    static void ProcessQueuedEvents();
    static void RepaintDisplay(int displayIndex);

    // Links the node at the back of the object list (unlinking it from wherever it is).
    void AddGUIObject(IMGUIObjectNode& node) { m_Objects.PushBack(node); }
    size_t CountGUIObjects() const { return m_Objects.CountSlow(); }

    // Delivers the event to the behaviours and windows of its display; front to back for input,
    // back to front for a repaint. The event's type afterwards is what the GUI left (12 when used).
    void DeliverEvent(InputEvent& event, bool frontToBack);

    float GetLastInputTime(int displayIndex) const;
    const InputEvent& GetLastEvent(int displayIndex) const { return m_LastEvents[displayIndex]; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // What the display keeps between events (its keyboard control, windows and control names).
    GUIDisplayRecord& GetDisplayRecord(int displayIndex) { return m_Displays[displayIndex]; }

private:
    struct Receiver
    {
        IMGUIBehaviour* behaviour;
        int depth;
    };

    void SaveStateToRecord(GUIState& state, GUIDisplayRecord& record);
    // The steps of DeliverEvent.
    void CollectReceivers(InputEvent& current, int display, dynamic_array<IMGUIBehaviour*>& receivers);
    void LayOutReceivers(GUIState& state, InputEvent& current, const dynamic_array<IMGUIBehaviour*>& receivers,
                         int display);
    void DeliverFrontToBack(GUIState& state, InputEvent& current, int display, bool hasModal, int typeBefore);
    void DeliverBackToFront(GUIState& state, InputEvent& current, int display, bool hasModal);
    void MoveKeyboardFocusByTab(GUIState& state, int tabDirection);

    List<IMGUIBehaviour> m_Objects;
    bool m_MouseUsed;
    dynamic_array<Receiver> m_Order;
    float m_LastInputTimes[kGUIDisplayCount];
    InputEvent m_LastEvents[kGUIDisplayCount];
    GUIDisplayRecord m_Displays[kGUIDisplayCount];
};

// The manager; exists between GUIManager::Create and Destroy.
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();

// One OnGUI pass of a behaviour or native caller on the display: the clip stack and the state are
// set up, the body runs, and the pass is closed (the clip stack's balance checked). Returns whether
// the event ended used.
struct GUIPassBody
{
    virtual ~GUIPassBody() = default;
    // False with the exception when the body threw.
    virtual bool Run(ScriptingExceptionPtr* exception) = 0;
};
bool RunOnGUIPass(int displayIndex, ControlIDList& controlList, int layoutFlag, int mode, int instanceID,
                  GUIPassBody& body);
