/*
 * Owns the precomputed GI data of systems and probe sets, keyed by hash, together with the
 * material buffers derived from it. The Load methods read parts from a folder into a map entry,
 * and LoadSystemCore and LoadProbeSet also note the hash in a loaded set. AdoptLoadedSets merges
 * the loaded sets into the current ones, which the Unload methods compare with what is wanted.
 * Entries are freed through explicit Release calls, so each removal has to make one before
 * erasing.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

namespace
{
// The store always reads the data of this platform.
const int kGIDataPlatform = -1;

// Takes the pointer by reference so that it is null afterwards; the getters treat null as not
// built yet.
template<typename Part>
void FreeGeoPart(Part*& part, const char* tag)
{
    GEO_FREE(part, tag);
    part = nullptr;
}
}

// EnsureMaterialBuffers sizes the albedo and emissive pixels with this same query, so the result
// describes both.
bool RadiosityData::GetAlbedoTextureSize(int& width, int& height) const
{
    return Enlighten::GetTextureSize(radiosityCore, 1, width, height);
}

// Builds all five material parts, or returns false if an input or an allocation is missing. Parts
// that did succeed are kept. Past the input check every part is replaced, so pointers obtained
// earlier from the getters are no longer valid.
bool RadiosityData::EnsureMaterialBuffers()
{
    if (radiosityCore == nullptr || clusterMaterialData == nullptr || inputWorkspace == nullptr)
        return false;

    // A failed earlier attempt may have left some parts: each is made anew.
    FreeGeoPart(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    if (void* memory = GEO_ALLOCATE(Enlighten::CalcDynamicMaterialWorkspaceSize(clusterMaterialData), 16,
                                    "dynamicMaterialWorkspaceSize 16"))
        dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(clusterMaterialData, memory);
    FreeGeoPart(albedoBuffer, "albedoBuffer");
    if (void* memory = GEO_ALLOCATE(Enlighten::CalcAlbedoBufferSize(inputWorkspace), 16, "albedoBuffersSize 16"))
        albedoBuffer = Enlighten::CreateAlbedoBuffer(inputWorkspace, memory);
    FreeGeoPart(emissiveBuffer, "emissiveBuffer");
    if (void* memory = GEO_ALLOCATE(Enlighten::CalcEmissiveBufferSize(inputWorkspace), 16, "emissiveBuffersSize 16"))
        emissiveBuffer = Enlighten::CreateEmissiveBuffer(inputWorkspace, memory);

    int width = 0, height = 0;
    Enlighten::GetTextureSize(radiosityCore, 1, width, height);
    FreeGeoPart(albedoTextureData, "albedoTextureData");
    FreeGeoPart(emissiveTextureData, "emissiveTextureData");
    // Four bytes per pixel: 64 x 32 gives 8192. Widening before the multiplication keeps a large
    // texture from overflowing int.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    albedoTextureData = static_cast<UInt8*>(GEO_ALLOCATE(bytes, 16, "width*height*4 16"));
    // Fresh memory has undefined contents, so the pixels start at zero until something is written.
    if (albedoTextureData != nullptr)
        std::memset(albedoTextureData, 0, bytes);
    emissiveTextureData = static_cast<UInt8*>(GEO_ALLOCATE(bytes, 16, "width*height*4 16"));
    if (emissiveTextureData != nullptr)
        std::memset(emissiveTextureData, 0, bytes);

    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr &&
           albedoTextureData != nullptr && emissiveTextureData != nullptr;
}

// Builds the buffers on first use, as do the four getters below. The result can be null, for
// example before the inputs are loaded, and the next call then tries again. The build's own result
// is ignored because this part may exist even when another one failed.
UInt8* RadiosityData::GetAlbedoTextureData()
{
    if (albedoTextureData == nullptr)
        EnsureMaterialBuffers();
    return albedoTextureData;
}

UInt8* RadiosityData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr)
        EnsureMaterialBuffers();
    return emissiveTextureData;
}

Enlighten::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr)
        EnsureMaterialBuffers();
    return albedoBuffer;
}

Enlighten::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr)
        EnsureMaterialBuffers();
    return emissiveBuffer;
}

Enlighten::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (dynamicMaterialWorkspace == nullptr)
        EnsureMaterialBuffers();
    return dynamicMaterialWorkspace;
}

// Each kind of part goes back the way it came: kit blocks, the reference-style image, the chart
// map and the GEO_ALLOCATE buffers. An entry may be only partly filled, and the pointers are
// nulled so that none is left dangling.
void RadiosityData::Release()
{
    Enlighten::DeleteBlock(inputWorkspace);
    Enlighten::DeleteBlock(visibilityData);
    Enlighten::DeleteBlock(radiosityCore);
    Enlighten::DeleteBlock(clusterMaterialData);
    inputWorkspace = nullptr;
    visibilityData = nullptr;
    radiosityCore = nullptr;
    clusterMaterialData = nullptr;
    if (directionalityImage != nullptr)
        directionalityImage->Release();
    directionalityImage = nullptr;
    DeleteGIDataImage(chartMap);
    chartMap = nullptr;
    FreeGeoPart(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    FreeGeoPart(albedoBuffer, "albedoBuffer");
    FreeGeoPart(emissiveBuffer, "emissiveBuffer");
    FreeGeoPart(albedoTextureData, "albedoTextureData");
    FreeGeoPart(emissiveTextureData, "emissiveTextureData");
}

void ProbeSetData::Release()
{
    Enlighten::DeleteBlock(probeSetCore);
    probeSetCore = nullptr;
    DeleteProbeSetPositions(positions);
    positions = nullptr;
}

// Only the maps own data; the sets hold nothing but hashes.
GIDataStore::~GIDataStore()
{
    for (auto& entry : m_Systems)
        entry.second.Release();
    for (auto& entry : m_ProbeSets)
        entry.second.Release();
}

// Reads into a local first, so a failed read neither creates an entry nor disturbs the part
// already there. The visibility and cluster albedo loaders work the same way. None of the three
// marks the system as loaded; that is left to LoadSystemCore.
bool GIDataStore::LoadInputWorkspace(const std::string& folder, const Hash128& hash)
{
    Enlighten::InputWorkspace* part = nullptr;
    if (!ReadGIInputWorkspace(&part, folder, hash, kGIDataPlatform))
        return false;
    // Creates the entry if this is the system's first part, so the parts may arrive in any order.
    RadiosityData& data = m_Systems[hash];
    Enlighten::DeleteBlock(data.inputWorkspace);
    data.inputWorkspace = part;
    return true;
}

bool GIDataStore::LoadVisibilityData(const std::string& folder, const Hash128& hash)
{
    Enlighten::VisibilityData* part = nullptr;
    if (!ReadGIVisibilityData(&part, folder, hash, kGIDataPlatform))
        return false;
    RadiosityData& data = m_Systems[hash];
    Enlighten::DeleteBlock(data.visibilityData);
    data.visibilityData = part;
    return true;
}

bool GIDataStore::LoadClusterAlbedoData(const std::string& folder, const Hash128& hash)
{
    Enlighten::ClusterAlbedoWorkspaceMaterialData* part = nullptr;
    if (!ReadGIClusterAlbedoData(&part, folder, hash, kGIDataPlatform))
        return false;
    RadiosityData& data = m_Systems[hash];
    Enlighten::DeleteBlock(data.clusterMaterialData);
    data.clusterMaterialData = part;
    return true;
}

// Loads the core, the directionality image and the chart map as a unit. If the core cannot be
// read, the entry stays as it was; if a later part fails, the whole system is removed, including
// parts that other loaders put there.
bool GIDataStore::LoadSystemCore(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadSystemCore* core = nullptr;
    if (!ReadGIRadiosityCore(&core, folder, hash, kGIDataPlatform))
        return false;
    RadiosityData& data = m_Systems[hash];
    Enlighten::DeleteBlock(data.radiosityCore);
    data.radiosityCore = core;

    Geo::GeoRGBXTexture* image = nullptr;
    GIDataImage* chartMap = nullptr;
    bool loaded = ReadGIDirectionalityImage(&image, folder, hash, kGIDataPlatform);
    if (loaded)
    {
        if (data.directionalityImage != nullptr)
            data.directionalityImage->Release();
        // The entry owns the image from here on, so if the chart map fails, RemoveSystem releases
        // the image too.
        data.directionalityImage = image;
        loaded = ReadGIChartMap(&chartMap, folder, hash, kGIDataPlatform);
        if (loaded)
        {
            DeleteGIDataImage(data.chartMap);
            data.chartMap = chartMap;
        }
    }
    if (!loaded)
    {
        // This destroys the entry that data refers to, so data must not be used afterwards.
        RemoveSystem(hash);
        return false;
    }
    // Loading the same hash twice is harmless here, because the set drops duplicates when it next
    // sorts.
    m_LoadedSystems.Add(hash);
    return true;
}

bool GIDataStore::LoadProbeSet(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadGIProbeSetCore(&core, folder, hash, kGIDataPlatform))
        return false;
    ProbeSetData& data = m_ProbeSets[hash];
    Enlighten::DeleteBlock(data.probeSetCore);
    data.probeSetCore = core;
    ProbeSetPositions* positions = nullptr;
    if (!ReadGIProbePositions(&positions, folder, hash, kGIDataPlatform))
    {
        // Frees the core just stored, along with any positions from an earlier load.
        RemoveProbeSet(hash);
        return false;
    }
    DeleteProbeSetPositions(data.positions);
    data.positions = positions;
    m_LoadedProbeSets.Add(hash);
    return true;
}

void GIDataStore::RemoveSystem(const Hash128& hash)
{
    auto found = m_Systems.find(hash);
    if (found != m_Systems.end())
    {
        found->second.Release();
        m_Systems.erase(found);
    }
    // The hash may be in either set, depending on whether AdoptLoadedSets has run since the load;
    // removing an absent key changes nothing.
    m_CurrentSystems.Remove(hash);
    m_LoadedSystems.Remove(hash);
}

void GIDataStore::RemoveProbeSet(const Hash128& hash)
{
    auto found = m_ProbeSets.find(hash);
    if (found != m_ProbeSets.end())
    {
        found->second.Release();
        m_ProbeSets.erase(found);
    }
    m_CurrentProbeSets.Remove(hash);
    m_LoadedProbeSets.Remove(hash);
}

// With current {A, B} and loaded {B, C}, current becomes {A, B, C} and loaded is emptied, ready
// for the next batch.
void GIDataStore::AdoptLoadedSets()
{
    m_CurrentSystems.Append(m_LoadedSystems);
    m_LoadedSystems.Clear();
    m_CurrentProbeSets.Append(m_LoadedProbeSets);
    m_LoadedProbeSets.Clear();
}

// With current {A, B, C} and wanted {B, D}, A and C are removed; D is only reported by the
// comparison and is not loaded here. Systems loaded but not yet adopted are not considered.
void GIDataStore::UnloadUnwantedSystems(HashedSortedSet<Hash128>& wanted)
{
    dynamic_array<Hash128> onlyWanted(kMemGI), onlyCurrent(kMemGI);
    DiffHashedSortedSets(m_CurrentSystems, wanted, onlyWanted, onlyCurrent);
    // The list holds copies of the keys, so RemoveSystem can change the current set during the
    // loop.
    for (const Hash128& hash : onlyCurrent)
        RemoveSystem(hash);
}

void GIDataStore::UnloadUnwantedProbeSets(HashedSortedSet<Hash128>& wanted)
{
    dynamic_array<Hash128> onlyWanted(kMemGI), onlyCurrent(kMemGI);
    DiffHashedSortedSets(m_CurrentProbeSets, wanted, onlyWanted, onlyCurrent);
    for (const Hash128& hash : onlyCurrent)
        RemoveProbeSet(hash);
}

// Uses find because operator[] would add an empty entry for an unknown hash. The entry found may
// still lack some parts, and RemoveSystem invalidates the pointer.
RadiosityData* GIDataStore::FindSystemData(const Hash128& hash)
{
    auto found = m_Systems.find(hash);
    return found != m_Systems.end() ? &found->second : nullptr;
}

ProbeSetData* GIDataStore::FindProbeSetData(const Hash128& hash)
{
    auto found = m_ProbeSets.find(hash);
    return found != m_ProbeSets.end() ? &found->second : nullptr;
}
