/*
 * Tests the game object utilities against a fake scripting bridge and fake services, which the
 * code under test reaches through its global getters. Each test therefore builds the fakes it
 * needs before the calls that depend on them, then checks results, recorded add requests and
 * captured log entries. Objects made along the way are destroyed by hand at the end, with script
 * assets handled apart from hierarchies.
 */
#include "Runtime/Objects/GameObject/GameObjectUtility.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The entries of one log type, by message.
std::vector<std::string> MessagesOfType(const LogCapture& log, LogType type)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.type == type)
            messages.push_back(entry.message);
    }
    return messages;
}

// The class handle itself is passed as the type object, so the class the bridge resolves can be
// compared with Handle(klass) in the recorded requests.
ScriptingObjectPtr TypeObject(FakeScriptClass& klass)
{
    return reinterpret_cast<ScriptingObjectPtr>(FakeScriptingBridge::Handle(klass));
}
} // namespace

TEST(GameObjectUtility, CreateGameObjectGivesANamedObjectWithJustATransform)
{
    // Must come before the fake services are built: with none present the function returns null
    // instead of creating anything.
    EXPECT_EQ(nullptr, CreateGameObject(nullptr));

    FakeGameObjectServices services;
    Orvex::GameObject* unnamed = CreateGameObject(nullptr);
    ASSERT_NE(nullptr, unnamed);
    EXPECT_STREQ("New Game Object", unnamed->GetName());
    // Asserted, not just expected, because the next line reads the component at index 0.
    ASSERT_EQ(1, unnamed->GetComponentCount());
    EXPECT_EQ(ClassID(Transform), unnamed->GetComponentClassIDAtIndex(0));
    EXPECT_TRUE(unnamed->IsActiveInHierarchy());

    Orvex::GameObject* named = CreateGameObject("Map");
    EXPECT_STREQ("Map", named->GetName());
    DestroyTestHierarchy(unnamed);
    DestroyTestHierarchy(named);
}

TEST(GameObjectUtility, AddComponentWithTypeRefusesTypesItCannotResolve)
{
    FakeScriptingBridge bridge;
    FakeGameObjectServices services;
    Orvex::GameObject* gameObject = NewTestGameObject("Target");
    FakeScriptClass unknown{"NotAnEngineClass", false};
    {
        // The capture lives only in this block, so the later checks and the teardown stay out of
        // it.
        LogCapture log;
        // The two calls fail at different stages: null resolves to no class at all, while the
        // second resolves to a class whose name has no engine class ID. Hence two different
        // warnings, in call order.
        EXPECT_EQ(nullptr, AddComponentWithType(*gameObject, nullptr));
        EXPECT_EQ(nullptr, AddComponentWithType(*gameObject, TypeObject(unknown)));
        EXPECT_EQ((std::vector<std::string>{"AddComponent asking for invalid type",
                                            "AddComponent asking for \"NotAnEngineClass\" which is not a Orvex "
                                            "engine type."}),
                  MessagesOfType(log, LogType_Warning));
    }
    // Both refusals return before the services are asked to add anything.
    EXPECT_TRUE(services.addRequests.empty());
    DestroyTestHierarchy(gameObject);
}

TEST(GameObjectUtility, AddComponentWithTypeAddsEngineClassesByName)
{
    FakeScriptingBridge bridge;
    FakeGameObjectServices services;
    Orvex::GameObject* gameObject = NewTestGameObject("Target");
    FakeScriptClass camera{"Camera", false};
    ScriptingObjectPtr wrapper = AddComponentWithType(*gameObject, TypeObject(camera));
    ASSERT_NE(nullptr, wrapper);
    // The wrapper's cached pointer leads back to the native component, which shows that the
    // wrapper belongs to the very Camera now on the game object.
    Object* component = FakeScriptingBridge::Wrapper(wrapper).cachedPtr;
    EXPECT_EQ(gameObject->QueryComponentExact(ClassID(Camera)), component);
    ASSERT_EQ(1u, services.addRequests.size());
    EXPECT_EQ(ClassID(Camera), services.addRequests[0].first);
    // An engine class is identified by its class ID alone, so the request carries a null script
    // class; the script test below expects the class handle here.
    EXPECT_EQ(nullptr, services.addRequests[0].second);
    DestroyTestHierarchy(gameObject);
}

TEST(GameObjectUtility, AddComponentWithTypeCreatesTheScriptAssetOfANewScriptClass)
{
    FakeScriptingBridge bridge;
    FakeGameObjectServices services;
    Orvex::GameObject* gameObject = NewTestGameObject("Target");
    FakeScriptClass behaviour{"MapBehaviour", true};
    ScriptingObjectPtr wrapper = AddComponentWithType(*gameObject, TypeObject(behaviour));
    EXPECT_NE(nullptr, wrapper);
    // Checked first because operator[] on the next line would insert a null entry for a missing
    // key, and the call would then go through that null.
    ASSERT_EQ(1u, bridge.scripts.count("MapBehaviour"));
    EXPECT_EQ(ClassID(MonoScript), bridge.scripts["MapBehaviour"]->GetClassID());
    ASSERT_EQ(1u, services.addRequests.size());
    EXPECT_EQ(ClassID(MonoBehaviour), services.addRequests[0].first);
    EXPECT_EQ(FakeScriptingBridge::Handle(behaviour), services.addRequests[0].second);

    // The script asset exists now and is reused.
    AddComponentWithType(*gameObject, TypeObject(behaviour));
    // A second add finds the asset made by the first, so the count stays at 1.
    EXPECT_EQ(1u, bridge.scripts.size());
    // The asset is not part of the game object's hierarchy, so destroying the hierarchy would
    // leave it behind.
    DestroySingleObject(bridge.scripts["MapBehaviour"]);
    DestroyTestHierarchy(gameObject);
}

TEST(GameObjectUtility, AddComponentWithTypeLogsTheRulesRefusal)
{
    FakeScriptingBridge bridge;
    FakeGameObjectServices services;
    // Makes the fake services turn down this class ID with the given text, which reaches the
    // caller through the error string. "Transform" is a real engine class name, so the call gets
    // past the name lookup and fails only at the services.
    services.refusals[ClassID(Transform)] = "Can't add a Transform component because one is already added.";
    Orvex::GameObject* gameObject = NewTestGameObject("Target");
    FakeScriptClass transform{"Transform", false};
    {
        LogCapture log;
        EXPECT_EQ(nullptr, AddComponentWithType(*gameObject, TypeObject(transform)));
        // A refusal by the services is logged as a plain entry, unlike the warnings for types that
        // can't be resolved, so the filter here is LogType_Log.
        EXPECT_EQ((std::vector<std::string>{"Can't add a Transform component because one is already added."}),
                  MessagesOfType(log, LogType_Log));
    }
    // The one component is the Transform the object already had; the refused add left nothing
    // behind.
    EXPECT_EQ(1, gameObject->GetComponentCount());
    DestroyTestHierarchy(gameObject);
}

TEST(GameObjectUtility, UserAuthorizationDialogStateKeepsItsInitialValues)
{
    const UserAuthorizationDialogState* state = GetUserAuthorizationDialogState();
    // Repeated calls return the same address, so all callers see one shared state.
    EXPECT_EQ(state, GetUserAuthorizationDialogState());
    EXPECT_EQ(0, state->wanted);
    EXPECT_TRUE(state->dialog.IsNull());
}

TEST(GameObjectUtility, ObjectsAreDescribedByTheirSceneHierarchyPathAndType)
{
    FakeScriptingBridge bridge;
    Orvex::GameObject* root = NewTestGameObject("Root");
    Orvex::GameObject* child = NewTestGameObject("Child");
    // Parenting is what turns the child's path from "Child" into "Root/Child".
    child->QueryTransform()->SetParent(root->QueryTransform(), Transform::kWorldValuesStay);
    Object* script = Object::Produce(ClassID(MonoScript), 0, kMemBaseObject, kCreateObjectDefault);
    bridge.scriptClassNames[script->GetInstanceID()] = "Map.MarkerLayer";
    Object* behaviour = Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault);
    // Together with the entry above this forms the chain the description follows: behaviour to
    // script ID, script ID to script object, script object to "Map.MarkerLayer".
    bridge.scriptReferences[behaviour->GetInstanceID()] = std::make_pair(script->GetInstanceID(), script);
    // The behaviour needs a game object, since both its path and the name "Child" in its
    // description come from there.
    child->AddComponentInternal(*static_cast<Orvex::Component*>(behaviour));

    struct Case
    {
        const Object* object;
        const char* path;
        const char* pathText;
        const char* description;
    };
    // A component shares its game object's path and name and differs only in type. The script is
    // neither a game object nor a component, so its path is empty, and its empty name leaves the
    // description starting with a space. Null still gets a description, but no path.
    const Case cases[] = {
        {child, "Root/Child", "Scene hierarchy path \"Root/Child\"", "Child (OrvexEngine.GameObject)"},
        {child->QueryTransform(), "Root/Child", "Scene hierarchy path \"Root/Child\"", "Child (OrvexEngine.Transform)"},
        {root, "Root", "Scene hierarchy path \"Root\"", "Root (OrvexEngine.GameObject)"},
        {behaviour, "Root/Child", "Scene hierarchy path \"Root/Child\"", "Child (Map.MarkerLayer)"},
        {script, "", "", " (OrvexEngine.MonoScript)"},
        {nullptr, "", "", "null"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.path, GetSceneHierarchyPath(c.object).c_str());
        EXPECT_STREQ(c.pathText, GetSceneHierarchyPathText(c.object).c_str());
        EXPECT_STREQ(c.description, GetObjectDescription(c.object).c_str());
    }
    // Destroying the root takes the child and its behaviour along; the script lies outside the
    // hierarchy and goes separately.
    DestroyTestHierarchy(root);
    DestroySingleObject(script);
}
