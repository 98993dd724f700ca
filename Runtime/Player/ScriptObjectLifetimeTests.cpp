// Scripts destroying and adding engine objects through the script-facing classes, with the
// player's own destruction and component rules and the frame's passes of updates and delayed calls.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Player/PlayerSceneServices.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ScriptObjectLifetimeTests
{
namespace Script = OrvexEngine;

// "<game object>.<message>" for every message a sailor receives.
std::vector<std::string> s_Heard;
// The game object the first Update of the sailor on "Raft" destroys.
Script::GameObject* s_ToDestroy = nullptr;

struct Sailor : Script::MonoBehaviour
{
    void Hear(const char* message) { s_Heard.push_back(get_gameObject()->get_name()->ToUTF8() + "." + message); }
    void Update()
    {
        Hear("Update");
        if (s_ToDestroy != nullptr && get_gameObject()->get_name()->ToUTF8() == "Raft")
        {
            Script::Object::Destroy(std::exchange(s_ToDestroy, nullptr), 0.0F);
            Hear("Destroyed");
        }
    }
    void LateUpdate() { Hear("LateUpdate"); }
    void Hail(Kestro::String* words) { Hear(("Hail " + words->ToUTF8()).c_str()); }
    void OnDisable() { Hear("OnDisable"); }
    void OnDestroy() { Hear("OnDestroy"); }
};

KESTRO_CLASS(Sailor, Script::MonoBehaviour, MonoTest::kTestImage, "LifetimeTests", "Sailor")
{
    c.Method<&Sailor::Update>("Update");
    c.Method<&Sailor::LateUpdate>("LateUpdate");
    c.Method<&Sailor::Hail>("Hail");
    c.Method<&Sailor::OnDisable>("OnDisable");
    c.Method<&Sailor::OnDestroy>("OnDestroy");
}

class ScriptObjectLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Heard.clear();
        s_ToDestroy = nullptr;
        InstallGameObjectServices();
        InstallPlayerSceneServices();
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        m_Time->SetCaptureFramerate(10);
        m_Time->SetFixedTimestep(0.1F);
        CreateMonoScriptForClass(Kestro::ClassOf<Sailor*>());
    }
    void TearDown() override
    {
        for (SInt32 id : m_Made)
            if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)))
                DestroyObjectChecked(gameObject);
        m_Calls->ClearAll();
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        UninstallPlayerSceneServices();
        UninstallGameObjectServices();
    }

    // The frame's passes that matter here: Update and LateUpdate, each followed by delayed calls.
    void RunFrame()
    {
        m_Time->Update();
        GetBehaviourManager().Update();
        m_Calls->Update(kDelayedCallFrame);
        GetLateBehaviourManager().Update();
        m_Calls->Update(kDelayedCallFrame);
    }

    // A game object with a sailor, made and filled as a script does.
    Script::GameObject* MakeWithSailor(const char* name, Script::GameObject* parent)
    {
        Script::GameObject* gameObject = Script::GameObject::New(Kestro::String::New(name));
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->get_transform()->SetParent(parent->get_transform(), false);
        EXPECT_NE(nullptr, gameObject->AddComponent(TypeOfSailor()));
        return gameObject;
    }
    static Kestro::SystemType* TypeOfSailor()
    {
        return static_cast<Kestro::SystemType*>(Kestro::ClassOf<Sailor*>()->GetSystemType());
    }

    MonoTest::ScopedMonoManager m_Manager{{"OrvexEngine.dll", MonoTest::kTestImage}};
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<SInt32> m_Made;
};

TEST_F(ScriptObjectLifetime, AddComponentByScriptTypeGivesTheScriptInstance)
{
    Script::GameObject* raft = MakeWithSailor("Raft", nullptr);
    Sailor* sailor = raft->GetComponent<Sailor>();
    ASSERT_NE(nullptr, sailor);
    EXPECT_EQ(Kestro::ClassOf<Sailor*>(), sailor->GetClass());
    EXPECT_EQ(sailor, raft->GetComponent(TypeOfSailor()));
    EXPECT_EQ("Raft (LifetimeTests.Sailor)", sailor->ToString()->ToUTF8());
    // The wrapper of the engine object is the script instance itself.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(sailor),
              CastObjectTo<MonoBehaviour>(ScriptingObjectGetCachedPtr(sailor))->GetInstance());
}

// Destroy(raft, 0) from an Update: the behaviours of the raft and of its direct children stop at
// once (the child's Update of this pass is skipped), the grandchild's run on until the pass ends,
// and after the pass the whole hierarchy is gone.
TEST_F(ScriptObjectLifetime, DestroyFromUpdateStopsTheObjectAndItsChildrenAtOnceAndEndsThePass)
{
    Script::GameObject* raft = MakeWithSailor("Raft", nullptr);
    Script::GameObject* mast = MakeWithSailor("Mast", raft);
    Script::GameObject* flag = MakeWithSailor("Flag", mast);
    RunFrame();
    s_Heard.clear();

    s_ToDestroy = raft;
    RunFrame();
    const std::vector<std::string> heard = s_Heard;
    auto at = [&](const std::string& message) {
        return std::find(heard.begin(), heard.end(), message) - heard.begin();
    };
    ASSERT_LT(at("Raft.Destroyed"), std::ptrdiff_t(heard.size()));
    // Disabled during the call, before anything else of the pass.
    EXPECT_EQ(at("Raft.Destroyed") - 2, at("Raft.OnDisable"));
    EXPECT_EQ(at("Raft.Destroyed") - 1, at("Mast.OnDisable"));
    EXPECT_EQ(1, std::count(heard.begin(), heard.end(), "Raft.Update"));
    EXPECT_EQ(0, std::count(heard.begin(), heard.end(), "Mast.Update"));
    // The grandchild was not disabled: it still updates in this pass, then goes with the rest.
    EXPECT_EQ(1, std::count(heard.begin(), heard.end(), "Flag.Update"));
    EXPECT_LT(at("Flag.Update"), at("Flag.OnDisable"));
    for (const char* name : {"Raft", "Mast", "Flag"})
    {
        EXPECT_EQ(1, std::count(heard.begin(), heard.end(), std::string(name) + ".OnDestroy")) << name;
        EXPECT_EQ(0, std::count(heard.begin(), heard.end(), std::string(name) + ".LateUpdate")) << name;
    }
    for (Script::GameObject* gameObject : {raft, mast, flag})
    {
        EXPECT_FALSE(Script::Object::op_Implicit(gameObject));
        EXPECT_TRUE(Script::Object::op_Equality(gameObject, nullptr));
    }
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}
TEST_F(ScriptObjectLifetime, MessagesReachActiveScriptComponentsAlongTheHierarchy)
{
    Script::GameObject* raft = MakeWithSailor("Raft", nullptr);
    Script::GameObject* mast = MakeWithSailor("Mast", raft);
    Script::GameObject* flag = MakeWithSailor("Flag", mast);
    Script::Component* mastSailor = mast->GetComponent<Sailor>();
    Kestro::String* ahoy = Kestro::String::New("ahoy");
    Kestro::String* hail = Kestro::String::New("Hail");

    mast->SendMessage(hail, ahoy, Script::SendMessageOptions::RequireReceiver);
    mastSailor->SendMessageUpwards(hail, Kestro::String::New("aye"), Script::SendMessageOptions::RequireReceiver);
    mastSailor->BroadcastMessage(hail, ahoy, Script::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ((std::vector<std::string>{"Mast.Hail ahoy", "Mast.Hail aye", "Raft.Hail aye", "Mast.Hail ahoy",
                                        "Flag.Hail ahoy"}),
              s_Heard);

    // Nobody has the method: nothing happens and nothing is raised. An inactive object hears nothing.
    s_Heard.clear();
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([&] {
                  raft->SendMessage(Kestro::String::New("Capsize"), nullptr,
                                    Script::SendMessageOptions::RequireReceiver);
              }));
    flag->SetActive(false);
    s_Heard.clear();
    flag->SendMessage(hail, ahoy, Script::SendMessageOptions::RequireReceiver);
    EXPECT_TRUE(s_Heard.empty());
    flag->SetActive(true);
    s_Heard.clear();
    flag->SendMessage(hail, ahoy, Script::SendMessageOptions::RequireReceiver);
    EXPECT_EQ((std::vector<std::string>{"Flag.Hail ahoy"}), s_Heard);
}
} // namespace ScriptObjectLifetimeTests
