#pragma once
// Clearing the current render target when only part of it is the viewport, and drawing a textured
// full-screen quad. Devices whose clear ignores the viewport (OpenGL ES, Metal) clear a partial
// viewport by drawing a quad with the built-in clear shader, whose active sub-shader holds eight
// passes, one per combination of the clear flags (pass = flags & 7).
//
//   ClearRenderTarget(kGfxClearColor | kGfxClearDepth, ColorRGBA(0, 0, 0, 1), 1.0F, 0, GetShaderPassContext());

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Color.h"

class GfxDevice;
struct VertexInputBindings;
struct ShaderPassContext;

namespace Fragmatic
{
class RuntimeShader;
}

// The device clear when the viewport covers the whole target or the device's clear keeps to the
// viewport (answers 1); otherwise the quad clear (answers 0). Without a device, 0.
int ClearRenderTarget(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil, ShaderPassContext& context);
// The quad clear with the built-in clear shader; nothing without it or when its active sub-shader
// does not have eight passes. Depth and stencil values come from the pass, not from the call.
void ClearWithQuad(UInt32 clearFlags, const ColorRGBA& color, ShaderPassContext& context);
// The same with a given runtime shader (null: nothing).
void ClearWithQuadUsing(const Fragmatic::RuntimeShader* shader, UInt32 clearFlags, const ColorRGBA& color,
                        ShaderPassContext& context);
// A quad over the unit square at z = 0.1, white, every texture slot (0, 0) to (uMax, vMax),
// flipped vertically when asked.
void DrawFullScreenQuad(GfxDevice& device, const VertexInputBindings* channels, bool flipVertically, float uMax,
                        float vMax);

// The device's world, view and projection matrices are kept for the scope and given back at its
// end; inside it the projection is the orthographic one of [0, 1] x [0, 1] between the clip planes
// and the view and world are the identity.
class ScopedFullScreenOrtho
{
public:
    ScopedFullScreenOrtho(GfxDevice& device, float nearPlane, float farPlane);
    ~ScopedFullScreenOrtho();
    ScopedFullScreenOrtho(const ScopedFullScreenOrtho&) = delete;
    ScopedFullScreenOrtho& operator=(const ScopedFullScreenOrtho&) = delete;

private:
    GfxDevice& m_Device;
    float m_World[16];
    float m_View[16];
    float m_Projection[16];
};
