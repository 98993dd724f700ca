// Forward per-object light assignment.
#include "Runtime/Lighting/ForwardLights.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>
#include <cstring>

namespace ForwardLightsDetail
{
const int kMaxForwardVertexLights = 4;
const int kMaxVertexLitLights = 8;
const float kImportantKeyGap = 1000.0F;

// Where the key of the light at index i lies between its neighbours' keys, within [0, 1].
float FadeBetweenNeighbours(const RendererLightEntry* entries, int i)
{
    const float before = entries[i - 1].key;
    const float after = entries[i + 1].key;
    float fade = (entries[i].key - after) / (before - after + 0.001F);
    fade = std::min(fade, 1.0F);
    return fade < 0.0F ? 0.0F : fade;
}
} // namespace ForwardLightsDetail

float LightRenderModeBias(int renderMode)
{
    if (renderMode == kLightRenderImportant)
        return 1000.0F;
    if (renderMode == kLightRenderNotImportant)
        return -1000.0F;
    return 0.0F;
}

float ObjectLightAttenuation(float sqrDistance, float range)
{
    return 1.0F / (sqrDistance * 25.0F / (range * range) + 1.0F);
}

bool RendererUsesLightProbes(const BaseRenderer& renderer, bool allowInterpolated, bool allowIndexed)
{
    const int usage = renderer.GetLightProbeUsage();
    if (!((usage == 1 && allowInterpolated) || (usage == 2 && allowIndexed)))
        return false;
    return renderer.GetLightmapIndex() >= 0xFFFE && renderer.GetLightmapIndexDynamic() >= 0xFFFE;
}

void AddLightToSphericalHarmonics(const ForwardRendererLighting& renderer, const LightRecord& record,
                                  SphericalHarmonicsL2& sh, float weight)
{
    Vector3f direction;
    ColorRGBA color = record.shColor;
    if (record.type == kLightDirectional)
        direction = -record.GetForward();
    else
    {
        const Vector3f toLight = record.GetPosition() - renderer.worldCenter;
        const float s = SqrMagnitude(toLight);
        const float distance = std::sqrt(s);
        direction = distance > 1e-5F ? toLight / distance : Vector3f::zero;
        const float e = SqrMagnitude(renderer.localExtents);
        const float r2 = record.range * record.range;
        float attenuation = 1.0F / (1.0F + 25.0F * std::max(s, e) / r2);
        if (e > r2)
            attenuation *= r2 / e;
        color = ColorRGBA(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a * attenuation);
    }
    color = ColorRGBA(color.r * weight, color.g * weight, color.b * weight, color.a * weight);
    sh.AddDirectionalLight(direction, color);
}

size_t AssignForwardLights(dynamic_array<UInt8>& buffer, const RendererLightEntry* entries, int entryCount,
                           const CulledLightList& lights, const ForwardRendererLighting& renderer,
                           const ForwardPassSettings& settings)
{
    using namespace ForwardLightsDetail;
    const UInt32 layerBit = 1U << UInt32(renderer.renderer->GetLayer());
    const bool probeLit =
        RendererUsesLightProbes(*renderer.renderer, (settings.flags & kForwardAllowInterpolatedProbes) != 0,
                                (settings.flags & kForwardAllowIndexedProbes) != 0);
    const bool vertexLitOnly = (settings.flags & kForwardVertexLitOnly) != 0;
    const bool lightmapped = (settings.flags & kForwardRendererLightmapped) != 0;
    const bool pixelLightsAllowed = (settings.flags & kForwardNoPixelLights) == 0;

    // Off-screen lights left out when the renderer asks for it.
    dynamic_array<RendererLightEntry> onScreen(kMemTempAlloc);
    if (!vertexLitOnly && renderer.onScreenLightsOnly)
    {
        for (int i = 0; i < entryCount; ++i)
        {
            if (!lights.lights[size_t(entries[i].lightIndex)].offScreen)
                onScreen.push_back(entries[i]);
        }
        entries = onScreen.data();
        entryCount = int(onScreen.size());
    }

    ForwardLightsBlock header;
    header.mainLight = nullptr;
    header.pixelLightCount = 0;
    header.vertexLightCount = 0;
    header.pixelFade = 1.0F;
    header.vertexFade = 1.0F;
    dynamic_array<const CulledLight*> pixel(kMemTempAlloc);
    dynamic_array<const CulledLight*> vertex(kMemTempAlloc);

    if (vertexLitOnly)
    {
        header.sh.SetZero();
        for (int i = 0; i < std::min(entryCount, kMaxVertexLitLights); ++i)
            vertex.push_back(&lights.lights[size_t(entries[i].lightIndex)]);
    }
    else
    {
        if (lights.hasMainLight && !lights.lights.empty())
        {
            const CulledLight& main = lights.lights[0];
            if ((main.cullingMask & layerBit) != 0 && !main.hasCookie &&
                !(probeLit && main.bakeType == kLightBakeMixed))
                header.mainLight = &main;
        }
        if (probeLit)
            header.sh.SetZero();
        else
            header.sh = settings.ambient;

        int lastAutoPixel = -1;
        for (int j = 0; j < entryCount; ++j)
        {
            const CulledLight& light = lights.lights[size_t(entries[j].lightIndex)];
            const int mode = light.renderMode;
            const bool realtimeOnLightmapped = lightmapped && light.bakeType == kLightBakeRealtime;
            if (entries[j].lightIndex == 0 && header.mainLight != nullptr && !realtimeOnLightmapped)
                continue;
            if (header.mainLight == nullptr && mode != kLightRenderNotImportant && light.type == kLightDirectional &&
                !light.hasCookie && !realtimeOnLightmapped)
            {
                header.mainLight = &light;
            }
            else if ((mode == kLightRenderImportant ||
                      (mode != kLightRenderNotImportant && int(pixel.size()) < settings.maxPixelLights)) &&
                     pixelLightsAllowed)
            {
                pixel.push_back(&light);
                if (int(pixel.size()) == settings.maxPixelLights && mode != kLightRenderImportant)
                    lastAutoPixel = j;
            }
            else if (!lightmapped)
            {
                if (light.type == kLightDirectional || int(vertex.size()) >= kMaxForwardVertexLights)
                    AddLightToSphericalHarmonics(renderer, *light.record, header.sh, 1.0F);
                else
                    vertex.push_back(&light);
            }
        }

        // The last automatic pixel light fades out of the pixel lights into the vertex side.
        const int pixelCountBefore = int(pixel.size());
        const int vertexCountBefore = int(vertex.size());
        bool duplicationOverflowed = false;
        const int p = lastAutoPixel;
        // Neighbours a render-mode gap apart (an important light before it) keep the fade at 1.
        if (p >= 1 && p < entryCount - 1 && entries[p - 1].key - entries[p + 1].key < kImportantKeyGap)
        {
            header.pixelFade = FadeBetweenNeighbours(entries, p);
            if (!lightmapped)
            {
                const CulledLight& faded = *pixel.back();
                if (faded.type == kLightDirectional)
                    AddLightToSphericalHarmonics(renderer, *faded.record, header.sh, 1.0F - header.pixelFade);
                else
                {
                    vertex.insert(vertex.begin(), &faded);
                    if (int(vertex.size()) > kMaxForwardVertexLights)
                    {
                        vertex.pop_back();
                        duplicationOverflowed = true;
                    }
                }
            }
        }

        if (!vertex.empty())
        {
            header.vertexFade = 1.0F;
            const int v = pixelCountBefore + vertexCountBefore - 1 - (duplicationOverflowed ? 1 : 0);
            if (v >= 1 && v < entryCount - 1 && entries[v - 1].key - entries[v + 1].key < kImportantKeyGap)
                header.vertexFade = FadeBetweenNeighbours(entries, v);
        }

        if (probeLit && renderer.lightProbe != nullptr)
            header.sh.Add(*renderer.lightProbe);
    }

    header.pixelLightCount = int(pixel.size());
    header.vertexLightCount = int(vertex.size());
    const size_t offset = buffer.size();
    const size_t pointerBytes = (pixel.size() + vertex.size()) * sizeof(const CulledLight*);
    buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + pointerBytes);
    UInt8* out = buffer.data() + offset;
    std::memcpy(out, &header, sizeof(header));
    out += sizeof(header);
    if (!pixel.empty())
        std::memcpy(out, pixel.data(), pixel.size() * sizeof(const CulledLight*));
    out += pixel.size() * sizeof(const CulledLight*);
    if (!vertex.empty())
        std::memcpy(out, vertex.data(), vertex.size() * sizeof(const CulledLight*));
    return offset;
}
