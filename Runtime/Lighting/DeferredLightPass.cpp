// The lighting behind the deferred loops' light pass: every light the camera culled (local lights
// only while on screen, the main light last) is drawn into the loop's lighting target with the
// light material, as a screen quad or its volume, under the stencil test that keeps it to the
// pixels it may light. A light whose map the shadow passes left in the camera's shadow-map cache
// is drawn with its shadow keywords and constants (a directional map collected into screen-space
// shadows first, from the loop's depth, while screen-space shadows are on); the others with their
// shadow keywords off.
#include "Runtime/Lighting/DeferredLightPass.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightShaderSetup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Lighting/ShadowPass.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/Texture.h"

#include <cstring>

namespace DeferredLightPassDetail
{
// The culled lights go from RenderLights to RenderLight, which turns one light record into
// keywords, a light matrix, a cookie, constants and shadow inputs, then draws it in one or more
// stencil-tested passes. Keywords, properties and built-in values live in a context and device
// that successive lights share, so what one light sets stays until the next overwrites it. The
// other methods hand the loop scene data such as probes and shadow fade. Per-object reflection
// probes keep state between calls: BeginObjectReflectionProbes comes first, then
// PrepareObjectReflectionProbes for a renderer, and ApplyObjectReflectionProbes only after a
// prepare.
const int kCompareLessEqual = 4;
const int kCompareGreater = 5;
const int kCompareEqual = 3;
const int kStencilKeep = 0;
const int kStencilZero = 1;
const int kCullFront = 1;
const int kCullBack = 2;

struct PropertyNames
{
    int lightPos = FastPropertyName::AssignID("_LightPos");
    int lightDir = FastPropertyName::AssignID("_LightDir");
    int lightColor = FastPropertyName::AssignID("_LightColor");
    int lightAsQuad = FastPropertyName::AssignID("_LightAsQuad");
    int lightTexture0 = FastPropertyName::AssignID("_LightTexture0");
    int shadowMapTexture = FastPropertyName::AssignID("_ShadowMapTexture");
    int cameraNormals = FastPropertyName::AssignID("_CameraNormalsTexture");
    int lastCameraNormals = FastPropertyName::AssignID("_LastCameraNormalsTexture");
};

const PropertyNames& Names()
{
    // Built on the first call, so the IDs are assigned when a light is first drawn and not during
    // static initialisation.
    static const PropertyNames names;
    return names;
}

// The shadow keywords of a light drawn without shadows.
void ResetShadowKeywords(ShaderPassContext& context)
{
    // The context still carries the keywords of the light drawn before, so every shadow variant is
    // disabled by hand before the off keyword goes on.
    for (int keyword : {kKeywordShadowsSoft, kKeywordShadowsSplitSpheres, kKeywordShadowsDepth, kKeywordShadowsScreen,
                        kKeywordShadowsCube, kKeywordShadowsNative, kKeywordShadowsSingleCascade})
        context.keywords.Disable(keyword);
    context.keywords.Enable(kKeywordShadowsOff);
}

// The light's cookie, else the render settings' spot cookie, as the material's "_LightTexture0".
Texture* BindLightCookie(const LightRecord& record, Orvex::Material& material)
{
    Texture* cookie = nullptr;
    if (record.hasCookie)
        cookie = dynamic_cast<Texture*>(DereferenceInstanceID(record.cookieInstanceID));
    // An ID that resolves to something other than a texture fails the cast and falls back just as
    // a light without a cookie does. The result can still be null, and it is then set on the
    // material so that the previous light's cookie does not stay bound.
    if (cookie == nullptr)
    {
        if (RenderSettings* settings = PeekRenderSettings())
            cookie = dynamic_cast<Texture*>(DereferenceInstanceID(settings->GetSpotCookieInstanceID()));
    }
    material.SetTexture(Names().lightTexture0, cookie);
    return cookie;
}

// The deferred light matrix: point lights world to light; directional lights their cookie tiling;
// spot lights the cone projected onto the unit square.
Matrix4x4f DeferredLightMatrix(const LightRecord& record)
{
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(0.5F, 0.5F, 0.0F));
    // Point lights, and types without a branch below, keep this matrix unchanged.
    Matrix4x4f result = record.worldToLocal;
    if (record.type == kLightDirectional)
    {
        // With a cookie size of 10, a point 5 units along the light's x axis maps to 5 x 0.1 + 0.5
        // = 1, the edge of the tile, and the axis itself maps to 0.5. A size of 0 gives a scale of
        // 0, which puts every point at the cookie's centre instead of dividing by zero.
        const float inverse = record.cookieSize != 0.0F ? 1.0F / record.cookieSize : 0.0F;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(inverse, inverse, 0.0F));
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, record.worldToLocal, scaled);
        MultiplyMatrices4x4(translate, scaled, result);
    }
    else if (record.type == kLightSpot)
    {
        Matrix4x4f perspective;
        // The near plane is a hundredth of the range, 0.2 for a range of 20, so it stays above
        // zero for any light with a positive range.
        perspective.SetPerspectiveCotan(record.spotCotangent, record.range * 0.01F, record.range);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(-0.5F, -0.5F, 1.0F));
        Matrix4x4f projected;
        MultiplyMatrices4x4(perspective, record.worldToLocal, projected);
        Matrix4x4f scaled;
        MultiplyMatrices4x4(scale, projected, scaled);
        // The offset is multiplied by w, so it still holds after the perspective divide: a
        // projected x of -1 becomes 1, 0 becomes 0.5 and 1 becomes 0.
        MultiplyMatrices4x4(translate, scaled, result);
    }
    return result;
}

DeferredLightVolume VolumeOf(const CulledLight& light)
{
    const LightRecord& record = *light.record;
    DeferredLightVolume volume;
    // Bake-only lights are drawn as area lights. RenderLight makes the same substitution when it
    // picks the light's kind, and the two must agree.
    volume.type = record.type == kLightBakeOnly ? kDeferredLightArea : record.type;
    volume.position = record.GetPosition();
    volume.lightToWorld = record.localToWorld;
    volume.range = record.range;
    volume.spotCotangent = record.spotCotangent;
    volume.screenRect = light.screenRect;
    return volume;
}

// The light's shadow keywords and constants when the quality level has shadows on and the camera's
// cache holds the light's map (the map then is the material's "_ShadowMapTexture"); otherwise the
// shadow keywords off. True when the light is drawn with its shadows.
bool SetupLightShadows(const ShadowMapCache* cache, const CulledLight& light, Orvex::Material& material,
                       ShaderPassContext& context)
{
    // The cache is tested before the lookup because callers may pass null. A missing entry and an
    // entry without a map both end in the unshadowed path below.
    const ShadowMapCacheEntry* entry =
        cache != nullptr && GetCurrentShadowQuality().shadows != 0 ? cache->Find(light.record->key) : nullptr;
    if (entry == nullptr || entry->shadowMap == nullptr)
    {
        ResetShadowKeywords(context);
        return false;
    }
    SetupLightShadowReceiver(cache, &light, true, context);
    material.SetTexture(Names().shadowMapTexture, entry->shadowMap);
    return true;
}

void RenderLight(DeferredLightPassArgs& args, const CulledLight& light, ShadowMapCache* cache,
                 ShaderPassContext& context)
{
    using namespace DeferredLightPassDetail;
    const LightRecord& record = *light.record;
    RenderLoop& loop = *args.loop;
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    Orvex::Material& material = *args.material;
    const PropertyNames& names = Names();

    // The callback runs just before the first light that is really drawn, so a camera whose lights
    // are all skipped never triggers it. The count lives in args, so reusing args without
    // resetting it suppresses the callback.
    if (args.drawnLights == 0 && args.beginFirstLight != nullptr)
        args.beginFirstLight(args);
    ++args.drawnLights;

    const int kind = DeferredLightKind(record.type == kLightBakeOnly ? kDeferredLightArea : record.type, record.baked,
                                       record.lightmappingMode);
    SetLightKeywords(record, context);
    const Matrix4x4f lightMatrix = DeferredLightMatrix(record);
    std::memcpy(builtins.matrices[kShaderMatLightMatrix], lightMatrix.GetPtr(), sizeof(float) * 16);
    BindLightCookie(record, material);
    const bool directional = record.type == kLightDirectional;
    // A volume cut by both the near and the far plane has neither its front nor its back faces
    // reliably on screen, so it is drawn as a quad, as directional lights are.
    const bool asQuad = directional || (light.crossesNearPlane && light.crossesFarPlane);
    context.properties.SetFloat(names.lightAsQuad, asQuad ? 1.0F : 0.0F);
    const Vector3f position = record.GetPosition();
    // The w component is the inverse squared range: for a range of 10 it is 0.01, so a squared
    // distance of 100 times w gives 1 exactly at the edge of the light.
    context.properties.SetVector(names.lightPos,
                                 Vector4f(position.x, position.y, position.z, 1.0F / (record.range * record.range)));
    const Vector3f forward = record.GetForward();
    context.properties.SetVector(names.lightDir, Vector4f(forward.x, forward.y, forward.z, 0.0F));
    const ColorRGBA& color = record.finalColor;
    // The fade scales the colour channels only; alpha passes through unchanged.
    context.properties.SetVector(names.lightColor,
                                 Vector4f(color.r * light.fade, color.g * light.fade, color.b * light.fade, color.a));
    // A directional map is read through the screen once the loop's depth is there.
    if (directional && cache != nullptr && GetCurrentShadowQuality().shadows != 0)
    {
        // The stencil test of the previous light is still set here and could reject pixels of the
        // collection. Collecting must also come before SetupLightShadows, which looks up this
        // light's map in the same cache.
        SetDeferredStencilOff(device);
        CollectDeferredScreenSpaceShadows(camera, *cache, light, context);
    }
    SetupLightShadows(cache, light, material, context);

    // These bits join the read mask but not the reference, so the equality test passes only where
    // all of them are zero in the stencil buffer. Without a layer table no layer is filtered.
    const UInt32 layerBits = args.layers != nullptr ? LightLayerStencilMask(light.cullingMask, *args.layers) : 0;
    const DeferredLightVolume volume = VolumeOf(light);
    const bool local = record.type == kLightSpot || record.type == kLightPoint;
    // Marking needs a closed volume, so it is limited to spot and point lights that cross neither
    // plane, and to kind 0. The volume is then drawn twice: once to mark the pixels, once to light
    // them.
    const bool marked = !light.crossesNearPlane && !light.crossesFarPlane && kind == 0 && local;
    if (marked)
    {
        const VertexInputBindings* channels =
            MarkStencilVolume(device, context, int(layerBits), kStencilNonBackground | kStencilNoBakedLighting);
        DrawLightVolume(camera, volume, false, channels);
        SetDeferredBlend(device, 15, 1, 0);
    }

    const Vector4f data = args.shadowData;
    // A shadow strength of 0.8 leaves 0.2 here, and full strength leaves 0.
    const float shadowFade = 1.0F - record.shadowStrength;
    const int passes = DeferredLightPassCount(kind);
    for (int i = 0; i < passes; ++i)
    {
        // The z and w of the shadow data go to just one of the two vectors in each pass: the
        // shadow vector gets them in the first pass and the lightmap vector in later ones, while
        // the other holds zeros.
        builtins.GetVector(kShaderVecLightmapFade) =
            i == 0 ? Vector4f(data.x, data.y, 0.0F, 0.0F) : Vector4f(data.x, data.y, data.z, data.w);
        builtins.GetVector(kShaderVecLightShadowData) =
            i == 0 ? Vector4f(shadowFade, data.y, data.z, data.w) : Vector4f(shadowFade, data.y, 0.0F, 0.0F);
        Shader* shader = material.GetShader();
        const VertexInputBindings* channels =
            material.ActivatePass(args.pass, context, shader != nullptr ? shader->ActiveSubShaderIndex() : 0);
        // The test compares reference and stencil under the read mask. For kind 1 both bits are
        // read, so the first pass takes pixels with kStencilNoBakedLighting set and later passes
        // those without it, and no pixel is lit by both. For other kinds that bit is absent from
        // the read mask, so having it in the reference changes nothing.
        int reference = i == 0 && kind != 0 ? kStencilNonBackground | kStencilNoBakedLighting : kStencilNonBackground;
        int readMask =
            (kind == 1 ? kStencilNonBackground | kStencilNoBakedLighting : kStencilNonBackground) | int(layerBits);
        int writeMask = 255;
        int operation = kStencilKeep;
        if (marked)
        {
            // Only marked pixels are lit, and the same draw zeroes the mark whether the tests pass
            // or fail, so it does not leak into the next light. The narrow write mask keeps the
            // layer and lighting bits intact.
            readMask |= kStencilVolumeMark;
            reference |= kStencilVolumeMark;
            writeMask = kStencilVolumeMark;
            operation = kStencilZero;
        }
        // Stencil, raster and depth are set after ActivatePass, so they hold for this draw
        // whatever state the pass brings.
        SetDeferredStencil(device, kCompareEqual, readMask, writeMask, operation, operation, operation, reference);
        // When the near plane cuts the volume, its front faces may be clipped away, so the back
        // faces are drawn instead and light the pixels whose surface lies in front of them.
        // Otherwise the front faces are drawn and light surfaces at or behind them.
        const bool inside = local && light.crossesNearPlane && !light.crossesFarPlane;
        SetDeferredRaster(device, inside ? kCullFront : kCullBack);
        SetDeferredDepth(device, false, inside ? kCompareGreater : kCompareLessEqual);
        DrawLightVolume(camera, volume, asQuad, channels);
    }
}
} // namespace DeferredLightPassDetail

// Gives the layers that at least one light leaves out, by intersecting the culling masks and
// inverting the result. Masks 0xFFFFFFFF and 0xFFFFFEFF intersect to 0xFFFFFEFF, which returns
// 0x100. It walks the whole light manager, not one camera's culled lights.
UInt32 DeferredLightPass::GetExcludedLayers() const
{
    LightManager* manager = PeekLightManager();
    if (manager == nullptr || manager->IsEmpty())
        return 0;
    UInt32 affected = 0xFFFFFFFFU;
    for (SceneLight& light : *manager)
    {
        // A zero mask is ignored, since it would clear the intersection and report every layer as
        // excluded. If all masks are zero the result is 0.
        const UInt32 mask = light.GetRecord().cullingMask;
        if (mask != 0)
            affected &= mask;
    }
    return ~affected;
}

void DeferredLightPass::RenderLights(DeferredLightPassArgs& args, ShaderPassContext& context)
{
    using namespace DeferredLightPassDetail;
    RenderLoop& loop = *args.loop;
    GfxDevice& device = *GetGfxDevice();
    LoadLightVolumeMeshes();
    const bool wireframe = device.GetWireframe();
    // Light volumes must be filled to cover their pixels, so wireframe is turned off here and put
    // back at the end.
    device.SetWireframe(false);
    SetNegativeScaleSign(device, false);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    float view[16];
    float projection[16];
    // The matrices are copied rather than kept as pointers, because drawing volumes or collecting
    // shadows may change the device's own.
    std::memcpy(view, device.GetViewMatrix(), sizeof(view));
    std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));

    CullResults* results = loop.GetCullResults();
    LightCullResults* lights = results != nullptr ? results->lights : nullptr;
    if (lights != nullptr && args.material != nullptr)
    {
        const CulledLightList& list = lights->culledLights;
        ShadowMapCache* cache = &lights->shadowMaps;
        // The main light, when there is one, sits at index 0, so the loop starts behind it and it
        // is drawn after the others.
        const size_t first = list.hasMainLight ? 1 : 0;
        for (size_t i = first; i < list.lights.size(); ++i)
        {
            const CulledLight& light = list.lights[i];
            if (light.record == nullptr || light.bakeType == kLightBakeFull)
                continue;
            // Directional lights reach the whole view, so the on-screen flag counts only for the
            // other types.
            if (light.record->type != kLightDirectional && !light.onScreen)
                continue;
            RenderLight(args, light, cache, context);
        }
        if (list.hasMainLight && !list.lights.empty() && list.lights[0].record != nullptr &&
            list.lights[0].bakeType != kLightBakeFull)
            RenderLight(args, list.lights[0], cache, context);
    }
    // The reset also runs when no light was drawn, so later users of the context start with
    // shadows off and no stencil test.
    ResetShadowKeywords(context);
    SetDeferredStencilOff(device);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWireframe(wireframe);
}

void DeferredLightPass::CollectReflectionProbes(DeferredReflectionSet& set) const
{
    // The list is emptied before the manager is checked, so a missing manager leaves no probes of
    // an earlier call; the default texture and decode values then keep what the caller had in
    // them.
    set.probes.clear();
    ReflectionProbes* probes = PeekReflectionProbes();
    if (probes == nullptr)
        return;
    set.defaultTexture = probes->GetDefaultReflectionTexture();
    set.defaultDecode = probes->GetDefaultReflectionDecodeValues();
    for (const ReflectionProbeData* probe : probes->GetProbes())
    {
        if (probe == nullptr)
            continue;
        // Probes are added in the manager's order, with their importance alongside; nothing is
        // sorted here.
        DeferredReflectionProbe entry;
        entry.texture = probe->GetTexture();
        entry.decode = probe->GetDecodeValues();
        entry.position = probe->GetPosition();
        entry.boxOffset = probe->boxOffset;
        entry.boxSize = probe->boxSize;
        entry.importance = probe->importance;
        entry.boxProjection = probe->boxProjection;
        set.probes.push_back(entry);
    }
}

void DeferredLightPass::GetSceneLightProbes(bool& hasProbes, bool& complete) const
{
    const LightmapSettings* settings = PeekLightmapSettings();
    hasProbes = settings != nullptr && settings->HasLightProbes();
    // The settings pointer is read only when hasProbes is true, which already implies that it is
    // not null.
    complete = hasProbes && settings->HasLightProbeTetrahedra();
}

float DeferredLightPass::ComputeShadowFade(Camera& camera, Vector4f& centerAndType) const
{
    float shadowDistance = 0.0F;
    float fadeDistance = 0.0F;
    // The centre and type go straight to the caller's vector, the shadow distance is returned, and
    // the fade distance is dropped.
    CalculateShadowFadeCenterAndType(camera, GetCurrentShadowQuality(), centerAndType, shadowDistance, fadeDistance);
    return shadowDistance;
}

void DeferredLightPass::BeginObjectReflectionProbes(bool reflectionsEnabled, ShaderPassContext& context)
{
    ReflectionProbes& probes = GetReflectionProbes();
    m_AppliedProbes = probes.GetDefaultBlendData();
    // When the flag is set, each blend record gets the black cube instead of the default probe, so
    // objects add no reflection of their own.
    if (reflectionsEnabled)
    {
        ReflectionProbeBlendData black;
        black.Reset();
        for (ReflectionProbeBlendRecord& record : black.probes)
        {
            record.textureID = UInt32(GetBlackCubeTextureID());
            record.decode = ComputeProbeDecodeValues(nullptr, 1.0F);
        }
        m_AppliedProbes = black;
    }
    WriteObjectReflectionProbes(m_AppliedProbes, context, GetGfxDevice()->GetBuiltinParamValues());
}

// Works out the renderer's probes without applying them and tells whether they differ from those
// in use. For renderers with probes A, A, B, with A applied first, the second A returns false and
// B returns true, so the caller can keep drawing with the same state until a true.
bool DeferredLightPass::PrepareObjectReflectionProbes(const BaseRenderer& renderer, const AABB& bounds)
{
    // The comparison covers every byte, so slots left over from the previous renderer would count
    // as a difference.
    m_NextProbes.Reset();
    GetRendererReflectionProbes(renderer, bounds, GetReflectionProbes().GetDefaultBlendData(), m_NextProbes);
    return std::memcmp(&m_NextProbes, &m_AppliedProbes, sizeof(m_NextProbes)) != 0;
}

void DeferredLightPass::ApplyObjectReflectionProbes(ShaderPassContext& context)
{
    // Recording the applied set is what later comparisons rely on; writing probes to the context
    // without it would make the next prepare compare against stale data.
    m_AppliedProbes = m_NextProbes;
    WriteObjectReflectionProbes(m_AppliedProbes, context, GetGfxDevice()->GetBuiltinParamValues());
}

DeferredLightPass& GetDeferredLightPassOfLighting()
{
    // Callers share this one instance, and with it the applied and pending probe sets.
    static DeferredLightPass s_Pass;
    return s_Pass;
}
