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
// No probe component is registered in this engine, so the list stays empty unless code adds
// probes, and every renderer that uses probes receives the default reflection. Render-data indices
// hold until the next rebuild. Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector4.h"

class BaseRenderer;
class Texture;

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

// What the registry reads of a reflection probe; its owner keeps the placement up to date.
struct ReflectionProbe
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

    // A probe joins the list (once) or leaves it; the render data are rebuilt.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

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
    void UpdateProbeRenderData(const ReflectionProbe& probe, int index);

    // The one or two cube probes for the test box, blended; the default data without cube probes
    // or candidates. explicitProbe is a render-data index or -1.
    void SelectAndBlend(const AABB& testBox, int explicitProbe, int explicitImportance, int usage,
                        const ReflectionProbeBlendData& defaults, ReflectionProbeBlendData& out) const;

    const dynamic_array<AABB>& GetCubeBoxes() const { return m_CubeBoxes; }
    const dynamic_array<ReflectionProbeRenderData>& GetCubeRenderData() const { return m_CubeRenderData; }
    const dynamic_array<ReflectionProbeCardFrame>& GetCardFrames() const { return m_CardFrames; }
    const dynamic_array<ReflectionProbeCardRenderData>& GetCardRenderData() const { return m_CardRenderData; }

private:
    void BuildDefaultBlendData();

    SInt32 m_DefaultTexture;
    float m_DefaultIntensity;
    dynamic_array<ReflectionProbe*> m_Probes;
    dynamic_array<AABB> m_CubeBoxes;
    dynamic_array<ReflectionProbeRenderData> m_CubeRenderData;
    dynamic_array<ReflectionProbeCardFrame> m_CardFrames;
    dynamic_array<ReflectionProbeCardRenderData> m_CardRenderData;
    ReflectionProbeBlendData m_DefaultBlendData;
};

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
