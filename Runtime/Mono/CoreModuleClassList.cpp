/*
 * Finds the engine assembly's script classes and methods by name and keeps their handles in one
 * heap record behind an atomic pointer. Registered callbacks rebuild that record when script
 * assemblies load, while the getter builds one on demand if none exists. A build fills a new
 * record completely before it frees the old one and publishes the new.
 */
#include "Runtime/Mono/CoreModuleClassList.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLookups.h"

#include <atomic>
#include <mutex>

namespace core_module_class_list_detail
{
constexpr const char kEngineAssembly[] = "OrvexEngine.dll";

std::atomic<CoreModuleClassList*> s_List{nullptr};
std::mutex s_BuildMutex;

// Built whenever the script assemblies load, on the main thread, so that what is missing is
// reported there (a first use inside a log entry could not log).
const bool s_CallbacksRegistered =
    RegisterScriptingClassCacheCallbacks(&BuildCoreModuleClassList, &FreeCoreModuleClassList);
} // namespace core_module_class_list_detail

const CoreModuleClassList& GetCoreModuleClassList()
{
    using namespace core_module_class_list_detail;
    // The acquire load pairs with the release store in the build, so a reader that sees the
    // pointer also sees the filled handles.
    if (CoreModuleClassList* list = s_List.load(std::memory_order_acquire))
        return *list;
    std::lock_guard<std::mutex> lock(s_BuildMutex);
    // Checked again under the lock: a thread that waited here must not build a second time, since
    // that would free the record the first thread has already returned.
    if (s_List.load(std::memory_order_relaxed) == nullptr)
        BuildCoreModuleClassList();
    return *s_List.load(std::memory_order_relaxed);
}

void BuildCoreModuleClassList()
{
    using namespace core_module_class_list_detail;
    CoreModuleClassList* list = ORVEX_NEW_ALIGNED(CoreModuleClassList, kMemScriptManager, 16)();
    // The required classes first, then the optional ones, then the methods.
#define ORVEX_LOOK_UP_REQUIRED_CLASS(field, namespaceName, className, lookup, ...) \
    ORVEX_WHEN_LOOKUP(lookup, Required,                                            \
                      list->field = GetScriptingClassOrError(kEngineAssembly, namespaceName, className);)
#define ORVEX_LOOK_UP_OPTIONAL_CLASS(field, namespaceName, className, lookup, ...) \
    ORVEX_WHEN_LOOKUP(lookup, Optional, list->field = GetScriptingClass(kEngineAssembly, namespaceName, className);)
// Must stay a single statement, because the optional-face macro below places it under an if
// without braces.
#define ORVEX_LOOK_UP_METHOD(field, owner, methodName, parameters)                                        \
    list->field = GetScriptingMethodOrError(kEngineAssembly, EngineScriptClassNames::owner.namespaceName, \
                                            EngineScriptClassNames::owner.className, methodName);
    ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_LOOK_UP_REQUIRED_CLASS, ORVEX_LOOK_UP_REQUIRED_CLASS)
    ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_LOOK_UP_OPTIONAL_CLASS, ORVEX_LOOK_UP_OPTIONAL_CLASS)
    ORVEX_ENGINE_SCRIPT_METHODS(ORVEX_LOOK_UP_METHOD)
    // The methods of a face the program may leave out, when its class is there.
#define ORVEX_LOOK_UP_OPTIONAL_FACE_METHOD(field, owner, methodName, parameters) \
    if (list->owner != nullptr)                                                  \
    ORVEX_LOOK_UP_METHOD(field, owner, methodName, parameters)
    ORVEX_OPTIONAL_FACE_SCRIPT_METHODS(ORVEX_LOOK_UP_OPTIONAL_FACE_METHOD)
#undef ORVEX_LOOK_UP_OPTIONAL_FACE_METHOD
#undef ORVEX_LOOK_UP_REQUIRED_CLASS
#undef ORVEX_LOOK_UP_OPTIONAL_CLASS
#undef ORVEX_LOOK_UP_METHOD
    FreeCoreModuleClassList();
    s_List.store(list, std::memory_order_release);
}

void FreeCoreModuleClassList()
{
    // Empties the pointer before deleting, so a later load cannot return the freed record.
    // References obtained earlier end here, so don't keep one across a reload. The first build
    // arrives with null.
    CoreModuleClassList* list = core_module_class_list_detail::s_List.exchange(nullptr, std::memory_order_acq_rel);
    ORVEX_DELETE(list, kMemScriptManager);
}
