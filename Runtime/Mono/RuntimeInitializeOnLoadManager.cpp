/*
 * Runs listed static script methods around a scene's PostLoad. The two scene callbacks, hooked
 * into the global callbacks when the class is initialised, filter by load mode, fetch the manager
 * from its slot and call ExecuteMethods, which hands the engine list and then the game list to
 * ExecuteMethodOrder. A list entry is an index into the method table, whose entry leads to a class
 * entry and from there to the assembly and namespace names. That chain is checked against the
 * table sizes before it is followed, because the numbers come from serialized data and a script
 * method may change the tables between two entries.
 */
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_CLASS(RuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManager,
                      &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                      &RuntimeInitializeOnLoadManager::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(RuntimeInitializeOnLoadManager)

namespace runtime_initialize_on_load_detail
{
// The scene integration's load mode of the player's first scene, and the one other mode that runs
// the lists.
constexpr int kLoadModeFirstScene = 2;
constexpr int kLoadModeRunsInitializers = 4;

// Compared by equality, not as a range: mode 3 lies between the two accepted values and is
// refused.
bool LoadModeRunsInitializers(int loadMode)
{
    return loadMode == kLoadModeFirstScene || loadMode == kLoadModeRunsInitializers;
}

// The scene callbacks: the manager of slot 19 runs its lists of the moment for the load modes that
// run them.
void ExecuteMethodsForLoadMode(int loadMode, bool before)
{
    if (!LoadModeRunsInitializers(loadMode))
        return;
    // Looked up on each call instead of being kept, so a manager destroyed between the "before"
    // and the "after" moment is no longer found.
    if (auto* manager =
            CastObjectTo<RuntimeInitializeOnLoadManager>(PeekManagerTable(kRuntimeInitializeOnLoadManagerSlot)))
        manager->ExecuteMethods(before);
}

template<typename T>
bool IsIndexIn(SInt32 index, const dynamic_array<T>& table)
{
    // A table of 4 entries accepts 0 to 3 and refuses -1 and 4; an empty table refuses every
    // index.
    return index >= 0 && size_t(index) < table.size();
}

// The method entry, its class entry and the class entry's names are all inside their tables.
bool EntryLiesInTables(const RuntimeInitializeOnLoadManager& manager, SInt32 index)
{
    if (!IsIndexIn(index, manager.m_ClassMethodInfos))
        return false;
    // Readable only after the check above; the class index comes from the same data, so it gets
    // its own check before it is used.
    const SInt32 classIndex = manager.m_ClassMethodInfos[size_t(index)].m_ClassIndex;
    if (!IsIndexIn(classIndex, manager.m_ClassInfos))
        return false;
    const RuntimeInitializeOnLoadManager::ClassInfo& classInfo = manager.m_ClassInfos[size_t(classIndex)];
    return IsIndexIn(classInfo.m_AssemblyNameIndex, manager.m_AssemblyNames) &&
           IsIndexIn(classInfo.m_NamespaceIndex, manager.m_NamespaceNames);
}

// Only what the attribute marks as an initialise-on-load method may run.
bool MayRunAtLoad(ScriptingMethodPtr method)
{
    // When the attribute class cannot be found no method qualifies, so a missing engine assembly
    // means that nothing runs rather than everything.
    ScriptingClassPtr attribute =
        GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "RuntimeInitializeOnLoadMethodAttribute");
    return !ScriptingMethodIsInstance(method) && ScriptingMethodGetParamCount(method) == 0 && attribute != nullptr &&
           ScriptingMethodHasAttribute(method, attribute);
}
} // namespace runtime_initialize_on_load_detail

// All tables start empty, so a manager that has read no data runs nothing.
RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label)
    : GlobalGameManager(label), m_AssemblyNames(kMemManager), m_NamespaceNames(kMemManager), m_ClassInfos(kMemManager),
      m_ClassMethodInfos(kMemManager), m_BeforeOrvexMethodExecutionOrders(kMemManager),
      m_AfterOrvexMethodExecutionOrders(kMemManager), m_BeforeMethodExecutionOrders(kMemManager),
      m_AfterMethodExecutionOrders(kMemManager)
{
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    GetGlobalCallbacks().beforeScenePostLoad.Register(&BeforeScenePostLoadCallback);
    GetGlobalCallbacks().afterScenePostLoad.Register(&AfterScenePostLoadCallback);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    // The same function pointers as in InitializeClass, so that no scene callback into this class
    // stays registered after its cleanup.
    GetGlobalCallbacks().beforeScenePostLoad.Unregister(&BeforeScenePostLoadCallback);
    GetGlobalCallbacks().afterScenePostLoad.Unregister(&AfterScenePostLoadCallback);
}

void RuntimeInitializeOnLoadManager::BeforeScenePostLoadCallback(int, PostLoadQueue&, int loadMode)
{
    runtime_initialize_on_load_detail::ExecuteMethodsForLoadMode(loadMode, true);
}

void RuntimeInitializeOnLoadManager::AfterScenePostLoadCallback(int, PostLoadQueue&, int loadMode)
{
    runtime_initialize_on_load_detail::ExecuteMethodsForLoadMode(loadMode, false);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(bool before)
{
    // Copies: a method may change the tables it is listed in.
    const MethodOrder engineOrder(before ? m_BeforeOrvexMethodExecutionOrders : m_AfterOrvexMethodExecutionOrders);
    ExecuteMethodOrder(engineOrder);
    // Copied only after the engine list has run, so changes an engine method made to the game list
    // still count.
    const MethodOrder gameOrder(before ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders);
    ExecuteMethodOrder(gameOrder);
}

void RuntimeInitializeOnLoadManager::ExecuteMethodOrder(const MethodOrder& order)
{
    using namespace runtime_initialize_on_load_detail;
    for (SInt32 index : order)
    {
        // Checked for each entry just before its use, not once for the whole list: an earlier
        // method may have shrunk the tables.
        if (!EntryLiesInTables(*this, index))
        {
            ErrorString(FormatString(
                "RuntimeInitializeOnLoadManager: method entry %d lies outside its tables and is skipped.", index));
            continue;
        }
        // These references point into tables the invoked method may reallocate. They are taken
        // afresh for each entry and not touched after Invoke.
        const ClassMethodInfo& methodInfo = m_ClassMethodInfos[size_t(index)];
        const ClassInfo& classInfo = m_ClassInfos[size_t(methodInfo.m_ClassIndex)];
        const CoreString& assemblyName = m_AssemblyNames[size_t(classInfo.m_AssemblyNameIndex)];
        const CoreString& namespaceName = m_NamespaceNames[size_t(classInfo.m_NamespaceIndex)];

        ScriptingClassPtr klass =
            GetScriptingClass(assemblyName.c_str(), namespaceName.c_str(), classInfo.m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodInClass(klass, methodInfo.m_MethodName.c_str());
        if (method == nullptr)
            continue;
        if (!MayRunAtLoad(method))
        {
            ErrorString(FormatString("%s.%s is not run at load: only static methods without parameters marked with "
                                     "RuntimeInitializeOnLoadMethodAttribute are.",
                                     classInfo.m_ClassName.c_str(), methodInfo.m_MethodName.c_str()));
            continue;
        }
        ScriptingInvocationNoArgs invocation(method);
        invocation.Invoke(nullptr);
    }
}
