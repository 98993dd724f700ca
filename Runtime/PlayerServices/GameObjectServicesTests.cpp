#include "Runtime/PlayerServices/GameObjectServices.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Objects/GameObject/CloneObject.h"
#include "Runtime/Objects/GameObject/GameObjectUtility.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Objects/Testing/TransformTestSupport.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace GameObjectServicesTests
{
struct Mover : OrvexEngine::MonoBehaviour
{};
struct AbstractMover : OrvexEngine::MonoBehaviour
{};
// A script component with a value and a reference among its fields.
struct Follower : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Speed;
    OrvexEngine::Transform* m_Target;
};

KESTRO_CLASS(Mover, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ServicesTests", "Mover") {}
KESTRO_CLASS(AbstractMover, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ServicesTests", "AbstractMover")
{
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract);
}
KESTRO_CLASS(Follower, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "ServicesTests", "Follower")
{
    c.Field("m_Speed", &Follower::m_Speed);
    c.Field("m_Target", &Follower::m_Target);
}

// The player's services for one test; the components' names and classes are listed in order.
class GameObjectServicesTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallGameObjectServices(); }
    void TearDown() override
    {
        for (Orvex::GameObject* gameObject : m_Made)
            DestroyTestHierarchy(gameObject);
        UninstallGameObjectServices();
    }

    Orvex::GameObject* Make(const char* name, std::initializer_list<const char*> components)
    {
        m_Made.push_back(CreateGameObjectWithComponents(name, components));
        return m_Made.back();
    }

    static std::string ClassesOf(const Orvex::GameObject& gameObject)
    {
        std::string classes;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            classes += std::string(i == 0 ? "" : " ") + gameObject.GetComponentAtIndex(i).GetClassName();
        return classes;
    }

    std::vector<Orvex::GameObject*> m_Made;
};
} // namespace GameObjectServicesTests

using GameObjectServicesTests::GameObjectServicesTest;

TEST_F(GameObjectServicesTest, AddingFollowsTheRequirementConflictAndMultipleComponentRules)
{
    struct Case
    {
        std::initializer_list<const char*> existing;
        int classID;
        const char* error;
        const char* classesAfter;
    };
    const Case cases[] = {
        {{"Transform", "SpriteRenderer"},
         ClassID(MeshRenderer),
         "Can't add component 'MeshRenderer' to Subject because it conflicts with the existing 'SpriteRenderer' "
         "derived component!",
         "Transform SpriteRenderer"},
        {{"Transform", "Camera"},
         ClassID(Camera),
         "Can't add component 'Camera' to Subject because such a component is already added to the game object!",
         "Transform Camera"},
        {{"Transform", "BoxCollider"}, ClassID(BoxCollider), "", "Transform BoxCollider BoxCollider"},
        {{}, ClassID(Camera), "", "Transform Camera"},
        {{}, ClassID(FlareLayer), "", "Transform Camera FlareLayer"},
        {{"Transform"}, ClassID(Canvas), "", "RectTransform Canvas"},
        {{"Transform"},
         ClassID(Renderer),
         "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is derived from "
         "'Renderer' instead.",
         "Transform"},
        {{"Transform"},
         ClassID(Texture2D),
         "Can't add component because 'Texture2D' is not derived from Component.",
         "Transform"},
        {{"Transform"},
         ClassID(Transform),
         "Can't add component 'Transform' to Subject because such a component is already added to the game object!",
         "Transform"},
    };
    for (const Case& c : cases)
    {
        Orvex::GameObject* subject = Make("Subject", c.existing);
        CoreString error;
        Orvex::Component* added = AddComponent(*subject, c.classID, nullptr, &error);
        EXPECT_EQ(std::string(c.error), error.c_str()) << ClassIDToString(c.classID);
        EXPECT_EQ(c.classesAfter, ClassesOf(*subject)) << ClassIDToString(c.classID);
        // The requested component comes back; a refusal makes nothing.
        EXPECT_EQ(error.empty(), added != nullptr);
        if (added != nullptr)
        {
            EXPECT_EQ(c.classID, added->GetClassID());
        }
    }
}

TEST_F(GameObjectServicesTest, AnAddedComponentIsAnnouncedResetAndPostLoaded)
{
    TransformMessageRecorder messages;
    Orvex::GameObject* subject = NewListeningGameObject("Subject", nullptr);
    m_Made.push_back(subject);
    messages.Clear();
    Orvex::Component* camera = AddComponent(*subject, ClassID(Camera), nullptr, nullptr);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(subject, camera->GetGameObjectPtr());
    EXPECT_EQ((std::vector<std::string>{"Subject OnDidAddComponent"}), messages.Heard());

    // A rect transform added next to a sprite renderer takes the renderer's size (1 x 1 without a
    // sprite) and replaces the plain transform, keeping its place in the hierarchy.
    Orvex::GameObject* father = Make("Father", {"Transform"});
    subject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kWorldValuesStay);
    ASSERT_NE(nullptr, AddComponent(*subject, ClassID(SpriteRenderer), nullptr, nullptr));
    UI::RectTransform* rect =
        static_cast<UI::RectTransform*>(AddComponent(*subject, ClassID(RectTransform), nullptr, nullptr));
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(rect, subject->QueryTransform());
    EXPECT_EQ(father->QueryTransform(), rect->GetParent());
    EXPECT_EQ(Vector2f(1.0F, 1.0F), rect->GetSizeDelta());

    // Without the rules a second plain transform is still refused.
    Orvex::GameObject* plain = Make("Plain", {"Transform"});
    CoreString error;
    EXPECT_EQ(nullptr, AddComponentWithScriptClass(*plain, ClassID(Transform), nullptr, &error));
    EXPECT_STREQ("Can't add a Transform component because one is already added.", error.c_str());
}

TEST_F(GameObjectServicesTest, GameObjectsAreRefusedWhileBeingDestroyedOrWhenGeneratedFromAnAsset)
{
    Orvex::GameObject* dying = Make("Dying", {"Transform"});
    dying->PrepareComponentsForDestroy();
    CoreString error;
    EXPECT_EQ(nullptr, AddComponent(*dying, ClassID(Camera), nullptr, &error));
    EXPECT_STREQ("Can't add component to object that is being destroyed.", error.c_str());

    Orvex::GameObject* generated = Make("Generated", {"Transform"});
    generated->SetIsPersistent(true);
    generated->SetHideFlags(kHideFlagsNotEditable);
    error.clear();
    EXPECT_EQ(nullptr, AddComponent(*generated, ClassID(Camera), nullptr, &error));
    EXPECT_STREQ("Can't add component 'Camera' to Generated because the game object is a generated prefab and can only "
                 "be modified through an AssetPostprocessor.",
                 error.c_str());
    generated->SetIsPersistent(false);
}

TEST_F(GameObjectServicesTest, ComponentsAreAddedByEngineOrScriptClassName)
{
    Orvex::GameObject* subject = Make("Subject", {"Transform"});
    CoreString error;
    ASSERT_NE(nullptr, AddComponentByName(*subject, "OrvexEngine.Camera", &error));
    EXPECT_EQ(nullptr, AddComponentByName(*subject, "Camera", &error));
    EXPECT_STREQ(
        "Can't add component 'Camera' to Subject because such a component is already added to the game object!",
        error.c_str());

    struct Case
    {
        const char* name;
        const char* error;
    };
    const Case refusals[] = {
        {"Nowhere", "Can't add component because class 'Nowhere' doesn't exist!"},
        {"OrvexEngine.Nowhere", "Can't add component because class 'Nowhere' doesn't exist!"},
        {"Texture2D", "Can't add component because 'Texture2D' is not derived from Component."},
    };
    for (const Case& c : refusals)
    {
        error.clear();
        EXPECT_EQ(nullptr, AddComponentByName(*subject, c.name, &error));
        EXPECT_STREQ(c.error, error.c_str());
    }

    // A failed name is logged and the next one tried.
    LogCapture log;
    log.ExpectError("Can't add component because class 'Nowhere' doesn't exist!");
    Orvex::GameObject* made = Make("Made", {"Transform", "Nowhere", "MeshFilter"});
    EXPECT_EQ("Transform MeshFilter", ClassesOf(*made));
    EXPECT_TRUE(made->IsActiveInHierarchy());

    // Hidden and inactive when asked.
    m_Made.push_back(CreateGameObjectWithHideFlags("Hidden", false, kHideFlagsSurvivesSceneLoad, {"Transform"}));
    EXPECT_FALSE(m_Made.back()->IsActiveInHierarchy());
    EXPECT_EQ(UInt32(kHideFlagsSurvivesSceneLoad), m_Made.back()->GetComponentAtIndex(0).GetHideFlags());
}

TEST_F(GameObjectServicesTest, ScriptComponentsAreBoundToTheirScriptAndChecked)
{
    using namespace GameObjectServicesTests;
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll", MonoTest::kTestImage});
    MonoScript* moverScript = CreateMonoScriptForClass(Kestro::ClassOf<Mover*>());
    MonoScript* abstractScript = CreateMonoScriptForClass(Kestro::ClassOf<AbstractMover*>());
    abstractScript->SetName("AbstractMover");
    Orvex::GameObject* subject = Make("Subject", {"Transform", "Camera"});

    CoreString error;
    MonoBehaviour* first =
        CastObjectTo<MonoBehaviour>(AddComponent(*subject, ClassID(MonoBehaviour), Kestro::ClassOf<Mover*>(), &error));
    ASSERT_NE(nullptr, first) << error.c_str();
    EXPECT_EQ(Kestro::ClassOf<Mover*>(), first->GetClass());
    EXPECT_EQ(moverScript->GetInstanceID(), first->GetScript().GetInstanceID());
    // Script components may come several to a game object; the name finds the script.
    EXPECT_NE(nullptr, AddComponentByName(*subject, "Mover", &error));
    EXPECT_EQ("Transform Camera MonoBehaviour MonoBehaviour", ClassesOf(*subject));
    EXPECT_EQ(first, GetComponentOfClassOrScript(*subject, ClassID(MonoBehaviour), Kestro::ClassOf<Mover*>()));
    EXPECT_EQ(&subject->GetComponentAtIndex(1), GetComponentOfClassOrScript(*subject, ClassID(Behaviour), nullptr));

    // Engine components match the script classes bound to their engine classes.
    ScriptingClassPtr cameraClass = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Camera");
    ScriptingClassPtr componentClass = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Component");
    EXPECT_TRUE(ComponentMatchesScriptClass(subject->GetComponentAtIndex(1), cameraClass));
    EXPECT_TRUE(ComponentMatchesScriptClass(subject->GetComponentAtIndex(1), componentClass));
    EXPECT_FALSE(ComponentMatchesScriptClass(subject->GetComponentAtIndex(0), cameraClass));
    EXPECT_TRUE(ComponentMatchesScriptClass(*first, componentClass));

    error.clear();
    EXPECT_EQ(nullptr, AddComponent(*subject, ClassID(MonoBehaviour), Kestro::ClassOf<AbstractMover*>(), &error));
    EXPECT_STREQ("Can't add script behaviour AbstractMover. The script class can't be abstract!", error.c_str());
    DestroyTestHierarchy(subject);
    m_Made.clear();
    DestroySingleObject(moverScript);
    DestroySingleObject(abstractScript);
}

TEST_F(GameObjectServicesTest, ComponentsAreFoundOnTheGameObjectOrItsFathers)
{
    Orvex::GameObject* root = Make("Root", {"Transform", "Camera"});
    Orvex::GameObject* middle = Make("Middle", {"Transform", "MeshFilter"});
    Orvex::GameObject* leaf = Make("Leaf", {"Transform"});
    middle->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    leaf->QueryTransform()->SetParent(middle->QueryTransform(), Transform::kWorldValuesStay);
    m_Made = {root};
    EXPECT_EQ(root->QueryComponentExact(ClassID(Camera)), GetComponentInParentsExact(*leaf, ClassID(Camera)));
    EXPECT_EQ(middle->QueryComponentExact(ClassID(MeshFilter)), GetComponentInParentsExact(*leaf, ClassID(MeshFilter)));
    EXPECT_EQ(nullptr, GetComponentInParentsExact(*leaf, ClassID(Behaviour)));
}

TEST_F(GameObjectServicesTest, TheObjectModelsUtilitiesCreateAndAddThroughTheServices)
{
    Orvex::GameObject* made = CreateGameObject(nullptr);
    ASSERT_NE(nullptr, made);
    m_Made.push_back(made);
    EXPECT_STREQ("New Game Object", made->GetName());
    EXPECT_EQ("Transform", ClassesOf(*made));
    ASSERT_NE(nullptr, GetIGameObjectServices());
    CoreString error;
    EXPECT_NE(nullptr, GetIGameObjectServices()->AddComponent(*made, ClassID(Camera), nullptr, &error));
    dynamic_array<int> conflicts(kMemTempAlloc);
    GetIGameObjectServices()->GetComponentConflictList(ClassID(SpriteRenderer), conflicts);
    EXPECT_EQ((std::vector<int>{ClassID(MeshRenderer), ClassID(MeshFilter)}),
              std::vector<int>(conflicts.begin(), conflicts.end()));
}

TEST(GameObjectServicesStartup, ThePlayerInstallsTheServicesAtStartUp)
{
    // The start-up runs in a child process: it initialises the engine, which this program did already.
    // The folder is the parent's, which removes it: the child ends without running destructors.
    TestTemporaryFolder folder;
    EXPECT_EXIT(
        {
            // The classes registered a second time say so: the capture keeps it quiet.
            LogCapture log;
            log.AllowAnyErrors();
            UninstallGameObjectServices();
            // No data: the start-up stops early, with the services in place.
            const bool started = PlayerInitEngineNoGraphics(folder.Path(), folder.Path());
            std::_Exit(!started && GetIGameObjectServices() != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GameObjectServicesTest, AClonedScriptComponentKeepsItsScriptAndItsFieldsFollowTheCopies)
{
    using namespace GameObjectServicesTests;
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll", MonoTest::kTestImage});
    MonoScript* script = CreateMonoScriptForClass(Kestro::ClassOf<Follower*>());
    Orvex::GameObject* leader = Make("Leader", {"Transform"});
    Orvex::GameObject* follower = Make("Follower", {"Transform"});
    follower->QueryTransform()->SetParent(leader->QueryTransform(), Transform::kWorldValuesStay);
    Orvex::GameObject* outside = Make("Outside", {"Transform"});
    MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(
        AddComponent(*follower, ClassID(MonoBehaviour), Kestro::ClassOf<Follower*>(), nullptr));
    ASSERT_NE(nullptr, behaviour);
    Follower* fields = static_cast<Follower*>(behaviour->GetInstance());
    fields->m_Speed = 7;
    fields->m_Target = static_cast<OrvexEngine::Transform*>(GetScriptingWrapper(leader->QueryTransform()));
    m_Made = {leader, outside};

    Orvex::GameObject* copy = CastObjectTo<Orvex::GameObject>(InstantiateObject(*leader));
    ASSERT_NE(nullptr, copy);
    m_Made.push_back(copy);
    const Orvex::GameObject* copiedFollower = copy->QueryTransform()->GetChild(0).GetGameObjectPtr();
    const MonoBehaviour* copiedBehaviour =
        CastObjectTo<MonoBehaviour>(copiedFollower->QueryComponentExact(ClassID(MonoBehaviour)));
    ASSERT_NE(nullptr, copiedBehaviour);
    EXPECT_NE(behaviour, copiedBehaviour);
    EXPECT_EQ(Kestro::ClassOf<Follower*>(), copiedBehaviour->GetClass());
    EXPECT_EQ(script->GetInstanceID(), copiedBehaviour->GetScript().GetInstanceID());
    const Follower* copiedFields = static_cast<const Follower*>(copiedBehaviour->GetInstance());
    ASSERT_NE(nullptr, copiedFields);
    EXPECT_EQ(7, copiedFields->m_Speed);
    EXPECT_EQ(GetScriptingWrapper(copy->QueryTransform()), copiedFields->m_Target);

    // A reference out of the copied set still leads to the source's object.
    fields->m_Target = static_cast<OrvexEngine::Transform*>(GetScriptingWrapper(outside->QueryTransform()));
    Orvex::GameObject* second = CastObjectTo<Orvex::GameObject>(InstantiateObject(*follower));
    ASSERT_NE(nullptr, second);
    m_Made.push_back(second);
    const MonoBehaviour* secondBehaviour =
        CastObjectTo<MonoBehaviour>(second->QueryComponentExact(ClassID(MonoBehaviour)));
    EXPECT_EQ(GetScriptingWrapper(outside->QueryTransform()),
              static_cast<const Follower*>(secondBehaviour->GetInstance())->m_Target);
    for (Orvex::GameObject* gameObject : m_Made)
        DestroyTestHierarchy(gameObject);
    m_Made.clear();
    DestroySingleObject(script);
}
