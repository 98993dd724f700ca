#include "Scripts/Engine/Events/PersistentEvents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/Engine/Core/Behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PersistentEventsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexEngine::Events;
using Kestro::String;

// What the listeners heard, in order.
std::vector<std::string> s_Heard;

// A listener's target: a script component whose engine object is simulated (alive while its
// address is set).
struct Receiver : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Tag;
    void Value(float value) { s_Heard.push_back(std::to_string(m_Tag) + ":value " + std::to_string(value)); }
    void Loose(Kestro::Object*) { s_Heard.push_back(std::to_string(m_Tag) + ":loose"); }
    void Ping() { s_Heard.push_back(std::to_string(m_Tag) + ":ping"); }
    void Text(String* text) { s_Heard.push_back(std::to_string(m_Tag) + ":text " + (text ? text->ToUTF8() : "null")); }
    void Pair(Kestro::Object* a, Kestro::Object* b) { s_Heard.push_back(std::string(a && b ? "pair" : "pair-null")); }
    void Hidden() { s_Heard.push_back("hidden"); }
    void Fail() { Kestro::Raise<Kestro::InvalidOperationException>("listener failed"); }
    void Tint(OrvexEngine::Color color)
    {
        s_Heard.push_back("tint " + std::to_string(color.r) + "," + std::to_string(color.a));
    }
};
KESTRO_CLASS(Receiver, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "EventsTests", "Receiver")
{
    c.Method<&Receiver::Value>("Value");
    c.Method<&Receiver::Loose>("Loose");
    c.Method<&Receiver::Ping>("Ping");
    c.Method<&Receiver::Text>("Text");
    c.Method<&Receiver::Pair>("Pair");
    c.Method<&Receiver::Hidden>("Hidden", Kestro::kMethodPrivate);
    c.Method<&Receiver::Fail>("Fail");
    c.Method<&Receiver::Tint>("Tint");
}

int s_EngineObject = 0;

Receiver* NewReceiver(std::int32_t tag)
{
    auto* receiver = static_cast<Receiver*>(Kestro::Object::New(Kestro::ClassOf<Receiver*>()));
    receiver->m_Tag = tag;
    receiver->m_NativeObject.m_Value = &s_EngineObject;
    return receiver;
}

void Kill(Receiver* receiver)
{
    receiver->m_NativeObject.m_Value = nullptr;
}

PersistentListener* AddStored(PersistentEventBase* event, Receiver* target, const char* method, ListenerMode mode)
{
    PersistentListener* listener = PersistentListener::New();
    listener->m_Target = target;
    listener->m_MethodName = String::New(method);
    listener->m_Mode = mode;
    event->m_PersistentCalls->m_Calls.Add(listener);
    return listener;
}

class PersistentEvents : public ::testing::Test
{
protected:
    void SetUp() override { s_Heard.clear(); }
};

TEST_F(PersistentEvents, StoredListenersRunBeforeRuntimeOnesWithTheirOwnArguments)
{
    auto* event = PersistentEvent1<float>::New();
    Receiver* first = NewReceiver(1);
    Receiver* second = NewReceiver(2);
    Receiver* third = NewReceiver(3);
    AddStored(event, first, "Value", ListenerMode::EventDefined);
    AddStored(event, second, "Value", ListenerMode::FloatArgument)->m_Arguments->m_FloatArgument = 0.5F;
    event->AddListener(Kestro::DelegateRef<void(float)>::Bind<&Receiver::Value>(third));
    event->Invoke(2.0F);
    EXPECT_EQ((std::vector<std::string>{"1:value 2.000000", "2:value 0.500000", "3:value 2.000000"}), s_Heard);
}

TEST_F(PersistentEvents, StoredListenersThatFindNoFittingPublicMethodYieldNoCall)
{
    struct Case
    {
        const char* method;
        ListenerMode mode;
        bool called;
        const char* what;
    };
    const Case cases[] = {
        {"Loose", ListenerMode::FloatArgument, false, "a float listener on a method taking object"},
        {"Value", ListenerMode::FloatArgument, true, "the float method itself"},
        {"Loose", ListenerMode::ObjectArgument, true, "an object listener on the object method"},
        {"Hidden", ListenerMode::NoArgument, false, "a private method"},
        {"Ping", ListenerMode::NoArgument, true, "a public method"},
        {"Missing", ListenerMode::NoArgument, false, "no such method"},
        {"", ListenerMode::NoArgument, false, "an empty method name"},
        {"Ping", static_cast<ListenerMode>(9), false, "an unknown mode"},
        {"Text", ListenerMode::StringArgument, true, "a string listener"},
    };
    for (const Case& c : cases)
    {
        s_Heard.clear();
        auto* event = PersistentEvent::New();
        Receiver* target = NewReceiver(1);
        AddStored(event, target, c.method, c.mode)->m_Arguments->m_StringArgument = String::New("stored");
        event->Invoke();
        EXPECT_EQ(c.called, !s_Heard.empty()) << c.what;
    }
}

TEST_F(PersistentEvents, AnOffListenerAndADestroyedTargetAreSkipped)
{
    auto* event = PersistentEvent::New();
    Receiver* off = NewReceiver(1);
    Receiver* later = NewReceiver(2);
    Receiver* gone = NewReceiver(3);
    AddStored(event, off, "Ping", ListenerMode::NoArgument)->m_CallState = ListenerCallState::Off;
    AddStored(event, later, "Ping", ListenerMode::NoArgument);
    AddStored(event, gone, "Ping", ListenerMode::NoArgument);
    Kill(gone);
    event->Invoke();
    EXPECT_EQ((std::vector<std::string>{"2:ping"}), s_Heard);
    // Destroyed after its call was made: still there, skipped silently.
    Kill(later);
    event->Invoke();
    EXPECT_EQ((std::vector<std::string>{"2:ping"}), s_Heard);
    EXPECT_EQ(1, event->m_CallList->m_PersistentListenerCalls.Count());
}

TEST_F(PersistentEvents, AListenerAddedDuringAnInvocationRunsFromTheNextOne)
{
    auto* event = PersistentEvent::New();
    Receiver* late = NewReceiver(2);
    event->AddListener(Kestro::DelegateRef<void()>::New([event, late] {
        s_Heard.push_back("adder");
        if (s_Heard.size() == 1)
            event->AddListener(Kestro::DelegateRef<void()>::Bind<&Receiver::Ping>(late));
    }));
    event->Invoke();
    EXPECT_EQ((std::vector<std::string>{"adder"}), s_Heard);
    event->Invoke();
    EXPECT_EQ((std::vector<std::string>{"adder", "adder", "2:ping"}), s_Heard);
}

TEST_F(PersistentEvents, RemovingByTargetAndMethodTakesEveryMatchingRuntimeCall)
{
    auto* event = PersistentEvent1<float>::New();
    Receiver* target = NewReceiver(1);
    Receiver* other = NewReceiver(2);
    event->AddListener(Kestro::DelegateRef<void(float)>::Bind<&Receiver::Value>(target));
    event->AddListener(Kestro::DelegateRef<void(float)>::Bind<&Receiver::Value>(target));
    event->AddListener(Kestro::DelegateRef<void(float)>::Bind<&Receiver::Value>(other));
    // Another delegate object of the same target and method removes both.
    event->RemoveListener(Kestro::DelegateRef<void(float)>::Bind<&Receiver::Value>(target));
    event->Invoke(1.0F);
    EXPECT_EQ((std::vector<std::string>{"2:value 1.000000"}), s_Heard);
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { event->RemoveListener(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("NullReferenceException", raised->GetClass()->GetName());
}

TEST_F(PersistentEvents, AnEventReadAgainHoldsOnlyTheCallsOfTheLastReading)
{
    auto* event = PersistentEvent::New();
    Receiver* first = NewReceiver(1);
    Receiver* second = NewReceiver(2);
    AddStored(event, first, "Ping", ListenerMode::NoArgument);
    event->OnAfterDeserialize();
    event->Invoke();
    // The stored data now names another listener.
    event->m_PersistentCalls->m_Calls.Clear();
    AddStored(event, second, "Ping", ListenerMode::NoArgument);
    event->OnAfterDeserialize();
    event->Invoke();
    EXPECT_EQ((std::vector<std::string>{"1:ping", "2:ping"}), s_Heard);
    EXPECT_EQ(1, event->m_CallList->m_PersistentListenerCalls.Count());
}

TEST_F(PersistentEvents, StoredTypeNamesAreCutBeforeTheirVersionParts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"OrvexEngine.Texture2D, OrvexEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "OrvexEngine.Texture2D, OrvexEngine"},
        {"Game.Panel, Game, Culture=neutral", "Game.Panel, Game"},
        {"Game.Panel, Game, PublicKeyToken=abc", "Game.Panel, Game"},
        {"Game.Panel, Game", "Game.Panel, Game"},
        {"", ""},
    };
    for (const auto& [stored, trimmed] : cases)
    {
        ListenerArguments* arguments = ListenerArguments::New();
        arguments->m_ObjectArgumentAssemblyTypeName = String::New(stored);
        arguments->OnAfterDeserialize();
        EXPECT_EQ(trimmed, arguments->m_ObjectArgumentAssemblyTypeName->ToUTF8()) << stored;
        arguments->m_ObjectArgumentAssemblyTypeName = String::New(stored);
        arguments->OnBeforeSerialize();
        EXPECT_EQ(trimmed, arguments->m_ObjectArgumentAssemblyTypeName->ToUTF8()) << stored;
    }
    // An event names its own class, without version parts.
    EXPECT_EQ("OrvexEngine.Events.PersistentEvent`1[System.Single], OrvexEngine",
              PersistentEvent1<float>::New()->m_TypeName->ToUTF8());
}

TEST_F(PersistentEvents, ObjectArgumentsAreResolvedAmongEngineObjectClassesOnly)
{
    auto* event = PersistentEvent::New();
    Receiver* target = NewReceiver(1);
    Receiver* argument = NewReceiver(2);
    PersistentListener* listener = AddStored(event, target, "Loose", ListenerMode::ObjectArgument);
    listener->m_Arguments->m_ObjectArgument = argument;
    // A class that is no engine object falls back to OrvexEngine.Object; so does an empty name.
    EXPECT_EQ(nullptr, FindEngineObjectClass("System.String, Kestro.CoreLib"));
    EXPECT_EQ(nullptr, FindEngineObjectClass(""));
    EXPECT_EQ(Kestro::ClassOf<Receiver*>(), FindEngineObjectClass("EventsTests.Receiver, MonoTests"));
    EXPECT_EQ(Kestro::ClassOf<OrvexEngine::Object*>(), FindEngineObjectClass("OrvexEngine.Object"));
    listener->m_Arguments->m_ObjectArgumentAssemblyTypeName = String::New("System.String, Kestro.CoreLib");
    event->Invoke();
    EXPECT_EQ((std::vector<std::string>{"1:loose"}), s_Heard);
}

TEST_F(PersistentEvents, WrongArgumentsAndRaisingListenersReachTheCaller)
{
    Receiver* target = NewReceiver(1);
    ListenerCallT<float>* call = ListenerCallT<float>::New(target, Kestro::ClassOf<Receiver*>()->FindMethod("Value"));
    struct Case
    {
        Kestro::ArrayRef<Kestro::Object*> arguments;
        const char* raised;
    };
    Kestro::ArrayRef<Kestro::Object*> wrongType = Kestro::ArrayRef<Kestro::Object*>::New(1);
    wrongType.SetAt(0, String::New("x"));
    Kestro::ArrayRef<Kestro::Object*> nullValue = Kestro::ArrayRef<Kestro::Object*>::New(1);
    const Case cases[] = {
        {nullptr, "NullReferenceException"},
        {Kestro::ArrayRef<Kestro::Object*>::New(2), "ArgumentException"},
        {wrongType, "ArgumentException"},
        {nullValue, "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { call->Invoke(c.arguments); });
        ASSERT_NE(nullptr, raised);
        EXPECT_EQ(c.raised, raised->GetClass()->GetName());
    }
    // Binding needs a target and a method of a fitting signature.
    EXPECT_NE(nullptr, Kestro::CatchExceptions([&] { ListenerCallT<float>::New(nullptr, nullptr); }));
    EXPECT_NE(nullptr, Kestro::CatchExceptions([&] {
                  ListenerCallT<float>::New(target, Kestro::ClassOf<Receiver*>()->FindMethod("Ping"));
              }));

    // A raising listener ends the invocation: the listeners after it do not run.
    auto* event = PersistentEvent::New();
    AddStored(event, target, "Fail", ListenerMode::NoArgument);
    AddStored(event, target, "Ping", ListenerMode::NoArgument);
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { event->Invoke(); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("listener failed", raised->GetMessageUTF8());
    EXPECT_TRUE(s_Heard.empty());
}

TEST_F(PersistentEvents, TypedEventsCarryValuesAndSeveralArguments)
{
    Receiver* target = NewReceiver(1);
    auto* tinted = PersistentEvent1<OrvexEngine::Color>::New();
    AddStored(tinted, target, "Tint", ListenerMode::EventDefined);
    tinted->Invoke(OrvexEngine::Color{0.25F, 0.5F, 0.75F, 1.0F});
    auto* paired = PersistentEvent2<Kestro::Object*, Kestro::Object*>::New();
    AddStored(paired, target, "Pair", ListenerMode::EventDefined);
    AddStored(paired, target, "Ping", ListenerMode::NoArgument);
    paired->Invoke(target, String::New("b"));
    EXPECT_EQ((std::vector<std::string>{"tint 0.250000,1.000000", "pair", "1:ping"}), s_Heard);
}
} // namespace PersistentEventsTests
