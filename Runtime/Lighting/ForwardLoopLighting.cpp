// Forward light blocks of a camera's visible nodes and the light state of their lit passes.
#include "Runtime/Lighting/ForwardLoopLighting.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightShaderSetup.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <limits>

namespace ForwardLoopLightingDetail
{
ForwardLoopLighting s_Instance;
const size_t kNoBlock = std::numeric_limits<size_t>::max();

SphericalHarmonicsL2 SceneAmbient()
{
    RenderSettings* settings = PeekRenderSettings();
    if (settings != nullptr)
        return settings->GetEffectiveAmbientProbe();
    SphericalHarmonicsL2 none;
    none.SetZero();
    return none;
}

// The light state of a node without a block: no lights, the scene's ambient.
struct UnlitBlock
{
    ForwardLightsBlock header;
    UnlitBlock()
    {
        header.sh = SceneAmbient();
        header.mainLight = nullptr;
        header.pixelLightCount = 0;
        header.vertexLightCount = 0;
        header.pixelFade = 1.0F;
        header.vertexFade = 1.0F;
    }
};
} // namespace ForwardLoopLightingDetail

ForwardLoopLighting& GetForwardLoopLighting()
{
    return ForwardLoopLightingDetail::s_Instance;
}

const ForwardLightsBlock* ForwardLoopLighting::GetBlock(const CullResults& results, int node)
{
    const LightCullResults* lights = results.lights;
    if (lights == nullptr || node < 0 || size_t(node) >= lights->forwardBlockOffsets.size())
        return nullptr;
    const size_t offset = lights->forwardBlockOffsets[size_t(node)];
    if (offset == ForwardLoopLightingDetail::kNoBlock)
        return nullptr;
    return &GetForwardLightsBlock(lights->forwardBlocks, offset);
}

void ForwardLoopLighting::AssignLights(CullResults& results, int renderingPath)
{
    using namespace ForwardLoopLightingDetail;
    LightCullResults* lights = results.lights;
    if (lights == nullptr)
        return;
    SyncCullingJobs(lights->perObjectFence);
    lights->forwardBlocks.clear();
    lights->forwardBlockOffsets.clear();
    const size_t nodeCount = results.visibleNodes.size();
    lights->forwardBlockOffsets.resize(nodeCount, kNoBlock);

    ForwardPassSettings settings;
    if (renderingPath == kCameraRenderPathVertexLit)
        settings.flags |= kForwardVertexLitOnly;
    if (QualitySettings* quality = PeekQualitySettings())
        settings.maxPixelLights = quality->GetCurrent().pixelLightCount;
    settings.ambient = SceneAmbient();

    for (size_t i = 0; i < nodeCount; ++i)
    {
        const VisibleNode& node = results.visibleNodes[i];
        if (node.renderer == nullptr)
            continue;
        int count = 0;
        const RendererLightEntry* entries = lights->GetNodeLights(int(i), count);
        ForwardPassSettings nodeSettings = settings;
        if (node.renderer->GetLightmapIndex() < 0xFFFE)
            nodeSettings.flags |= kForwardRendererLightmapped;
        ForwardRendererLighting renderer;
        renderer.renderer = node.renderer;
        renderer.worldCenter = node.transformInfo.worldAABB.m_Center;
        renderer.localExtents = node.transformInfo.localAABB.m_Extent;
        lights->forwardBlockOffsets[i] =
            AssignForwardLights(lights->forwardBlocks, entries, count, lights->culledLights, renderer, nodeSettings);
    }
}

int ForwardLoopLighting::GetPixelLightCount(const CullResults& results, int node) const
{
    const ForwardLightsBlock* block = GetBlock(results, node);
    return block != nullptr ? block->pixelLightCount : 0;
}

void ForwardLoopLighting::SetupBasePass(const CullResults& results, int node, ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    LightShaderState state = {context, device->GetBuiltinParamValues()};
    const ForwardLightsBlock* block = GetBlock(results, node);
    ForwardLoopLightingDetail::UnlitBlock unlit;
    if (block == nullptr)
        block = &unlit.header;
    SetupForwardBaseLights(*block, state);
    SetObjectSHParams(context.properties, block->sh);
}

void ForwardLoopLighting::SetupAddPass(const CullResults& results, int node, int light, ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    const ForwardLightsBlock* block = GetBlock(results, node);
    if (device == nullptr || block == nullptr || light < 0 || light >= block->pixelLightCount)
        return;
    LightShaderState state = {context, device->GetBuiltinParamValues()};
    // The last pixel light carries the fade into the vertex lights.
    const float multiplier = light == block->pixelLightCount - 1 ? block->pixelFade : 1.0F;
    SetupPixelLight(*block->GetPixelLights()[light]->record, multiplier, state);
}

void ForwardLoopLighting::SetupVertexPass(const CullResults& results, int node, ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    LightShaderState state = {context, device->GetBuiltinParamValues()};
    const ForwardLightsBlock* block = GetBlock(results, node);
    const CulledLight* lights[8];
    int count = 0;
    if (block != nullptr)
    {
        if (block->mainLight != nullptr)
            lights[count++] = block->mainLight;
        for (int i = 0; i < block->pixelLightCount && count < 8; ++i)
            lights[count++] = block->GetPixelLights()[i];
        for (int i = 0; i < block->vertexLightCount && count < 8; ++i)
            lights[count++] = block->GetVertexLights()[i];
    }
    SetupCulledVertexLights(count, lights, state);
}
