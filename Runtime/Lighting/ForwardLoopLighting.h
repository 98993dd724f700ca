#pragma once
// The lighting behind the forward loop's seam: each drawn object's light list becomes a forward
// light block (main light, pixel lights, vertex lights, ambient rest) in one byte buffer, and the
// loop's lit passes push that block's lights into the shaders.
//
//   SetForwardObjectLighting(&GetForwardLoopLighting());   // the runtime's initialisation does this
//
// Objects of a camera culled without lights get a block without lights and the scene's ambient.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Rendering/ForwardObjectLighting.h"

#include <utility>

class BaseRenderer;
class ShadowMapCache;
struct ShadowCullData;

struct CulledLightList;
struct ForwardLightsBlock;

class ForwardLoopLighting : public IForwardObjectLighting
{
public:
    ForwardLoopLighting();

    void BeginObjects(CullResults& results, int renderingPath) override;
    ForwardLightBlockHandle AssignObjectLights(const CullResults& results, int node, UInt8 flags) override;
    int GetPixelLightCount(ForwardLightBlockHandle block) const override;
    bool SameLights(ForwardLightBlockHandle a, ForwardLightBlockHandle b) const override;
    void SetupBasePass(ForwardLightBlockHandle block, ShaderPassContext& context) override;
    void SetupAddPass(ForwardLightBlockHandle block, int light, const Rectf& viewport,
                      ShaderPassContext& context) override;
    void SetupVertexPass(ForwardLightBlockHandle block, ShaderPassContext& context) override;

    const ForwardLightsBlock& GetBlock(ForwardLightBlockHandle block) const;

private:
    // Receives shadows and lies within the shadowed part of the view.
    bool ReceivesShadows(const BaseRenderer* renderer) const;

    dynamic_array<UInt8> m_Blocks;
    // The renderer of each block, by the block's handle (handles grow), for its lightmaps and
    // reflection probes.
    dynamic_array<std::pair<ForwardLightBlockHandle, const BaseRenderer*>> m_BlockRenderers;
    // The culled lights the blocks point into (none: an empty list of the lighting's own).
    const CulledLightList* m_Lights = nullptr;
    // The camera's shadow maps of this render (null without light culling).
    const ShadowMapCache* m_ShadowMaps = nullptr;
    const ShadowCullData* m_ShadowData = nullptr;
    int m_RenderingPath = 1;
    int m_MaxPixelLights = 0;
};

ForwardLoopLighting& GetForwardLoopLighting();

// A renderer's two reflection probes where shaders read them (the built-in values and the pass
// context): "orvex_SpecCube0"/"1" with their decode, box and position vectors, the blend factor in
// the w of the first box minimum.
void WriteObjectReflectionProbes(const struct ReflectionProbeBlendData& blend, ShaderPassContext& context,
                                 struct BuiltinShaderParamValues& values);
