#pragma once
// The lighting behind the deferred loops' seam (DeferredRendering.h): the layers the live lights
// exclude, and the light pass that draws each culled light into the loop's lighting target.
//
//   SetDeferredLightPass(&GetDeferredLightPassOfLighting());   // the lighting's initialisation

#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Rendering/DeferredRendering.h"

class DeferredLightPass : public IDeferredLightPass
{
public:
    UInt32 GetExcludedLayers() const override;
    void RenderLights(DeferredLightPassArgs& args, ShaderPassContext& context) override;
    void CollectReflectionProbes(DeferredReflectionSet& set) const override;
    void GetSceneLightProbes(bool& hasProbes, bool& complete) const override;
    float ComputeShadowFade(Camera& camera, Vector4f& centerAndType) const override;
    void BeginObjectReflectionProbes(bool reflectionsEnabled, ShaderPassContext& context) override;
    bool PrepareObjectReflectionProbes(const BaseRenderer& renderer, const AABB& bounds) override;
    void ApplyObjectReflectionProbes(ShaderPassContext& context) override;

private:
    // The blend applied last and the one the last renderer asked for.
    ReflectionProbeBlendData m_AppliedProbes = {};
    ReflectionProbeBlendData m_NextProbes = {};
};

DeferredLightPass& GetDeferredLightPassOfLighting();
