/*
 * Keeps the list of quality levels, decides which one is current and hands its values to the
 * rendering side. A new object starts with the built-in levels; loading replaces them through
 * Transfer, CheckConsistency brings the values into range, and PostLoad picks the level, letting
 * the player's saved preference win over the stored index, and applies it. ApplySettings pushes
 * the current level through the installed IQualitySettingsTargets, or only notes the level of
 * detail limit when there are none. Readers go through GetCurrent, which has an answer even while
 * the list is empty.
 */
#include "Runtime/Objects/Managers/QualitySettings.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/Managers/IPlayerPreferences.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

ORVEX_IMPLEMENT_CLASS(QualitySettings, QualitySettings, nullptr, nullptr, nullptr)

const char* const QualitySettings::kQualityPreferenceKey = "OrvexGraphicsQuality";

namespace QualitySettingsDetail
{
// Indexed in step with kBuiltinLevels. The names are also the field names under which old data
// stores its levels, so changing or reordering one stops that data from being found.
const char* const kBuiltinNames[QualitySettings::kBuiltinLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                        "Good",    "Beautiful", "Fantastic"};

// Not owned: whoever installs the targets keeps them alive until they are replaced or set to null.
IQualitySettingsTargets* s_Targets = nullptr;

// What each built-in level changes from a new record.
struct BuiltinLevel
{
    // The rows of kBuiltinLevels are filled by position, so the order of these members is the
    // order of the columns; a new member needs a value at the same place in each row.
    int pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    float lodBias;
    int particleRaycastBudget;
};

// The first row, for example, reads: no pixel lights, no shadows, shadow resolution 0, one
// cascade, shadow distance 15, blend weights 1, texture quality 1, the next three at 0, four
// options off, LOD bias 0.3 and a raycast budget of 4.
const BuiltinLevel kBuiltinLevels[QualitySettings::kBuiltinLevelCount] = {
    {0, 0, 0, 1, 15.0F, 1, 1, 0, 0, 0, false, false, false, false, 0.3F, 4},
    {0, 0, 0, 1, 20.0F, 2, 0, 0, 0, 0, false, false, false, false, 0.4F, 16},
    {1, 1, 0, 1, 20.0F, 2, 0, 1, 0, 0, false, false, false, false, 0.7F, 64},
    {2, 2, 1, 2, 40.0F, 2, 0, 1, 0, 1, false, true, true, true, 1.0F, 256},
    {3, 2, 2, 2, 70.0F, 4, 0, 2, 2, 1, true, true, true, true, 1.5F, 1024},
    {4, 2, 2, 4, 150.0F, 4, 0, 2, 2, 1, true, true, true, true, 2.0F, 4096},
};

// The index is not checked and must be below kBuiltinLevelCount. What the table has no column for,
// such as the cascade splits, the shadow projection and the maximum LOD level, keeps the value of
// a new record.
QualitySetting MakeBuiltinLevel(int index)
{
    const BuiltinLevel& row = kBuiltinLevels[index];
    QualitySetting level;
    level.name = kBuiltinNames[index];
    level.pixelLightCount = row.pixelLightCount;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    level.shadowCascades = row.shadowCascades;
    level.shadowDistance = row.shadowDistance;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.anisotropicTextures;
    level.antiAliasing = row.antiAliasing;
    level.vSyncCount = row.vSyncCount;
    level.softParticles = row.softParticles;
    level.softVegetation = row.softVegetation;
    level.realtimeReflectionProbes = row.realtimeReflectionProbes;
    level.billboardsFaceCameraPosition = row.billboardsFaceCameraPosition;
    level.lodBias = row.lodBias;
    level.particleRaycastBudget = row.particleRaycastBudget;
    return level;
}

// The bounds must be in order. If high were below low, high would win, which is why callers that
// clamp to a list's last index make sure the list is not empty.
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// Counts in {1, 2, 4}: clamped to 1-4, then 3 becomes 2.
int ClampToPowerCount(int value)
{
    const int clamped = Clamp(value, 1, 4);
    return clamped == 3 ? 2 : clamped;
}

// A split fraction not a number takes the default, the others [0, 1].
float SplitFraction(float value, float fallback)
{
    // The test for not a number has to come first: comparisons with such a value are false, so max
    // and min would pass it through unchanged.
    return std::isnan(value) ? fallback : std::min(std::max(value, 0.0F), 1.0F);
}

// The cascades' split fractions of the shadow distance: each in [0, 1], the four cascades' ones in
// increasing order (a later one no smaller than the one before). True when they had to change.
bool MakeSplitsConsistent(QualitySetting& level)
{
    const QualitySetting defaults;
    const float split2 = SplitFraction(level.shadowCascade2Split, defaults.shadowCascade2Split);
    Vector3f split4(SplitFraction(level.shadowCascade4Split.x, defaults.shadowCascade4Split.x),
                    SplitFraction(level.shadowCascade4Split.y, defaults.shadowCascade4Split.y),
                    SplitFraction(level.shadowCascade4Split.z, defaults.shadowCascade4Split.z));
    // The second split is raised before the third is compared with it, so a correction carries on
    // to the end: (0.5, 0.2, 0.4) becomes (0.5, 0.5, 0.5).
    split4.y = std::max(split4.y, split4.x);
    split4.z = std::max(split4.z, split4.y);
    // Bit-wise, so that a value not a number counts as changed.
    const bool changed = std::memcmp(&split2, &level.shadowCascade2Split, sizeof(float)) != 0 ||
                         std::memcmp(&split4, &level.shadowCascade4Split, sizeof(Vector3f)) != 0;
    level.shadowCascade2Split = split2;
    level.shadowCascade4Split = split4;
    return changed;
}

// Brings the plain values into range without a message. The cascade splits are left to
// MakeSplitsConsistent, whose result the caller reports.
void MakeConsistent(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = Clamp(level.shadows, 0, 2);
    level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampToPowerCount(level.shadowCascades);
    // Rounds down to a supported sample count: 1 becomes 0, 3 becomes 2, 5 becomes 4, and 16
    // becomes 8.
    if (level.antiAliasing <= 1)
        level.antiAliasing = 0;
    else if (level.antiAliasing <= 3)
        level.antiAliasing = 2;
    else if (level.antiAliasing <= 7)
        level.antiAliasing = 4;
    else
        level.antiAliasing = 8;
    // Distances that are negative (or not a number) become 0.
    if (!(level.shadowDistance >= 0.0F))
        level.shadowDistance = 0.0F;
    if (!(level.shadowNearPlaneOffset >= 0.0F))
        level.shadowNearPlaneOffset = 0.0F;
    level.blendWeights = ClampToPowerCount(level.blendWeights);
    level.textureQuality = Clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
    level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
    // Written as a negated comparison so that a value that is not a number fails it too and
    // becomes 0.
    if (!(level.lodBias > 0.0F))
        level.lodBias = 0.0F;
    level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
}

// A new record for readers that come before any level exists.
const QualitySetting& NewRecord()
{
    // Static because GetCurrent returns it by reference, so it has to outlive the call.
    static const QualitySetting s_Record;
    return s_Record;
}
} // namespace QualitySettingsDetail

IQualitySettingsTargets* GetIQualitySettingsTargets()
{
    return QualitySettingsDetail::s_Targets;
}

// Only stores the pointer. New targets receive nothing until the next ApplySettings.
void SetIQualitySettingsTargets(IQualitySettingsTargets* targets)
{
    QualitySettingsDetail::s_Targets = targets;
}

// The list is still empty here, so GetCurrent answers with a new record until defaults or stored
// data fill it.
QualitySettings::QualitySettings(MemoryLabel label)
    : GlobalGameManager(label), m_QualitySettings(label), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0),
      m_AppliedMaximumLODLevel(0)
{
}

void QualitySettings::FillBuiltinLevels(Levels& levels)
{
    // Cleared first, so a list that already has levels ends up with exactly the built-in ones.
    levels.clear();
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        levels.push_back(QualitySettingsDetail::MakeBuiltinLevel(i));
}

void QualitySettings::InitializeDefaults()
{
    FillBuiltinLevels(m_QualitySettings);
    m_CurrentQuality = kFantasticLevel;
}

void QualitySettings::CheckConsistency()
{
    // At least one level has to exist before the index is clamped at the end, where the upper
    // bound would otherwise be -1.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(QualitySettingsDetail::MakeBuiltinLevel(kGoodLevel));
    // Splits out of order leave a cascade without depth and the directional shadow without a
    // word at draw time: they are named here, once, in one warning.
    std::string repaired;
    for (QualitySetting& level : m_QualitySettings)
    {
        QualitySettingsDetail::MakeConsistent(level);
        // Copies of the values as loaded, because MakeSplitsConsistent overwrites them and the
        // warning shows both.
        const float split2 = level.shadowCascade2Split;
        const Vector3f split4 = level.shadowCascade4Split;
        if (QualitySettingsDetail::MakeSplitsConsistent(level))
            repaired += FormatString("%s\"%s\" has %g and (%g, %g, %g), which load as %g and (%g, %g, %g)",
                                     repaired.empty() ? "" : "; ", level.name.c_str(), double(split2), double(split4.x),
                                     double(split4.y), double(split4.z), double(level.shadowCascade2Split),
                                     double(level.shadowCascade4Split.x), double(level.shadowCascade4Split.y),
                                     double(level.shadowCascade4Split.z));
    }
    if (!repaired.empty())
        WarningString(FormatString("Shadow cascade splits are fractions of the shadow distance from 0 to 1, in "
                                   "increasing order: %s.",
                                   repaired.c_str()));
    // With six levels an index of 9 becomes 5 and one of -2 becomes 0.
    m_CurrentQuality = QualitySettingsDetail::Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // An empty list would leave no level to be current.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(QualitySettingsDetail::MakeBuiltinLevel(kGoodLevel));
    // The stored index serves as the fallback when no preference has been saved, and stands as it
    // is when there are no player preferences at all.
    int level = m_CurrentQuality;
    if (IPlayerPreferences* preferences = GetIPlayerPreferences())
        level = preferences->GetInt(kQualityPreferenceKey, m_CurrentQuality);
    // The preference is bounded again because it need not fit this list: a saved 5 with three
    // levels gives 2.
    m_CurrentQuality = level < 0 ? 0 : std::min(level, int(m_QualitySettings.size()) - 1);
    // -1 says that there is no previous level to compare with, and without the expensive part the
    // resolution is not reapplied during loading.
    ApplySettings(-1, false);
}

// The reference points into the level list, so it must not be kept across anything that refills or
// extends the list.
const QualitySetting& QualitySettings::GetCurrent() const
{
    if (m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return QualitySettingsDetail::NewRecord();
    return m_QualitySettings[m_CurrentQuality];
}

void QualitySettings::ApplySettings(int previousLevel, bool expensive)
{
    NotePictureChange("quality settings");
    const QualitySetting& level = GetCurrent();
    int maximumLOD = level.maximumLODLevel;
    // While playing, the higher of the two limits counts: a stripped level of 2 with a quality
    // level asking for 0 gives 2. Outside play the level's own value is used.
    if (IsPlaying() && m_StrippedMaximumLODLevel > maximumLOD)
        maximumLOD = m_StrippedMaximumLODLevel;
    // Recorded before the check for targets, so the value is up to date even when nobody receives
    // it.
    m_AppliedMaximumLODLevel = maximumLOD;

    IQualitySettingsTargets* targets = GetIQualitySettingsTargets();
    if (targets == nullptr)
        return;
    targets->SetAnisotropicFilteringMode(level.anisotropicTextures);
    targets->SetGlobalMipLimit(level.textureQuality);
    targets->SetLODBias(level.lodBias);
    targets->SetMaximumLODLevel(maximumLOD);
    // An index outside the list, such as PostLoad's -1, means there is nothing to compare, and the
    // resolution is left alone.
    if (expensive && previousLevel >= 0 && size_t(previousLevel) < m_QualitySettings.size())
    {
        // Of all the settings only anti-aliasing and vertical sync are compared here; a switch
        // between levels that agree on both skips the costly step.
        const QualitySetting& previous = m_QualitySettings[previousLevel];
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            targets->ReapplyResolution();
    }
}

void QualitySettings::SetCurrentShadowDistance(float distance)
{
    NotePictureChange("quality settings");
    if (m_CurrentQuality < 0 || size_t(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    // Changes the level's own record, so the distance is still there after switching to another
    // level and back.
    m_QualitySettings[m_CurrentQuality].shadowDistance = distance < 0.0F ? 0.0F : distance;
}

// Has to run after the current fields have been transferred, because it overwrites both the index
// and the list. Version 3 and older data goes through both blocks: the first sets the index, the
// second replaces the list.
template<typename TransferFunction>
void QualitySettings::TransferFormerVersions(TransferFunction& transfer)
{
    using QualitySettingsDetail::kBuiltinNames;
    if (transfer.IsVersionAtMost(4))
    {
        // One default level per platform; this player's is the mobile one.
        int standalone = 3;
        int webPlayer = 3;
        // The value that stands if the data has no mobile entry.
        int mobile = 2;
        int editor = 0;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        m_CurrentQuality = mobile;
        // Names are given by position, which only makes sense for a list of exactly the built-in
        // length; any other list keeps its own names.
        if (m_QualitySettings.size() == size_t(kBuiltinLevelCount))
        {
            for (int i = 0; i < kBuiltinLevelCount; ++i)
                m_QualitySettings[i].name = kBuiltinNames[i];
        }
    }
    if (transfer.IsVersionAtMost(3))
    {
        // Six named sub-objects over the built-in levels.
        Levels levels(kMemTempAlloc);
        // Filled before reading, so that fields missing from the old records keep the values of
        // the built-in level in that position.
        FillBuiltinLevels(levels);
        for (int i = 0; i < kBuiltinLevelCount; ++i)
        {
            transfer.Transfer(levels[i], kBuiltinNames[i]);
            // Data of version 2 and older gets projection 0 whatever the built-in record says, so
            // it is set after the read.
            if (transfer.IsVersionAtMost(2))
                levels[i].shadowProjection = 0;
        }
        // Replaces the list whole; nothing read under m_QualitySettings is kept for such old data.
        m_QualitySettings.assign(levels.begin(), levels.end());
    }
}

template<typename TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // No references: the remapper has nothing to visit.
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kNotEditableMetaFlag);
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", kNotEditableMetaFlag);
        // Decided at compile time, so the other transfers contain no trace of the former fields
        // and cannot write them.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            TransferFormerVersions(transfer);
        // Last in the record. The order of these calls is the stored order, so moving one changes
        // the layout of the data.
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
}

ORVEX_IMPLEMENT_SERIALIZE(QualitySettings)

QualitySettings& GetQualitySettings()
{
    // Dereferenced without a check: call this only once the manager is in its slot.
    return *static_cast<QualitySettings*>(GetManagerFromTable(QualitySettings::kManagerTableSlot));
}

// Passes the table's pointer on without using it, so the caller has to test it for null.
QualitySettings* PeekQualitySettings()
{
    return static_cast<QualitySettings*>(PeekManagerTable(QualitySettings::kManagerTableSlot));
}
