#pragma once
// Forward per-object light assignment: splits the lights that touch one renderer into a main
// directional light (base pass), pixel lights (one additional pass each), up to four vertex lights
// and a spherical-harmonics rest, with fade weights at both budget edges so that lights do not pop.
// Each call appends one lights block to the camera's byte buffer.
//
//   dynamic_array<UInt8> buffer(kMemTempAlloc);
//   ForwardRendererLighting renderer = {node.renderer, center, localExtents};
//   const size_t at = AssignForwardLights(buffer, entries, count, culledLights, renderer, settings);
//   const ForwardLightsBlock& block = GetForwardLightsBlock(buffer, at);
//   block.GetPixelLights()[i], block.GetVertexLights()[i] ...
//
// A scene without lights still gets a block per renderer: no main light, no pixel or vertex
// lights, both fades 1 and the ambient as spherical harmonics.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Lighting/PerObjectLights.h"

class BaseRenderer;
class LightRecord;
struct CulledLight;
struct CulledLightList;

// Bits of ForwardPassSettings::flags.
enum ForwardPassFlags : UInt8
{
    kForwardRendererLightmapped = 1 << 0,
    kForwardVertexLitOnly = 1 << 1,
    kForwardNoPixelLights = 1 << 2,
    // Handed to the light-probe test: probes through tetrahedra (usage 1), probes by index (usage 2).
    kForwardAllowInterpolatedProbes = 1 << 3,
    kForwardAllowIndexedProbes = 1 << 4,
};

struct ForwardPassSettings
{
    UInt8 flags = 0;
    // The quality level's pixel light count, or 0.
    int maxPixelLights = 0;
    SphericalHarmonicsL2 ambient = {};
};

// What the assignment reads of one visible renderer.
struct ForwardRendererLighting
{
    const BaseRenderer* renderer = nullptr;
    Vector3f worldCenter = Vector3f::zero;
    Vector3f localExtents = Vector3f::zero;
    // Leave out the off-screen lights.
    bool onScreenLightsOnly = false;
    // The renderer's light-probe value when it has one (null: none); added for probe-lit renderers.
    const SphericalHarmonicsL2* lightProbe = nullptr;
};

// One appended block: this header, then the pixel lights' pointers, then the vertex lights'.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    const CulledLight* mainLight;
    int pixelLightCount;
    int vertexLightCount;
    // Weight of the last automatic pixel light; 1 when no fade applies.
    float pixelFade;
    // Weight of the last vertex light; 1 when no fade applies.
    float vertexFade;

    const CulledLight* const* GetPixelLights() const { return reinterpret_cast<const CulledLight* const*>(this + 1); }
    const CulledLight* const* GetVertexLights() const { return GetPixelLights() + pixelLightCount; }
};

// Appends one block for the renderer; entries are its lights, ordered by decreasing key. Returns the
// block's offset in buffer.
size_t AssignForwardLights(dynamic_array<UInt8>& buffer, const RendererLightEntry* entries, int entryCount,
                           const CulledLightList& lights, const ForwardRendererLighting& renderer,
                           const ForwardPassSettings& settings);

inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<UInt8>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}

// Folds one light into the block's spherical harmonics with that weight.
void AddLightToSphericalHarmonics(const ForwardRendererLighting& renderer, const LightRecord& record,
                                  SphericalHarmonicsL2& sh, float weight);

// Whether the renderer takes its light from probes, given the pass's probe flags.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool allowInterpolated, bool allowIndexed);

// Ranking helpers of the per-object light lists.
float LightRenderModeBias(int renderMode);
float ObjectLightAttenuation(float sqrDistance, float range);
