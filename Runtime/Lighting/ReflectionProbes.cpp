/*
 * Turns the registered probes into flat per-type arrays and, from a renderer's bounds, picks up to
 * two cube probes with the factor that blends them; it also fetches a renderer's light probe
 * coefficients. Adding or removing a probe, or changing the default reflection, rebuilds the
 * arrays and writes each probe's slot into its renderDataIndex. Selection reads the cube arrays
 * and not the probes, so an edited probe shows up only after UpdateProbeRenderData or a rebuild.
 * Renderers enter through GetRendererReflectionProbes, which hands back the caller's defaults when
 * probes are off, no registry exists or no box overlaps.
 */
#include "Runtime/Lighting/ReflectionProbes.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/Texture.h"
#include "Runtime/Textures/PixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ReflectionProbesDetail
{
ReflectionProbes* s_Registry = nullptr;

// ID 0 means no texture and skips the lookup. Callers must expect null for other IDs too, and they
// test for it.
const Texture* ResolveTexture(SInt32 instanceID)
{
    return instanceID != 0 ? PPtr<Texture>::FromInstanceID(instanceID).Dereference() : nullptr;
}

// Returns 0 when there is no texture; UpdateProbeRenderData takes that as the sign to use a black
// one.
UInt32 TextureIDOf(SInt32 instanceID)
{
    const Texture* texture = ResolveTexture(instanceID);
    return texture != nullptr ? UInt32(texture->GetTextureID()) : 0U;
}

// m_Extent holds half sizes, hence the factor 2 * 2 * 2. Extents of 1, 2 and 3 give 48.
float Volume(const AABB& box)
{
    return 8.0F * box.m_Extent.x * box.m_Extent.y * box.m_Extent.z;
}

// Shared faces count as inside, so two identical boxes contain each other.
bool Contains(const AABB& outer, const AABB& inner)
{
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    return innerMin.x >= outerMin.x && innerMin.y >= outerMin.y && innerMin.z >= outerMin.z &&
           innerMax.x <= outerMax.x && innerMax.y <= outerMax.y && innerMax.z <= outerMax.z;
}

// One cube probe in the running for a test box. The index addresses both m_CubeBoxes and
// m_CubeRenderData, which are filled in step; the weight is the overlap volume, or 1 for an
// explicitly chosen probe.
struct Candidate
{
    int index;
    float weight;
    int importance;
};

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace ReflectionProbesDetail

// Clears the raw bytes, so the type must stay free of members that zeroed memory would break, such
// as ones with virtual functions or owned storage.
void ReflectionProbeBlendData::Reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Without a texture the intensity plays no part. The linear path needs both a linear project
// colour space and a texture with a nonzero stored colour space.
Vector4f ComputeProbeDecodeValues(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return ComputeHDRDecodeVector(0, false);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace && texture->GetStoredColorSpace() != 0;
    return ComputeHDRDecodeVectorScaled(texture->GetLightmapFormat(), linear, intensity);
}

// A realtime probe answers the black cube until its texture is marked valid, so having a texture
// ID is not enough to show it. An unknown mode is logged and gives 0.
SInt32 ReflectionProbeData::GetTexture() const
{
    switch (mode)
    {
        case kReflectionProbeBaked: return bakedTexture;
        case kReflectionProbeRealtime:
        {
            if (realtimeTexture != 0 && realtimeTextureValid)
                return realtimeTexture;
            const Texture* black = GetBlackCubeTexture();
            return black != nullptr ? black->GetInstanceID() : 0;
        }
        case kReflectionProbeCustom: return customTexture;
        default: ErrorString(FormatString("Unknown probe mode: %d", mode)); return 0;
    }
}

// Goes through GetTexture() so that the values match the texture really shown: a realtime probe
// still waiting for its first result is decoded as the black cube.
Vector4f ReflectionProbeData::GetDecodeValues() const
{
    return ComputeProbeDecodeValues(ReflectionProbesDetail::ResolveTexture(GetTexture()), intensity);
}

// The offset is added along the world axes, without the probe's rotation. fabs keeps the extents
// positive for negative sizes: a size of (-4, 2, 2) gives extents (2, 1, 1), where a negative one
// would put the minimum above the maximum.
AABB ReflectionProbeData::GetBox() const
{
    const Vector3f half = boxSize * 0.5F;
    return AABB(GetPosition() + boxOffset, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
}

ReflectionProbes& GetReflectionProbes()
{
    if (ReflectionProbesDetail::s_Registry == nullptr)
        ReflectionProbes::CreateGlobal();
    return *ReflectionProbesDetail::s_Registry;
}

// Never creates the registry, so the result is null before first use and after DestroyGlobal().
ReflectionProbes* PeekReflectionProbes()
{
    return ReflectionProbesDetail::s_Registry;
}

void ReflectionProbes::CreateGlobal()
{
    if (ReflectionProbesDetail::s_Registry == nullptr)
        ReflectionProbesDetail::s_Registry = ORVEX_NEW(ReflectionProbes, kMemRenderer)();
}

// Clearing the pointer lets a later GetReflectionProbes() build a fresh registry and makes a
// second call harmless.
void ReflectionProbes::DestroyGlobal()
{
    if (ReflectionProbesDetail::s_Registry != nullptr)
        ORVEX_DELETE(ReflectionProbesDetail::s_Registry, kMemRenderer);
    ReflectionProbesDetail::s_Registry = nullptr;
}

// The default blend data is built here as well, so it is usable before a probe is added. With
// texture 0 it refers to the black cube.
ReflectionProbes::ReflectionProbes()
    : m_DefaultTexture(0), m_DefaultIntensity(1.0F), m_Probes(kMemDynamicArray), m_CubeBoxes(kMemDynamicArray),
      m_CubeRenderData(kMemDynamicArray), m_CardFrames(kMemDynamicArray), m_CardRenderData(kMemDynamicArray),
      m_QualityFlag(-1), m_Pool(kMemDynamicArray), m_Immediate(kMemDynamicArray), m_ProbesCameraObject(0)
{
    m_DefaultBlendData.Reset();
    BuildDefaultBlendData();
}

ReflectionProbes::~ReflectionProbes()
{
    ReleaseRenderResources();
}

// Can run more than once: it leaves the pool empty and the camera ID at 0, so the destructor has
// nothing left to do after an explicit call.
void ReflectionProbes::ReleaseRenderResources()
{
    for (ReflectionProbeTargets* entry : m_Pool)
    {
        // Engine clean-up may have destroyed the textures already: they are looked up by ID.
        for (SInt32 textureID : entry->textureIDs)
        {
            if (Object* texture = textureID != 0 ? Object::IDToPointer(textureID) : nullptr)
                DestroySingleObject(texture);
        }
        ORVEX_DELETE(entry, kMemRenderer);
    }
    m_Pool.clear();
    if (Object* object = m_ProbesCameraObject != 0 ? Object::IDToPointer(m_ProbesCameraObject) : nullptr)
    {
        Orvex::GameObject& gameObject = *static_cast<Orvex::GameObject*>(object);
        // Components are taken from the end. Each pointer is fetched before its slot is removed,
        // and the component is destroyed only once the object no longer lists it.
        while (gameObject.GetComponentCount() > 0)
        {
            Orvex::Component* component = gameObject.GetComponentPtrAtIndex(gameObject.GetComponentCount() - 1);
            gameObject.RemoveComponentAtIndex(gameObject.GetComponentCount() - 1);
            DestroySingleObject(component);
        }
        DestroySingleObject(&gameObject);
    }
    m_ProbesCameraObject = 0;
}

// Stores the address and not a copy, so the probe must stay where it is until RemoveProbe().
// Adding it twice leaves one entry but still refreshes the render data.
void ReflectionProbes::AddProbe(ReflectionProbeData& probe)
{
    if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end())
        m_Probes.push_back(&probe);
    RebuildRenderData();
}

void ReflectionProbes::RemoveProbe(ReflectionProbeData& probe)
{
    auto found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (found != m_Probes.end())
        m_Probes.erase(found);
    // -1 marks a probe without render data; UpdateProbeRenderData and GetRendererReflectionProbes
    // both check for it.
    probe.renderDataIndex = -1;
    // A probe that leaves (or is destroyed) takes its waiting requests and its targets with it.
    auto ofProbe = [&](const ReflectionProbeUpdateRequest& request) { return request.probe == &probe; };
    // Requests hold the probe's address, so one left behind would dangle once the probe is
    // destroyed. The requests of other probes keep their order.
    m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(), ofProbe), m_Immediate.end());
    m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(), ofProbe), m_TimeSliced.end());
    // The targets stay in the pool, marked free for another probe, and are not deleted here.
    if (probe.pooledTargets != nullptr)
        probe.pooledTargets->free = true;
    probe.pooledTargets = nullptr;
    probe.updatePending = false;
    // Later probes move down a slot: when the first of three cube probes leaves, the others go
    // from 1 and 2 to 0 and 1, and their stored indices must follow.
    RebuildRenderData();
}

// The default record caches the texture ID and decode values, so storing the new settings alone
// would not change what renderers get.
void ReflectionProbes::SetDefaultReflection(SInt32 textureInstanceID, float intensity)
{
    m_DefaultTexture = textureInstanceID;
    m_DefaultIntensity = intensity;
    RebuildRenderData();
}

// Unlike a plain getter, this falls back to the black cube when the stored ID no longer resolves
// to a texture.
SInt32 ReflectionProbes::GetDefaultReflectionTexture() const
{
    if (ReflectionProbesDetail::ResolveTexture(m_DefaultTexture) != nullptr)
        return m_DefaultTexture;
    const Texture* black = GetBlackCubeTexture();
    return black != nullptr ? black->GetInstanceID() : 0;
}

Vector4f ReflectionProbes::GetDefaultReflectionDecodeValues() const
{
    return ComputeProbeDecodeValues(ReflectionProbesDetail::ResolveTexture(m_DefaultTexture), m_DefaultIntensity);
}

// The infinite box has no edge to leave, and both records are the same, so the blend factor has no
// visible effect. Box projection is off, which also keeps SelectAndBlend from doing arithmetic on
// the infinite extents.
void ReflectionProbes::BuildDefaultBlendData()
{
    const float infinity = std::numeric_limits<float>::infinity();
    const Texture* texture = ReflectionProbesDetail::ResolveTexture(m_DefaultTexture);
    ReflectionProbeBlendRecord record;
    record.box = AABB(Vector3f::zero, Vector3f(infinity, infinity, infinity));
    record.textureID = texture != nullptr ? UInt32(texture->GetTextureID()) : UInt32(GetBlackCubeTextureID());
    record.decode = GetDefaultReflectionDecodeValues();
    record.position = Vector3f::zero;
    record.boxProjection = 0.0F;
    m_DefaultBlendData.probes[0] = record;
    m_DefaultBlendData.probes[1] = record;
    m_DefaultBlendData.blendFactor = 0.0F;
}

void ReflectionProbes::RebuildRenderData()
{
    BuildDefaultBlendData();
    m_CubeBoxes.clear();
    m_CubeRenderData.clear();
    m_CardFrames.clear();
    m_CardRenderData.clear();
    // The total probe count is an upper bound for each type, so the push_back calls below do not
    // reallocate.
    m_CubeBoxes.reserve(m_Probes.size());
    m_CubeRenderData.reserve(m_Probes.size());
    m_CardFrames.reserve(m_Probes.size());
    m_CardRenderData.reserve(m_Probes.size());
    for (ReflectionProbeData* probe : m_Probes)
    {
        // Slots are counted per type: a cube, a card and another cube get 0, 0 and 1. An index
        // therefore means something only together with the probe's type.
        int index = 0;
        if (probe->type == kReflectionProbeCard)
        {
            index = int(m_CardFrames.size());
            // An empty entry goes in first, because UpdateProbeRenderData writes only to slots
            // that already exist.
            m_CardFrames.push_back(ReflectionProbeCardFrame());
            m_CardRenderData.push_back(ReflectionProbeCardRenderData());
        }
        else if (probe->type == kReflectionProbeCube)
        {
            index = int(m_CubeBoxes.size());
            m_CubeBoxes.push_back(AABB());
            m_CubeRenderData.push_back(ReflectionProbeRenderData());
        }
        probe->renderDataIndex = index;
        UpdateProbeRenderData(*probe, index);
    }
}

// Refreshes one slot in place and leaves the array sizes alone. A negative index, or one past the
// end for the probe's type, is ignored.
void ReflectionProbes::UpdateProbeRenderData(const ReflectionProbeData& probe, int index)
{
    if (index < 0)
        return;
    const UInt32 textureID = ReflectionProbesDetail::TextureIDOf(probe.GetTexture());
    if (probe.type == kReflectionProbeCube && size_t(index) < m_CubeBoxes.size())
    {
        m_CubeBoxes[index] = probe.GetBox();
        ReflectionProbeRenderData& data = m_CubeRenderData[index];
        data.textureID = textureID != 0 ? textureID : UInt32(GetBlackCubeTextureID());
        data.decode = probe.GetDecodeValues();
        data.position = probe.GetPosition();
        data.boxProjection = probe.boxProjection ? 1.0F : 0.0F;
        data.importance = probe.importance;
    }
    else if (probe.type == kReflectionProbeCard && size_t(index) < m_CardFrames.size())
    {
        const Matrix4x4f& m = probe.localToWorld;
        m_CardFrames[index] = ReflectionProbeCardFrame{m.GetPosition(), m.GetAxisZ()};
        ReflectionProbeCardRenderData& data = m_CardRenderData[index];
        // The floor of 0.01 keeps a card scaled to zero from dividing by zero; a scale of 4
        // divides by 4.
        data.tangent = m.GetAxisX() / std::max(0.01F, probe.lossyScale.x);
        data.bitangent = m.GetAxisY() / std::max(0.01F, probe.lossyScale.y);
        data.textureID = textureID != 0 ? textureID : UInt32(GetBlackTextureID());
        data.decode = probe.GetDecodeValues();
    }
}

// Returns -1 for separate boxes and at least 1e-5 for boxes that meet, even if they share just a
// face. Boxes spanning 0 to 2 and 1 to 3 on x, and both 0 to 2 on y and z, give 1 * 2 * 2 = 4.
float ProbeOverlapVolume(const AABB& a, const AABB& b)
{
    const Vector3f low = Vector3f(std::max(a.GetMin().x, b.GetMin().x), std::max(a.GetMin().y, b.GetMin().y),
                                  std::max(a.GetMin().z, b.GetMin().z));
    const Vector3f high = Vector3f(std::min(a.GetMax().x, b.GetMax().x), std::min(a.GetMax().y, b.GetMax().y),
                                   std::min(a.GetMax().z, b.GetMax().z));
    // Written as a negated test so that a NaN in either corner counts as no overlap.
    if (!(low.x <= high.x && low.y <= high.y && low.z <= high.z))
        return -1.0F;
    return std::max(1e-5F, (high.x - low.x) * (high.y - low.y) * (high.z - low.z));
}

// The result is the first probe's share. With a test volume of 8, a more important first probe
// that overlaps by 2 gets 2 / 8 = 0.25, and the second fills the rest.
float ComputeReflectionBlendFactor(int importance1, const AABB& box1, float weight1, int importance2, const AABB& box2,
                                   float weight2, const AABB& testBox, int usage)
{
    // The floor keeps a flat test box, whose volume is 0, from causing a division by zero.
    const float volume = std::max(1e-5F, ReflectionProbesDetail::Volume(testBox));
    // No second probe. Usage 2 lets the default reflection show where the first probe does not
    // reach; the other usages give the first probe everything.
    if (!(weight2 > 0.0F))
        return usage == 2 ? std::clamp(weight1 / volume, 0.0F, 1.0F) : 1.0F;
    if (importance1 > importance2)
        return weight1 / volume;
    // SelectAndBlend sorts by falling importance, so its sorted candidates do not come this way;
    // the branch serves callers that pass the pair in another order.
    if (importance2 > importance1)
        return 1.0F - weight2 / volume;
    // At equal importance the inner box counts as the more specific one and is weighted by its
    // coverage. Identical boxes also end here, because this test comes first.
    if (ReflectionProbesDetail::Contains(box2, box1))
        return weight1 / volume;
    if (ReflectionProbesDetail::Contains(box1, box2))
        return 1.0F - weight2 / volume;
    // Partly overlapping equals share by weight: 6 and 2 give 0.75. The divisor cannot be zero
    // with non-negative weights, since weight2 is above zero by now.
    return weight1 / (weight1 + weight2);
}

// Fills out with the two best cube probes for the box. defaults and out must be different objects,
// because out is cleared before defaults is read for a missing second probe.
void ReflectionProbes::SelectAndBlend(const AABB& testBox, int explicitProbe, int explicitImportance, int usage,
                                      const ReflectionProbeBlendData& defaults, ReflectionProbeBlendData& out) const
{
    using ReflectionProbesDetail::Candidate;
    if (m_CubeBoxes.empty())
    {
        out = defaults;
        return;
    }
    dynamic_array<Candidate> candidates(kMemTempAlloc);
    if (explicitProbe >= 0 && size_t(explicitProbe) < m_CubeBoxes.size())
    {
        candidates.push_back(Candidate{explicitProbe, 1.0F, explicitImportance});
        // Usage 3 skips the factor computation below and gives the explicit probe the full share,
        // whatever it overlaps.
        usage = 3;
    }
    else
    {
        candidates.reserve(m_CubeBoxes.size());
        for (size_t i = 0; i < m_CubeBoxes.size(); ++i)
        {
            const float weight = ProbeOverlapVolume(m_CubeBoxes[i], testBox);
            // Separate boxes return -1 and drop out here; a probe that merely touches the box
            // stays in with a tiny weight.
            if (weight >= 0.0F)
                candidates.push_back(Candidate{int(i), weight, m_CubeRenderData[i].importance});
        }
        const Vector3f center = testBox.m_Center;
        std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
            // Importance outranks overlap: a probe of importance 2 that touches the box sorts
            // ahead of one of importance 1 that fills it.
            if (a.importance != b.importance)
                return a.importance > b.importance;
            const float difference = a.weight - b.weight;
            if (difference * difference > 1e-5F)
                return a.weight > b.weight;
            // When importance and overlap do not decide, the probe whose centre is nearer to the
            // test box goes first. Squared distances give the same order without a root.
            return ReflectionProbesDetail::SquaredDistance(m_CubeBoxes[a.index].m_Center, center) <
                   ReflectionProbesDetail::SquaredDistance(m_CubeBoxes[b.index].m_Center, center);
        });
    }
    if (candidates.empty())
    {
        out = defaults;
        return;
    }

    out.Reset();
    for (int k = 0; k < 2; ++k)
    {
        if (size_t(k) >= candidates.size())
        {
            // With one candidate the second record is the default reflection, which is what a
            // factor below 1 blends towards.
            out.probes[k] = defaults.probes[1];
            continue;
        }
        const int index = candidates[k].index;
        const ReflectionProbeRenderData& data = m_CubeRenderData[index];
        out.probes[k] = ReflectionProbeBlendRecord{m_CubeBoxes[index], data.textureID, data.decode, data.position,
                                                   data.boxProjection};
    }
    if (usage == 3)
        out.blendFactor = 1.0F;
    else
    {
        // The zero weight for a missing second probe makes ComputeReflectionBlendFactor return
        // early, so the empty box is never examined.
        const bool second = candidates.size() > 1;
        out.blendFactor = ComputeReflectionBlendFactor(candidates[0].importance, m_CubeBoxes[candidates[0].index],
                                                       candidates[0].weight, second ? candidates[1].importance : 0,
                                                       second ? m_CubeBoxes[candidates[1].index] : AABB(),
                                                       second ? candidates[1].weight : 0.0F, testBox, usage);
    }
    // Box-projected records are enlarged to take in the whole test box: 0 to 4 and 3 to 6 on an
    // axis become 0 to 6, centre 3 and extent 3. This comes after the blend factor, which needs
    // the original boxes, and changes only the copies in out.
    for (ReflectionProbeBlendRecord& record : out.probes)
    {
        if (!(record.boxProjection > 0.0F))
            continue;
        const Vector3f low(std::min(record.box.GetMin().x, testBox.GetMin().x),
                           std::min(record.box.GetMin().y, testBox.GetMin().y),
                           std::min(record.box.GetMin().z, testBox.GetMin().z));
        const Vector3f high(std::max(record.box.GetMax().x, testBox.GetMax().x),
                            std::max(record.box.GetMax().y, testBox.GetMax().y),
                            std::max(record.box.GetMax().z, testBox.GetMax().z));
        record.box = AABB((low + high) * 0.5F, (high - low) * 0.5F);
    }
}

void GetRendererReflectionProbes(const BaseRenderer& renderer, const AABB& bounds,
                                 const ReflectionProbeBlendData& defaults, ReflectionProbeBlendData& out)
{
    // A usage of 0 or less means no probes. Peeking avoids creating a registry just to find it
    // empty.
    const int usage = renderer.GetReflectionProbeUsage();
    const ReflectionProbes* registry = PeekReflectionProbes();
    if (usage <= 0 || registry == nullptr)
    {
        out = defaults;
        return;
    }
    // A cube probe with render data on the anchor's object is the renderer's only probe; any other
    // anchor only moves the test box to its position.
    AABB testBox = bounds;
    int explicitProbe = -1;
    int explicitImportance = 1;
    if (const Transform* anchor = renderer.GetProbeAnchor().Dereference())
    {
        const Orvex::GameObject* anchorObject = anchor->GetGameObjectPtr();
        const ReflectionProbe* component =
            anchorObject != nullptr ? anchorObject->QueryComponent<ReflectionProbe>() : nullptr;
        // The stored index is checked against the current array before use; a probe that is not
        // registered has -1 and serves as an ordinary anchor.
        if (component != nullptr && component->GetData().type == kReflectionProbeCube &&
            component->GetData().renderDataIndex >= 0 &&
            component->GetData().renderDataIndex < int(registry->GetCubeRenderData().size()))
        {
            explicitProbe = component->GetData().renderDataIndex;
            explicitImportance = component->GetData().importance;
        }
        else
            testBox.m_Center = anchor->GetPosition();
    }
    registry->SelectAndBlend(testBox, explicitProbe, explicitImportance, usage, defaults, out);
}

// Returns false and leaves sh untouched when there are no settings or the usage is neither 1 nor
// 2. Usage 2 reads by the stored hint alone, ignoring position and anchor; usage 1 interpolates at
// a position.
bool GetRendererLightProbeCoefficients(BaseRenderer& renderer, const Vector3f& boundsCenter, SphericalHarmonicsL2& sh)
{
    const LightmapSettings* settings = PeekLightmapSettings();
    const int usage = renderer.GetLightProbeUsage();
    if (settings == nullptr || (usage != 1 && usage != 2))
        return false;
    if (usage == 2)
    {
        settings->GetLightProbeCoefficients(renderer.GetLightProbeHint(), sh);
        return true;
    }
    // The anchor, when there is one, replaces the bounds centre, so renderers that share an anchor
    // are lit from the same point.
    Vector3f position = boundsCenter;
    if (const Transform* anchor = renderer.GetProbeAnchor().Dereference())
        position = anchor->GetPosition();
    int hint = renderer.GetLightProbeHint();
    settings->InterpolateLightProbes(position, hint, sh);
    // The hint is written back for the renderer's next lookup to start from, which is why the
    // renderer cannot be const.
    renderer.SetLightProbeHint(hint);
    return true;
}

void GetRendererLightProbeCoefficientsOrDefault(BaseRenderer& renderer, const Vector3f& boundsCenter,
                                                const SphericalHarmonicsL2& defaults, bool useProbes,
                                                SphericalHarmonicsL2& sh)
{
    // With useProbes false the lookup is skipped altogether, so the renderer's hint stays as it
    // was. In both failing cases sh receives the defaults.
    if (!useProbes || !GetRendererLightProbeCoefficients(renderer, boundsCenter, sh))
        sh = defaults;
}
