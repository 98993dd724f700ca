#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/Loading/GenericSlowGarbageCollector.h"

#include "Runtime/Objects/Loading/PreloadData.h"
#include "Runtime/Objects/Testing/SceneTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace GenericSlowGarbageCollectorTests
{
// "shared.assets": two materials each using a texture. Only the second material is used, by a
// component of a game object made at run time.
class UnloadUnusedAssetsTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        Object* texture = NewTestObject<Object>(ClassID(Texture2D), "texture");
        Object* usedTexture = NewTestObject<Object>(ClassID(Texture2D), "used texture");
        SerializedTestAsset* material = SerializedTestAsset::Make(1, "material");
        material->m_Reference = PPtr<Object>(texture);
        SerializedTestAsset* usedMaterial = SerializedTestAsset::Make(3, "used material");
        usedMaterial->m_Reference = PPtr<Object>(usedTexture);
        WriteFile("shared.assets", {{material, 1}, {texture, 2}, {usedMaterial, 3}, {usedTexture, 4}});
    }

    void TearDown() override
    {
        // Game objects first: they take their components with them.
        for (auto& [name, instanceID] : m_Objects)
            DestroyTestHierarchy(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(instanceID)));
        for (auto& [name, instanceID] : m_Objects)
            DestroySingleObject(Object::IDToPointer(instanceID));
        for (SInt64 pathID = 1; pathID <= 4; ++pathID)
            DestroySingleObject(Loaded("shared.assets", pathID));
        DataFolderTest::TearDown();
    }

    // Remembers an object by name to check whether it survived.
    SInt32 Keep(const char* name, Object* object)
    {
        m_Objects[name] = object->GetInstanceID();
        return object->GetInstanceID();
    }
    bool Alive(const char* name) { return Object::IDToPointer(m_Objects.at(name)) != nullptr; }

    // Loads the file and keeps its objects by name.
    void LoadSharedAssets()
    {
        ASSERT_FALSE(m_Manager->LoadFile("shared.assets"));
        const char* names[] = {"material", "texture", "used material", "used texture"};
        for (SInt64 pathID = 1; pathID <= 4; ++pathID)
            Keep(names[pathID - 1], Loaded("shared.assets", pathID));
    }

    std::map<std::string, SInt32> m_Objects;
};

// Each call loads one more object of the file while the collector marks, and marks it.
SInt32 s_LoadWhileMarking = 0;
void LoadAndMarkWhileMarking(GenericSlowGarbageCollector& collector)
{
    if (Object* loaded = DereferenceInstanceID(s_LoadWhileMarking))
        collector.Mark(loaded->GetInstanceID());
}

// Each call makes one more object, so the object count never settles.
std::vector<SInt32> s_MadeWhileMarking;
void MakeObjectWhileMarking(GenericSlowGarbageCollector&)
{
    s_MadeWhileMarking.push_back(SerializedTestAsset::Make(0, "made while marking")->GetInstanceID());
}
} // namespace GenericSlowGarbageCollectorTests

using GenericSlowGarbageCollectorTests::UnloadUnusedAssetsTest;

TEST_F(UnloadUnusedAssetsTest, UnreferencedAssetsGoWithWhatOnlyTheyReference)
{
    LoadSharedAssets();
    Orvex::GameObject* holder = NewSceneGameObject("holder", Loaded("shared.assets", 3));
    Keep("holder", holder);
    Keep("holder transform", holder->QueryTransform());
    Keep("holder component", &holder->GetComponentAtIndex(1));

    // Made at run time: kept only with hide flag 32. A script component goes unless attached.
    Keep("runtime texture", NewTestObject<Object>(ClassID(Texture2D), "runtime texture"));
    Object* flagged = NewTestObject<Object>(ClassID(Texture2D), "flagged texture");
    flagged->SetHideFlags(32);
    Keep("flagged texture", flagged);
    Keep("detached script", NewTestObject<Object>(ClassID(MonoBehaviour)));
    // A preload list keeps nothing, even when it is itself kept.
    Object* listed = NewTestObject<Object>(ClassID(Texture2D), "listed texture");
    PreloadData* preload = NewTestObject<PreloadData>(ClassID(PreloadData), "preload");
    preload->GetAssets().push_back(PPtr<Object>(listed));
    preload->SetHideFlags(32);
    Keep("listed texture", listed);
    Keep("preload", preload);
    Keep("lonely game object", NewTestGameObject("lonely", true, false));

    FakePlayerSceneServices services;
    FakeScriptingLivenessBridge scripting;
    const size_t before = GetLoadedObjectCount();
    {
        LogCapture log;
        UnloadUnusedAssets(false);
        const size_t after = GetLoadedObjectCount();
        EXPECT_EQ(before - 5, after);
        ASSERT_EQ(2u, log.ConsoleLines().size());
        EXPECT_EQ(
            FormatString("\nUnloading 5 unused Assets to reduce memory usage. Loaded Objects now: %d.\n", int(after)),
            log.ConsoleLines()[0].text);
        EXPECT_EQ(0u, log.ConsoleLines()[1].text.find("Total: "));
    }

    const std::map<std::string, bool> expected = {
        {"material", false},          {"texture", false},         {"used material", true},
        {"used texture", true},       {"holder", true},           {"holder transform", true},
        {"holder component", true},   {"runtime texture", false}, {"flagged texture", true},
        {"detached script", false},   {"listed texture", false},  {"preload", true},
        {"lonely game object", true},
    };
    for (const auto& [name, alive] : expected)
        EXPECT_EQ(alive, Alive(name.c_str())) << name;
    EXPECT_EQ(5, services.batchedDestructions);
    EXPECT_EQ(std::vector<SInt32>{m_Objects["detached script"]}, scripting.preparedForUnload);
    // Without script references the script heap is not asked.
    EXPECT_EQ(0, scripting.passes);

    // An unloaded asset keeps its file identity and loads again under its instance ID.
    Object* reloaded = DereferenceInstanceID(m_Objects["texture"]);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_STREQ("texture", reloaded->GetName());
}

TEST_F(UnloadUnusedAssetsTest, ScriptReferencesSceneManagersAndAttachedScriptsAreRoots)
{
    LoadSharedAssets();
    Orvex::GameObject* scripted = NewTestGameObject("scripted", true, false);
    Object* script = NewTestObject<Object>(ClassID(MonoBehaviour));
    scripted->AddComponentInternal(*static_cast<Orvex::Component*>(script));
    Keep("scripted", scripted);
    Keep("attached script", script);
    Keep("scripted transform", scripted->QueryTransform());
    Keep("static texture", NewTestObject<Object>(ClassID(Texture2D), "static texture"));
    Keep("manager", NewTestObject<Object>(ClassID(RenderSettings)));

    // A scene whose manager is the runtime object above.
    Scene* scene = GetRuntimeSceneManager().CreateEmptyScene();
    scene->SetManagerID(1, m_Objects["manager"]);

    FakeScriptingLivenessBridge scripting;
    scripting.reachedFromStatics = {m_Objects["static texture"], m_Objects["material"]};
    {
        LogCapture log;
        UnloadUnusedAssets(true);
    }
    EXPECT_EQ(1, scripting.passes);
    EXPECT_EQ(std::vector<SInt32>{m_Objects["attached script"]}, scripting.traversedComponents);
    const std::map<std::string, bool> expected = {
        {"material", true}, {"texture", true},         {"used material", false}, {"used texture", false},
        {"scripted", true}, {"attached script", true}, {"static texture", true}, {"manager", true},
    };
    for (const auto& [name, alive] : expected)
        EXPECT_EQ(alive, Alive(name.c_str())) << name;

    scene->SetManagerID(1, 0);
    EXPECT_TRUE(GetRuntimeSceneManager().RemoveScene(scene));
}

TEST_F(UnloadUnusedAssetsTest, ObjectsLoadedWhileMarkingAreMarkedAgainAndNotDeleted)
{
    using namespace GenericSlowGarbageCollectorTests;
    // The texture is loaded and referenced by nothing loaded; its material is loaded (and marked)
    // by a callback while the collector marks.
    Keep("texture", DereferenceInstanceID(IDOf("shared.assets", 2)));
    s_LoadWhileMarking = IDOf("shared.assets", 1);
    GetGlobalCallbacks().markUnusedAssetRoots.Register(&LoadAndMarkWhileMarking);
    {
        LogCapture log;
        log.ExpectError(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
        UnloadUnusedAssets(false);
    }
    GetGlobalCallbacks().markUnusedAssetRoots.Unregister(&LoadAndMarkWhileMarking);
    Keep("material", Loaded("shared.assets", 1));
    EXPECT_TRUE(Alive("material"));
    EXPECT_TRUE(Alive("texture"));

    // When objects keep appearing, nothing is deleted by that call.
    Keep("unused", NewTestObject<Object>(ClassID(Texture2D), "unused"));
    GetGlobalCallbacks().markUnusedAssetRoots.Register(&MakeObjectWhileMarking);
    {
        LogCapture log;
        log.ExpectError(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
        UnloadUnusedAssets(false);
        EXPECT_EQ(std::string::npos, log.ConsoleText().find("Unloading"));
    }
    GetGlobalCallbacks().markUnusedAssetRoots.Unregister(&MakeObjectWhileMarking);
    EXPECT_TRUE(Alive("unused"));
    EXPECT_EQ(2u, s_MadeWhileMarking.size());
    for (SInt32 instanceID : s_MadeWhileMarking)
        DestroySingleObject(Object::IDToPointer(instanceID));
    s_MadeWhileMarking.clear();
}
