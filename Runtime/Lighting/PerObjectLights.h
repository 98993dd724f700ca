#pragma once
// Per-object light lists: for every visible renderer drawn with forward lighting, the culled lights
// that reach it with a ranking key, best first, computed on job workers. All lists live in one pair
// array; node i owns pairs offsets[i] to offsets[i + 1] - 1.
//
//   PerObjectLightsOutput out;
//   CalculatePerObjectLights(fence, renderingPath, nodes, nodeCount, culledLights, out);
//   SyncCullingJobs(fence);   // then out.pairs, out.offsets, out.hasLights are complete

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class BaseRenderer;
struct CulledLightList;
struct VisibleNode;

// One light that touches a renderer: the culled light's index and its rank for that renderer.
struct RendererLightEntry
{
    int lightIndex;
    float key;
};

struct PerObjectLightsOutput
{
    PerObjectLightsOutput();
    dynamic_array<RendererLightEntry> pairs;
    // One per visible node plus one.
    dynamic_array<int> offsets;
    // One per visible node: 1 when the node got at least one pair.
    dynamic_array<UInt8> hasLights;
};

// The scene's light-probe data as the per-object test sees it.
struct LightProbePresence
{
    bool tetrahedraPresent = false;
    bool probesPresent = false;
};

// Under a deferred path (2 or 3): whether the renderer still needs forward lights (a material
// queued above 2500, or a shader without a sub-shader for the path). Paths 0 and 1: always.
bool IsForwardLightReceiver(const BaseRenderer& renderer, int renderingPath);

// Returns at once, leaving out as it was, without nodes or culled lights.
void CalculatePerObjectLights(JobFence& fence, int renderingPath, const VisibleNode* nodes, int nodeCount,
                              const CulledLightList& lights, PerObjectLightsOutput& out,
                              const LightProbePresence& probes = LightProbePresence());
