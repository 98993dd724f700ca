#include "Runtime/Rendering/HaloManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

namespace HaloManagerDetail
{
HaloManager* s_HaloManager = nullptr;
}

void CreateHaloManager(RenderManager& manager)
{
    using HaloManagerDetail::s_HaloManager;
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = ORVEX_NEW(HaloManager, kMemRenderer)();
    manager.AddRenderable(HaloManager::kRenderQueue, s_HaloManager);
}

void DestroyHaloManager(RenderManager& manager)
{
    using HaloManagerDetail::s_HaloManager;
    if (s_HaloManager == nullptr)
        return;
    manager.RemoveRenderable(s_HaloManager);
    ORVEX_DELETE(s_HaloManager, kMemRenderer);
    s_HaloManager = nullptr;
}

HaloManager* GetHaloManager()
{
    return HaloManagerDetail::s_HaloManager;
}
