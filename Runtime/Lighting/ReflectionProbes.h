#pragma once
// The registry of reflection probes: the probes' list, the scene's default reflection (texture and
// intensity from the render settings), one render-data record per probe that renderers read, and
// for every renderer the one or two probes that light it with their blend factor and box-
// projection volumes. The same family of per-renderer queries gives a renderer's light-probe
// coefficients through the lightmap settings.
//
//   ReflectionProbeBlendData blend;
//   GetRendererReflectionProbes(renderer, renderer.GetWorldAABB(), GetReflectionProbes().GetDefaultBlendData(), blend);
//
// The probe component (ReflectionProbe.h) lists its record while enabled and active; without
// probes every renderer that uses probes receives the default reflection. Render-data indices hold
// until the next rebuild. Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector4.h"

#include <deque>

class BaseRenderer;
class Camera;
class RenderTexture;
class Texture;

// One pooled pair of render targets (the render target and the filtering target) of one format key.
struct ReflectionProbeTargets
{
    UInt64 key[2] = {0, 0};
    bool free = true;
    RenderTexture* textures[2] = {nullptr, nullptr};
    SInt32 textureIDs[2] = {0, 0};
};

// What a realtime update asks for: 0 render the faces of the mask, 1 the copy step, 2 the blur
// step then finish, 3 all steps once per reflection bounce.
enum ReflectionProbeRequestKind
{
    kProbeRequestRenderFaces = 0,
    kProbeRequestCopy = 1,
    kProbeRequestBlurAndFinish = 2,
    kProbeRequestEverything = 3,
};

struct ReflectionProbeData;
struct ReflectionProbeUpdateRequest
{
    ReflectionProbeData* probe;
    // Bit i: cube face i; 63 all six.
    UInt32 faceMask;
    SInt32 kind;
};

enum ReflectionProbeType
{
    kReflectionProbeCube = 0,
    // A flat probe rendered orthographically into a 2D texture.
    kReflectionProbeCard = 1,
};

enum ReflectionProbeMode
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

// What the registry reads of a reflection probe; its owner (the probe component, or code that
// lists a record of its own) keeps the placement up to date.
struct ReflectionProbeData
{
    SInt32 type = kReflectionProbeCube;
    SInt32 mode = kReflectionProbeBaked;
    // 1: rendered every frame.
    SInt32 refreshMode = 0;
    // 0 all faces at once, 1 one face a frame, 2 no time slicing.
    SInt32 timeSlicingMode = 0;
    SInt32 resolution = 128;
    SInt32 importance = 1;
    // Full size of the probe box, and its centre relative to the probe.
    Vector3f boxSize = Vector3f(10.0F, 10.0F, 10.0F);
    Vector3f boxOffset = Vector3f::zero;
    float nearClip = 0.3F;
    float farClip = 1000.0F;
    float shadowDistance = 100.0F;
    UInt32 cullingMask = 0xFFFFFFFFU;
    SInt32 clearFlags = 1;
    ColorRGBA backgroundColor = ColorRGBA(0.192F, 0.301F, 0.474F, 1.0F);
    // Instance IDs of the textures of modes 0 and 2, and of the realtime render.
    SInt32 bakedTexture = 0;
    SInt32 customTexture = 0;
    SInt32 realtimeTexture = 0;
    float intensity = 1.0F;
    bool hdr = false;
    bool boxProjection = false;
    bool occlusionCulling = true;
    bool realtimeTextureValid = false;
    // Index of the probe's record in the cube or card arrays; -1 when none.
    SInt32 renderDataIndex = -1;
    // Realtime updates: requests are queued; an immediate update was asked for; frame counts.
    bool updatePending = false;
    bool needsUpdate = false;
    SInt32 lastRenderedFrame = -1;
    SInt32 lastScheduledFrame = -1;
    // The targets of a running update, and the render texture finished renders go to (0: the
    // probe's own realtime texture, which the probe owns).
    ReflectionProbeTargets* pooledTargets = nullptr;
    SInt32 targetTexture = 0;
    // The name the probe's render textures take.
    const char* name = "Reflection Probe";
    // The transform's rotation and translation, and its lossy scale.
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Vector3f lossyScale = Vector3f(1.0F, 1.0F, 1.0F);

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    // Mode 0 the baked texture, 1 the realtime render when valid (else the black cube), 2 the
    // custom texture; another mode logs "Unknown probe mode: %d" and gives none (0).
    SInt32 GetTexture() const;
    Vector4f GetDecodeValues() const;
    // Centre at the position plus the offset, extents half the box size.
    AABB GetBox() const;
};

struct ReflectionProbeRenderData
{
    UInt32 textureID = 0;
    Vector4f decode = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
    Vector3f position = Vector3f::zero;
    // 1.0 with box projection, 0.0 without.
    float boxProjection = 0.0F;
    SInt32 importance = 0;
};

struct ReflectionProbeCardFrame
{
    Vector3f position;
    Vector3f normal;
};

struct ReflectionProbeCardRenderData
{
    Vector3f tangent;
    Vector3f bitangent;
    UInt32 textureID;
    Vector4f decode;
};

// One probe of a renderer's result.
struct ReflectionProbeBlendRecord
{
    AABB box;
    UInt32 textureID;
    Vector4f decode;
    Vector3f position;
    float boxProjection;
};

// A renderer's blended reflection: two probes and how much of the first it takes. Reset is every
// byte 0.
struct ReflectionProbeBlendData
{
    ReflectionProbeBlendRecord probes[2];
    float blendFactor;

    void Reset();
};

// The decode vector of a texture shown at that intensity; no texture: that of mode 0 in gamma.
Vector4f ComputeProbeDecodeValues(const Texture* texture, float intensity);

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // Creation with the light manager (the render settings' class initialisation) and cleanup.
    static void CreateGlobal();
    static void DestroyGlobal();

    // A probe joins the list (once) or leaves it; the render data are rebuilt. A leaving probe's
    // waiting requests are dropped and its pooled targets freed.
    void AddProbe(ReflectionProbeData& probe);
    void RemoveProbe(ReflectionProbeData& probe);
    const dynamic_array<ReflectionProbeData*>& GetProbes() const { return m_Probes; }

    // The render settings' default reflection (a cube map's instance ID, 0 none); the render data
    // are rebuilt.
    void SetDefaultReflection(SInt32 textureInstanceID, float intensity);
    // The default blend data and every probe's record, in list order.
    void RebuildRenderData();
    const ReflectionProbeBlendData& GetDefaultBlendData() const { return m_DefaultBlendData; }
    // The default texture, or the black cube map when it does not resolve.
    SInt32 GetDefaultReflectionTexture() const;
    Vector4f GetDefaultReflectionDecodeValues() const;
    // Writes one probe's record at its index (nothing for -1).
    void UpdateProbeRenderData(const ReflectionProbeData& probe, int index);

    // The one or two cube probes for the test box, blended; the default data without cube probes
    // or candidates. explicitProbe is a render-data index or -1.
    void SelectAndBlend(const AABB& testBox, int explicitProbe, int explicitImportance, int usage,
                        const ReflectionProbeBlendData& defaults, ReflectionProbeBlendData& out) const;

    // --- Realtime updates (once per frame, after the cameras with target textures) --------------
    // Schedules the every-frame probes, rebuilds the render data and processes requests; true when
    // a blur-and-finish step ran.
    bool UpdateRealtimeProbes();
    void ScheduleEveryFrameProbes();
    // Queues the probe's update by its slicing (0 all faces, 1 a face a frame, 2 immediate); while
    // one is pending only force queues again. The frame count of the scheduling.
    int ScheduleRender(ReflectionProbeData& probe, int timeSlicing, SInt32 targetTexture, bool force);
    void ScheduleImmediate(ReflectionProbeData& probe);
    // Only listed probes are queued; a second immediate request of a probe is dropped.
    void QueueRequest(int kind, ReflectionProbeData& probe, UInt32 faceMask);
    // Nothing while the quality level turns realtime probes off (the queues wait); else every
    // immediate request and at most one time-sliced one. True when a kind-2 request ran.
    bool ProcessRequests();
    const dynamic_array<ReflectionProbeUpdateRequest>& GetImmediateRequests() const { return m_Immediate; }
    const std::deque<ReflectionProbeUpdateRequest>& GetTimeSlicedRequests() const { return m_TimeSliced; }
    const dynamic_array<ReflectionProbeTargets*>& GetTargetPool() const { return m_Pool; }
    // Destroys the pooled targets and the probes camera (also done by the destructor).
    void ReleaseRenderResources();
    // The hidden camera that renders probes ("Reflection Probes Camera"), made on first use.
    Camera* GetProbesCamera();
    // A probe's render texture: hidden, of its resolution and format, a cube or (card) 2D.
    static RenderTexture* CreateRenderTexture(const ReflectionProbeData& probe, bool mips);
    // Renders the faces of the mask from the probe (only the skybox without a probe).
    void RenderCubeFaces(ReflectionProbeData* probe, RenderTexture* target, UInt32 faceMask, bool occlusionCulling);

    const dynamic_array<AABB>& GetCubeBoxes() const { return m_CubeBoxes; }
    const dynamic_array<ReflectionProbeRenderData>& GetCubeRenderData() const { return m_CubeRenderData; }
    const dynamic_array<ReflectionProbeCardFrame>& GetCardFrames() const { return m_CardFrames; }
    const dynamic_array<ReflectionProbeCardRenderData>& GetCardRenderData() const { return m_CardRenderData; }

private:
    void BuildDefaultBlendData();
    void ProcessRequest(const ReflectionProbeUpdateRequest& request);
    void RenderProbeFaces(ReflectionProbeData& probe, UInt32 faceMask);
    void RenderCard(ReflectionProbeData& probe, RenderTexture* target, bool occlusionCulling);
    void RunCubeFilter(ReflectionProbeData& probe, bool blur);
    void FinishRender(ReflectionProbeData& probe);
    void StoreRenderedTexture(ReflectionProbeData& probe);
    ReflectionProbeTargets* AcquireRenderTargets(const ReflectionProbeData& probe);
    // Every probe's render data shows no texture (no reflections of probes in probe renders).
    void ShowNoProbeTextures();

    SInt32 m_DefaultTexture;
    float m_DefaultIntensity;
    dynamic_array<ReflectionProbeData*> m_Probes;
    dynamic_array<AABB> m_CubeBoxes;
    dynamic_array<ReflectionProbeRenderData> m_CubeRenderData;
    dynamic_array<ReflectionProbeCardFrame> m_CardFrames;
    dynamic_array<ReflectionProbeCardRenderData> m_CardRenderData;
    ReflectionProbeBlendData m_DefaultBlendData;
    // The last seen realtimeReflectionProbes of the quality level; -1 until read.
    SInt32 m_QualityFlag;
    dynamic_array<ReflectionProbeTargets*> m_Pool;
    dynamic_array<ReflectionProbeUpdateRequest> m_Immediate;
    std::deque<ReflectionProbeUpdateRequest> m_TimeSliced;
    SInt32 m_ProbesCameraObject;
};

// Whether probe render textures get mip levels on the device in use.
bool ProbeTexturesUseMips();

// Made on first use when CreateGlobal has not run.
ReflectionProbes& GetReflectionProbes();
ReflectionProbes* PeekReflectionProbes();

// The blend factor of two candidates (w2 0 without a second one) for the test box.
float ComputeReflectionBlendFactor(int importance1, const AABB& box1, float weight1, int importance2, const AABB& box2,
                                   float weight2, const AABB& testBox, int usage);
// The volume of the two boxes' intersection, at least 1e-5; -1 when they do not intersect.
float ProbeOverlapVolume(const AABB& a, const AABB& b);

// The renderer's probes: its usage 0 or below gives the default data.
void GetRendererReflectionProbes(const BaseRenderer& renderer, const AABB& bounds,
                                 const ReflectionProbeBlendData& defaults, ReflectionProbeBlendData& out);
// Usage 2 reads the probe of its index, usage 1 interpolates at the anchor's position (or the
// bounds' centre), updating the renderer's hint; other usages answer false.
bool GetRendererLightProbeCoefficients(BaseRenderer& renderer, const Vector3f& boundsCenter, SphericalHarmonicsL2& sh);
// The default coefficients unless the flag is set and the query answers.
void GetRendererLightProbeCoefficientsOrDefault(BaseRenderer& renderer, const Vector3f& boundsCenter,
                                                const SphericalHarmonicsL2& defaults, bool useProbes,
                                                SphericalHarmonicsL2& sh);
