/*
 * Receives the values of a quality level as it is applied, keeps the latest of each in one shared
 * state, and passes the level-of-detail values and the resolution request on to their managers
 * when these exist. The upload budget goes the other way: the registered reader fetches it from
 * the settings at the moment it is asked. The install function sets both hooks and the uninstall
 * function takes them back, while the state outlives them.
 */
#include "Runtime/Player/PlayerQualityTargets.h"

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/LODGroupManager.h"

namespace PlayerQualityTargetsDetail
{
QualityTargetsState s_State;

class PlayerQualityTargets : public IQualitySettingsTargets
{
public:
    void SetAnisotropicFilteringMode(int mode) override { s_State.anisotropicFilteringMode = mode; }
    void SetGlobalMipLimit(int limit) override { s_State.globalMipLimit = limit; }
    void SetLODBias(float bias) override
    {
        s_State.lodBias = bias;
        // The value is stored first, so GetQualityTargetsState reports it even when there is no
        // manager to take it.
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->SetLODBias(bias);
    }
    void SetMaximumLODLevel(int level) override
    {
        s_State.maximumLODLevel = level;
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->SetMaximumLODLevel(level);
    }
    void ReapplyResolution() override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->ReapplyResolution();
    }
};

PlayerQualityTargets s_Targets;

// The texture upload budget of the level in use; the manager's defaults while no settings exist.
void ReadAsyncUploadSettings(int* timeSliceMS, int* bufferSizeMB)
{
    // Without settings both outputs stay untouched, so the caller must fill in its defaults before
    // the call.
    if (const QualitySettings* quality = PeekQualitySettings())
    {
        const QualitySetting& level = quality->GetCurrent();
        *timeSliceMS = level.asyncUploadTimeSlice;
        *bufferSizeMB = level.asyncUploadBufferSize;
    }
}
} // namespace PlayerQualityTargetsDetail

void InstallPlayerQualityTargets()
{
    SetIQualitySettingsTargets(&PlayerQualityTargetsDetail::s_Targets);
    SetAsyncUploadSettingsReader(&PlayerQualityTargetsDetail::ReadAsyncUploadSettings);
}

void UninstallPlayerQualityTargets()
{
    // Targets that someone else has installed in the meantime stay in place.
    if (GetIQualitySettingsTargets() == &PlayerQualityTargetsDetail::s_Targets)
        SetIQualitySettingsTargets(nullptr);
    SetAsyncUploadSettingsReader(nullptr);
}

const QualityTargetsState& GetQualityTargetsState()
{
    return PlayerQualityTargetsDetail::s_State;
}
