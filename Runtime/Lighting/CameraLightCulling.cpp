// The lighting behind the rendering's culling seam, and the lighting's runtime set-up.
#include "Runtime/Lighting/CameraLightCulling.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/DeferredLightPass.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightHalosAndFlares.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/ShadowPass.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"

namespace CameraLightCullingDetail
{
// The one instance behind the culling seam. InitializeLighting installs its address,
// CleanupLighting compares against it, and GetCameraLightCulling hands it out.
CameraLightCulling s_Instance;

// Makes the light results on first use, so PrepareShadowCulling and CullLights can each be the
// first to run for a CullResults. What is made here is owned by the CullResults until Release
// deletes it with the same memory label.
LightCullResults& GetOrCreate(CullResults& results)
{
    if (results.lights == nullptr)
        results.lights = ORVEX_NEW(LightCullResults, kMemTempAlloc)();
    return *results.lights;
}

void TakeDefaultReflection(SInt32 cubemapInstanceID, float intensity)
{
    GetReflectionProbes().SetDefaultReflection(cubemapInstanceID, intensity);
}

void UpdateRealtimeReflectionProbes()
{
    GetReflectionProbes().UpdateRealtimeProbes();
}

// Answers for one given object. An object that isn't a Light returns false and leaves out
// untouched; the class check has to come before the static_cast, which checks nothing itself.
bool DescribeSunLight(Object& object, RenderSettings::SunLight& out)
{
    if (!IsDerivedFromClassID(object.GetClassID(), ClassID(Light)))
        return false;
    const LightRecord& record = static_cast<Light&>(object).GetSceneLight().GetRecord();
    out.light = &object;
    out.finalColor = record.finalColor;
    out.forward = record.GetForward();
    return true;
}

// Picks the sun when no object is given, from the light manager's main light. A SceneLight carries
// an instance ID, so the object pointer is looked up from it.
bool FindMainSunLight(RenderSettings::SunLight& out)
{
    const SceneLight* light = GetLightManager().FindMainLight(false);
    if (light == nullptr)
        return false;
    const LightRecord& record = light->GetRecord();
    out.light = Object::IDToPointer(light->instanceID);
    out.finalColor = record.finalColor;
    out.forward = record.GetForward();
    return true;
}

const RenderSettings::SunLookup s_SunLookup = {&DescribeSunLight, &FindMainSunLight};

// The light manager and the reflection probes are created first, because the hooks installed after
// them lead into both.
void InitializeLighting(void*)
{
    CreateLightManager();
    ReflectionProbes::CreateGlobal();
    RenderSettings::SetDefaultReflectionListener(&TakeDefaultReflection);
    RenderManager::SetReflectionProbeUpdateHook(&UpdateRealtimeReflectionProbes);
    SetLightCulling(&s_Instance);
    SetForwardObjectLighting(&GetForwardLoopLighting());
    InstallShadowPasses();
    SetDeferredLightPass(&GetDeferredLightPassOfLighting());
    RenderSettings::SetLightHaloAndFlareRefresh(&RefreshLightHalosAndFlares);
    RenderSettings::SetSunLookup(&s_SunLookup);
}

// Undoes InitializeLighting in the opposite sense: hooks come off first, then the probes and the
// light manager they reach are destroyed.
void CleanupLighting(void*)
{
    // Cleared only while it is still this lighting's own, so an implementation installed later by
    // other code stays in place. The object lighting and the deferred pass are treated alike.
    if (GetLightCulling() == &s_Instance)
        SetLightCulling(nullptr);
    if (GetForwardObjectLighting() == &GetForwardLoopLighting())
        SetForwardObjectLighting(nullptr);
    RemoveShadowPasses();
    if (GetDeferredLightPass() == &GetDeferredLightPassOfLighting())
        SetDeferredLightPass(nullptr);
    RenderSettings::SetLightHaloAndFlareRefresh(nullptr);
    RenderSettings::SetSunLookup(nullptr);
    RenderSettings::SetDefaultReflectionListener(nullptr);
    RenderManager::SetReflectionProbeUpdateHook(nullptr);
    ReflectionProbes::DestroyGlobal();
    DestroyLightManager();
}

RuntimeInitializeAndCleanup s_LightingRegistration(&InitializeLighting, &CleanupLighting);
} // namespace CameraLightCullingDetail

LightCullResults::LightCullResults() : localLightSpheres(kMemTempJobAlloc), shadowCasters(kMemTempAlloc) {}

// Node i's lights are the pairs from offsets[i] up to offsets[i + 1]. With offsets {0, 2, 5}, node
// 1 starts at pair 2 and has 3 lights. The jobs behind perObjectFence must be finished before this
// is read.
const RendererLightEntry* LightCullResults::GetNodeLights(int node, int& count) const
{
    // A node needs the offset after its own as well: with three offsets, node 2 is already out of
    // range. Empty offsets give null and a count of 0 for any node.
    if (node < 0 || size_t(node) + 1 >= perObject.offsets.size())
    {
        count = 0;
        return nullptr;
    }
    const int first = perObject.offsets[size_t(node)];
    count = perObject.offsets[size_t(node) + 1] - first;
    return perObject.pairs.data() + first;
}

CameraLightCulling& GetCameraLightCulling()
{
    return CameraLightCullingDetail::s_Instance;
}

void CameraLightCulling::PrepareShadowCulling(Camera& camera, CullResults& results)
{
    LightCullResults& lights = CameraLightCullingDetail::GetOrCreate(results);
    PrepareShadowCullData(camera, results.sceneCullParameters, lights.shadowData);
    lights.shadowData.replacementShader = results.replacementShader;
    lights.shadowData.replacementTag = results.replacementTag;
}

void CameraLightCulling::CullLights(Camera& camera, CullResults& results)
{
    LightCullResults& lights = CameraLightCullingDetail::GetOrCreate(results);
    // Skipped when PrepareShadowCulling has already filled the data for this same camera.
    if (lights.shadowData.camera != &camera)
        PrepareShadowCullData(camera, results.sceneCullParameters, lights.shadowData);
    CullLightsForCamera(lights.shadowData, results.sceneCullParameters, camera.GetCullingMask(), lights.culledLights,
                        &lights.localLightSpheres);

    const CulledLightList& list = lights.culledLights;
    results.directionalLightCount = list.directionalCount;
    // Whatever isn't directional counts as local: 5 culled lights with 2 directional ones give 3.
    results.localLightCount = int(list.lights.size()) - list.directionalCount;
    // The main light, when there is one, sits at index 0 of the culled list; -1 means none. The
    // next line relies on this, and its && keeps lights[0] from being read when there is no main
    // light.
    results.mainLightIndex = list.hasMainLight ? 0 : -1;
    results.mainLightCastsShadows = list.hasMainLight && list.lights[0].record->shadowType != 0;
    // Counts lights by the same two conditions that CullShadowCasters uses to choose which lights
    // get casters.
    int shadowed = 0;
    for (const CulledLight& light : list.lights)
    {
        if (light.shadowsInView && light.record->shadowType != 0)
            ++shadowed;
    }
    results.shadowedLightCount = shadowed;
}

// Runs after CullLights, whose culled lights it reads, and does nothing if no light results were
// made. The work it starts is waited for in SyncJobs.
void CameraLightCulling::CullShadowCasters(Camera& camera, CullResults& results)
{
    // The visible renderers are final here: their light lists follow.
    if (results.lights == nullptr)
        return;
    LightCullResults& lights = *results.lights;
    // Keeps its default values when there are no lightmap settings.
    LightProbePresence probes;
    if (const LightmapSettings* lightmaps = PeekLightmapSettings())
    {
        probes.probesPresent = lightmaps->HasLightProbes();
        probes.tetrahedraPresent = lightmaps->HasLightProbeTetrahedra();
    }
    CalculatePerObjectLights(lights.perObjectFence, results.sceneCullParameters.renderingPath,
                             results.visibleNodes.data(), int(results.visibleNodes.size()), lights.culledLights,
                             lights.perObject, probes);

    // The casters of every light that casts shadows into the view.
    for (size_t i = 0; i < lights.culledLights.lights.size(); ++i)
    {
        // Taken by reference, since shadowSlot below must be stored in the list's own entry.
        CulledLight& light = lights.culledLights.lights[i];
        if (!light.shadowsInView || light.record->shadowType == 0)
            continue;
        // Each one is allocated on its own, so the pointer in shadowSlot stays valid while the
        // shadowCasters array grows. The array is the owner; shadowSlot only refers to it.
        LightShadowCasters* casters = ORVEX_NEW(LightShadowCasters, kMemTempAlloc)();
        casters->culledLightIndex = int(i);
        lights.shadowCasters.push_back(casters);
        light.shadowSlot = casters;
        // Directional lights have no sphere and pass null. For the others lightIndex is checked at
        // both ends before it indexes localLightSpheres.
        const bool local = light.type != kLightDirectional && light.lightIndex >= 0 &&
                           size_t(light.lightIndex) < lights.localLightSpheres.size();
        ScheduleLightShadowCasterCulling(light, lights.shadowData, results.sceneCullParameters,
                                         local ? &lights.localLightSpheres[size_t(light.lightIndex)] : nullptr,
                                         *casters);
    }
}

// Waits for the per-object light lists and then for each light's casters; call it before reading
// either.
void CameraLightCulling::SyncJobs(CullResults& results)
{
    if (results.lights == nullptr)
        return;
    SyncCullingJobs(results.lights->perObjectFence);
    for (LightShadowCasters* casters : results.lights->shadowCasters)
        SyncLightShadowCasterCulling(*casters);
}

// Frees what GetOrCreate and CullShadowCasters allocated. Calling it again is harmless, as the
// pointer is null by then.
void CameraLightCulling::Release(CullResults& results)
{
    if (results.lights == nullptr)
        return;
    // The per-object jobs write into memory owned by these results, so they must end before it is
    // deleted.
    SyncCullingJobs(results.lights->perObjectFence);
    for (LightShadowCasters* casters : results.lights->shadowCasters)
        ORVEX_DELETE(casters, kMemTempAlloc);
    results.lights->shadowCasters.clear_dealloc();
    results.lights->shadowMaps.Clear();
    ORVEX_DELETE(results.lights, kMemTempAlloc);
    // Lets a later GetOrCreate on the same CullResults start afresh.
    results.lights = nullptr;
}
