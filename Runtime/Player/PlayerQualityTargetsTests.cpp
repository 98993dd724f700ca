/*
 * Checks that quality settings reach their consumers through the installed hooks: the upload
 * budget as the graphics device receives it, and the level-of-detail values as their manager
 * reports them. Both tests write the same values into every level, so the results do not depend on
 * which level is current. The device, the manager table and the hooks are global and are put back
 * by hand at the end of a test.
 */
#include "Runtime/Player/PlayerQualityTargets.h"

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/LODGroupManager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace PlayerQualityTargetsTestsDetail
{
// Records the budget each frame's upload slice is given.
class UploadBudgetDevice : public GfxDeviceNull
{
public:
    void AsyncResourceUpload(int timeSliceMS, int bufferSizeMB) override
    {
        slices.emplace_back(timeSliceMS, bufferSizeMB);
    }
    std::vector<std::pair<int, int>> slices;
};
} // namespace PlayerQualityTargetsTestsDetail

TEST(PlayerQualityTargets, TheTextureUploadSliceTakesItsBudgetFromTheQualityLevelInUse)
{
    PlayerQualityTargetsTestsDetail::UploadBudgetDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    InstallPlayerQualityTargets();

    AsyncUploadTimeSliceUpdate(); // no settings loaded: the defaults
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    quality->InitializeDefaults();
    for (QualitySetting& level : quality->GetLevelsForWriting())
    {
        level.asyncUploadTimeSlice = 7;
        level.asyncUploadBufferSize = 16;
    }
    // The reader finds the settings through the manager table, so the budget of 7 and 16 counts
    // from here on.
    SetManagerInTable(QualitySettings::kManagerTableSlot, quality);
    AsyncUploadTimeSliceUpdate();
    int timeSliceMS = 0;
    int bufferSizeMB = 0;
    GetAsyncUploadSettings(timeSliceMS, bufferSizeMB); // what a texture's synchronous wait uses
    // The slot is emptied before the object is destroyed, so no lookup can return a dangling
    // pointer.
    SetManagerInTable(QualitySettings::kManagerTableSlot, nullptr);
    DestroySingleObject(quality);
    UninstallPlayerQualityTargets();
    // After the uninstall the slice must fall back to 2 and 4 instead of keeping the last 7 and
    // 16.
    AsyncUploadTimeSliceUpdate();
    // The recording device lives on the stack, so the previous one has to be back before the test
    // returns.
    SetGfxDevice(previous);

    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 4}, {7, 16}, {2, 4}}), device.slices);
    EXPECT_EQ(16, bufferSizeMB);
}

TEST(PlayerQualityTargets, LevelOfDetailSelectionTakesTheLevelsBiasAndMaximumLevel)
{
    LODGroupManager* lod = GetLODGroupManagerPtr();
    ASSERT_NE(nullptr, lod);
    InstallPlayerQualityTargets();
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    quality->InitializeDefaults();
    for (QualitySetting& level : quality->GetLevelsForWriting())
    {
        level.lodBias = 2.0F;
        level.maximumLODLevel = 3;
    }
    quality->ApplySettings(-1, false);
    EXPECT_EQ(2.0F, lod->GetLODBias());
    EXPECT_EQ(3, lod->GetMaximumLODLevel());
    // The second round shows that a later apply replaces the earlier values. It also leaves the
    // shared manager at 1 and 0, the values a fresh QualityTargetsState starts with.
    for (QualitySetting& level : quality->GetLevelsForWriting())
    {
        level.lodBias = 1.0F;
        level.maximumLODLevel = 0;
    }
    quality->ApplySettings(-1, false);
    EXPECT_EQ(1.0F, lod->GetLODBias());
    EXPECT_EQ(0, lod->GetMaximumLODLevel());
    DestroySingleObject(quality);
    UninstallPlayerQualityTargets();
}
