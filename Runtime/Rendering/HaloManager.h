#pragma once
// The halos of lights: one renderable drawn by the forward loop at render queue 3000, created and
// removed with the render manager. Lights add their halos to it; until they do it draws nothing.

#include "Runtime/Rendering/RenderManager.h"

class HaloManager : public Renderable
{
public:
    enum
    {
        kRenderQueue = 3000
    };

    void AddRenderNode(void*, int) override {}
    void Render(CullResults&, ShaderPassContext&) override {}
};

// Makes the halo manager and adds it to the render manager at its queue.
void CreateHaloManager(RenderManager& manager);
// Removes it from the render manager and destroys it.
void DestroyHaloManager(RenderManager& manager);
// Null while none exists.
HaloManager* GetHaloManager();
