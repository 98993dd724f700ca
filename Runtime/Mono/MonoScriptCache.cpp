/*
 * Builds, for a script class, a cache of its kind and of the methods that receive engine messages,
 * and shares it through the scripting manager. GetOrCreateMonoScriptCache looks a cache up by a
 * hash of the class's full name and builds one on a miss. Building classifies the class, finds
 * methods by name for the fixed slots and then for the registered messages, and leaves out those
 * whose signature does not fit. A build reads the name and checker tables as they are at that
 * moment, so later changes to them do not reach existing caches.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include "Platform/Kestro/Image.h"
#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"

#include <string>

namespace mono_script_cache_detail
{
// The manager finds caches by hashes made with this seed, so lookup and build have to use the same
// one.
constexpr UInt32 kNameHashSeed = 0xD00DD00Du;
// The mode of the refusals: error entries about how a script class declares its messages.
constexpr UInt32 kScriptDeclarationErrorMode = 0x804;

// Indexed by slot. A null entry leaves the slot to the general rules in FindSlotMethod: no
// parameters and, outside the Start and Main slots, no coroutine.
ScriptMessageChecker s_Checkers[kScriptMessageCount];
// Indexed by slot, so the order has to follow the slot constants. Start and Main each stand twice,
// for an ordinary and a coroutine slot. Both lookups find the same method, and FindSlotMethod
// decides which of the slots keep it.
const char* s_Names[kScriptMessageCount] = {"Update",
                                            "LateUpdate",
                                            "FixedUpdate",
                                            "Awake",
                                            "Start",
                                            "Main",
                                            "OnRenderObject",
                                            "OnEnable",
                                            "OnDisable",
                                            "OnDisableINTERNAL",
                                            "Start",
                                            "Main",
                                            "OnRenderImage",
                                            "OnDrawGizmos",
                                            "OnGUI",
                                            "OnValidate",
                                            "OnSerializeNetworkView",
                                            "OnNetworkInstantiate",
                                            "OnDestroy",
                                            "OnAudioFilterRead",
                                            "OnDidApplyAnimationProperties"};
std::atomic<RPCMethodRegistrationCallback> s_RPCCallback{nullptr};

ScriptingClassPtr EngineClass(const char* name)
{
    return GetScriptingClass("OrvexEngine.dll", "OrvexEngine", name);
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetParamType(method, index));
}

// Refusals name the behaviour as the entry's object and the scripting manager as its identifier.
void LogScriptError(const std::string& message, Object* behaviour)
{
    // Either object may be absent; its ID is then logged as 0.
    ScriptingManager* manager = PeekScriptingManager();
    LogEntryToConsole(message.c_str(), 0, __FILE__, __LINE__, kScriptDeclarationErrorMode,
                      behaviour != nullptr ? behaviour->GetInstanceID() : 0,
                      manager != nullptr ? manager->GetInstanceID() : 0);
}

ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* behaviour)
{
    ScriptingClassPtr renderTexture = GetCoreModuleClassList().renderTexture;
    return CheckScriptMessageSignature(method, klass, {renderTexture, renderTexture}, behaviour) ? method : nullptr;
}

ScriptingMethodPtr CheckSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* behaviour)
{
    const CoreModuleClassList& classes = GetCoreModuleClassList();
    // The method may take the stream alone or the stream and the message info. Any count other
    // than 1 is checked against the longer form, so a method with no parameters is refused with
    // the error that asks for exactly 2.
    const bool fits =
        ScriptingMethodGetParamCount(method) == 1
            ? CheckScriptMessageSignature(method, klass, {classes.bitStream}, behaviour)
            : CheckScriptMessageSignature(method, klass, {classes.bitStream, classes.networkMessageInfo}, behaviour);
    return fits ? method : nullptr;
}

ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* behaviour)
{
    return CheckScriptMessageSignature(method, klass, {GetCoreModuleClassList().networkMessageInfo}, behaviour)
               ? method
               : nullptr;
}

ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* behaviour)
{
    ScriptingClassPtr single = Kestro::FindCoreClass("System", "Single");
    // The expected class is a one-dimensional array of Single. If Single is not found, the
    // expected class is null, and the signature check then accepts only System.Object in that
    // place.
    ScriptingClassPtr floatArray = single != nullptr ? ScriptingArrayClassGet(single, 1) : nullptr;
    return CheckScriptMessageSignature(method, klass, {floatArray, Kestro::FindCoreClass("System", "Int32")}, behaviour)
               ? method
               : nullptr;
}

// The variable exists to run the lambda during static initialization. The table is
// zero-initialized before that, so slots not set here start out null.
const bool s_FixedCheckersSet = [] {
    s_Checkers[kScriptMessageRenderImage] = &CheckRenderImage;
    s_Checkers[kScriptMessageSerializeNetworkView] = &CheckSerializeNetworkView;
    s_Checkers[kScriptMessageNetworkInstantiate] = &CheckNetworkInstantiate;
    s_Checkers[kScriptMessageAudioFilterRead] = &CheckAudioFilterRead;
    return true;
}();

// Only a return type that is exactly IEnumerator makes a coroutine; a method declared to return a
// class that implements it counts as an ordinary method.
bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingTypePtr returnType = ScriptingMethodGetReturnType(method);
    return returnType != nullptr &&
           ScriptingClassFromType(returnType) == Kestro::FindCoreClass("System.Collections", "IEnumerator");
}

// The method of a fixed or module slot, or null when the class has none that fits.
ScriptingMethodPtr FindSlotMethod(int slot, ScriptingMethodPtr method, ScriptingClassPtr klass, Object* behaviour)
{
    // A checker decides alone: the parameter and coroutine rules below are not applied to its
    // slot.
    if (ScriptMessageChecker checker = s_Checkers[slot])
        return checker(method, klass, behaviour);
    const char* className = ScriptingClassGetName(klass);
    if (ScriptingMethodGetParamCount(method) != 0)
    {
        LogScriptError(FormatString("Script error (%s): %s() can not take parameters.", className, s_Names[slot]),
                       behaviour);
        return nullptr;
    }
    // An ordinary method is kept in whichever slot asks for it, so a Start that returns void fills
    // both the ordinary and the coroutine Start slot.
    if (!ReturnsEnumerator(method))
        return method;
    if (slot == kScriptMessageCoroutineStart || slot == kScriptMessageCoroutineMain)
        return method;
    // A Start or Main coroutine runs through its coroutine slot only.
    if (slot == kScriptMessageStart || slot == kScriptMessageMain)
        return nullptr;
    LogScriptError(FormatString("Script error (%s): %s() can not be a coroutine.", className, s_Names[slot]),
                   behaviour);
    return nullptr;
}

// The expected type's name in a refusal: the message's parameter class, or the engine class of its
// parameter ID; empty when it has neither.
std::string ExpectedParameterName(const MessageDescriptor& message)
{
    if (message.parameterClassName != nullptr)
        return message.parameterClassName;
    // Positive values below kIntMessageParameter are engine class IDs; the values from there on
    // stand for other parameter kinds and have no engine class name to give.
    if (message.parameterType > 0 && message.parameterType < kIntMessageParameter)
    {
        if (const char* name = ClassIDToString(message.parameterType))
            return name;
    }
    return std::string();
}

// Tests the broad matches first. The scripting manager is needed only for the last step, which
// compares class IDs, so a parameter of type System.Object is accepted even without a manager.
bool AcceptsMessageParameter(const MessageDescriptor& message, ScriptingClassPtr parameter)
{
    if (parameter == nullptr)
        return false;
    if (parameter == Kestro::FindCoreClass("System", "Object"))
        return true;
    // The named class has to match exactly; a base or derived class of it falls through to the
    // tests below.
    if (message.parameterClassName != nullptr && parameter == EngineClass(message.parameterClassName))
        return true;
    if (message.parameterType == kScriptObjectMessageParameter)
        return true;
    ScriptingManager* manager = PeekScriptingManager();
    if (manager == nullptr)
        return false;
    const int classID = manager->GetClassIDForClass(parameter);
    // The basic kinds must be equal, so an Int32 parameter does not fit a message that sends a
    // Single.
    if (message.parameterType >= kIntMessageParameter)
        return classID == message.parameterType;
    // A class that is not bound has the ID -1 and must not reach the inheritance test.
    return classID >= 0 && IsDerivedFromClassID(classID, message.parameterType);
}

// The method of a registered message, or null when the class has none that fits.
ScriptingMethodPtr FindRegisteredMessageMethod(const MessageDescriptor& message, ScriptingMethodPtr method,
                                               Object* behaviour)
{
    const int parameterCount = ScriptingMethodGetParamCount(method);
    // A method without parameters fits each message, also one that carries a value; the method
    // just doesn't receive it.
    if (parameterCount == 0)
        return method;
    std::string reason;
    if (parameterCount >= 2)
        reason = "The message must have 0 or 1 parameters.\n";
    else if (message.parameterType == kNoMessageParameter)
        reason = "The message may not have any parameters.\n";
    else if (!AcceptsMessageParameter(message, ParameterClass(method, 0)))
        reason = "This message parameter has to be of type: " + ExpectedParameterName(message) + "\n";
    else
        return method;
    LogScriptError(std::string("Script error: ") + message.name + "\n" + reason + "The message will be ignored.",
                   behaviour);
    return nullptr;
}

// The order of the tests matters, since the first that holds gives the kind. Interfaces are marked
// abstract in .NET metadata too, so they are tested before abstract classes, and a generic class
// derived from MonoBehaviour is reported as generic, not as a behaviour.
int KindOfClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptKindMissing;
    if (ScriptingClassIsInterface(klass))
        return kScriptKindInterface;
    if (ScriptingClassIsAbstract(klass))
        return kScriptKindAbstract;
    if (ScriptingClassIsGeneric(klass))
        return kScriptKindGeneric;
    const CoreModuleClassList& classes = GetCoreModuleClassList();
    if (classes.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, classes.monoBehaviour))
        return kScriptKindBehaviour;
    if (classes.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, classes.scriptableObject))
        return kScriptKindScriptableObject;
    return kScriptKindNotDerived;
}

// Passes the names of the instance methods that carry the RPC attribute to the callback, from the
// class up through its bases. A name that carries the attribute on two levels is passed twice, so
// the callback has to accept repeats.
void RegisterRPCMethods(ScriptingClassPtr klass)
{
    RPCMethodRegistrationCallback callback = s_RPCCallback.load(std::memory_order_acquire);
    ScriptingClassPtr rpc = GetCoreModuleClassList().rpc;
    if (callback == nullptr || rpc == nullptr)
        return;
    ScriptingClassPtr engineObject = GetCoreModuleClassList().object;
    std::vector<ScriptingMethodPtr> methods;
    for (ScriptingClassPtr level = klass; level != nullptr; level = ScriptingClassGetParent(level))
    {
        methods.clear();
        ScriptingClassGetMethods(level, methods);
        for (ScriptingMethodPtr method : methods)
        {
            if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, rpc))
                callback(ScriptingMethodGetName(method));
        }
        // Tested after the methods of the level were visited, so the engine's Object class is
        // still included and its bases are not. If that class is not known, the walk goes on to
        // the root.
        if (level == engineObject)
            break;
    }
}

// The field command set is released first, because its pointer is stored in the cache that is
// deleted next.
void FreeCache(MonoScriptCache* cache)
{
    ReleaseScriptFieldCommandSet(cache->fieldCommands.load(std::memory_order_acquire));
    ORVEX_DELETE(cache, kMemScriptManager);
}
} // namespace mono_script_cache_detail

// Counts the reference and then makes the cache known to the manager, if there is one, so that
// later lookups by name hash can find it.
void MonoScriptCache::AddRef()
{
    referenceCount.fetch_add(1, std::memory_order_relaxed);
    if (ScriptingManager* manager = PeekScriptingManager())
        manager->RegisterCache(this);
}

void MonoScriptCache::Release()
{
    // The manager gets the first chance, as it may hold the cache in its table. When it reports
    // that it has handled the release, the cache may already be gone and must not be touched. The
    // count below is used only when there is no manager or it declines.
    if (ScriptingManager* manager = PeekScriptingManager(); manager != nullptr && manager->ReleaseCacheReference(this))
        return;
    // The value returned is the count before the subtraction, so 1 means this was the last
    // reference. The acquire-release order makes other threads' earlier writes visible before the
    // cache is freed.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        mono_script_cache_detail::FreeCache(this);
}

// Gives "assembly:namespace:class", with nested classes joined by "+". For a class Inner inside
// Outer, in namespace Play of assembly Game, the name starts as "Inner", becomes "Outer+Inner" in
// the loop, and the result is "Game:Play:Outer+Inner".
CoreString MonoScriptCacheFullName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return CoreString("ClassNotFound");
    CoreString name = ScriptingClassGetName(klass);
    ScriptingClassPtr outermost = klass;
    for (ScriptingClassPtr outer = ScriptingClassGetDeclaringClass(klass); outer != nullptr;
         outer = ScriptingClassGetDeclaringClass(outer))
    {
        name.insert(0, CoreString(ScriptingClassGetName(outer)) + "+");
        outermost = outer;
    }
    // The namespace is read from the outermost class, since a nested class has none of its own in
    // .NET metadata.
    return CoreString(ScriptingClassGetAssemblyName(klass)) + ":" + ScriptingClassGetNamespace(outermost) + ":" + name;
}

// This is the key under which caches are shared. A null class hashes the fixed text
// "ClassNotFound", so all missing scripts come to the same key.
UInt32 MonoScriptCacheNameHash(ScriptingClassPtr klass)
{
    const CoreString name = MonoScriptCacheFullName(klass);
    return MurmurHash2A(name.data(), name.size(), mono_script_cache_detail::kNameHashSeed);
}

// Makes a new cache on each call and does not register it; the caller does the sharing. The
// behaviour serves only as the object named in logged errors.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* behaviour)
{
    using namespace mono_script_cache_detail;
    MonoScriptCache* cache = ORVEX_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = klass;
    cache->nameHash = MonoScriptCacheNameHash(klass);
    cache->kind = KindOfClass(klass);
    // These kinds return with an empty method list, so code that indexes the list has to check its
    // size or the kind first. Abstract, interface and generic classes do get their methods filled
    // in.
    if (cache->kind == kScriptKindMissing || cache->kind == kScriptKindNotDerived)
        return cache;

    const MessageRegistry* registry = GetMessageRegistry();
    const int registeredCount = registry != nullptr ? registry->GetMessageCount() : 0;
    // The fixed slots come first and the registered messages follow by ID: message 3 is stored at
    // kScriptMessageCount + 3. Entries start as null, which means that the class does not handle
    // the message.
    cache->methods.resize(size_t(kScriptMessageCount + registeredCount), nullptr);
    // The most derived instance method of each name wins.
    auto findMethod = [klass](const char* name) {
        // The search does not select by parameters, so a method with an unsuitable signature is
        // still found and can be reported instead of being silently ignored.
        return FindMethodInClass(klass, name, -1, kScriptingMethodInstanceOnly);
    };
    for (int slot = 0; slot < kScriptMessageCount; ++slot)
    {
        // RegisterScriptMessageChecker accepts a null name, which switches the slot off.
        if (s_Names[slot] == nullptr)
            continue;
        if (ScriptingMethodPtr method = findMethod(s_Names[slot]))
            cache->methods[size_t(slot)] = FindSlotMethod(slot, method, klass, behaviour);
    }
    for (int messageID = 0; messageID < registeredCount; ++messageID)
    {
        const MessageDescriptor& message = registry->GetDescriptor(messageID);
        // Messages that are not sent to scripts keep their null entry, so the index of the others
        // still follows from their ID.
        if ((message.options & kMessageSendToScripts) == 0)
            continue;
        if (ScriptingMethodPtr method = findMethod(message.name))
            cache->methods[size_t(kScriptMessageCount + messageID)] =
                FindRegisteredMessageMethod(message, method, behaviour);
    }
    // RPC names are reported only here, once per build and not once per script that shares the
    // cache.
    RegisterRPCMethods(klass);

    const CoreModuleClassList& classes = GetCoreModuleClassList();
    // An entry of the class list can be null when the class was not found; both flags are then
    // false.
    cache->isStateMachineBehaviour =
        classes.stateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, classes.stateMachineBehaviour);
    cache->sharedBetweenAnimators = classes.sharedBetweenAnimatorsAttribute != nullptr &&
                                    ScriptingClassHasAttribute(klass, classes.sharedBetweenAnimatorsAttribute);
    return cache;
}

MonoScriptCache* GetOrCreateMonoScriptCache(ScriptingClassPtr klass, Object* behaviour)
{
    ScriptingManager* manager = PeekScriptingManager();
    // Without a manager nothing is shared, and each call builds a cache of its own.
    if (manager == nullptr)
        return BuildMonoScriptCache(klass, behaviour);
    if (MonoScriptCache* shared = manager->AcquireCache(MonoScriptCacheNameHash(klass)))
        return shared;
    // Built outside the manager's lock (it logs); a cache another thread registered meanwhile wins.
    MonoScriptCache* built = BuildMonoScriptCache(klass, behaviour);
    MonoScriptCache* shared = manager->AcquireOrRegisterCache(built);
    // The cache that lost the race was never registered, so it is freed directly; going through
    // Release would involve the manager. Both threads have run the build by then, so a refusal may
    // be logged twice.
    if (shared != built)
        mono_script_cache_detail::FreeCache(built);
    return shared;
}

// Answers null for a slot outside the table as well as for a slot that has no name.
const char* GetScriptMessageName(int slot)
{
    return slot >= 0 && slot < kScriptMessageCount ? mono_script_cache_detail::s_Names[slot] : nullptr;
}

// Only the module slots can be changed, which protects the fixed ones. The name is stored as a
// pointer, so the text has to outlive its use in the table. A null checker puts the slot under the
// general rules.
bool RegisterScriptMessageChecker(int slot, ScriptMessageChecker checker, const char* name)
{
    if (slot < kScriptMessageFirstModuleSlot || slot >= kScriptMessageCount)
    {
        ErrorString(FormatString("Script message slot %d is not one of the module slots %d to %d.", slot,
                                 int(kScriptMessageFirstModuleSlot), int(kScriptMessageCount) - 1));
        return false;
    }
    mono_script_cache_detail::s_Checkers[slot] = checker;
    mono_script_cache_detail::s_Names[slot] = name;
    return true;
}

// The release store pairs with the acquire load in RegisterRPCMethods, so a thread that sees the
// callback also sees what was written before it was set. Classes whose cache already exists are
// not reported to a new callback.
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback callback)
{
    mono_script_cache_detail::s_RPCCallback.store(callback, std::memory_order_release);
}

// Compares the parameters one by one with the expected classes and logs at most one error. The
// count is tested first, so the loop can read one parameter for each expected class.
bool CheckScriptMessageSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                 std::initializer_list<ScriptingClassPtr> expected, Object* behaviour)
{
    using mono_script_cache_detail::LogScriptError;
    const std::string className = ScriptingClassGetName(klass);
    const std::string methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != int(expected.size()))
    {
        const std::string head = FormatString("Script error (%s): %s.\n", className.c_str(), methodName.c_str());
        LogScriptError(FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(),
                                    int(expected.size()), "The function will be ignored."),
                       behaviour);
        return false;
    }
    ScriptingClassPtr systemObject = Kestro::FindCoreClass("System", "Object");
    bool fits = true;
    std::string names;
    int index = 0;
    // The loop goes on after a mismatch because the error names the whole expected list: classes A
    // and B give "A, B", whichever of them failed.
    for (ScriptingClassPtr expectedClass : expected)
    {
        if (index > 0)
            names += ", ";
        ScriptingClassPtr parameter = mono_script_cache_detail::ParameterClass(method, index++);
        // The test runs from the expected class to the declared one: a parameter declared as a
        // base class of the expected class fits, because it can hold the value, while a more
        // derived one does not. A null expected class fits only System.Object.
        fits = fits && parameter != nullptr &&
               (parameter == systemObject ||
                (expectedClass != nullptr && ScriptingClassIsSubclassOf(expectedClass, parameter)));
        names += expectedClass != nullptr ? ScriptingClassGetName(expectedClass) : "";
    }
    if (!fits)
    {
        LogScriptError(FormatString("Script error(%s): %s.\n", className.c_str(), methodName.c_str()) +
                           "The function parameters have to be of type: " + names + "\nThe function will be ignored.",
                       behaviour);
    }
    return fits;
}

// Gives the text that explains why a script can't be used, and an empty string for kinds that need
// no explanation, such as a behaviour or a scriptable object. The kinds "does not exist" and "not
// initialized" never come from KindOfClass; MonoScript answers the latter while it has no cache.
CoreString GetScriptKindMessage(int kind, const char* className)
{
    // A null or empty name is shown as "Unknown". The text for a missing script does not use the
    // name.
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (kind)
    {
        case kScriptKindMissing: return CoreString("The referenced script on this Behaviour is missing!");
        case kScriptKindGeneric:
            format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
            break;
        case kScriptKindInterface:
            format = "The class named '%s' is an interface. The script can't be an interface!";
            break;
        case kScriptKindAbstract:
            format = "The class named '%s' is abstract. The script class can't be abstract!";
            break;
        case kScriptKindDoesNotExist: format = "The class named '%s' does not exist!"; break;
        case kScriptKindNotDerived:
            format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
            break;
        case kScriptKindNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
        default: return CoreString();
    }
    return CoreString(FormatString(format, name).c_str());
}
