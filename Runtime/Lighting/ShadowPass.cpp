// The shadow passes of a camera's render and what receivers read of them.
#include "Runtime/Lighting/ShadowPass.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightShadowCasterCulling.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Lighting/ShadowMapRendering.h"
#include "Runtime/Lighting/ShadowMapScheduling.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ShadowPassDetail
{
// A box counts as empty while its minimum is still at plus infinity or its maximum at minus
// infinity, the inverted state that no added point has changed. ScheduleShadowMap makes no map for
// such bounds.
bool IsEmpty(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return box.m_Min == Vector3f(inf, inf, inf) || box.m_Max == Vector3f(-inf, -inf, -inf);
}

bool UseScreenSpaceShadows()
{
    // No settings object counts as off, which also holds directional lights to one cascade.
    const GraphicsSettings* settings = PeekGraphicsSettings();
    return settings != nullptr && settings->GetUseScreenSpaceShadows();
}

// Turns the device's capabilities into the flags ChooseShadowMapFormat reads. The ShadowMapFormat
// values serve directly as indices into the device's table, so they must keep matching its
// render-texture format numbers.
ShadowMapFormatSupport FormatSupport(const GraphicsCaps& caps)
{
    ShadowMapFormatSupport support;
    support.cubeRenderTextures = caps.hasRenderToCubemap;
    // Stays false, so on this path a point light takes a float or half format or gets no map at
    // all.
    support.cubeShadowsUseARGB32 = false;
    support.argb32 = caps.supportsRenderTextureFormat[kRTFormatARGB32];
    support.shadowmap = caps.supportsRenderTextureFormat[kRTFormatShadowMap];
    support.rFloat = caps.supportsRenderTextureFormat[kShadowMapFormatRFloat];
    support.rgFloat = caps.supportsRenderTextureFormat[kShadowMapFormatRGFloat];
    support.rHalf = caps.supportsRenderTextureFormat[kShadowMapFormatRHalf];
    return support;
}

void SetBuiltinMatrix(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& matrix)
{
    int index = -1;
    // Copies the matrix only for a known name; otherwise the values stay as they were.
    if (BuiltinShaderParams::FindMatrix(name, &index))
        std::memcpy(values.GetMatrix(index), matrix.GetPtr(), sizeof(float) * 16);
}

void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int index = -1;
    if (BuiltinShaderParams::FindVector(name, &index))
        values.GetVector(index) = value;
}

// The bounds of everything visible that receives shadows, grown by 0.01 on every side.
MinMaxAABB ReceiverBounds(const CullResults& results)
{
    // Stays empty when nothing visible receives shadows, and then no light gets a map in this
    // render.
    MinMaxAABB box;
    for (const VisibleNode& node : results.visibleNodes)
    {
        if (node.renderer == nullptr || !node.renderer->GetReceiveShadows())
            continue;
        // Two opposite corners are enough to bound the box: centre 5 and extent 1 give 3.99 to
        // 6.01 on an axis.
        const AABB& bounds = node.transformInfo->worldAABB;
        box.Encapsulate(bounds.m_Center - bounds.m_Extent - Vector3f(0.01F, 0.01F, 0.01F));
        box.Encapsulate(bounds.m_Center + bounds.m_Extent + Vector3f(0.01F, 0.01F, 0.01F));
    }
    return box;
}

// The table's address also serves as its identity: RemoveShadowPasses compares against it.
const ShadowPassSteps kSteps = {&RenderShadowPasses};

void SetShadowMapConstants(const ShadowMapCacheEntry& entry, const LightRecord& record, ShaderPassContext& context);

// The camera whose render the shadow passes ran for (its shadow fade), while it renders.
Camera* s_FadeCamera = nullptr;
} // namespace ShadowPassDetail

// Gathers on the calling thread what the shadow-map job needs, copies the camera and quality
// values into a new header, and starts the job. Returns null when the light gets no map. Otherwise
// the header is the caller's to release, with the same memory label it was allocated with.
ShadowMapJobHeader* ScheduleShadowMap(CullResults& results, CulledLight& light, const MinMaxAABB& lightBounds)
{
    using namespace ShadowPassDetail;
    if (IsEmpty(lightBounds) || results.lights == nullptr || light.shadowSlot == nullptr)
        return nullptr;
    LightShadowCasters& casters = *static_cast<LightShadowCasters*>(light.shadowSlot);
    const ShadowCullData& cull = results.lights->shadowData;
    if (cull.camera == nullptr)
        return nullptr;
    Camera& camera = *cull.camera;
    const LightRecord& record = *light.record;
    const QualitySettings* quality = PeekQualitySettings();
    // Stands in when there is no quality manager. It is a local of the whole function so that the
    // reference below stays valid.
    const QualitySetting defaults;
    const QualitySetting& level = quality != nullptr ? quality->GetCurrent() : defaults;

    // Allocated ahead of the caster and budget checks, so each later refusal has to release it.
    ShadowMapJobHeader* header = ORVEX_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)();
    header->cull = cull;
    header->lightBounds = lightBounds;
    header->light = light.record;
    // The header takes its own reference, dropped in its destructor, so the light outlives the job
    // even if it is released elsewhere in the meantime.
    header->light->Retain();
    // Resolution 3 gives no shift; resolution 0 gives a shift of 3, an eighth of the side.
    header->resolutionShift = 3 - GetLightShadowResolution(record, level.shadowResolution);
    header->projection = level.shadowProjection;
    header->shadowNearPlaneOffset = level.shadowNearPlaneOffset;
    header->orthographicCamera = camera.GetOrthographic();
    header->cameraFieldOfView = camera.GetFov();
    header->cameraAspect = camera.GetAspect();
    header->cameraProjection.SetPerspective(camera.GetFov(), camera.GetAspect(), cull.projectionNear,
                                            cull.projectionFar);
    header->cameraToWorld = camera.GetCameraToWorldMatrix();

    const int count =
        ShadowCascadeCount(record.type, camera.GetOrthographic(), UseScreenSpaceShadows(), level.shadowCascades);
    ComputeShadowCascadeSplits(count, level.shadowCascade2Split, level.shadowCascade4Split, cull.nearClip,
                               cull.shadowDistance, header->splits);
    const float inf = std::numeric_limits<float>::infinity();
    // The w is a squared radius, and no squared distance is below minus infinity, so a sphere that
    // is not filled in later contains no point.
    for (Vector4f& sphere : header->splitSpheres)
        sphere = Vector4f(0.0F, 0.0F, 0.0F, -inf);

    // The list sizes are summed right below, so the light's caster culling has to be finished
    // first.
    SyncLightShadowCasterCulling(casters);
    int visible = 0;
    for (int list = 0; list < kRendererListCount; ++list)
        visible += casters.lists[list].size;
    if (visible == 0)
    {
        ThreadSharedObject::Release(header, kMemTempJobAlloc);
        return nullptr;
    }
    // Comes after the empty check, so a light without visible casters fires no callbacks, and
    // before the renderers are handed to the caster list.
    InvokeShadowCasterCallbacks(casters.lists, results.sceneCullParameters.renderers, &camera);
    const int tag = cull.replacementTag;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const RendererCullData& renderers = results.sceneCullParameters.renderers[list];
        const IndexList& indices = casters.lists[list];
        for (int i = 0; i < indices.size; ++i)
        {
            const int index = indices.indices[i];
            // An index outside the node list is skipped, so fewer casters may be added than were
            // counted as visible.
            if (renderers.nodes == nullptr || index < 0 || index >= renderers.count)
                continue;
            BaseRenderer* renderer = renderers.nodes[index].renderer;
            if (renderer != nullptr)
                header->casters.AddRenderer(*renderer, list, index, tag);
        }
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowMapSizeInputs size;
    size.lightType = record.type;
    size.viewportWidth = cull.viewportWidth;
    size.viewportHeight = cull.viewportHeight;
    // Fractions of the viewport; ComputeShadowMapSize uses them for spot and point lights only.
    size.extentWidth = light.screenRect.width;
    size.extentHeight = light.screenRect.height;
    size.resolutionShift = header->resolutionShift;
    size.videoMemoryMB = caps.videoMemoryMB;
    size.maxRenderTextureSize = caps.maxRenderBufferSize;
    size.maxCubeMapSize = caps.maxCubeMapSize;
    // The order of these steps matters: the map starts square, the format choice may halve the
    // height, and the budget fit then measures the final shape.
    header->width = header->height = ComputeShadowMapSize(size);
    header->format = ChooseShadowMapFormat(record.type, count, FormatSupport(caps), header->height, header->cube);
    GfxDevice* device = GetGfxDevice();
    // A negative count is taken as 0. Cast straight to unsigned it would look enormous and leave
    // no budget.
    const UInt64 inUse = device != nullptr ? UInt64(std::max<SInt64>(0, device->GetRenderTextureBytes())) : 0;
    if (header->format == kShadowMapNoFormat ||
        !FitShadowMapToMemoryBudget(header->width, header->height, header->format, header->cube, caps.videoMemoryMB,
                                    inUse))
    {
        ThreadSharedObject::Release(header, kMemTempJobAlloc);
        return nullptr;
    }
    header->draws.reserve(size_t(visible));
    header->casterPasses.reserve(size_t(visible));
    // Without job workers (tools, tests) the job runs at once.
    if (GetJobQueue() != nullptr)
        ScheduleJob(header->jobFence, &ShadowMapJob, header);
    else
        ShadowMapJob(header);
    // The job may still be running here. What it writes must not be read until its fence has been
    // waited for, which RenderShadowMap does before any way out.
    return header;
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The job reads and writes the header: it must be done before the header goes.
    if (!jobFence.IsEmpty())
        SyncFence(jobFence);
    // Comes after the wait, because a running job may still use the casters and the light. A
    // header that was never scheduled has an empty fence and gets here at once.
    casters.Release();
    if (light != nullptr)
        ThreadSharedObject::Release(light, kMemRenderer);
}

// Makes a map for each shadowed light that the cache does not hold yet, one light at a time:
// schedule, wait and draw, collect into the screen where that applies, then store under the
// light's key. SetupLightShadowReceiver later finds it by that key. The camera's target, viewport
// and matrices are put back after any drawing, and the context is left with shadows off.
void RenderShadowPasses(RenderLoop& loop, ShaderPassContext& context)
{
    using namespace ShadowPassDetail;
    CullResults* results = loop.GetCullResults();
    if (results == nullptr || results->lights == nullptr || results->shadowedLightCount == 0 ||
        GetCurrentShadowQuality().shadows == 0 || results->replacementShader != nullptr)
    {
        // Keeps a later fade calculation from using the camera of an earlier render.
        s_FadeCamera = nullptr;
        SetShadowsOffKeyword(context.keywords);
        return;
    }
    LightCullResults& lights = *results->lights;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = loop.GetCamera();
    const bool deferred = loop.GetRenderingPath() == kCameraRenderPathDeferredLighting ||
                          loop.GetRenderingPath() == kCameraRenderPathDeferredShading;
    // Needed before the first map is made, since SetShadowMapConstants reads it. It stays set
    // after the return for the receivers drawn later in the same render.
    s_FadeCamera = &camera;
    // The camera's target and view come back after the maps.
    RectInt viewport;
    device.GetViewport(viewport);
    Matrix4x4f projection;
    Matrix4x4f view;
    // Copied out as values, because drawing the maps changes the device's own matrices.
    std::memcpy(projection.GetPtr(), device.GetProjectionMatrix(), sizeof(float) * 16);
    std::memcpy(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    // One box serves all lights, so it is computed once ahead of the loop.
    const MinMaxAABB receivers = ReceiverBounds(*results);
    bool drew = false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowMapFilterInputs filter;
    filter.useScreenSpaceShadows = UseScreenSpaceShadows();
    for (CulledLight& light : lights.culledLights.lights)
    {
        // A light whose key is already in the cache keeps its map and is not drawn again.
        if (light.shadowSlot == nullptr || light.record->shadowType == 0 ||
            lights.shadowMaps.Find(light.record->key) != nullptr)
            continue;
        ShadowMapJobHeader* header = ScheduleShadowMap(*results, light, receivers);
        if (header == nullptr)
            continue;
        // Casters draw with the header's copy of the context, so their keywords do not reach the
        // camera's context.
        header->context.CopyFrom(context);
        // Cube maps store the distance to the light; the other maps only depth.
        ShaderKeywordSet& casterKeywords = header->context.keywords;
        // Clears the whole shadow range. It also switches on SHADOWS_OFF, which is why that
        // keyword is disabled again before the caster keyword goes on.
        SetShadowsOffKeyword(casterKeywords);
        casterKeywords.Disable(kShadowKeywordOff);
        casterKeywords.Enable(light.type == kLightPoint ? kShadowKeywordCube : kShadowKeywordDepth);
        RenderTexture* map = RenderShadowMap(*header, filter, &RenderShadowMapCommand);
        // Set even when no map came back, since the attempt may already have changed the device's
        // state.
        drew = true;
        if (map != nullptr)
        {
            // The properties go back to the camera's context; the caster keywords do not.
            context.properties.CopyFrom(header->context.properties);
            ShadowMapCacheEntry entry;
            entry.shadowMap = map;
            // Copied into the entry because the header is released at the end of this round.
            for (int k = 0; k < 4; ++k)
            {
                entry.worldToShadow[k] = header->worldToShadow[k];
                entry.splitSpheres[k] = header->splitSpheres[k];
            }
            std::copy(header->splits.distances, header->splits.distances + 5, entry.splitDistances);
            entry.cascadeCount = header->splits.count;
            entry.shadowType = light.record->shadowType;
            // A directional light's map read through the screen: resolved once, here, except for
            // the deferred loops, which resolve it from their own depth after their G-buffer.
            if (light.type == kLightDirectional && filter.useScreenSpaceShadows && !deferred)
            {
                // The collector samples the raw map through these constants, so they have to be in
                // place before it draws.
                SetShadowMapConstants(entry, *light.record, context);
                RenderTexture::BindTarget(camera.GetCurrentTargetTexture());
                device.SetViewport(viewport);
                if (RenderTexture* screen =
                        CollectScreenSpaceShadows(camera, *light.record, map, light.record->shadowType, context))
                {
                    // The screen image takes the map's place for receivers. When collecting
                    // returns null, the entry keeps the raw map and the light is read from it
                    // directly.
                    entry.shadowMap = screen;
                    entry.screenSpace = true;
                }
            }
            lights.shadowMaps.Insert(entry, light.record->key);
        }
        // Done with or without a map. The header's destructor waits for the job and drops the
        // casters and the light reference.
        ThreadSharedObject::Release(header, kMemTempJobAlloc);
    }
    (void)caps;
    if (drew)
    {
        RenderTexture::BindTarget(camera.GetCurrentTargetTexture());
        device.SetViewport(viewport);
        device.SetProjectionMatrix(projection.GetPtr());
        device.SetViewMatrix(view.GetPtr());
        // Comes last because the planes follow from the two matrices just restored.
        UpdateDeviceFrustumPlanes(device);
    }
    // Collecting leaves the screen keywords switched on, so they are reset here.
    // SetupLightShadowReceiver turns shadows on again for each light that has a map.
    SetShadowsOffKeyword(context.keywords);
}

namespace ShadowPassDetail
{
// The collector material, made on first use and kept until exit (by instance ID, so that a test's
// destruction of every object is noticed).
SInt32 s_Collector = 0;

Orvex::Material* GetCollector()
{
    // When the stored ID no longer leads to a material, a new one is made below and its ID stored.
    if (auto* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(s_Collector)))
        return material;
    Shader* shader =
        FindColorUVShader("Hidden/Internal-PrePassCollectShadows", "Internal-PrePassCollectShadows.shader");
    // The stored ID is not touched here, so the next call tries again.
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    Orvex::Material* material = Orvex::Material::NewForShader(shader, 61);
    s_Collector = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Picks the subshader tagged for the wider filter, but only for shadow type 2, a shader level
// above 29 and soft shadows enabled. A shader without that tag falls back to subshader 0, so there
// is something to draw with in each case.
int CollectorSubShader(const Shader& shader, int shadowType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (shadowType != 2 || caps.shaderLevel <= 29 || !AreSoftShadowsEnabled(caps, GetCurrentShadowQuality()))
        return 0;
    const int tag = LookupShaderTagID("ShadowmapFilter");
    const int value = LookupShaderTagID("PCF_5x5");
    const int found = tag >= 0 && value >= 0 ? shader.FindSubShaderWithTag(tag, value) : -1;
    return found >= 0 ? found : 0;
}
} // namespace ShadowPassDetail

// Draws one full-screen quad that turns a directional light's map into a screen-sized shadow
// image, and returns that image. On success the raw map has gone back to the pool unless the
// camera is stereo, so the caller must replace its pointer. On null the raw map is untouched and
// still usable. The device's target and viewport are not put back; both callers do that.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const LightRecord& light, RenderTexture* shadowMap,
                                         int shadowType, ShaderPassContext& context)
{
    using namespace ShadowPassDetail;
    Orvex::Material* collector = GetCollector();
    TempBufferPool* pool = GetTempBufferPool();
    if (collector == nullptr || pool == nullptr || shadowMap == nullptr)
        return nullptr;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool stableFit = GetCurrentShadowQuality().shadowProjection == 1;
    const bool native = caps.supportsRenderTextureFormat[kRTFormatShadowMap];
    // Passes false for screen space, because the collector itself reads the raw map and needs the
    // depth keyword. The set is switched to the screen keywords once the quad is drawn.
    SetLightShadowKeywords(context.keywords, kLightDirectional, shadowType, false, false, stableFit, native,
                           UseScreenSpaceShadows());
    // The camera's clip distances and view-to-world matrix (view space looking along +z).
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f flip;
    // Negates z. The flip is its own inverse, so it is applied on the right of camera-to-world
    // here and on the left of world-to-camera below.
    flip.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    Matrix4x4f viewToWorld;
    MultiplyMatrices4x4(camera.GetCameraToWorldMatrix(), flip, viewToWorld);
    SetBuiltinMatrix(device.GetBuiltinParamValues(), "_CameraToWorld", viewToWorld);
    // The first component keeps telling receivers whether the projection is flipped.
    const float flipped = device.GetInvertProjectionMatrix() ? -1.0F : 1.0F;
    SetBuiltinVector(
        device.GetBuiltinParamValues(), "_ProjectionParams",
        Vector4f(flipped, camera.GetProjectionNear(), camera.GetProjectionFar(), 1.0F / camera.GetProjectionFar()));
    const RectInt pixels = camera.GetScreenViewportRectInt();
    RenderTexture* screen =
        pool->GetTempBuffer(pixels.width, pixels.height, 0, kRTFormatARGB32, 0, kTempBufferSRGBNever, 1);
    if (screen == nullptr)
        return nullptr;
    screen->SetName("Screenspace ShadowMap");
    RenderTexture::BindTarget(screen);
    device.SetViewport(RectInt{0, 0, screen->GetWidth(), screen->GetHeight()});
    device.Clear(kGfxClearColor, ColorRGBA(1.0F, 0.0F, 1.0F, 0.0F), 1.0F, 0);
    {
        ScopedFullScreenOrtho ortho(device, -1.0F, 100.0F);
        static const int s_ShadowMapTexture = FastPropertyName::AssignID("_ShadowMapTexture");
        // Has to precede ActivatePass, so that the pass is activated with the map already in the
        // material.
        collector->SetTexture(s_ShadowMapTexture, shadowMap);
        Shader* shader = collector->GetShader();
        const int subShader = CollectorSubShader(*shader, shadowType);
        const VertexInputBindings* channels = collector->ActivatePass(0, context, subShader);
        const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
        Matrix4x4f toView;
        MultiplyMatrices4x4(flip, worldToCamera, toView);
        const float far = camera.GetProjectionFar();
        // Viewport fractions that double as the quad's positions and texture coordinates.
        const float corners[4][2] = {{0.0F, 0.0F}, {1.0F, 0.0F}, {1.0F, 1.0F}, {0.0F, 1.0F}};
        if (channels != nullptr)
        {
            device.ImmediateBegin(kPrimitiveQuads, channels);
            for (const auto& corner : corners)
            {
                // Each corner's point on the far plane, taken into view space, travels as the
                // vertex normal. Interpolated over the quad it gives each pixel a ray to the far
                // plane, which a perspective depth fraction scales to a view-space position: half
                // the far distance is half the ray.
                const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], far));
                const Vector3f ray = toView.MultiplyPoint3(world);
                device.ImmediateTexCoord(0, corner[0], corner[1], 0.0F);
                device.ImmediateNormal(ray.x, ray.y, ray.z);
                device.ImmediateVertex(corner[0], corner[1], 0.1F);
            }
            device.ImmediateEnd();
        }
    }
    // The image now holds the result, so a camera without stereo has no further use for the raw
    // map and the pool can hand it out again.
    if (!camera.GetStereoEnabled())
        pool->ReleaseTempBuffer(shadowMap);
    // Receivers now sample the image, so the screen keyword replaces the depth one. Passing true
    // for soft shadows leaves the shadow type alone to decide that keyword.
    SetLightShadowKeywords(context.keywords, kLightDirectional, shadowType, true, true, stableFit, native,
                           UseScreenSpaceShadows());
    (void)light;
    return screen;
}

namespace ShadowPassDetail
{
// The constants receivers (and the screen-space collector) read of the light's map.
void SetShadowMapConstants(const ShadowMapCacheEntry& entry, const LightRecord& record, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = GetGfxDevice()->GetBuiltinParamValues();
    const ShadowQuality quality = GetCurrentShadowQuality();
    static const int s_ShadowMapTexture = FastPropertyName::AssignID("_ShadowMapTexture");
    // The map is dereferenced without a test, so callers must rule out an entry with no map first.
    const RenderTexture& map = *entry.shadowMap;
    context.properties.SetTextureID(s_ShadowMapTexture, map.GetTextureID(), map.GetDimension());
    // Cascade 0's matrix serves all light types; the other three are set only for a directional
    // light.
    SetBuiltinMatrix(values, "_World2Shadow", entry.worldToShadow[0]);
    // A directional light adds the cascade constants. A point light adds its position with 1 /
    // range in w, 0.1 for a range of 10 and 0 for a range of 0. A spot light needs neither.
    if (record.type == kLightDirectional)
    {
        ShaderKeywordSet keywords = context.keywords;
        SetCascadedShadowShaderParams(entry.worldToShadow, entry.cascadeCount, entry.splitDistances, entry.splitSpheres,
                                      values, keywords);
        context.keywords = keywords;
    }
    else if (record.type == kLightPoint)
        SetBuiltinVector(values, "_LightPositionRange",
                         Vector4f(record.GetPosition().x, record.GetPosition().y, record.GetPosition().z,
                                  record.range != 0.0F ? 1.0F / record.range : 0.0F));
    // Where shadows fade out: the fade distance of the camera being drawn.
    float shadowDistance = quality.shadowDistance;
    // Stays 0 when no camera is set, and the fade centre then keeps its earlier value.
    float fadeDistance = 0.0F;
    if (s_FadeCamera != nullptr)
    {
        Vector4f centerAndType;
        CalculateShadowFadeCenterAndType(*s_FadeCamera, quality, centerAndType, shadowDistance, fadeDistance);
        SetBuiltinVector(values, "orvex_ShadowFadeCenterAndType", centerAndType);
    }
    const Vector4f shadowData = CalculateLightShadowData(s_FadeCamera != nullptr ? s_FadeCamera->GetFar() : 0.0F,
                                                         record.shadowStrength, shadowDistance, fadeDistance);
    SetBuiltinVector(values, "_LightShadowData", shadowData);
    SetBuiltinVector(values, "orvex_LightmapFade", shadowData);
    // The four corners of a texel around a sample, for filtering.
    const float w = map.GetWidth() > 0 ? 0.5F / float(map.GetWidth()) : 0.0F;
    // Half a texel in texture coordinates: a side of 1024 gives about 0.00049, and a side of 0
    // gives 0 without dividing. After collecting, the entry's map is the screen image, so the
    // offsets follow that image's size.
    const float h = map.GetHeight() > 0 ? 0.5F / float(map.GetHeight()) : 0.0F;
    SetBuiltinVector(values, "_ShadowOffsets0", Vector4f(-w, -h, 0.0F, 0.0F));
    SetBuiltinVector(values, "_ShadowOffsets1", Vector4f(w, -h, 0.0F, 0.0F));
    SetBuiltinVector(values, "_ShadowOffsets2", Vector4f(-w, h, 0.0F, 0.0F));
    SetBuiltinVector(values, "_ShadowOffsets3", Vector4f(w, h, 0.0F, 0.0F));
}
} // namespace ShadowPassDetail

// Does for the deferred loops what RenderShadowPasses does for the others, but in the middle of a
// render, so it saves the bound surfaces and viewport and puts them back. Returns whether the
// light's entry holds a screen image. A second call for the same light returns true without
// drawing.
bool CollectDeferredScreenSpaceShadows(Camera& camera, ShadowMapCache& cache, const CulledLight& light,
                                       ShaderPassContext& context)
{
    using namespace ShadowPassDetail;
    // Looked up for writing because the entry is changed in place.
    ShadowMapCacheEntry* entry = cache.FindForWriting(light.record->key);
    if (entry == nullptr || entry->shadowMap == nullptr || light.record->type != kLightDirectional)
        return false;
    // An entry already collected must not go through again: its map is now the screen image, and
    // the raw one may be back in the pool.
    if (entry->screenSpace || !UseScreenSpaceShadows())
        return entry->screenSpace;
    GfxDevice& device = *GetGfxDevice();
    RectInt viewport;
    device.GetViewport(viewport);
    const SavedDeviceViewProjection matrices(device);
    RenderSurfaceHandle colors[kMaxSupportedRenderTargets];
    // Read before collecting, which binds its own target. The loops stop at the array size as well
    // as at the count.
    const int colorCount = device.GetActiveRenderTargetCount();
    for (int i = 0; i < colorCount && i < kMaxSupportedRenderTargets; ++i)
        colors[i] = device.GetActiveRenderColorSurface(i);
    const RenderSurfaceHandle depth = device.GetActiveRenderDepthSurface();

    SetShadowMapConstants(*entry, *light.record, context);
    RenderTexture* screen =
        CollectScreenSpaceShadows(camera, *light.record, entry->shadowMap, light.record->shadowType, context);
    if (screen != nullptr)
    {
        // The old pointer has to go at once, since collecting may have returned that map to the
        // pool.
        entry->shadowMap = screen;
        entry->screenSpace = true;
    }
    RenderSurfaceBase* bound[kMaxSupportedRenderTargets] = {};
    for (int i = 0; i < colorCount && i < kMaxSupportedRenderTargets; ++i)
        bound[i] = colors[i].object;
    // Runs even when collecting failed, so the caller continues on its own surfaces in either
    // case.
    RenderTexture::BindSurfaces(colorCount, bound, depth.object, nullptr, 0, -1, 0);
    device.SetViewport(viewport);
    return entry->screenSpace;
}

// Prepares the context for drawing with one light. A null cache, a null light, an object that does
// not receive shadows and a light without a map all end the same way, with shadows off.
void SetupLightShadowReceiver(const ShadowMapCache* cache, const CulledLight* light, bool receivesShadows,
                              ShaderPassContext& context)
{
    using namespace ShadowPassDetail;
    const ShadowMapCacheEntry* entry =
        cache != nullptr && light != nullptr && receivesShadows ? cache->Find(light->record->key) : nullptr;
    if (entry == nullptr || entry->shadowMap == nullptr)
    {
        SetShadowsOffKeyword(context.keywords);
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ShadowQuality quality = GetCurrentShadowQuality();
    const LightRecord& record = *light->record;
    // A collected image counts as soft-enabled whatever the device says, which gives the same
    // keywords that CollectScreenSpaceShadows leaves behind.
    SetLightShadowKeywords(context.keywords, record.type, entry->shadowType, entry->screenSpace,
                           entry->screenSpace || AreSoftShadowsEnabled(caps, quality), quality.shadowProjection == 1,
                           caps.supportsRenderTextureFormat[kRTFormatShadowMap], UseScreenSpaceShadows());
    context.keywords.Disable(kShadowKeywordOff);
    SetShadowMapConstants(*entry, record, context);
}

void InstallShadowPasses()
{
    // Only the address is handed over, and the table is static, so it stays valid for as long as
    // it is installed.
    SetShadowPassSteps(&ShadowPassDetail::kSteps);
}

void RemoveShadowPasses()
{
    // Clears the steps only while this table is the installed one, so a different set installed
    // since then stays in place.
    if (GetShadowPassSteps() == &ShadowPassDetail::kSteps)
        SetShadowPassSteps(nullptr);
}
