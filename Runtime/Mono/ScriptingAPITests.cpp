/*
 * Checks the scripting access layer against small script classes registered in the test image.
 * Parent and Child overlap in method names for the method lookup; Node and Leaf supply
 * inheritance, fields and references to follow. Tests that need engine wrappers or loaded
 * assemblies open a MonoTest::ScopedMonoManager first. The others create none, and one of them
 * relies on its absence.
 */
#include "Runtime/Mono/ScriptingAPI.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

namespace ScriptingAPITests
{
// Both is static here but an instance method in Child, and Shared takes no parameter here but one
// in Child, so a lookup's filter or parameter count decides which class answers.
struct Parent : Kestro::Object
{
    void OnlyInParent() {}
    void Shared() {}
    static void Both() {}
};

struct Child : Parent
{
    void SharedWithCount(std::int32_t) {}
    void Both() {}
};

struct Node : Kestro::Object
{
    // Must stay the first field: ClassesAndFields expects it right behind the object header.
    Node* m_Next;
    Kestro::ArrayRef<Node*> m_Children;
};

// Has no field of its own, so that a listing of Leaf's fields is empty while a lookup by name
// still reaches m_Next in Node.
struct Leaf : Node
{};

// A class of the test image that shadows the core library's System.Object by namespace and name.
struct ShadowObject : Kestro::Object
{};

KESTRO_CLASS(Parent, Kestro::Object, MonoTest::kTestImage, "APITests", "Parent")
{
    c.Method<&Parent::OnlyInParent>("OnlyInParent");
    c.Method<&Parent::Shared>("Shared");
    c.Method<&Parent::Both>("Both");
}
KESTRO_CLASS(Child, Parent, MonoTest::kTestImage, "APITests", "Child")
{
    c.Method<&Child::SharedWithCount>("Shared");
    c.Method<&Child::Both>("Both");
}
KESTRO_CLASS(Node, Kestro::Object, MonoTest::kTestImage, "APITests", "Node")
{
    c.Field("m_Next", &Node::m_Next);
    c.Field("m_Children", &Node::m_Children);
}
KESTRO_CLASS(Leaf, Node, MonoTest::kTestImage, "APITests", "Leaf") {}
KESTRO_CLASS(ShadowObject, Kestro::Object, MonoTest::kTestImage, "System", "Object") {}

Node* NewNode(ScriptingClassPtr klass = Kestro::ClassOf<Node*>())
{
    // The cast is unchecked: klass has to be Node or a class derived from it, such as Leaf.
    return static_cast<Node*>(ScriptingObjectNew(klass));
}

TEST(ScriptingAccessLayer, NullSafeFunctionsAnswerEmptyValues)
{
    EXPECT_EQ(0, ScriptingArrayLength(nullptr));
    EXPECT_EQ("", ScriptingStringToUTF8(nullptr));
    EXPECT_EQ(nullptr, ScriptingClassFromSystemType(nullptr));
    EXPECT_EQ(nullptr, ScriptingClassGetSystemType(nullptr));
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(nullptr));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(nullptr));
    // A null string stays distinguishable from an empty one through IsNull(), although both
    // convert to "".
    ManagedStringArg nullArgument(nullptr);
    EXPECT_TRUE(nullArgument.IsNull());
    EXPECT_EQ("", std::string(nullArgument));
}

TEST(ScriptingAccessLayer, RefusedAllocationsAnswerNullInsteadOfRaising)
{
    EXPECT_EQ(nullptr, ScriptingArrayNew(Kestro::ClassOf<std::int32_t>(), -1));
    // An interface has no instances, so the allocation is refused just as the negative array
    // length is.
    EXPECT_EQ(nullptr, ScriptingObjectNew(Kestro::FindCoreClass("System", "IDisposable")));
}

TEST(ScriptingAccessLayer, CallsFromAThreadThatIsNotAttachedAreRefused)
{
    // Everything the second thread will touch is made here on the attached thread. The ID 7 must
    // still be there at the end.
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    ScriptingObjectPtr wrapper = NewScriptingWrapperForClassID(ClassID(Transform));
    ASSERT_NE(nullptr, wrapper);
    ScriptingObjectSetInstanceID(wrapper, 7);
    ScriptingArrayPtr nodes = ScriptingArrayNew(Kestro::ClassOf<Node*>(), 1);
    ScriptingGCHandle handle = ScriptingGCHandleNew(wrapper);
    ScriptingMethodPtr method = FindMethodInClass(Kestro::ClassOf<Parent*>(), "Both");
    ASSERT_NE(nullptr, method);

    const std::string refused = " was refused: the calling thread is not attached to the script runtime, so the "
                                "collector does not see its references. Attach the thread first (ThreadAttach).";
    LogCapture log;
    // One message for each of the six calls the thread makes. The string allocation is reported as
    // "Allocating a script object", and the invocation names its class and method.
    for (const char* operation :
         {"ScriptingObjectSetInstanceID", "ScriptingObjectSetCachedPtr", "ScriptingArraySetElement",
          "Reading a GC handle", "Allocating a script object", "Invoking APITests.Parent::Both"})
        log.ExpectError(operation + refused);
    // Joining at once keeps the locals captured by reference alive for the thread and finishes its
    // attempts before the checks below.
    std::thread([&] {
        ScriptingObjectSetInstanceID(wrapper, 8);
        // Any non-null value serves here: had it been written, the cached pointer check after the
        // join would fail.
        ScriptingObjectSetCachedPtr(wrapper, reinterpret_cast<Object*>(16));
        EXPECT_EQ(nullptr, ScriptingArraySetElement(nodes, 0, wrapper));
        EXPECT_EQ(nullptr, ScriptingGCHandleGetTarget(handle));
        EXPECT_EQ(nullptr, ScriptingStringNew("text"));
        // Both returns void, so a null result alone would not show a refusal; the exception does.
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, ScriptingInvokeMethod(method, nullptr, nullptr, &exception));
        EXPECT_NE(nullptr, exception);
    }).join();
    // Nothing was written.
    EXPECT_EQ(7, ScriptingObjectGetInstanceID(wrapper));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
    EXPECT_EQ(nullptr, ScriptingArrayGetElement<ScriptingObjectPtr>(nodes, 0));
    ScriptingGCHandleFree(handle);
}

TEST(ScriptingAccessLayer, ArraysAndStrings)
{
    ScriptingArrayPtr numbers = ScriptingArrayNew(Kestro::ClassOf<std::int32_t>(), 3);
    ASSERT_NE(nullptr, numbers);
    EXPECT_EQ(3, ScriptingArrayLength(numbers));
    *ScriptingArrayElementAddress<std::int32_t>(numbers, 2) = 7;
    EXPECT_EQ(7, ScriptingArrayGetElement<std::int32_t>(numbers, 2));
    EXPECT_EQ(4, ScriptingArrayClassElementSize(ScriptingObjectGetClass(numbers)));

    ScriptingArrayPtr nodes = ScriptingArrayNew(Kestro::ClassOf<Node*>(), 2);
    Node* node = NewNode();
    // A successful store answers the address of the written slot, whereas the refused store in the
    // thread test answers null.
    EXPECT_EQ(ScriptingArrayElementAddress<ScriptingObjectPtr>(nodes, 1), ScriptingArraySetElement(nodes, 1, node));
    EXPECT_EQ(node, ScriptingArrayGetElement<ScriptingObjectPtr>(nodes, 1));
    EXPECT_EQ(ScriptingObjectGetClass(nodes), ScriptingArrayClassGet(Kestro::ClassOf<Node*>(), 1));

    EXPECT_EQ("Grüße", ScriptingStringToUTF8(ScriptingStringNew("Grüße")));
    // The length counts UTF-8 bytes, not characters: G and r take one each and ü takes two, so 4
    // bytes give "Grü". A length of 3 would cut ü in half.
    EXPECT_EQ("Grü", std::string(ManagedStringArg(ScriptingStringNewLen("Grüße", 4))));
}

TEST(ScriptingAccessLayer, ValueSizesAndTypeNames)
{
    struct Case
    {
        ScriptingClassPtr klass;
        SInt32 valueSize;
        const char* typeName;
    };
    // Value types answer their unboxed size, such as 8 for double. Classes and arrays answer the
    // size of a reference, and Void, which has no value, answers -1.
    const Case cases[] = {
        {Kestro::ClassOf<bool>(), 1, "System.Boolean"},
        {Kestro::ClassOf<std::int16_t>(), 2, "System.Int16"},
        {Kestro::ClassOf<float>(), 4, "System.Single"},
        {Kestro::ClassOf<double>(), 8, "System.Double"},
        {Kestro::ClassOf<Node*>(), SInt32(sizeof(void*)), "APITests.Node"},
        {Kestro::ClassOf<Node*>()->GetArrayClass(), SInt32(sizeof(void*)), "APITests.Node[]"},
        {Kestro::ClassOf<Kestro::Void>(), -1, "System.Void"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.valueSize, ScriptingClassGetValueSize(c.klass)) << c.typeName;
        EXPECT_EQ(c.typeName, ScriptingTypeGetName(ScriptingClassGetType(c.klass)));
    }
    EXPECT_EQ("System.Int32&", ScriptingTypeGetName(Kestro::ClassOf<std::int32_t>()->GetByRefType()));
    EXPECT_EQ(Kestro::ClassOf<Node*>(),
              ScriptingClassOrElementClassFromType(ScriptingClassGetType(Kestro::ClassOf<Node*>()->GetArrayClass())));
}

TEST(ScriptingAccessLayer, ClassesAndFields)
{
    ScriptingClassPtr leaf = Kestro::ClassOf<Leaf*>();
    ScriptingClassPtr node = Kestro::ClassOf<Node*>();
    EXPECT_STREQ("Leaf", ScriptingClassGetName(leaf));
    EXPECT_STREQ("APITests", ScriptingClassGetNamespace(leaf));
    EXPECT_EQ(node, ScriptingClassGetParent(leaf));
    // The root of the class hierarchy has no parent, so a walk up the parents ends with null.
    EXPECT_EQ(nullptr, ScriptingClassGetParent(Kestro::FindCoreClass("System", "Object")));
    EXPECT_STREQ(MonoTest::kTestImage, ScriptingClassGetAssemblyName(leaf));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(leaf, node));
    // A class counts as its own parent here, but the relation only runs upwards: Node does not
    // have Leaf as a parent.
    EXPECT_TRUE(ScriptingClassHasParent(leaf, leaf));
    EXPECT_FALSE(ScriptingClassHasParent(node, leaf));
    EXPECT_EQ(leaf, ScriptingClassFromSystemType(ScriptingClassGetSystemType(leaf)));

    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(leaf, fields);
    EXPECT_TRUE(fields.empty());
    ScriptingClassGetFields(node, fields);
    ASSERT_EQ(2u, fields.size());
    EXPECT_STREQ("m_Children", ScriptingFieldGetName(fields[1]));
    ScriptingFieldPtr next = ScriptingClassGetFieldFromName(leaf, "m_Next");
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(node, ScriptingFieldGetParent(next));
    // Offsets count from the start of the object, header included, so the first field is not at 0.
    EXPECT_EQ(SInt32(Kestro::kObjectHeaderSize), ScriptingFieldGetOffset(next));
}

TEST(ScriptingAccessLayer, FindMethodInClassFiltersAndSearchesTheBaseClassesUnlessAsked)
{
    ScriptingClassPtr child = Kestro::ClassOf<Child*>();
    ScriptingClassPtr parent = Kestro::ClassOf<Parent*>();
    struct Case
    {
        const char* name;
        // -1 accepts any number of parameters.
        int parameterCount;
        int filter;
        ScriptingClassPtr declaringClass; // null: no method found
        int foundParameterCount;
    };
    // A method that fails the count or the filter does not end the search. "Shared" with -1 stops
    // at Child's version with one parameter; asking for 0 parameters skips that one and goes on to
    // Parent's. Adding kScriptingMethodThisClassOnly to the no-parameters filter leaves nothing to
    // find, hence null.
    const Case cases[] = {
        {"OnlyInParent", -1, 0, parent, 0},
        {"OnlyInParent", -1, kScriptingMethodThisClassOnly, nullptr, 0},
        {"Shared", -1, 0, child, 1},
        {"Shared", 0, 0, parent, 0},
        {"Shared", -1, kScriptingMethodNoParameters, parent, 0},
        {"Shared", -1, kScriptingMethodNoParameters | kScriptingMethodThisClassOnly, nullptr, 0},
        {"Both", -1, kScriptingMethodStaticOnly, parent, 0},
        {"Both", -1, kScriptingMethodInstanceOnly, child, 0},
        {"Missing", -1, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        ScriptingMethodPtr method = FindMethodInClass(child, c.name, c.parameterCount, c.filter);
        const std::string label = std::string(c.name) + " filter " + std::to_string(c.filter);
        if (c.declaringClass == nullptr)
        {
            EXPECT_EQ(nullptr, method) << label;
            continue;
        }
        ASSERT_NE(nullptr, method) << label;
        EXPECT_EQ(c.declaringClass, ScriptingMethodGetClass(method)) << label;
        EXPECT_EQ(c.foundParameterCount, ScriptingMethodGetParamCount(method)) << label;
    }
}

TEST(ScriptingAccessLayer, GetScriptingClassSearchesTheCoreLibraryBeforeTheLoadedAssemblies)
{
    MonoTest::ScopedMonoManager manager({MonoTest::kTestImage, "OrvexEngine.dll"});
    // The loaded test image has its own System.Object (ShadowObject), so this fails if the
    // assemblies are searched before the core library.
    EXPECT_EQ(Kestro::FindCoreClass("System", "Object"), GetScriptingClass("Whatever.dll", "System", "Object"));
    // Node is registered in the test image, yet it is found under another assembly's name: the
    // name does not restrict the search.
    EXPECT_EQ(Kestro::ClassOf<Node*>(), GetScriptingClass("OrvexEngine.dll", "APITests", "Node"));
    EXPECT_EQ(nullptr, GetScriptingClass(MonoTest::kTestImage, "APITests", "Missing"));
}

TEST(ScriptingAccessLayer, WrapperFieldsAndTheWrapperOfAnEngineObject)
{
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    Object* object = Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault);
    ScriptingObjectPtr wrapper = bridge->GetScriptingWrapper(object);
    ASSERT_NE(nullptr, wrapper);
    // Animation has no script class of its own: it is wrapped by its nearest bound base's.
    EXPECT_STREQ("Behaviour", ScriptingClassGetName(ScriptingObjectGetClass(wrapper)));
    EXPECT_EQ(wrapper, bridge->GetScriptingWrapper(object));
    EXPECT_EQ(object, ScriptingObjectGetCachedPtr(wrapper));
    EXPECT_EQ(object->GetInstanceID(), ScriptingObjectGetInstanceID(wrapper));

    DestroySingleObject(object);
    // The wrapper outlives its engine object. Destruction clears both fields, which is how a dead
    // wrapper is recognised.
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(wrapper));

    Object* script = Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault);
    // A script component's wrapper is its script instance. This one was given no script, so there
    // is nothing to answer.
    EXPECT_EQ(nullptr, bridge->GetScriptingWrapper(script));
    DestroySingleObject(script);

    EXPECT_STREQ("Transform",
                 ScriptingClassGetName(ScriptingObjectGetClass(NewScriptingWrapperForClassID(ClassID(Transform)))));
    EXPECT_TRUE(bridge->IsScriptComponentClass(GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "MonoBehaviour")));
    EXPECT_FALSE(bridge->IsScriptComponentClass(GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Behaviour")));
}

TEST(ScriptingAccessLayer, NoWrapperWithoutAScriptingManager)
{
    EXPECT_EQ(nullptr, NewScriptingWrapperForClassID(ClassID(Transform)));
}

TEST(ScriptingAccessLayer, StrongHandlesKeepTheirTargets)
{
    ScriptingGCHandle strong = 0;
    Kestro::GCHandle watch = 0;
    // The object is made inside a lambda so that no local of the test body refers to it during the
    // collection. Such a pointer could keep the object alive by itself, and the strong handle
    // would prove nothing.
    [&] {
        ScriptingObjectPtr node = NewNode();
        strong = ScriptingGCHandleNew(node);
        // The weak handle observes the object without keeping it alive.
        watch = Kestro::GCHandleNew(node, Kestro::kGCHandleWeak);
    }();
    ScriptingGCCollect();
    EXPECT_NE(nullptr, Kestro::GCHandleGetTarget(watch));
    EXPECT_EQ(Kestro::GCHandleGetTarget(watch), ScriptingGCHandleGetTarget(strong));
    ScriptingGCHandleFree(strong);
    Kestro::GCHandleFree(watch);
    EXPECT_EQ(0, ScriptingGCCollectALittle());
}

namespace
{
// Adds to the set instead of replacing it, since one pass may report in several calls. userData
// must point to that set.
void CollectReported(ScriptingObjectPtr* objects, int count, void* userData)
{
    auto& reported = *static_cast<std::set<ScriptingObjectPtr>*>(userData);
    reported.insert(objects, objects + count);
}
} // namespace

TEST(ScriptingAccessLayer, ReachabilityPassReportsWhatTheRootReachesThroughTheFilter)
{
    Node* root = NewNode();
    Node* leaf = NewNode(Kestro::ClassOf<Leaf*>());
    Node* child = NewNode();
    // Also a Leaf, so it would pass the filter of the second pass; only the lack of a reference to
    // it keeps it out.
    Node* unreachable = NewNode(Kestro::ClassOf<Leaf*>());
    root->m_Next = leaf;
    root->m_Children = Kestro::ArrayRef<Node*>::New(1);
    root->m_Children.SetAt(0, child);
    // Closes a cycle, root to array to child to root, which the pass has to survive without
    // looping.
    child->m_Next = root;

    std::set<ScriptingObjectPtr> reported;
    // A null class means no filter. The capacity of 2 is below the four objects expected, and all
    // four must still be reported.
    ScriptingLivenessState state = ScriptingLivenessBegin(nullptr, 2, &CollectReported, &reported, nullptr, nullptr);
    ScriptingLivenessFromRoot(root, state);
    ScriptingLivenessEnd(state);
    // The array behind m_Children is a script object too, so it is reported beside the three
    // nodes.
    EXPECT_EQ((std::set<ScriptingObjectPtr>{root, leaf, child, root->m_Children.Get()}), reported);

    reported.clear();
    // The filter limits what is reported, not what is followed: root is no Leaf, yet the leaf
    // behind it is found.
    state = ScriptingLivenessBegin(Kestro::ClassOf<Leaf*>(), 8, &CollectReported, &reported, nullptr, nullptr);
    ScriptingLivenessFromRoot(root, state);
    ScriptingLivenessEnd(state);
    EXPECT_EQ((std::set<ScriptingObjectPtr>{leaf}), reported);
    EXPECT_EQ(0u, reported.count(unreachable));
}
} // namespace ScriptingAPITests
