/*
 * Runs script components and scriptable objects: binds a managed instance of the script's class to
 * the native object, transfers its fields, and delivers lifecycle, registry and coroutine calls to
 * it. RebuildMonoInstance is where the instance and its class's MonoScriptCache are made, and the
 * cache then supplies message methods by slot. AddToManager joins the update, render, audio and
 * GUI lists and wakes the instance; RemoveFromManager undoes this. Script code can destroy or
 * rebind the behaviour during a call, so methods keep the instance ID and ask IsStillBound before
 * going on. PrepareForDestroy lets go of the lists, coroutines and cache.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include "Platform/Kestro/KestroTypes.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/TransferScriptFields.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cstdlib>
#include <cstring>

ORVEX_IMPLEMENT_CLASS(MonoBehaviour, MonoBehaviour, &MonoBehaviour::InitializeClass, nullptr, nullptr)

namespace mono_behaviour_detail
{
// The script asset of the reference: during a file load among the loaded and loading objects
// only (a load must not start another), otherwise dereferenced.
MonoScript* FindScript(PPtr<MonoScript> script, UInt32 transferFlags)
{
    if (script.IsNull())
        return nullptr;
    // Both flags are needed to count as loading. A call with flags 0, as SetScript makes,
    // therefore takes the dereferencing path.
    const bool loading = (transferFlags & kReadWriteFromSerializedFile) && (transferFlags & kLoadByInstanceID);
    return CastObjectTo<MonoScript>(ResolveInstanceIDForTransfer(script.GetInstanceID(), loading));
}
} // namespace mono_behaviour_detail

MonoBehaviour::MonoBehaviour(MemoryLabel label)
    : Behaviour(label), m_ScriptCache(nullptr), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

// The control list outlives leaving and rejoining the GUI list, so it is freed here and not in
// RemoveFromManager.
MonoBehaviour::~MonoBehaviour()
{
    m_GUINode.RemoveFromList();
    DestroyGUIControlList(m_GUIControlList);
    m_GUIControlList = nullptr;
}

bool MonoBehaviour::GUIReceiver::CallGUI(int layoutFlag, int mode, int displayIndex)
{
    return m_Owner.DoGUI(layoutFlag, mode, displayIndex);
}

ControlIDList& MonoBehaviour::GUIReceiver::GetGUIControlList()
{
    if (m_Owner.m_GUIControlList == nullptr)
    {
        IIMGUI* imgui = GetIIMGUI();
        m_Owner.m_GUIControlList = imgui != nullptr ? imgui->CreateControlIDList() : nullptr;
    }
    return *m_Owner.m_GUIControlList;
}

// Runs the script's OnGUI for one display and returns what the IMGUI module reports. It returns
// false without calling the script when the module, the instance, the method or the control list
// is absent, or when Start ended the behaviour.
bool MonoBehaviour::DoGUI(int layoutFlag, int mode, int displayIndex)
{
    IIMGUI* imgui = GetIIMGUI();
    ScriptingMethodPtr onGUI = GetInstance() != nullptr ? GetMessageMethod(kScriptMessageGUI) : nullptr;
    if (imgui == nullptr || onGUI == nullptr)
        return false;
    const SInt32 instanceID = GetInstanceID();
    // A GUI event can come before the first update, so Start is run from here if nothing has run
    // it yet. Start may destroy the behaviour, and then not even m_GUIControlList may be read.
    if (!m_DidStart)
    {
        CallStartIfNeeded();
        if (!IsStillBound(instanceID))
            return false;
    }
    if (m_GUIControlList == nullptr)
        m_GUIControlList = imgui->CreateControlIDList();
    if (m_GUIControlList == nullptr)
        return false;
    return imgui->CallOnGUI(displayIndex, *m_GUIControlList, layoutFlag, mode, onGUI, instanceID);
}

// The native part of the data, the same for every script class. The order of the calls is the
// serialized order, so moving one changes the layout of binary data.
template<typename TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    // A remap visits object references only; the name holds none and is left out.
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Name, "m_Name", kHiddenPartMetaFlag);
        transfer.Align();
    }
}

// Common path of all transfers: native fields first, then the fields of the script class through
// the given function. The order matters on a read, because m_Script has to arrive before it is
// known which class's fields follow. With no instance the script fields are passed over and just
// the native ones are transferred.
template<typename TransferFunction, typename ScriptFields>
void MonoBehaviour::TransferWithScriptFields(TransferFunction& transfer, ScriptFields scriptFields)
{
    // Taken before the transfer overwrites m_Script, so that a changed reference can be told from
    // the same one read again.
    const PPtr<MonoScript> previous = m_Script;
    Transfer(transfer);
    // A read or a remap that writes back may bring another script: its class's fields follow.
    if constexpr (TransferFunction::IsReading())
        BindScriptAfterRead(previous, transfer.GetFlags());
    else if constexpr (TransferFunction::IsRemapping())
    {
        // A remap that only collects references leaves m_Script as it was, and the instance must
        // then stay too.
        if (transfer.IsWritingBack() && m_Script != previous)
            BindScriptAfterRead(previous, transfer.GetFlags());
    }
    if (ScriptingObjectPtr instance = GetInstance())
        scriptFields(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::WriteBinary(BinaryWriteTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsBinaryWrite);
}

void MonoBehaviour::ReadBinary(BinaryReadTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsBinaryRead);
}

void MonoBehaviour::ReadBinarySwapped(SwappedBinaryReadTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsSwappedBinaryRead);
}

void MonoBehaviour::RemapObjectRefs(ObjectRefRemapTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsRemapRefs);
}

// Describes the layout for the instance bound at this moment: a behaviour without one yields a
// tree of the native fields alone.
void MonoBehaviour::BuildTypeTree(TypeTreeBuilder& transfer)
{
    transfer.BeginRoot(ClassIDToString(QueryClassID()), this);
    TransferWithScriptFields(transfer, [](TypeTreeBuilder& builder, ScriptingObjectPtr instance,
                                          ScriptingClassPtr klass, MonoScriptCache* cache) {
        // Script fields inside the instance carry their offsets from it, marked with bit 31.
        builder.SetScriptRange(instance, size_t(ScriptingClassGetInstanceSize(klass)));
        TransferScriptFieldsTypeTree(builder, instance, klass, cache);
    });
    transfer.EndNode();
}

void MonoBehaviour::ReadConverting(ConvertingReadTransfer& transfer)
{
    // Without a matching root there is nothing to convert. The return also skips EndField, which
    // pairs with a BeginRoot that succeeded.
    if (!transfer.BeginRoot(ClassIDToString(QueryClassID())))
        return;
    TransferWithScriptFields(transfer, [](ConvertingReadTransfer& reader, ScriptingObjectPtr instance,
                                          ScriptingClassPtr klass, MonoScriptCache* cache) {
        // Renamed script fields are registered under the script class's name.
        reader.SetCurrentFieldTypeName(ScriptingClassGetName(klass));
        TransferScriptFieldsConvertingRead(reader, instance, klass, cache);
    });
    transfer.EndField();
}

// An attached behaviour goes by its game object's name; m_Name serves objects that have no game
// object, such as scriptable objects. SetName makes the same choice, so a name set is the name
// read back.
const char* MonoBehaviour::GetName() const
{
    if (const Orvex::GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Super::SetName(name);
    else
        m_Name = name;
}

// Takes the behaviour out of everything that could still call it, then gives up its class data.
// The cache goes last because UnlinkListNodes rebuilds the image filter from the cached
// OnRenderImage method; with the cache gone, the filter's two flags would come out false.
void MonoBehaviour::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    UnlinkListNodes();
    if (m_AudioCustomFilter != nullptr)
    {
        // The audio module made the filter, so it also destroys it. The pointer is cleared even if
        // the module is no longer there.
        if (IAudio* audio = GetIAudio())
            audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
        m_AudioCustomFilter = nullptr;
    }
    // No coroutine may outlive its owner.
    StopAllCoroutines();
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

// The class comes from the cache, not from the instance. A class that cannot be instantiated is
// still returned here while GetInstance() is null, and callers test the two separately for that
// reason.
ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

// Points the behaviour at a script asset and swaps the instance if the class differs. Setting the
// same script again is a no-op once an instance exists, but without one it tries again, since the
// class may have become available. RebuildInstance can run script code that destroys the
// behaviour, so nothing follows it.
void MonoBehaviour::SetScript(PPtr<MonoScript> script)
{
    if (script == m_Script && (GetInstance() != nullptr || script.IsNull()))
    {
        CheckMissingScript();
        return;
    }
    m_Script = script;
    MonoScript* asset = mono_behaviour_detail::FindScript(script, 0);
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    // Three outcomes: a different class, or a class still lacking its instance, rebuilds; no class
    // before or after only warns; the same class with a live instance changes nothing. Going from
    // a class to none also counts as different, and drops the old instance.
    if (klass != GetClass() || (klass != nullptr && GetInstance() == nullptr))
        RebuildInstance(klass);
    else if (klass == nullptr)
        CheckMissingScript();
}

// Binds by class instead of by asset. If a script asset stands for the class, SetScript is used so
// that m_Script refers to it and is serialized; otherwise the instance is built from the class and
// m_Script keeps its value.
void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        CheckMissingScript();
        return;
    }
    if (MonoManager* manager = PeekMonoManager())
    {
        if (MonoScript* script = FindMonoScriptForClass(manager->GetScripts(), klass))
        {
            const int kind = script->GetScriptKind();
            // The test relies on the order of the script kind constants: all kinds from
            // kScriptKindBehaviour to kScriptKindOther are accepted.
            if (kind < kScriptKindBehaviour || kind > kScriptKindOther)
                ErrorStringObject(FormatString("Instance of %s couldn't be created. The the script class needs to "
                                               "derive from ScriptableObject.",
                                               ScriptingClassGetName(klass)),
                                  this);
            else if (script->GetClass() != nullptr)
            {
                SetScript(PPtr<MonoScript>(script));
                return;
            }
            else
                ErrorStringObject(FormatString("Instance of %s couldn't be created. All script needs to successfully "
                                               "compile first!",
                                               ScriptingClassGetName(klass)),
                                  this);
        }
    }
    if (klass != GetClass() || GetInstance() == nullptr)
        RebuildInstance(klass);
}

// Warns while playing that the behaviour has no class. The flag set here keeps
// ReportMissingScriptClass from repeating the warning after a load, but this method does not test
// it and warns again on another call.
void MonoBehaviour::CheckMissingScript()
{
    if ((m_ScriptCache == nullptr || m_ScriptCache->klass == nullptr) && IsPlaying())
    {
        const Orvex::GameObject* gameObject = GetGameObjectPtr();
        WarningStringObject(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                         gameObject != nullptr ? gameObject->GetName() : "<null>"),
                            this);
        m_MissingClassReported = true;
    }
}

// The warning given after a load, at most once per behaviour. Unlike CheckMissingScript it needs a
// script reference that is set and a game object, so an intentionally empty reference stays quiet,
// and it adds which class and assembly were looked for.
void MonoBehaviour::ReportMissingScriptClass()
{
    const Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (m_MissingClassReported || m_Script.IsNull() || GetClass() != nullptr || gameObject == nullptr || !IsPlaying())
        return;
    m_MissingClassReported = true;
    std::string message =
        FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!", gameObject->GetName());
    if (const MonoScript* script = mono_behaviour_detail::FindScript(m_Script, 0))
    {
        const CoreString& assembly = script->GetAssemblyName();
        bool assemblyLoaded = false;
        if (const MonoManager* manager = PeekMonoManager())
        {
            const MonoManager::AssemblyNames& names = manager->GetAssemblyNames();
            // A listed assembly name is not enough: the assembly counts as loaded only if it has
            // an image. That decides between "holds no such class" and "was not found", two
            // different things for the user to look into.
            for (size_t i = 0; i < names.size() && !assemblyLoaded; ++i)
                assemblyLoaded = names[i] == assembly && manager->GetAssemblyImage(int(i)) != nullptr;
        }
        message += FormatString(" Its script names the class '%s' of the assembly '%s', %s.",
                                script->GetFullClassName().c_str(), assembly.c_str(),
                                assemblyLoaded ? "which holds no such class" : "which was not found");
    }
    WarningStringObject(message, this);
}

// Swaps the instance of a behaviour that may already be running. RemoveFromManager must come
// first, while the old instance and cache can still receive the disable messages and name the
// lists to leave.
void MonoBehaviour::RebuildInstance(ScriptingClassPtr klass)
{
    // A behaviour already in its lists leaves them with the old instance and joins them with the new
    // one, which is woken there.
    const bool listed = IsAddedToManager();
    const SInt32 instanceID = GetInstanceID();
    if (listed)
        RemoveFromManager();
    // The disable messages may have destroyed the behaviour. The lookup goes by ID because no
    // member may be read in that case.
    if (Object::IDToPointer(instanceID) == nullptr)
        return;
    RebuildMonoInstance(klass);
    // The new instance's constructor is script code too.
    if (listed && Object::IDToPointer(instanceID) == this)
        AddToManager();
}

// Prepares the instance before the data is read. The reader then finds m_Script unchanged and an
// instance present, so BindScriptAfterRead leaves both alone. It neither touches the manager lists
// nor warns about a missing script.
void MonoBehaviour::SetScriptBeforeRead(SInt32 scriptInstanceID, Object* script)
{
    m_Script.SetInstanceID(scriptInstanceID);
    MonoScript* asset = CastObjectTo<MonoScript>(script);
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    if (klass != GetClass())
        RebuildMonoInstance(klass);
}

// Brings the instance in line with the script reference just read, before the script fields are
// transferred. It uses RebuildMonoInstance directly, so the lists are not touched and no wake-up
// message is sent in the middle of a read.
void MonoBehaviour::BindScriptAfterRead(PPtr<MonoScript> previous, UInt32 transferFlags)
{
    // A script that could not be found before the read may be there now.
    if (m_Script == previous && (GetInstance() != nullptr || m_Script.IsNull()))
        return;
    MonoScript* asset = mono_behaviour_detail::FindScript(m_Script, transferFlags);
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    // The same script, still not found: nothing has changed. A different script without a class
    // goes on, and loses the instance of the previous class.
    if (klass == nullptr && m_Script == previous)
        return;
    if (klass != GetClass() || (klass != nullptr && GetInstance() == nullptr))
        RebuildMonoInstance(klass);
}

// Replaces instance and cache together: unbind, release the old cache, take the cache of the new
// class, create, bind, construct. A null class stops after the release and leaves the behaviour
// empty. It does no list handling; RebuildInstance wraps it for behaviours that may be listed.
void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass)
{
    if (GetInstance() != nullptr)
        BindScriptingObject(nullptr);
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    if (klass == nullptr)
        return;
    // The cache is kept even if the class turns out to be unusable, so GetClass() still tells
    // which class was asked for.
    m_ScriptCache = GetOrCreateMonoScriptCache(klass, this);
    // Only a script component or scriptable object class that can be instantiated gets an instance.
    if (!m_ScriptCache->IsUsable())
    {
        if (IsPlaying())
        {
            const std::string className = GetScriptFullClassName();
            WarningStringObject(GetScriptKindMessage(m_ScriptCache->kind, className.c_str()).c_str(), this);
        }
        return;
    }
    // An instance handed over by SetScriptClassWithInstance is used in place of a new one, and the
    // field is cleared so that a later rebuild cannot pick it up again.
    ScriptingObjectPtr instance = m_PendingInstance != nullptr ? m_PendingInstance : ScriptingObjectNew(klass);
    const bool constructed = m_PendingInstance != nullptr;
    m_PendingInstance = nullptr;
    if (instance == nullptr)
    {
        if (IsPlaying())
            WarningStringObject(
                FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
                this);
        return;
    }
    const SInt32 instanceID = GetInstanceID();
    // The ID, the native pointer and the binding are set before the constructor runs, because the
    // constructor is script code and may already use the native object.
    ScriptingObjectSetInstanceID(instance, instanceID);
    ScriptingObjectSetCachedPtr(instance, this);
    BindScriptingObject(instance);
    // An instance made by the script's own constructor has run it already.
    if (constructed)
        return;
    // A throwing constructor is logged and the instance stays bound. Only locals are used after
    // the call, since the constructor could have destroyed the behaviour.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectConstruct(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, instanceID, "");
}

// Name for messages, preferably as the script asset states it, which works even when the class was
// not found. Otherwise it is put together from the class: namespace "Game" and class "Player" give
// "Game.Player", and an empty namespace gives "Player". With neither asset nor class it is empty.
std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (const MonoScript* script = CastObjectTo<MonoScript>(Object::IDToPointerLocked(m_Script.GetInstanceID())))
        return std::string(script->GetFullClassName().c_str());
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return std::string();
    const std::string namespaceName = ScriptingClassGetNamespace(klass);
    return namespaceName.empty() ? std::string(ScriptingClassGetName(klass))
                                 : namespaceName + "." + ScriptingClassGetName(klass);
}

// Lifecycle messages.

namespace mono_behaviour_detail
{
// Callback of the delayed call that AddToManager queues. CallStartIfNeeded makes it harmless if an
// update has already run Start.
void CallDelayedStart(Object* target, void*)
{
    if (MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(target))
        behaviour->CallStartIfNeeded();
}

// A behaviour whose script asset cannot be found sorts at order 0.
SInt32 ExecutionOrderOf(PPtr<MonoScript> script)
{
    const MonoScript* asset = CastObjectTo<MonoScript>(Object::IDToPointerLocked(script.GetInstanceID()));
    return asset != nullptr ? asset->GetExecutionOrder() : 0;
}
} // namespace mono_behaviour_detail

// Tells whether the behaviour with this ID still exists and still has an instance. It is static
// and takes the ID so that it can be asked after script code ran, when the this pointer may be
// dangling. Take the ID before the call, not after it.
bool MonoBehaviour::IsStillBound(SInt32 instanceID)
{
    const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(Object::IDToPointer(instanceID));
    return behaviour != nullptr && behaviour->GetInstance() != nullptr;
}

// True for objects that live without a game object and may be woken without one. A state-machine
// behaviour qualifies if it is shared between animators or is not persistent, that is, an
// instantiated copy; other scripts are judged by their kind.
bool MonoBehaviour::IsFreeObject() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (m_ScriptCache->isStateMachineBehaviour)
        return m_ScriptCache->sharedBetweenAnimators || !IsPersistent();
    return m_ScriptCache->kind == kScriptKindScriptableObject || m_ScriptCache->kind == kScriptKindOther;
}

ScriptingMethodPtr MonoBehaviour::GetMessageMethod(int slot) const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetMethod(slot) : nullptr;
}

// Looks a method up by name through the class hierarchy, for calls outside the cached message
// slots. It accepts methods with parameters, whereas CallMethodByName asks for one without.
ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr)
        return nullptr;
    return FindScriptingMethodInHierarchy(GetClass(), name, kScriptingMethodInstanceOnly);
}

// Calls a method with no arguments of its own and returns false if it threw. The behaviour may be
// gone on return, so callers check IsStillBound before touching a member.
bool MonoBehaviour::CallMethod(ScriptingMethodPtr method)
{
    ScriptingInvocation invocation(method);
    invocation.target = GetInstance();
    invocation.contextInstanceID = GetInstanceID();
    invocation.AdjustArgumentsToMatchMethod();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    if (GetInstance() == nullptr)
        return false;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(GetClass(), name, kScriptingMethodNoParameters);
    return method != nullptr && CallMethod(method);
}

// The flag is set before the call, so anything Awake triggers sees the behaviour as awake and does
// not wake it twice. If Awake throws, the behaviour is disabled, provided it survived.
void MonoBehaviour::CallAwake()
{
    m_DidAwake = true;
    if (ScriptingMethodPtr awake = GetMessageMethod(kScriptMessageAwake))
    {
        const SInt32 instanceID = GetInstanceID();
        if (!CallMethod(awake) && IsStillBound(instanceID))
            SetEnabled(false);
    }
}

// Runs the start messages once, from whichever comes first: the delayed call, an update, a GUI
// event or a render callback. The flag is set up front, so a Start that leads back here does not
// recurse. Either method may return an enumerator and so become a coroutine.
void MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart)
        return;
    m_DidStart = true;
    const SInt32 instanceID = GetInstanceID();
    for (int slot : {int(kScriptMessageCoroutineMain), int(kScriptMessageCoroutineStart)})
    {
        // Checked before each slot, since the first method may have destroyed the behaviour that
        // the second would be called on.
        if (!IsStillBound(instanceID))
            return;
        if (ScriptingMethodPtr method = GetMessageMethod(slot))
            InvokeMethodOrCoroutineChecked(method, nullptr);
    }
}

// Describes the behaviour to the image filter host; the two flags come from attributes on its
// OnRenderImage method and stay false without one. UnlinkListNodes builds the same value again to
// leave the host, so the result must depend on nothing that changes while listed.
ImageFilter MonoBehaviour::MakeImageFilter()
{
    ImageFilter filter{this, &CallOnRenderImage, false, false};
    if (ScriptingMethodPtr method = GetMessageMethod(kScriptMessageRenderImage))
    {
        const CoreModuleClassList& classes = GetCoreModuleClassList();
        filter.transformsToLDR = classes.imageEffectTransformsToLDR != nullptr &&
                                 ScriptingMethodHasAttribute(method, classes.imageEffectTransformsToLDR);
        filter.opaque =
            classes.imageEffectOpaque != nullptr && ScriptingMethodHasAttribute(method, classes.imageEffectOpaque);
    }
    return filter;
}

// Entry point the image filter calls, static so that it fits the filter's function pointer. Start
// is run first if it is still due, and the method is looked up only afterwards. A null source or
// destination reaches the script as null.
void MonoBehaviour::CallOnRenderImage(Behaviour& behaviour, Object* source, Object* destination)
{
    RequestPictureFrame("OnRenderImage");
    MonoBehaviour& self = static_cast<MonoBehaviour&>(behaviour);
    if (self.GetInstance() == nullptr || self.IsSkippedObject())
        return;
    const SInt32 instanceID = self.GetInstanceID();
    self.CallStartIfNeeded();
    if (!IsStillBound(instanceID))
        return;
    ScriptingMethodPtr method = self.GetMessageMethod(kScriptMessageRenderImage);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.target = self.GetInstance();
    invocation.contextInstanceID = instanceID;
    invocation.Arguments().AddObject(source != nullptr ? GetScriptingWrapper(source) : nullptr);
    invocation.Arguments().AddObject(destination != nullptr ? GetScriptingWrapper(destination) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Shared by the per-frame messages: runs Start if due, then the method in the given slot. The
// order of the checks matters, as Start may destroy the behaviour, rebind it to a class without
// the method, or deactivate its game object; in each case the message is not sent.
void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (GetInstance() == nullptr || IsSkippedObject())
        return;
    const SInt32 instanceID = GetInstanceID();
    CallStartIfNeeded();
    if (!IsStillBound(instanceID))
        return;
    ScriptingMethodPtr method = GetMessageMethod(slot);
    if (method == nullptr || !IsActive())
        return;
    ScriptingInvocation invocation(method);
    invocation.target = GetInstance();
    invocation.contextInstanceID = instanceID;
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void MonoBehaviour::OnRenderObject()
{
    RequestPictureFrame("OnRenderObject");
    CallUpdateMethod(kScriptMessageRenderObject);
}

bool MonoBehaviour::IsSkippedObject() const
{
    // The asset copy of a state-machine behaviour gets no messages; its instantiated copies do.
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour &&
           !m_ScriptCache->sharedBetweenAnimators && IsPersistent();
}

// Finishes a load. A behaviour that is enabled and active is handed straight to the base class.
// One that is disabled on an active game object still gets Awake here, but no enable message. A
// free object that fails the first test gets Awake and then the enable message.
void MonoBehaviour::PostLoad(int mode)
{
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateSupportedMessages();
    // Without its class the component would never run, with nothing to say why.
    if (GetInstance() == nullptr)
        ReportMissingScriptClass();
    // No instance and skipped objects also go this way: there is no script to wake, but the base
    // class still has to finish its part.
    if (GetInstance() == nullptr || IsSkippedObject() || (GetEnabled() && IsActive()))
    {
        Super::PostLoad(mode);
        return;
    }
    // m_DidAwake keeps a second load of the same object from waking it again.
    const bool awake = !m_DidAwake && (IsActive() || (GetGameObjectPtr() == nullptr && IsFreeObject()));
    if (awake)
    {
        const SInt32 instanceID = GetInstanceID();
        CallAwake();
        if (!IsStillBound(instanceID))
            return;
        if (GetGameObjectPtr() == nullptr && IsFreeObject())
        {
            if (ScriptingMethodPtr enable = GetMessageMethod(kScriptMessageEnable))
                CallMethod(enable);
            if (!IsStillBound(instanceID))
                return;
        }
    }
    Super::PostLoad(mode);
}

// Joins the lists the script has methods for, then sends Awake, if it has not run, and the enable
// message. The lists come first and script code last, so that whatever Awake or OnEnable does to
// the behaviour finds the memberships complete and can undo them.
void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsSkippedObject())
        return;
    const SInt32 instanceID = GetInstanceID();
    if (GetMessageMethod(kScriptMessageCoroutineStart) != nullptr ||
        GetMessageMethod(kScriptMessageCoroutineMain) != nullptr)
    {
        // A script with a start method but no update method would otherwise have nothing to
        // trigger Start. CallDelayedStart does nothing if Start ran earlier, so queuing it on each
        // enable costs no second Start.
        if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
            calls->AddCall(&mono_behaviour_detail::CallDelayedStart, instanceID, -10.0F, nullptr, 0.0F, nullptr,
                           kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallOncePerFrame);
    }
    // The three update lists use the same order value, so scripts keep their relative execution
    // order in each of them.
    const int order = mono_behaviour_detail::ExecutionOrderOf(m_Script);
    if (GetMessageMethod(kScriptMessageUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMessageMethod(kScriptMessageFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMessageMethod(kScriptMessageLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMessageMethod(kScriptMessageRenderObject) != nullptr)
    {
        if (IRenderObjectReceivers* receivers = GetRenderObjectReceivers())
            receivers->AddOnRenderObject(*this);
    }
    if (GetMessageMethod(kScriptMessageRenderImage) != nullptr)
    {
        // The flag holds whether the host accepted the filter, and UnlinkListNodes asks the host
        // for removal only if it did.
        if (IImageFilterHost* host = GetImageFilterHost())
            m_ImageFilterListed = host->AddImageFilter(MakeImageFilter());
    }
    if (GetMessageMethod(kScriptMessageAudioFilterRead) != nullptr)
    {
        if (IAudio* audio = GetIAudio())
        {
            // The filter is made once and kept while the behaviour is disabled. On the next enable
            // only its bypass is lifted again.
            if (m_AudioCustomFilter == nullptr && IsActive())
                m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
            if (m_AudioCustomFilter != nullptr)
                audio->SetDSPBypass(audio->GetOrCreateDSP(m_AudioCustomFilter), false);
        }
    }
    if (GetMessageMethod(kScriptMessageGUI) != nullptr)
    {
        if (IIMGUI* imgui = GetIIMGUI())
        {
            m_GUIDisplayMask = imgui->GetGUITargetDisplays(GetClass());
            imgui->AddGUIObject(m_GUINode);
        }
        else
        {
            PrintConsole(
                "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
        }
    }

    if (!m_DidAwake)
    {
        CallAwake();
        // Awake may have destroyed the behaviour or switched it off, and it is also disabled when
        // it throws. No enable message follows in those cases.
        if (!IsStillBound(instanceID) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr enable = GetMessageMethod(kScriptMessageEnable))
    {
        // Awake can leave the behaviour enabled while its game object has been deactivated, so
        // activity is tested separately.
        if (IsActive())
            CallMethod(enable);
    }
}

// Sends the public disable message, then the internal one. The first may destroy the behaviour,
// hence the check before each.
void MonoBehaviour::CallDisableMessages(SInt32 instanceID)
{
    for (int slot : {int(kScriptMessageDisable), int(kScriptMessageDisableInternal)})
    {
        if (!IsStillBound(instanceID))
            return;
        if (ScriptingMethodPtr method = GetMessageMethod(slot))
            CallMethod(method);
    }
}

// Leaves every list without calling script code, so it can be used during destruction as well as
// on disable. It does not look at what was joined: a node that is in no list is removed all the
// same. The script cache must still be present for MakeImageFilter.
void MonoBehaviour::UnlinkListNodes()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    GetRenderObjectNode().RemoveFromList();
    m_GUINode.RemoveFromList();
    // Only a behaviour its camera listed asks to leave: one that never joined does not look for a
    // camera on its game object, whose other components may be going in any order.
    if (m_ImageFilterListed)
    {
        if (IImageFilterHost* host = GetImageFilterHost())
            host->RemoveImageFilter(MakeImageFilter());
        m_ImageFilterListed = false;
    }
}

// Counterpart of AddToManager. The nodes are unlinked before the disable messages go out, so
// script code run by those messages already finds the behaviour out of the lists.
void MonoBehaviour::RemoveFromManager()
{
    UnlinkListNodes();
    if (m_AudioCustomFilter != nullptr)
    {
        // The filter is bypassed, not destroyed, so that enabling again can go on with the same
        // one; PrepareForDestroy destroys it.
        if (IAudio* audio = GetIAudio())
            audio->SetDSPBypass(audio->GetDSP(m_AudioCustomFilter), true);
    }
    if (IsSkippedObject() || GetInstance() == nullptr)
        return;
    const SInt32 instanceID = GetInstanceID();
    // A behaviour that was never woken had no enable message, so it gets no disable message
    // either.
    if (m_DidAwake)
    {
        CallDisableMessages(instanceID);
    }
    if (!IsStillBound(instanceID))
        return;
    if (GetMessageMethod(kScriptMessageCoroutineStart) != nullptr ||
        GetMessageMethod(kScriptMessageCoroutineMain) != nullptr)
    {
        // A Start that has not run yet must not run while the behaviour is disabled. AddToManager
        // queues it anew on the next enable.
        if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
            calls->CancelCalls(instanceID, &mono_behaviour_detail::CallDelayedStart);
    }
}

void MonoBehaviour::Deactivate(int operation)
{
    StopAllCoroutines();
    Super::Deactivate(operation);
}

// Sends the last messages before destruction. Scripts that never ran Awake get none.
void MonoBehaviour::WillDestroyComponent()
{
    // Script code in the destroy messages can ask to destroy the same object again. The flag is
    // never reset here, so the second request is reported and ignored.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "MonoBehaviour",
                          this);
        return;
    }
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    const SInt32 instanceID = GetInstanceID();
    // Objects of these two kinds get their disable messages here, ahead of the destroy message; a
    // component gets them from RemoveFromManager.
    if (m_ScriptCache->kind == kScriptKindScriptableObject || m_ScriptCache->kind == kScriptKindOther)
    {
        CallDisableMessages(instanceID);
    }
    if (!IsStillBound(instanceID))
        return;
    if (ScriptingMethodPtr destroy = GetMessageMethod(kScriptMessageDestroy))
        CallMethod(destroy);
}

namespace mono_behaviour_detail
{
// A primitive argument converted to the parameter's primitive type, between 32-bit integers and
// 32- and 64-bit floats (toward zero into integers, saturating as the device does); false for
// other pairs.
bool ConvertPrimitive(int fromCode, const void* from, int toCode, double& storage)
{
    // Every source goes through a double, which holds all 32-bit integers and floats exactly.
    double value;
    switch (fromCode)
    {
        case Kestro::kTypeI4: value = *static_cast<const SInt32*>(from); break;
        case Kestro::kTypeR4: value = *static_cast<const float*>(from); break;
        case Kestro::kTypeR8: value = *static_cast<const double*>(from); break;
        default: return false;
    }
    switch (toCode)
    {
        case Kestro::kTypeI4:
        {
            SInt32 converted = 0;
            // Out-of-range values are caught before the cast, where they would be undefined
            // behaviour: 3e9 gives 2147483647, -3e9 gives -2147483648, and 3.9 passes through to
            // become 3. NaN fails all three tests and stays 0.
            if (value >= 2147483647.0)
                converted = 2147483647;
            else if (value <= -2147483648.0)
                converted = SInt32(-2147483647 - 1);
            else if (value == value)
                converted = SInt32(value);
            // The narrower value goes into the first bytes of the double, so the address of the
            // storage can be passed as a pointer to a value of the parameter's type.
            std::memcpy(&storage, &converted, sizeof(converted));
            return true;
        }
        case Kestro::kTypeR4:
        {
            const float converted = float(value);
            std::memcpy(&storage, &converted, sizeof(converted));
            return true;
        }
        case Kestro::kTypeR8: storage = value; return true;
        default: return false;
    }
}

int TypeCodeOfClass(ScriptingClassPtr klass)
{
    return ScriptingTypeGetTypeCode(ScriptingClassGetType(klass));
}
} // namespace mono_behaviour_detail

// Calls a method with at most one argument, matched to the parameter type: boxed values are
// unboxed or converted, references pass if their class fits, and the rest is left to the script
// side. An argument for a method without parameters is dropped. Exceptions are returned, not
// logged, so the caller must log them. A null result can mean void, a failed call or a returned
// null.
ScriptingObjectPtr MonoBehaviour::InvokeMethodChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception)
{
    using namespace mono_behaviour_detail;
    *exception = nullptr;
    ScriptingInvocation invocation(method);
    invocation.target = GetInstance();
    invocation.contextInstanceID = GetInstanceID();
    invocation.logException = false;
    const int parameterCount = ScriptingMethodGetParamCount(method);
    if (parameterCount == 0)
        return invocation.Invoke(exception);
    // A missing argument is an error even for a reference parameter; it is not turned into null.
    // The exception stays null here, so the caller sees just an empty result.
    if (argument == nullptr || parameterCount > 1)
    {
        ErrorStringObject(FormatString("Failed to call function %s of class %s\n"
                                       "Calling function %s with %s but the function requires %d.",
                                       ScriptingMethodGetName(method), ScriptingClassGetName(GetClass()),
                                       ScriptingMethodGetName(method),
                                       argument == nullptr ? "no parameters" : "1 parameter", parameterCount),
                          this);
        return nullptr;
    }

    ScriptingTypePtr parameterType = ScriptingMethodGetParamType(method, 0);
    const int parameterCode = ScriptingTypeGetTypeCode(parameterType);
    ScriptingClassPtr parameterClass = ScriptingClassFromType(parameterType);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    // Lives until the call returns: a converted primitive.
    double converted = 0.0;
    bool passed = false;
    if (parameterCode >= Kestro::kTypeBoolean && parameterCode <= Kestro::kTypeR8)
    {
        // Only a boxed value has a value to pass or convert.
        const int argumentCode = ScriptingClassIsValueType(argumentClass) ? TypeCodeOfClass(argumentClass) : 0;
        if (argumentCode == 0)
            passed = false;
        else if (argumentCode == parameterCode)
        {
            invocation.Arguments().AddStruct(ScriptingValueUnbox(argument));
            passed = true;
        }
        else if (ConvertPrimitive(argumentCode, ScriptingValueUnbox(argument), parameterCode, converted))
        {
            invocation.Arguments().AddStruct(&converted);
            passed = true;
        }
    }
    else if (parameterCode == Kestro::kTypeString)
        passed = TypeCodeOfClass(argumentClass) == Kestro::kTypeString;
    else if (parameterCode == Kestro::kTypeValueType)
    {
        if (argumentClass == parameterClass)
        {
            invocation.Arguments().AddStruct(ScriptingValueUnbox(argument));
            passed = true;
        }
    }
    else if (parameterCode == Kestro::kTypeClass)
        passed = parameterClass != nullptr && ScriptingClassIsSubclassOf(argumentClass, parameterClass);
    else if (parameterCode == Kestro::kTypeObject)
        passed = true;
    // The value branches have added their argument by now, so a count of 0 means a reference that
    // fits and is passed as the object itself.
    if (passed && invocation.Arguments().GetCount() == 0)
        invocation.Arguments().AddObject(argument);
    if (passed)
        return invocation.Invoke(exception);

    // No direct fit: the script side invokes the method by reflection with its own conversions.
    ScriptingInvocation reflective(GetCoreModuleClassList().setupCoroutine_InvokeMember);
    // Without the script-side helper the call is dropped and returns null with no exception.
    if (reflective.method == nullptr)
        return nullptr;
    reflective.contextInstanceID = GetInstanceID();
    reflective.logException = false;
    reflective.Arguments().AddObject(GetInstance());
    reflective.Arguments().AddString(ScriptingMethodGetName(method));
    reflective.Arguments().AddObject(argument);
    return reflective.Invoke(exception);
}

// Calls the method and, if it is declared as a coroutine, starts what it returned. Null is
// returned for an ordinary method, an exception, a behaviour that did not survive, or a coroutine
// that nothing holds after its first step.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    // The method may destroy this behaviour: nothing of it is touched after the call unless it
    // still exists.
    const SInt32 instanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, instanceID, "");
        return nullptr;
    }
    if (result == nullptr || !IsStillBound(instanceID))
        return nullptr;
    return StartCoroutineIfEnumerator(method, result);
}

// The declared return type decides, not the object: a method declared to return a plain object
// starts nothing even if that object is an enumerator.
Coroutine* MonoBehaviour::StartCoroutineIfEnumerator(ScriptingMethodPtr method, ScriptingObjectPtr returned)
{
    if (returned == nullptr)
        return nullptr;
    // Only a method declared to return the enumerator interface starts a coroutine.
    const MonoManager* manager = PeekMonoManager();
    ScriptingClassPtr enumeratorInterface =
        manager != nullptr ? manager->GetCommonClasses().systemIEnumerator : nullptr;
    if (enumeratorInterface == nullptr ||
        ScriptingClassFromType(ScriptingMethodGetReturnType(method)) != enumeratorInterface)
        return nullptr;
    return CreateCoroutine(returned, ScriptingMethodGetName(method));
}

// Wraps an enumerator and runs its first step at once, before returning to the caller. Both
// enumerator methods must be found on the object's own class, otherwise an error is logged and
// nothing is made. An empty startedFrom marks a coroutine that cannot be stopped by name.
Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, const char* startedFrom)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(enumerator);
    ScriptingMethodPtr moveNext = FindMethodInClass(klass, "MoveNext", 0);
    ScriptingMethodPtr current = FindMethodInClass(klass, "get_Current", 0);
    if (moveNext == nullptr || current == nullptr)
    {
        if (startedFrom != nullptr && *startedFrom != 0)
            ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", startedFrom), this);
        else
            ErrorStringObject("Coroutine couldn't be started!", this);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine;
    coroutine->enumerator = enumerator;
    // The handle keeps the garbage collector from taking the enumerator, as the native pointer
    // alone does not count as a reference.
    coroutine->handle = ScriptingGCHandleNew(enumerator);
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->startedFrom = startedFrom != nullptr ? startedFrom : "";
    coroutine->owner = this;
    // Listed before the first step, so that script code in that step can already stop it through
    // the behaviour.
    m_Coroutines.PushBack(coroutine->listNode);
    // From here on only the coroutine is touched and no member, because the step is script code
    // and may destroy the behaviour.
    Coroutine::Step(coroutine);
    // Read before Release, which may free the coroutine. A count of 2 or more means someone
    // besides this function still holds it, so the pointer stays valid for the caller; a count of
    // 1 means it goes with the Release, and null is returned.
    const int count = coroutine->refCount;
    Coroutine::Release(coroutine);
    return count >= 2 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineEnumerator(ScriptingObjectPtr enumerator)
{
    if (!IsActive())
    {
        ErrorStringObject(
            FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
            this);
        return nullptr;
    }
    return CreateCoroutine(enumerator, nullptr);
}

// Starts a coroutine by method name, with an optional argument. The method is run even if it is
// not declared to return an enumerator, in which case the result is null without an error.
Coroutine* MonoBehaviour::StartCoroutine(const char* methodName, ScriptingObjectPtr argument)
{
    if (!IsActive())
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is "
                                       "inactive!",
                                       methodName, GetName()),
                          this);
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(methodName);
    if (method == nullptr)
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", methodName), this);
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

namespace mono_behaviour_detail
{
// The three matchers let CancelCalls pick one coroutine's continuation out of all those queued for
// the behaviour. The call's user data is the Coroutine; here it is compared by the name it was
// started from.
bool CoroutineNamed(void* callUserData, void* matchData)
{
    return static_cast<Coroutine*>(callUserData)->startedFrom == static_cast<const char*>(matchData);
}
bool SameCoroutine(void* callUserData, void* matchData)
{
    return callUserData == matchData;
}
bool CoroutineOfEnumerator(void* callUserData, void* matchData)
{
    return static_cast<Coroutine*>(callUserData)->enumerator == matchData;
}
} // namespace mono_behaviour_detail

void MonoBehaviour::StopCoroutine(const char* methodName)
{
    // No method has an empty name: null and "" stop nothing, not the coroutines started from an
    // enumerator (whose started-from name is empty).
    if (methodName == nullptr || *methodName == '\0')
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &mono_behaviour_detail::CoroutineNamed,
                           const_cast<char*>(methodName));
    // Stops the first listed coroutine of that name. The loop ends there because stopping takes
    // the element out from under the iteration.
    for (Coroutine& coroutine : m_Coroutines)
    {
        if (coroutine.startedFrom == methodName)
        {
            Coroutine::Stop(&coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // The enumerator is matched by identity, so the script has to pass the very object it started.
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &mono_behaviour_detail::CoroutineOfEnumerator,
                           enumerator);
    // The list runs from the oldest.
    for (Coroutine& coroutine : m_Coroutines)
    {
        if (coroutine.enumerator == enumerator)
        {
            Coroutine::Stop(&coroutine);
            return;
        }
    }
}

// Stops one coroutine by its pointer, which must still refer to a live Coroutine: it is not looked
// up in m_Coroutines first.
void MonoBehaviour::StopCoroutineObject(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &mono_behaviour_detail::SameCoroutine, coroutine);
    Coroutine::Stop(coroutine);
}

// Cancels the continuations in one go, with no matcher, then stops the coroutines themselves. The
// begin of the list is taken afresh in each round, since a stopped coroutine leaves the list and
// no iterator may be carried over.
void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue);
    while (!m_Coroutines.IsEmpty())
        Coroutine::Stop(&*m_Coroutines.begin());
}

// Delayed invokes: one delayed call per invoke, its user data a heap copy of the method name.

namespace mono_behaviour_detail
{
// The method is looked up when the call falls due, not when it is queued. If there is no
// parameterless method of that name, nothing happens.
void InvokeCallback(Object* target, void* userData)
{
    if (MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(target))
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

void FreeInvokeName(void* userData)
{
    std::free(userData);
}

bool InvokeNameMatches(void* callUserData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}
} // namespace mono_behaviour_detail

// Queues a call by method name. False is returned only for an unusable repeat rate: 0 means a
// single call, and anything else must exceed 0.00001, which turns away negative values and,
// through the negated test, NaN. A missing manager or name still returns true, though nothing is
// queued.
bool MonoBehaviour::InvokeDelayed(const char* methodName, float delay, float repeatRate)
{
    if (!(repeatRate == 0.0F || repeatRate > 0.00001F))
        return false;
    DelayedCallManager* calls = GetDelayedCallManagerIfExists();
    if (calls == nullptr || methodName == nullptr)
        return true;
    // The name is copied since the caller's string may be gone when the call runs. strdup
    // allocates with malloc, so FreeInvokeName has to use free and not delete.
    calls->AddCall(&mono_behaviour_detail::InvokeCallback, GetInstanceID(), delay, ::strdup(methodName), repeatRate,
                   &mono_behaviour_detail::FreeInvokeName, kDelayedCallFixedStep | kDelayedCallFrame);
    return true;
}

// Cancels the invokes of one method, or all of them for a null name. Filtering on InvokeCallback
// leaves the behaviour's coroutine continuations and its pending Start alone, though they are
// queued in the same manager.
void MonoBehaviour::CancelInvoke(const char* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCalls(GetInstanceID(), &mono_behaviour_detail::InvokeCallback,
                           methodName != nullptr ? &mono_behaviour_detail::InvokeNameMatches : nullptr,
                           const_cast<char*>(methodName));
}

bool MonoBehaviour::IsInvoking(const char* methodName) const
{
    const DelayedCallManager* calls = GetDelayedCallManagerIfExists();
    return calls != nullptr &&
           calls->HasDelayedCall(GetInstanceID(), &mono_behaviour_detail::InvokeCallback,
                                 methodName != nullptr ? &mono_behaviour_detail::InvokeNameMatches : nullptr,
                                 const_cast<char*>(methodName));
}

// Adopts an instance that script code has already constructed. It is passed through
// m_PendingInstance because RebuildInstance takes only a class; RebuildMonoInstance picks it up
// and does not run the constructor again.
void MonoBehaviour::SetScriptClassWithInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    m_PendingInstance = instance;
    RebuildInstance(klass);
    m_PendingInstance = nullptr;
}

// Messages from the registry.

void MonoBehaviour::InitializeClass()
{
    // Registered as a fallback because which messages a behaviour handles depends on its script
    // class and is known per object, not per native class.
    RegisterMessageFallback(ClassID(MonoBehaviour), &MonoBehaviour::HandleRegisteredMessage,
                            &MonoBehaviour::CanHandleRegisteredMessage);
}

// Tells the registry whether the script has a method for the message. The cache needs no null
// test: an instance is only bound while a cache is held.
bool MonoBehaviour::CanHandleRegisteredMessage(Object* receiver, int messageID, MessageData&)
{
    const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr && behaviour->m_ScriptCache->GetMessageMethod(messageID) != nullptr;
}

namespace mono_behaviour_detail
{
// One converter per native record kind (kIntMessageParameter onwards).
constexpr int kRecordKindCount = 16;
MessageRecordConverter s_RecordConverters[kRecordKindCount] = {};
} // namespace mono_behaviour_detail

// Installs the converter for one record kind, replacing the one before. The slot is the distance
// from kIntMessageParameter: that kind plus 3 uses slot 3, while plus 16 is past the table and is
// ignored, as is any kind below the base.
void SetMessageRecordConverter(int parameterType, MessageRecordConverter converter)
{
    const int index = parameterType - kIntMessageParameter;
    if (index >= 0 && index < mono_behaviour_detail::kRecordKindCount)
        mono_behaviour_detail::s_RecordConverters[index] = converter;
}

MessageRecordConverter GetMessageRecordConverter(int parameterType)
{
    const int index = parameterType - kIntMessageParameter;
    if (index < 0 || index >= mono_behaviour_detail::kRecordKindCount)
        return nullptr;
    return mono_behaviour_detail::s_RecordConverters[index];
}

// Delivers a registry message to the script method: converts the native data to one script
// argument, calls the method, and starts a coroutine if it returned one.
void MonoBehaviour::HandleRegisteredMessage(Object* receiver, int messageID, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    if (behaviour->GetInstance() == nullptr || behaviour->IsSkippedObject())
        return;
    ScriptingMethodPtr method = behaviour->m_ScriptCache->GetMessageMethod(messageID);
    const MessageRegistry* registry = GetMessageRegistry();
    if (method == nullptr || registry == nullptr)
        return;
    // Disabled behaviours do receive messages by default; only those whose descriptor carries the
    // option are held back.
    if (!behaviour->GetEnabled() && (registry->GetDescriptor(messageID).options & kMessageSkipDisabledScripts))
        return;

    ScriptingInvocation invocation(method);
    invocation.target = behaviour->GetInstance();
    invocation.contextInstanceID = behaviour->GetInstanceID();
    ScriptingArgumentBlock& arguments = invocation.Arguments();
    switch (data.type)
    {
        case kNoMessageParameter: break;
        case kIntMessageParameter: arguments.AddInt(data.GetInt()); break;
        case kBoolMessageParameter: arguments.AddBoolean(data.GetBool()); break;
        case kFloatMessageParameter: arguments.AddFloat(data.GetFloat()); break;
        case kScriptObjectMessageParameter:
        {
            ScriptingObjectPtr object = data.scriptingObject;
            ScriptingClassPtr expected = ScriptingMethodGetParamCount(method) > 0
                                             ? ScriptingClassFromType(ScriptingMethodGetParamType(method, 0))
                                             : nullptr;
            // The class is compared beforehand, as the method would otherwise run with an object
            // of a class it does not expect. A null object has no class and is passed on.
            if (object != nullptr && expected != nullptr &&
                !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), expected))
            {
                ErrorStringObject(FormatString("%s couldn't be called because the expected parameter %s doesn't "
                                               "match %s.",
                                               ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                                               ScriptingClassGetName(ScriptingObjectGetClass(object))),
                                  behaviour);
                return;
            }
            arguments.AddObject(object);
            break;
        }
        case kCollisionMessageParameter:
        {
            // The contact report becomes a script Collision through the physics module.
            IPhysics* physics = GetIPhysics();
            arguments.AddObject(physics != nullptr ? physics->CreateScriptCollision(data.GetPointer<void>()) : nullptr);
            break;
        }
        default:
        {
            // An engine object goes as its wrapper. A native record becomes a script object through
            // the converter its module installed; records without one reach the script as null.
            ScriptingObjectPtr argument = nullptr;
            // Types below kIntMessageParameter denote engine objects; the ones from there up that
            // reach this branch are native records.
            if (data.type < kIntMessageParameter)
                argument = GetScriptingWrapper(data.GetPointer<Object>());
            else if (MessageRecordConverter converter = GetMessageRecordConverter(data.type))
                argument = data.GetPointer<void>() != nullptr ? converter(data.GetPointer<void>()) : nullptr;
            arguments.AddObject(argument);
            break;
        }
    }
    // Script methods may leave the message's parameter out, so the arguments are fitted to the
    // method's signature before the call.
    invocation.AdjustArgumentsToMatchMethod();
    // Saved before the call, as the handler may destroy its own behaviour; the result is then
    // discarded.
    const SInt32 instanceID = behaviour->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception == nullptr && result != nullptr && IsStillBound(instanceID))
        behaviour->StartCoroutineIfEnumerator(method, result);
}

// Mask of the physics, animation and render messages the script has methods for. Methods may share
// a bit: a class with OnCollisionExit and OnTriggerStay gives 0x2 | 0x200 = 0x202. Without an
// instance the answer is 0, and it is not stored, so the class is examined once an instance
// exists.
UInt32 MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    struct Bit
    {
        const char* method;
        UInt32 bit;
    };
    static const Bit kBits[] = {
        {"OnCollisionStay", 0x1},      {"OnCollisionEnter", 0x2},    {"OnCollisionExit", 0x2},
        {"OnWillRenderObject", 0x10},  {"OnAnimatorMove", 0x40},     {"OnAnimatorIK", 0x80},
        {"OnCollisionEnter2D", 0x100}, {"OnCollisionExit2D", 0x100}, {"OnCollisionStay2D", 0x100},
        {"OnTriggerStay", 0x200},
    };
    // The methods are the class's: every behaviour of it has the same mask, found once.
    if (m_ScriptCache != nullptr)
    {
        // Relaxed order is enough because the mask stands alone and publishes no other data.
        // Threads that both find it unknown compute and store the same value.
        const UInt32 known = m_ScriptCache->supportedMessages.load(std::memory_order_relaxed);
        if (known != MonoScriptCache::kSupportedMessagesUnknown)
            return known;
    }
    UInt32 mask = 0;
    for (const Bit& bit : kBits)
        if ((mask & bit.bit) == 0 && FindMethod(bit.method) != nullptr)
            mask |= bit.bit;
    if (m_ScriptCache != nullptr)
        m_ScriptCache->supportedMessages.store(mask, std::memory_order_relaxed);
    return mask;
}
