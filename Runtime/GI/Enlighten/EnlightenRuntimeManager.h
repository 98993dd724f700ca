#pragma once
// The GI module's one runtime manager: it keeps the GI kit in step with the loaded scenes. It
// loads the GI data the lightmap settings' scene mapping names (from the scene's GI folder) into
// its data store, adds and removes the kit's systems and probe sets to match, publishes the
// systems' atlas textures as the scene's realtime lightmaps, and each frame hands the kit the
// albedo of queued systems, the environment, the lights and the settings, runs the kit's update
// step and uploads the atlas textures that changed.
//
//   GetEnlightenRuntimeManager()->Update();   // the GI stage of the player loop
//
// Main thread only; the kit's own work runs on its worker threads.

#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <map>
#include <string>
#include <vector>

class LightmapSettings;
class Object;
struct ColorRGBA;

struct SystemEntry
{
    Hash128 radiosityHash;
    Hash128 systemGuid;
};
struct ProbeSetEntry
{
    Hash128 dataHash;
    Hash128 probeSetGuid;
};
// One input lighting point as the debug view shows it.
struct GIDebugPoint
{
    UInt32 flags; // the point's 24 low bits with bit 24 set
    float color[4];
    float position[3];
    float normal[3];
};

struct GILightRecord
{
    Hash128 key;
    SInt32 instanceID;
};

// Renders a system's albedo (and, with renderEmission, its emission) into width x height RGBA8
// images; installed by the meta-pass renderer. False when it cannot.
typedef bool (*GIAlbedoRenderFunction)(const Hash128& systemGuid, int width, int height, UInt8* albedo, UInt8* emission,
                                       bool renderEmission);
void SetGIAlbedoRenderFunction(GIAlbedoRenderFunction function);
GIAlbedoRenderFunction GetGIAlbedoRenderFunction();

class EnlightenRuntimeManager : public IEnlighten, public IGIOutputTextureSource
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // IEnlighten.
    void UpdateRendererEmission(Object& renderer, const ColorRGBA& color) override;
    void OnSceneLoaded(int sceneHandle) override;
    void UpdateFromLightmapSettings(const char* folder) override;
    bool MarkRendererAlbedoDirty(int rendererInstanceID) override;
    void CollectSystemGuids() override;
    bool SetRendererEmissiveColor(Object& renderer, const ColorRGBA& color);

    // IGIOutputTextureSource.
    UInt8* AcquireSystemOutputTextures(const Hash128& systemGuid, AtlasTextureSet*& set, int outputIndex,
                                       int blockWidth, int blockHeight) override;
    int GetAtlasRowBytes(const Hash128& systemGuid) override;

    // The frame step.
    void Update();
    void RebuildUpdateManager();
    // The folder of a scene's GI data: a/b/Level.ext gives a/b/GI/Level.
    static std::string GetSceneDataFolder(const std::string& scenePath);
    static int GetGIWorkerThreadCount(int processorCount);

    Hash128 LookupRadiosityHash(const Hash128& systemGuid) const;
    Texture2D* GetSystemOutputTexture(const Hash128& radiosityHash, int index);
    const float* GetLightFalloffTable();

    // The GI debug textures: types 1 albedo, 2 emission, 3 irradiance, 4 directionality, 7 input
    // lighting points (0 sized as 3); the caller owns the texture.
    bool GetDebugTextureSize(const Hash128& systemGuid, int type, int& width, int& height);
    bool FillDebugTexture(const Hash128& systemGuid, int type, UInt32* texels, int count);
    Texture2D* BuildDebugTexture(const Hash128& systemGuid, int type);
    int GetInputPointCount(const Hash128& systemGuid);
    bool CollectInputDebugPoints(const Hash128& systemGuid, std::vector<GIDebugPoint>& points);

    GIDataStore& GetDataStore() { return m_DataStore; }
    HLRTManager* GetUpdateManager() { return m_UpdateManager; }
    GIAtlasTextures& GetAtlasTextures() { return m_AtlasTextures; }
    HashedSortedSet<SystemEntry>& GetLoadedSystems() { return m_LoadedSystems; }
    HashedSortedSet<ProbeSetEntry>& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    const std::vector<Hash128>& GetPendingAlbedo() const { return m_PendingAlbedo; }
    int GetAlbedoCounter() const { return m_AlbedoCounter; }
    int GetOutputCounter() const { return m_OutputCounter; }
    int GetWorkerCount() const { return m_WorkerCount; }
    const Hash128& GetEnvironmentKey() const { return m_EnvironmentKey; }
    size_t GetLightCount() { return m_Lights.Size(); }
    const dynamic_array<Enlighten::ProbeOutput>& GetProbeOutput() const { return m_ProbeOutput; }
    size_t GetSystemCount() const { return m_Systems.size(); }
    void SetProcessorCountForTests(int count) { m_ProcessorCount = count; }
    bool IsRealtimeEnabled() const;

private:
    struct HashLess
    {
        bool operator()(const Hash128& a, const Hash128& b) const { return a < b; }
    };

    bool LoadSystemData(const std::string& folder, HashedSortedSet<Hash128>& wanted);
    void LoadProbeSetData(const std::string& folder, HashedSortedSet<Hash128>& wanted);
    // Takes every probe set out of the kit (their data stays loaded).
    void DetachProbeSets();
    void ResizeProbeOutput(size_t count);
    void SyncSystems(HashedSortedSet<Hash128>& wanted, bool unload);
    void ApplySystemChanges(const dynamic_array<SystemEntry>& remove, const dynamic_array<Hash128>& add);
    void SyncProbeSets(HashedSortedSet<Hash128>& wanted, bool unload);
    void ApplyProbeSetChanges(const dynamic_array<ProbeSetEntry>& remove, const dynamic_array<Hash128>& add);
    bool AddProbeSet(const Hash128& hash);
    void RemoveAll(bool unload);
    void ReAddAll();
    void ApplyGISettings(bool force);
    void PublishRealtimeLightmaps();
    void ProcessPendingAlbedo();
    bool UpdateSystemAlbedoBuffers(const Hash128& systemGuid, bool renderEmission);
    bool IssueAlbedoUpdate(const Hash128& systemGuid);
    void InsertPendingAlbedo(const Hash128& systemGuid);
    void UpdateEnvironment();
    void UpdateLights();
    void FlushUpdateManager();

    bool m_SynchronousUpdate = false;
    std::vector<Hash128> m_PendingAlbedo;
    std::vector<Hash128> m_IssuedAlbedo;
    int m_AlbedoCounter = 0;
    int m_OutputCounter = 0;
    GIDataStore m_DataStore;
    int m_WorkerCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    Enlighten::UpdateProperties m_UpdateProperties;
    OrvexGPUTextureAllocator m_TextureAllocator;
    std::map<Hash128, Hash128, HashLess> m_RadiosityHashByGuid;
    std::map<Hash128, Enlighten::CpuSystem*, HashLess> m_Systems;
    GIAtlasTextures m_AtlasTextures;
    HashedSortedSet<GILightRecord> m_Lights;
    std::map<Hash128, Enlighten::BaseProbeSet*, HashLess> m_ProbeSets;
    dynamic_array<Enlighten::ProbeOutput> m_ProbeOutput;
    dynamic_array<std::pair<Hash128, SInt32>> m_ProbeIndex;
    HashedSortedSet<SystemEntry> m_LoadedSystems;
    HashedSortedSet<ProbeSetEntry> m_LoadedProbeSets;
    Hash128 m_EnvironmentKey;
    int m_EnvironmentResolution = 8;
    float* m_EnvironmentValues = nullptr;
    size_t m_EnvironmentBytes = 0;
    Geo::GeoGuid m_EnvironmentGuid;
    bool m_ForceRealtime = false;
    bool m_UploadTextures = true;
    int m_ProcessorCount = 1;
    float* m_LightFalloffTable = nullptr;
};

// The texture of count input points: width = int(sqrt(count)) (at least 1), height =
// int(count / width + 1); false for no points.
bool GetInputPointTextureSize(int count, int& width, int& height);

// Changes whenever the debug texture of the type would: the type hashed with the GUID as seeds,
// then the albedo counter (types 1, 2) or the output counter (3, 4, 7).
Hash128 GIDebugTextureKey(const EnlightenRuntimeManager& manager, const Hash128& systemGuid, int type);

// Where the debug view draws a texture: the frame at (4, 4) two texels larger than the texture
// drawn at (5, 5); scaled into the screen (less a 10-texel margin) by screenFraction when it is
// positive, at the texture's own size otherwise.
struct GIDebugViewRect
{
    int frameX, frameY, frameWidth, frameHeight;
    int textureX, textureY, textureWidth, textureHeight;
};
GIDebugViewRect ComputeGIDebugViewRect(int textureWidth, int textureHeight, int screenWidth, int screenHeight,
                                       float screenFraction);

// The module: start and stop, the frame stage, and its one manager (null outside them).
void InitializeGIModule();
void CleanupGIModule();
bool IsGIModuleAvailable();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
