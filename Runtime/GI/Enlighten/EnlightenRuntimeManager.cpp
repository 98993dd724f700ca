/*
 * Keeps the realtime GI kit supplied with the systems, probe sets, lights, environment and surface
 * colours of the loaded scenes. A scene load runs UpdateFromLightmapSettings, which loads missing
 * data into the data store, compares the wanted hashes with the loaded ones and adds or removes
 * only the difference. Update then feeds queued albedo, environment, lights and settings to the
 * update manager and runs a step. The kit works on memory owned here and in the data store through
 * plain pointers, so its commands are flushed before such memory is rewritten, moved or unloaded.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/HexString.h"
#include "Runtime/GI/Enlighten/GIInputs.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Scenes/Scene.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// While this is null, UpdateSystemAlbedoBuffers returns false for every system, so no albedo
// reaches the kit.
GIAlbedoRenderFunction s_AlbedoRender = nullptr;

std::string HashText(const Hash128& hash)
{
    return Bytes16ToHexString(hash.bytes);
}

Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return HashToGuid(hash);
}

const Geo::GeoGuid kAllOnes = {~0u, ~0u, ~0u, ~0u};
}

void SetGIAlbedoRenderFunction(GIAlbedoRenderFunction function)
{
    s_AlbedoRender = function;
}

GIAlbedoRenderFunction GetGIAlbedoRenderFunction()
{
    return s_AlbedoRender;
}

EnlightenRuntimeManager::EnlightenRuntimeManager()
{
    // One fixed name for the environment. Systems and probe sets are pointed at it when they are
    // added, and UpdateEnvironment later changes only what is stored under that name.
    m_EnvironmentGuid.C = 8;
    m_AtlasTextures.SetSources(nullptr, &m_DataStore);
    m_ProcessorCount = QueryProcessorCount();
}

// Takes things down in order of dependence: first the light probes' view of the output array, then
// the systems and probe sets, then the manager, then the thread group it was created with, and
// last the memory it was given.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    LightmapSettings* settings = PeekLightmapSettings();
    if (settings != nullptr && settings->HasLightProbes())
    {
        RealtimeProbeOutput empty;
        // The light probes were given the address of m_ProbeOutput, which dies with this object,
        // so a default output replaces it first.
        settings->GetLightProbes()->SetRealtimeProbeOutput(&empty);
    }
    // Removal goes through the update manager, so this must run before the manager is shut down
    // and released.
    RemoveAll(true);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Update();
    m_PendingAlbedo.clear();
    m_IssuedAlbedo.clear();
    m_Lights.Clear();
    m_EnvironmentKey = Hash128();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Shutdown();
        m_UpdateManager->Release();
    }
    m_UpdateManager = nullptr;
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
    m_AtlasTextures.ReleaseAll();
    // Both arrays were passed to the manager by pointer, so they are freed only once it has been
    // released.
    ORVEX_FREE(kMemGI, m_EnvironmentValues);
    ORVEX_FREE(kMemGI, m_LightFalloffTable);
}

// The force flag wins over the settings; without the flag and without settings, realtime GI is
// off.
bool EnlightenRuntimeManager::IsRealtimeEnabled() const
{
    if (m_ForceRealtime)
        return true;
    const LightmapSettings* settings = PeekLightmapSettings();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

int EnlightenRuntimeManager::GetGIWorkerThreadCount(int processorCount)
{
    const LightmapSettings* settings = PeekLightmapSettings();
    // The member hides the free function of the same name, so the call needs the leading "::". A
    // CPU usage of 25 is used when there are no settings.
    return ::GetGIWorkerThreadCount(processorCount,
                                    settings != nullptr ? float(settings->GetRuntimeCPUUsage()) : 25.0F);
}

// Puts a "GI" folder next to the scene and names the subfolder after the scene without its last
// extension: "Levels/Cave.unit" gives "Levels/GI/Cave", and "Cave.unit" without a parent gives
// "GI/Cave". Only the last extension goes, so "Cave.v2.unit" ends in "Cave.v2".
std::string EnlightenRuntimeManager::GetSceneDataFolder(const std::string& scenePath)
{
    std::string path = scenePath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return (parent.empty() ? std::string("GI") : parent + "/GI") + "/" + name;
}

void EnlightenRuntimeManager::OnSceneLoaded(int sceneHandle)
{
    Scene* scene = GetRuntimeSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return;
    std::string path = scene->GetPath().c_str();
    // A scene with a build index takes its path from the build settings when they exist; with
    // index -1 it keeps its own path.
    if (scene->GetBuildIndex() != -1)
        if (BuildSettings* build = GetBuildSettingsIfExists())
            path = build->GetScenePathAtIndex(scene->GetBuildIndex()).c_str();
    UpdateFromLightmapSettings(GetSceneDataFolder(path).c_str());
}

void EnlightenRuntimeManager::FlushUpdateManager()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

// Brings store, kit and published textures in line with the current lightmap settings. The order
// is load, detach and resize the probe output, add and remove in the kit, unload, publish; each
// step relies on the one before it.
void EnlightenRuntimeManager::UpdateFromLightmapSettings(const char* folder)
{
    FlushUpdateManager();
    LightmapSettings* settings = PeekLightmapSettings();
    m_AtlasTextures.SetSources(settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr, &m_DataStore);

    HashedSortedSet<Hash128> wantedSystems;
    HashedSortedSet<Hash128> wantedProbeSets;
    LightProbes* probes = settings != nullptr && settings->HasLightProbes() ? settings->GetLightProbes() : nullptr;
    if (settings != nullptr)
        for (const EnlightenSystemInformation& system : settings->GetEnlightenSceneMapping().GetSystems())
            wantedSystems.Add(system.radiositySystemHash);
    dynamic_array<std::pair<Hash128, SInt32>> previousIndex(kMemGI);
    // The swap leaves m_ProbeIndex empty for refilling and keeps the old offsets for the
    // comparison below. Without light probes the index stays empty.
    previousIndex.swap(m_ProbeIndex);
    if (probes != nullptr)
    {
        for (const ProbeSetRange& range : probes->GetProbeSets())
        {
            wantedProbeSets.Add(range.hash);
            m_ProbeIndex.push_back(std::make_pair(range.hash, range.offset));
        }
        probes->RebuildProbeSetIndex();
    }

    LoadSystemData(folder, wantedSystems);
    LoadProbeSetData(folder, wantedProbeSets);

    const size_t probeCount = probes != nullptr ? size_t(probes->GetProbeCount()) : 0;
    const bool resize = probeCount != m_ProbeOutput.size() ||
                        m_DataStore.GetCurrentProbeSets().GetContentHash() != wantedProbeSets.GetContentHash();
    // The kit's probe sets write through the address of their first probe's record: when the
    // array moves, or their probes move inside it, they leave the kit before the array changes
    // (which starts it from zero again) and the sync below adds them again at their new places.
    const bool indexMoved = previousIndex.size() != m_ProbeIndex.size() ||
                            !std::equal(previousIndex.begin(), previousIndex.end(), m_ProbeIndex.begin());
    if (resize || indexMoved)
    {
        DetachProbeSets();
        ResizeProbeOutput(probeCount);
    }

    // The sync functions below call the manager without a null check when there is something to
    // change, so it must exist from here on.
    if (m_UpdateManager == nullptr)
        RebuildUpdateManager();
    SyncSystems(wantedSystems, true);
    SyncProbeSets(wantedProbeSets, true);
    m_DataStore.AdoptLoadedSets();
    // Unloading follows the syncs, because a system or probe set still in the kit was built from
    // pointers into the store's data.
    m_DataStore.UnloadUnwantedSystems(wantedSystems);
    m_DataStore.UnloadUnwantedProbeSets(wantedProbeSets);
    ReAddAll();

    if (probes != nullptr)
    {
        RealtimeProbeOutput output;
        // Handed out only after the resize, which may move the array's storage. An empty array
        // gives null, as there is no first element to take the address of.
        output.values = m_ProbeOutput.empty() ? nullptr : m_ProbeOutput[0].values;
        output.probeCount = int(m_ProbeOutput.size());
        probes->SetRealtimeProbeOutput(&output);
    }
    if (IsRealtimeEnabled())
    {
        CollectSystemGuids();
        // Makes the stored key differ from what UpdateEnvironment will compute, so the next Update
        // sends the environment again. A default key would not do this, because it is also the key
        // for having no environment.
        std::memset(m_EnvironmentKey.bytes, 0xff, sizeof(m_EnvironmentKey.bytes));
    }
    // Comes last because it looks up the output textures through the systems that the syncs have
    // just added.
    PublishRealtimeLightmaps();
}

// Loads what the store does not hold yet. A failure does not stop the loop: the remaining systems
// are still tried and the result only tells whether all of them succeeded.
bool EnlightenRuntimeManager::LoadSystemData(const std::string& folder, HashedSortedSet<Hash128>& wanted)
{
    bool all = true;
    for (const Hash128& hash : wanted.GetSorted())
    {
        if (m_DataStore.FindSystemData(hash) != nullptr)
            continue;
        // The four results are stored before they are tested, so one missing part does not keep
        // the others from loading, and a system gets a single error however many parts failed.
        const bool workspace = m_DataStore.LoadInputWorkspace(folder, hash);
        const bool visibility = m_DataStore.LoadVisibilityData(folder, hash);
        const bool core = m_DataStore.LoadSystemCore(folder, hash);
        const bool materials = m_DataStore.LoadClusterAlbedoData(folder, hash);
        if (workspace && visibility && core && materials)
            continue;
        ErrorString(FormatString("Failed loading Enlighten system data for hash: 0x%s", HashText(hash).c_str()));
        all = false;
        // A record left without its core (the cluster materials load after the core parts) would
        // count as loaded in every later pass and never be retried: it goes, so the next pass
        // tries the system again.
        if (!core)
            m_DataStore.RemoveSystem(hash);
    }
    return all;
}

// Reports nothing itself: when the store has no record of a set afterwards, ApplyProbeSetChanges
// warns about it as it tries to add the set.
void EnlightenRuntimeManager::LoadProbeSetData(const std::string& folder, HashedSortedSet<Hash128>& wanted)
{
    for (const Hash128& hash : wanted.GetSorted())
        if (m_DataStore.FindProbeSetData(hash) == nullptr)
            m_DataStore.LoadProbeSet(folder, hash);
}

void EnlightenRuntimeManager::DetachProbeSets()
{
    if (m_UpdateManager == nullptr || m_LoadedProbeSets.Size() == 0)
        return;
    // A copy is needed: ApplyProbeSetChanges removes entries from m_LoadedProbeSets while it walks
    // this list, which would change the array under its loop.
    const dynamic_array<ProbeSetEntry> all(m_LoadedProbeSets.GetSorted());
    ApplyProbeSetChanges(all, dynamic_array<Hash128>(kMemGI));
    // The kit lets go of the old addresses before anything moves.
    FlushUpdateManager();
}

// Clears the whole array even when its size stays the same. Probe sets should already be detached,
// since those still in the kit hold addresses inside the array; the flush completes what is still
// queued.
void EnlightenRuntimeManager::ResizeProbeOutput(size_t count)
{
    FlushUpdateManager();
    m_ProbeOutput.resize_uninitialized(count);
    if (count > 0)
        std::memset(m_ProbeOutput.data(), 0, count * sizeof(Enlighten::ProbeOutput));
}

// Walks both lists in step, which works because each is sorted by radiosity hash. With A, B, D
// loaded and B, C, D wanted, A is smaller than B and is removed, B matches, C is smaller than D
// and is added, and D matches. A system that could not be added is missing from m_LoadedSystems,
// so the hashes still differ and the next sync with the same list tries it again.
void EnlightenRuntimeManager::SyncSystems(HashedSortedSet<Hash128>& wanted, bool unload)
{
    if (m_LoadedSystems.GetContentHash() == wanted.GetContentHash())
        return;
    dynamic_array<SystemEntry> remove(kMemGI);
    dynamic_array<Hash128> add(kMemGI);
    const dynamic_array<SystemEntry>& loaded = m_LoadedSystems.GetSorted();
    const dynamic_array<Hash128>& want = wanted.GetSorted();
    size_t i = 0, j = 0;
    while (i < loaded.size() || j < want.size())
    {
        if (j >= want.size() || (i < loaded.size() && loaded[i].radiosityHash < want[j]))
            remove.push_back(loaded[i++]);
        else if (i >= loaded.size() || want[j] < loaded[i].radiosityHash)
            add.push_back(want[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    ApplySystemChanges(remove, add);
    if (unload)
    {
        for (const SystemEntry& entry : remove)
        {
            // The flush lets the kit finish with the removed system before the store drops the
            // data it was using.
            FlushUpdateManager();
            m_DataStore.RemoveSystem(entry.radiosityHash);
        }
    }
}

// Applies a difference to the kit and to the lookup tables together. Neither list may refer to the
// array inside m_LoadedSystems, which changes during the loops. The store's data is left alone;
// unloading is up to the caller.
void EnlightenRuntimeManager::ApplySystemChanges(const dynamic_array<SystemEntry>& remove,
                                                 const dynamic_array<Hash128>& add)
{
    for (const SystemEntry& entry : remove)
    {
        m_UpdateManager->RemoveAndDeleteSystem(ToGuid(entry.systemGuid));
        m_RadiosityHashByGuid.erase(entry.systemGuid);
        m_Systems.erase(entry.systemGuid);
        m_LoadedSystems.Remove(entry.radiosityHash);
        // A removed system must leave the albedo queue too, as its GUID no longer leads to any
        // data. std::remove keeps the order of the rest, which InsertPendingAlbedo relies on.
        m_PendingAlbedo.erase(std::remove(m_PendingAlbedo.begin(), m_PendingAlbedo.end(), entry.systemGuid),
                              m_PendingAlbedo.end());
    }
    for (const Hash128& hash : add)
    {
        RadiosityData* data = m_DataStore.FindSystemData(hash);
        // A skipped system stays out of m_LoadedSystems, so it does not count as present.
        if (data == nullptr || data->radiosityCore == nullptr)
        {
            WarningString(FormatString("Error adding Enlighten system data: %s. RadiosityData is missing.",
                                       HashText(hash).c_str()));
            continue;
        }
        // The store finds a system by its radiosity hash, the kit by the GUID inside its core. The
        // entries made below tie the two together for LookupRadiosityHash and
        // GetSystemOutputTexture.
        const Hash128 guid = GuidToHash(data->radiosityCore->guid);
        Enlighten::CpuSystem* system = nullptr;
        if (!m_UpdateManager->AllocateSystem(data->radiosityCore, data->inputWorkspace, data->visibilityData, 1,
                                             system))
        {
            ErrorString(
                FormatString("Error adding Enlighten system %s: Failed to allocate system.", HashText(guid).c_str()));
            continue;
        }
        if (!m_UpdateManager->AddSystem(system))
        {
            // A system the manager did not accept still belongs to this function. Once accepted,
            // it is deleted through RemoveAndDeleteSystem, and m_Systems merely borrows the
            // pointer.
            delete system;
            ErrorString(FormatString("Error adding Enlighten system %s: Failed to add system to manager.",
                                     HashText(guid).c_str()));
            continue;
        }
        m_UpdateManager->Enqueue(
            Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(ToGuid(guid), m_EnvironmentGuid));
        m_LoadedSystems.Add(SystemEntry{hash, guid});
        m_Systems[guid] = system;
        m_RadiosityHashByGuid[guid] = hash;
        // A new system has had no albedo issued yet, so it is queued for the next Update.
        InsertPendingAlbedo(guid);
    }
    if (!remove.empty() || !add.empty())
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// The same walk as in SyncSystems, ordered by data hash. After DetachProbeSets nothing is loaded,
// so every wanted set turns up as an addition and is bound to its new place in the output array.
void EnlightenRuntimeManager::SyncProbeSets(HashedSortedSet<Hash128>& wanted, bool unload)
{
    if (m_LoadedProbeSets.GetContentHash() == wanted.GetContentHash())
        return;
    dynamic_array<ProbeSetEntry> remove(kMemGI);
    dynamic_array<Hash128> add(kMemGI);
    const dynamic_array<ProbeSetEntry>& loaded = m_LoadedProbeSets.GetSorted();
    const dynamic_array<Hash128>& want = wanted.GetSorted();
    size_t i = 0, j = 0;
    while (i < loaded.size() || j < want.size())
    {
        if (j >= want.size() || (i < loaded.size() && loaded[i].dataHash < want[j]))
            remove.push_back(loaded[i++]);
        else if (i >= loaded.size() || want[j] < loaded[i].dataHash)
            add.push_back(want[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    ApplyProbeSetChanges(remove, add);
    if (unload)
    {
        for (const ProbeSetEntry& entry : remove)
        {
            FlushUpdateManager();
            m_DataStore.RemoveProbeSet(entry.dataHash);
        }
    }
}

// Leaves the store's data in place, which is what lets DetachProbeSets take the sets out of the
// kit and a later sync add them again without loading.
void EnlightenRuntimeManager::ApplyProbeSetChanges(const dynamic_array<ProbeSetEntry>& remove,
                                                   const dynamic_array<Hash128>& add)
{
    for (const ProbeSetEntry& entry : remove)
    {
        m_UpdateManager->RemoveAndDeleteProbeSet(ToGuid(entry.probeSetGuid));
        m_ProbeSets.erase(entry.probeSetGuid);
        m_LoadedProbeSets.Remove(entry.dataHash);
    }
    for (const Hash128& hash : add)
    {
        if (m_DataStore.FindProbeSetData(hash) == nullptr)
        {
            WarningString(
                FormatString("Error adding Enlighten probeset %s: Data not available.", HashText(hash).c_str()));
            continue;
        }
        AddProbeSet(hash);
    }
    if (!remove.empty() || !add.empty())
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// The caller must have checked that the store holds the set, as the record is used here without a
// test. The set also needs an entry in m_ProbeIndex, which gives its first probe in the output
// array; without one it is left out silently.
bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash)
{
    SInt32 firstProbe = -1;
    for (const auto& entry : m_ProbeIndex)
        if (entry.first == hash)
            firstProbe = entry.second;
    if (firstProbe < 0)
        return false;
    ProbeSetData* data = m_DataStore.FindProbeSetData(hash);
    const Hash128 guid = GuidToHash(data->probeSetCore->guid);
    // The whole range has to fit: first probe 6 with 4 probes needs 10 records, so an array of 8
    // gives null instead of an address whose later records lie outside it.
    Enlighten::ProbeOutput* output = size_t(firstProbe) + data->probeSetCore->probeCount <= m_ProbeOutput.size() &&
                                             data->probeSetCore->probeCount > 0
                                         ? &m_ProbeOutput[size_t(firstProbe)]
                                         : nullptr;
    Enlighten::BaseProbeSet* probeSet = nullptr;
    if (!m_UpdateManager->AllocateProbeSet(data->probeSetCore, 0, data->positions, 4, output, probeSet))
    {
        ErrorString(
            FormatString("Error adding Enlighten probe set: Failed to allocate probe set %s.", HashText(guid).c_str()));
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(probeSet))
    {
        // As with systems, a set the manager refused is still owned here and must be deleted.
        delete probeSet;
        ErrorString(FormatString("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                                 HashText(guid).c_str()));
        return false;
    }
    m_UpdateManager->Enqueue(
        Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(ToGuid(guid), m_EnvironmentGuid));
    m_ProbeSets[guid] = probeSet;
    m_LoadedProbeSets.Add(ProbeSetEntry{hash, guid});
    return true;
}

// Syncing against an empty set turns everything loaded into a removal. With unload false the store
// keeps its data, so the same systems can be added to another manager.
void EnlightenRuntimeManager::RemoveAll(bool unload)
{
    if (m_UpdateManager == nullptr)
        return;
    HashedSortedSet<Hash128> none;
    SyncSystems(none, unload);
    SyncProbeSets(none, unload);
}

// Takes its lists from the store and not from the settings, so it also serves after a rebuild,
// when the kit is empty but the data is still loaded.
void EnlightenRuntimeManager::ReAddAll()
{
    if (m_UpdateManager == nullptr)
        RebuildUpdateManager();
    SyncSystems(m_DataStore.GetCurrentSystems(), true);
    SyncProbeSets(m_DataStore.GetCurrentProbeSets(), true);
}

// Replaces the manager and its thread group, for instance when the worker count changes. The
// loaded data stays in the store, so the new manager is filled again without reading files.
void EnlightenRuntimeManager::RebuildUpdateManager()
{
    RemoveAll(false);
    if (m_UpdateManager != nullptr)
    {
        // The manager is flushed, shut down and released before its thread group, since it was
        // created to run on that group.
        m_UpdateManager->FlushCommands();
        m_UpdateManager->Shutdown();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    // These record what the old manager was told. If they stayed, UpdateLights and
    // UpdateEnvironment would find no difference and the new manager would get neither lights nor
    // environment.
    m_Lights.Clear();
    m_EnvironmentKey = Hash128();
    // Remembered so that Update can notice when the settings ask for a different number of
    // workers.
    m_WorkerCount = GetGIWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerCount);
    Enlighten::UpdateManagerProperties properties;
    properties.textureAllocator = &m_TextureAllocator;
    const int32_t values[15] = {0, 6, 6, 1, 1, 4, 0, 0, 0, 0, 0, -1, -1, 0, 0};
    std::memcpy(properties.values, values, sizeof(values));
    properties.threadGroup = m_ThreadGroup;
    m_UpdateManager = HLRTManager::Create(properties, *this);
    // Forced, because m_UpdateProperties may already hold the current values although this manager
    // has not received them.
    ApplyGISettings(true);
    ReAddAll();
}

// Sends the scales only when one of them changed or the caller insists, since sending also resets
// the update counters of the whole kit. Each value is 1 when there are no settings.
void EnlightenRuntimeManager::ApplyGISettings(bool force)
{
    const LightmapSettings* settings = PeekLightmapSettings();
    const float bounce = settings != nullptr ? settings->GetGISettings().m_BounceScale : 1.0F;
    const float indirect = settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : 1.0F;
    const float coherence = settings != nullptr ? settings->GetGISettings().m_TemporalCoherenceThreshold : 1.0F;
    // Exact comparison of floats works here: the values are copied from the settings and not
    // computed, so an unchanged setting compares equal.
    if (!force && m_UpdateProperties.forced == 0 && bounce == m_UpdateProperties.bounceScale &&
        indirect == m_UpdateProperties.indirectOutputScale &&
        coherence == m_UpdateProperties.temporalCoherenceThreshold && m_UpdateProperties.updateMode == 2)
        return;
    m_UpdateProperties.fifth = 0.2F;
    m_UpdateProperties.forced = 0;
    m_UpdateProperties.bounceScale = bounce;
    m_UpdateProperties.indirectOutputScale = indirect;
    m_UpdateProperties.temporalCoherenceThreshold = coherence;
    m_UpdateProperties.updateMode = 2;
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->SetUpdateProperties(m_UpdateProperties);
        m_UpdateManager->SetAllUpdateCounters(-1);
    }
}

// An unknown GUID gives a default hash. Callers pass the result straight to FindSystemData and
// test the record they get back.
Hash128 EnlightenRuntimeManager::LookupRadiosityHash(const Hash128& systemGuid) const
{
    auto found = m_RadiosityHashByGuid.find(systemGuid);
    return found != m_RadiosityHashByGuid.end() ? found->second : Hash128();
}

UInt8* EnlightenRuntimeManager::AcquireSystemOutputTextures(const Hash128& systemGuid, AtlasTextureSet*& set,
                                                            int outputIndex, int blockWidth, int blockHeight)
{
    return m_AtlasTextures.AcquireSystemOutputTextures(systemGuid, set, outputIndex, blockWidth, blockHeight);
}

int EnlightenRuntimeManager::GetAtlasRowBytes(const Hash128& systemGuid)
{
    return m_AtlasTextures.GetAtlasRowBytes(systemGuid);
}

// Goes from radiosity hash to GUID to system to its texture set. Null is an ordinary answer, for a
// system that is not loaded or has no texture set, and callers must handle it.
Texture2D* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& radiosityHash, int index)
{
    for (const SystemEntry& entry : m_LoadedSystems.GetSorted())
    {
        if (entry.radiosityHash != radiosityHash)
            continue;
        auto system = m_Systems.find(entry.systemGuid);
        if (system == m_Systems.end())
            return nullptr;
        // The cast is unchecked, so every system in m_Systems has to be an AtlasedSystem.
        AtlasTextureSet* set = static_cast<AtlasedSystem*>(system->second)->GetAtlasTextureSet();
        return set != nullptr ? set->GetTexture(index) : nullptr;
    }
    return nullptr;
}

// Gives the settings one group of three texture IDs per atlas, found through the atlas's first
// system.
void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = PeekLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<DynamicLightmapTextureIDs> ids(kMemGI);
    for (const EnlightenSystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        DynamicLightmapTextureIDs entry;
        // An atlas whose first system ID lies outside the list gets no system, and so ends up with
        // black textures.
        const EnlightenSystemInformation* first =
            atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.GetSystems().size()
                ? &mapping.GetSystems()[size_t(atlas.firstSystemId)]
                : nullptr;
        Texture2D* textures[3] = {};
        if (first != nullptr)
            for (int i = 0; i < 3; ++i)
                textures[i] = GetSystemOutputTexture(first->radiositySystemHash, i);
        if (textures[0] == nullptr)
            WarningString(FormatString("GI output for inputsystem: %s (%s) is missing.",
                                       first != nullptr ? HashText(first->inputSystemHash).c_str() : "",
                                       first != nullptr ? HashText(first->radiositySystemHash).c_str() : ""));
        // Matches the output index to its field: 0 is the lightmap, 1 the directionality and 2 the
        // normal.
        UInt32* slots[3] = {&entry.lightmap, &entry.directionality, &entry.normal};
        for (int i = 0; i < 3; ++i)
            *slots[i] = UInt32(textures[i] != nullptr ? textures[i]->GetTextureID() : GetBlackTextureID());
        // An entry is added even when its textures are missing, so that entry i always belongs to
        // atlas i.
        ids.push_back(entry);
    }
    settings->SetDynamicLightmapTextures(ids.data(), int(ids.size()));
}

// Keeps the queue sorted and free of duplicates, so a system is rendered once per pass however
// many of its renderers were marked.
void EnlightenRuntimeManager::InsertPendingAlbedo(const Hash128& systemGuid)
{
    auto at = std::lower_bound(m_PendingAlbedo.begin(), m_PendingAlbedo.end(), systemGuid);
    if (at == m_PendingAlbedo.end() || *at != systemGuid)
        m_PendingAlbedo.insert(at, systemGuid);
}

void EnlightenRuntimeManager::UpdateRendererEmission(Object& renderer, const ColorRGBA& color)
{
    SetRendererEmissiveColor(renderer, color);
}

// Changes the emission of one renderer in its system's dynamic material workspace, rebuilds the
// emissive buffer from the stored emission texture and queues the system so that Update hands the
// result to the kit. False means that the renderer has no usable system data or that the kit
// refused a step.
bool EnlightenRuntimeManager::SetRendererEmissiveColor(Object& renderer, const ColorRGBA& color)
{
    LightmapSettings* settings = PeekLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* information = mapping.GetRendererInformation(renderer.GetInstanceID());
    if (information == nullptr || information->systemId < 0 ||
        size_t(information->systemId) >= mapping.GetSystems().size())
        return false;
    const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(information->systemId)];
    RadiosityData* data = m_DataStore.FindSystemData(system.radiositySystemHash);
    if (data == nullptr || data->dynamicMaterialWorkspace == nullptr || data->emissiveTextureData == nullptr ||
        data->emissiveBuffer == nullptr || data->clusterMaterialData == nullptr)
        return false;
    // The kit gets linear colour; alpha passes through without conversion.
    const Enlighten::Colour linear = {GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a};
    const Geo::GeoGuid instance = ToGuid(information->instanceHash);
    const size_t lookupBytes = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->clusterMaterialData);
    // Scratch memory shared by the two calls below. It is freed before their results are tested,
    // so the early return cannot leak it.
    void* lookup = GEO_ALLOCATE(lookupBytes, 16, "MaterialGuidsLookupWorkspace");
    const int dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(
        data->dynamicMaterialWorkspace, data->clusterMaterialData, instance, kAllOnes, kAllOnes, lookup);
    const int set = Enlighten::SetMaterialEmissiveColour(data->dynamicMaterialWorkspace, data->clusterMaterialData,
                                                         instance, kAllOnes, kAllOnes, linear, lookup);
    GEO_FREE(lookup, "MaterialGuidsLookupWorkspace");
    int width = 0, height = 0;
    if (dynamic != 1 || set != 1 || !data->GetAlbedoTextureSize(width, height))
        return false;
    // The kit may still be reading the emissive buffer that is rewritten next.
    FlushUpdateManager();
    const Enlighten::TextureParameters texture = {data->emissiveTextureData, width, height, width * 4};
    if (Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->clusterMaterialData,
                                                       data->radiosityCore, texture, 97.0F, 1,
                                                       data->emissiveBuffer) != 1)
        return false;
    // The queue holds system GUIDs, so the input system hash goes in, not the radiosity hash that
    // found the data above.
    InsertPendingAlbedo(system.inputSystemHash);
    return true;
}

// Only queues the system; rendering and conversion wait for the next Update that gets as far as
// ProcessPendingAlbedo. Returns false when the renderer belongs to no system.
bool EnlightenRuntimeManager::MarkRendererAlbedoDirty(int rendererInstanceID)
{
    const LightmapSettings* settings = PeekLightmapSettings();
    if (settings == nullptr)
        return false;
    const Hash128 system = settings->GetEnlightenSceneMapping().GetSystemHashOfRenderer(rendererInstanceID);
    if (system.IsZero())
        return false;
    InsertPendingAlbedo(system);
    return true;
}

void EnlightenRuntimeManager::CollectSystemGuids()
{
    for (const auto& entry : m_Systems)
        InsertPendingAlbedo(entry.first);
}

// Has the render function draw the system's albedo and emission into their textures, then converts
// both into the buffers the kit reads. Nothing is sent from here: on success the caller puts the
// system on the issued list.
bool EnlightenRuntimeManager::UpdateSystemAlbedoBuffers(const Hash128& systemGuid, bool renderEmission)
{
    RadiosityData* data = m_DataStore.FindSystemData(LookupRadiosityHash(systemGuid));
    if (data == nullptr)
        return false;
    UInt8* albedo = data->GetAlbedoTextureData();
    UInt8* emission = data->GetEmissiveTextureData();
    if (albedo == nullptr || emission == nullptr || data->GetAlbedoBuffer() == nullptr ||
        data->GetEmissiveBuffer() == nullptr || data->GetDynamicMaterialWorkspace() == nullptr ||
        data->clusterMaterialData == nullptr || s_AlbedoRender == nullptr)
        return false;
    int width = 0, height = 0;
    if (!data->GetAlbedoTextureSize(width, height))
        return false;
    // The kit may still read the buffers of the last step.
    FlushUpdateManager();
    if (!s_AlbedoRender(systemGuid, width, height, albedo, emission, renderEmission))
        return false;
    // Without emission the render function is told to leave it out, so the texture could still
    // hold an earlier picture. Clearing it makes the emissive buffer black; a 64x32 texture takes
    // 64 * 32 * 4 = 8192 bytes.
    if (!renderEmission)
        std::memset(emission, 0, size_t(width) * height * 4);
    const Enlighten::TextureParameters albedoTexture = {albedo, width, height, width * 4};
    if (Enlighten::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->clusterMaterialData,
                                                     data->radiosityCore, albedoTexture, 1, data->albedoBuffer) != 1)
        return false;
    const Enlighten::TextureParameters emissionTexture = {emission, width, height, width * 4};
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->clusterMaterialData,
                                                          data->radiosityCore, emissionTexture, 97.0F, 1,
                                                          data->emissiveBuffer) == 1;
}

// Moves the systems whose buffers could be built from the pending to the issued list. The pending
// list is emptied either way, so a system that failed comes back only when something queues it
// again. The render function must not mark systems dirty, because an insertion would invalidate
// the iterators of this loop.
void EnlightenRuntimeManager::ProcessPendingAlbedo()
{
    const bool realtime = IsRealtimeEnabled();
    for (const Hash128& guid : m_PendingAlbedo)
    {
        if (UpdateSystemAlbedoBuffers(guid, realtime))
        {
            // The same sorted insertion without duplicates as in InsertPendingAlbedo.
            auto at = std::lower_bound(m_IssuedAlbedo.begin(), m_IssuedAlbedo.end(), guid);
            if (at == m_IssuedAlbedo.end() || *at != guid)
                m_IssuedAlbedo.insert(at, guid);
        }
    }
    m_PendingAlbedo.clear();
}

// Brings both buffers up to date with the material workspace, then queues a command that carries
// their addresses. Because the kit keeps working from those addresses, UpdateSystemAlbedoBuffers
// has to flush before it writes to the buffers again.
bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Hash128& systemGuid)
{
    RadiosityData* data = m_DataStore.FindSystemData(LookupRadiosityHash(systemGuid));
    if (data == nullptr || data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr ||
        data->dynamicMaterialWorkspace == nullptr || data->clusterMaterialData == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->clusterMaterialData, data->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->clusterMaterialData, data->emissiveBuffer);
    m_UpdateManager->Enqueue(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
        ToGuid(systemGuid), Enlighten::SystemAlbedoData{data->albedoBuffer, data->emissiveBuffer}));
    return true;
}

// Built at the first call and kept until the destructor. The default table is written first and
// BuildLightFalloffTable then works on the same 16 floats, so its values win.
const float* EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (m_LightFalloffTable == nullptr)
    {
        m_LightFalloffTable = static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemGI, 16 * sizeof(float), 16));
        Enlighten::InitialiseDefaultLightFalloffTable(m_LightFalloffTable);
        BuildLightFalloffTable(m_LightFalloffTable);
    }
    return m_LightFalloffTable;
}

// Sends the environment only when its key changes. A zero key means that there is none to send,
// and the kit's entry is then set without values.
void EnlightenRuntimeManager::UpdateEnvironment()
{
    const LightmapSettings* lightmaps = PeekLightmapSettings();
    const RenderSettings* render = PeekRenderSettings();
    Hash128 key;
    // An environment lighting mode other than 0 counts only when baked lightmaps are off: mode 1
    // with baking on leaves the key zero, while mode 1 with baking off computes one.
    if (lightmaps != nullptr && lightmaps->GetGISettings().m_EnableRealtimeLightmaps &&
        (lightmaps->GetGISettings().m_EnvironmentLightingMode == 0 ||
         !lightmaps->GetGISettings().m_EnableBakedLightmaps))
        key = ComputeEnvironmentKey(render);
    if (key == m_EnvironmentKey)
        return;
    if (!key.IsZero())
    {
        // The size grows with the square of the resolution: 8 gives 8 * 8 * 96 = 6144 bytes. The
        // buffer is reused as long as this stays the same.
        const size_t bytes = size_t(m_EnvironmentResolution) * m_EnvironmentResolution * 96;
        if (m_EnvironmentBytes != bytes)
        {
            ORVEX_FREE(kMemGI, m_EnvironmentValues);
            m_EnvironmentValues = static_cast<float*>(ORVEX_MALLOC_ALIGNED(kMemGI, bytes, 16));
            // After a failed allocation the size is recorded as 0, so the next change of key tries
            // to allocate again.
            m_EnvironmentBytes = m_EnvironmentValues != nullptr ? bytes : 0;
        }
        if (m_EnvironmentValues != nullptr &&
            CaptureGIEnvironment(render, m_EnvironmentResolution, m_EnvironmentValues))
            m_UpdateManager->SetEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentValues);
        else
            m_UpdateManager->SetEnvironment(m_EnvironmentGuid);
    }
    else
        m_UpdateManager->SetEnvironment(m_EnvironmentGuid);
    m_UpdateManager->MarkAllForUpdate();
    // Stored even when the capture failed, so the capture is not repeated until the key changes.
    m_EnvironmentKey = key;
}

// Compares the active lights with those the kit knows, by a key computed from their values. A
// light that changes gets a new key, so it appears as one removal and one addition and never as an
// edit in place.
void EnlightenRuntimeManager::UpdateLights()
{
    const int mask = IsRealtimeEnabled() ? 4 : 0;
    HashedSortedSet<GILightRecord> wanted;
    for (SceneLight& light : GetLightManager())
    {
        Object* object = Object::IDToPointer(light.instanceID);
        Light* component = CastObjectTo<Light>(object);
        if (component == nullptr || component->IsPersistent() || !light.enabled ||
            (light.gameObject != nullptr && !light.gameObject->IsActiveInHierarchy()))
            continue;
        // Realtime lights take part in realtime GI; baked ones only in baked GI.
        const int mode = light.GetRecord().baked ? 2 : 4;
        // With realtime GI on the mask is 4: a realtime light gives 4 & 4 = 4 and stays, a baked
        // one gives 2 & 4 = 0 and is skipped. With it off the mask is 0 and no light stays, so all
        // known ones are removed.
        if ((mode & mask) != mode)
            continue;
        wanted.Add(GILightRecord{ComputeLightKey(GetGILightValues(*component)), light.instanceID});
    }
    if (m_Lights.GetContentHash() == wanted.GetContentHash())
        return;
    dynamic_array<GILightRecord> add(kMemGI), remove(kMemGI);
    const dynamic_array<GILightRecord>& have = m_Lights.GetSorted();
    const dynamic_array<GILightRecord>& want = wanted.GetSorted();
    size_t i = 0, j = 0;
    while (i < have.size() || j < want.size())
    {
        if (j >= want.size() || (i < have.size() && have[i].key < want[j].key))
            remove.push_back(have[i++]);
        else if (i >= have.size() || want[j].key < have[i].key)
            add.push_back(want[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    // The two lists hold copies, so m_Lights can change here although they were filled from its
    // sorted array.
    for (const GILightRecord& record : remove)
    {
        m_UpdateManager->RemoveLight(ToGuid(record.key));
        m_Lights.Remove(record.key);
    }
    for (const GILightRecord& record : add)
    {
        m_Lights.Add(record);
        // The light is looked up again by its ID, since the record holds no pointer to it.
        if (Light* light = CastObjectTo<Light>(Object::IDToPointer(record.instanceID)))
            UpdateGILight(record.key, GetGILightValues(*light), GetLightFalloffTable(), m_UpdateManager);
    }
    if (!remove.empty() || !add.empty())
        m_UpdateManager->MarkAllForUpdate();
}

// One GI step. New input is prepared and queued first, then the manager runs, then changed
// textures are uploaded.
void EnlightenRuntimeManager::Update()
{
    if (!IsRealtimeEnabled() || m_UpdateManager == nullptr)
        return;
    // A changed CPU usage setting can ask for another number of workers, and the thread group gets
    // its size when it is created.
    if (m_WorkerCount != GetGIWorkerThreadCount(m_ProcessorCount))
        RebuildUpdateManager();
    // Leaving here keeps the pending albedo queued, so nothing marked is lost while the kit is at
    // its limit. A synchronous update goes on regardless.
    if (m_UpdateManager->IsUpdateLimitReached() && !m_SynchronousUpdate)
        return;
    // The solve of the loaded systems and probe sets is still moving the lighting.
    if (!m_Systems.empty() || !m_ProbeSets.empty())
        RequestPictureFrame("realtime GI");
    // Must run before the issue loop below, so that systems prepared in this call are also sent in
    // this call.
    ProcessPendingAlbedo();
    UpdateEnvironment();
    UpdateLights();
    ApplyGISettings(false);
    for (const Hash128& guid : m_IssuedAlbedo)
        if (!IssueAlbedoUpdate(guid))
            ErrorString("Failed to issue albedo update.");
    if (!m_IssuedAlbedo.empty())
    {
        // This counter is part of the key of albedo and emission debug textures, so raising it
        // gives them a new key.
        ++m_AlbedoCounter;
        m_IssuedAlbedo.clear();
    }
    if (m_SynchronousUpdate)
    {
        // Starts every counter at 1 and steps until none is above 0, so the caller finds finished
        // lighting on return. The loop runs at least one step.
        m_UpdateManager->SetAllUpdateCounters(1);
        do
            m_UpdateManager->Update();
        while (m_UpdateManager->GetMaxUpdateCounter() > 0);
    }
    else
        m_UpdateManager->Update();
    if (m_UploadTextures)
    {
        // The output counter rises only when a texture really changed, so debug views of the
        // output keep their key while the lighting stands still.
        if (m_AtlasTextures.UploadChangedTextures())
            ++m_OutputCounter;
        for (const auto& entry : m_ProbeSets)
            m_UpdateManager->ProbeSetHasNewOutput(ToGuid(entry.first));
    }
    m_AtlasTextures.ReleaseUnusedSets();
}

// Gives the size of a debug view by type. Type 0 is treated as 3; 1 and 2 need their albedo or
// emission texture to exist already; 7 is laid out from the number of input points. Other types
// return false.
bool EnlightenRuntimeManager::GetDebugTextureSize(const Hash128& systemGuid, int type, int& width, int& height)
{
    if (type == 0)
        type = 3;
    RadiosityData* data = m_DataStore.FindSystemData(LookupRadiosityHash(systemGuid));
    if (type == 1 || type == 2)
    {
        if (data == nullptr || data->radiosityCore == nullptr ||
            (type == 1 ? data->PeekAlbedoTextureData() : data->PeekEmissiveTextureData()) == nullptr)
            return false;
        return Enlighten::GetTextureSize(data->radiosityCore, 1, width, height);
    }
    if (type == 3 || type == 4)
        return data != nullptr && Enlighten::GetTextureSize(data->radiosityCore, 0, width, height);
    if (type == 7)
    {
        return GetInputPointTextureSize(GetInputPointCount(systemGuid), width, height);
    }
    return false;
}

int EnlightenRuntimeManager::GetInputPointCount(const Hash128& systemGuid)
{
    RadiosityData* data = m_DataStore.FindSystemData(LookupRadiosityHash(systemGuid));
    // The -1 for missing data is turned down by GetInputPointTextureSize, which accepts only
    // positive counts.
    if (data == nullptr || data->inputWorkspace == nullptr)
        return -1;
    return Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
}

// Appends one record per readable input point and does not clear the caller's list. A point the
// workspace cannot deliver is skipped, so a record's position in the list may differ from its
// point index.
bool EnlightenRuntimeManager::CollectInputDebugPoints(const Hash128& systemGuid, std::vector<GIDebugPoint>& points)
{
    RadiosityData* data = m_DataStore.FindSystemData(LookupRadiosityHash(systemGuid));
    if (data == nullptr || data->inputWorkspace == nullptr || m_UpdateManager == nullptr)
        return false;
    std::vector<Enlighten::Colour> buffer;
    const Geo::GeoGuid guid = ToGuid(systemGuid);
    // The lambda writes to a local through a reference, so the flush below must complete before
    // the buffer is read or this function returns. The GUID is captured by value.
    m_UpdateManager->Enqueue(
        Enlighten::WorkerFunctionParameterCommand([&buffer, guid](Enlighten::MultithreadCpuUpdateManager& manager) {
            buffer = manager.CopyInputLightingBuffer(guid);
        }));
    m_UpdateManager->FlushCommands();
    const int count = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
    for (int i = 0; i < count; ++i)
    {
        Enlighten::InputDebugPoint point;
        // Stays black with full alpha when the lit lookup leaves it untouched.
        Enlighten::Colour lit = {0, 0, 0, 1};
        if (!Enlighten::GetInputWorkspaceDebugPoint(data->inputWorkspace, i, point))
            continue;
        Enlighten::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, buffer, i, lit);
        GIDebugPoint record;
        // Keeps the low 24 bits of the flags and puts 1 in the top byte: 0x12345678 becomes
        // 0x01345678.
        record.flags = (point.flags & 0xffffffu) | (1u << 24);
        record.color[0] = lit.r;
        record.color[1] = lit.g;
        record.color[2] = lit.b;
        record.color[3] = 1.0F;
        std::memcpy(record.position, point.position, sizeof(record.position));
        std::memcpy(record.normal, point.normal, sizeof(record.normal));
        points.push_back(record);
    }
    return true;
}

// Fills the views that come from the CPU side; types 3 and 4 are read from the atlas in
// BuildDebugTexture instead. The count is the capacity of the output in texels, and a picture that
// does not fit is refused rather than cut.
bool EnlightenRuntimeManager::FillDebugTexture(const Hash128& systemGuid, int type, UInt32* texels, int count)
{
    RadiosityData* data = m_DataStore.FindSystemData(LookupRadiosityHash(systemGuid));
    if (type == 1 || type == 2)
    {
        const UInt8* pixels =
            data != nullptr ? (type == 1 ? data->PeekAlbedoTextureData() : data->PeekEmissiveTextureData()) : nullptr;
        int width = 0, height = 0;
        // The pixel test comes first and also covers missing data, so the record can be used after
        // it.
        if (pixels == nullptr || !Enlighten::GetTextureSize(data->radiosityCore, 1, width, height) ||
            width * height > count)
            return false;
        std::memcpy(texels, pixels, size_t(width) * height * 4);
        return true;
    }
    if (type == 7)
    {
        std::vector<GIDebugPoint> points;
        if (!CollectInputDebugPoints(systemGuid, points))
            return false;
        std::memset(texels, 0, size_t(count) * 4);
        // Clamps to 0..1 and rounds to the nearest step: 0.5 gives int(127.5 + 0.5) = 128, and 2.0
        // gives 255.
        auto channel = [](float v) { return UInt8(v < 0.0F ? 0 : (v > 1.0F ? 255 : int(v * 255.0F + 0.5F))); };
        // Texels beyond the last point keep the zero written above.
        for (size_t i = 0; i < points.size() && int(i) < count; ++i)
        {
            const UInt8 texel[4] = {channel(points[i].color[0]), channel(points[i].color[1]),
                                    channel(points[i].color[2]), channel(points[i].color[3])};
            // Copying the bytes keeps red first in memory whatever the byte order of the machine.
            std::memcpy(&texels[i], texel, 4);
        }
        return true;
    }
    return false;
}

// Builds a new texture with a copy of the requested view, or returns null when the size, the
// system or the pixels are not available.
Texture2D* EnlightenRuntimeManager::BuildDebugTexture(const Hash128& systemGuid, int type)
{
    int width = 0, height = 0;
    if (!GetDebugTextureSize(systemGuid, type, width, height))
        return nullptr;
    const LightmapSettings* settings = PeekLightmapSettings();
    const EnlightenSystemInformation* system =
        settings != nullptr ? settings->GetEnlightenSceneMapping().FindSystem(systemGuid) : nullptr;
    if (system == nullptr)
        return nullptr;
    dynamic_array<UInt32> texels(size_t(width) * height, UInt32(0), kMemTempAlloc);
    if (type == 0 || type == 3 || type == 4)
    {
        // The output texture is an atlas shared by systems, so only the rectangle at this system's
        // offset is read. Type 4 reads output 1, types 0 and 3 read output 0.
        Texture2D* output = GetSystemOutputTexture(system->radiositySystemHash, type == 4 ? 1 : 0);
        if (output == nullptr || !output->GetPixels(system->atlasOffsetX, system->atlasOffsetY, width, height, 0,
                                                    reinterpret_cast<Color32*>(texels.data()), 0))
            return nullptr;
    }
    else if (!FillDebugTexture(systemGuid, type, texels.data(), int(texels.size())))
        return nullptr;
    Texture2D* texture = CreateGIOutputTexture(
        width, height, type, FormatString("Orvex GI textype:%d (%dx%d)", type, width, height).c_str());
    if (texture == nullptr)
        return nullptr;
    texture->SetPixelsRGBA32(0, reinterpret_cast<const Color32*>(texels.data()), int(texels.size()));
    texture->Apply(false, false);
    return texture;
}

// Finds a nearly square layout with room for every point: 10 points give width 3 and height
// int(3.33 + 1) = 4, so 12 texels. An exact fit still gets a spare row: 9 points also give 3x4.
bool GetInputPointTextureSize(int count, int& width, int& height)
{
    if (count <= 0)
        return false;
    width = std::max(1, int(std::sqrt(double(count))));
    height = int(float(count) / float(width) + 1.0F);
    return true;
}

// Mixes the type and a change counter into the system's GUID, so a texture stored under this key
// is no longer found once its source has changed. The albedo and emission views follow the albedo
// counter, the output and input point views the output counter.
Hash128 GIDebugTextureKey(const EnlightenRuntimeManager& manager, const Hash128& systemGuid, int type)
{
    Hash128 key = systemGuid;
    const SInt32 value = type;
    MixKey(key, &value, sizeof(value));
    if (type == 1 || type == 2)
        MixKeyValue(key, SInt32(manager.GetAlbedoCounter()));
    else if (type == 3 || type == 4 || type == 7)
        MixKeyValue(key, SInt32(manager.GetOutputCounter()));
    return key;
}

// Scales the view to a fraction of the screen while keeping the texture's proportions; a fraction
// of 0 keeps the texture's own size. A 256x128 texture at 0.5 on a 1920x1080 screen has limits 955
// and 535, which gives height 477 and width 954.
GIDebugViewRect ComputeGIDebugViewRect(int textureWidth, int textureHeight, int screenWidth, int screenHeight,
                                       float screenFraction)
{
    int width = textureWidth, height = textureHeight;
    if (screenFraction > 0.0F && textureWidth > 0 && textureHeight > 0)
    {
        const int a = int((float(screenWidth) - 10.0F + 0.5F) * screenFraction);
        const int b = int((float(screenHeight) - 10.0F + 0.5F) * screenFraction);
        height = std::min(int(float(a) * float(textureHeight) / float(textureWidth)), b);
        // The width is derived from the final height, so the proportions also hold when the screen
        // height was the limit.
        width = int(float(height) * float(textureWidth) / float(textureHeight));
    }
    // The outer rectangle starts one pixel before the picture and is two pixels larger each way,
    // which leaves a one-pixel border on every side.
    return GIDebugViewRect{4, 4, width + 2, height + 2, 5, 5, width, height};
}
