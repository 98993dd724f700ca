/*
 * Keeps the realtime lighting records of the loaded scenes in flat arrays that refer to each other
 * by integer position: renderers name a system, systems name a first renderer and an atlas,
 * atlases and terrain chunks name a first system. AppendScene adds another mapping's records at
 * the ends and moves their references by the old array sizes. RemoveScene cuts one scene's
 * stretches out and moves the references behind them back. Lookups by renderer instance ID go
 * through a sorted index, which RebuildRendererIndex must refresh after the renderer array changes
 * and before GetRendererInformation is called. Failed lookups return null, -1, false, zero or a
 * default hash.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>

namespace EnlightenSceneMappingDetail
{
// Grows the array for count more elements: twice its capacity, or what is needed when that is more.
template<typename T>
void ReserveForAppend(dynamic_array<T>& array, size_t count)
{
    const size_t needed = array.size() + count;
    // With 7 elements and capacity 8, adding 3 needs 10 and reserves 16, while adding 20 needs 27
    // and reserves 27. Doubling keeps repeated small appends from reallocating each time.
    if (needed > array.capacity())
        array.reserve(std::max(needed, array.capacity() * 2));
}

template<typename T>
void AppendAll(dynamic_array<T>& array, const dynamic_array<T>& other)
{
    ReserveForAppend(array, other.size());
    array.insert(array.end(), other.begin(), other.end());
}

// Indices moved by a stretch's size wrap as 32-bit words: stored data may hold any value.
SInt32 Moved(SInt32 index, SInt64 delta)
{
    // Unsigned addition wraps where signed addition would be undefined on overflow. A negative
    // delta works the same way: index 7 with delta -3 adds 4294967293 and wraps to 4.
    return SInt32(UInt32(index) + UInt32(UInt64(delta)));
}

// Stored data may name elements beyond the arrays: every index is kept inside them.
SInt64 Clamp(SInt64 value, SInt64 low, SInt64 high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace EnlightenSceneMappingDetail

void AppendSceneRange(SceneDataRanges& ranges, SInt32 sceneHandle, SInt32 first, SInt32 count)
{
    // Doubling a capacity of 0 would stay at 0, so the first growth goes to 1, then 2, 4 and so
    // on.
    if (ranges.size() == ranges.capacity())
        ranges.reserve(ranges.capacity() == 0 ? 1 : ranges.capacity() * 2);
    ranges.push_back(SceneDataRange{sceneHandle, first, count});
}

void SetSingleSceneRange(SceneDataRanges& ranges, SInt32 sceneHandle, SInt32 count)
{
    // A count of zero leaves the existing ranges untouched, while any other count replaces them
    // with one range starting at system 0.
    if (count == 0)
        return;
    ranges.clear();
    AppendSceneRange(ranges, sceneHandle, 0, count);
}

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray), m_Systems(kMemDynamicArray), m_Probesets(kMemDynamicArray),
      m_SceneRanges(kMemDynamicArray), m_SystemAtlases(kMemDynamicArray), m_TerrainChunks(kMemDynamicArray),
      m_RendererIndex(kMemDynamicArray)
{
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear_dealloc();
    m_Systems.clear_dealloc();
    m_Probesets.clear_dealloc();
    m_SceneRanges.clear_dealloc();
    m_SystemAtlases.clear_dealloc();
    m_TerrainChunks.clear_dealloc();
    // The index holds positions in m_Renderers, so it has to be emptied together with that array
    // or lookups would point past its end.
    m_RendererIndex.clear_dealloc();
}

// Builds pairs of instance ID and array position, sorted by ID for the binary search in
// GetRendererInformation. Records with IDs 40, 12, 40 give (12, 1) and (40, 0): the duplicate at
// position 2 stays in m_Renderers but is not reachable by ID.
void EnlightenSceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.clear();
    m_RendererIndex.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), SInt32(i)));
    // Stable: of records naming the same renderer, the one with the lowest index stays.
    std::stable_sort(
        m_RendererIndex.begin(), m_RendererIndex.end(),
        [](const std::pair<SInt32, SInt32>& a, const std::pair<SInt32, SInt32>& b) { return a.first < b.first; });
    // Unique drops equal neighbours only, which is why the sort has to come first.
    auto last = std::unique(
        m_RendererIndex.begin(), m_RendererIndex.end(),
        [](const std::pair<SInt32, SInt32>& a, const std::pair<SInt32, SInt32>& b) { return a.first == b.first; });
    m_RendererIndex.erase(last, m_RendererIndex.end());
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(SInt32 rendererInstanceID) const
{
    auto found = std::lower_bound(
        m_RendererIndex.begin(), m_RendererIndex.end(), rendererInstanceID,
        [](const std::pair<SInt32, SInt32>& entry, SInt32 instanceID) { return entry.first < instanceID; });
    // The lower bound is the first entry not below the ID, so it can be the end or a larger ID;
    // both mean the renderer is unknown.
    if (found == m_RendererIndex.end() || found->first != rendererInstanceID)
        return nullptr;
    return &m_Renderers[found->second];
}

// An unknown renderer and a record whose systemId lies outside the system array both give the
// default hash.
Hash128 EnlightenSceneMapping::GetSystemHashOfRenderer(SInt32 rendererInstanceID) const
{
    const EnlightenRendererInformation* information = GetRendererInformation(rendererInstanceID);
    if (information == nullptr || information->systemId < 0 || size_t(information->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[information->systemId].inputSystemHash;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetFirstRendererOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const UInt32 first = m_Systems[systemIndex].rendererIndex;
    // The index is unsigned, so the upper bound is the only one to test.
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

int EnlightenSceneMapping::GetRendererCountOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return int(m_Systems[systemIndex].rendererSize);
}

// Adds to what the caller's array already holds, one hash per system in system order, with
// duplicates kept.
void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.reserve(hashes.size() + m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        hashes.push_back(system.radiositySystemHash);
}

// Linear search; when several systems share a hash, the lowest index wins.
int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int(i);
    }
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    return index < 0 ? nullptr : &m_Systems[index];
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapScaleOffset(const BaseRenderer* renderer,
                                                              const EnlightenRendererInformation& information) const
{
    // No renderer kind of this engine tiles its own realtime lightmap, so the record's area holds.
    (void)renderer;
    return information.dynamicLightmapSTInSystem;
}

// A terrain is recognised by the first renderer of its first system. The three outputs are written
// only on success.
bool EnlightenSceneMapping::FindTerrainChunks(SInt32 terrainInstanceID, int& firstSystemId, int& numChunksInX,
                                              int& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* renderer = GetFirstRendererOfSystem(chunks.firstSystemId);
        if (renderer != nullptr && renderer->renderer.GetInstanceID() == terrainInstanceID)
        {
            firstSystemId = chunks.firstSystemId;
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// Chunks are laid out row by row from firstSystemId, so the offset j of the matching system gives
// its tile. With 4 by 2 chunks, j = 6 is row 1, column 2: scale (0.25, 0.5), offset (0.5, 0.5).
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(Vector4f& scaleOffset, SInt32 terrainInstanceID,
                                                       const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* renderer = GetFirstRendererOfSystem(chunks.firstSystemId);
        if (renderer == nullptr || renderer->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        const SInt64 x = chunks.numChunksInX;
        const SInt64 y = chunks.numChunksInY;
        // Skipping empty grids also protects the divisions by x and y below.
        if (x <= 0 || y <= 0)
            continue;
        for (SInt64 j = 0; j < x * y; ++j)
        {
            const SInt64 system = SInt64(chunks.firstSystemId) + j;
            // The first system was already found valid, so this fails only past the end of the
            // array, where larger values of j would fail too.
            if (system < 0 || size_t(system) >= m_Systems.size())
                break;
            if (m_Systems[system].inputSystemHash != inputSystemHash)
                continue;
            const float row = float(j / x);
            const float column = float(j % x);
            scaleOffset = Vector4f(1.0F / float(x), 1.0F / float(y), column / float(x), row / float(y));
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int& numChunksInX,
                                                  int& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || size_t(chunks.firstSystemId) >= m_Systems.size())
            continue;
        // Only the hash of a terrain's first system matches here; the hashes of its other chunks
        // are not compared.
        if (m_Systems[chunks.firstSystemId].inputSystemHash == inputSystemHash)
        {
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

int EnlightenSceneMapping::FindSceneRange(SInt32 sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int(i);
    }
    return -1;
}

void EnlightenSceneMapping::ResetSceneRanges(SInt32 sceneHandle)
{
    // Old ranges go even when there are no systems, which leaves the list empty.
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        AppendSceneRange(m_SceneRanges, sceneHandle, 0, SInt32(m_Systems.size()));
}

void EnlightenSceneMapping::AppendScene(SInt32 sceneHandle, const EnlightenSceneMapping& other)
{
    using namespace EnlightenSceneMappingDetail;
    // The sizes before appending are the distances by which the new records' references must move,
    // so they are read before the arrays grow.
    const size_t r0 = m_Renderers.size();
    const size_t s0 = m_Systems.size();
    const size_t a0 = m_SystemAtlases.size();
    const size_t t0 = m_TerrainChunks.size();

    // A scene without systems still gets a range with count 0, so FindSceneRange can find it.
    AppendSceneRange(m_SceneRanges, sceneHandle, SInt32(s0), SInt32(other.m_Systems.size()));
    AppendAll(m_Renderers, other.m_Renderers);
    AppendAll(m_Systems, other.m_Systems);
    AppendAll(m_SystemAtlases, other.m_SystemAtlases);
    AppendAll(m_TerrainChunks, other.m_TerrainChunks);

    // Only the appended records are moved. With 5 systems already present, a systemId of 2 in the
    // other mapping becomes 7.
    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = Moved(m_Renderers[i].systemId, SInt64(s0));
    for (size_t i = s0; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += UInt32(r0);
        m_Systems[i].atlasIndex = Moved(m_Systems[i].atlasIndex, SInt64(a0));
    }
    for (size_t i = a0; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = Moved(m_SystemAtlases[i].firstSystemId, SInt64(s0));
    for (size_t i = t0; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId = Moved(m_TerrainChunks[i].firstSystemId, SInt64(s0));
    // If both mappings name the same renderer, the record that was here first keeps answering
    // lookups.
    RebuildRendererIndex();
}

SceneRangeShift EnlightenSceneMapping::RemoveScene(int rangeIndex)
{
    using EnlightenSceneMappingDetail::Clamp;
    using EnlightenSceneMappingDetail::Moved;
    // An invalid range index changes nothing and returns the default shift.
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SceneRanges.size())
        return SceneRangeShift();
    const bool wasLast = size_t(rangeIndex) + 1 == m_SceneRanges.size();
    const SInt64 systemCount = SInt64(m_Systems.size());
    const SInt64 first = Clamp(m_SceneRanges[rangeIndex].first, 0, systemCount);
    // The sum is made in 64 bits so it cannot overflow. With 5 systems, first 3 and count 4 give
    // end 5; a negative count gives end equal to first, which removes no systems.
    const SInt64 end = Clamp(SInt64(first) + m_SceneRanges[rangeIndex].count, first, systemCount);
    const SInt32 removedSystems = SInt32(end - first);

    // The renderer and atlas stretches of those systems.
    const SInt64 rendererCount = SInt64(m_Renderers.size());
    // These defaults make the erases below empty when the range covers no systems.
    SInt64 r1 = rendererCount;
    SInt64 r2 = rendererCount;
    SInt64 amin = 0;
    SInt64 amax = 0;
    if (end > first)
    {
        r1 = Clamp(m_Systems[first].rendererIndex, 0, rendererCount);
        const EnlightenSystemInformation& lastSystem = m_Systems[end - 1];
        // The renderers are taken as one stretch, from the first system's first renderer to the
        // end of the last system's renderers.
        r2 = Clamp(SInt64(lastSystem.rendererIndex) + lastSystem.rendererSize, r1, rendererCount);
        amin = SInt64(m_Systems[first].atlasIndex);
        // Systems need not be in atlas order, so the bounds come from scanning them all rather
        // than from the first and last.
        for (SInt64 s = first; s < end; ++s)
        {
            amin = std::min<SInt64>(amin, m_Systems[s].atlasIndex);
            amax = std::max<SInt64>(amax, SInt64(m_Systems[s].atlasIndex) + 1);
        }
        const SInt64 atlasCount = SInt64(m_SystemAtlases.size());
        amin = Clamp(amin, 0, atlasCount);
        amax = Clamp(amax, amin, atlasCount);
    }
    const SInt64 removedRenderers = r2 - r1;
    const SInt64 removedAtlases = amax - amin;

    // All bounds are known by now; computing them reads m_Systems, so it has to happen before this
    // point.
    m_Renderers.erase(m_Renderers.begin() + r1, m_Renderers.begin() + r2);
    m_Systems.erase(m_Systems.begin() + first, m_Systems.begin() + end);
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    m_SystemAtlases.erase(m_SystemAtlases.begin() + amin, m_SystemAtlases.begin() + amax);

    // After the erase, the record that stood at r2 stands at r1, so the loop starts with the first
    // one that slid down.
    for (size_t i = size_t(r1); i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId = Moved(m_Renderers[i].systemId, -SInt64(removedSystems));
    for (size_t i = size_t(first); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= UInt32(removedRenderers);
        m_Systems[i].atlasIndex = Moved(m_Systems[i].atlasIndex, -removedAtlases);
    }
    // Removing systems 3 and 4 turns a following range that began at 5 into one beginning at 3.
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first = Moved(m_SceneRanges[i].first, -SInt64(removedSystems));
    for (size_t i = size_t(amin); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId = Moved(m_SystemAtlases[i].firstSystemId, -SInt64(removedSystems));

    // Compacts in place: kept never exceeds i, so no unread entry is overwritten. Terrains
    // starting in the removed systems are dropped, those behind move down, and those before stay
    // as they are.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation chunks = m_TerrainChunks[i];
        if (chunks.firstSystemId >= first && chunks.firstSystemId < end)
            continue;
        if (chunks.firstSystemId >= end)
            chunks.firstSystemId = Moved(chunks.firstSystemId, -SInt64(removedSystems));
        m_TerrainChunks[kept++] = chunks;
    }
    m_TerrainChunks.resize(kept);
    RebuildRendererIndex();

    if (wasLast)
        return SceneRangeShift();
    // Gives the first atlas index behind the removed stretch, in the old numbering, and the
    // distance the later atlases moved. Removing atlases 4 and 5 returns 6 and -2.
    return SceneRangeShift{SInt32(amax), SInt32(-removedAtlases)};
}
