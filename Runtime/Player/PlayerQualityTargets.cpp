#include "Runtime/Player/PlayerQualityTargets.h"

#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Player/ScreenManager.h"

namespace PlayerQualityTargetsDetail
{
QualityTargetsState s_State;

class PlayerQualityTargets : public IQualitySettingsTargets
{
public:
    void SetAnisotropicFilteringMode(int mode) override { s_State.anisotropicFilteringMode = mode; }
    void SetGlobalMipLimit(int limit) override { s_State.globalMipLimit = limit; }
    void SetLODBias(float bias) override { s_State.lodBias = bias; }
    void SetMaximumLODLevel(int level) override { s_State.maximumLODLevel = level; }
    void ReapplyResolution() override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->ReapplyResolution();
    }
};

PlayerQualityTargets s_Targets;
} // namespace PlayerQualityTargetsDetail

void InstallPlayerQualityTargets()
{
    SetIQualitySettingsTargets(&PlayerQualityTargetsDetail::s_Targets);
}

void UninstallPlayerQualityTargets()
{
    if (GetIQualitySettingsTargets() == &PlayerQualityTargetsDetail::s_Targets)
        SetIQualitySettingsTargets(nullptr);
}

const QualityTargetsState& GetQualityTargetsState()
{
    return PlayerQualityTargetsDetail::s_State;
}
