#pragma once
// The lighting's part of the forward loop: which lights each visible renderer gets and the light
// state of its lit passes. Installed by the lighting; while none is installed lit passes draw with
// whatever light values the device holds and no object has pixel lights.
//
//   if (IForwardObjectLighting* lighting = GetForwardObjectLighting())
//       lighting->AssignLights(results, renderingPath);            // once per camera render
//   const int pixelLights = lighting->GetPixelLightCount(results, node);
//   lighting->SetupBasePass(results, node, context);                // before a base pass's state
//   lighting->SetupAddPass(results, node, light, context);          // before each additional pass
//
// node is the index of the visible node in results.visibleNodes. Main thread only.

struct CullResults;
struct ShaderPassContext;

class IForwardObjectLighting
{
public:
    virtual ~IForwardObjectLighting() = default;
    // Splits the lights of every visible node into main, pixel and vertex lights and an ambient rest.
    virtual void AssignLights(CullResults& results, int renderingPath) = 0;
    virtual int GetPixelLightCount(const CullResults& results, int node) const = 0;
    // The main light, the vertex lights and the ambient rest of a forward base pass.
    virtual void SetupBasePass(const CullResults& results, int node, ShaderPassContext& context) = 0;
    // Pixel light `light` (0 to GetPixelLightCount - 1) of a forward additional pass.
    virtual void SetupAddPass(const CullResults& results, int node, int light, ShaderPassContext& context) = 0;
    // The eight-light vertex lighting of a vertex-lit pass.
    virtual void SetupVertexPass(const CullResults& results, int node, ShaderPassContext& context) = 0;
};

// Null while none is installed.
IForwardObjectLighting* GetForwardObjectLighting();
void SetForwardObjectLighting(IForwardObjectLighting* lighting);
