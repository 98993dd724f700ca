#pragma once
// Test support of the UI's scripts: frames of the player loop with the UI's script assembly and the
// test scripts loaded, a scripted input source, a clock the test sets, and stand-ins for the engine
// calls whose script faces are not in this tree yet (time, camera queries, sorting layers, 2D
// rays). Receivers of the test scripts write what they receive into one log.
//   class Hover : public UIFrameTest {};
//   TEST_F(Hover, ...) { GameObject* parent = Make("parent"); ... Frame(); EXPECT_EQ(..., Log()); }

#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSceneServices.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/EventSystems/Raycasters.h"
#include "Scripts/UI/EventSystems/ScriptedInputSource.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace UITestSupport
{
// What the test scripts' receivers got, one "object:Kind" entry per call.
inline std::vector<std::string> s_Log;

// The stand-ins' values.
inline float s_UnscaledTime = 0.0F;
inline float s_UnscaledDeltaTime = 0.02F;
inline float s_DeltaTime = 0.02F;
// Camera depths and sorting-layer order values by instance ID and id (0 when not given).
inline std::map<std::int32_t, float> s_CameraDepths;
inline std::map<std::int32_t, std::int32_t> s_LayerValues;
// The main camera, or none (static data, which the collector scans).
inline OrvexEngine::Camera* s_MainCamera = nullptr;

inline float StandInUnscaledTime()
{
    return s_UnscaledTime;
}
inline float StandInUnscaledDeltaTime()
{
    return s_UnscaledDeltaTime;
}
inline float StandInDeltaTime()
{
    return s_DeltaTime;
}
inline Kestro::Object* StandInMainCamera()
{
    return s_MainCamera;
}
inline float StandInCameraDepth(Kestro::Object* camera)
{
    auto found = s_CameraDepths.find(static_cast<OrvexEngine::Object*>(camera)->GetInstanceID());
    return found != s_CameraDepths.end() ? found->second : 0.0F;
}
inline std::int32_t StandInCullingMask(Kestro::Object*)
{
    return -1;
}
inline float StandInNearClip(Kestro::Object*)
{
    return 1.0F;
}
inline float StandInFarClip(Kestro::Object*)
{
    return 1001.0F;
}
// The camera looks along +z from z = -500, one world unit per pixel.
inline void StandInScreenPointToRay(Kestro::Object*, OrvexEngine::Vector3& position, OrvexEngine::Ray& ray)
{
    ray.m_Origin = OrvexEngine::Vector3{position.x, position.y, -500.0F};
    ray.m_Direction = OrvexEngine::Vector3{0.0F, 0.0F, 1.0F};
}
inline std::int32_t StandInLayerValue(std::int32_t id)
{
    auto found = s_LayerValues.find(id);
    return found != s_LayerValues.end() ? found->second : 0;
}
inline std::int32_t StandInRendererValue(Kestro::Object*)
{
    return 0;
}
inline Kestro::Array* StandInRayIntersectionAll(OrvexEngine::Ray&, float, std::int32_t)
{
    return Kestro::ArrayRef<OrvexEngine::RaycastHit2D>::New(0).Get();
}

// Registers a stand-in under a name nobody has registered (a real face, once linked, wins).
template<typename R, typename... A>
void StandIn(const char* signature, R (*function)(A...))
{
    if (Kestro::ResolveInternalCall(signature) == nullptr)
        Kestro::RegisterInternalCall(signature, function);
}
// Registers a stand-in in place of whatever is registered: the tests script the cameras and the
// sorting that the real faces would read from the engine.
template<typename R, typename... A>
void Replace(const char* signature, R (*function)(A...))
{
    std::string_view name(signature);
    Kestro::RegisterInternalCall(name.substr(0, name.find('(')), function);
}

inline void RegisterStandIns()
{
    using namespace OrvexEngine::EventSystems::UIEngineCalls;
    StandIn(kUnscaledTime, &StandInUnscaledTime);
    StandIn(kUnscaledDeltaTime, &StandInUnscaledDeltaTime);
    StandIn(kDeltaTime, &StandInDeltaTime);
    Replace(kMainCamera, &StandInMainCamera);
    Replace(kCameraDepth, &StandInCameraDepth);
    Replace(kCameraCullingMask, &StandInCullingMask);
    Replace(kCameraNearClipPlane, &StandInNearClip);
    Replace(kCameraFarClipPlane, &StandInFarClip);
    Replace(kCameraScreenPointToRay, &StandInScreenPointToRay);
    Replace(kSortingLayerValue, &StandInLayerValue);
    Replace(kRendererSortingLayerID, &StandInRendererValue);
    Replace(kRendererSortingOrder, &StandInRendererValue);
    StandIn(kGetRayIntersectionAll, &StandInRayIntersectionAll);
}

inline Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}
} // namespace UITestSupport

class UIFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITestSupport::RegisterStandIns();
        UITestSupport::s_Log.clear();
        UITestSupport::s_UnscaledTime = 0.0F;
        UITestSupport::s_UnscaledDeltaTime = 0.02F;
        UITestSupport::s_DeltaTime = 0.02F;
        UITestSupport::s_CameraDepths.clear();
        UITestSupport::s_LayerValues.clear();
        UITestSupport::s_MainCamera = nullptr;
        InstallGameObjectServices();
        InstallPlayerSceneServices();
        m_TimeManager =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_TimeManager);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        m_Input = OrvexEngine::EventSystems::ScriptedInputSource::New();
        OrvexEngine::EventSystems::InputSource::set_current(m_Input);
    }

    void TearDown() override
    {
        UITestSupport::s_MainCamera = nullptr;
        DestroyAllGameObjects();
        OrvexEngine::EventSystems::InputSource::set_current(nullptr);
        m_Input = nullptr;
        OrvexEngine::EventSystems::EventSystem::set_current(nullptr);
        OrvexEngine::EventSystems::RaycasterRegistry::All().Clear();
        m_Calls->ClearAll();
        RunMainThreadCalls(*GetMainThreadCallQueue());
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_TimeManager);
        UninstallPlayerSceneServices();
        UninstallGameObjectServices();
    }

    static void DestroyAllGameObjects()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(ClassID(GameObject), objects);
        std::vector<SInt32> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        // By instance ID: destroying a game object takes its children with it.
        for (SInt32 id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
    }

    // A new active game object, under the parent when one is given.
    static OrvexEngine::GameObject* Make(const char* name, OrvexEngine::GameObject* parent = nullptr)
    {
        OrvexEngine::GameObject* gameObject = OrvexEngine::GameObject::New(UITestSupport::Text(name));
        if (parent != nullptr)
            gameObject->get_transform()->SetParent(parent->get_transform(), false);
        return gameObject;
    }

    template<typename T>
    static T* Add(OrvexEngine::GameObject* gameObject)
    {
        return gameObject->AddComponent<T>();
    }

    // One frame of the player loop, then the input's one-frame state is forgotten.
    void Frame()
    {
        PlayerLoop(false, true, nullptr);
        m_Input->EndFrame();
    }

    static std::vector<std::string>& Log() { return UITestSupport::s_Log; }
    // The log's entries so far, and the log emptied.
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(UITestSupport::s_Log);
        return taken;
    }

    MonoTest::ScopedMonoManager m_Manager{
        {"OrvexEngine.dll", OrvexEngine::EventSystems::kUIImage, MonoTest::kTestImage}};
    TimeManager* m_TimeManager = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    OrvexEngine::EventSystems::ScriptedInputSource* m_Input = nullptr;
};
