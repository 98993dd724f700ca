/*
 * Tests resource loading through the script-facing calls, against a resource manager filled with a
 * few objects made by hand. The fixture installs its manager in the shared manager table, and
 * Store feeds it a serialized container, so a load runs the same path from script string to native
 * lookup as in the player. Objects made for a test are handed to the fixture, which destroys them
 * after taking the manager out of the table. A separate test covers the height attribute's
 * constructors and a class lookup by name.
 */
#include "Scripts/Engine/Core/Resources.h"

#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/Invoke.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/ResourceManager.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ResourcesTests
{
// Nothing reads this pointer; its initialiser adds the environment before the tests start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Resources;
using OrvexEngine::TypeOf;
using ScriptTextAsset = OrvexEngine::TextAsset;

class ScriptResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<ResourceManager*>(
            Keep(Object::Produce(ClassID(ResourceManager), 0, kMemBaseObject, kCreateObjectDefault)));
        // Resources_Load takes its manager from this slot, so without this line loads would return
        // null.
        SetManagerInTable(ResourceManager::kManagerTableSlot, m_Manager);
    }
    void TearDown() override
    {
        // Emptied first, so the table does not keep a pointer to the manager destroyed below.
        SetManagerInTable(ResourceManager::kManagerTableSlot, nullptr);
        // An object belongs in one of the two lists: a prefab goes with its hierarchy, and an
        // entry in both would be destroyed twice.
        for (Orvex::GameObject* prefab : m_Prefabs)
            DestroyTestHierarchy(prefab);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    Object* Keep(Object* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    // The container, references written as instance IDs.
    void Store(const std::vector<std::pair<std::string, SInt32>>& entries)
    {
        // Filled by reading bytes rather than by a setter. Three entries give the count 3, then
        // three pairs of path and reference in the order given, which matters when two share a
        // path.
        StoredBytes image(false);
        image.Int32(SInt32(entries.size()));
        for (const auto& [path, instanceID] : entries)
            image.String(path.c_str()).Reference(instanceID);
        image.Int32(0);
        ReadObjectBytes(*m_Manager, image.Bytes());
    }

    static Kestro::String* Text(const char* text) { return Kestro::String::New(text); }

    // Declared before the other members, so it is constructed first and destroyed last, after
    // TearDown has run.
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    ResourceManager* m_Manager = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<Orvex::GameObject*> m_Prefabs;
};
} // namespace ResourcesTests
using ResourcesTests::ScriptResources;

TEST_F(ScriptResources, APathFindsItsAssetByTypeAndAPrefabAnswersForItsComponents)
{
    using namespace ResourcesTests;
    Object* camera = Keep(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
    Orvex::GameObject* prefab = NewTestGameObject("Marker", true, false);
    m_Prefabs.push_back(prefab);
    prefab->AddComponentInternal(*static_cast<Orvex::Component*>(camera));
    // The camera now belongs to the prefab's hierarchy, so it leaves m_Objects. This has to happen
    // before the next Keep, while the camera is still the last entry.
    m_Objects.pop_back();
    ::TextAsset* text =
        static_cast<::TextAsset*>(Keep(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault)));
    text->SetText(CoreString("layers"));
    Object* other = Keep(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    // Two assets share "foo/bar", the game object first, so the loads below show whether order or
    // type decides.
    Store({{"foo/bar", other->GetInstanceID()},
           {"foo/bar", text->GetInstanceID()},
           {"prefabs/marker", prefab->GetInstanceID()}});

    // Any type: the first of the path; a type: the first of that type.
    EXPECT_EQ(GetScriptingWrapper(other), Resources::Load(Text("Foo\\Bar")));
    ScriptTextAsset* found = static_cast<ScriptTextAsset*>(Resources::Load(Text("FOO/bar"), TypeOf<ScriptTextAsset>()));
    // Stops the test here on a mismatch, since the next line reads through the pointer.
    ASSERT_EQ(GetScriptingWrapper(text), found);
    EXPECT_EQ("layers", found->get_text()->ToUTF8());

    // The prefab is not a Camera, so the load goes on to its components and returns the camera's
    // wrapper.
    EXPECT_EQ(GetScriptingWrapper(camera), Resources::Load(Text("Prefabs/Marker"), TypeOf<OrvexEngine::Camera>()));
    // The path exists, but neither the prefab nor its component is a text asset.
    EXPECT_EQ(nullptr, Resources::Load(Text("Prefabs/Marker"), TypeOf<ScriptTextAsset>()));
    EXPECT_EQ(nullptr, Resources::Load(Text("no/such/asset")));
    // A null path finds nothing and does not raise, unlike the null type below.
    EXPECT_EQ(nullptr, Resources::Load(nullptr));
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { Resources::Load(Text("foo/bar"), nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("(null)", raised->GetMessageUTF8());

    // A text holding a zero byte reads up to it.
    text->SetText(CoreString("tile\0hidden", 11));
    // The explicit length 11 is 4 letters, the zero and 6 letters; without it the C string would
    // already end at the zero.
    EXPECT_EQ("tile", found->get_text()->ToUTF8());
    text->SetText(CoreString("layers"));

    // A resource request answers with the asset of its path and type when asked.
    auto* request = static_cast<OrvexEngine::ResourceRequest*>(
        Kestro::Object::New(Kestro::ClassOf<OrvexEngine::ResourceRequest*>()));
    request->resourcePath = Text("Foo\\Bar");
    request->resourceType = TypeOf<ScriptTextAsset>();
    EXPECT_EQ(GetScriptingWrapper(text), request->get_asset());
    // Changing the type on the same request changes its next answer, so no earlier result is kept.
    request->resourceType = TypeOf<OrvexEngine::Camera>();
    EXPECT_EQ(nullptr, request->get_asset());

    // A program without a resource manager finds nothing at any path.
    SetManagerInTable(ResourceManager::kManagerTableSlot, nullptr);
    EXPECT_EQ(nullptr, Resources::Load(Text("foo/bar")));
    EXPECT_EQ(nullptr, Resources::Load(Text("foo/bar"), TypeOf<ScriptTextAsset>()));
    // Puts back the state that SetUp made.
    SetManagerInTable(ResourceManager::kManagerTableSlot, m_Manager);
}

TEST(ScriptAttributes, AHeightAttributeKeepsItsHeightOrEight)
{
    Kestro::Class* klass = Kestro::ClassOf<OrvexEngine::HeightPropertyAttribute*>();
    EXPECT_TRUE(klass->IsSubclassOf(Kestro::ClassOf<OrvexEngine::PropertyAttribute*>()));
    auto* plain = static_cast<OrvexEngine::HeightPropertyAttribute*>(Kestro::Object::New(klass));
    Kestro::Exception* raised = nullptr;
    // Goes through the registered parameterless constructor, so this also checks the class block,
    // while the 20 below calls the C++ function directly.
    Kestro::RunDefaultConstructor(plain, &raised);
    ASSERT_EQ(nullptr, raised);
    EXPECT_EQ(8.0F, plain->height);
    auto* given = static_cast<OrvexEngine::HeightPropertyAttribute*>(Kestro::Object::New(klass));
    given->CtorWithHeight(20.0F);
    EXPECT_EQ(20.0F, given->height);
    // The engine looks the remote-call attribute up by name.
    Kestro::Image* engine = Kestro::OpenAssembly("OrvexEngine.dll");
    ASSERT_NE(nullptr, engine);
    EXPECT_NE(nullptr, engine->FindClass("OrvexEngine", "RPC"));
}
