/*
 * These tests drive the script-side object, game object, component and transform classes and check
 * what happens to the engine objects behind them. A test makes objects through script
 * constructors, calls script methods on the wrappers, and then reads results back through the
 * wrappers, the native pointers, the raised exceptions or the captured log. The fixture installs
 * the tag manager and a scene service that really destroys objects, and it remembers instance IDs
 * so that teardown can clean up. The last test stands apart from the fixture and resolves internal
 * calls from their signature text.
 */
#include "Scripts/Engine/Core/EngineObject.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Formatting.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TagManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace EngineObjectTests
{
using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;
namespace Script = OrvexEngine;
using OrvexEngine::TypeOf;

// A script component class of the tests' image.
struct Waypoint : Script::MonoBehaviour
{};
// The namespace and name given here form the full name "Routes.Waypoint" that the tests expect in
// object text and accept in lookups by name. The MonoBehaviour base lets a lookup by that base
// type find a Waypoint.
KESTRO_CLASS(Waypoint, Script::MonoBehaviour, MonoTest::kTestImage, "Routes", "Waypoint") {}

// Destruction as the player does it for these objects: a game object goes with its hierarchy.
class DestroyingSceneServices : public IPlayerSceneServices
{
public:
    // Registers itself as the global scene service for as long as it lives. The destructor clears
    // the pointer again, so nothing reaches a dead service after a test.
    DestroyingSceneServices() { SetIPlayerSceneServices(this); }
    ~DestroyingSceneServices() { SetIPlayerSceneServices(nullptr); }
    void DestroyObjectChecked(Object* object) override
    {
        // A game object is tested first because it takes its children and components with it. A
        // component is destroyed alone, and anything else is a plain single object.
        if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
            DestroyTestHierarchy(gameObject);
        else if (Orvex::Component* component = CastObjectTo<Orvex::Component>(object))
        {
            // The component leaves its game object's list before it is freed, since the list would
            // otherwise keep a pointer to freed memory. A component on no game object has no list
            // to leave and goes straight to destruction.
            if (component->GetGameObjectPtr() != nullptr)
                component->GetGameObject().RemoveComponentAtIndex(
                    component->GetGameObject().GetComponentIndex(component));
            DestroySingleObject(component);
        }
        else
            DestroySingleObject(object);
    }
    // This member and the ones below it have empty bodies. A test that relied on batched
    // destruction, scene unloading or broadcast messages through this service would see nothing
    // happen.
    void DestroyObjectsBatched(const SInt32*, size_t) override {}
    void UnloadSceneObjects() override {}
    void SceneLoadHousekeeping() override {}
    void BroadcastMessageToAllGameObjects(const MessageDescriptor&, int) override {}
    void DidLoadScene() override {}
};

// A null C string becomes a null script string, not an empty one. The difference matters to
// Make(nullptr), where a null name selects the default name.
Kestro::String* Text(const char* text)
{
    return text != nullptr ? Kestro::String::New(text) : nullptr;
}

// The exception a script call raised, or null.
Kestro::Exception* Raised(const std::function<void()>& call)
{
    return Kestro::CatchExceptions(call);
}

// Runs the call once and compares both the class name and the full message of what it raised. The
// text in what labels the failure, which tells apart the cases that share this helper in a loop.
void ExpectRaised(const char* className, const std::string& message, const std::function<void()>& call,
                  const std::string& what)
{
    Kestro::Exception* exception = Raised(call);
    // ASSERT leaves only this helper, not the calling test. It protects the two reads below from a
    // null exception, and the caller goes on with its next case.
    ASSERT_NE(nullptr, exception) << what;
    EXPECT_EQ(className, exception->GetClass()->GetName()) << what;
    EXPECT_EQ(message, exception->GetMessageUTF8()) << what;
}

// Compares each axis on its own with an absolute tolerance, because rotations in float do not land
// on exact values. The cosine of 90 degrees, for example, comes out near -4e-8 and not 0.
void ExpectNear(Vector3 expected, Vector3 actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4F) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4F) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4F) << what;
}

// Shared ground for the tests. Objects are remembered by instance ID and not by pointer, because
// many tests destroy some of their objects themselves and a kept pointer would then dangle.
class ScriptEngineObjects : public ::testing::Test
{
protected:
    // The tag manager gets its defaults before it goes into the manager table. The tests depend on
    // those defaults, for example when they set "Player" or compare with "Untagged".
    void SetUp() override
    {
        m_Tags =
            static_cast<TagManager*>(Object::Produce(ClassID(TagManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->InitializeDefaults();
        SetManagerInTable(TagManager::kManagerTableSlot, m_Tags);
    }
    // The order matters: game objects go first, then loose objects, while the tag manager is still
    // in place. The fixture members are also still alive here, since they are destroyed after
    // TearDown returns.
    void TearDown() override
    {
        // An ID can belong to an object that has gone already. With "Mast" parented under "Ship",
        // destroying the ship takes the mast along, and the mast's own ID comes up later in this
        // list. Looking the ID up at that moment avoids using an old pointer.
        for (SInt32 id : m_Made)
            DestroyTestHierarchy(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)));
        for (SInt32 id : m_Loose)
            DestroySingleObject(Object::IDToPointer(id));
        // The slot is emptied before the manager is destroyed, so the table does not point at
        // freed memory in between.
        SetManagerInTable(TagManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Tags);
    }

    // A new game object made the way a script makes one.
    Script::GameObject* Make(const char* name)
    {
        // Goes through the script constructor and not a native helper, so each test that calls
        // this also exercises object creation from script.
        Script::GameObject* gameObject = Script::GameObject::New(Text(name));
        // Only a wrapper that is bound to a living engine object is recorded. A failed creation
        // therefore adds no ID for teardown to look up.
        if (Script::Object::op_Implicit(gameObject))
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    template<typename T>
    T* Native(Script::Object* wrapper)
    {
        // The cast is unchecked, so the caller must name a type that the engine object really has.
        // The pointer is the one held in the wrapper, so the wrapper must not be null.
        return static_cast<T*>(ScriptingObjectGetCachedPtr(wrapper));
    }
    // An engine object not on any game object, destroyed by the fixture unless destroyed before.
    Object* MakeLoose(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        // Kept apart from m_Made because these objects have no hierarchy, and teardown destroys
        // them singly.
        m_Loose.push_back(object->GetInstanceID());
        return object;
    }
    Orvex::Component* AddEngineComponent(Script::GameObject* gameObject, int classID)
    {
        // Returns the native component. Tests that want the script side ask for its wrapper with
        // GetScriptingWrapper.
        return m_Services.AddComponentWithScriptClass(*Native<Orvex::GameObject>(gameObject), classID, nullptr,
                                                      nullptr);
    }
    // Builds the script component by hand and attaches it directly to the game object, without
    // going through m_Services as AddEngineComponent does.
    MonoBehaviour* AddWaypoint(Script::GameObject* gameObject)
    {
        MonoBehaviour* script = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        // The script class is set before the component is attached, so the game object receives a
        // component that is already a Waypoint and not a script without a class.
        script->SetScriptClass(Kestro::ClassOf<Waypoint*>());
        Native<Orvex::GameObject>(gameObject)->AddComponentInternal(*script);
        return script;
    }

    // Members are built in this order and destroyed in reverse. The script manager therefore
    // exists before the services and outlives them, and m_Destruction unregisters itself while the
    // other two are still there.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
    FakeGameObjectServices m_Services;
    DestroyingSceneServices m_Destruction;
    TagManager* m_Tags = nullptr;
    // Instance IDs of game objects. Teardown casts what it finds to a game object, so a test that
    // copies a component must add the ID of the copy's game object and not that of the component.
    std::vector<SInt32> m_Made;
    std::vector<SInt32> m_Loose;
};

TEST_F(ScriptEngineObjects, IdentityFollowsTheEngineObjectNotTheReference)
{
    Script::GameObject* ship = Make("Ship");
    auto* shipAgain = static_cast<Script::Object*>(GetScriptingWrapper(Native<Object>(ship)));
    // A second wrapper object bound to nothing, holding the same instance ID.
    auto* copyOfID = static_cast<Script::Object*>(ScriptingObjectNew(Kestro::ClassOf<Script::GameObject*>()));
    // Setting the ID by hand gives a wrapper that names the ship but is not bound to it. If
    // equality compared references or native pointers, this pair would come out unequal.
    copyOfID->m_InstanceID = ship->GetInstanceID();
    Script::GameObject* wreck = Make("Wreck");
    // The engine object is gone after this call, but the wrapper object remains. That is the
    // "destroyed" state used in the rest of the test.
    Script::Object::DestroyImmediate(wreck, false);

    // Null and destroyed operands appear on both sides, because the comparison has to treat a dead
    // left operand and a dead right operand alike.
    struct Case
    {
        const char* what;
        Script::Object* lhs;
        Script::Object* rhs;
        bool equal;
    };
    const Case cases[] = {
        {"null == null", nullptr, nullptr, true},
        {"live == null", ship, nullptr, false},
        {"null == live", nullptr, ship, false},
        {"destroyed == null", wreck, nullptr, true},
        {"null == destroyed", nullptr, wreck, true},
        {"two wrappers of one object", ship, shipAgain, true},
        {"same instance ID, one unbound", ship, copyOfID, true},
        {"two objects", ship, wreck, false},
    };
    // Inequality is checked beside equality for each pair, so the two operators cannot drift
    // apart.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.equal, Script::Object::op_Equality(c.lhs, c.rhs)) << c.what;
        EXPECT_EQ(!c.equal, Script::Object::op_Inequality(c.lhs, c.rhs)) << c.what;
    }
    // This compares plain references. Asking for the ship's wrapper again gives the same script
    // object, so the proof that equality goes by instance ID rests on copyOfID.
    EXPECT_EQ(shipAgain, ship);
    EXPECT_TRUE(Script::Object::op_Implicit(ship));
    EXPECT_FALSE(Script::Object::op_Implicit(wreck));
    EXPECT_FALSE(Script::Object::op_Implicit(nullptr));
    // Equals with something that is no engine object answers whether this one is dead.
    EXPECT_TRUE(wreck->Equals(Text("Ship")));
    EXPECT_FALSE(ship->Equals(Text("Ship")));
    EXPECT_TRUE(ship->Equals(shipAgain));
    // The hash code is the instance ID, which matches equality by ID: two wrappers that compare
    // equal through their ID also hash alike.
    EXPECT_EQ(ship->GetInstanceID(), ship->GetHashCode());
    EXPECT_EQ("null", wreck->ToString()->ToUTF8());

    // Null and dead wrappers are accepted by the calls that destroy or keep objects.
    for (Script::Object* object : {static_cast<Script::Object*>(nullptr), static_cast<Script::Object*>(wreck)})
    {
        // Raised gives null when the call raised nothing, so these three lines assert silence. The
        // loop runs them once for a null reference and once for the destroyed object.
        EXPECT_EQ(nullptr, Raised([&] { Script::Object::Destroy(object); }));
        EXPECT_EQ(nullptr, Raised([&] { Script::Object::DestroyImmediate(object, true); }));
        EXPECT_EQ(nullptr, Raised([&] { Script::Object::DontDestroyOnLoad(object); }));
    }
    // The calls that need the object raise the empty null-reference error.
    ExpectRaised(
        "NullReferenceException", "", [&] { wreck->get_name(); }, "name of a dead wrapper");
    ExpectRaised(
        "NullReferenceException", "", [&] { wreck->set_hideFlags(Script::HideFlags::None); }, "hide flags");
    ExpectRaised(
        "NullReferenceException", "", [&] { wreck->get_transform(); }, "transform of a dead wrapper");
}

TEST_F(ScriptEngineObjects, InstantiateCopiesWithCloneNamesAndPlacesTheCopy)
{
    // The ship gets a child with its own local offset, so the same objects serve both copies: the
    // whole hierarchy first, then the child alone.
    Script::GameObject* ship = Make("Ship");
    Script::Transform* mast = Make("Mast")->get_transform();
    mast->SetParent(ship->get_transform(), false);
    mast->set_localPosition(Vector3{0, 2, 0});

    auto* copy = static_cast<Script::GameObject*>(Script::Object::Instantiate(ship));
    ASSERT_TRUE(Script::Object::op_Implicit(copy));
    // Instantiate does not pass through Make, so the copy has to be recorded here or teardown
    // would miss it.
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_EQ("Ship(Clone)", copy->get_name()->ToUTF8());
    EXPECT_FALSE(Script::Object::op_Equality(copy, ship));
    // The copied root has its one child, and the child keeps its plain name. The "(Clone)" suffix
    // goes on the root of the copy only. ASSERT is used because GetChild(0) below raises when
    // there are no children.
    ASSERT_EQ(1, copy->get_transform()->get_childCount());
    EXPECT_EQ("Mast", copy->get_transform()->GetChild(0)->get_name()->ToUTF8());

    // Copying a component copies its game object; the copy is placed before it is woken.
    auto* placed = static_cast<Script::Transform*>(
        Script::Object::InstantiateAt(mast, Vector3{5, 0, 1}, Quaternion::Euler(0, 90, 0)));
    ASSERT_TRUE(Script::Object::op_Implicit(placed));
    // The source was a transform, so the result is a transform too. Teardown needs a game object,
    // hence the step through get_gameObject.
    m_Made.push_back(placed->get_gameObject()->GetInstanceID());
    EXPECT_EQ("Mast(Clone)", placed->get_gameObject()->get_name()->ToUTF8());
    ExpectNear({5, 0, 1}, placed->get_position(), "placed position");
    // A turn of 90 degrees about y carries forward from +z to +x, which gives (1, 0, 0).
    ExpectNear({1, 0, 0}, placed->get_forward(), "placed rotation");
    // The source mast sits under the ship, but its copy is a root. The position passed in is thus
    // both its local and its world position.
    EXPECT_EQ(nullptr, placed->get_parent());

    ExpectRaised(
        "ArgumentException", "The Object you want to instantiate is null.",
        [] { Script::Object::Instantiate(nullptr); }, "null source");
    // A destroyed source is told apart from a null one: null gives an ArgumentException with a
    // text, a dead wrapper a NullReferenceException with an empty message.
    Script::GameObject* wreck = Make("Wreck");
    Script::Object::DestroyImmediate(wreck, false);
    ExpectRaised(
        "NullReferenceException", "", [&] { Script::Object::Instantiate(wreck); }, "dead source");
}

TEST_F(ScriptEngineObjects, TextNamesAndHideFlags)
{
    Script::GameObject* tower = Make("Tower");
    Orvex::Component* camera = AddEngineComponent(tower, ClassID(Camera));
    MonoBehaviour* waypoint = AddWaypoint(tower);
    auto* cameraWrapper = static_cast<Script::Object*>(GetScriptingWrapper(camera));
    // The text is the object's name followed by the full class name in parentheses. A component
    // has no name of its own and shows that of its game object.
    EXPECT_EQ("Tower (OrvexEngine.Camera)", cameraWrapper->ToString()->ToUTF8());
    EXPECT_EQ("Tower (OrvexEngine.GameObject)", tower->ToString()->ToUTF8());
    // The runtime's text of the object (what Debug.Log prints) is the same.
    EXPECT_EQ("Tower (OrvexEngine.GameObject)", Kestro::ToString(tower)->ToUTF8());
    // A script component reports its own class, Routes.Waypoint, and not the engine class
    // MonoBehaviour that carries it.
    EXPECT_EQ("Tower (Routes.Waypoint)", static_cast<Script::Object*>(waypoint->GetInstance())->ToString()->ToUTF8());

    tower->set_name(Text("Lighthouse"));
    EXPECT_EQ("Lighthouse", tower->get_name()->ToUTF8());
    // Setting a null name later gives an empty name. This differs from creation, where a null name
    // gives "New Game Object".
    tower->set_name(nullptr);
    EXPECT_EQ("", tower->get_name()->ToUTF8());

    // Six bits give 64 combinations, 0 to 63, and each must come back unchanged.
    for (int flags = 0; flags < 64; ++flags)
    {
        cameraWrapper->set_hideFlags(Script::HideFlags(flags));
        EXPECT_EQ(flags, int(cameraWrapper->get_hideFlags())) << flags;
    }
    // Values beyond the six bits keep only those, and touch nothing else of the object.
    cameraWrapper->set_hideFlags(Script::HideFlags(-1));
    // All bits of -1 are set, and keeping the low six leaves 63.
    EXPECT_EQ(63, int(cameraWrapper->get_hideFlags()));
    // 64 has only the seventh bit set, which is cut off. The result is 0 and not the 63 stored
    // before, so the new value replaces the old one and is not merged with it.
    cameraWrapper->set_hideFlags(Script::HideFlags(64));
    EXPECT_EQ(0, int(cameraWrapper->get_hideFlags()));
    EXPECT_EQ(ClassID(Camera), camera->GetClassID());
    EXPECT_FALSE(camera->IsPersistent());
}

TEST_F(ScriptEngineObjects, ErrorsOfLayersTagsChildrenAndNames)
{
    // A null name is allowed in the constructor and leads to the default name checked below.
    Script::GameObject* unnamed = Make(nullptr);
    ASSERT_TRUE(Script::Object::op_Implicit(unnamed));
    EXPECT_EQ("New Game Object", unnamed->get_name()->ToUTF8());
    Script::Transform* transform = unnamed->get_transform();
    ASSERT_NE(nullptr, transform);
    // The constructor also gives the game object its transform, and it is the first component, at
    // index 0.
    EXPECT_EQ(Native<Orvex::GameObject>(unnamed)->GetComponentPtrAtIndex(0), Native<Object>(transform));
    EXPECT_TRUE(Script::Object::op_Equality(unnamed, transform->get_gameObject()));
    // Constructing the same wrapper again (by reflection) keeps it on its first game object.
    Kestro::Method* constructor = Kestro::ClassOf<Script::GameObject*>()->FindMethod(".ctor", 1);
    // The second argument is the parameter count, so this picks the constructor that takes a name.
    ASSERT_NE(nullptr, constructor);
    void* arguments[] = {Text("Second")};
    // Runs the constructor on a wrapper that is already bound. It must not raise, and the two
    // checks below show that the name stayed and that no second game object called "Second" was
    // left behind in the scene.
    EXPECT_EQ(nullptr, Raised([&] { Kestro::Invoke(constructor, unnamed, arguments, nullptr); }));
    EXPECT_EQ("New Game Object", unnamed->get_name()->ToUTF8());
    EXPECT_EQ(nullptr, Script::GameObject::Find(Text("Second")));
    // A fast-path lookup with no result slot raises instead of writing below address 0.
    ExpectRaised(
        "NullReferenceException", "(null)",
        [&] { unnamed->GetComponentFastPath(TypeOf<Script::Transform>(), Kestro::IntPtr{nullptr}); }, "null marker");

    {
        // The capture lives in its own block, so the two expected errors belong to the two calls
        // below and not to the rest of the test.
        LogCapture log;
        for (int attempt = 0; attempt < 2; ++attempt)
            log.ExpectError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        // 32 and -1 lie just outside each end of the range 0 to 31. Each logs one error, and the
        // layer keeps its earlier value of 0.
        unnamed->set_layer(32);
        unnamed->set_layer(-1);
        EXPECT_EQ(0, unnamed->get_layer());
    }
    unnamed->set_layer(31);
    EXPECT_EQ(31, unnamed->get_layer());

    // Each row names the expected exception class and message beside the call. The lambdas capture
    // the locals of this test by reference, so the table must be run while those are in scope.
    struct Case
    {
        const char* what;
        const char* exceptionClass;
        const char* message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"CompareTag(null)", "NullReferenceException", "Tag: tag name is null.",
         [&] { transform->CompareTag(nullptr); }},
        {"CompareTag of an undefined tag", "OrvexException", "Tag: Harbour is not defined.",
         [&] { transform->CompareTag(Text("Harbour")); }},
        {"set_tag of an undefined tag", "OrvexException", "Tag: Harbour is not defined.",
         [&] { unnamed->set_tag(Text("Harbour")); }},
        {"GetChild(childCount)", "OrvexException", "Transform child out of bounds", [&] { transform->GetChild(0); }},
        {"GetChild(-1)", "OrvexException", "Transform child out of bounds", [&] { transform->GetChild(-1); }},
        {"GetComponent(null type)", "ArgumentException", "Type cannot be null.",
         [&] { unnamed->GetComponent(nullptr); }},
        {"IsChildOf(null)", "NullReferenceException", "", [&] { transform->IsChildOf(nullptr); }},
    };
    // The transform has no children, so index 0 equals the child count and is the first index out
    // of bounds. It fails in the same way as -1.
    for (const Case& c : cases)
        ExpectRaised(c.exceptionClass, c.message, c.call, c.what);

    // A component attached to no game object: no transform, no game object, nothing to look up.
    auto* loose = static_cast<Script::Component*>(GetScriptingWrapper(MakeLoose(ClassID(Camera))));
    // The ways to use a detached component differ in how they fail. Asking for the transform or
    // looking up by type raises, while the game object, the generic lookup and the lookup by name
    // give null.
    ExpectRaised(
        "OrvexException", "The component is not attached to any game object!", [&] { loose->get_transform(); },
        "detached transform");
    EXPECT_EQ(nullptr, loose->get_gameObject());
    ExpectRaised(
        "NullReferenceException", "", [&] { loose->GetComponent(TypeOf<Script::Camera>()); }, "detached lookup");
    EXPECT_EQ(nullptr, loose->GetComponent<Script::Camera>());
    EXPECT_EQ(nullptr, loose->GetComponentByName(Text("Camera")));
    // Even the default tag does not match, because a tag belongs to the game object and this
    // component has none.
    EXPECT_FALSE(loose->CompareTag(Text("Untagged")));

    EXPECT_EQ("Untagged", unnamed->get_tag()->ToUTF8());
    // The tag is set on the game object and read through its transform, which shows that both
    // reach the same value.
    unnamed->set_tag(Text("Player"));
    EXPECT_TRUE(transform->CompareTag(Text("Player")));
    EXPECT_FALSE(transform->CompareTag(Text("Untagged")));
    EXPECT_EQ("Player", transform->get_tag()->ToUTF8());
    // A tag number no name has.
    Native<Orvex::GameObject>(unnamed)->SetTag(12345);
    ExpectRaised(
        "OrvexException", "GameObject has undefined tag!", [&] { unnamed->get_tag(); }, "undefined tag");
}

TEST_F(ScriptEngineObjects, ParentsChildrenAndPoints)
{
    Script::Transform* dock = Make("Dock")->get_transform();
    Script::Transform* crane = Make("Crane")->get_transform();
    Script::Transform* hook = Make("Hook")->get_transform();
    // The dock at x = 10 and the crane at x = 12 give the numbers for the parenting checks that
    // follow.
    dock->set_position(Vector3{10, 0, 0});
    crane->set_position(Vector3{12, 0, 0});

    // With true the world position is kept and the local one is recomputed: 12 - 10 leaves a local
    // x of 2.
    crane->SetParent(dock, true);
    ExpectNear({12, 0, 0}, crane->get_position(), "world position kept");
    ExpectNear({2, 0, 0}, crane->get_localPosition(), "local position re-expressed");
    hook->set_localPosition(Vector3{0, 1, 0});
    // With false the local position is kept. The hook's (0, 1, 0) is now measured from the crane
    // at (12, 0, 0), so it moves to (12, 1, 0) in the world.
    hook->SetParent(crane, false);
    ExpectNear({12, 1, 0}, hook->get_position(), "local position kept");
    EXPECT_TRUE(Script::Object::op_Equality(crane, hook->get_parent()));

    // Under itself or its own subtree: nothing changes and nothing is raised.
    EXPECT_EQ(nullptr, Raised([&] { dock->SetParent(hook, true); }));
    EXPECT_EQ(nullptr, Raised([&] { dock->set_parent(dock); }));
    // The dock is still a root, so both refused calls left the hierarchy as it was and no cycle
    // was formed.
    EXPECT_EQ(nullptr, dock->get_parent());
    // Only roots (or their components) may survive scene loads.
    {
        LogCapture log;
        // The hook is two levels below the root. The list is compared as a whole further down, so
        // a second message would fail the test as well as a missing one.
        Script::Object::DontDestroyOnLoad(hook);
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings.push_back(entry.message);
        EXPECT_EQ((std::vector<std::string>{
                      "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."}),
                  warnings);
    }
    // The relation holds at any depth, here through the crane, and a transform also counts as a
    // child of itself.
    EXPECT_TRUE(hook->IsChildOf(dock));
    EXPECT_TRUE(hook->IsChildOf(hook));
    EXPECT_FALSE(dock->IsChildOf(hook));

    Script::Transform* bollard = Make("Bollard")->get_transform();
    // The bollard joins after the crane, so the order is Crane, Bollard until the next call moves
    // the bollard to index 0.
    bollard->SetParent(dock, false);
    EXPECT_EQ(2, dock->get_childCount());
    bollard->SetAsFirstSibling();
    EXPECT_TRUE(Script::Object::op_Equality(bollard, dock->GetChild(0)));
    // The dock has no parent whose child list could be reordered. The call is made on a root to
    // show that the lookups after it still work.
    dock->SetAsFirstSibling();
    // The path is relative to the dock and names each level. "Hook" alone gives null, because a
    // bare name matches direct children and is not searched for deeper down.
    EXPECT_TRUE(Script::Object::op_Equality(hook, dock->Find(Text("Crane/Hook"))));
    EXPECT_EQ(nullptr, dock->Find(Text("Hook")));
    // The lookup on GameObject starts from the roots, so here the path has to begin with "Dock".
    EXPECT_TRUE(Script::Object::op_Equality(hook->get_gameObject(), Script::GameObject::Find(Text("Dock/Crane/Hook"))));

    // The enumerator reads the child count again at each step.
    Script::Transform::Enumerator* children = dock->GetEnumerator();
    std::vector<std::string> seen;
    // The children are Bollard and Crane. After the first step the crane leaves, the count drops
    // from 2 to 1, and the next index, 1, is no longer below it, so the walk ends. With a count
    // remembered from the start, the second step would ask for a child that is gone.
    while (children->MoveNext())
    {
        seen.push_back(static_cast<Script::Object*>(children->get_Current())->get_name()->ToUTF8());
        if (seen.size() == 1)
            crane->SetParent(nullptr, true);
    }
    EXPECT_EQ((std::vector<std::string>{"Bollard"}), seen);

    // Points through a zero scale axis come back 0 on that axis.
    dock->set_localScale(Vector3{2, 0, 1});
    // Scale comes before translation: x is 10 + 2 * 2 = 14, and y is 5 * 0 = 0.
    ExpectNear({14, 0, 0}, dock->TransformPoint(Vector3{2, 5, 0}), "TransformPoint");
    // The reverse on x is (12 - 10) / 2 = 1, and z stays 3. On y a division by the scale would be
    // a division by zero, so that axis gives 0.
    ExpectNear({1, 0, 3}, dock->InverseTransformPoint(Vector3{12, 7, 3}), "InverseTransformPoint");
    // The first matrix entry is the inverse of the x scale, 1/2, so twice that gives 1.
    ExpectNear({1, 0, 0}, Vector3{dock->get_worldToLocalMatrix().m00 * 2, 0, 0}, "world to local");
}

TEST_F(ScriptEngineObjects, SettingTheParentOfARectTransformWarns)
{
    // The panel is put together natively because it needs a RectTransform as its transform, while
    // Make lets the constructor choose the transform. Its ID is recorded by hand for the same
    // reason.
    Orvex::GameObject* panel = NewTestGameObject("Panel", false);
    m_Made.push_back(panel->GetInstanceID());
    Object* rect = Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault);
    rect->InitializeDefaults();
    panel->AddComponentInternal(*static_cast<Orvex::Component*>(rect));
    panel->Activate();
    auto* rectWrapper = static_cast<Script::Transform*>(GetScriptingWrapper(rect));
    // The wrapper has to be of the RectTransform class itself, since the rest of the test is about
    // how that class differs from a plain transform.
    ASSERT_EQ(Kestro::ClassOf<Script::RectTransform*>(), rectWrapper->GetClass());
    Script::Transform* canvas = Make("Canvas")->get_transform();

    // The capture starts after the setup, so messages from building the objects are not counted.
    LogCapture log;
    rectWrapper->SetParent(canvas, false);
    rectWrapper->set_parent(nullptr);
    // The warning does not stop the change: the panel has really left the canvas.
    EXPECT_EQ(nullptr, rectWrapper->get_parent());
    // Here the plain transform is the one being moved and the RectTransform is only the new
    // parent, which gives no warning.
    canvas->set_parent(rectWrapper);
    int warnings = 0;
    // Each comparison adds 0 or 1. Of the three calls, SetParent on the panel and set_parent on
    // the canvas stay quiet, and set_parent on the panel warns, which makes 1.
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.type == LogType_Warning && entry.message.find("SetParent method") != std::string::npos;
    EXPECT_EQ(1, warnings);
}

TEST_F(ScriptEngineObjects, RotationsLookAtAndRotateAround)
{
    Script::Transform* beacon = Make("Beacon")->get_transform();
    beacon->set_position(Vector3{1, 0, 0});
    // The argument is a point to look at, not a direction. From (1, 0, 0) to (1, 0, 5) the
    // direction is (0, 0, 5), which is +z.
    beacon->LookAtUp(Vector3{1, 0, 5});
    ExpectNear({0, 0, 1}, beacon->get_forward(), "looking along +z");
    // From x = 1 to x = 4 the direction is (3, 0, 0), so forward becomes +x while up remains +y.
    beacon->LookAtUp(Vector3{4, 0, 0});
    ExpectNear({1, 0, 0}, beacon->get_forward(), "looking along +x");
    ExpectNear({0, 1, 0}, beacon->get_up(), "up stays up");

    // A target at the position leaves the rotation; an up along the direction still turns forward.
    const Quaternion before = beacon->get_rotation();
    // The target equals the position, so the direction has no length and gives no rotation. The
    // old rotation must survive.
    beacon->LookAtUp(Vector3{1, 0, 0});
    EXPECT_FALSE(before != beacon->get_rotation());
    // The direction (0, 3, 0) is parallel to the up vector, so the two do not fix the roll about
    // it. For that reason only forward is checked here.
    beacon->LookAtUp(Vector3{1, 3, 0});
    ExpectNear({0, 1, 0}, beacon->get_forward(), "forward along the up vector");

    // A quarter turn about y through the origin.
    beacon->set_rotation(Quaternion{0, 0, 0, 1});
    // The point (1, 0, 0) turned by 90 degrees about y goes to (0, 0, -1). The same turn carries
    // the beacon's own forward from +z to +x, so position and rotation change together.
    beacon->RotateAround(Vector3{0, 0, 0}, Vector3{0, 1, 0}, 90);
    ExpectNear({0, 0, -1}, beacon->get_position(), "moved around the point");
    ExpectNear({1, 0, 0}, beacon->get_forward(), "turned with it");
    // A zero local rotation is stored as the identity.
    beacon->set_localRotation(Quaternion{0, 0, 0, 0});
    // A quaternion of zeros has no length and cannot be normalised into a rotation. The extra
    // parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_FALSE((Quaternion{0, 0, 0, 1} != beacon->get_localRotation()));
}

TEST_F(ScriptEngineObjects, ComponentLookupsByTypeNameAndIntoLists)
{
    Script::GameObject* harbour = Make("Harbour");
    // The harbour will hold a Transform and a Camera, and the pier below it a Transform and a
    // Waypoint. The counts of 2 and 4 in this test come from that layout.
    Script::GameObject* pier = Make("Pier");
    pier->get_transform()->SetParent(harbour->get_transform(), false);
    MonoBehaviour* waypoint = AddWaypoint(pier);
    Orvex::Component* camera = AddEngineComponent(harbour, ClassID(Camera));
    auto* cameraWrapper = static_cast<Script::Component*>(GetScriptingWrapper(camera));
    auto* waypointWrapper = static_cast<Script::Component*>(waypoint->GetInstance());

    EXPECT_EQ(cameraWrapper, harbour->GetComponent<Script::Camera>());
    EXPECT_EQ(nullptr, pier->GetComponent<Script::Camera>());
    EXPECT_EQ(waypointWrapper, pier->GetComponent<Waypoint>());
    // Asking for a base type finds a component of a derived type, here the Waypoint.
    EXPECT_EQ(waypointWrapper, pier->GetComponent(TypeOf<Script::MonoBehaviour>()));
    // A lookup that starts from a component searches the game object it sits on, so the camera
    // finds the transform beside it and can also find itself.
    EXPECT_EQ(harbour->get_transform(), cameraWrapper->GetComponentByName(Text("Transform")));
    EXPECT_EQ(cameraWrapper, cameraWrapper->GetComponentByName(Text("Camera")));
    EXPECT_EQ(waypointWrapper, waypointWrapper->GetComponentByName(Text("Routes.Waypoint")));
    EXPECT_EQ(nullptr, cameraWrapper->GetComponentByName(Text("Waypoint")));
    // The search goes down from the harbour to its child. The next line goes the other way, from
    // the pier up to its parent.
    EXPECT_EQ(waypointWrapper, harbour->GetComponentInChildren(TypeOf<Waypoint>(), false));
    EXPECT_EQ(cameraWrapper, pier->GetComponentInParent(TypeOf<Script::Camera>()));
    EXPECT_EQ(2, harbour->GetComponents(TypeOf<Script::Component>()).Length());
    EXPECT_EQ(2, harbour->GetComponentsInChildren(TypeOf<Script::Transform>(), false).Length());

    // The generic forms: arrays of the type's class, casts that name both types.
    Kestro::ArrayRef<Script::Transform*> transforms = harbour->GetComponentsInChildren<Script::Transform>();
    ASSERT_EQ(2, transforms.Length());
    // The array is made for the requested class, so script code can treat it as an array of
    // transforms and not just of components.
    EXPECT_EQ(Kestro::ClassOf<Script::Transform*>(), transforms->GetClass()->GetElementClass());
    // The harbour's own transform comes first and the child's after it.
    EXPECT_EQ(pier->get_transform(), transforms.GetAt(1));
    EXPECT_EQ(cameraWrapper, pier->GetComponentsInParent<Script::Camera>().GetAt(0));
    EXPECT_EQ(1, harbour->GetComponents<Script::Camera>().Length());
    EXPECT_EQ(waypointWrapper, harbour->GetComponentInChildren<Waypoint>());
    ExpectRaised(
        "InvalidCastException", "Specified cast is not valid: OrvexEngine.GameObject is not OrvexEngine.Transform.",
        [&] { Script::CastTo<Script::Transform>(harbour); }, "cast");

    // An inactive child is searched only when asked.
    pier->SetActive(false);
    // The pier itself was switched off, so both flags are false. The lookups below show that its
    // parent can still reach it when inactive objects are included.
    EXPECT_FALSE(pier->get_activeSelf());
    EXPECT_FALSE(pier->get_activeInHierarchy());
    EXPECT_EQ(nullptr, harbour->GetComponentInChildren(TypeOf<Waypoint>(), false));
    EXPECT_EQ(waypointWrapper, harbour->GetComponentInChildren(TypeOf<Waypoint>(), true));
    EXPECT_EQ(nullptr, Script::GameObject::Find(Text("Harbour/Pier")));
    // Switched back on so that the rest of the test works with an active pier.
    pier->SetActive(true);

    // A list keeps storage long enough for the matches and clears its tail; a short one is replaced.
    Kestro::ListRef<Script::Component*> list = Kestro::ListRef<Script::Component*>::New(8);
    Kestro::ListObject* listObject = list.Get();
    // Three entries go in although only two components will match, so that one stale slot is left
    // behind the new end of the list.
    list.Add(waypointWrapper);
    list.Add(waypointWrapper);
    list.Add(waypointWrapper);
    Kestro::Array* storage = listObject->GetItems();
    const std::int32_t version = listObject->GetVersion();
    cameraWrapper->GetComponentsIntoList(TypeOf<Script::Component>(), listObject);
    // The capacity of 8 is enough for the two matches, so the storage is reused. The version rises
    // by one for the whole refill, which is how an enumeration already under way can notice the
    // change.
    EXPECT_EQ(storage, listObject->GetItems());
    EXPECT_EQ(2, listObject->GetSize());
    EXPECT_EQ(version + 1, listObject->GetVersion());
    EXPECT_EQ(harbour->get_transform(), Kestro::ArrayRef<Script::Component*>(storage).GetAt(0));
    // Index 2 held the waypoint and lies behind the new size of 2. A reference left there would
    // keep that object reachable for the garbage collector although the list no longer shows it.
    EXPECT_EQ(nullptr, Kestro::ArrayRef<Script::Component*>(storage).GetAt(2));
    Kestro::ListRef<Script::Component*> shortList = Kestro::ListRef<Script::Component*>::New(1);
    Kestro::Array* shortStorage = shortList.Get()->GetItems();
    // This search covers the harbour and the pier and finds four components. They do not fit in a
    // capacity of 1, so the list must get new storage.
    harbour->GetComponentsInternal(TypeOf<Script::Component>(), false, true, true, false, shortList.Get());
    EXPECT_NE(shortStorage, shortList.Get()->GetItems());
    EXPECT_EQ(4, shortList.Get()->GetSize());
    // Only lists of references can take the matches.
    Kestro::ListRef<std::int32_t> numbers = Kestro::ListRef<std::int32_t>::New(4);
    // One value is no list at all, the other is a list whose storage holds integers. Writing
    // references into the second would put pointers where numbers belong, so both are refused
    // before anything is written.
    for (Kestro::Object* results :
         {static_cast<Kestro::Object*>(Text("list")), static_cast<Kestro::Object*>(numbers.Get())})
    {
        ExpectRaised(
            "ArgumentException", "The results argument must be a list of object references.",
            [&] { harbour->GetComponentsInternal(TypeOf<Script::Component>(), false, true, true, false, results); },
            "not a list of references");
        ExpectRaised(
            "ArgumentException", "The results argument must be a list of object references.",
            [&] { cameraWrapper->GetComponentsIntoList(TypeOf<Script::Component>(), results); }, "component form");
    }
    // The refused list was left as it was.
    EXPECT_EQ(0, numbers.Get()->GetSize());
    ExpectRaised(
        "ArgumentException", "The results list cannot be null",
        [&] { cameraWrapper->GetComponentsIntoList(TypeOf<Script::Component>(), nullptr); }, "null list");

    // Adding by type: engine classes by name, script classes as script components.
    Script::Component* added = pier->AddComponent(TypeOf<Script::Camera>());
    ASSERT_NE(nullptr, added);
    // An engine type is added as its own native class. The Waypoint below goes in as a
    // MonoBehaviour together with its script class.
    EXPECT_EQ(ClassID(Camera), Native<Object>(added)->GetClassID());
    pier->AddComponent(TypeOf<Waypoint>());
    // Protects the call to back() below, which is undefined on an empty vector.
    ASSERT_FALSE(m_Services.addRequests.empty());
    EXPECT_EQ(std::make_pair(int(ClassID(MonoBehaviour)), Kestro::ClassOf<Waypoint*>()), m_Services.addRequests.back());
    // Refusals are logged as plain lines and give null.
    m_Services.refusals[ClassID(Camera)] =
        "Can't add component 'Camera' to Pier because such a component is already added to the game object!";
    // A refusal from the service, a type that is no component and a null type all give null and
    // raise nothing, so a caller has to test the result.
    EXPECT_EQ(nullptr, pier->AddComponent(TypeOf<Script::Camera>()));
    EXPECT_EQ(nullptr, pier->AddComponent(TypeOf<Kestro::String>()));
    EXPECT_EQ(nullptr, pier->AddComponent(nullptr));
}

TEST_F(ScriptEngineObjects, FindObjectsOfTypeLeavesOutInactiveObjectsAndAssets)
{
    Script::GameObject* shown = Make("Shown");
    Script::GameObject* hidden = Make("Hidden");
    hidden->SetActive(false);
    // Marking the camera as persistent makes it count as an asset. It is the only camera in this
    // test, so the camera counts below show whether assets were included.
    Object* asset = MakeLoose(ClassID(Camera));
    asset->SetIsPersistent(true);

    Kestro::ArrayRef<Script::Object*> scene = Script::Object::FindObjectsOfType(TypeOf<Script::GameObject>());
    ASSERT_TRUE(scene);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < scene.Length(); ++i)
        names.push_back(scene.GetAt(i)->get_name()->ToUTF8());
    // "Hidden" is inactive and must be missing, while the search that includes assets further down
    // counts both game objects.
    EXPECT_EQ((std::vector<std::string>{"Shown"}), names);
    EXPECT_EQ(Kestro::ClassOf<Script::GameObject*>(), scene->GetClass()->GetElementClass());
    EXPECT_TRUE(Script::Object::op_Equality(shown, Script::Object::FindObjectOfType(TypeOf<Script::GameObject>())));
    EXPECT_EQ(shown, Script::Object::FindObjectOfType<Script::GameObject>());
    EXPECT_EQ(shown, Script::Object::FindObjectsOfType<Script::GameObject>().GetAt(0));
    EXPECT_EQ(2, Script::Object::FindObjectsOfTypeIncludingAssets(TypeOf<Script::GameObject>()).Length());
    EXPECT_EQ(0, Script::Object::FindObjectsOfType(TypeOf<Script::Camera>()).Length());
    // The same type gives 0 or 1 depending only on whether assets are included.
    EXPECT_EQ(1, Script::Object::FindObjectsOfTypeIncludingAssets(TypeOf<Script::Camera>()).Length());

    LogCapture log;
    // The errors are announced before the calls that log them. Both calls then give a null array,
    // not an empty one, which differs from the search for cameras that found nothing.
    log.ExpectError("FindAllObjectsOfType: Invalid Type");
    log.ExpectError("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is String.");
    EXPECT_FALSE(Script::Object::FindObjectsOfType(nullptr));
    EXPECT_FALSE(Script::Object::FindObjectsOfType(TypeOf<Kestro::String>()));

    EXPECT_TRUE(Script::Object::DoesObjectWithInstanceIDExist(shown->GetInstanceID()));
    EXPECT_FALSE(Script::Object::DoesObjectWithInstanceIDExist(0));
}

TEST_F(ScriptEngineObjects, DestroyWaitsForTheNextPassOfDelayedCalls)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The manager has to be in the table before the first Destroy, because delayed destruction is
    // queued there.
    SetManagerInTable(DelayedCallManager::kManagerTableSlot, calls);

    Script::GameObject* raft = Make("Raft");
    Script::Transform* oar = Make("Oar")->get_transform();
    oar->SetParent(raft->get_transform(), false);
    Script::Object::Destroy(raft, 0.0F);
    // A second request for the same object must do no harm when the first one has already
    // destroyed it.
    Script::Object::Destroy(raft, 0.0F);
    // Destroy only queues the work. The raft is still alive here and goes during the Update below.
    EXPECT_TRUE(Script::Object::op_Implicit(raft));
    calls->Update(kDelayedCallFrame);
    EXPECT_FALSE(Script::Object::op_Implicit(raft));
    // The oar was not named in any Destroy call. It goes with the raft because the scene service
    // destroys the whole hierarchy.
    EXPECT_FALSE(Script::Object::op_Implicit(oar));
    EXPECT_TRUE(Script::Object::op_Equality(raft, nullptr));
    // Both requests are used up, so nothing is left that could still refer to the dead raft.
    EXPECT_EQ(0u, calls->GetCallCount());

    // A delay that is not a number counts as none; a later time waits for the clock.
    Script::GameObject* log = Make("Log");
    Script::Object::Destroy(log, std::nanf(""));
    Script::GameObject* anchor = Make("Anchor");
    Script::Object::Destroy(anchor, 5.0F);
    calls->Update(kDelayedCallFrame);
    EXPECT_FALSE(Script::Object::op_Implicit(log));
    // The clock has not reached the delay of 5, so the anchor lives and its request is the one
    // left in the queue.
    EXPECT_TRUE(Script::Object::op_Implicit(anchor));
    EXPECT_EQ(1u, calls->GetCallCount());
    // Clearing the queue does not forget the waiting request: the anchor is destroyed now, before
    // its time has come.
    calls->ClearAll();
    EXPECT_FALSE(Script::Object::op_Implicit(anchor));

    // A component goes alone; DestroyImmediate goes during the call.
    Script::GameObject* buoy = Make("Buoy");
    Orvex::Component* light = AddEngineComponent(buoy, ClassID(Camera));
    auto* lightWrapper = static_cast<Script::Object*>(GetScriptingWrapper(light));
    Script::Object::DestroyObject(lightWrapper, 0.0F);
    // This pass uses the fixed-step kind and not the frame kind used above, and the queued
    // destruction runs there too.
    calls->Update(kDelayedCallFixedStep);
    EXPECT_FALSE(Script::Object::op_Implicit(lightWrapper));
    EXPECT_TRUE(Script::Object::op_Implicit(buoy));
    Script::Object::DestroyImmediate(buoy);
    EXPECT_FALSE(Script::Object::op_Implicit(buoy));

    // Taken out of the table before it is destroyed, so that no later call can reach the freed
    // manager.
    SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
    DestroySingleObject(calls);
}

// Each script method's internal call resolves by its exact signature text.
TEST(ScriptEngineObjectCalls, EverySignatureTextResolves)
{
    // A signature is the full class name, two colons, the method name and the full parameter
    // types, with a comma but no space between them and & for a reference. Long entries are two
    // adjacent literals that the language joins, so a comma left out between two entries would
    // silently merge them into one.
    const char* const signatures[] = {
        "OrvexEngine.Object::Internal_CloneSingle(OrvexEngine.Object)",
        "OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OrvexEngine.Object,OrvexEngine.Vector3&,"
        "OrvexEngine.Quaternion&)",
        "OrvexEngine.Object::Destroy(OrvexEngine.Object,System.Single)",
        "OrvexEngine.Object::DestroyImmediate(OrvexEngine.Object,System.Boolean)",
        "OrvexEngine.Object::FindObjectsOfType(System.Type)",
        "OrvexEngine.Object::get_name()",
        "OrvexEngine.Object::set_name(System.String)",
        "OrvexEngine.Object::DontDestroyOnLoad(OrvexEngine.Object)",
        "OrvexEngine.Object::get_hideFlags()",
        "OrvexEngine.Object::set_hideFlags(OrvexEngine.HideFlags)",
        "OrvexEngine.Object::DestroyObject(OrvexEngine.Object,System.Single)",
        "OrvexEngine.Object::FindSceneObjectsOfType(System.Type)",
        "OrvexEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)",
        "OrvexEngine.Object::ToString()",
        "OrvexEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)",
        "OrvexEngine.Component::get_transform()",
        "OrvexEngine.Component::get_gameObject()",
        "OrvexEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",
        "OrvexEngine.Component::GetComponent(System.String)",
        "OrvexEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
        "OrvexEngine.Component::CompareTag(System.String)",
        "OrvexEngine.GameObject::GetComponent(System.Type)",
        "OrvexEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",
        "OrvexEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
        "OrvexEngine.GameObject::GetComponentInParent(System.Type)",
        "OrvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,"
        "System.Boolean,System.Object)",
        "OrvexEngine.GameObject::get_transform()",
        "OrvexEngine.GameObject::get_layer()",
        "OrvexEngine.GameObject::set_layer(System.Int32)",
        "OrvexEngine.GameObject::SetActive(System.Boolean)",
        "OrvexEngine.GameObject::get_activeSelf()",
        "OrvexEngine.GameObject::get_activeInHierarchy()",
        "OrvexEngine.GameObject::get_tag()",
        "OrvexEngine.GameObject::set_tag(System.String)",
        "OrvexEngine.GameObject::Internal_AddComponentWithType(System.Type)",
        "OrvexEngine.GameObject::Internal_CreateGameObject(OrvexEngine.GameObject,System.String)",
        "OrvexEngine.GameObject::Find(System.String)",
        "OrvexEngine.Transform::INTERNAL_get_position(OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_set_position(OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_get_localPosition(OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_set_localPosition(OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_get_rotation(OrvexEngine.Quaternion&)",
        "OrvexEngine.Transform::INTERNAL_set_rotation(OrvexEngine.Quaternion&)",
        "OrvexEngine.Transform::INTERNAL_get_localRotation(OrvexEngine.Quaternion&)",
        "OrvexEngine.Transform::INTERNAL_set_localRotation(OrvexEngine.Quaternion&)",
        "OrvexEngine.Transform::INTERNAL_get_localScale(OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_set_localScale(OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::get_parentInternal()",
        "OrvexEngine.Transform::set_parentInternal(OrvexEngine.Transform)",
        "OrvexEngine.Transform::SetParent(OrvexEngine.Transform,System.Boolean)",
        "OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix(OrvexEngine.Matrix4x4&)",
        "OrvexEngine.Transform::INTERNAL_CALL_RotateAroundInternal(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "System.Single)",
        "OrvexEngine.Transform::INTERNAL_CALL_LookAt(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_CALL_TransformPoint(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint(OrvexEngine.Transform,OrvexEngine.Vector3&,"
        "OrvexEngine.Vector3&)",
        "OrvexEngine.Transform::get_childCount()",
        "OrvexEngine.Transform::SetAsFirstSibling()",
        "OrvexEngine.Transform::Find(System.String)",
        "OrvexEngine.Transform::IsChildOf(OrvexEngine.Transform)",
        "OrvexEngine.Transform::GetChild(System.Int32)",
    };
    // EXPECT lets the loop go on after a miss, so one run reports each signature that does not
    // resolve.
    for (const char* signature : signatures)
        EXPECT_NE(nullptr, Kestro::ResolveInternalCall(signature)) << signature;
}
} // namespace EngineObjectTests
