#pragma once
// QualitySettings: the game's quality levels, lowest first, and the index of the level in use. A
// level bundles the rendering trade-offs that other subsystems read from the current level
// whenever they need them (light count, shadows, skinning weights, antialiasing, vertical sync,
// texture upload budget, ...). After loading, the level in use comes from the player preference
// "OrvexGraphicsQuality" when it holds an integer, and the texture and level-of-detail settings of
// that level are pushed to their owners (ApplySettings):
//   const QualitySetting& level = GetQualitySettings().GetCurrent();
//   int lights = level.pixelLightCount;

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <type_traits>

// One quality level; a new record holds the values of the built-in level "Fastest".
struct QualitySetting
{
    CoreString name = "Fastest";
    // Per-pixel lights of the forward render loop.
    int pixelLightCount = 0;
    // 0 off; 1 and 2 on.
    int shadows = 0;
    int shadowResolution = 0;
    int shadowProjection = 1;
    // 1, 2 or 4.
    int shadowCascades = 1;
    float shadowDistance = 15.0F;
    float shadowNearPlaneOffset = 2.0F;
    float shadowCascade2Split = 1.0F / 3.0F;
    Vector3f shadowCascade4Split = Vector3f(1.0F / 15.0F, 0.2F, 7.0F / 15.0F);
    // Bones per skinned vertex: 1, 2 or 4.
    int blendWeights = 1;
    // Top mip levels dropped from every texture.
    int textureQuality = 1;
    // 0 off, 1 per texture, 2 forced on.
    int anisotropicTextures = 0;
    // Multisample count: 0, 2, 4 or 8.
    int antiAliasing = 0;
    int vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3F;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;
    // Milliseconds per frame and megabytes for the asynchronous texture upload.
    int asyncUploadTimeSlice = 2;
    int asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    enum : UInt32
    {
        kLevelMetaFlags = kNotEditableMetaFlag,
        // The stored data carries one more bit on this field; it means nothing here.
        kSoftVegetationMetaFlags = kNotEditableMetaFlag | 0x1,
    };
};

template<typename TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kLevelMetaFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kLevelMetaFlags);
    transfer.Transfer(shadows, "shadows", kLevelMetaFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kLevelMetaFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kLevelMetaFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kLevelMetaFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kLevelMetaFlags);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kLevelMetaFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kLevelMetaFlags);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kLevelMetaFlags);
    transfer.Transfer(blendWeights, "blendWeights", kLevelMetaFlags);
    transfer.Transfer(textureQuality, "textureQuality", kLevelMetaFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kLevelMetaFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kLevelMetaFlags);
    transfer.Transfer(softParticles, "softParticles", kLevelMetaFlags);
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationMetaFlags);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kLevelMetaFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kLevelMetaFlags);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kLevelMetaFlags);
    transfer.Transfer(lodBias, "lodBias", kLevelMetaFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kLevelMetaFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kLevelMetaFlags);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", kLevelMetaFlags);
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", kLevelMetaFlags);
    transfer.Align();
    // Levels stored before the vertical-sync count had an on/off switch.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.DidReadLastField())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

// Where ApplySettings pushes a level: the textures' anisotropic filtering and mip limit, the
// level-of-detail group manager and the screen. The layers that own them install one
// implementation; while none is installed nothing is pushed.
class IQualitySettingsTargets
{
public:
    // 0 anisotropic filtering off, 1 per texture, 2 forced on.
    virtual void SetAnisotropicFilteringMode(int mode) = 0;
    // Top mip levels every texture drops.
    virtual void SetGlobalMipLimit(int limit) = 0;
    // Only when a level-of-detail group manager exists.
    virtual void SetLODBias(float bias) = 0;
    virtual void SetMaximumLODLevel(int level) = 0;
    // The screen applies its requested resolution again (antialiasing or vertical sync changed).
    virtual void ReapplyResolution() = 0;

protected:
    ~IQualitySettingsTargets() = default;
};

IQualitySettingsTargets* GetIQualitySettingsTargets();
void SetIQualitySettingsTargets(IQualitySettingsTargets* targets);

class QualitySettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(QualitySettings)),
        kBuiltinLevelCount = 6,
        kGoodLevel = 3,
        kFantasticLevel = 5,
    };

    typedef dynamic_array<QualitySetting> Levels;

    // The preference that chooses the level when the settings load.
    static const char* const kQualityPreferenceKey;

    // No levels until the settings are loaded or reset to their defaults.
    explicit QualitySettings(MemoryLabel label);

    // The six built-in levels, "Fantastic" in use.
    void InitializeDefaults() override;
    // Keeps every level's fields in their ranges and the current index in the list; an empty list
    // gets one copy of "Good".
    void CheckConsistency() override;
    // The level from the preference "OrvexGraphicsQuality" (absent or not an integer: the stored
    // index), clamped to the list, then ApplySettings. An empty list gets one copy of "Good" first.
    void PostLoad(int mode) override;

    // Pushes the current level's texture and level-of-detail settings; with `expensive` and a valid
    // previous level, also re-applies the screen resolution when the antialiasing or the vertical
    // sync differ from the previous level's.
    void ApplySettings(int previousLevel, bool expensive);

    // The level in use. Before the settings are loaded, a new record.
    const QualitySetting& GetCurrent() const;
    int GetCurrentIndex() const { return m_CurrentQuality; }
    const Levels& GetLevels() const { return m_QualitySettings; }
    // The levels themselves; CheckConsistency keeps changed fields in their ranges.
    Levels& GetLevelsForWriting() { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level)
    {
        NotePictureChange("quality settings");
        m_StrippedMaximumLODLevel = level;
    }
    // The maximum level of detail the last ApplySettings pushed.
    int GetAppliedMaximumLODLevel() const { return m_AppliedMaximumLODLevel; }

    float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }
    // A negative distance is stored as 0.
    void SetCurrentShadowDistance(float distance);

    // The six built-in levels "Fastest" to "Fantastic".
    static void FillBuiltinLevels(Levels& levels);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<typename TransferFunction>
    void TransferFormerVersions(TransferFunction& transfer);

    Levels m_QualitySettings;
    int m_StrippedMaximumLODLevel;
    int m_CurrentQuality;
    int m_AppliedMaximumLODLevel;
};

// The manager of manager-table slot 11; it must be loaded.
QualitySettings& GetQualitySettings();
// The same, or null while it is absent.
QualitySettings* PeekQualitySettings();
