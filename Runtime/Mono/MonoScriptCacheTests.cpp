/*
 * Builds message tables for small script classes and checks which slots they fill, which methods
 * are refused and with what text, how long a table is shared, and how modules and networking hook
 * in. Each script class is declared as a C++ struct and then registered in a KESTRO_CLASS block,
 * and the names given there are the ones the table build searches for. Tests get a table from the
 * fixture's Build and give back each reference with Release. Hooks and expected log errors have to
 * be in place before Build, because the methods are looked up and refused while the table is being
 * made.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MonoScriptCacheTests
{
using Behaviour = OrvexEngine::MonoBehaviour;
using Enumerator = Kestro::IEnumerator*;

// Script components, each declaring its messages in one way.
struct PlainStart : Behaviour
{
    // Returns nothing, so the same method belongs in two slots: Start (4) and the coroutine Start
    // (10).
    void Start() {}
    void Update() {}
    void OnApplicationPause(bool) {}
    void OnLevelWasLoaded(std::int32_t) {}
    void OnAudioFilterRead(Kestro::ArrayRef<float>, std::int32_t) {}
};
// The enumerator return type is what makes these coroutines. The null bodies do no harm, since the
// tests compare method handles and do not run the methods.
struct CoroutineStart : Behaviour
{
    Enumerator Start() { return nullptr; }
    Enumerator Main() { return nullptr; }
};
// Named C: the refusals name the class.
struct C : Behaviour
{
    // Its slot takes no coroutine, so the enumerator return type alone gets this refused.
    Enumerator Update() { return nullptr; }
    void LateUpdate(std::int32_t) {}
    // One parameter is an accepted count here, so this is refused for its type. OnApplicationPause
    // below has good types but one parameter too many.
    void OnCollisionEnter(std::int32_t) {}
    void OnApplicationPause(bool, bool) {}
    void OnBecameVisible(std::int32_t) {}
    // Refused for its count, one parameter instead of two. OnRenderImage below has the right count
    // and is refused for its types.
    void OnAudioFilterRead(std::int32_t) {}
    void OnRenderImage(std::int32_t, std::int32_t) {}
};
// A subclass's method wins over its base's.
struct DerivedStart : PlainStart
{
    // Found before the base's Start of the same name. As a coroutine it fills slot 10 only, and
    // slot 4 must stay empty instead of falling back to PlainStart::Start.
    Enumerator Start() { return nullptr; }
};
struct Settings : OrvexEngine::ScriptableObject
{
    void Awake() {}
};
// Derives from neither script base, so its Update, though well formed, must not reach a table.
struct Plain : Kestro::Object
{
    void Update() {}
};
struct Abstract : Behaviour
{};
// The two methods have the same shape and differ only in the attribute given to Move at
// registration, which shows that the RPC callback picks by attribute.
struct Networked : Behaviour
{
    void Move() {}
    void Stop() {}
};

// The image, namespace and class name given here make up the cache's full name,
// "MonoTests.dll:MessageTests:PlainStart", whose hash is the key of the shared map.
KESTRO_CLASS(PlainStart, Behaviour, MonoTest::kTestImage, "MessageTests", "PlainStart")
{
    c.Method<&PlainStart::Start>("Start");
    c.Method<&PlainStart::Update>("Update");
    c.Method<&PlainStart::OnApplicationPause>("OnApplicationPause");
    c.Method<&PlainStart::OnLevelWasLoaded>("OnLevelWasLoaded");
    c.Method<&PlainStart::OnAudioFilterRead>("OnAudioFilterRead");
}
KESTRO_CLASS(CoroutineStart, Behaviour, MonoTest::kTestImage, "MessageTests", "CoroutineStart")
{
    c.Method<&CoroutineStart::Start>("Start");
    c.Method<&CoroutineStart::Main>("Main");
}
KESTRO_CLASS(C, Behaviour, MonoTest::kTestImage, "MessageTests", "C")
{
    c.Method<&C::Update>("Update");
    c.Method<&C::LateUpdate>("LateUpdate");
    c.Method<&C::OnCollisionEnter>("OnCollisionEnter");
    c.Method<&C::OnApplicationPause>("OnApplicationPause");
    c.Method<&C::OnBecameVisible>("OnBecameVisible");
    c.Method<&C::OnAudioFilterRead>("OnAudioFilterRead");
    c.Method<&C::OnRenderImage>("OnRenderImage");
}
// Registers only the new Start. The derived table has to find Update through the base class named
// here.
KESTRO_CLASS(DerivedStart, PlainStart, MonoTest::kTestImage, "MessageTests", "DerivedStart")
{
    c.Method<&DerivedStart::Start>("Start");
}
KESTRO_CLASS(Settings, OrvexEngine::ScriptableObject, MonoTest::kTestImage, "MessageTests", "Settings")
{
    c.Method<&Settings::Awake>("Awake");
}
KESTRO_CLASS(Plain, Kestro::Object, MonoTest::kTestImage, "MessageTests", "Plain")
{
    c.Method<&Plain::Update>("Update");
}
KESTRO_CLASS(Abstract, Behaviour, MonoTest::kTestImage, "MessageTests", "Abstract")
{
    // The C++ struct has nothing abstract about it; this flag alone gives the class its abstract
    // kind.
    c.Flags(Kestro::kClassAbstract);
}
KESTRO_CLASS(Networked, Behaviour, MonoTest::kTestImage, "MessageTests", "Networked")
{
    Kestro::Class* rpc = Kestro::OpenAssembly("OrvexEngine.dll")->FindClass("OrvexEngine", "RPC");
    c.Method<&Networked::Move>("Move").AddAttribute(rpc);
    c.Method<&Networked::Stop>("Stop");
}

// Looks a method up by name without going through a table, so that a test can demand the exact
// handle in a slot and not just a non-null one.
ScriptingMethodPtr Method(ScriptingClassPtr klass, const char* name)
{
    return FindMethodInClass(klass, name);
}

class MessageTable : public ::testing::Test
{
protected:
    // Builds the class's table; the caller releases it.
    static MonoScriptCache* Build(ScriptingClassPtr klass) { return GetOrCreateMonoScriptCache(klass, nullptr); }
    // Registered messages come after the 28 fixed slots: a message with ID 3 is at slot 28 + 3 =
    // 31.
    static int MessageSlot(const MessageDescriptor& message) { return kScriptMessageCount + message.messageID; }

    // googletest constructs a new fixture for each test, so this is set up before each test body
    // and torn down after it. References taken in a test are therefore released inside that test.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
};

TEST_F(MessageTable, PlainAndCoroutineStartFillTheirSlots)
{
    // Stays open over all three builds, so the empty-log check near the end covers each of them.
    LogCapture log;
    MonoScriptCache* plain = Build(Kestro::ClassOf<PlainStart*>());
    ScriptingMethodPtr start = Method(Kestro::ClassOf<PlainStart*>(), "Start");
    EXPECT_EQ(kScriptKindBehaviour, plain->kind);
    EXPECT_EQ(start, plain->GetMethod(kScriptMessageStart));
    EXPECT_EQ(start, plain->GetMethod(kScriptMessageCoroutineStart));
    EXPECT_EQ(Method(Kestro::ClassOf<PlainStart*>(), "Update"), plain->GetMethod(kScriptMessageUpdate));
    EXPECT_EQ(nullptr, plain->GetMethod(kScriptMessageLateUpdate));
    // Parameters the messages carry: a boolean, an integer, the audio filter's samples and channels.
    EXPECT_NE(nullptr, plain->GetMethod(MessageSlot(kOnApplicationPause)));
    EXPECT_NE(nullptr, plain->GetMethod(MessageSlot(kOnLevelWasLoaded)));
    EXPECT_NE(nullptr, plain->GetMethod(kScriptMessageAudioFilterRead));
    // The length depends on the registry and not on the class: with 60 registered messages it
    // would be 28 + 60 = 88 slots, however few of them PlainStart fills.
    EXPECT_EQ(size_t(kScriptMessageCount + GetMessageRegistry()->GetMessageCount()), plain->methods.size());

    MonoScriptCache* coroutine = Build(Kestro::ClassOf<CoroutineStart*>());
    // An empty plain slot beside a filled coroutine slot is what tells a coroutine from a plain
    // method.
    EXPECT_EQ(nullptr, coroutine->GetMethod(kScriptMessageStart));
    EXPECT_EQ(Method(Kestro::ClassOf<CoroutineStart*>(), "Start"), coroutine->GetMethod(kScriptMessageCoroutineStart));
    EXPECT_EQ(nullptr, coroutine->GetMethod(kScriptMessageMain));
    EXPECT_NE(nullptr, coroutine->GetMethod(kScriptMessageCoroutineMain));

    MonoScriptCache* derived = Build(Kestro::ClassOf<DerivedStart*>());
    EXPECT_EQ(nullptr, derived->GetMethod(kScriptMessageStart));
    EXPECT_EQ(Method(Kestro::ClassOf<DerivedStart*>(), "Start"), derived->GetMethod(kScriptMessageCoroutineStart));
    EXPECT_EQ(Method(Kestro::ClassOf<PlainStart*>(), "Update"), derived->GetMethod(kScriptMessageUpdate));
    EXPECT_TRUE(log.Entries().empty());
    plain->Release();
    coroutine->Release();
    derived->Release();
}

TEST_F(MessageTable, MethodsOfTheWrongShapeAreRefusedWithTheirReason)
{
    LogCapture log;
    // Adjacent literals join, so these are seven texts, one for each method of C. Those for fixed
    // slots name the class, those for registered messages only the message.
    const std::vector<std::string> refusals = {
        "Script error (C): Update() can not be a coroutine.",
        "Script error (C): LateUpdate() can not take parameters.",
        "Script error(C): OnRenderImage.\nThe function parameters have to be of type: RenderTexture, "
        "RenderTexture\nThe function will be ignored.",
        "Script error (C): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function will be "
        "ignored.",
        "Script error: OnCollisionEnter\nThis message parameter has to be of type: \nThe message will be ignored.",
        "Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
        "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.",
    };
    for (const std::string& refusal : refusals)
        log.ExpectError(refusal);
    MonoScriptCache* cache = Build(Kestro::ClassOf<C*>());
    for (int slot :
         {kScriptMessageUpdate, kScriptMessageLateUpdate, kScriptMessageRenderImage, kScriptMessageAudioFilterRead})
        EXPECT_EQ(nullptr, cache->GetMethod(slot)) << slot;
    for (const MessageDescriptor* message : {&kOnCollisionEnter, &kOnApplicationPause, &kOnBecameVisible})
        EXPECT_EQ(nullptr, cache->GetMethod(MessageSlot(*message))) << message->name;
    // Equal counts mean one log entry for each bad method and nothing besides, so no method is
    // reported twice.
    EXPECT_EQ(refusals.size(), log.Entries().size());
    cache->Release();
}

TEST_F(MessageTable, KindsOfClassesAndTheirMessages)
{
    LogCapture log;
    struct Case
    {
        ScriptingClassPtr klass;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {Kestro::ClassOf<PlainStart*>(), kScriptKindBehaviour, ""},
        {Kestro::ClassOf<Settings*>(), kScriptKindScriptableObject, ""},
        {Kestro::ClassOf<Plain*>(), kScriptKindNotDerived,
         "The class named 'Plain' is not derived from MonoBehaviour or ScriptableObject!"},
        {Kestro::ClassOf<Abstract*>(), kScriptKindAbstract,
         "The class named 'Abstract' is abstract. The script class can't be abstract!"},
        {Kestro::ClassOf<Kestro::IEnumerator*>(), kScriptKindInterface,
         "The class named 'IEnumerator' is an interface. The script can't be an interface!"},
        {nullptr, kScriptKindMissing, "The referenced script on this Behaviour is missing!"},
    };
    for (const Case& test : cases)
    {
        // An unusable class, even a null one, still yields a cache that carries the reason in its
        // kind, and that reference has to be released like any other.
        MonoScriptCache* cache = Build(test.klass);
        EXPECT_EQ(test.kind, cache->kind);
        EXPECT_EQ(test.kind >= 0, cache->IsUsable());
        // A null class has no name to ask for, so an empty one is passed; the missing-script text
        // does not contain a name.
        EXPECT_EQ(test.message, GetScriptKindMessage(cache->kind, test.klass ? ScriptingClassGetName(test.klass) : ""));
        cache->Release();
    }
    // A class that is not a script component gets no table.
    MonoScriptCache* plain = Build(Kestro::ClassOf<Plain*>());
    // GetMethod checks the slot against the table's size, so this is null even when the table has
    // no slots at all.
    EXPECT_EQ(nullptr, plain->GetMethod(kScriptMessageUpdate));
    plain->Release();
    // None of the classes above gives the last three kinds, so only their texts are checked.
    EXPECT_EQ("The class named 'Unknown' does not exist!", GetScriptKindMessage(kScriptKindDoesNotExist, ""));
    EXPECT_EQ("The class named 'Map' is generic. Generic MonoBehaviours are not supported!",
              GetScriptKindMessage(kScriptKindGeneric, "Map"));
    EXPECT_EQ("The class named 'Map' is not yet initialized!", GetScriptKindMessage(kScriptKindNotInitialized, "Map"));
}

TEST_F(MessageTable, BehavioursOfOneClassShareOneTableUntilTheLastLetsGo)
{
    ScriptingClassPtr klass = Kestro::ClassOf<PlainStart*>();
    const UInt32 hash = MonoScriptCacheNameHash(klass);
    EXPECT_EQ("MonoTests.dll:MessageTests:PlainStart", MonoScriptCacheFullName(klass));
    EXPECT_EQ("ClassNotFound", MonoScriptCacheFullName(nullptr));
    MonoScriptCache* first = Build(klass);
    MonoScriptCache* second = Build(klass);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, m_Manager->FindCache(hash));
    EXPECT_EQ(hash, first->nameHash);
    // Two callers and the map hold the cache here. This release leaves one caller and the map, so
    // the entry stays; the next leaves the map alone, and the cache is freed.
    first->Release();
    EXPECT_EQ(second, m_Manager->FindCache(hash));
    second->Release();
    // Only the map held it then: it let go, and the next behaviour builds a new one.
    EXPECT_EQ(nullptr, m_Manager->FindCache(hash));
    // Compared with the map's entry and not with the first pointer: the old cache is gone, and the
    // new one may get the same address.
    MonoScriptCache* third = Build(klass);
    EXPECT_EQ(third, m_Manager->FindCache(hash));
    third->Release();
}

TEST_F(MessageTable, ModulesFillTheirSlotsAndNetworkingHearsOfRPCMethods)
{
    // The checker and the callback are plain function pointers, which a lambda with captures
    // cannot convert to. Their results therefore go to statics, cleared first in case the test is
    // repeated in one process.
    static std::vector<std::string> s_RPCMethods;
    static int s_Checked = 0;
    s_RPCMethods.clear();
    s_Checked = 0;
    auto checker = [](ScriptingMethodPtr method, ScriptingClassPtr, Object*) -> ScriptingMethodPtr {
        ++s_Checked;
        return method;
    };
    // The name is the method name to search for, so slot 21 will look for Move in each class built
    // from now on.
    ASSERT_TRUE(RegisterScriptMessageChecker(kScriptMessageFirstModuleSlot, checker, "Move"));
    SetRPCMethodRegistrationCallback([](const char* name) { s_RPCMethods.push_back(name); });
    {
        LogCapture log;
        log.ExpectError("Script message slot 5 is not one of the module slots 21 to 27.");
        EXPECT_FALSE(RegisterScriptMessageChecker(kScriptMessageMain, checker, "Move"));
    }
    MonoScriptCache* cache = Build(Kestro::ClassOf<Networked*>());
    EXPECT_EQ(Method(Kestro::ClassOf<Networked*>(), "Move"), cache->GetMethod(kScriptMessageFirstModuleSlot));
    // The checker is asked once for the one method named Move, and its return value is what the
    // slot holds.
    EXPECT_EQ(1, s_Checked);
    EXPECT_EQ(std::vector<std::string>{"Move"}, s_RPCMethods);
    EXPECT_STREQ("Move", GetScriptMessageName(kScriptMessageFirstModuleSlot));
    cache->Release();
    // Both hooks outlive the fixture. Left in place, they would also be called for the tables that
    // later tests build.
    RegisterScriptMessageChecker(kScriptMessageFirstModuleSlot, nullptr, nullptr);
    SetRPCMethodRegistrationCallback(nullptr);
}
} // namespace MonoScriptCacheTests
