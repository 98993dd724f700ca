#include "Runtime/Player/EngineInitialization.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Core/Modules/ITextRendering.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/SerializedFile/SerializedFileTypes.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerAnimatedRenderers.h"
#include "Runtime/Player/PlayerClothRenderers.h"
#include "Runtime/Player/PlayerQualityTargets.h"
#include "Runtime/Player/PlayerRenderingScreen.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/Skybox.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/PassApplication.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#ifndef ORVEX_BUILD_REVISION
#define ORVEX_BUILD_REVISION "local"
#endif

namespace EngineInitializationDetail
{
bool s_GraphicsInitialized = false;

// Every module's registration function (each module adds its own, EngineModuleRegistrar) runs once
// per process; the initialise functions run on every engine initialisation.
void InitializeEngineModules()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    EnsureEngineModulesRegistered(modules);
    modules.initialize.Invoke();
}

void CleanupEngineModules()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    EnsureEngineModulesRegistered(modules);
    modules.cleanup.Invoke();
}

void CleanupEngineGraphics()
{
    if (!s_GraphicsInitialized)
        return;
    RemoveForwardCameraRendering();
    Skybox::ReleaseBuffers();
    ForgetBlitCopyMaterial();
    GetBuiltinResourceManager().UnloadAllResources();
    s_GraphicsInitialized = false;
}

// Runs the action on every live object of the class that the filter accepts. The IDs are gathered
// first and each looked up again when its turn comes: deleting one object may delete others (a
// game object takes its children).
template<typename Filter, typename Action>
void ForEachLiveObjectWhere(int classID, Filter filter, Action action)
{
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    FindInstanceIDsOfType(classID, instanceIDs);
    for (SInt32 instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && filter(*object))
            action(object);
    }
}

template<typename Filter>
void DeleteObjectsWhere(Filter filter)
{
    ForEachLiveObjectWhere(ClassID(Object), filter, [](Object* object) { DeleteObjectInternal(object); });
}

// Through the engine's destruction, with its rules and messages.
template<typename Filter>
void DestroyGameObjectsWhere(Filter filter)
{
    ForEachLiveObjectWhere(ClassID(GameObject), filter, [](Object* object) { ::DestroyObjectChecked(object); });
}

bool IsManager(const Object& object)
{
    return IsDerivedFromClassID(object.GetClassID(), ClassID(GameManager));
}
} // namespace EngineInitializationDetail

void DestroyAllObjects()
{
    using namespace EngineInitializationDetail;
    // Cached text layouts hold meshes and fonts: they go before any object does.
    if (TextRendering::ITextRendering* text = GetITextRendering())
        text->FlushGeneratedTexts();
    GetGlobalCallbacks().beforeDestroyAllObjects.Invoke();
    // Game objects first, through the engine's destruction (their scripts see OnDisable and
    // OnDestroy): those kept across scene loads after the others. Objects from files stay for the
    // plain deletion below.
    DestroyGameObjectsWhere([](const Object& object) {
        return !object.IsPersistent() && (object.GetHideFlags() & kHideFlagsSurvivesSceneLoad) == 0;
    });
    DestroyGameObjectsWhere([](const Object& object) { return !object.IsPersistent(); });

    {
        ObjectRegistryLock lock;
        DeleteObjectsWhere([](const Object& object) {
            return (object.GetHideFlags() & kHideFlagsSurvivesSceneLoad) == 0 && !IsManager(object);
        });
        GetGlobalCallbacks().afterDestroyNonManagerObjects.Invoke();
        DeleteObjectsWhere([](const Object& object) { return !IsManager(object); });
    }
    // The managers from the highest slot down; the player settings (slot 0) outlive every other.
    // Each is forgotten by the persistent manager outside the registry lock: loading takes the
    // persistent manager's lock first and the registry's under it, and the other order here could
    // deadlock with it.
    for (int slot = kManagerTableSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromTable(slot);
        if (manager == nullptr)
            continue;
        if (PersistentManager* persistentManager = GetPersistentManager())
            persistentManager->ForgetObject(manager->GetInstanceID(), false);
        DeleteObjectInternal(manager);
        SetManagerInTable(slot, nullptr);
    }
    ObjectRegistryLock lock;
    DeleteObjectsWhere([](const Object&) { return true; });
}

bool InitializeEngineNoGraphics()
{
    SetCurrentThreadAsMainThread();
    StartBatchDeleteThread();
    InitializeObjectModel();
    CreateAsyncReadManager();
    InitializeManagerTableClassIDs();
    CreateTempBufferPool();
    EngineInitializationDetail::InitializeEngineModules();
    InitializeScreenManager();
    InstallPlayerQualityTargets();
    InstallPlayerRenderingScreen();
    InstallPlayerAnimatedRenderers();
    InstallPlayerClothRenderers();
    CallClassInitCallbacks();
    // The classes have registered their message handlers: the tables are built now, so that
    // objects made before graphics start (and in programs that never start them) hear their
    // messages. The graphics start builds them again after the post-init callbacks.
    MessageRegistry::Build();
    return true;
}

bool InitializeEngineGraphics()
{
    using namespace EngineInitializationDetail;
    if (s_GraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", GetEngineVersionText());
    CreateJobSystem();
    // The background workers start here too, not on the first frame's use: a worker the start-up
    // cannot make is its failure, not a frame's.
    GetBackgroundJobQueue();
    InitializeObjectModelGraphics();
    InitializeBuiltinResources();
    UpdateBuiltinTimeShaderParams(-1.0F);
    // The shader every failed shader falls back to: a missing one is reported now.
    Shader::GetErrorShader();
    if (GraphicsSettings* settings = PeekGraphicsSettings())
        settings->WarmUpPreloadedShaders();
    // Cameras draw their scenes through the forward path from now on.
    InstallForwardCameraRendering();
    s_GraphicsInitialized = true;
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    return true;
}

void CleanupEngine()
{
    using namespace EngineInitializationDetail;
    ::DestroyAllObjects();
    CallClassCleanupCallbacks();
    CleanupEngineModules();
    ResetGrabPassTextures();
    if (TempBufferPool* pool = GetTempBufferPool())
        pool->ReleaseAll();
    DestroyTempBufferPool();
    CleanupEngineGraphics();
    StopBatchDeleteThread();
    DestroyJobSystem();
    UninstallPlayerQualityTargets();
    UninstallPlayerRenderingScreen();
    ReleaseScreenManager();
}

const char* GetEngineVersionText()
{
    return ORVEX_SERIALIZED_ENGINE_VERSION " (" ORVEX_BUILD_REVISION ")";
}
