#pragma once
// The halos of lights: soft glowing discs around light positions, drawn for the camera being
// rendered as camera-facing discs with the material of "Hidden/Internal-Halo". The manager is one
// renderable that the forward loop calls at render queue 3000; it is created and removed with the
// render manager. Lights add, update and remove their halos; the render settings set the falloff
// texture "_HaloFalloff" the halo shader samples.
//
//   HaloManager& halos = *GetHaloManager();
//   const int handle = halos.AddHalo();
//   halos.UpdateHalo(handle, position, ColorRGBA32(255, 200, 100, 255), 2.0F, 1 << layer);
//   halos.RemoveHalo(handle);
//
// Main thread only; the halo vertices are written by geometry jobs that Render waits for.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Rendering/RenderManager.h"

namespace Orvex
{
class Material;
}

// One halo: where it is (world and, while rendering, camera space), its colour, radius and layers.
struct HaloRecord
{
    Vector3f position = Vector3f::zero;
    Vector3f cameraSpacePosition = Vector3f::zero;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0F;
    SInt32 handle = 0;
    SInt32 layers = 1;
};

// The halo vertex: position, 8-bit colour, one texture coordinate (24 bytes).
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "halo vertices are 24 bytes");

class HaloManager : public Renderable
{
public:
    enum
    {
        kRenderQueue = 3000,
        // Halos written by one geometry job.
        kHalosPerJob = 64,
        // One triangle strip per halo, joined to the next by degenerate triangles.
        kVerticesPerHalo = 21,
    };

    HaloManager();
    ~HaloManager() override;

    // A new halo with the defaults; its handle is 1 with no halos, else the last halo's plus 1.
    int AddHalo();
    // Handles that no halo has are ignored.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, int layers);
    void RemoveHalo(int handle);

    const dynamic_array<HaloRecord>& GetHalos() const { return m_Halos; }

    // No caller adds halo render nodes: the forward loop draws the halos through Render.
    void AddRenderNode(void*, int) override {}
    // The halos in front of the render manager's current camera on its culling layers, in one
    // draw; nothing under a replacement shader or while the halo shader is missing.
    void Render(CullResults& results, ShaderPassContext& context) override;

    // The 21 strip vertices of one halo at its camera-space position; linearColors converts the
    // colour to linear space first. Shared by the geometry jobs and their tests.
    static void WriteHaloVertices(const HaloRecord& halo, bool linearColors, HaloVertex* out);

private:
    Orvex::Material* GetMaterial();

    dynamic_array<HaloRecord> m_Halos;
    SInt32 m_Material;
};

// Makes the halo manager and adds it to the render manager at its queue.
void CreateHaloManager(RenderManager& manager);
// Removes it from the render manager and destroys it.
void DestroyHaloManager(RenderManager& manager);
// Null while none exists.
HaloManager* GetHaloManager();
