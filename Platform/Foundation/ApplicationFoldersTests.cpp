/*
 * Checks folder resolution and the backup-exclusion flag against the real process environment and
 * file system. The folder test moves folders through process-wide overrides and puts the defaults
 * back before it ends. The flag tests first use a path that does not exist, so that success shows
 * no file was needed, then a real file whose attribute is read back with getxattr.
 */
#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/PlatformFileFlags.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/xattr.h>

TEST(ApplicationFolders, BundleDefaultsToTheExecutableFolderAndDataFollowsIt)
{
    const std::string executableFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(executableFolder, GetBundlePath());
    // With ORVEX_DATA_PATH set the data folder no longer depends on the bundle, so those checks
    // are left out.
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

    // Overrides outlive the test, so they are cleared for tests that run later in this process.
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
    // Bit 8 in the mask makes the call reach the file, and setting the attribute on a missing path
    // fails.
    EXPECT_FALSE(SetPlatformFileFlags("/nonexistent/orvex", 8, 1));
}

TEST(PlatformFileFlags, ExcludingThenIncludingAFileLeavesItWithoutTheAttribute)
{
    TestTemporaryFolder folder;
    const std::string path = folder.Path("file");
    std::ofstream(path) << "data";
    char value[8];
    if (!SetExcludeFromBackup(path.c_str(), true))
    {
        ASSERT_EQ(ENOTSUP, errno) << "only a file system without user attributes may refuse";
        GTEST_SKIP() << "The test folder's file system keeps no user attributes.";
    }
    // One byte is stored, without a terminating zero.
    ASSERT_EQ(1, getxattr(path.c_str(), "user.orvex.exclude-from-backup", value, sizeof(value)));
    EXPECT_EQ('1', value[0]);
    EXPECT_TRUE(SetPlatformFileFlags(path.c_str(), 8, 0));
    EXPECT_EQ(-1, getxattr(path.c_str(), "user.orvex.exclude-from-backup", value, sizeof(value)));
    // ENODATA tells a missing attribute from another failure.
    EXPECT_EQ(ENODATA, errno);
    // Including a file that is not excluded succeeds too.
    EXPECT_TRUE(SetExcludeFromBackup(path.c_str(), false));
    // Mask 1 with values 0 touches nothing.
    EXPECT_TRUE(SetPlatformFileFlags(path.c_str(), 1, 0));
    EXPECT_EQ(-1, getxattr(path.c_str(), "user.orvex.exclude-from-backup", value, sizeof(value)));
}
