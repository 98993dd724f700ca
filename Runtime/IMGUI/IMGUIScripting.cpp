/*
 * Calls the script-side GUI classes on behalf of the native GUI and manages the handles that keep
 * script objects alive for it. Methods and classes are looked up by name once, on first use, and
 * cached in a single record that is dropped when the script runtime clears its class caches. Each
 * Invoke function fetches its method through that record and falls back to a neutral result when
 * it is null. Exceptions are either passed back to the caller or, for window functions, offered to
 * EndGUIFromException before being logged.
 */
#include "Runtime/IMGUI/IMGUIScripting.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingWrapper.h"

namespace IMGUIScriptingDetail
{
// The script members the GUI calls; the record lives from its first use while the script runtime
// is up until the runtime clears its class caches.
struct IMGUIScriptMembers
{
    ScriptingMethodPtr makeMasterEventCurrent = nullptr;
    ScriptingMethodPtr callWindowDelegate = nullptr;
    ScriptingClassPtr guiSkin = nullptr;
    ScriptingClassPtr guiStyle = nullptr;
    ScriptingMethodPtr getGUITargetAttrValue = nullptr;
    ScriptingMethodPtr endGUIFromException = nullptr;
    ScriptingMethodPtr beginGUI = nullptr;
    ScriptingMethodPtr endGUI = nullptr;
    ScriptingClassPtr sliderState = nullptr;
};

IMGUIScriptMembers* s_Members = nullptr;

// Takes the fill slot of the cache callbacks; filling is left to GetMembers, which does it on
// demand.
void FillNothing() {}

// Dropping the record makes the next GetMembers look everything up again, so no method or class
// pointer outlives the runtime's own caches.
void ClearMembers()
{
    ORVEX_DELETE(s_Members, kMemScriptManager);
    s_Members = nullptr;
}

// Null while the script runtime is down.
const IMGUIScriptMembers* GetMembers()
{
    if (s_Members != nullptr)
        return s_Members;
    if (PeekMonoManager() == nullptr)
        return nullptr;
    // The flag outlives the record: after ClearMembers a new record is filled, but the callbacks
    // are not registered a second time. If registration returns false, the next filling tries
    // again.
    static bool s_Registered = false;
    if (!s_Registered)
        s_Registered = RegisterScriptingClassCacheCallbacks(&FillNothing, &ClearMembers);
    // The script GUI classes may not be part of the running assemblies: missing members leave the
    // calls that need them out.
    const char* const assembly = "OrvexEngine.dll";
    const char* const space = "OrvexEngine";
    s_Members = ORVEX_NEW(IMGUIScriptMembers, kMemScriptManager)();
    s_Members->makeMasterEventCurrent = GetScriptingMethod(assembly, space, "Event", "Internal_MakeMasterEventCurrent");
    s_Members->callWindowDelegate = GetScriptingMethod(assembly, space, "GUI", "CallWindowDelegate");
    s_Members->guiSkin = GetScriptingClass(assembly, space, "GUISkin");
    s_Members->guiStyle = GetScriptingClass(assembly, space, "GUIStyle");
    s_Members->getGUITargetAttrValue =
        GetScriptingMethod(assembly, space, "GUITargetAttribute", "GetGUITargetAttrValue");
    s_Members->endGUIFromException = GetScriptingMethod(assembly, space, "GUIUtility", "EndGUIFromException");
    s_Members->beginGUI = GetScriptingMethod(assembly, space, "GUIUtility", "BeginGUI");
    s_Members->endGUI = GetScriptingMethod(assembly, space, "GUIUtility", "EndGUI");
    s_Members->sliderState = GetScriptingClass(assembly, space, "SliderState");
    return s_Members;
}

// Picks one method out of the record by member pointer. The result is null both while the runtime
// is down and when the lookup found no such method, so callers need just one check.
ScriptingMethodPtr Member(ScriptingMethodPtr IMGUIScriptMembers::*member)
{
    const IMGUIScriptMembers* members = GetMembers();
    return members != nullptr ? members->*member : nullptr;
}
} // namespace IMGUIScriptingDetail

void InvokeMakeMasterEventCurrent(int displayIndex)
{
    using namespace IMGUIScriptingDetail;
    ScriptingMethodPtr method = Member(&IMGUIScriptMembers::makeMasterEventCurrent);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddInt(displayIndex);
    invocation.Invoke(nullptr);
}

bool InvokeBeginGUI(int mode, int instanceID, int layoutFlag, ScriptingExceptionPtr* exception)
{
    using namespace IMGUIScriptingDetail;
    *exception = nullptr;
    ScriptingMethodPtr method = Member(&IMGUIScriptMembers::beginGUI);
    // A missing BeginGUI counts as success, with the exception already cleared, so the behaviour's
    // OnGUI still runs.
    if (method == nullptr)
        return true;
    ScriptingInvocation invocation(method);
    invocation.logException = false;
    invocation.Arguments().AddInt(mode);
    invocation.Arguments().AddInt(instanceID);
    invocation.Arguments().AddInt(layoutFlag);
    invocation.Invoke(exception);
    return *exception == nullptr;
}

bool InvokeEndGUI(int layoutFlag, ScriptingExceptionPtr* exception)
{
    using namespace IMGUIScriptingDetail;
    *exception = nullptr;
    ScriptingMethodPtr method = Member(&IMGUIScriptMembers::endGUI);
    if (method == nullptr)
        return true;
    ScriptingInvocation invocation(method);
    // The exception goes back to the caller instead of the log, since it may be the script's
    // request to leave the GUI.
    invocation.logException = false;
    invocation.Arguments().AddInt(layoutFlag);
    invocation.Invoke(exception);
    return *exception == nullptr;
}

bool InvokeEndGUIFromException(ScriptingExceptionPtr exception)
{
    using namespace IMGUIScriptingDetail;
    ScriptingMethodPtr method = Member(&IMGUIScriptMembers::endGUIFromException);
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
    return invocation.InvokeReturningBool(nullptr);
}

void InvokeWindowFunction(GUIWindowRecord& window)
{
    using namespace IMGUIScriptingDetail;
    ScriptingMethodPtr method = Member(&IMGUIScriptMembers::callWindowDelegate);
    // A window with no script function has a handle of 0 and is skipped here.
    if (method == nullptr || window.function == 0)
        return;
    ScriptingInvocation invocation(method);
    invocation.logException = false;
    // The arguments are positional and must stay in the order CallWindowDelegate takes them. Skin
    // and style are optional: a handle of 0 is passed as a null object.
    invocation.Arguments().AddObject(ScriptingGCHandleGetTarget(window.function));
    invocation.Arguments().AddInt(window.id);
    invocation.Arguments().AddObject(window.skin != 0 ? ScriptingGCHandleGetTarget(window.skin) : nullptr);
    invocation.Arguments().AddInt(window.flags);
    invocation.Arguments().AddFloat(window.rect.width);
    invocation.Arguments().AddFloat(window.rect.height);
    invocation.Arguments().AddObject(window.style != 0 ? ScriptingGCHandleGetTarget(window.style) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // EndGUIFromException is asked first and has the final word: true means the script wanted to
    // leave the GUI, and nothing is logged. Without that method it answers false, so the exception
    // is logged.
    if (exception != nullptr && !InvokeEndGUIFromException(exception))
        LogScriptingException(exception, 0, "");
}

void InvokeSetMouseMoved()
{
    // The core class list is consulted only while the script runtime is up.
    if (PeekMonoManager() == nullptr)
        return;
    if (ScriptingMethodPtr method = GetCoreModuleClassList().sendMouseEvents_SetMouseMoved)
        ScriptingInvocation(method).Invoke(nullptr);
}

int GetGUITargetDisplaysOfClass(ScriptingClassPtr klass)
{
    using namespace IMGUIScriptingDetail;
    ScriptingMethodPtr method = Member(&IMGUIScriptMembers::getGUITargetAttrValue);
    if (klass == nullptr || method == nullptr)
        return 1;
    ScriptingInvocation invocation(method);
    invocation.logException = false;
    invocation.Arguments().AddObject(ScriptingClassGetSystemType(klass));
    invocation.Arguments().AddString("OnGUI");
    ScriptingExceptionPtr exception = nullptr;
    const SInt32 mask = invocation.InvokeReturningInt(&exception);
    // The condition covers both the exception and -1: either gives 1, while any other mask, such
    // as 6, is returned unchanged.
    return exception != nullptr || mask == -1 ? 1 : mask;
}

ScriptingClassPtr GetGUIStyleScriptClass()
{
    const IMGUIScriptingDetail::IMGUIScriptMembers* members = IMGUIScriptingDetail::GetMembers();
    return members != nullptr ? members->guiStyle : nullptr;
}

const GUIStyle* ResolveGUIStyleHandle(ScriptingGCHandle handle)
{
    if (handle == 0)
        return nullptr;
    ScriptingObjectPtr object = ScriptingGCHandleGetTarget(handle);
    if (object == nullptr)
        return nullptr;
    // The cast is unchecked, so the handle must refer to a script style object. The returned style
    // belongs to that object and is usable only as long as the object lives.
    return static_cast<const GUIStyle*>(static_cast<ScriptingRecordWrapper*>(object)->m_NativeRecord.m_Value);
}

void ReleaseGUIScriptHandle(ScriptingGCHandle& handle)
{
    if (handle == 0)
        return;
    // After the script runtime shut down its handles are gone with it.
    if (PeekMonoManager() != nullptr)
        ScriptingGCHandleFree(handle);
    // Zeroing the caller's handle makes a second release do nothing.
    handle = 0;
}

void SetGUIStateScriptEvent(GUIState& state, ScriptingObjectPtr owner, InputEvent* record)
{
    // The old handle is released last. The previous event object therefore stays alive until the
    // state points at the new record, and an owner passed in again is never without a handle.
    ScriptingGCHandle previous = state.eventHandle;
    state.eventHandle = owner != nullptr ? ScriptingGCHandleNew(owner) : 0;
    state.SetExternalEvent(record);
    ReleaseGUIScriptHandle(previous);
}
