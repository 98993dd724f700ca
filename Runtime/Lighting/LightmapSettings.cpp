/*
 * Holds the lightmaps of all loaded scenes in one list, with a range per scene that says which
 * entries came from it, and lets renderers refer to them by index. An additive load finds the new
 * scene's own settings in the load queue, moves its renderers' indices past the existing entries
 * and appends its data; an unload cuts the scene's range out and moves later indices back down.
 * The texture ID cache runs parallel to the lightmap list, so whatever changes the list must
 * rebuild the cache. Static lightmaps and the atlases of the Enlighten systems are counted
 * separately and have their own offsets and shifts.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseClasses/ClassIDs.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/Textures/PixelAccess.h"

#include <cstring>

ORVEX_IMPLEMENT_CLASS(LightmapSettings, LightmapSettings, &LightmapSettings::InitializeClass, nullptr,
                      &LightmapSettings::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(LightmapSettings)

namespace LightmapSettingsDetail
{
const int kLinearColorSpace = 1;

// Adding as unsigned lets a negative delta wrap and still come out right after the cut to 16 bits:
// index 7 with delta -3 gives 7 + 0xFFFFFFFD, which wraps to 4. Callers keep marker values from
// kUnshiftedIndex up away from here.
UInt16 ShiftIndex(UInt16 index, int delta)
{
    return UInt16(UInt32(index) + UInt32(delta));
}

// The loaded scene's own manager: the first manager of the scene that is lightmap settings.
LightmapSettings* FindLoadedLightmapSettings(const PostLoadQueue& loaded)
{
    for (const PostLoadQueue::Entry& entry : loaded.GetBucketEntries(PostLoadQueue::kManagerBucket))
    {
        // An entry may no longer resolve to an object, and the bucket holds other managers too, so
        // both are checked before the cast.
        Object* object = PPtr<Object>::FromInstanceID(entry.instanceID).Dereference();
        if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), ClassID(LightmapSettings)))
            return static_cast<LightmapSettings*>(object);
    }
    return nullptr;
}

// The additive load modes (the scene layer's 1 and 5): the mode with bit 2 cleared is 1.
bool IsAdditiveLoad(int loadMode)
{
    return (loadMode & ~4) == 1;
}
} // namespace LightmapSettingsDetail

// The black fallback gives a cache entry a texture to bind even when one of its two lightmaps is
// missing.
UInt32 GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? UInt32(texture->GetTextureID()) : UInt32(GetBlackTextureID());
}

// Returns a reference, so the manager must exist by now. Code that can run without one, such as
// the scene callbacks, uses PeekLightmapSettings and tests for null.
LightmapSettings& GetLightmapSettings()
{
    return *static_cast<LightmapSettings*>(GetManagerFromTable(LightmapSettings::kManagerTableSlot));
}

LightmapSettings* PeekLightmapSettings()
{
    return static_cast<LightmapSettings*>(PeekManagerTable(LightmapSettings::kManagerTableSlot));
}

// The callbacks are static and registered once for the class, not per instance. They look up the
// current manager when they run, so they stay valid when the manager is replaced.
void LightmapSettings::InitializeClass()
{
    GetGlobalCallbacks().afterScenePostLoad.Register(&LightmapSettings::SceneLoadedCallback);
    GetGlobalCallbacks().didUnloadScene.Register(&LightmapSettings::SceneUnloadedCallback);
}

void LightmapSettings::CleanupClass()
{
    GetGlobalCallbacks().afterScenePostLoad.Unregister(&LightmapSettings::SceneLoadedCallback);
    GetGlobalCallbacks().didUnloadScene.Unregister(&LightmapSettings::SceneUnloadedCallback);
}

LightmapSettings::LightmapSettings(MemoryLabel label)
    : LevelGameManager(label), m_LightmapTextureCache(kMemDynamicArray),
      m_DynamicLightmapTextureCache(kMemDynamicArray), m_Lightmaps(kMemDynamicArray), m_LightmapRanges(kMemDynamicArray)
{
    RestoreDefaults();
}

LightmapSettings::~LightmapSettings() = default;

// Resets only the plain settings. The lightmaps, their scene ranges and the light probes are left
// as they are, so Reset does not drop them either.
void LightmapSettings::RestoreDefaults()
{
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    RestoreDefaults();
}

void LightmapSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RebuildLightmapTextureCache();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Dereference();
}

// A probe asset with no probes counts as none, which keeps an additively loaded scene with an
// empty asset from replacing the current probes.
bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

// Asks for cells and not for probes, since the two counts are separate and an asset may have
// probes without cells to interpolate in.
bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetCellCount() > 0;
}

void LightmapSettings::InterpolateLightProbes(const Vector3f& position, int& cellHint,
                                              SphericalHarmonicsL2& result) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
    {
        // Without probes the result is still written, as zero, and the caller's cell hint stays
        // untouched.
        result.SetZero();
        return;
    }
    // The weights and the hull parameter are by-products that InterpolateAt needs room for;
    // callers get only the result and the updated hint.
    float weights[4];
    float hullParameter = 0.0F;
    probes->InterpolateAt(position, m_GISettings.m_IndirectOutputScale, cellHint, weights, hullParameter, result);
}

void LightmapSettings::GetLightProbeCoefficients(int probeIndex, SphericalHarmonicsL2& result) const
{
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
    {
        result.SetZero();
        return;
    }
    probes->GetProbeCoefficients(probeIndex, m_GISettings.m_IndirectOutputScale, result);
}

void LightmapSettings::SetLightmaps(const LightmapData* lightmaps, size_t count)
{
    m_Lightmaps.assign(lightmaps, lightmaps + count);
    RebuildLightmapTextureCache();
}

// Entry i belongs to m_Lightmaps[i]. The cache keeps texture IDs and not references, so it does
// not follow later changes of the list by itself.
void LightmapSettings::RebuildLightmapTextureCache()
{
    m_LightmapTextureCache.clear_dealloc();
    m_LightmapTextureCache.resize(m_Lightmaps.size());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_LightmapTextureCache[i].lightmap = GetTextureIDOrBlack(m_Lightmaps[i].m_Lightmap.Dereference());
        m_LightmapTextureCache[i].indirectLightmap =
            GetTextureIDOrBlack(m_Lightmaps[i].m_IndirectLightmap.Dereference());
    }
}

// An index outside the list, such as the marker of a renderer without a lightmap, yields the
// fallback pair. The returned reference points into the cache and is valid only until the next
// rebuild.
const LightmapTextureIDs& LightmapSettings::GetLightmapTextureIDs(int staticIndex) const
{
    if (staticIndex < 0 || size_t(staticIndex) >= m_LightmapTextureCache.size())
        return m_FallbackPair;
    return m_LightmapTextureCache[staticIndex];
}

// A null pointer or a count of zero or less just empties the cache, after which each lookup
// returns the fallback triple.
void LightmapSettings::SetDynamicLightmapTextures(const DynamicLightmapTextureIDs* textures, int count)
{
    m_DynamicLightmapTextureCache.clear_dealloc();
    if (textures != nullptr && count > 0)
        m_DynamicLightmapTextureCache.assign(textures, textures + count);
}

const DynamicLightmapTextureIDs& LightmapSettings::GetDynamicLightmapTextureIDs(int dynamicIndex) const
{
    if (dynamicIndex < 0 || size_t(dynamicIndex) >= m_DynamicLightmapTextureCache.size())
        return m_FallbackTriple;
    return m_DynamicLightmapTextureCache[dynamicIndex];
}

bool LightmapSettings::AppendLightmaps(SInt32 sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const size_t count = lightmaps.size();
    if (count < 1)
        return true;
    const size_t current = m_Lightmaps.size();
    // The same as current + count > kMaxLightmaps: a list filled to exactly the limit is accepted,
    // one more is refused. Nothing has been changed at this point, so a refusal leaves list,
    // ranges and cache as they were.
    if (current + count >= size_t(kMaxLightmaps) + 1)
    {
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                                 int(count), int(kMaxLightmaps)));
        return false;
    }
    if (m_Lightmaps.capacity() < current + count)
        m_Lightmaps.reserve(current + count);
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    // The range starts at the size from before the insert, which is the index of the scene's first
    // new lightmap.
    AppendSceneRange(m_LightmapRanges, sceneHandle, SInt32(current), SInt32(count));
    RebuildLightmapTextureCache();
    return true;
}

// Returns the shift that renderers of the remaining scenes need, in terms of the old indices. With
// ranges A (first 0, count 3), B (3, 2) and C (5, 4), removing B moves C to first 3 and returns
// {5, -2}, so a renderer at index 6 goes to 4.
SceneRangeShift LightmapSettings::RemoveSceneLightmaps(SInt32 sceneHandle)
{
    size_t rangeIndex = 0;
    while (rangeIndex < m_LightmapRanges.size() && m_LightmapRanges[rangeIndex].sceneHandle != sceneHandle)
        ++rangeIndex;
    if (rangeIndex == m_LightmapRanges.size())
        return SceneRangeShift();

    // Copied, because the erase below invalidates the element while its values are still needed.
    const SceneDataRange range = m_LightmapRanges[rangeIndex];
    // SetLightmaps can shorten the list without touching the ranges, so the range is clamped to
    // what is there: first 4 and count 3 in a list of 5 removes just entry 4.
    const size_t first = std::min(size_t(range.first), m_Lightmaps.size());
    const size_t end = std::min(first + size_t(range.count), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    m_LightmapRanges.erase(m_LightmapRanges.begin() + rangeIndex);
    for (size_t i = rangeIndex; i < m_LightmapRanges.size(); ++i)
        m_LightmapRanges[i].first -= range.count;
    RebuildLightmapTextureCache();

    // The erase has shortened the array, so equality now means that the removed range was the last
    // one and no index needs to move.
    if (rangeIndex == m_LightmapRanges.size())
        return SceneRangeShift();
    return SceneRangeShift{range.first + range.count, -range.count};
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    if (!m_Lightmaps.empty())
    {
        // The first lightmap alone decides, so one decode vector serves the whole list.
        if (const Texture2D* lightmap = m_Lightmaps[0].m_Lightmap.Dereference())
        {
            const bool linear = GetActiveColorSpace() == LightmapSettingsDetail::kLinearColorSpace &&
                                lightmap->GetStoredColorSpace() != 0;
            return ComputeHDRDecodeVector(lightmap->GetLightmapFormat(), linear);
        }
    }
    return ComputeHDRDecodeVector(0, false);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues() const
{
    // The exponent is 1 / 2.2 in gamma space, taken as the nearest float to the exact value.
    const bool gamma = GetActiveColorSpace() != LightmapSettingsDetail::kLinearColorSpace;
    return Vector4f(5.0F, gamma ? 0.45454547F : 1.0F, 0.0F, 0.0F);
}

// After a load that is not additive, all lightmaps belong to the one scene, so a single range
// covers the list and a later unload can find it.
void LightmapSettings::AssignSingleSceneRanges(SInt32 sceneHandle)
{
    m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
    SetSingleSceneRange(m_LightmapRanges, sceneHandle, SInt32(m_Lightmaps.size()));
}

void LightmapSettings::MergeAdditiveScene(SInt32 sceneHandle, PostLoadQueue& loaded)
{
    LightmapSettings* other = LightmapSettingsDetail::FindLoadedLightmapSettings(loaded);
    if (other == nullptr || other == this)
        return;

    const bool hasSystems = !other->m_EnlightenSceneMapping.GetSystems().empty();
    if (!other->m_Lightmaps.empty() || hasSystems)
    {
        // A differing mode is only reported; the current mode stays in force for the merged scene
        // as well.
        if (other->m_LightmapsMode != m_LightmapsMode)
        {
            WarningString(
                FormatString("The loaded level has a different lightmaps mode than the current one. Current: %d. "
                             "Loaded: %d. Will use: %d.",
                             m_LightmapsMode, other->m_LightmapsMode, m_LightmapsMode));
        }

        // Both offsets must be read before anything is appended. With 10 lightmaps present, the
        // new scene's index 2 becomes 12.
        const int lightmapOffset = int(m_Lightmaps.size());
        const int atlasOffset = int(m_EnlightenSceneMapping.GetSystemAtlases().size());
        // The limit is checked before any renderer moves: refused lightmaps leave the scene's
        // renderers without a lightmap instead of pointing past the list or at another scene's.
        const size_t incoming = other->m_Lightmaps.size();
        // Must stay the same test as in AppendLightmaps. If they differed, renderers could be
        // shifted to entries that were then never added.
        const bool refused = incoming > 0 && m_Lightmaps.size() + incoming >= size_t(kMaxLightmaps) + 1;
        if (lightmapOffset != 0 || atlasOffset != 0 || refused)
        {
            for (const PostLoadQueue::Entry& entry : loaded.GetBucketEntries(7))
            {
                // The class stored in the entry filters out other components before the object
                // lookup; the object found is then checked again before the cast.
                if (!IsDerivedFromClassID(entry.classID, ClassID(Renderer)))
                    continue;
                Object* object = Object::IDToPointer(entry.instanceID);
                if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), ClassID(Renderer)))
                    continue;
                Renderer& renderer = *static_cast<Renderer*>(object);
                const UInt16 staticIndex = renderer.GetLightmapIndex();
                if (staticIndex < kUnshiftedIndex)
                {
                    if (refused)
                        renderer.SetLightmapIndex(BaseRenderer::kNoLightmap);
                    else
                        renderer.SetLightmapIndex(LightmapSettingsDetail::ShiftIndex(staticIndex, lightmapOffset));
                }
                // Shifted even when the lightmaps are refused, because the systems and their
                // atlases are appended regardless.
                const UInt16 dynamicIndex = renderer.GetLightmapIndexDynamic();
                if (dynamicIndex < kUnshiftedIndex)
                    renderer.SetLightmapIndexDynamic(LightmapSettingsDetail::ShiftIndex(dynamicIndex, atlasOffset));
            }
            // No module of this engine takes the shift notifications of the absent interface.
        }
        // The result can be ignored: on a refusal this logs the error, and the renderers have
        // already lost their lightmap above.
        AppendLightmaps(sceneHandle, other->m_Lightmaps);
        if (hasSystems)
            m_EnlightenSceneMapping.AppendScene(sceneHandle, other->m_EnlightenSceneMapping);
    }

    // Probes are replaced and not merged, so the last additive scene that has some wins. This
    // stands outside the block above because a scene may bring probes without lightmaps or
    // systems.
    if (other->HasLightProbes())
        m_LightProbes = other->m_LightProbes;
}

void LightmapSettings::SceneLoadedCallback(int sceneHandle, PostLoadQueue& loaded, int loadMode)
{
    LightmapSettings* current = PeekLightmapSettings();
    if (current != nullptr)
    {
        if (LightmapSettingsDetail::IsAdditiveLoad(loadMode))
            current->MergeAdditiveScene(sceneHandle, loaded);
        else
            current->AssignSingleSceneRanges(sceneHandle);
    }
    // Comes after the merge, so the module sees the new scene's systems in place, and runs even
    // when there is no settings manager.
    if (IEnlighten* enlighten = GetIEnlighten())
        enlighten->OnSceneLoaded(sceneHandle);
}

void LightmapSettings::SceneUnloadedCallback(int sceneHandle)
{
    LightmapSettings* current = PeekLightmapSettings();
    if (current == nullptr)
        return;
    SceneRangeShift atlasShift;
    EnlightenSceneMapping& mapping = current->m_EnlightenSceneMapping;
    const int range = mapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        // The scene leaves the mapping before the module is told to update, so that it reads the
        // reduced set of systems.
        atlasShift = mapping.RemoveScene(range);
        if (IEnlighten* enlighten = GetIEnlighten())
            enlighten->UpdateFromLightmapSettings("");
    }
    const SceneRangeShift lightmapShift = current->RemoveSceneLightmaps(sceneHandle);
    if (atlasShift.delta == 0 && lightmapShift.delta == 0)
        return;

    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
        return;
    // Only indices at or past firstAfter move; lower ones belong to scenes earlier in the list.
    // The static and dynamic shifts are tested separately, as either can be zero while the other
    // is not.
    for (int handle = 0; handle < scene->GetNodeCount(); ++handle)
    {
        BaseRenderer* renderer = scene->GetNode(handle).renderer;
        if (renderer == nullptr)
            continue;
        const int staticIndex = renderer->GetLightmapIndex();
        if (lightmapShift.delta != 0 && staticIndex >= lightmapShift.firstAfter && staticIndex < kUnshiftedIndex)
            renderer->SetLightmapIndex(LightmapSettingsDetail::ShiftIndex(UInt16(staticIndex), lightmapShift.delta));
        const int dynamicIndex = renderer->GetLightmapIndexDynamic();
        if (atlasShift.delta != 0 && dynamicIndex >= atlasShift.firstAfter && dynamicIndex < kUnshiftedIndex)
            renderer->SetLightmapIndexDynamic(
                LightmapSettingsDetail::ShiftIndex(UInt16(dynamicIndex), atlasShift.delta));
    }
}
