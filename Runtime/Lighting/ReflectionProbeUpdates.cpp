// Realtime reflection probes: their renders scheduled as small requests and spread over frames by
// each probe's time slicing, the faces rendered with one hidden camera into pooled targets, copied
// and blurred by the cube filters, and the result published in the probe's render data.
#include "Runtime/Core/Hashing/SpookyHash.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CubemapFiltering.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Skybox.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <algorithm>

namespace ReflectionProbeUpdatesDetail
{
// Turns a probe's wish to be rendered into queued requests and carries them out.
// UpdateRealtimeProbes schedules the every-frame probes, rebuilds the render data, then runs the
// waiting immediate requests and at most one time-sliced request. A render passes through three
// stages that must keep their order: faces into a pooled target, a copy pass, then a blur pass
// that also stores and publishes the result. Between stages the probe holds its pool entry in
// pooledTargets, and updatePending keeps unforced calls from scheduling it again. The hidden
// camera, the quality settings' shadow distance and the cube render data are shared, so render
// code sets or restores them around each use.
const UInt32 kAllFaces = 63;
const UInt32 kProbeHideFlags = 61;

// While a probe renders, the skybox shows no sun.
struct ProbeRenderScope
{
    // Begin and End are paired by the object's lifetime, so End also runs on an early exit.
    // Copying is deleted because a copy would call End a second time.
    ProbeRenderScope() { Skybox::BeginReflectionProbeRender(); }
    ~ProbeRenderScope() { Skybox::EndReflectionProbeRender(); }
    ProbeRenderScope(const ProbeRenderScope&) = delete;
    ProbeRenderScope& operator=(const ProbeRenderScope&) = delete;
};

// Gives frame 0 when no time manager exists, so scheduling still works without one.
int CurrentFrame()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// ID 0 means that no texture is set. Callers test the result for null before they use it.
RenderTexture* ResolveRenderTexture(SInt32 instanceID)
{
    return instanceID != 0 ? PPtr<RenderTexture>::FromInstanceID(instanceID).Dereference() : nullptr;
}

// The probe's colour as 8 bits a channel, alpha forced to 255, back as floats.
ColorRGBA ProbeBackground(const ColorRGBA& color)
{
    // Clamping comes first, so an HDR colour such as 2.0 becomes 1.0. For 0.5, 0.5 * 255 + 0.5 is
    // 128, which gives 128 / 255, about 0.502.
    auto quantize = [](float value) {
        const float clamped = std::clamp(value, 0.0F, 1.0F);
        return float(int(clamped * 255.0F + 0.5F)) / 255.0F;
    };
    return ColorRGBA(quantize(color.r), quantize(color.g), quantize(color.b), 1.0F);
}

// SpookyHash reads the two key words as seeds and overwrites them with the result. Repeated calls
// on one key therefore chain, and the order of the calls is part of the key.
void HashInto(const void* data, size_t size, UInt64 key[2])
{
    SpookyHash::Hash128(data, size, &key[0], &key[1]);
}
} // namespace ReflectionProbeUpdatesDetail

// Without a device the shader-level test decides. The answer also governs filtering, since
// RunCubeFilter does nothing for a target without mip levels.
bool ProbeTexturesUseMips()
{
    const GfxDevice* device = GetGfxDevice();
    // The OpenGL ES 2.0 device kind decides by its own capability; every other needs shader level
    // above 2.0.
    if (device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20)
        return GetGraphicsCaps().hasRenderToCubemap;
    return GetGraphicsCaps().shaderLevel > 20;
}

// The render data is rebuilt before requests run, because rendering and publishing both index into
// it through renderDataIndex. The result tells whether a blur-and-finish request ran in this call.
bool ReflectionProbes::UpdateRealtimeProbes()
{
    ScheduleEveryFrameProbes();
    RebuildRenderData();
    return ProcessRequests();
}

void ReflectionProbes::ScheduleEveryFrameProbes()
{
    for (ReflectionProbeData* probe : m_Probes)
    {
        // This runs on every update but doesn't force, so a probe whose slices are still in
        // progress goes on instead of starting over. Texture 0 selects the probe's own realtime
        // texture.
        if (probe->refreshMode == 1 && probe->mode == kReflectionProbeRealtime)
            ScheduleRender(*probe, probe->timeSlicingMode, 0, false);
    }
}

// Returns the frame in which the render was scheduled; for a probe that is already pending and not
// forced, that is the earlier frame. Slicing 2 renders everything in one request, 1 queues a
// request per face, and other values queue the six faces together.
int ReflectionProbes::ScheduleRender(ReflectionProbeData& probe, int timeSlicing, SInt32 targetTexture, bool force)
{
    using namespace ReflectionProbeUpdatesDetail;
    if (probe.updatePending && !force)
        return probe.lastScheduledFrame;
    probe.updatePending = false;
    probe.pooledTargets = nullptr;
    probe.targetTexture = targetTexture;
    if (timeSlicing == 2)
        ScheduleImmediate(probe);
    else
    {
        if (timeSlicing == 1)
        {
            // The masks run from 1 to 32 and add up to 63. With the copy and the blur this makes
            // eight requests, and as one is taken per update, a lone probe needs eight updates.
            // Unsliced faces need three.
            for (UInt32 face = 0; face < 6; ++face)
                QueueRequest(kProbeRequestRenderFaces, probe, 1U << face);
        }
        else
            QueueRequest(kProbeRequestRenderFaces, probe, kAllFaces);
        // The queue is first in, first out, so the copy and the blur find the faces already
        // rendered. Queued earlier, they would filter an incomplete target.
        QueueRequest(kProbeRequestCopy, probe, kAllFaces);
        QueueRequest(kProbeRequestBlurAndFinish, probe, kAllFaces);
        probe.updatePending = true;
    }
    probe.lastScheduledFrame = CurrentFrame();
    return probe.lastScheduledFrame;
}

// needsUpdate is set for any mode, but a request is queued just for realtime probes.
void ReflectionProbes::ScheduleImmediate(ReflectionProbeData& probe)
{
    probe.needsUpdate = true;
    if (probe.mode == kReflectionProbeRealtime)
        QueueRequest(kProbeRequestEverything, probe, ReflectionProbeUpdatesDetail::kAllFaces);
}

void ReflectionProbes::QueueRequest(int kind, ReflectionProbeData& probe, UInt32 faceMask)
{
    // Requests keep a raw pointer to the probe, so an unlisted probe is refused: nothing would
    // take its requests out again when it is destroyed.
    if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end())
        return;
    const ReflectionProbeUpdateRequest request{&probe, faceMask, kind};
    if (kind == kProbeRequestEverything)
    {
        // One complete render per probe is enough, so a repeated request is dropped while the
        // first still waits. updatePending is set either way.
        const bool queued =
            std::any_of(m_Immediate.begin(), m_Immediate.end(), [&](const ReflectionProbeUpdateRequest& other) {
                return other.probe == &probe && other.kind == kProbeRequestEverything;
            });
        if (!queued)
            m_Immediate.push_back(request);
        probe.updatePending = true;
        return;
    }
    m_TimeSliced.push_back(request);
}

bool ReflectionProbes::ProcessRequests()
{
    const QualitySettings* quality = PeekQualitySettings();
    const bool realtime = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
    m_QualityFlag = realtime ? 1 : 0;
    // Leaving here keeps both queues as they are, so the waiting requests resume once the quality
    // level allows realtime probes.
    if (!realtime)
        return false;
    bool finished = false;
    // A request may queue others: the list is taken whole first.
    dynamic_array<ReflectionProbeUpdateRequest> immediate(kMemTempAlloc);
    immediate.swap(m_Immediate);
    if (!immediate.empty() || !m_TimeSliced.empty())
        RequestPictureFrame("reflection probe");
    for (const ReflectionProbeUpdateRequest& request : immediate)
    {
        ProcessRequest(request);
        finished = finished || request.kind == kProbeRequestBlurAndFinish;
    }
    // One request per call is what spreads a render over frames. The queue is shared, so several
    // sliced probes take their turns in it and each finishes later.
    if (!m_TimeSliced.empty())
    {
        // Copied before the pop, which would otherwise destroy the request being processed.
        const ReflectionProbeUpdateRequest request = m_TimeSliced.front();
        m_TimeSliced.pop_front();
        ProcessRequest(request);
        finished = finished || request.kind == kProbeRequestBlurAndFinish;
    }
    return finished;
}

void ReflectionProbes::ProcessRequest(const ReflectionProbeUpdateRequest& request)
{
    ReflectionProbeData& probe = *request.probe;
    switch (request.kind)
    {
        case kProbeRequestRenderFaces: RenderProbeFaces(probe, request.faceMask); break;
        case kProbeRequestCopy: RunCubeFilter(probe, false); break;
        case kProbeRequestBlurAndFinish:
            RunCubeFilter(probe, true);
            FinishRender(probe);
            break;
        case kProbeRequestEverything:
        {
            const RenderSettings* settings = PeekRenderSettings();
            const int bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
            // Each bounce is a complete render that ends by publishing its texture, so the next
            // one can show the reflections of the one before. FinishRender returns the pool entry,
            // and the next pass acquires one again. Without render settings there is one bounce.
            for (int bounce = 0; bounce < bounces; ++bounce)
            {
                RenderProbeFaces(probe, ReflectionProbeUpdatesDetail::kAllFaces);
                RunCubeFilter(probe, false);
                RunCubeFilter(probe, true);
                FinishRender(probe);
            }
            break;
        }
        default: break;
    }
}

// Overwrites the shared render data in place, so the caller must rebuild it after the render.
// Otherwise ordinary renderers would show black reflections too.
void ReflectionProbes::ShowNoProbeTextures()
{
    // Probe renders of one bounce show no probe reflections: black cubes without decoding.
    for (ReflectionProbeData* probe : m_Probes)
    {
        const int index = probe->renderDataIndex;
        // An unlisted probe has index -1, so the sign is tested before the cast to size_t would
        // turn it into a huge value.
        if (probe->type == kReflectionProbeCube && index >= 0 && size_t(index) < m_CubeRenderData.size())
        {
            m_CubeRenderData[index].textureID = UInt32(GetBlackCubeTextureID());
            m_CubeRenderData[index].decode = ComputeProbeDecodeValues(nullptr, 1.0F);
        }
    }
}

void ReflectionProbes::RenderProbeFaces(ReflectionProbeData& probe, UInt32 faceMask)
{
    // The first face request acquires the targets and the later slices reuse them, which is how
    // six separate requests fill one cube.
    if (probe.pooledTargets == nullptr)
        probe.pooledTargets = AcquireRenderTargets(probe);
    const RenderSettings* settings = PeekRenderSettings();
    const bool oneBounce = settings == nullptr || settings->GetReflectionBounces() == 1;
    if (oneBounce)
        ShowNoProbeTextures();
    RenderTexture* target = probe.pooledTargets->textures[0];
    if (probe.type == kReflectionProbeCard)
        RenderCard(probe, target, probe.occlusionCulling);
    else if (probe.type == kReflectionProbeCube)
        RenderCubeFaces(&probe, target, faceMask, probe.occlusionCulling);
    // Undoes ShowNoProbeTextures by building the real textures and decode values again.
    if (oneBounce)
        RebuildRenderData();
}

// Creates the camera on first use and keeps just its object's instance ID. If that object has been
// destroyed, the lookup fails and a new one is made, so callers should fetch the camera for each
// render rather than hold on to the pointer.
Camera* ReflectionProbes::GetProbesCamera()
{
    using namespace ReflectionProbeUpdatesDetail;
    if (Object* object = Object::IDToPointer(m_ProbesCameraObject))
        return static_cast<Orvex::GameObject*>(object)->QueryComponent<Camera>();
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->InitializeDefaults();
    gameObject->SetName("Reflection Probes Camera");
    gameObject->SetHideFlags(kProbeHideFlags);
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    transform->InitializeDefaults();
    gameObject->AddComponentInternal(*transform);
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
    camera->InitializeDefaults();
    gameObject->AddComponentInternal(*camera);
    // The camera stays disabled because the render methods here start its renders themselves.
    camera->SetEnabled(false);
    m_ProbesCameraObject = gameObject->GetInstanceID();
    return camera;
}

// A null probe renders just the skybox from the origin. As the camera is shared with the card
// path, the projection, aspect and rotation are set again each time.
void ReflectionProbes::RenderCubeFaces(ReflectionProbeData* probe, RenderTexture* target, UInt32 faceMask,
                                       bool occlusionCulling)
{
    using namespace ReflectionProbeUpdatesDetail;
    if (target == nullptr)
        return;
    // The flag is true just when the six faces are all redrawn. With a mask such as 4, the other
    // faces hold the work of earlier slices, which the next stages still need.
    if (target->IsCreated())
        RenderTexture::DiscardContents(target, faceMask == kAllFaces, true);
    Camera* camera = GetProbesCamera();
    Transform& transform = *camera->GetGameObject().QueryTransform();
    transform.SetRotation(Quaternionf::identity);
    camera->SetOrthographic(false);
    camera->SetAspect(1.0F);
    if (probe == nullptr)
    {
        // Only the skybox: no renderer passes the culling.
        transform.SetPosition(Vector3f::zero);
        camera->SetClearFlags(1);
        camera->SetCullingMask(0);
        RenderCameraToCubemap(*camera, target, int(faceMask));
        return;
    }
    transform.SetPosition(probe->GetPosition());
    QualitySettings* quality = PeekQualitySettings();
    const float shadowDistance = quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0F;
    // The shadow distance belongs to the global quality settings, so it is swapped for this render
    // and put back below. A negative probe value counts as 0.
    if (quality != nullptr)
        quality->SetCurrentShadowDistance(std::max(0.0F, probe->shadowDistance));
    camera->SetBackgroundColor(ProbeBackground(probe->backgroundColor));
    camera->SetNear(probe->nearClip);
    camera->SetFar(probe->farClip);
    camera->SetClearFlags(UInt32(probe->clearFlags));
    camera->SetCullingMask(probe->cullingMask);
    camera->SetOcclusionCulling(occlusionCulling);
    {
        // The inner block ends the scope right after the render, before the shadow distance is
        // restored.
        const ProbeRenderScope scope;
        RenderCameraToCubemap(*camera, target, int(faceMask));
    }
    if (quality != nullptr)
        quality->SetCurrentShadowDistance(shadowDistance);
}

// Renders a flat card through an orthographic camera that faces the card, into a target covering
// the full viewport.
void ReflectionProbes::RenderCard(ReflectionProbeData& probe, RenderTexture* target, bool occlusionCulling)
{
    using namespace ReflectionProbeUpdatesDetail;
    if (target == nullptr)
        return;
    Camera* camera = GetProbesCamera();
    Transform& transform = *camera->GetGameObject().QueryTransform();
    const Matrix4x4f& m = probe.localToWorld;
    // The camera stands off along z by the near distance and looks back, so with an unscaled z
    // axis its near plane falls on the card. With a near clip of 0.3 it stands 0.3 in front.
    transform.SetPosition(m.GetPosition() + m.GetAxisZ() * probe.nearClip);
    // Looking along minus z with minus y as up: a half turn about x.
    Matrix4x4f look = m;
    // Two axes are negated, not one: that keeps the matrix a rotation, while a single negation
    // would mirror it and have no matching quaternion.
    look.Get(0, 1) = -m.Get(0, 1);
    look.Get(1, 1) = -m.Get(1, 1);
    look.Get(2, 1) = -m.Get(2, 1);
    look.Get(0, 2) = -m.Get(0, 2);
    look.Get(1, 2) = -m.Get(1, 2);
    look.Get(2, 2) = -m.Get(2, 2);
    Quaternionf rotation;
    MatrixToQuaternion4x4(look, rotation);
    transform.SetRotation(rotation);
    QualitySettings* quality = PeekQualitySettings();
    const float shadowDistance = quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0F;
    if (quality != nullptr)
        quality->SetCurrentShadowDistance(std::max(0.0F, probe.shadowDistance));
    camera->SetBackgroundColor(ProbeBackground(probe.backgroundColor));
    camera->SetNear(probe.nearClip);
    camera->SetFar(probe.farClip);
    camera->SetClearFlags(UInt32(probe.clearFlags));
    camera->SetCullingMask(probe.cullingMask);
    camera->SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 1.0F, 1.0F));
    camera->SetOrthographic(true);
    // The lower limit of 0.01 keeps the division for the aspect away from zero when the card is
    // scaled flat. A scale of 4 by 2 gives size 2 and aspect 2.
    const float size = std::max(0.01F, probe.lossyScale.y);
    camera->SetOrthographicSize(size);
    camera->SetAspect(std::max(0.01F, probe.lossyScale.x) / size);
    camera->SetOcclusionCulling(occlusionCulling);
    camera->SetTargetTexture(target);
    {
        const ProbeRenderScope scope;
        camera->StandaloneRender(2, nullptr, CoreString());
    }
    if (quality != nullptr)
        quality->SetCurrentShadowDistance(shadowDistance);
}

// Both passes work on the same pair of pooled textures and differ in the filter's arguments.
// Calling it without targets or without mip levels is allowed and leaves the render as it is.
void ReflectionProbes::RunCubeFilter(ReflectionProbeData& probe, bool blur)
{
    ReflectionProbeTargets* targets = probe.pooledTargets;
    if (targets == nullptr || targets->textures[0] == nullptr || !targets->textures[0]->HasMipLevels())
        return;
    if (blur)
        BlurCubemap(targets->textures[0], targets->textures[1], true, ReflectionProbeUpdatesDetail::kAllFaces, 2, -1,
                    true);
    else
        BlurCubemap(targets->textures[0], targets->textures[1], true, ReflectionProbeUpdatesDetail::kAllFaces, 1, 1,
                    false);
}

// Copies the finished render out of the pool, either into the texture given to ScheduleRender or
// into the probe's own. The pooled target goes back for reuse afterwards, so the probe can't keep
// a reference to it.
void ReflectionProbes::StoreRenderedTexture(ReflectionProbeData& probe)
{
    using namespace ReflectionProbeUpdatesDetail;
    RenderTexture* source = probe.pooledTargets != nullptr ? probe.pooledTargets->textures[0] : nullptr;
    // A target never created on a device holds no render to copy.
    if (source != nullptr && !source->IsCreated())
        source = nullptr;
    if (RenderTexture* target = ResolveRenderTexture(probe.targetTexture))
    {
        // Blending a cube with itself at factor 1 gives the same cube, so this serves as a copy.
        if (source != nullptr)
            BlendCubemaps(source, source, 1.0F, target);
        // With the result in the caller's texture, the probe's own one is destroyed, and its ID is
        // cleared so that it can't be looked up later.
        if (RenderTexture* own = ResolveRenderTexture(probe.realtimeTexture))
            DestroySingleObject(own);
        probe.realtimeTexture = 0;
        return;
    }
    RenderTexture* own = ResolveRenderTexture(probe.realtimeTexture);
    // Made on the first render and kept, so later renders write into the same texture and its
    // instance ID stays the same.
    if (own == nullptr)
    {
        own = CreateRenderTexture(probe, ProbeTexturesUseMips());
        probe.realtimeTexture = own->GetInstanceID();
    }
    if (source != nullptr)
        BlendCubemaps(source, source, 1.0F, own);
    probe.realtimeTextureValid = true;
    probe.updatePending = false;
    probe.lastRenderedFrame = CurrentFrame();
}

// The order matters: storing reads the pooled target and sets the texture that the render data
// then publishes, so the pool entry may be freed only after both.
void ReflectionProbes::FinishRender(ReflectionProbeData& probe)
{
    StoreRenderedTexture(probe);
    UpdateProbeRenderData(probe, probe.renderDataIndex);
    probe.needsUpdate = false;
    if (probe.pooledTargets != nullptr)
        probe.pooledTargets->free = true;
    probe.pooledTargets = nullptr;
}

// Finds a free pair of textures that matches the probe, or adds a new pair to the pool. The entry
// stays taken until FinishRender marks it free, so probes whose slices overlap in time never share
// one.
ReflectionProbeTargets* ReflectionProbes::AcquireRenderTargets(const ReflectionProbeData& probe)
{
    using ReflectionProbeUpdatesDetail::HashInto;
    GfxDevice* device = GetGfxDevice();
    const SInt32 deviceKey = device != nullptr ? device->GetDeviceKey191() : 0;
    const SInt32 colorSpace = GetActiveColorSpace();
    const UInt8 hdr = probe.hdr ? 1 : 0;
    // The same condition chooses sRGB in CreateRenderTexture. A setting that changes how the
    // textures are made belongs in this key, or a probe could receive a pair of the wrong kind.
    const UInt8 linearLDR = colorSpace == kLinearColorSpace && !probe.hdr ? 1 : 0;
    UInt64 key[2] = {0, 0};
    HashInto(&deviceKey, 4, key);
    HashInto(&probe.type, 4, key);
    HashInto(&probe.resolution, 4, key);
    HashInto(&hdr, 1, key);
    HashInto(&colorSpace, 4, key);
    HashInto(&linearLDR, 1, key);

    for (ReflectionProbeTargets* entry : m_Pool)
    {
        if (entry->free && entry->key[0] == key[0] && entry->key[1] == key[1])
        {
            entry->free = false;
            return entry;
        }
    }
    ReflectionProbeTargets* entry = ORVEX_NEW(ReflectionProbeTargets, kMemRenderer)();
    entry->key[0] = key[0];
    entry->key[1] = key[1];
    entry->free = false;
    // The first texture receives the render, and the second is the other one that the filter
    // passes work with.
    for (int i = 0; i < 2; ++i)
    {
        entry->textures[i] = CreateRenderTexture(probe, ProbeTexturesUseMips());
        entry->textureIDs[i] = entry->textures[i]->GetInstanceID();
    }
    m_Pool.push_back(entry);
    return entry;
}

// Builds the pooled targets as well as a probe's own texture, so both agree in size, format and
// dimension and can be copied one to the other. The caller takes over the new object.
RenderTexture* ReflectionProbes::CreateRenderTexture(const ReflectionProbeData& probe, bool mips)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitializeDefaults();
    texture->SetHideFlags(ReflectionProbeUpdatesDetail::kProbeHideFlags);
    texture->SetName(probe.name);
    texture->SetWidth(probe.resolution);
    texture->SetHeight(probe.resolution);
    if (GfxDevice* device = GetGfxDevice())
        texture->SetColorFormat(probe.hdr ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat());
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.type == kReflectionProbeCard ? kTexDim2D : kTexDimCube);
    // sRGB conversion applies just to LDR targets in linear colour space; HDR targets hold their
    // values unconverted.
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.hdr);
    texture->SetMipMap(mips);
    texture->SetGenerateMips(false);
    if (mips)
        texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetAnisoLevel(0);
    // Without a device the object exists but is never created, and StoreRenderedTexture then skips
    // the copy.
    if (GetGfxDevice() != nullptr)
        texture->Create();
    texture->PostLoad(4);
    return texture;
}
