/*
 * Checks how class rules declared as registration attributes are read back, and how a method of a
 * script object is called by its name. Small component classes carry the attributes; each rule
 * test passes a class's system type to an AttributeHelperEngine query and compares the answer. The
 * by-name test instead goes through Target, whose methods append to the shared log s_Calls, so
 * that log is cleared before the first call and its order is the order of the calls.
 */
#include "Scripts/Engine/Core/Behaviours.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BehavioursTests
{
using OrvexEngine::AttributeHelperEngine;

// Component classes with the class rules as attributes, at one and two levels below MonoBehaviour.
struct NeedsCamera : OrvexEngine::MonoBehaviour
{};
// Derived from a class with its own RequireComponent, so a query for this one has two attributes
// to collect from two levels.
struct NeedsCameraBelow : NeedsCamera
{};
struct NeedsTwoRules : OrvexEngine::MonoBehaviour
{};
struct Single : OrvexEngine::MonoBehaviour
{};
struct SingleAgain : Single
{};
struct EditorRunner : OrvexEngine::MonoBehaviour
{};
struct Plain : OrvexEngine::MonoBehaviour
{};

KESTRO_CLASS(NeedsCamera, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "BehavioursTests", "NeedsCamera")
{
    // The attribute is handed the address of this record, so static storage keeps it alive after
    // the registration body returns. One type is given; aggregate initialisation leaves the other
    // two slots null, which the test sees as "-".
    static const OrvexEngine::RequiredComponentTypes s_Requires{{Kestro::ClassOf<OrvexEngine::Camera*>()}};
    c.Attribute<OrvexEngine::RequireComponent>(&s_Requires);
}
KESTRO_CLASS(NeedsCameraBelow, NeedsCamera, MonoTest::kTestImage, "BehavioursTests", "NeedsCameraBelow")
{
    // Differs from the base class's Camera, so the expected answer Transform, Camera shows that
    // the derived class is read first.
    static const OrvexEngine::RequiredComponentTypes s_Requires{{Kestro::ClassOf<OrvexEngine::Transform*>()}};
    c.Attribute<OrvexEngine::RequireComponent>(&s_Requires);
}
KESTRO_CLASS(NeedsTwoRules, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "BehavioursTests", "NeedsTwoRules")
{
    // The null sits between two types, so the expected answer proves that an empty slot is skipped
    // and does not end the record.
    static const OrvexEngine::RequiredComponentTypes s_First{
        {Kestro::ClassOf<OrvexEngine::Camera*>(), nullptr, Kestro::ClassOf<OrvexEngine::Collider*>()}};
    static const OrvexEngine::RequiredComponentTypes s_Second{{Kestro::ClassOf<OrvexEngine::Transform*>()}};
    // The order of these two calls matters: the test expects Camera and Collider from the first
    // record before Transform from the second.
    c.Attribute<OrvexEngine::RequireComponent>(&s_First);
    c.Attribute<OrvexEngine::RequireComponent>(&s_Second);
}
KESTRO_CLASS(Single, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "BehavioursTests", "Single")
{
    c.Attribute<OrvexEngine::DisallowMultipleComponent>();
}
KESTRO_CLASS(SingleAgain, Single, MonoTest::kTestImage, "BehavioursTests", "SingleAgain")
{
    // Repeated on the derived class so that the query has two candidates and has to pick the more
    // basic one, Single.
    c.Attribute<OrvexEngine::DisallowMultipleComponent>();
}
KESTRO_CLASS(EditorRunner, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "BehavioursTests", "EditorRunner")
{
    c.Attribute<OrvexEngine::ExecuteInEditMode>();
}
KESTRO_CLASS(Plain, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "BehavioursTests", "Plain") {}

// A script object whose methods record how InvokeMember reached them.
std::vector<std::string> s_Calls;
// Derives straight from Kestro::Object, so the test also shows that InvokeMember does not need a
// MonoBehaviour.
struct Target : Kestro::Object
{
    void NoArguments() { s_Calls.push_back("NoArguments"); }
    void Hidden(std::int32_t value) { s_Calls.push_back("Hidden " + std::to_string(value)); }
    static void Shared(std::int32_t value) { s_Calls.push_back("Shared " + std::to_string(value)); }
};
KESTRO_CLASS(Target, Kestro::Object, MonoTest::kTestImage, "BehavioursTests", "Target")
{
    c.Method<&Target::NoArguments>("NoArguments");
    // Registered as private to show that access does not stop a call by name.
    c.Method<&Target::Hidden>("Hidden", Kestro::kMethodPrivate);
    // Takes the same argument as Hidden, so being static is what sets it apart when the lookup
    // fails.
    c.Method<&Target::Shared>("Shared");
}

template<typename T>
Kestro::SystemType* TypeOf()
{
    return static_cast<Kestro::SystemType*>(Kestro::ClassOf<T*>()->GetSystemType());
}

// The names of the types in the array ("-" for null).
std::vector<std::string> Names(Kestro::ArrayRef<Kestro::SystemType*> types)
{
    std::vector<std::string> names;
    // Expects a non-null array; the caller tests the reference first.
    for (std::int32_t i = 0; i < types.Length(); ++i)
        names.push_back(types.GetAt(i) != nullptr ? Kestro::Class::FromSystemType(types.GetAt(i))->GetName() : "-");
    return names;
}
} // namespace BehavioursTests

using namespace BehavioursTests;

TEST(ComponentRules, RequiredComponentsFollowTheClassChain)
{
    struct Case
    {
        Kestro::SystemType* type;
        bool none;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // The one attribute of a class right below MonoBehaviour comes back whole, nulls kept.
        {TypeOf<NeedsCamera>(), false, {"Camera", "-", "-"}},
        // Further down, only the types given, along the chain.
        {TypeOf<NeedsCameraBelow>(), false, {"Transform", "Camera"}},
        // Two attributes on one class: all their types, in attribute order.
        {TypeOf<NeedsTwoRules>(), false, {"Camera", "Collider", "Transform"}},
        {TypeOf<Plain>(), true, {}},
        {nullptr, true, {}},
    };
    for (const Case& c : cases)
    {
        Kestro::ArrayRef<Kestro::SystemType*> required = AttributeHelperEngine::GetRequiredComponents(c.type);
        // Tells a null array from an empty one: a class without the rule has to give null, not an
        // array of length 0.
        EXPECT_EQ(c.none, !required);
        if (required)
        {
            EXPECT_EQ(c.names, Names(required));
        }
    }
}

TEST(ComponentRules, SingleInstanceAndEditModeRulesAreReadUpToMonoBehaviour)
{
    // Both classes of this chain carry the attribute, and the answer is the base, not the class
    // asked about.
    EXPECT_EQ(TypeOf<Single>(),
              AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<SingleAgain>()));
    EXPECT_EQ(TypeOf<Single>(), AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<Single>()));
    EXPECT_EQ(nullptr, AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf<Plain>()));
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<EditorRunner>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(TypeOf<Plain>()));
}

TEST(SetupCoroutine, InvokeMemberCallsInstanceMethodsWithTheArgumentGiven)
{
    s_Calls.clear();
    Kestro::Object* target = Kestro::Object::New(Kestro::ClassOf<Target*>());
    std::int32_t seven = 7;
    // The argument travels as an object, so the integer is boxed here and has to arrive as a plain
    // 7 in Hidden.
    Kestro::Object* boxed = Kestro::Box(Kestro::ClassOf<std::int32_t>(), &seven);
    OrvexEngine::SetupCoroutine::InvokeMember(target, Kestro::String::New("NoArguments"), nullptr);
    OrvexEngine::SetupCoroutine::InvokeMember(target, Kestro::String::New("Hidden"), boxed);
    EXPECT_EQ((std::vector<std::string>{"NoArguments", "Hidden 7"}), s_Calls);

    // Instance members only; a null target is refused.
    const auto raised = [](auto call) -> std::string {
        try
        {
            call();
        }
        catch (const Kestro::ScriptException& exception)
        {
            return exception.GetException()->GetClass()->GetName();
        }
        return "nothing";
    };
    // The boxed 7 would fit Shared's parameter, so the exception comes from the method being
    // static and not from a bad argument.
    EXPECT_EQ("MissingMethodException",
              raised([&] { OrvexEngine::SetupCoroutine::InvokeMember(target, Kestro::String::New("Shared"), boxed); }));
    EXPECT_EQ("NullReferenceException", raised([&] {
                  OrvexEngine::SetupCoroutine::InvokeMember(nullptr, Kestro::String::New("Hidden"), boxed);
              }));
    // Still the two entries from above: neither refused call reached a method body.
    EXPECT_EQ(2u, s_Calls.size());
}
