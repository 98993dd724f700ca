/*
 * Keeps a reflection probe's authored settings and mirrors them into the plain record that the
 * registry reads by address. Data flows one way: a setter, a load or a transform change alters the
 * component, then UpdateData copies all settings into the record and, if the probe is listed, has
 * the registry rebuild its render data. Being added to the manager lists the record, and removal
 * or destruction takes it out again. The realtime texture's ID lives only in the record and is not
 * touched by the copy.
 */
#include "Runtime/Lighting/ReflectionProbe.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>

ORVEX_IMPLEMENT_CLASS(ReflectionProbe, ReflectionProbe, &ReflectionProbe::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(ReflectionProbe)

namespace ReflectionProbeDetail
{
// Both limits are powers of two, so doubling from the lower one lands exactly on the upper one.
const int kMinResolution = 16;
const int kMaxResolution = 2048;
} // namespace ReflectionProbeDetail

void ReflectionProbe::InitializeClass()
{
    // The handler is static and gets a plain Object; its cast to ReflectionProbe holds because it
    // is registered for this class.
    RegisterMessageHandler(ClassID(ReflectionProbe), kOnTransformChanged, &ReflectionProbe::OnTransformChangedMessage,
                           kIntMessageParameter);
}

void ReflectionProbe::OnTransformChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<ReflectionProbe*>(receiver)->UpdateData();
}

ReflectionProbe::ReflectionProbe(MemoryLabel label) : Behaviour(label)
{
    RestoreDefaults();
    // A plain copy is enough here: a probe under construction is not in the registry, so there is
    // nothing to rebuild.
    CopyToData();
}

ReflectionProbe::~ReflectionProbe()
{
    // The record is a member of this object, so a pointer left in the registry's list would
    // dangle. Peek may give null, and then there is no list to leave.
    if (ReflectionProbes* registry = PeekReflectionProbes())
        registry->RemoveProbe(m_Data);
    // The realtime render belongs to the probe.
    if (m_Data.realtimeTexture != 0)
    {
        // The ID may no longer resolve if the texture is already gone; then only the ID is
        // cleared.
        if (RenderTexture* own = PPtr<RenderTexture>::FromInstanceID(m_Data.realtimeTexture).Dereference())
            DestroySingleObject(own);
        m_Data.realtimeTexture = 0;
    }
}

void ReflectionProbe::RestoreDefaults()
{
    // The values come from a fresh record's own initialisers, so the defaults are defined in one
    // place. Only members change here; the caller has to refresh m_Data afterwards.
    const ReflectionProbeData defaults;
    m_Type = defaults.type;
    m_Mode = defaults.mode;
    m_RefreshMode = defaults.refreshMode;
    m_TimeSlicingMode = defaults.timeSlicingMode;
    m_Resolution = defaults.resolution;
    m_Importance = defaults.importance;
    m_BoxSize = defaults.boxSize;
    m_BoxOffset = defaults.boxOffset;
    m_NearClip = defaults.nearClip;
    m_FarClip = defaults.farClip;
    m_ShadowDistance = defaults.shadowDistance;
    m_CullingMask.bits = defaults.cullingMask;
    m_ClearFlags = defaults.clearFlags;
    m_BackGroundColor = defaults.backgroundColor;
    m_BakedTexture = PPtr<Texture>();
    m_CustomTexture = PPtr<Texture>();
    m_IntensityMultiplier = defaults.intensity;
    m_HDR = defaults.hdr;
    m_BoxProjection = defaults.boxProjection;
    m_UseOcclusionCulling = defaults.occlusionCulling;
}

void ReflectionProbe::InitializeDefaults()
{
    Super::InitializeDefaults();
    RestoreDefaults();
    UpdateData();
}

void ReflectionProbe::Reset()
{
    Super::Reset();
    RestoreDefaults();
    UpdateData();
}

// Clamps the members but does not refresh the record, so a caller that changes a listed probe must
// follow it with UpdateData.
void ReflectionProbe::CheckConsistency()
{
    using namespace ReflectionProbeDetail;
    Super::CheckConsistency();
    // The resolution sizes render textures: a power of two within the device's reach.
    int resolution = kMinResolution;
    // Rounds up to the next power of two: 100 becomes 128, 128 stays, zero or less gives 16, and
    // 5000 stops at 2048.
    while (resolution < m_Resolution && resolution < kMaxResolution)
        resolution *= 2;
    m_Resolution = resolution;
    m_NearClip = std::max(m_NearClip, 0.01F);
    // Uses the near plane just clamped, so the order matters: near 0 and far 0 become 0.01 and
    // 0.02.
    m_FarClip = std::max(m_FarClip, m_NearClip + 0.01F);
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0F);
    m_IntensityMultiplier = std::max(m_IntensityMultiplier, 0.0F);
    m_BoxSize = Vector3f(std::abs(m_BoxSize.x), std::abs(m_BoxSize.y), std::abs(m_BoxSize.z));
}

void ReflectionProbe::PostLoad(int mode)
{
    UpdateData();
    Super::PostLoad(mode);
}

// Looks for the record's address, not for equal contents, by a linear search of the list.
bool ReflectionProbe::IsListed() const
{
    const ReflectionProbes* registry = PeekReflectionProbes();
    if (registry == nullptr)
        return false;
    const dynamic_array<ReflectionProbeData*>& probes = registry->GetProbes();
    return std::find(probes.begin(), probes.end(), &m_Data) != probes.end();
}

void ReflectionProbe::AddToManager()
{
    // The copy comes first so that the registry never receives a record with stale settings.
    CopyToData();
    GetReflectionProbes().AddProbe(m_Data);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* registry = PeekReflectionProbes())
        registry->RemoveProbe(m_Data);
}

void ReflectionProbe::CopyToData()
{
    ReflectionProbeData& data = m_Data;
    data.type = m_Type;
    data.mode = m_Mode;
    data.refreshMode = m_RefreshMode;
    data.timeSlicingMode = m_TimeSlicingMode;
    data.resolution = m_Resolution;
    data.importance = m_Importance;
    data.boxSize = m_BoxSize;
    data.boxOffset = m_BoxOffset;
    data.nearClip = m_NearClip;
    data.farClip = m_FarClip;
    data.shadowDistance = m_ShadowDistance;
    data.cullingMask = m_CullingMask.bits;
    data.clearFlags = m_ClearFlags;
    // Alpha is forced to 1, whatever the authored colour holds.
    data.backgroundColor = ColorRGBA(m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, 1.0F);
    data.bakedTexture = m_BakedTexture.GetInstanceID();
    data.customTexture = m_CustomTexture.GetInstanceID();
    data.intensity = m_IntensityMultiplier;
    data.hdr = m_HDR;
    data.boxProjection = m_BoxProjection;
    data.occlusionCulling = m_UseOcclusionCulling;
    // Without a game object or a transform, the record keeps the place it had before.
    if (const Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        if (const Transform* transform = gameObject->QueryTransform())
        {
            // The matrix holds position and rotation only; the scale travels separately in
            // lossyScale.
            data.localToWorld.SetTR(transform->GetPosition(), transform->GetRotation());
            data.lossyScale = transform->GetLossyScale();
        }
    }
}

// The copy must precede the rebuild, which works from the records. An unlisted probe skips the
// rebuild, and AddToManager copies again when it joins.
void ReflectionProbe::UpdateData()
{
    CopyToData();
    if (IsListed())
        GetReflectionProbes().RebuildRenderData();
}

void ReflectionProbe::SetType(int type)
{
    m_Type = type;
    UpdateData();
}

void ReflectionProbe::SetMode(int mode)
{
    m_Mode = mode;
    UpdateData();
}

void ReflectionProbe::SetRefreshMode(int mode)
{
    m_RefreshMode = mode;
    UpdateData();
}

void ReflectionProbe::SetTimeSlicingMode(int mode)
{
    m_TimeSlicingMode = mode;
    UpdateData();
}

void ReflectionProbe::SetResolution(int resolution)
{
    m_Resolution = resolution;
    // Runs all the clamps, not just the one for the resolution: 300 is stored as 512.
    CheckConsistency();
    UpdateData();
}

void ReflectionProbe::SetImportance(int importance)
{
    m_Importance = importance;
    UpdateData();
}

void ReflectionProbe::SetBox(const Vector3f& size, const Vector3f& offset)
{
    // Same rule as in CheckConsistency: a size of (-2, 3, 4) is stored as (2, 3, 4). The offset
    // keeps its signs.
    m_BoxSize = Vector3f(std::abs(size.x), std::abs(size.y), std::abs(size.z));
    m_BoxOffset = offset;
    UpdateData();
}

void ReflectionProbe::SetIntensity(float intensity)
{
    m_IntensityMultiplier = std::max(intensity, 0.0F);
    UpdateData();
}

void ReflectionProbe::SetBoxProjection(bool on)
{
    m_BoxProjection = on;
    UpdateData();
}

void ReflectionProbe::SetBakedTexture(Texture* texture)
{
    // Only a reference is kept. The destructor destroys the realtime texture alone, so baked and
    // custom textures stay with their owners.
    m_BakedTexture = PPtr<Texture>(texture);
    UpdateData();
}

void ReflectionProbe::SetCustomTexture(Texture* texture)
{
    m_CustomTexture = PPtr<Texture>(texture);
    UpdateData();
}
