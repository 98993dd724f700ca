#pragma once
// Test support of the map's scripts: frames of the player loop with the map's script assembly
// loaded, a clock the test sets, a temporary cache folder, and stand-ins for the engine calls whose
// script faces are not in this tree yet (time, the temporary cache path, application and screen
// values, the camera's pixel height). At the end the map's hidden service objects and every texture
// the test made are destroyed.
//   class MapTiles : public MapFrameTest {};
//   TEST_F(MapTiles, ...) { SetTime(1.0F); RunFrames(3); ... }

#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/PackedShaders.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSceneServices.h"
#include "Runtime/PlayerServices/GameObjectServices.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/CoroutineJob.h"
#include "Scripts/Map/Layers/TileLayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"
#include "Scripts/Map/Testing/EngineSignatures.h"
#include "Scripts/Map/ThreadHelper.h"
#include "Scripts/Map/TileDownloaderBehaviour.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace MapTestSupport
{
// The stand-ins' values.
inline float s_Time = 0.0F;
inline float s_DeltaTime = 0.02F;
inline std::string s_CachePath;
inline std::int32_t s_Platform = 13;
inline std::int32_t s_PixelHeight = 960;
inline std::int32_t s_ScreenWidth = 960;
inline std::int32_t s_ScreenHeight = 960;
inline std::int32_t s_ScreenOrientation = 1;
// The camera's view: a rectangle of the map plane (centre and half sizes in world units), seen
// straight down through an orthographic projection.
inline float s_ViewCentreX = 0.0F;
inline float s_ViewCentreZ = 0.0F;
inline float s_ViewHalfWidth = 100.0F;
inline float s_ViewHalfHeight = 100.0F;

inline float StandInTime()
{
    return s_Time;
}
inline float StandInDeltaTime()
{
    return s_DeltaTime;
}
inline float StandInRealtime()
{
    return std::chrono::duration<float>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline Kestro::String* StandInCachePath()
{
    return Kestro::String::New(s_CachePath);
}
inline OrvexEngine::RuntimePlatform StandInPlatform()
{
    return static_cast<OrvexEngine::RuntimePlatform>(s_Platform);
}
inline std::int32_t StandInScreenWidth()
{
    return s_ScreenWidth;
}
inline std::int32_t StandInScreenHeight()
{
    return s_ScreenHeight;
}
inline std::int32_t StandInOrientation()
{
    return s_ScreenOrientation;
}
inline std::int32_t StandInPixelHeight(Kestro::Object*)
{
    return s_PixelHeight;
}

// Clip x from world x, clip y from world z, clip z from world y (a deep range).
inline void StandInProjection(Kestro::Object*, OrvexEngine::Matrix4x4& matrix)
{
    matrix = OrvexEngine::Matrix4x4{};
    matrix.m00 = 1.0F / s_ViewHalfWidth;
    matrix.m03 = -s_ViewCentreX / s_ViewHalfWidth;
    matrix.m12 = 1.0F / s_ViewHalfHeight;
    matrix.m13 = -s_ViewCentreZ / s_ViewHalfHeight;
    matrix.m21 = 1.0F / 100000.0F;
    matrix.m33 = 1.0F;
}
inline void StandInWorldToCamera(Kestro::Object*, OrvexEngine::Matrix4x4& matrix)
{
    matrix = OrvexEngine::Matrix4x4{};
    matrix.m00 = matrix.m11 = matrix.m22 = matrix.m33 = 1.0F;
}

// Registers a stand-in in place of whatever is registered: the map's tests set the clock, the
// platform and the screen themselves, even where the real faces are linked.
template<typename R, typename... A>
void StandIn(const char* signature, R (*function)(A...))
{
    Kestro::RegisterInternalCall(signature, function);
}
// Registers a stand-in in place of whatever is registered: the tests script the camera's view that
// the real face would read from an engine camera.
template<typename R, typename... A>
void Replace(const char* signature, R (*function)(A...))
{
    std::string_view name(signature);
    Kestro::RegisterInternalCall(name.substr(0, name.find('(')), function);
}

inline void RegisterStandIns()
{
    using namespace MapEngineSignatures;
    StandIn(kTime, &StandInTime);
    StandIn(kDeltaTime, &StandInDeltaTime);
    StandIn(kRealtimeSinceStartup, &StandInRealtime);
    StandIn(kTemporaryCachePath, &StandInCachePath);
    StandIn(kPlatform, &StandInPlatform);
    StandIn(kScreenWidth, &StandInScreenWidth);
    StandIn(kScreenHeight, &StandInScreenHeight);
    StandIn(kScreenOrientation, &StandInOrientation);
    Replace(kCameraPixelHeight, &StandInPixelHeight);
    Replace(kCameraProjectionMatrix, &StandInProjection);
    Replace(kCameraWorldToCameraMatrix, &StandInWorldToCamera);
}
} // namespace MapTestSupport

class MapFrameTest : public ::testing::Test
{
protected:
    MapFrameTest() : m_Manager{"OrvexEngine.dll", OrvexSlippyMap::kMapImage} {}
    // With the assembly of the scripts built on the map framework too.
    explicit MapFrameTest(const char* scriptImage)
        : m_Manager{"OrvexEngine.dll", OrvexSlippyMap::kMapImage, scriptImage}
    {
    }
    // And one more assembly those scripts use.
    MapFrameTest(const char* scriptImage, const char* usedImage)
        : m_Manager{"OrvexEngine.dll", OrvexSlippyMap::kMapImage, usedImage, scriptImage}
    {
    }

    void SetUp() override
    {
        MapTestSupport::RegisterStandIns();
        MapTestSupport::s_Time = 0.0F;
        MapTestSupport::s_DeltaTime = 0.02F;
        MapTestSupport::s_ScreenWidth = MapTestSupport::s_ScreenHeight = 960;
        MapTestSupport::s_ScreenOrientation = 1;
        MapTestSupport::s_CachePath = m_Folder.Path();
        MapTestSupport::s_ViewCentreX = MapTestSupport::s_ViewCentreZ = 0.0F;
        MapTestSupport::s_ViewHalfWidth = MapTestSupport::s_ViewHalfHeight = 100.0F;
        InstallGameObjectServices();
        InstallPlayerSceneServices();
        // Tiles carry box colliders whose bounds follow their transforms.
        m_Physics = static_cast<PhysicsManager*>(
            Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Physics->InitializeDefaults();
        SetManagerInTable(PhysicsManager::kManagerTableSlot, m_Physics);
        m_Physics->PostLoad(kPostLoadCreatedFromCode);
        // The registry this program's start-up built may predate the colliders' handlers.
        m_Physics->SetTransformMessagesEnabled(true);
        m_TimeManager =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_TimeManager);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, m_Calls);
        // Tiles draw with the project's tile shader, found by name.
        m_Shaders =
            static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
        m_TileShader = LoadPackedShaderSource(ReadProjectShaderSource("Map-Tile.shader"));
        ASSERT_NE(nullptr, m_TileShader);
        m_Shaders->GetShaders().Add(PPtr<Shader>(m_TileShader), CoreString(m_TileShader->GetName()));
        SetManagerInTable(ScriptMapper::kManagerTableSlot, m_Shaders);
    }

    void TearDown() override
    {
        using namespace OrvexSlippyMap;
        // The services write and let go of what they hold while the script runtime still runs.
        DestroyService(TileDownloaderBehaviour::s_Instance);
        DestroyService(MapBehaviour::s_Instance);
        DestroyService(CoroutineJobManager::s_Instance);
        // The helper ends its threads (the service layers read their documents on them).
        DestroyService(ThreadHelper::s_Instance);
        ThreadHelper::s_Instance = nullptr;
        TileDownloaderBehaviour::ClearInstance();
        MapBehaviour::ClearInstance();
        CoroutineJobManager::ClearInstance();
        DestroyAllOfType(ClassID(GameObject));
        DestroyAllOfType(ClassID(Texture2D));
        DestroyAllOfType(ClassID(Material));
        DestroyAllOfType(ClassID(Mesh));
        TileLayerBehaviour::s_TemplateTile = nullptr;
        TileLayerBehaviour::s_TemplateUsers = 0;
        m_Calls->ClearAll();
        RunMainThreadCalls(*GetMainThreadCallQueue());
        SetManagerInTable(DelayedCallManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Calls);
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_TimeManager);
        SetManagerInTable(PhysicsManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Physics);
        SetManagerInTable(ScriptMapper::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Shaders);
        if (m_TileShader != nullptr)
            DestroySingleObject(m_TileShader);
        UninstallPlayerSceneServices();
        UninstallGameObjectServices();
    }

    static void DestroyService(OrvexEngine::Component* service)
    {
        if (OrvexEngine::Object::op_Implicit(service))
            OrvexEngine::Object::DestroyImmediate(service->get_gameObject());
    }

    static void DestroyAllOfType(int classID)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(classID, objects);
        std::vector<SInt32> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        // By instance ID: destroying a game object takes its children with it.
        for (SInt32 id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr)
                continue;
            if (classID == ClassID(GameObject))
                DestroyObjectChecked(object);
            else
                DestroySingleObject(object);
        }
    }

    void SetTime(float seconds) { MapTestSupport::s_Time = seconds; }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            PlayerLoop(false, true, nullptr);
    }

    // Runs frames until the condition holds; false when it still does not after many seconds of
    // real time (the tests assert on the outcome, never on the time it took).
    bool RunFramesUntil(const std::function<bool()>& condition, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PlayerLoop(false, true, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TestTemporaryFolder m_Folder;
    MonoTest::ScopedMonoManager m_Manager;
    TimeManager* m_TimeManager = nullptr;
    PhysicsManager* m_Physics = nullptr;
    ScriptMapper* m_Shaders = nullptr;
    Shader* m_TileShader = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
