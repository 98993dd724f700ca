#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/PlatformFileFlags.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ApplicationFolders, BundleDefaultsToTheExecutableFolderAndDataFollowsIt)
{
    const std::string executableFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(executableFolder, GetBundlePath());
    const bool dataFollowsBundle = std::getenv("ORVEX_DATA_PATH") == nullptr;
    if (dataFollowsBundle)
    {
        EXPECT_EQ(executableFolder + "/Data", GetDataPath());
    }

    OverrideApplicationFolderPath(ApplicationFolder::kBundle, "/opt/app/");
    EXPECT_EQ("/opt/app", GetBundlePath());
    if (dataFollowsBundle)
    {
        EXPECT_EQ("/opt/app/Data", GetDataPath());
    }
    OverrideApplicationFolderPath(ApplicationFolder::kCaches, "/var/cache/app");
    EXPECT_EQ("/var/cache/app", GetCachesPath());

    OverrideApplicationFolderPath(ApplicationFolder::kBundle, "");
    OverrideApplicationFolderPath(ApplicationFolder::kCaches, "");
    EXPECT_EQ(executableFolder, GetBundlePath());
    EXPECT_FALSE(GetTemporaryPath().empty());
}

TEST(PlatformFileFlags, MasksWithoutBackupBitsDoNothing)
{
    // No file is touched, so a missing path still succeeds.
    EXPECT_TRUE(SetPlatformFileFlags("/nonexistent/orvex", 2, 2));
    EXPECT_TRUE(SetPlatformFileFlags("/nonexistent/orvex", 1, 0));
    EXPECT_FALSE(SetPlatformFileFlags("/nonexistent/orvex", 8, 1));
}
