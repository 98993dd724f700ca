#pragma once
// The scene's realtime global-illumination layout, kept inside the lightmap settings: which renderers
// belong to which GI system, which systems share which lightmap atlas, the probe sets and how
// terrains are cut into chunk systems. Systems, atlases and probe sets are known to the GI runtime
// by their 128-bit hashes. The mapping answers the GI runtime's lookups and takes in another
// scene's mapping on an additive load, giving that scene's part back on its unload, with every
// cross-index kept consistent.
//
//   mapping.AppendScene(sceneHandle, loadedMapping);          // additive load
//   SceneRangeShift shift = mapping.RemoveScene(mapping.FindSceneRange(sceneHandle));
//   // renderers whose dynamic lightmap index is at least shift.firstAfter move by shift.delta
//
// Invariants: one scene's systems are consecutive and so are their renderers and atlases; the
// renderer index holds each renderer instance ID once, with the index of its first record.
// Main thread only.

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

#include <utility>

class BaseRenderer;

// The stretch of a per-scene array that one loaded scene brought.
struct SceneDataRange
{
    SInt32 sceneHandle = 0;
    SInt32 first = 0;
    SInt32 count = 0;
};
typedef dynamic_array<SceneDataRange> SceneDataRanges;

// Where the elements after a removed stretch start, and how far they move (negative). (-1, 0)
// when nothing moves.
struct SceneRangeShift
{
    SInt32 firstAfter = -1;
    SInt32 delta = 0;
};

// Appends {scene, first, count}; the list's capacity doubles, starting at 1.
void AppendSceneRange(SceneDataRanges& ranges, SInt32 sceneHandle, SInt32 first, SInt32 count);
// A count other than 0 makes the list the single range {scene, 0, count}; 0 leaves it as it is.
void SetSingleSceneRange(SceneDataRanges& ranges, SInt32 sceneHandle, SInt32 count);

struct EnlightenRendererInformation
{
    // A renderer (any object at run time: only its instance ID is used).
    PPtr<Object> renderer;
    // Scale x, scale y, offset x, offset y of the renderer inside its system's atlas area.
    Vector4f dynamicLightmapSTInSystem = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    SInt32 systemId = -1;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    UInt32 rendererIndex = 0;
    UInt32 rendererSize = 0;
    SInt32 atlasIndex = 0;
    SInt32 atlasOffsetX = 0;
    SInt32 atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    SInt32 atlasSize = 0;
    Hash128 atlasHash;
    SInt32 firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

// A terrain's chunk systems: numChunksInX x numChunksInY consecutive systems from firstSystemId,
// row by row.
struct EnlightenTerrainChunksInformation
{
    SInt32 firstSystemId = 0;
    SInt32 numChunksInX = 0;
    SInt32 numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // --- Lookups of the GI runtime ---------------------------------------------------------------
    // The renderer's first record, or null.
    const EnlightenRendererInformation* GetRendererInformation(SInt32 rendererInstanceID) const;
    // The input hash of the renderer's system; the zero hash for a renderer not in the mapping.
    Hash128 GetSystemHashOfRenderer(SInt32 rendererInstanceID) const;
    // Null outside 0 .. system count - 1.
    const EnlightenRendererInformation* GetFirstRendererOfSystem(int systemIndex) const;
    int GetRendererCountOfSystem(int systemIndex) const;
    // One radiosity hash per system, in order.
    void CollectRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    // The record's scale and offset, or the renderer's own tiling applied to it when the renderer
    // asks for its own (no renderer kind of this engine does).
    Vector4f GetDynamicLightmapScaleOffset(const BaseRenderer* renderer,
                                           const EnlightenRendererInformation& information) const;
    bool FindTerrainChunks(SInt32 terrainInstanceID, int& firstSystemId, int& numChunksInX, int& numChunksInY) const;
    bool GetTerrainChunkScaleOffset(Vector4f& scaleOffset, SInt32 terrainInstanceID,
                                    const Hash128& inputSystemHash) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int& numChunksInX, int& numChunksInY) const;

    // --- Changes of the lightmap settings --------------------------------------------------------
    // Index of the scene's range, or -1.
    int FindSceneRange(SInt32 sceneHandle) const;
    // The ranges become {scene, 0, system count} (none without systems).
    void ResetSceneRanges(SInt32 sceneHandle);
    // Takes in another scene's mapping after this one's (called only when it has systems).
    void AppendScene(SInt32 sceneHandle, const EnlightenSceneMapping& other);
    // Gives the scene of range rangeIndex back: (first atlas after the removed ones, negative atlas
    // count), or (-1, 0) when it was the last range (or the index is out of range).
    SceneRangeShift RemoveScene(int rangeIndex);
    void RebuildRendererIndex();
    void Clear();

    dynamic_array<EnlightenRendererInformation>& GetRenderers() { return m_Renderers; }
    dynamic_array<EnlightenSystemInformation>& GetSystems() { return m_Systems; }
    dynamic_array<Hash128>& GetProbesets() { return m_Probesets; }
    dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }
    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    const SceneDataRanges& GetSceneRanges() const { return m_SceneRanges; }

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_Probesets, "m_Probesets");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if constexpr (TransferFunction::IsReading())
            RebuildRendererIndex();
    }

private:
    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    SceneDataRanges m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // (renderer instance ID, index of its first record), sorted by instance ID.
    dynamic_array<std::pair<SInt32, SInt32>> m_RendererIndex;
};
