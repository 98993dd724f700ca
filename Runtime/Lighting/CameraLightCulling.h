#pragma once
// The lighting's part of a camera's culling, installed into the rendering's culling seam while the
// runtime runs: the shadow culling record before the scene is culled, the culled lights, and the
// per-object light lists once the visible renderers are final. The culling results keep all of it
// in their LightCullResults, which the forward loop reads:
//
//   const LightCullResults* lights = results.lights;   // null when lights were not culled
//   if (lights != nullptr && lights->perObject.hasLights[i]) ...

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightShadowCasterCulling.h"
#include "Runtime/Lighting/PerObjectLights.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Rendering/CullResults.h"

struct LightCullResults
{
    LightCullResults();

    ShadowCullData shadowData;
    CulledLightList culledLights;
    // Bounding spheres (centre, radius) of the camera's local lights.
    dynamic_array<Vector4f> localLightSpheres;
    PerObjectLightsOutput perObject;
    JobFence perObjectFence;
    // The shadow maps rendered during the camera's render, handed back to the temporary pool when
    // the results are released.
    ShadowMapCache shadowMaps;
    // The casters of each light that casts shadows into the view (the light's shadowSlot points at
    // its record), culled on job workers.
    dynamic_array<LightShadowCasters*> shadowCasters;

    // The renderer lights of visible node i (empty when the lists were not made).
    const RendererLightEntry* GetNodeLights(int node, int& count) const;
};

class CameraLightCulling : public ILightCulling
{
public:
    void PrepareShadowCulling(Camera& camera, CullResults& results) override;
    void CullLights(Camera& camera, CullResults& results) override;
    void CullShadowCasters(Camera& camera, CullResults& results) override;
    void SyncJobs(CullResults& results) override;
    void Release(CullResults& results) override;
};

// The installed instance (the runtime's initialisation installs it with the light list).
CameraLightCulling& GetCameraLightCulling();
