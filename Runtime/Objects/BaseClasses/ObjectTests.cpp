#include "Runtime/Objects/BaseClasses/Object.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An EditorExtension that records its destruction steps.
class DestructionProbe : public EditorExtension
{
public:
    explicit DestructionProbe(std::vector<std::string>& steps) : EditorExtension(kMemBaseObject), m_Steps(steps) {}

    static DestructionProbe* Create(std::vector<std::string>& steps)
    {
        return static_cast<DestructionProbe*>(
            Object::AllocateInstanceID(ORVEX_NEW(DestructionProbe, kMemBaseObject)(steps)));
    }

    void PrepareForDestroy() override
    {
        m_Steps.push_back(std::string("PrepareForDestroy inMap=") + (Object::IDToPointer(m_ID) ? "1" : "0") +
                          " id=" + std::to_string(GetInstanceID() == m_ID));
    }
    ~DestructionProbe() override { m_Steps.push_back("destructor id=" + std::to_string(GetInstanceID())); }

    SInt32 m_ID = 0;

private:
    std::vector<std::string>& m_Steps;
};

void RecordDestroyEvent(void* userData, Object* sender, int eventKind)
{
    auto& steps = *static_cast<std::vector<std::string>*>(userData);
    steps.push_back("event " + std::to_string(eventKind) +
                    " inMap=" + (Object::IDToPointer(sender->GetInstanceID()) ? "1" : "0"));
}

void RecordEventA(void* userData, Object*, int kind)
{
    static_cast<std::vector<std::string>*>(userData)->push_back("A" + std::to_string(kind));
}

void RecordEventB(void* userData, Object*, int kind)
{
    static_cast<std::vector<std::string>*>(userData)->push_back("B" + std::to_string(kind));
}

void RemoveSelfEvent(void* userData, Object* sender, int)
{
    static_cast<std::vector<std::string>*>(userData)->push_back("self");
    sender->RemoveEventCallback(&RemoveSelfEvent, userData);
}

Object* ProduceObject(int classID, SInt32 instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return Object::Produce(classID, instanceID, kMemBaseObject, mode);
}
} // namespace

TEST(Object, ProducingUnregisteredOrAbstractClassesGivesNull)
{
    for (int classID : {0, 25, 27, 9, 7, -1, 400})
        EXPECT_EQ(nullptr, ProduceObject(classID)) << classID;
}

TEST(Object, ProductionModesDecideRegistration)
{
    // Mode 1 with an ID: the object has its ID and class but is not in the map yet.
    Object* loading = ProduceObject(ClassID(Texture2D), 1002, kCreateObjectFromLoadingThread);
    ASSERT_NE(nullptr, loading);
    EXPECT_EQ(1002, loading->GetInstanceID());
    EXPECT_EQ(ClassID(Texture2D), loading->GetClassID());
    EXPECT_EQ(nullptr, Object::IDToPointer(1002));
    Object::RegisterInstanceID(loading);
    EXPECT_EQ(loading, Object::IDToPointer(1002));

    // An ID that is present keeps its object.
    Object* duplicate = ProduceObject(ClassID(Texture2D), 1002, kCreateObjectDefault);
    EXPECT_EQ(loading, Object::IDToPointer(1002));
    DeleteObjectWithoutCleanup(duplicate);

    // Without an ID every mode allocates a runtime ID.
    LockObjectRegistry();
    Object* noLock = ProduceObject(ClassID(Mesh), 0, kCreateObjectDefaultNoLock);
    UnlockObjectRegistry();
    Object* fromCode = ProduceObject(ClassID(Mesh), 0, kCreateObjectFromLoadingThread);
    for (Object* object : {noLock, fromCode})
    {
        EXPECT_LT(object->GetInstanceID(), -10);
        EXPECT_EQ(0, object->GetInstanceID() % 2);
        EXPECT_EQ(object, Object::IDToPointer(object->GetInstanceID()));
        EXPECT_EQ(ClassID(Mesh), object->GetClassID());
        EXPECT_STREQ("Mesh", object->GetClassName());
    }
    EXPECT_EQ(noLock->GetInstanceID() - 2, fromCode->GetInstanceID());

    for (Object* object : {loading, noLock, fromCode})
        DestroySingleObject(object);
    EXPECT_EQ(nullptr, Object::IDToPointer(1002));
}

TEST(Object, PackedWordKeepsItsFieldsApart)
{
    Object* object = Object::Produce(ClassID(TextAsset), 0, kMemTexture, kCreateObjectDefault);
    EXPECT_EQ(kMemTexture, object->GetMemoryLabel());
    EXPECT_EQ(0u, object->GetHideFlags());
    object->SetHideFlags(0xFFFFFFFF);
    EXPECT_EQ(63u, object->GetHideFlags());
    object->SetIsPersistent(true);
    object->SetTemporaryMark(true);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_TRUE(object->GetTemporaryMark());
    EXPECT_EQ(kMemTexture, object->GetMemoryLabel());
    EXPECT_EQ(ClassID(TextAsset), object->GetClassID());
    object->SetHideFlags(kHideFlagsSurvivesSceneLoad);
    object->SetIsPersistent(false);
    object->SetTemporaryMark(false);
    EXPECT_EQ(4u, object->GetHideFlags());
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_FALSE(object->GetTemporaryMark());
    EXPECT_EQ(ClassID(TextAsset), object->GetClassID());
    DestroySingleObject(object);
}

TEST(Object, DestructionRunsKindTwoCallbacksBeforePrepareForDestroyWithTheObjectOutOfTheMap)
{
    std::vector<std::string> steps;
    DestructionProbe* probe = DestructionProbe::Create(steps);
    probe->m_ID = probe->GetInstanceID();
    probe->AddEventCallback(&RecordDestroyEvent, &steps);
    DestroySingleObject(probe);

    EXPECT_EQ((std::vector<std::string>{"event 2 inMap=1", "PrepareForDestroy inMap=0 id=1", "destructor id=0"}),
              steps);
}

TEST(Object, DestroyingDetachesTheScriptWrapper)
{
    FakeScriptingBridge bridge;
    Object* object = ProduceObject(ClassID(TextAsset));
    FakeScriptWrapper wrapper{object->GetInstanceID(), object};
    object->BindScriptingObject(FakeScriptingBridge::Handle(wrapper));
    EXPECT_EQ(1u, bridge.liveHandles.size());
    EXPECT_NE(0u, object->GetScriptingGCHandle());

    DestroySingleObject(object);
    EXPECT_EQ(0, wrapper.instanceID);
    EXPECT_EQ(nullptr, wrapper.cachedPtr);
    EXPECT_TRUE(bridge.liveHandles.empty());
}

TEST(Object, BindingAnotherWrapperReleasesTheFirst)
{
    FakeScriptingBridge bridge;
    Object* object = ProduceObject(ClassID(TextAsset));
    FakeScriptWrapper first{object->GetInstanceID(), object};
    FakeScriptWrapper second{object->GetInstanceID(), object};
    object->BindScriptingObject(FakeScriptingBridge::Handle(first));
    object->BindScriptingObject(FakeScriptingBridge::Handle(second));
    EXPECT_EQ(nullptr, first.cachedPtr);
    EXPECT_EQ(1u, bridge.liveHandles.size());
    EXPECT_EQ(FakeScriptingBridge::Handle(second), object->GetCachedScriptingObject());
    object->BindScriptingObject(nullptr);
    EXPECT_TRUE(bridge.liveHandles.empty());
    EXPECT_EQ(nullptr, second.cachedPtr);
    DestroySingleObject(object);
}

TEST(Object, EventCallbacksRunNewestFirstAndToleratesSelfRemoval)
{
    std::vector<std::string> calls;
    Object* object = ProduceObject(ClassID(TextAsset));
    object->AddEventCallback(&RecordEventA, &calls);
    object->AddEventCallback(&RemoveSelfEvent, &calls);
    object->AddEventCallback(&RecordEventB, &calls);
    object->InvokeEventCallbacks(1);
    EXPECT_EQ((std::vector<std::string>{"B1", "self", "A1"}), calls);
    EXPECT_FALSE(object->HasEventCallback(&RemoveSelfEvent, &calls));

    // Two registrations of one pair make two entries; a removal takes the one nearest the front.
    calls.clear();
    object->AddEventCallback(&RecordEventA, &calls);
    object->RemoveEventCallback(&RecordEventA, &calls);
    EXPECT_TRUE(object->HasEventCallback(&RecordEventA, &calls));
    object->RemoveEventCallback(&RecordEventB, nullptr);
    object->InvokeEventCallbacks(3);
    EXPECT_EQ((std::vector<std::string>{"B3", "A3"}), calls);
    DestroySingleObject(object);
}

TEST(Object, FindObjectsOfTypeMatchesDerivedClassesAndSortsByInstanceID)
{
    Object* fileTexture = ProduceObject(ClassID(Texture2D), 2000);
    Object* cubemap = ProduceObject(ClassID(Cubemap));
    Object* renderTexture = ProduceObject(ClassID(RenderTexture));
    Object* mesh = ProduceObject(ClassID(Mesh));

    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType(ClassID(Texture), found, true);
    EXPECT_EQ((std::vector<Object*>{renderTexture, cubemap, fileTexture}),
              std::vector<Object*>(found.begin(), found.end()));

    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindInstanceIDsOfType(ClassID(Texture2D), ids, true);
    EXPECT_EQ((std::vector<SInt32>{cubemap->GetInstanceID(), 2000}), std::vector<SInt32>(ids.begin(), ids.end()));

    for (Object* object : {fileTexture, cubemap, renderTexture, mesh})
        DestroySingleObject(object);
}

TEST(Object, ReservedAndAbsentIDsResolveToNothing)
{
    FakePersistentManager manager;
    for (SInt32 instanceID : {0, -1, -2, -4, 5000})
    {
        EXPECT_EQ(nullptr, Object::IDToPointer(instanceID)) << instanceID;
        EXPECT_EQ(nullptr, FindObjectFromInstanceIDNoLoad(instanceID, true)) << instanceID;
        EXPECT_FALSE(IsObjectAvailable(instanceID)) << instanceID;
    }
    // Looking among the loading objects never loads.
    EXPECT_TRUE(manager.loadRequests.empty());
}

TEST(Object, LookupsConsultThePersistentManagerForFileObjects)
{
    FakePersistentManager manager;
    Object* pending = ProduceObject(ClassID(Mesh), 3002, kCreateObjectFromLoadingThread);
    manager.pendingObjects[3002] = pending;
    manager.loadableIDs.insert(3004);

    EXPECT_EQ(pending, FindObjectFromInstanceIDNoLoad(3002, true));
    EXPECT_TRUE(IsObjectAvailable(3004));
    EXPECT_EQ(nullptr, FindObjectFromInstanceIDNoLoad(3004, false));
    EXPECT_EQ((std::vector<SInt32>{3004}), manager.loadRequests);

    Object* loaded = ProduceObject(ClassID(Mesh));
    SInt32 ids[] = {loaded->GetInstanceID(), 3004, 0, -6};
    RemoveLoadedInstanceIDs(ids, 4);
    EXPECT_EQ((std::vector<SInt32>{0, 3004, 0, -6}), std::vector<SInt32>(ids, ids + 4));

    DeleteObjectWithoutCleanup(pending);
    DestroySingleObject(loaded);
}

TEST(Object, DestroyingAPersistentObjectMakesThePersistentManagerForgetIt)
{
    FakePersistentManager manager;
    Object* persistent = ProduceObject(ClassID(Mesh), 4002);
    persistent->SetIsPersistent(true);
    DestroySingleObject(persistent);

    Object* byID = ProduceObject(ClassID(Mesh), 4004);
    DestroyObjectByInstanceID(4004);
    DestroyObjectByInstanceID(4006);

    EXPECT_EQ((std::vector<std::pair<SInt32, bool>>{{4002, true}, {4004, false}, {4006, false}}), manager.forgotten);
    EXPECT_EQ(nullptr, Object::IDToPointer(4004));
    (void)byID;
}

TEST(Object, RaisingTheRuntimeFloorHappensOnce)
{
    const SInt32 before = AllocateRuntimeInstanceID();
    RaiseRuntimeInstanceIDFloor();
    const SInt32 after = AllocateRuntimeInstanceID();
    EXPECT_EQ(before >= -9999 ? -10002 : before - 2, after);
    RaiseRuntimeInstanceIDFloor();
    EXPECT_EQ(after - 2, AllocateRuntimeInstanceID());
}

TEST(Object, CastObjectToChecksTheCachedClass)
{
    Object* cubemap = ProduceObject(ClassID(Cubemap));
    EXPECT_EQ(cubemap, CastObjectTo<EditorExtension>(cubemap));
    EXPECT_EQ(nullptr, CastObjectTo<Orvex::Component>(cubemap));
    EXPECT_EQ(nullptr, CastObjectTo<EditorExtension>(static_cast<Object*>(nullptr)));
    DestroySingleObject(cubemap);
}
