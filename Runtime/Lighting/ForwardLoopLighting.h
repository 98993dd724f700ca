#pragma once
// The lighting behind the forward loop's seam: when a camera renders, every visible node's light
// list becomes a forward light block (main light, pixel lights, vertex lights, ambient rest), and
// the loop's lit passes push that block's lights into the shaders.
//
//   SetForwardObjectLighting(&GetForwardLoopLighting());   // the runtime's initialisation does this
//
// Nodes of a camera culled without lights draw with no lights and the scene's ambient.

#include "Runtime/Rendering/ForwardObjectLighting.h"

struct ForwardLightsBlock;

class ForwardLoopLighting : public IForwardObjectLighting
{
public:
    void AssignLights(CullResults& results, int renderingPath) override;
    int GetPixelLightCount(const CullResults& results, int node) const override;
    void SetupBasePass(const CullResults& results, int node, ShaderPassContext& context) override;
    void SetupAddPass(const CullResults& results, int node, int light, ShaderPassContext& context) override;
    void SetupVertexPass(const CullResults& results, int node, ShaderPassContext& context) override;

    // Node's block, or null when none was assigned.
    static const ForwardLightsBlock* GetBlock(const CullResults& results, int node);
};

ForwardLoopLighting& GetForwardLoopLighting();
