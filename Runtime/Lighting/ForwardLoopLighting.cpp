// Forward light blocks of a camera's drawn objects and the light state of their lit passes.
#include "Runtime/Lighting/ForwardLoopLighting.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightShaderSetup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowPass.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ForwardLoopLightingDetail
{
// AssignObjectLights copies the loop's flags into ForwardPassSettings::flags without translating
// them, so the bits must have equal values. Renumbering one of the enums alone stops the build
// here.
static_assert(int(kForwardObjectLightmapped) == int(kForwardRendererLightmapped) &&
                  int(kForwardObjectVertexLit) == int(kForwardVertexLitOnly) &&
                  int(kForwardObjectNoAdditivePass) == int(kForwardNoPixelLights),
              "the forward loop's object flags are the assignment's own");

// One instance serves every camera; BeginObjects resets its per-camera state.
ForwardLoopLighting s_Instance;

// The object's spherical harmonics where shaders read them: the built-in vectors of those names
// (as SetObjectSHParams lays them out for a property sheet).
void WriteBuiltinSH(BuiltinShaderParamValues& values, const SphericalHarmonicsL2& probe)
{
    static const char* const kNames[7] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr",
                                          "orvex_SHBg", "orvex_SHBb", "orvex_SHC"};
    // -2 means not looked up yet and -1 means looked up but not a built-in vector, so each name is
    // searched for once and a missing one is skipped from then on.
    static int s_Indices[7] = {-2, -2, -2, -2, -2, -2, -2};
    Vector4f vectors[7];
    for (int c = 0; c < 3; ++c)
    {
        // Coefficients are stored channel after channel, nine for each colour.
        const float* sh = probe.m_Coefficients + c * SphericalHarmonicsL2::kCoefficientsPerChannel;
        // Coefficient 6 belongs to a term of the form 3z² - 1. Its 3z² part goes into the z of the
        // second vector, and the -1 part is taken off the constant term here, so both lines must
        // change together.
        vectors[c] = Vector4f(sh[3], sh[1], sh[2], sh[0] - sh[6]);
        vectors[3 + c] = Vector4f(sh[4], sh[5], 3.0F * sh[6], sh[7]);
    }
    // The last coefficient of each channel, at 8, 8 + 9 = 17 and 17 + 9 = 26, shares one vector
    // for all three colours.
    vectors[6] = Vector4f(probe.m_Coefficients[8], probe.m_Coefficients[17], probe.m_Coefficients[26], 1.0F);
    for (int i = 0; i < 7; ++i)
    {
        if (s_Indices[i] == -2 && !BuiltinShaderParams::FindVector(kNames[i], &s_Indices[i]))
            s_Indices[i] = -1;
        if (s_Indices[i] >= 0)
            values.GetVector(s_Indices[i]) = vectors[i];
    }
}

// The light list of objects culled without lights.
const CulledLightList& NoLights()
{
    // Created on first use and never freed, so a pointer to it kept in m_Lights stays valid until
    // the process ends.
    static const CulledLightList* const s_None = new CulledLightList();
    return *s_None;
}

// Without render settings the ambient is zero, that is black.
SphericalHarmonicsL2 SceneAmbient()
{
    RenderSettings* settings = PeekRenderSettings();
    if (settings != nullptr)
        return settings->GetEffectiveAmbientProbe();
    SphericalHarmonicsL2 none;
    none.SetZero();
    return none;
}

// Zeroes the harmonics in the context's property sheet only; the built-in vectors are written by
// WriteBuiltinSH alone.
void SetZeroSH(ShaderPassContext& context)
{
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    SetObjectSHParams(context.properties, zero);
}
// Returns -1 for a name that is not a built-in vector; WriteVector ignores negative indices, so
// callers need no check of their own.
int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    return BuiltinShaderParams::FindVector(name, &index) ? index : -1;
}

int BuiltinTextureIndex(const char* name)
{
    int index = -1;
    return BuiltinShaderParams::FindTexture(name, &index) ? index : -1;
}

void WriteVector(BuiltinShaderParamValues& values, int index, const Vector4f& value)
{
    if (index >= 0)
        values.GetVector(index) = value;
}

void WriteTexture(BuiltinShaderParamValues& values, ShaderPassContext& context, const char* name, int index,
                  TextureID texture, int dimension)
{
    // The property sheet gets the texture in any case. The built-in slot is written only when the
    // name has one, so a negative index is no error.
    context.properties.SetTextureID(FastPropertyName::AssignID(name), texture, dimension);
    if (index < 0)
        return;
    TexturePropertyValue& value = values.textures[index];
    value.textureID = texture;
    value.assignedDimension = dimension;
}

// The renderer's baked lighting where its shaders read it: its lightmaps (static and realtime GI
// atlases) with their scale and offset and decode vectors, and its one or two reflection probes.
void SetupBakedLighting(const BaseRenderer& renderer, ShaderPassContext& context, BuiltinShaderParamValues& values)
{
    struct Indices
    {
        int lightmapST = BuiltinVectorIndex("orvex_LightmapST");
        int dynamicLightmapST = BuiltinVectorIndex("orvex_DynamicLightmapST");
        int lightmap = BuiltinTextureIndex("orvex_Lightmap");
        int lightmapInd = BuiltinTextureIndex("orvex_LightmapInd");
        int dynamicLightmap = BuiltinTextureIndex("orvex_DynamicLightmap");
        int dynamicDirectionality = BuiltinTextureIndex("orvex_DynamicDirectionality");
        int dynamicNormal = BuiltinTextureIndex("orvex_DynamicNormal");
    };
    // The member initialisers do the name lookups once, when the first call constructs this
    // object. A name unknown at that moment keeps -1 for the rest of the run.
    static const Indices s_Indices;
    const Indices& at = s_Indices;

    if (const LightmapSettings* lightmaps = PeekLightmapSettings())
    {
        const UInt16 staticIndex = renderer.GetLightmapIndex();
        // Indices from kUnshiftedIndex upwards are not looked up in the lightmap table, and no
        // static lightmap values are written for them.
        if (staticIndex < LightmapSettings::kUnshiftedIndex)
        {
            const LightmapTextureIDs& ids = lightmaps->GetLightmapTextureIDs(staticIndex);
            WriteTexture(values, context, "orvex_Lightmap", at.lightmap, TextureID(ids.lightmap), kTexDim2D);
            WriteTexture(values, context, "orvex_LightmapInd", at.lightmapInd, TextureID(ids.indirectLightmap),
                         kTexDim2D);
            // The scale and offset go into the built-in values, while the decode vector below goes
            // into the property sheet. The realtime atlas is split the same way.
            WriteVector(values, at.lightmapST, renderer.GetLightmapTilingOffset());
            context.properties.SetVector(FastPropertyName::AssignID("orvex_Lightmap_HDR"),
                                         lightmaps->GetLightmapDecodeValues());
        }
        const UInt16 dynamicIndex = renderer.GetLightmapIndexDynamic();
        if (dynamicIndex != BaseRenderer::kNoLightmap)
        {
            const DynamicLightmapTextureIDs& ids = lightmaps->GetDynamicLightmapTextureIDs(dynamicIndex);
            WriteTexture(values, context, "orvex_DynamicLightmap", at.dynamicLightmap, TextureID(ids.lightmap),
                         kTexDim2D);
            // The modes build on each other: 0 binds the lightmap alone, 1 adds the directionality
            // texture, and 2 adds both directionality and normals.
            if (lightmaps->GetLightmapsMode() >= 1)
                WriteTexture(values, context, "orvex_DynamicDirectionality", at.dynamicDirectionality,
                             TextureID(ids.directionality), kTexDim2D);
            if (lightmaps->GetLightmapsMode() >= 2)
                WriteTexture(values, context, "orvex_DynamicNormal", at.dynamicNormal, TextureID(ids.normal),
                             kTexDim2D);
            WriteVector(values, at.dynamicLightmapST, renderer.GetLightmapTilingOffsetDynamic());
            context.properties.SetVector(FastPropertyName::AssignID("orvex_DynamicLightmap_HDR"),
                                         lightmaps->GetDynamicLightmapDecodeValues());
        }
    }

    // A usage of zero or less writes no reflection probe values at all.
    if (renderer.GetReflectionProbeUsage() <= 0)
        return;
    ReflectionProbeBlendData blend;
    blend.Reset();
    GetRendererReflectionProbes(renderer, renderer.GetTransformInfoNoUpdate().worldAABB,
                                GetReflectionProbes().GetDefaultBlendData(), blend);
    WriteObjectReflectionProbes(blend, context, values);
}
} // namespace ForwardLoopLightingDetail

// Both cube slots are written on every call, even if the blend uses one probe, so the second probe
// of an object drawn earlier does not stay bound. The index lookups happen once, on the first
// call.
void WriteObjectReflectionProbes(const ReflectionProbeBlendData& blend, ShaderPassContext& context,
                                 BuiltinShaderParamValues& values)
{
    using namespace ForwardLoopLightingDetail;
    struct Indices
    {
        int specCube[2] = {BuiltinTextureIndex("orvex_SpecCube0"), BuiltinTextureIndex("orvex_SpecCube1")};
        int specHDR[2] = {BuiltinVectorIndex("orvex_SpecCube0_HDR"), BuiltinVectorIndex("orvex_SpecCube1_HDR")};
        int boxMax[2] = {BuiltinVectorIndex("orvex_SpecCube0_BoxMax"), BuiltinVectorIndex("orvex_SpecCube1_BoxMax")};
        int boxMin[2] = {BuiltinVectorIndex("orvex_SpecCube0_BoxMin"), BuiltinVectorIndex("orvex_SpecCube1_BoxMin")};
        int probePosition[2] = {BuiltinVectorIndex("orvex_SpecCube0_ProbePosition"),
                                BuiltinVectorIndex("orvex_SpecCube1_ProbePosition")};
    };
    static const Indices s_Indices;
    const Indices& at = s_Indices;
    static const char* const kCubeNames[2] = {"orvex_SpecCube0", "orvex_SpecCube1"};
    for (int k = 0; k < 2; ++k)
    {
        const ReflectionProbeBlendRecord& record = blend.probes[k];
        WriteTexture(values, context, kCubeNames[k], at.specCube[k], TextureID(record.textureID), kTexDimCube);
        WriteVector(values, at.specHDR[k], record.decode);
        const Vector3f low = record.box.GetMin();
        const Vector3f high = record.box.GetMax();
        WriteVector(values, at.boxMax[k], Vector4f(high.x, high.y, high.z, 0.0F));
        // The blend factor travels in the w of the first probe's box minimum.
        WriteVector(values, at.boxMin[k], Vector4f(low.x, low.y, low.z, k == 0 ? blend.blendFactor : 0.0F));
        // The w component carries the record's box projection value, next to the position in xyz.
        WriteVector(values, at.probePosition[k],
                    Vector4f(record.position.x, record.position.y, record.position.z, record.boxProjection));
    }
}

ForwardLoopLighting& GetForwardLoopLighting()
{
    return ForwardLoopLightingDetail::s_Instance;
}

ForwardLoopLighting::ForwardLoopLighting() : m_Blocks(kMemRenderer) {}

// A handle is the block's byte offset in m_Blocks and holds until the next BeginObjects. The
// returned reference is shorter-lived: another AssignObjectLights may reallocate the buffer, so
// keep the handle and fetch the block again.
const ForwardLightsBlock& ForwardLoopLighting::GetBlock(ForwardLightBlockHandle block) const
{
    return GetForwardLightsBlock(m_Blocks, block);
}

// Must run before a camera's objects are assigned. It clears the blocks and their renderers, which
// ends the life of every handle given out before.
void ForwardLoopLighting::BeginObjects(CullResults& results, int renderingPath)
{
    m_Blocks.clear();
    m_BlockRenderers.clear();
    m_RenderingPath = renderingPath;
    QualitySettings* quality = PeekQualitySettings();
    // Without quality settings the budget is 0, so automatic lights get no additional passes,
    // while lights marked important still become pixel lights.
    m_MaxPixelLights = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    // Set first so that m_Lights is not null when AssignObjectLights dereferences it, even for a
    // camera culled without lights.
    m_Lights = &ForwardLoopLightingDetail::NoLights();
    if (results.lights != nullptr)
    {
        // The culling jobs have to finish before the per-object light lists are read in
        // AssignObjectLights; without this wait the lists could still be being written.
        SyncCullingJobs(results.lights->perObjectFence);
        // The blocks store pointers to these culled lights, so the cull results must outlive every
        // use of the handles made from them.
        m_Lights = &results.lights->culledLights;
        m_ShadowMaps = &results.lights->shadowMaps;
        m_ShadowData = &results.lights->shadowData;
    }
    else
    {
        // Drops the previous camera's shadow data; ReceivesShadows then answers false for every
        // renderer.
        m_ShadowMaps = nullptr;
        m_ShadowData = nullptr;
    }
}

ForwardLightBlockHandle ForwardLoopLighting::AssignObjectLights(const CullResults& results, int node, UInt8 flags)
{
    // Without light culling the entries stay null with a count of 0, which gives a block that
    // holds the ambient or probe light only.
    int count = 0;
    const RendererLightEntry* entries = nullptr;
    if (results.lights != nullptr)
        entries = results.lights->GetNodeLights(node, count);
    ForwardPassSettings settings;
    settings.flags = flags;
    // The vertex-lit path forces its flag whatever the caller passed, and the pixel budget below
    // drops to 0 with it.
    if (m_RenderingPath == kCameraRenderPathVertexLit)
        settings.flags |= kForwardVertexLitOnly;
    settings.maxPixelLights = m_RenderingPath == kCameraRenderPathVertexLit ? 0 : m_MaxPixelLights;
    settings.ambient = ForwardLoopLightingDetail::SceneAmbient();
    const VisibleNode& visible = results.visibleNodes[size_t(node)];
    ForwardRendererLighting renderer;
    renderer.renderer = visible.renderer;
    renderer.worldCenter = visible.transformInfo->worldAABB.m_Center;
    renderer.localExtents = visible.transformInfo->localAABB.m_Extent;
    // The scene's light probes stand in for the ambient term of the renderers that use them.
    SphericalHarmonicsL2 probe;
    const LightmapSettings* lightmaps = PeekLightmapSettings();
    if (lightmaps != nullptr && lightmaps->HasLightProbes())
    {
        settings.flags |= kForwardAllowIndexedProbes;
        if (lightmaps->HasLightProbeTetrahedra())
            settings.flags |= kForwardAllowInterpolatedProbes;
        // The coefficients are fetched only if the renderer passes the probe test under the same
        // flags that go to the assignment. If the fetch fails, lightProbe stays null. The pointer
        // refers to the local above, which lives until AssignForwardLights has returned.
        if (RendererUsesLightProbes(*visible.renderer, (settings.flags & kForwardAllowInterpolatedProbes) != 0,
                                    (settings.flags & kForwardAllowIndexedProbes) != 0) &&
            GetRendererLightProbeCoefficients(*visible.renderer, renderer.worldCenter, probe))
            renderer.lightProbe = &probe;
    }
    const ForwardLightBlockHandle handle = AssignForwardLights(m_Blocks, entries, count, *m_Lights, renderer, settings);
    // Blocks are only ever appended and each has a header, so every handle is larger than the one
    // before. That keeps this array sorted without a sort, and the binary searches in
    // SetupBasePass and SetupAddPass depend on it.
    m_BlockRenderers.push_back(std::make_pair(handle, static_cast<const BaseRenderer*>(visible.renderer)));
    return handle;
}

// Valid light indices for SetupAddPass run from 0 to this count minus 1.
int ForwardLoopLighting::GetPixelLightCount(ForwardLightBlockHandle block) const
{
    return GetBlock(block).pixelLightCount;
}

// Tells whether two blocks would push the same light state. The harmonics must match bit for bit,
// while the two fades may differ by up to 1e-6.
bool ForwardLoopLighting::SameLights(ForwardLightBlockHandle a, ForwardLightBlockHandle b) const
{
    if (a == b)
        return true;
    const ForwardLightsBlock& x = GetBlock(a);
    const ForwardLightsBlock& y = GetBlock(b);
    // The ambient term (light probes, vertex lights folded in) is part of the shared state too.
    if (std::memcmp(x.sh.m_Coefficients, y.sh.m_Coefficients, sizeof(x.sh.m_Coefficients)) != 0)
        return false;
    if (x.mainLight != y.mainLight || x.pixelLightCount != y.pixelLightCount ||
        x.vertexLightCount != y.vertexLightCount || std::fabs(x.pixelFade - y.pixelFade) > 1e-6F ||
        std::fabs(x.vertexFade - y.vertexFade) > 1e-6F)
        return false;
    // The vertex light pointers follow the pixel light pointers directly, so one index walks both
    // lists. With 2 pixel and 3 vertex lights, i = 2 to 4 reads the vertex lights. The counts were
    // found equal above, so the lists split at the same place; the same lights in another order
    // count as different.
    const int lights = x.pixelLightCount + x.vertexLightCount;
    for (int i = 0; i < lights; ++i)
    {
        if (x.GetPixelLights()[i] != y.GetPixelLights()[i])
            return false;
    }
    return true;
}

bool ForwardLoopLighting::ReceivesShadows(const BaseRenderer* renderer) const
{
    // The order of the tests matters: the null checks come before the renderer and the shadow data
    // are dereferenced.
    return renderer != nullptr && renderer->GetReceiveShadows() && m_ShadowData != nullptr &&
           IsObjectWithinShadowRange(*m_ShadowData, renderer->GetTransformInfoNoUpdate().worldAABB);
}

void ForwardLoopLighting::SetupBasePass(ForwardLightBlockHandle handle, ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    LightShaderState state = {context, device->GetBuiltinParamValues()};
    const ForwardLightsBlock& block = GetBlock(handle);
    SetupForwardBaseLights(block, state);
    // The harmonics are written twice, into the property sheet here and into the built-in vectors
    // on the next line, so that shaders find the same values by either route.
    SetObjectSHParams(context.properties, block.sh);
    ForwardLoopLightingDetail::WriteBuiltinSH(state.builtins, block.sh);
    // lower_bound gives the first entry whose handle is not smaller, which may belong to another
    // block, hence the comparison for equality below. If no entry matches, the renderer is null,
    // baked lighting is skipped and the object receives no shadows.
    auto found = std::lower_bound(m_BlockRenderers.begin(), m_BlockRenderers.end(), handle,
                                  [](const std::pair<ForwardLightBlockHandle, const BaseRenderer*>& entry,
                                     ForwardLightBlockHandle key) { return entry.first < key; });
    const BaseRenderer* renderer = found != m_BlockRenderers.end() && found->first == handle ? found->second : nullptr;
    if (renderer != nullptr)
        ForwardLoopLightingDetail::SetupBakedLighting(*renderer, context, state.builtins);
    SetupLightShadowReceiver(m_ShadowMaps, block.mainLight, ReceivesShadows(renderer), context);
}

// Sets up the pass of one pixel light. The block's fade applies to the last one only: with three
// lights, indices 0 and 1 get weight 1 and index 2 gets pixelFade, which is itself 1 when nothing
// fades.
void ForwardLoopLighting::SetupAddPass(ForwardLightBlockHandle handle, int light, const Rectf& viewport,
                                       ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    const ForwardLightsBlock& block = GetBlock(handle);
    // An index outside the pixel lights returns before anything is written, leaving the context as
    // it was.
    if (device == nullptr || light < 0 || light >= block.pixelLightCount)
        return;
    LightShaderState state = {context, device->GetBuiltinParamValues()};
    // The last pixel light carries the fade into the vertex lights.
    const float multiplier = light == block.pixelLightCount - 1 ? block.pixelFade : 1.0F;
    const CulledLight& culled = *block.GetPixelLights()[light];
    SetupPixelLight(*culled.record, multiplier, state);
    // The ambient belongs to the base pass, so this pass sets zero harmonics instead of the
    // block's own.
    ForwardLoopLightingDetail::SetZeroSH(context);
    auto found = std::lower_bound(m_BlockRenderers.begin(), m_BlockRenderers.end(), handle,
                                  [](const std::pair<ForwardLightBlockHandle, const BaseRenderer*>& entry,
                                     ForwardLightBlockHandle key) { return entry.first < key; });
    const BaseRenderer* renderer = found != m_BlockRenderers.end() && found->first == handle ? found->second : nullptr;
    SetupLightShadowReceiver(m_ShadowMaps, &culled, ReceivesShadows(renderer), context);
    // A directional light has no bounded area on screen, so only the other types are limited to
    // their screen rectangle within the viewport.
    if (culled.type != kLightDirectional)
        SetLightScissorRect(culled.screenRect, viewport, false, *device);
}

// Pushes all vertex lights of the block in a single pass, without baked lighting or shadow setup.
// Blocks assigned on the vertex-lit path have no pixel lights, so their vertex lights start right
// behind the header.
void ForwardLoopLighting::SetupVertexPass(ForwardLightBlockHandle handle, ShaderPassContext& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    LightShaderState state = {context, device->GetBuiltinParamValues()};
    const ForwardLightsBlock& block = GetBlock(handle);
    SetupCulledVertexLights(block.vertexLightCount, block.GetVertexLights(), state);
    ForwardLoopLightingDetail::SetZeroSH(context);
}
