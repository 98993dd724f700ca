/*
 * Swaps global services for fakes while a test runs. The three Fake classes and the scoped message
 * registry remember what was installed before them and put it back when they end, so overlapping
 * instances must end in reverse order of creation. The fakes answer from public maps that the test
 * fills beforehand, and append incoming requests to public vectors that it reads afterwards.
 * Objects come from Object::Produce, get their defaults and are then attached to a game object;
 * DestroyTestHierarchy takes such a tree apart again. The hook log and the log entries are static,
 * so they outlive a test until someone clears them.
 */
#pragma once
// Stand-ins for the object model's tests: a persistent manager, a scripting bridge and the
// player's game-object services, each installed for the lifetime of the stand-in object, plus
// components that record their hooks and helpers to build and tear down game objects.

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The context objects of the log entries made while it lives (instance ID per message, in
// order), through the log's preprocess callback; for programs in which no script runtime installs
// its own.
class LogContextRecorder
{
public:
    // The destructor resets the callback to null instead of an earlier one, so two recorders must
    // not overlap: the first to end would stop the recording of the other.
    LogContextRecorder() { SetLogPreprocessCallback(&Record); }
    ~LogContextRecorder() { SetLogPreprocessCallback(nullptr); }

    // Entries stay after the recorder is gone and nothing here clears them; a test that counts
    // them clears the list first.
    static std::vector<std::pair<std::string, int>>& Entries()
    {
        static std::vector<std::pair<std::string, int>> entries;
        return entries;
    }

private:
    // The callback is a plain function pointer with no object to carry, hence the static function
    // and the static list. The reference parameters are left unwritten, so the recorder changes
    // nothing in the message.
    static void Record(const char* message, std::string&, std::string&, int, std::string&, int&, UInt32, int instanceID)
    {
        Entries().emplace_back(message, instanceID);
    }
};

// A message registry with the test's handlers in place of the engine's for the scope's lifetime;
// the engine's comes back afterwards.
//   ScopedMessageRegistry messages([] { RegisterMessageHandler(ClassID(Camera), kOnLayersChanged, &Record, 0); });
class ScopedMessageRegistry
{
public:
    // The initializer takes the engine's registry out of the slot before the body runs, so
    // Create() fills an empty slot. The registrations have to sit between Create() and Build().
    template<typename Registrations>
    explicit ScopedMessageRegistry(Registrations registrations) : m_Previous(ExchangeMessageRegistry(nullptr))
    {
        MessageRegistry::Create();
        registrations();
        MessageRegistry::Build();
    }
    ~ScopedMessageRegistry()
    {
        // Destroy() takes no argument and must run while the test's registry is still the
        // installed one; after the exchange it would hit the engine's.
        MessageRegistry::Destroy();
        ExchangeMessageRegistry(m_Previous);
    }
    // A copy would run the destructor's destroy and restore a second time.
    ScopedMessageRegistry(const ScopedMessageRegistry&) = delete;
    ScopedMessageRegistry& operator=(const ScopedMessageRegistry&) = delete;

private:
    MessageRegistry* m_Previous;
};

// Hook calls of the recording components, in order.
inline std::vector<std::string>& TestHookLog()
{
    static std::vector<std::string> log;
    return log;
}

// A component that answers the class ID of an engine component class and records its hooks as
// "<name>.<hook>(<argument>)".
template<int PosedClassID>
class RecordingComponent : public Orvex::Component
{
public:
    // No instance ID is given here; Create() does that, so go through it for a component that must
    // be found by ID.
    explicit RecordingComponent(MemoryLabel label) : Component(label) {}

    // Created and registered like an object made from code.
    static RecordingComponent* Create(const char* name, UInt32 supportedMessages = 0)
    {
        // Built directly and not through Object::Produce, which would make the class registered
        // under the posed ID. The label and mask are set before the ID is allocated, so the
        // component is complete once it can be looked up.
        RecordingComponent* component = ORVEX_NEW(RecordingComponent, kMemBaseObject)(kMemBaseObject);
        component->m_Label = name;
        component->m_SupportedMessages = supportedMessages;
        Object::AllocateInstanceID(component);
        return component;
    }

    // Only the answer is posed: the C++ type stays RecordingComponent, so a static_cast to the
    // engine class of that ID is invalid.
    int QueryClassID() const override { return PosedClassID; }
    // The recording hooks don't forward to Component, so whatever the base does in them is skipped
    // for these components.
    void PostLoad(int mode) override { Record("PostLoad", mode); }
    void Deactivate(int operation) override { Record("Deactivate", operation); }
    // This hook has no argument; the 0 only keeps the entry format uniform, as in
    // "cam.WillDestroyComponent(0)".
    void WillDestroyComponent() override { Record("WillDestroyComponent", 0); }
    UInt32 GetSupportedMessages() override { return m_SupportedMessages; }
    // The mask is logged as a signed number: 5 gives "(5)", while a mask with the top bit set
    // appears negative.
    void SupportedMessagesDidChange(UInt32 mask) override { Record("SupportedMessagesDidChange", int(mask)); }

    // Changes only what GetSupportedMessages() answers next. It notifies nobody and logs nothing,
    // so the test has to trigger the game object's update itself.
    void SetSupportedMessages(UInt32 mask) { m_SupportedMessages = mask; }

private:
    void Record(const char* hook, int argument)
    {
        TestHookLog().push_back(m_Label + "." + hook + "(" + std::to_string(argument) + ")");
    }

    std::string m_Label;
    UInt32 m_SupportedMessages = 0;
};

// Nothing is read from disk: lookups go to the maps below, which hold plain pointers. The test
// owns the objects and must drop an entry before its object is destroyed if the ID may be asked
// for again.
class FakePersistentManager : public IPersistentManager
{
public:
    FakePersistentManager() : m_Previous(GetIPersistentManager()) { SetIPersistentManager(this); }
    ~FakePersistentManager() { SetIPersistentManager(m_Previous); }

    Object* LoadObject(SInt32 instanceID) override
    {
        // Noted before the lookup, so failed and repeated requests are counted too.
        loadRequests.push_back(instanceID);
        auto found = loadableObjects.find(instanceID);
        return found == loadableObjects.end() ? nullptr : found->second;
    }
    Object* GetOrProduceObject(SInt32 instanceID) override
    {
        // Unlike FindPending(), which reads the same map silently, this leaves a trace, so a test
        // can tell producing from peeking. The entry stays in the map and is returned again next
        // time.
        produceRequests.push_back(instanceID);
        auto found = pendingObjects.find(instanceID);
        return found == pendingObjects.end() ? nullptr : found->second;
    }
    Object* FindPending(SInt32 instanceID) override
    {
        auto found = pendingObjects.find(instanceID);
        return found == pendingObjects.end() ? nullptr : found->second;
    }
    // Independent of loadableObjects: an ID listed only here counts as loadable, yet LoadObject()
    // returns null for it.
    bool IsLoadableInstanceID(SInt32 instanceID) override { return loadableIDs.count(instanceID) != 0; }
    int GetClassIDOfInstanceID(SInt32 instanceID) override
    {
        auto found = recordedClassIDs.find(instanceID);
        // -1 stands for an ID without a recorded class.
        return found == recordedClassIDs.end() ? -1 : found->second;
    }
    void ForgetObject(SInt32 instanceID, bool destroyed) override
    {
        // The call is recorded even when no live object has the ID; the persistent flag is cleared
        // only on one that exists.
        forgotten.emplace_back(instanceID, destroyed);
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetIsPersistent(false);
    }
    SInt32 LocalToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        readIdentifiers.push_back(identifier);
        // Every identifier resolves to the same ID, by default 0. A test that reads several
        // references tells them apart through readIdentifiers, which keeps their order.
        return instanceIDForRead;
    }
    LocalSerializedObjectIdentifier InstanceIDToLocal(SInt32 instanceID) override
    {
        auto found = identifiersForWrite.find(instanceID);
        // An ID that was not set up is written as a default-constructed identifier.
        return found == identifiersForWrite.end() ? LocalSerializedObjectIdentifier() : found->second;
    }
    std::string DescribeObjectBeingRead() override { return objectBeingRead; }
    // Files are written without identities here: references are answered from identifiersForWrite.
    void MakeObjectPersistent(SInt32, const std::string&, SInt64) override {}
    void BeginWritingFile(const std::string&, std::vector<ExternalReference>&) override {}
    void EndWritingFile() override {}

    std::vector<SInt32> loadRequests;
    std::vector<SInt32> produceRequests;
    std::vector<std::pair<SInt32, bool>> forgotten;
    std::vector<LocalSerializedObjectIdentifier> readIdentifiers;
    std::map<SInt32, Object*> loadableObjects;
    std::map<SInt32, Object*> pendingObjects;
    std::set<SInt32> loadableIDs;
    std::map<SInt32, LocalSerializedObjectIdentifier> identifiersForWrite;
    std::map<SInt32, int> recordedClassIDs;
    SInt32 instanceIDForRead = 0;
    std::string objectBeingRead;

private:
    IPersistentManager* m_Previous;
};

// Script wrappers and classes are plain records here.
struct FakeScriptWrapper
{
    // GetScriptingWrapper() fills this struct by position, so the ID must stay before the pointer.
    SInt32 instanceID = 0;
    Object* cachedPtr = nullptr;
};

struct FakeScriptClass
{
    std::string name;
    bool isScriptComponent = false;
};

// Script handles are the addresses of the fake records, cast to the handle types. A record must
// therefore neither move nor die while a handle to it is in use.
class FakeScriptingBridge : public IScriptingObjectBridge
{
public:
    FakeScriptingBridge() : m_Previous(GetIScriptingObjectBridge()) { SetIScriptingObjectBridge(this); }
    ~FakeScriptingBridge() { SetIScriptingObjectBridge(m_Previous); }

    static ScriptingObjectPtr Handle(FakeScriptWrapper& wrapper)
    {
        return reinterpret_cast<ScriptingObjectPtr>(&wrapper);
    }
    // The cast is unchecked: pass only handles made from a live FakeScriptWrapper, never null.
    static FakeScriptWrapper& Wrapper(ScriptingObjectPtr handle)
    {
        return *reinterpret_cast<FakeScriptWrapper*>(handle);
    }
    static ScriptingClassPtr Handle(FakeScriptClass& klass) { return reinterpret_cast<ScriptingClassPtr>(&klass); }
    static FakeScriptClass& Class(ScriptingClassPtr handle) { return *reinterpret_cast<FakeScriptClass*>(handle); }

    ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr) override
    {
        // Counting starts at 1 because of the pre-increment, so 0 is not the first handle. The
        // wrapper itself is not kept; what is left in liveHandles shows handles that were never
        // freed.
        liveHandles.insert(++m_LastHandle);
        return m_LastHandle;
    }
    void ScriptingGCHandleFree(ScriptingGCHandle handle) override { liveHandles.erase(handle); }
    void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, SInt32 instanceID) override
    {
        Wrapper(wrapper).instanceID = instanceID;
    }
    void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override
    {
        Wrapper(wrapper).cachedPtr = object;
    }
    ScriptingObjectPtr GetScriptingWrapper(Object* object) override
    {
        // A wrapper is made on the first request and then reused through the object's own cache.
        if (object == nullptr)
            return nullptr;
        if (object->GetCachedScriptingObject() == nullptr)
        {
            // Each wrapper has its own allocation, so its address, which is the handle, survives
            // growth of the vector. The bridge owns the wrappers, and handles cached in objects
            // dangle once it ends.
            wrappers.emplace_back(new FakeScriptWrapper{object->GetInstanceID(), object});
            object->BindScriptingObject(Handle(*wrappers.back()));
        }
        return object->GetCachedScriptingObject();
    }
    ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject) override
    {
        // A type object and its class share one address here, so a test passes a FakeScriptClass
        // handle cast to a type object.
        return reinterpret_cast<ScriptingClassPtr>(typeObject);
    }
    bool IsScriptComponentClass(ScriptingClassPtr klass) override { return Class(klass).isScriptComponent; }
    const char* ScriptingClassGetName(ScriptingClassPtr klass) override { return Class(klass).name.c_str(); }
    Object* FindMonoScriptForClass(ScriptingClassPtr klass) override
    {
        // Scripts are keyed by class name, so two records with equal names share one script.
        auto found = scripts.find(Class(klass).name);
        return found == scripts.end() ? nullptr : found->second;
    }
    Object* CreateMonoScriptForClass(ScriptingClassPtr klass) override
    {
        Object* script = Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault);
        // Replaces any script already stored under the name, and FindMonoScriptForClass() returns
        // the new one from now on. The map doesn't own it.
        scripts[Class(klass).name] = script;
        return script;
    }
    int GetScriptExecutionOrder(Object& scriptComponent) override
    {
        auto found = executionOrders.find(scriptComponent.GetInstanceID());
        return found == executionOrders.end() ? 0 : found->second;
    }
    SInt32 GetScriptInstanceID(Object& scriptComponent) override
    {
        auto found = scriptReferences.find(scriptComponent.GetInstanceID());
        // Only the script ID of the stored pair is returned, or 0 for a component without a
        // reference.
        return found == scriptReferences.end() ? 0 : found->second.first;
    }
    void SetScriptBeforeRead(Object& scriptComponent, SInt32 scriptInstanceID, Object* script) override
    {
        scriptReferences[scriptComponent.GetInstanceID()] = std::make_pair(scriptInstanceID, script);
    }
    std::string GetScriptFullClassName(Object& script) override
    {
        auto found = scriptClassNames.find(script.GetInstanceID());
        return found == scriptClassNames.end() ? std::string() : found->second;
    }
    // The copy takes the source's script reference.
    void SetScriptFromSource(Object& scriptComponent, Object& source) override
    {
        // A source without a reference leaves the copy's own entry as it was. Inserting into a
        // std::map keeps found valid, which the assignment relies on.
        auto found = scriptReferences.find(source.GetInstanceID());
        if (found != scriptReferences.end())
            scriptReferences[scriptComponent.GetInstanceID()] = found->second;
    }

    std::set<ScriptingGCHandle> liveHandles;
    std::vector<std::unique_ptr<FakeScriptWrapper>> wrappers;
    std::map<std::string, Object*> scripts;
    std::map<SInt32, int> executionOrders;
    // Per script component: the script ID and the script object it was bound to before its read.
    std::map<SInt32, std::pair<SInt32, Object*>> scriptReferences;
    // Per script asset: its full class name.
    std::map<SInt32, std::string> scriptClassNames;

private:
    IScriptingObjectBridge* m_Previous;
    ScriptingGCHandle m_LastHandle = 0;
};

// The player's services reduced to what the tests need: components are produced and attached
// without rules; a class listed in refusals is refused with its message.
class FakeGameObjectServices : public IGameObjectServices
{
public:
    FakeGameObjectServices() : m_Previous(GetIGameObjectServices()) { SetIGameObjectServices(this); }
    ~FakeGameObjectServices() { SetIGameObjectServices(m_Previous); }

    Orvex::Component* AddComponent(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                   CoreString* error) override
    {
        // Recorded before the refusal check, so refused requests are listed as well.
        addRequests.emplace_back(classID, scriptClass);
        auto refused = refusals.find(classID);
        if (refused != refusals.end())
        {
            // The message is appended, so text already in error is kept.
            if (error != nullptr)
                *error += refused->second.c_str();
            return nullptr;
        }
        return AddComponentWithScriptClass(gameObject, classID, scriptClass, error);
    }

    Orvex::Component* AddComponentWithScriptClass(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr,
                                                  CoreString*) override
    {
        // Neither records nor consults refusals; calls that come straight here, as from
        // CreateGameObjectWithComponents(), bypass both.
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        Orvex::Component* component = CastObjectTo<Orvex::Component>(object);
        if (component == nullptr)
        {
            // The class exists but is no component, so the object just produced is destroyed
            // instead of leaking.
            DestroySingleObject(object);
            return nullptr;
        }
        component->InitializeDefaults();
        // Attached before PostLoad, so that the hook already finds its game object.
        gameObject.AddComponentInternal(*component);
        component->PostLoad(kPostLoadCreatedFromCode);
        return component;
    }

    Orvex::GameObject* CreateGameObjectWithComponents(const char* name, const char* const* componentNames,
                                                      size_t componentCount) override
    {
        Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->InitializeDefaults();
        gameObject->SetName(name);
        gameObject->PostLoad(kPostLoadCreatedFromCode);
        // Active before the components arrive, so each is added to an active object. No Transform
        // is added unless it is named, and a name that yields no component is skipped.
        gameObject->Activate();
        for (size_t i = 0; i < componentCount; ++i)
            AddComponentWithScriptClass(*gameObject, StringToClassID(componentNames[i]), nullptr, nullptr);
        return gameObject;
    }

    void GetComponentConflictList(int classID, dynamic_array<int>& result) override
    {
        // Without an entry, result keeps what the caller had in it; with one, its contents are
        // replaced.
        auto found = conflicts.find(classID);
        if (found != conflicts.end())
            result.assign(found->second.begin(), found->second.end());
    }

    std::vector<std::pair<int, ScriptingClassPtr>> addRequests;
    std::map<int, std::string> refusals;
    std::map<int, std::vector<int>> conflicts;

private:
    IGameObjectServices* m_Previous;
};

// A new game object, optionally with a Transform, activated when asked.
inline Orvex::GameObject* NewTestGameObject(const char* name, bool withTransform = true, bool active = true)
{
    // PostLoad is not called here, unlike in CreateGameObjectWithComponents(). The caller destroys
    // the result, for example with DestroyTestHierarchy().
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->InitializeDefaults();
    gameObject->SetName(name);
    if (withTransform)
    {
        Transform* transform =
            static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
        transform->InitializeDefaults();
        gameObject->AddComponentInternal(*transform);
    }
    // Comes last, so that activation already covers the Transform.
    if (active)
        gameObject->Activate();
    return gameObject;
}

// Destroys the game object, its descendants and their components, children first (without
// recursion: tests build hierarchies of any depth).
inline void DestroyTestHierarchy(Orvex::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    dynamic_array<HierarchyStep> steps(kMemTempAlloc);
    // The whole list is taken before anything is destroyed. A parent's leaving step follows those
    // of its descendants: for A with child B, the leaving steps are B, then A.
    ListHierarchy(*gameObject, steps);
    for (const HierarchyStep& step : steps)
    {
        if (!step.leaving)
            continue;
        Orvex::GameObject* object = step.gameObject;
        // Children without a game object are let go.
        if (Transform* transform = object->QueryTransform())
        {
            // Counts down because unparenting shortens the child list: with three children it
            // visits 2, 1, 0, and no removal shifts an index still to come. This has to precede
            // the component loop, which destroys the Transform.
            for (int i = transform->GetChildCount(); i-- > 0;)
            {
                if (transform->GetChild(i).GetGameObjectPtr() == nullptr)
                    transform->GetChild(i).SetParent(nullptr, Transform::kLinksOnly);
            }
        }
        while (object->GetComponentCount() > 0)
        {
            Orvex::Component* component = object->GetComponentPtrAtIndex(object->GetComponentCount() - 1);
            // Detached first, so the game object never lists a destroyed component. Taking the
            // last one also means that a Transform added first goes last.
            object->RemoveComponentAtIndex(object->GetComponentCount() - 1);
            DestroySingleObject(component);
        }
        DestroySingleObject(object);
    }
}
