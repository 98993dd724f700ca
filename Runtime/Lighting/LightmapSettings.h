#pragma once
// LightmapSettings (class 157, manager-table slot 25): what a scene baked for its lighting. It
// holds the lightmap list that renderers index, the scene's light-probe asset, the global-
// illumination settings and the GI scene mapping (EnlightenSceneMapping.h), and keeps for the
// render loops the GPU texture ids of every lightmap and GI atlas and the HDR decode vectors.
//
// A scene loaded on its own brings the manager. A scene loaded additively brings one too, whose
// content is merged into the current manager: the new scene's renderers have their lightmap
// indices shifted so that they keep pointing at their own lightmaps. Unloading a scene takes its
// share out and shifts every remaining renderer back. Both happen in the scene callbacks, which
// run after every load and unload.
//
//   LightmapSettings& lightmaps = GetLightmapSettings();
//   if (lightmaps.HasLightProbes()) lightmaps.InterpolateLightProbes(position, hint, sh);
//
// Renderer lightmap indices: 0xFFFE and 0xFFFF in either half are never shifted; a static index
// above 0xFFFD or a dynamic index of 0xFFFF means no lightmap. Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <type_traits>

class PostLoadQueue;
class Texture;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

struct GISettings
{
    float m_BounceScale = 1.0F;
    float m_IndirectOutputScale = 1.0F;
    float m_AlbedoBoost = 1.0F;
    float m_TemporalCoherenceThreshold = 1.0F;
    UInt32 m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        {
            // Older settings kept a flag for a dynamic environment: without it the environment
            // lighting was baked (mode 1).
            if (transfer.IsVersionAtMost(1))
            {
                bool dynamicEnvironment = true;
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
                m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
            }
        }
    }
};

// Two GPU texture ids of one lightmap entry, and three of one GI atlas.
struct LightmapTextureIDs
{
    UInt32 lightmap = 0;
    UInt32 indirectLightmap = 0;
};
struct DynamicLightmapTextureIDs
{
    UInt32 lightmap = 0;
    UInt32 directionality = 0;
    UInt32 normal = 0;
};

// The GPU texture id of the texture, or the built-in black texture's for null.
UInt32 GetTextureIDOrBlack(const Texture* texture);

class LightmapSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(LightmapSettings)),
        // The lightmap list holds at most this many entries.
        kMaxLightmaps = 65533,
        // Indices at or above this one in either half of a renderer's word never shift.
        kUnshiftedIndex = 0xFFFE,
    };

    explicit LightmapSettings(MemoryLabel label);
    ~LightmapSettings() override;

    // The class's start-up and clean-up: the scene-loaded and scene-unloaded callbacks.
    static void InitializeClass();
    static void CleanupClass();

    // Rebuilds the lightmap texture cache.
    void PostLoad(int mode) override;
    // Restores the lightmaps mode, the processor share and the GI settings.
    void Reset() override;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int usage) { m_RuntimeCPUUsage = usage; }

    // --- Light probes ----------------------------------------------------------------------------
    LightProbes* GetLightProbes() const;
    SInt32 GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }
    void SetLightProbes(LightProbes* probes) { m_LightProbes = PPtr<LightProbes>(probes); }
    // The asset resolves and holds probes (or cells).
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;
    // Callers check HasLightProbes first. The realtime share is the GI's indirect output scale.
    void InterpolateLightProbes(const Vector3f& position, int& cellHint, SphericalHarmonicsL2& result) const;
    void GetLightProbeCoefficients(int probeIndex, SphericalHarmonicsL2& result) const;

    // --- Lightmaps -------------------------------------------------------------------------------
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the list (the scene's data), rebuilding the cache.
    void SetLightmaps(const LightmapData* lightmaps, size_t count);
    const SceneDataRanges& GetLightmapRanges() const { return m_LightmapRanges; }
    // Appends a scene's lightmaps; false, with the limit error, when the list would reach 65534.
    bool AppendLightmaps(SInt32 sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Takes the scene's lightmaps out: renderers whose static index is at least firstAfter move by
    // delta; (-1, 0) when the scene brought none or its range was the last.
    SceneRangeShift RemoveSceneLightmaps(SInt32 sceneHandle);
    void RebuildLightmapTextureCache();
    const dynamic_array<LightmapTextureIDs>& GetLightmapTextureCache() const { return m_LightmapTextureCache; }
    // The pair of a static index, the fallback pair beyond the cache.
    const LightmapTextureIDs& GetLightmapTextureIDs(int staticIndex) const;
    // The GI runtime installs one triple per atlas of the mapping (count 0 empties the cache).
    void SetDynamicLightmapTextures(const DynamicLightmapTextureIDs* textures, int count);
    const DynamicLightmapTextureIDs& GetDynamicLightmapTextureIDs(int dynamicIndex) const;

    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetDynamicLightmapDecodeValues() const;

    // --- Scene loads and unloads -----------------------------------------------------------------
    static void SceneLoadedCallback(int sceneHandle, PostLoadQueue& loaded, int loadMode);
    static void SceneUnloadedCallback(int sceneHandle);
    // The scene's own manager became current.
    void AssignSingleSceneRanges(SInt32 sceneHandle);
    void MergeAdditiveScene(SInt32 sceneHandle, PostLoadQueue& loaded);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RestoreDefaults();

    dynamic_array<LightmapTextureIDs> m_LightmapTextureCache;
    dynamic_array<DynamicLightmapTextureIDs> m_DynamicLightmapTextureCache;
    LightmapTextureIDs m_FallbackPair;
    DynamicLightmapTextureIDs m_FallbackTriple;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    SceneDataRanges m_LightmapRanges;
    SInt32 m_LightmapsMode;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    SInt32 m_RuntimeCPUUsage;
};

LightmapSettings& GetLightmapSettings();
LightmapSettings* PeekLightmapSettings();

template<typename TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Settings stored before the lightmaps mode had its present meaning used directional
        // lightmaps; the first ones had no realtime lightmaps at all.
        if (transfer.IsVersionAtMost(3))
            m_LightmapsMode = 1;
        if (transfer.IsVersionAtMost(1))
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
}
