#pragma once
// A fixture for tests that run frames of the player loop with script components: a time manager and
// the delayed calls in the manager table, the game-object services and a script manager for the
// test image. Game objects made with Make are destroyed at the end. A test derives from it, sets
// the clock it wants in its own SetUp (after this one's) and runs frames with PlayerLoop.
//   class MyFrames : public PlayerFrameTest { ... };
//   Orvex::GameObject* subject = Make("Subject");
//   MonoBehaviour* script = AddScript<MyScript>(*subject);

#include "Platform/Kestro/Marshal.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <vector>

class PlayerFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameObjectServices();
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
    }
    void TearDown() override
    {
        for (SInt32 id : m_Made)
            if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)))
                DestroyObjectChecked(gameObject);
        m_Made.clear();
        m_Calls->ClearAll();
        // Work that destruction queued for the main thread runs before the managers go.
        RunMainThreadCalls(*GetMainThreadCallQueue());
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        UninstallGameObjectServices();
    }

    // A game object with a transform, destroyed when the test ends.
    Orvex::GameObject* Make(const char* name, bool active = true)
    {
        Orvex::GameObject* gameObject = CreateGameObjectWithHideFlags(name, active, 0, {"Transform"});
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Adds the script component of class T (its script asset made with CreateMonoScriptForClass).
    template<typename T>
    MonoBehaviour* AddScript(Orvex::GameObject& gameObject)
    {
        CoreString error;
        return CastObjectTo<MonoBehaviour>(
            AddComponent(gameObject, ClassID(MonoBehaviour), Kestro::ClassOf<T*>(), &error));
    }

    MonoTest::ScopedMonoManager m_Manager{{"OrvexEngine.dll", MonoTest::kTestImage}};
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<SInt32> m_Made;
};
