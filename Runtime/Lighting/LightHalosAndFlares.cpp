/*
 * Turns a light's record into at most one halo and one flare in the shared managers. A refresh
 * walks the light manager and calls the two update functions, which can also be called for a
 * single light. Each decides whether the glow is wanted, removes it and resets the handle if not,
 * and otherwise takes a handle once and hands over the whole state again. The handle in the light
 * is the only link: 0 means no halo, -1 no flare.
 */
#include "Runtime/Lighting/LightHalosAndFlares.h"

#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Rendering/FlareManager.h"
#include "Runtime/Rendering/HaloManager.h"
#include "Runtime/Rendering/RenderSettings.h"

#include <algorithm>

namespace LightHalosAndFlaresDetail
{
// The flare manager's occlusion rays ignore layers 1 and 2.
const int kFlareIgnoreLayers = 6;
// What the render settings hold until a scene brings its own.
const float kDefaultHaloStrength = 0.5F;
const float kDefaultFlareStrength = 1.0F;
const float kDefaultFlareFadeSpeed = 3.0F;

// The null test must come before the activity test. Callers also rely on it before they ask for
// the layer.
bool IsLightLive(const SceneLight& light)
{
    return light.enabled && light.gameObject != nullptr && light.gameObject->IsActiveInHierarchy();
}

// Needs a light with a game object. The mask keeps the shift below 32; layer 4 gives 16.
int LayerBit(const SceneLight& light)
{
    return int(1U << (light.gameObject->GetLayer() & 31U));
}

// Clamped before the conversion, since a float outside the range of UInt8 has no defined result.
// 0.5 becomes 128.
UInt8 HaloChannel(float c)
{
    return UInt8(std::clamp(c, 0.0F, 1.0F) * 255.0F + 0.5F);
}
} // namespace LightHalosAndFlaresDetail

ColorRGBA32 HaloColorFor(const ColorRGBA& color, float intensity, float haloStrength)
{
    using LightHalosAndFlaresDetail::HaloChannel;
    const float scale = intensity * LinearToGammaSpace(haloStrength);
    return ColorRGBA32(HaloChannel(color.r * scale), HaloChannel(color.g * scale), HaloChannel(color.b * scale),
                       HaloChannel(color.a * scale));
}

void UpdateLightHalo(SceneLight& light)
{
    using namespace LightHalosAndFlaresDetail;
    HaloManager* halos = GetHaloManager();
    const LightRecord& record = light.GetRecord();
    if (!record.drawHalo || !IsLightLive(light))
    {
        if (light.haloHandle != 0)
        {
            if (halos != nullptr)
                halos->RemoveHalo(light.haloHandle);
            light.haloHandle = 0;
        }
        return;
    }
    if (halos == nullptr)
        return;
    const RenderSettings* settings = PeekRenderSettings();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : kDefaultHaloStrength;
    if (light.haloHandle == 0)
    {
        // Without a handle the light stays at 0, and the next update tries again.
        light.haloHandle = halos->AddHalo();
        if (light.haloHandle == 0)
            return;
    }
    // The size takes the plain strength and only the colour the gamma-space one: strength 0.5 and
    // range 4 give size 2.
    halos->UpdateHalo(light.haloHandle, record.GetPosition(), HaloColorFor(record.color, record.intensity, strength),
                      strength * record.range, LayerBit(light));
}

void UpdateLightFlare(SceneLight& light)
{
    using namespace LightHalosAndFlaresDetail;
    const LightRecord& record = light.GetRecord();
    // Looked up on each update, so a flare whose asset has gone is removed here.
    const FlareAsset* flare = FindFlareAsset(record.flareInstanceID);
    if (flare == nullptr || !IsLightLive(light))
    {
        if (light.flareHandle != -1)
        {
            if (FlareManager* flares = PeekFlareManager())
                flares->RemoveFlare(light.flareHandle);
            light.flareHandle = -1;
        }
        return;
    }
    FlareManager& flares = GetFlareManager();
    const bool directional = record.type == kLightDirectional;
    // A directional light passes its direction in place of a position; the flag tells the manager
    // which it is.
    const Vector3f position = directional ? record.GetForward() : record.GetPosition();
    if (light.flareHandle == -1)
        light.flareHandle = flares.AddFlare();
    const RenderSettings* settings = PeekRenderSettings();
    const float brightness = settings != nullptr ? settings->GetFlareStrength() : kDefaultFlareStrength;
    const float fadeSpeed = settings != nullptr ? settings->GetFlareFadeSpeed() : kDefaultFlareFadeSpeed;
    const ColorRGBA& c = record.color;
    const float i = record.intensity;
    flares.UpdateFlare(light.flareHandle, record.flareInstanceID, position, directional, brightness,
                       ColorRGBA(c.r * i, c.g * i, c.b * i, c.a * i), fadeSpeed, LayerBit(light), kFlareIgnoreLayers);
}

void RefreshLightHalosAndFlares(int mode)
{
    LightManager* manager = PeekLightManager();
    if (manager == nullptr || (mode != 0 && mode != 1 && mode != 2))
        return;
    for (SceneLight& light : *manager)
    {
        if (mode != 2)
            UpdateLightHalo(light);
        if (mode != 1)
            UpdateLightFlare(light);
    }
}
