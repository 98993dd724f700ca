/*
 * Clears the current target either with the device's own clear or by drawing a quad, and draws
 * textured full-screen quads. ClearRenderTarget picks the route; the quad route runs through
 * ClearWithQuad, which looks up the built-in shader, into ClearWithQuadUsing, which applies the
 * pass chosen by the flags and emits four vertices. Those vertices are placed by a
 * ScopedFullScreenOrtho, which changes the device's matrices until it is destroyed, so the draw
 * has to happen while it lives. DrawFullScreenQuad sets no matrices and applies no pass; it relies
 * on what its caller has set.
 */
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/PassApplication.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstring>

namespace RenderTargetHelpersDetail
{
// Three flag bits give 2 * 2 * 2 = 8 combinations. Requiring exactly this count keeps the index
// flags & 7, at most 7, inside the pass list.
constexpr int kClearShaderPassCount = 8;
} // namespace RenderTargetHelpersDetail

ScopedFullScreenOrtho::ScopedFullScreenOrtho(GfxDevice& device, float nearPlane, float farPlane) : m_Device(device)
{
    // The copies are taken before the setters below run, so the destructor gives back the caller's
    // matrices and not the ones set here.
    std::memcpy(m_World, device.GetWorldMatrix(), sizeof(m_World));
    std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
    std::memcpy(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Column-major orthographic projection of [0, 1] x [0, 1] between the clip planes.
    const float depth = farPlane - nearPlane;
    // x and y map 0 to -1 and 1 to 2 - 1 = 1. With planes -1 and 100, depth is 101 and z = -100
    // becomes 200/101 - 99/101 = 1, the far end of clip space. The planes must differ, as depth is
    // a divisor.
    const float projection[16] = {
        2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2.0F / depth, 0, -1, -1, -(farPlane + nearPlane) / depth, 1};
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

ScopedFullScreenOrtho::~ScopedFullScreenOrtho()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}

int ClearRenderTarget(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil, ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return 0;
    RectInt viewport;
    device->GetViewport(viewport);
    const RectInt whole = {0, 0, device->GetCurrentTargetWidth(), device->GetCurrentTargetHeight()};
    if (!GetGraphicsCaps().clearHonorsViewport && !(viewport == whole))
    {
        // The 0 answered here says only that the device clear was not used; it is the same when
        // the quad route finds no shader and draws nothing.
        ClearWithQuad(clearFlags, color, context);
        return 0;
    }
    device->Clear(clearFlags, color, depth, stencil);
    return 1;
}

void ClearWithQuad(UInt32 clearFlags, const ColorRGBA& color, ShaderPassContext& context)
{
    Shader* shader = Shader::GetClearShader();
    ClearWithQuadUsing(shader != nullptr ? shader->GetRuntimeShader() : nullptr, clearFlags, color, context);
}

void ClearWithQuadUsing(const Fragmatic::RuntimeShader* shader, UInt32 clearFlags, const ColorRGBA& color,
                        ShaderPassContext& context)
{
    using namespace RenderTargetHelpersDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || shader == nullptr)
        return;
    const int active = shader->GetActiveSubShaderIndex();
    if (active < 0 || active >= shader->GetSubShaderCount())
        return;
    const Fragmatic::SubShader& subShader = shader->GetSubShader(active);
    if (subShader.GetPassCount() != kClearShaderPassCount)
        return;
    // Higher bits do not affect the choice: flags of 13 give 13 & 7 = 5.
    Fragmatic::Pass* pass = subShader.GetPass(int(clearFlags & 7));
    const VertexInputBindings* channels = ApplyPass(*pass, 0, shader->GetDefaultProperties(), context, nullptr);

    // In wireframe only the quad's edges would be drawn and its inside would stay uncleared, so
    // the mode is off for the draw and the caller's setting is put back after it.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    {
        ScopedFullScreenOrtho ortho(*device, -1.0F, 100.0F);
        device->ImmediateBegin(kPrimitiveQuads, channels);
        device->ImmediateColor(color.r, color.g, color.b, color.a);
        device->ImmediateVertex(0.0F, 0.0F, -100.0F);
        device->ImmediateVertex(0.0F, 1.0F, -100.0F);
        device->ImmediateVertex(1.0F, 1.0F, -100.0F);
        device->ImmediateVertex(1.0F, 0.0F, -100.0F);
        device->ImmediateEnd();
    }
    device->SetWireframe(wireframe);
}

void DrawFullScreenQuad(GfxDevice& device, const VertexInputBindings* channels, bool flipVertically, float uMax,
                        float vMax)
{
    // With vMax = 0.75, a flipped quad has v = 0.75 along the bottom edge and 0 along the top; an
    // unflipped one has the reverse.
    const float v0 = flipVertically ? vMax : 0.0F;
    const float v1 = flipVertically ? 0.0F : vMax;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0F, 1.0F, 1.0F, 1.0F);
    device.ImmediateTexCoordAll(0.0F, v0, 0.0F);
    device.ImmediateVertex(0.0F, 0.0F, 0.1F);
    device.ImmediateTexCoordAll(0.0F, v1, 0.0F);
    device.ImmediateVertex(0.0F, 1.0F, 0.1F);
    device.ImmediateTexCoordAll(uMax, v1, 0.0F);
    device.ImmediateVertex(1.0F, 1.0F, 0.1F);
    device.ImmediateTexCoordAll(uMax, v0, 0.0F);
    device.ImmediateVertex(1.0F, 0.0F, 0.1F);
    device.ImmediateEnd();
}
