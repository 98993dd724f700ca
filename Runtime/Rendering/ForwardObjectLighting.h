#pragma once
// The lighting's part of the forward loop: which lights each drawn object gets (its light block)
// and the light state of its lit passes. Installed by the lighting; while none is installed lit
// passes draw with whatever light values the device holds and no object has pixel lights.
//
//   IForwardObjectLighting* lighting = GetForwardObjectLighting();
//   lighting->BeginObjects(results, renderingPath);                  // once per forward call
//   const ForwardLightBlockHandle block = lighting->AssignObjectLights(results, node, flags);
//   lighting->GetPixelLightCount(block);
//   lighting->SetupBasePass(block, context);                          // before a base pass's state
//   lighting->SetupAddPass(block, light, viewport, context);          // before each additional pass
//
// node is the index of the object's visible node in results.visibleNodes. Handles stay valid until
// the next BeginObjects. Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Rect.h"

struct CullResults;
struct ShaderPassContext;

typedef size_t ForwardLightBlockHandle;

// Bits of AssignObjectLights' flags.
enum ForwardObjectFlags : UInt8
{
    // The object has a static lightmap.
    kForwardObjectLightmapped = 1 << 0,
    // The object draws with its vertex-lit sub-shader.
    kForwardObjectVertexLit = 1 << 1,
    // Its sub-shader has no additional-light pass: its other lights go to the vertex side.
    kForwardObjectNoAdditivePass = 1 << 2,
};

class IForwardObjectLighting
{
public:
    virtual ~IForwardObjectLighting() = default;
    // Forgets the blocks of the previous call.
    virtual void BeginObjects(CullResults& results, int renderingPath) = 0;
    // Splits the lights of the visible node into main, pixel and vertex lights and an ambient rest.
    virtual ForwardLightBlockHandle AssignObjectLights(const CullResults& results, int node, UInt8 flags) = 0;
    virtual int GetPixelLightCount(ForwardLightBlockHandle block) const = 0;
    // Same main light, counts, lights in order, fades and ambient (probe) term: their passes may
    // share light state.
    virtual bool SameLights(ForwardLightBlockHandle a, ForwardLightBlockHandle b) const = 0;
    // The main light, the vertex lights and the ambient rest of a forward base pass.
    virtual void SetupBasePass(ForwardLightBlockHandle block, ShaderPassContext& context) = 0;
    // Pixel light `light` (0 to GetPixelLightCount - 1) of a forward additional pass; a spot or point
    // light also limits the scissor to its screen rectangle in the viewport (pixels).
    virtual void SetupAddPass(ForwardLightBlockHandle block, int light, const Rectf& viewport,
                              ShaderPassContext& context) = 0;
    // The eight-light vertex lighting of a vertex-lit pass.
    virtual void SetupVertexPass(ForwardLightBlockHandle block, ShaderPassContext& context) = 0;
};

// Null while none is installed.
IForwardObjectLighting* GetForwardObjectLighting();
void SetForwardObjectLighting(IForwardObjectLighting* lighting);
