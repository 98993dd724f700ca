/*
 * Publishes the immediate-mode GUI to the engine and bridges script OnGUI methods into native GUI
 * passes. A static registrar puts start and shutdown on the engine's module lists; start creates
 * the module object and then the GUI manager, and shutdown undoes this in reverse. CallOnGUI
 * resolves a behaviour from its instance ID and wraps the script call in a pass body that
 * RunOnGUIPass executes.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/ControlIDList.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIScripting.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace IMGUIModuleDetail
{
IMGUIModule* s_Module = nullptr;

void NoModuleStep() {}

// Counterpart of CreateControlIDList: both use kMemEditorGui, so a list made here is released
// under the label it was allocated with.
void DeleteControlList(ControlIDList* list)
{
    ORVEX_DELETE(list, kMemEditorGui);
}

const EngineModuleRegistrar s_Registrar(&RegisterIMGUIModule);

// GUIUtility.BeginGUI, then the behaviour's OnGUI on its script instance.
class ScriptOnGUIBody : public GUIPassBody
{
public:
    ScriptOnGUIBody(ScriptingObjectPtr instance, ScriptingMethodPtr onGUI, int mode, int instanceID, int layoutFlag)
        : m_Instance(instance), m_OnGUI(onGUI), m_Mode(mode), m_InstanceID(instanceID), m_LayoutFlag(layoutFlag)
    {
    }
    bool Run(ScriptingExceptionPtr* exception) override
    {
        // When BeginGUI throws, OnGUI is skipped and the exception is left in the out parameter
        // for the pass to handle.
        if (!InvokeBeginGUI(m_Mode, m_InstanceID, m_LayoutFlag, exception))
            return false;
        ScriptingInvocationNoArgs invocation(m_OnGUI);
        invocation.target = m_Instance;
        // Logging is off because the exception is returned to the caller, which decides what
        // becomes of it.
        invocation.logException = false;
        invocation.Invoke(exception);
        return *exception == nullptr;
    }

private:
    ScriptingObjectPtr m_Instance;
    ScriptingMethodPtr m_OnGUI;
    int m_Mode;
    int m_InstanceID;
    int m_LayoutFlag;
};
} // namespace IMGUIModuleDetail

Kestro::Class* IMGUIModule::GetGUIStyleClass()
{
    return GetGUIStyleScriptClass();
}

bool IMGUIModule::CallOnGUI(int displayIndex, ControlIDList& controlList, int layoutFlag, int mode,
                            Kestro::Method* onGUI, SInt32 instanceID)
{
    MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(DereferenceInstanceID(instanceID));
    // The ID may no longer lead to a behaviour, or its script instance may be gone; false then
    // means that no pass was run.
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || onGUI == nullptr)
        return false;
    IMGUIModuleDetail::ScriptOnGUIBody body(behaviour->GetInstance(), onGUI, mode, instanceID, layoutFlag);
    return RunOnGUIPass(displayIndex, controlList, layoutFlag, mode, instanceID, body);
}

void IMGUIModule::AddGUIObject(IMGUIObjectNode& node)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->AddGUIObject(node);
}

UInt32 IMGUIModule::GetGUITargetDisplays(Kestro::Class* scriptClass)
{
    return UInt32(GetGUITargetDisplaysOfClass(scriptClass));
}

ControlIDList* IMGUIModule::CreateControlIDList()
{
    return ORVEX_NEW(ControlIDList, kMemEditorGui)();
}

void IMGUIModuleStart()
{
    using namespace IMGUIModuleDetail;
    // A second start is a no-op, so the existing module object and manager are kept.
    if (s_Module != nullptr)
        return;
    SetGUIControlListDeleter(&DeleteControlList);
    s_Module = ORVEX_NEW(IMGUIModule, kMemEditorGui)();
    SetIIMGUI(s_Module);
    GUIManager::Create();
}

void IMGUIModuleShutdown()
{
    using namespace IMGUIModuleDetail;
    if (s_Module == nullptr)
        return;
    // The manager goes while the module object is still published; the interface is cleared last.
    GUIManager::Destroy();
    ORVEX_DELETE(s_Module, kMemEditorGui);
    s_Module = nullptr;
    SetIIMGUI(nullptr);
}

void RegisterIMGUIModule()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    modules.initialize.Register(&IMGUIModuleStart);
    modules.unused.Register(&IMGUIModuleDetail::NoModuleStep);
    modules.cleanup.Register(&IMGUIModuleShutdown);
}
