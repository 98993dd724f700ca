#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"
#include "Runtime/GI/Enlighten/GIMetaPassRendering.h"
#include "Runtime/Rendering/Camera.h"

namespace GIModuleDetail
{
EnlightenRuntimeManager* s_Manager = nullptr;
Geo::AnsiAllocator* s_Allocator = nullptr;

void GIUpdate()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void NoModuleStep() {}

// After each camera: the debug view, while GI runs.
void DrawGIDebugView(Camera&)
{
    if (HasGIDebugVisualization() && IsGIModuleAvailable())
        GetGIDebugVisualization()->Draw();
}

void RegisterGIModule()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    modules.initialize.Register(&InitializeGIModule);
    modules.unused.Register(&NoModuleStep);
    modules.cleanup.Register(&CleanupGIModule);
}
const EngineModuleRegistrar s_Registrar(&RegisterGIModule);
} // namespace GIModuleDetail

void InitializeGIModule()
{
    using namespace GIModuleDetail;
    if (s_Manager != nullptr)
        return;
    s_Allocator = ORVEX_NEW(Geo::AnsiAllocator, kMemGI)();
    Geo::SetMemoryAllocator(s_Allocator);
    s_Manager = ORVEX_NEW(EnlightenRuntimeManager, kMemGI)();
    SetIEnlighten(s_Manager);
    GetPlayerLoopCallbacks().giUpdate = &GIUpdate;
    CreateGIDebugVisualization();
    Camera::SetAfterRenderDebugHook(&DrawGIDebugView);
    // Albedo and emission come from the meta pass on the graphics device.
    if (GetGIAlbedoRenderFunction() == nullptr)
        SetGIAlbedoRenderFunction(&RenderSystemAlbedoWithMetaPass);
    // The manager lets go of its textures and the lightmap settings' probes while they still
    // exist: engine shutdown runs this before it destroys every object (the modules' own clean-up
    // comes after, and then finds nothing left to do).
    static bool s_CleanupRegistered = false;
    if (!s_CleanupRegistered)
        s_CleanupRegistered = GetGlobalCallbacks().beforeDestroyAllObjects.Register(&CleanupGIModule);
}

void CleanupGIModule()
{
    using namespace GIModuleDetail;
    if (s_Manager == nullptr)
        return;
    Camera::SetAfterRenderDebugHook(nullptr);
    DestroyGIDebugVisualization();
    if (GetGIAlbedoRenderFunction() == &RenderSystemAlbedoWithMetaPass)
        SetGIAlbedoRenderFunction(nullptr);
    SetIEnlighten(nullptr);
    if (GetPlayerLoopCallbacks().giUpdate == &GIUpdate)
        GetPlayerLoopCallbacks().giUpdate = nullptr;
    ORVEX_DELETE(s_Manager, kMemGI);
    s_Manager = nullptr;
    Geo::SetMemoryAllocator(nullptr);
    ORVEX_DELETE(s_Allocator, kMemGI);
    s_Allocator = nullptr;
}

bool IsGIModuleAvailable()
{
    return GIModuleDetail::s_Manager != nullptr;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return GIModuleDetail::s_Manager;
}
