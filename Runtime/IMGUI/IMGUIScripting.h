#pragma once
// What the immediate-mode GUI asks of the script side: the script GUI classes' methods it calls
// around every OnGUI pass and window (found by name in "OrvexEngine.dll" once the script runtime is
// up, forgotten when it clears its class caches), the script objects its windows hold, and the
// native style behind a script style. Each call does nothing (and answers the neutral value) while
// the script side lacks the member, so the native GUI also runs without the script GUI classes.

#include "Runtime/Mono/ScriptingHandles.h"

class GUIState;
class GUIStyle;
struct InputEvent;
struct GUIWindowRecord;

// OrvexEngine.Event.Internal_MakeMasterEventCurrent(display).
void InvokeMakeMasterEventCurrent(int displayIndex);
// OrvexEngine.GUIUtility.BeginGUI(mode, instanceID, layout); false with the exception when it threw.
bool InvokeBeginGUI(int mode, int instanceID, int layoutFlag, ScriptingExceptionPtr* exception);
// OrvexEngine.GUIUtility.EndGUI(layout).
bool InvokeEndGUI(int layoutFlag, ScriptingExceptionPtr* exception);
// OrvexEngine.GUIUtility.EndGUIFromException(exception): whether the exception was the script's
// request to leave the GUI. False without the method.
bool InvokeEndGUIFromException(ScriptingExceptionPtr exception);
// OrvexEngine.GUI.CallWindowDelegate with the window's function, ID, skin, flags, size and style;
// an exception is handled as after OnGUI (logged unless it was the request to leave the GUI).
void InvokeWindowFunction(GUIWindowRecord& window);
// SendMouseEvents.SetMouseMoved(), after an event that used the pointer.
void InvokeSetMouseMoved();
// The display mask of the class's OnGUI (OrvexEngine.GUITargetAttribute.GetGUITargetAttrValue):
// 1 for a null class, a missing method, an exception or -1.
int GetGUITargetDisplaysOfClass(ScriptingClassPtr klass);
// The cached script class OrvexEngine.GUIStyle; null without it.
ScriptingClassPtr GetGUIStyleScriptClass();

// The native style held by the script style object of the handle; null for none.
const GUIStyle* ResolveGUIStyleHandle(ScriptingGCHandle handle);
// Frees the handle and sets it to 0 (nothing for 0).
void ReleaseGUIScriptHandle(ScriptingGCHandle& handle);

// Makes the record of the script event object the display's current event; the state holds the
// object (a handle) until another event replaces it, so the record cannot be freed under it.
void SetGUIStateScriptEvent(GUIState& state, ScriptingObjectPtr owner, InputEvent* record);
