#pragma once
// Test support for loading, scenes and the collection of unused assets: a test fixture whose data
// folder is a fresh temporary folder (the current directory, as the player's is), a component
// class holding one reference, the player's scene services and the scripting bridge's liveness
// pass as stand-ins, and helpers to make and find objects.
//   class MyTest : public DataFolderTest {};
//   TEST_F(MyTest, X) { WriteFile("level0", {{gameObject, 1}, {transform, 2}}); ... }

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Loading/IScriptingLivenessBridge.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A component with one followed reference: a scene object that uses an asset.
class ReferencingComponent : public Orvex::Component
{
    ORVEX_SERIALIZED_TEST_CLASS(ReferencingComponent, Orvex::Component, 313)

    explicit ReferencingComponent(MemoryLabel label) : Component(label) {}

    void PostLoad(int mode) override { RecordTestPostLoad(std::string("referencing ") + GetName(), mode); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target", kFollowReferenceMetaFlag);
    }

    PPtr<Object> m_Target;
};

// The player's scene services reduced to what the tests watch: destruction without the player's
// rules (a game object goes with its hierarchy), the scene teardown as the player does it, and a
// record of the other requests.
class FakePlayerSceneServices : public IPlayerSceneServices
{
public:
    FakePlayerSceneServices() { SetIPlayerSceneServices(this); }
    ~FakePlayerSceneServices() { SetIPlayerSceneServices(nullptr); }

    void DestroyObjectChecked(Object* object) override
    {
        if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
            DestroyTestHierarchy(gameObject);
        else
            DestroySingleObject(object);
    }
    void DestroyObjectsBatched(const SInt32* instanceIDs, size_t count) override
    {
        batchedDestructions += int(count);
        ObjectRegistryLock lock;
        for (size_t i = 0; i < count; ++i)
            DeleteObjectInternal(Object::IDToPointer(instanceIDs[i]));
    }
    // Game objects made at run time or loaded with a scene go, roots first, unless flagged 4.
    void UnloadSceneObjects() override
    {
        calls.push_back("UnloadSceneObjects");
        dynamic_array<SInt32> gameObjects(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(GameObject), gameObjects, true);
        for (SInt32 instanceID : gameObjects)
        {
            Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(Object::IDToPointer(instanceID));
            if (gameObject == nullptr || gameObject->IsPersistent() ||
                (gameObject->GetHideFlags() & kHideFlagsSurvivesSceneLoad))
                continue;
            Transform* transform = gameObject->QueryTransform();
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyTestHierarchy(gameObject);
        }
        GetRuntimeSceneManager().UnloadAllScenes();
        GetGlobalCallbacks().didUnloadSceneObjects.Invoke();
    }
    void SceneLoadHousekeeping() override { calls.push_back("SceneLoadHousekeeping"); }
    void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int argument) override
    {
        calls.push_back(std::string("Broadcast ") + message.name + " " + std::to_string(argument));
    }
    void DidLoadScene() override { calls.push_back("DidLoadScene"); }

    std::vector<std::string> calls;
    int batchedDestructions = 0;
};

// The script heap as a list of engine objects reachable from statics and from script components.
class FakeScriptingLivenessBridge : public IScriptingLivenessBridge
{
public:
    FakeScriptingLivenessBridge() { SetIScriptingLivenessBridge(this); }
    ~FakeScriptingLivenessBridge() { SetIScriptingLivenessBridge(nullptr); }

    LivenessPass BeginLiveness(int, ReachedObjectsFunction report, void* userData) override
    {
        m_Report = report;
        m_UserData = userData;
        ++passes;
        return this;
    }
    void TraverseFromStatics(LivenessPass) override
    {
        m_Report(reachedFromStatics.data(), int(reachedFromStatics.size()), m_UserData);
    }
    void TraverseFromScriptComponent(Object& component, LivenessPass) override
    {
        traversedComponents.push_back(component.GetInstanceID());
    }
    void EndLiveness(LivenessPass) override { m_Report = nullptr; }
    bool PrepareScriptComponentForUnload(Object& component) override
    {
        preparedForUnload.push_back(component.GetInstanceID());
        return false;
    }

    std::vector<SInt32> reachedFromStatics;
    std::vector<SInt32> traversedComponents;
    std::vector<SInt32> preparedForUnload;
    int passes = 0;

private:
    ReachedObjectsFunction m_Report = nullptr;
    void* m_UserData = nullptr;
};

// Files are written into a fresh folder that is the current directory, so that they are known by
// the relative names the player's data files have. The test classes are registered and a fresh
// persistent manager installed for the test's length; the preload manager is released after it.
class DataFolderTest : public ::testing::Test
{
protected:
    DataFolderTest()
    {
        ReferencingComponent::Register();
        GetClassRegistry().BuildDerivationMatrix();
    }
    ~DataFolderTest() override
    {
        GetClassRegistry().UnregisterClassType(ReferencingComponent::kClassID);
        GetClassRegistry().BuildDerivationMatrix();
    }

    void SetUp() override
    {
        m_PreviousDirectory = FileSystem::GetCurrentDirectory();
        FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
        TestHookLog().clear();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
    }

    // Gives every object its identity in its file first, so that references between the files
    // are written as such, then writes the files and destroys the objects.
    typedef std::vector<std::pair<Object*, SInt64>> FileObjects;
    void WriteFiles(const std::vector<std::pair<std::string, FileObjects>>& files)
    {
        std::vector<std::unique_ptr<SerializedFileWriter>> writers;
        for (const auto& [name, objects] : files)
        {
            writers.push_back(std::make_unique<SerializedFileWriter>(name, SerializedFileLayout()));
            for (const auto& [object, pathID] : objects)
                writers.back()->AddObject(*object, pathID);
        }
        for (size_t i = 0; i < files.size(); ++i)
            ASSERT_TRUE(writers[i]->Write(m_Folder.Path(files[i].first))) << writers[i]->GetError();
        for (const auto& file : files)
        {
            for (const auto& entry : file.second)
                DestroySingleObject(entry.first);
        }
    }
    void WriteFile(const std::string& name, const FileObjects& objects) { WriteFiles({{name, objects}}); }

    SInt32 IDOf(const std::string& name, SInt64 pathID) { return m_Manager->GetInstanceIDOfFileObject(name, pathID); }
    Object* Loaded(const std::string& name, SInt64 pathID) { return Object::IDToPointer(IDOf(name, pathID)); }

    TestTemporaryFolder m_Folder;
    ScopedSerializedTestClasses m_Classes;
    ScopedPersistentManager m_Manager;
    std::string m_PreviousDirectory;
};

// Objects made at run time, as the writer wants them.
template<typename T>
T* NewTestObject(int classID, const char* name = nullptr)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->InitializeDefaults();
    if (name != nullptr)
        object->SetName(name);
    return static_cast<T*>(object);
}

// A game object with a transform and, when given, a referencing component named after it.
inline Orvex::GameObject* NewSceneGameObject(const char* name, Object* target = nullptr)
{
    Orvex::GameObject* gameObject = NewTestGameObject(name, true, false);
    if (target != nullptr)
    {
        ReferencingComponent* component = NewTestObject<ReferencingComponent>(ReferencingComponent::kClassID);
        component->m_Target = PPtr<Object>(target);
        gameObject->AddComponentInternal(*component);
    }
    return gameObject;
}
