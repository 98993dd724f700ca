// The list of live lights, light importance and the usability rules every light consumer shares.
#include "Runtime/Lighting/LightManager.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <cmath>
#include <cstring>

namespace LightManagerDetail
{
// Null until CreateLightManager or the first GetLightManager call, and null again after
// DestroyLightManager; PeekLightManager returns that null as it is.
LightManager* s_LightManager = nullptr;
const float kMinimumIntensity = 0.001F;
const float kMinimumSpotSize = 0.001F;
// Far below the spot bound: a range of 0.0005 passes for a point light and fails for a spot.
const float kMinimumPointRange = 1e-8F;
} // namespace LightManagerDetail

void LightRecord::UpdateDerivedState()
{
    Matrix4x4f::InvertGeneral3D(localToWorld, worldToLocal);
    finalColor = ColorRGBA(color.r * intensity, color.g * intensity, color.b * intensity, 1.0F);
    shColor = finalColor;
    // Degrees to radians of half the cone. A spotAngle of 90 gives a tangent of 1, a cotangent of
    // 1 and a sphere factor of sqrt(3), about 1.73.
    const float halfAngle = spotAngle * 0.5F * 3.14159265358979F / 180.0F;
    const float tangent = std::tan(halfAngle);
    // An angle of 0 has tangent 0; storing 0 avoids the division and makes the sphere factor below
    // fall back to 1.
    spotCotangent = tangent > 0.0F ? 1.0F / tangent : 0.0F;
    // The sphere around the light through the far corners of the cone's bounding pyramid.
    spotSphereFactor = spotCotangent > 0.0F ? std::sqrt(1.0F + 2.0F / (spotCotangent * spotCotangent)) : 1.0F;

    const bool directional = type == kLightDirectional;
    const Vector3f forward = GetForward();
    vertexPosition = directional ? Vector4f(forward, 0.0F) : Vector4f(GetPosition(), 1.0F);
    spotDirection = Vector4f(forward, 0.0F);
    // A range of 10 gives 25 / 100 = 0.25, the header's default; a range of 0 gives 0 instead of a
    // division by zero.
    const float quadratic = range > 0.0F ? 25.0F / (range * range) : 0.0F;
    const SInt32 flag = directional ? 1 : 0;
    float flagBits;
    // Copies the bits rather than converting the value: a directional light stores integer 1, not
    // 1.0F, so a reader has to reinterpret the float as an int32.
    std::memcpy(&flagBits, &flag, sizeof(flagBits));
    rangeParameters = Vector4f(range, quadratic, type == kLightSpot ? spotAngle : 0.0F, flagBits);
}

// --- LightManager ----------------------------------------------------------------------------------

LightManager::LightManager() : m_Head(new LightListLink())
{
    // Linking the sentinel to itself lets insertion and removal run without a special case for an
    // empty list.
    m_Head->previous = m_Head;
    m_Head->next = m_Head;
}

LightManager::~LightManager()
{
    // The lights are not owned: they keep their own links.
    delete m_Head;
}

void LightManager::AddLight(SceneLight& light)
{
    LightListLink& link = light.link;
    // A null next means unlisted. The list is circular, so even the last listed light has a
    // non-null next, pointing at the sentinel.
    if (link.next != nullptr)
        return;
    link.previous = m_Head->previous;
    link.next = m_Head;
    // Must come before the next line, which overwrites m_Head->previous, the only route here to
    // the old tail besides link.previous.
    m_Head->previous->next = &link;
    m_Head->previous = &link;
}

void LightManager::RemoveLight(SceneLight& light)
{
    LightListLink& link = light.link;
    if (link.next == nullptr)
        return;
    link.previous->next = link.next;
    link.next->previous = link.previous;
    // Null links restore the unlisted state, so a repeated removal returns early and the light can
    // be added again. Iterator reads next from the current link, so a loop must step past a light
    // before removing it.
    link.previous = nullptr;
    link.next = nullptr;
}

int LightManager::GetLightCount() const
{
    int count = 0;
    for (LightListLink* link = m_Head->next; link != m_Head; link = link->next)
        ++count;
    return count;
}

SceneLight* LightManager::FindMainLight(bool onlyUsable) const
{
    dynamic_array<SceneLight*> candidates(kMemTempAlloc);
    candidates.reserve(8);
    for (SceneLight& light : *this)
    {
        const LightRecord& record = light.GetRecord();
        if (record.type != kLightDirectional)
            continue;
        // With all layer bits set, the mask test rejects only a light whose cullingMask is 0.
        if (onlyUsable && !IsLightUsable(record, 0xFFFFFFFFU))
            continue;
        // Candidates keep list order, so a tie goes to the light that was added earlier.
        candidates.push_back(&light);
    }
    const int best = FindMostImportantLight(candidates.data(), int(candidates.size()));
    // The index refers to candidates, not to the list. It can be -1 even with candidates present,
    // when all of them are in render mode 2.
    return best >= 0 ? candidates[size_t(best)] : nullptr;
}

LightManager& GetLightManager()
{
    if (LightManagerDetail::s_LightManager == nullptr)
        CreateLightManager();
    return *LightManagerDetail::s_LightManager;
}

LightManager* PeekLightManager()
{
    return LightManagerDetail::s_LightManager;
}

void CreateLightManager()
{
    if (LightManagerDetail::s_LightManager == nullptr)
        LightManagerDetail::s_LightManager = new LightManager();
}

void DestroyLightManager()
{
    delete LightManagerDetail::s_LightManager;
    LightManagerDetail::s_LightManager = nullptr;
}

// --- Rules ---------------------------------------------------------------------------------------

float LightImportanceWithoutShadows(const LightRecord& record)
{
    const ColorRGBA& c = record.color;
    // Uses the authored colour and intensity, not finalColor, so the result is current even before
    // UpdateDerivedState runs.
    return record.intensity * (0.3F * c.r + 0.59F * c.g + 0.11F * c.b);
}

float LightImportance(const LightRecord& record)
{
    const float importance = LightImportanceWithoutShadows(record);
    return record.shadowType != 0 ? importance * 16.0F : importance;
}

bool LightHasValidSize(const LightRecord& record)
{
    using namespace LightManagerDetail;
    switch (record.type)
    {
        case kLightPoint: return record.range >= kMinimumPointRange;
        case kLightSpot: return record.range >= kMinimumSpotSize && record.spotAngle >= kMinimumSpotSize;
        default: return true;
    }
}

bool IsLightUsable(const LightRecord& record, UInt32 layerMask)
{
    if (record.type == kLightBakeOnly)
        return false;
    // The lightmapping mode counts only when baked is set; an unbaked light passes with any mode.
    if (record.baked && record.lightmappingMode != kLightmappingMixed)
        return false;
    if ((record.cullingMask & layerMask) == 0)
        return false;
    if (record.intensity < LightManagerDetail::kMinimumIntensity)
        return false;
    return LightHasValidSize(record);
}

int FindMostImportantLight(SceneLight* const* lights, int count)
{
    // Starting below zero lets a light of importance 0 still be chosen, while the strict
    // comparison below keeps the earlier of two equals.
    float best = -1.0F;
    int bestIndex = -1;
    for (int i = 0; i < count; ++i)
    {
        const LightRecord& record = lights[i]->GetRecord();
        const float importance = LightImportance(record);
        if (importance > best && record.renderMode != kLightRenderNotImportant)
        {
            best = importance;
            bestIndex = i;
        }
    }
    return bestIndex;
}
