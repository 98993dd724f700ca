#pragma once
// The GI data store: the precomputed data of every GI system and probe set loaded from a scene's
// GI files, by data hash, with the hash sets that are current (in use) and loaded in the latest
// pass (not adopted yet). A system's record also owns the material buffers through which albedo
// and emission reach the kit, created together on first need.
//
//   store.LoadInputWorkspace(folder, hash); ... store.LoadSystemCore(folder, hash);
//   store.AdoptLoadedSets();
//   store.UnloadUnwantedSystems(wanted);
//
// Main thread only.

#include "Platform/Enlighten/EnlightenData.h"
#include "Platform/Enlighten/EnlightenMaterials.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"

#include <map>
#include <string>

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::VisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* radiosityCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* clusterMaterialData = nullptr;
    Geo::GeoRGBXTexture* directionalityImage = nullptr;
    GIDataImage* chartMap = nullptr;
    UInt8* albedoTextureData = nullptr;
    UInt8* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // Getters that create the material buffers first when the part is missing (still null when
    // creation failed), and plain ones that never create.
    UInt8* GetAlbedoTextureData();
    UInt8* GetEmissiveTextureData();
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    UInt8* PeekAlbedoTextureData() const { return albedoTextureData; }
    UInt8* PeekEmissiveTextureData() const { return emissiveTextureData; }

    // The albedo texture's size (the core's texture of kind 1); false without a core.
    bool GetAlbedoTextureSize(int& width, int& height) const;
    // Needs the core, the cluster material data and the input workspace; true when all five
    // material parts exist afterwards.
    bool EnsureMaterialBuffers();
    // Frees every part and nulls every pointer.
    void Release();
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;

    void Release();
};

struct Hash128Less
{
    bool operator()(const Hash128& a, const Hash128& b) const { return a < b; }
};

class GIDataStore
{
public:
    GIDataStore() = default;
    // The owner removes every system and probe set first; what is left is released here.
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    // Each reads one part (platform -1) and stores it in the hash's record, creating the record;
    // false stores nothing.
    bool LoadInputWorkspace(const std::string& folder, const Hash128& hash);
    bool LoadVisibilityData(const std::string& folder, const Hash128& hash);
    bool LoadClusterAlbedoData(const std::string& folder, const Hash128& hash);
    // The core, then the directionality image and the chart map; with all three the hash joins the
    // loaded systems, else the whole record goes.
    bool LoadSystemCore(const std::string& folder, const Hash128& hash);
    // The probe-set core and its positions; the record goes when the positions fail.
    bool LoadProbeSet(const std::string& folder, const Hash128& hash);

    void RemoveSystem(const Hash128& hash);
    void RemoveProbeSet(const Hash128& hash);
    void AdoptLoadedSets();
    void UnloadUnwantedSystems(HashedSortedSet<Hash128>& wanted);
    void UnloadUnwantedProbeSets(HashedSortedSet<Hash128>& wanted);

    RadiosityData* FindSystemData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);

    HashedSortedSet<Hash128>& GetCurrentSystems() { return m_CurrentSystems; }
    HashedSortedSet<Hash128>& GetLoadedSystems() { return m_LoadedSystems; }
    HashedSortedSet<Hash128>& GetCurrentProbeSets() { return m_CurrentProbeSets; }
    HashedSortedSet<Hash128>& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    size_t GetSystemRecordCount() const { return m_Systems.size(); }
    size_t GetProbeSetRecordCount() const { return m_ProbeSets.size(); }

private:
    HashedSortedSet<Hash128> m_CurrentSystems;
    HashedSortedSet<Hash128> m_LoadedSystems;
    std::map<Hash128, RadiosityData, Hash128Less> m_Systems;
    HashedSortedSet<Hash128> m_CurrentProbeSets;
    HashedSortedSet<Hash128> m_LoadedProbeSets;
    std::map<Hash128, ProbeSetData, Hash128Less> m_ProbeSets;
};
