/*
 * Runs the player preferences against real files in temporary Library folders, so that what is
 * checked has been through the disk. A test points the Library folder at its own directory, writes
 * a file or sets values, and resets the standard store so that the next read starts from the file.
 * The restart test does its writing in a second process of the same executable and reads the
 * result here. The standard store is shared by the whole process, so LibraryFolder must outlive a
 * test's preference calls.
 */
#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace PlayerPrefsTestsDetail
{
// A Library folder of the test's own, given back to the default afterwards.
struct LibraryFolder
{
    LibraryFolder()
    {
        char name[] = "/tmp/orvex-prefs-XXXXXX";
        // mkdtemp fills in the name in place; on failure the path stays empty, which the restart
        // test asserts against before it spawns anything.
        path = mkdtemp(name) != nullptr ? name : "";
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, path);
        // Reset after the override: a store already made would still belong to the previous
        // folder.
        UserDefaults::ResetStandard();
    }
    ~LibraryFolder()
    {
        // The override goes first and the store second, so later tests cannot pick up a store in
        // the folder removed below.
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
        UserDefaults::ResetStandard();
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
} // namespace PlayerPrefsTestsDetail

using PlayerPrefsTestsDetail::LibraryFolder;

// Run by the restart test in a process of its own, with the Library folder in the environment.
TEST(PlayerPrefsRestart, DISABLED_WriteAndSync)
{
    // Stops a direct run of the disabled tests before it writes to preferences that are not a
    // test's own.
    ASSERT_NE(nullptr, std::getenv("ORVEX_LIBRARY_PATH"));
    EXPECT_TRUE(PlayerPrefs::SetInt("a@b", 42));
    EXPECT_TRUE(PlayerPrefs::SetString("greeting", "h\xc3\xa9llo\nworld\t\\!"));
    EXPECT_TRUE(PlayerPrefs::SetString("number as text", "7"));
    EXPECT_TRUE(PlayerPrefs::SetInt("OrvexGraphicsQuality", -3));
    EXPECT_TRUE(PlayerPrefs::Sync());
    // No Sync follows before the process ends, so the parent must find this entry missing.
    EXPECT_TRUE(PlayerPrefs::SetInt("after sync", 5));
}

TEST(PlayerPrefs, SurviveARestartOfTheProcessAfterSync)
{
    LibraryFolder library;
    ASSERT_FALSE(library.path.empty());
    const std::string variable = "ORVEX_LIBRARY_PATH=" + library.path;
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        // 19 is the length of "ORVEX_LIBRARY_PATH=". An inherited entry is dropped because getenv
        // could otherwise find it before the one added below.
        if (std::strncmp(*e, "ORVEX_LIBRARY_PATH=", 19) != 0)
            environment.push_back(*e);
    }
    // The vector holds bare pointers, so the string must live until posix_spawn has returned.
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    // The DISABLED_ prefix keeps the writing test out of ordinary runs; naming it in the filter is
    // not enough without the flag that runs disabled tests.
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=PlayerPrefsRestart.DISABLED_WriteAndSync",
                          "--gtest_also_run_disabled_tests", "--gtest_brief=1", nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is silenced, so errors the child prints to standard error still show.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, "/proc/self/exe", &quiet, nullptr, const_cast<char**>(argv), environment.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(0, spawned);
    int status = -1;
    // No preference is read in this process until the child has ended, so the values below can
    // only come from its file.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // A child killed by a signal fails here as well as one whose expectations failed, since gtest
    // then exits with a nonzero status.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writing process failed";

    EXPECT_EQ(42, PlayerPrefs::GetInt("a@b", 0));
    EXPECT_EQ(42, PlayerPrefs::GetInt("a_b", 0)) << "\"@\" is stored as \"_\"";
    EXPECT_EQ("h\xc3\xa9llo\nworld\t\\!", PlayerPrefs::GetString("greeting", ""));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("number as text", -1)) << "a string read as an int gives the default";
    EXPECT_EQ("default", PlayerPrefs::GetString("a@b", "default")) << "an int read as a string gives the default";
    EXPECT_EQ(-3, PlayerPrefs::GetInt("OrvexGraphicsQuality", 0));
    EXPECT_EQ(9, PlayerPrefs::GetInt("after sync", 9)) << "what was set after the last sync is gone";
    EXPECT_EQ(9, PlayerPrefs::GetInt("missing", 9));
}

TEST(PlayerPrefs, NumbersOfOtherTypesAndInvalidTextReadAsTheDefault)
{
    LibraryFolder library;
    UserDefaults& defaults = UserDefaults::Standard();
    defaults.SetBool("yes", true);
    defaults.SetFloat("float", 2.5f);
    defaults.SetDouble("double", 3.5);
    EXPECT_EQ(1, PlayerPrefs::GetInt("yes", 7)) << "a boolean reads as 0 or 1";
    // Floats and doubles are stored as numbers too, but GetInt accepts only integer and boolean
    // type codes, so 2.5 is not cut to 2.
    EXPECT_EQ(7, PlayerPrefs::GetInt("float", 7));
    EXPECT_EQ(7, PlayerPrefs::GetInt("double", 7));

    // Invalid UTF-8 is refused, never stored as nothing while answering success.
    EXPECT_FALSE(PlayerPrefs::SetString("key", "bad \xff text"));
    EXPECT_FALSE(PlayerPrefs::SetString("bad \xc3", "value"));
    // These bytes would encode the surrogate U+D800, which UTF-8 does not allow even though the
    // byte pattern is well formed.
    EXPECT_FALSE(PlayerPrefs::SetInt("\xed\xa0\x80", 1));
    EXPECT_EQ("default", PlayerPrefs::GetString("key", "default"));
    EXPECT_EQ(5, PlayerPrefs::GetInt("\xed\xa0\x80", 5));
    EXPECT_TRUE(PlayerPrefs::SetString("", "empty key and value are fine"));
    EXPECT_TRUE(PlayerPrefs::SetString("empty", ""));
    EXPECT_EQ("", PlayerPrefs::GetString("empty", "default"));
}

// The file may have been written by anything: text in it that is not UTF-8 reads as the default,
// as it would have been refused when set.
TEST(PlayerPrefs, InvalidTextInThePreferenceFileReadsAsTheDefault)
{
    LibraryFolder library;
    const std::string path = UserDefaults::Standard().GetPath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream file(path, std::ios::binary);
        // The first entry has a valid key and a value cut inside a three-byte sequence, so
        // GetString rejects it after the lookup. The last has a valid value under an invalid key,
        // which is rejected before the store is asked.
        file << "OrvexUserDefaults 1\ns caf\xc3\xa9\t\xe2\x82\ns ok\tfine\ns bad\xff\tvalue\n";
    }
    // Drops the store that GetPath created before the file existed.
    UserDefaults::ResetStandard();
    EXPECT_EQ("default", PlayerPrefs::GetString("caf\xc3\xa9", "default"));
    EXPECT_EQ("fine", PlayerPrefs::GetString("ok", "default"));
    EXPECT_EQ("default", PlayerPrefs::GetString("bad\xff", "default"));
}

// A damaged preference file (cut before its header, overwritten, lines torn) says so once, naming
// the file, keeps what it can read, and is written whole at the next save; a whole one says nothing.
TEST(PlayerPrefs, ADamagedPreferenceFileIsNamedOnceAndWrittenWholeAgain)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* damage; // nullptr: whole
        int kept;           // what "kept" reads as afterwards
    };
    // The overwritten case passes its length because a plain literal would end at the first zero
    // byte. In the torn cases the intact "kept" line must still read as 3; without a valid header
    // nothing is read, hence -1.
    const Case cases[] = {
        {"whole", "OrvexUserDefaults 1\nq kept\t3\n", nullptr, 3},
        {"empty", "", "(it is empty)", -1},
        {"cut in the header", "OrvexUserDef", "(it does not start with the store's header)", -1},
        {"overwritten", std::string("\0\0\0\0q kept\t3\n", 12), "(it does not start with the store's header)", -1},
        {"a torn line", "OrvexUserDefaults 1\nq kept\t3\nq other\t", "(1 of its lines is damaged)", 3},
        {"two torn lines", "OrvexUserDefaults 1\nq kept\t3\nx\nq n\t1x\n", "(2 of its lines are damaged)", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LibraryFolder library;
        const std::string path = UserDefaults::Standard().GetPath();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the reset.
        std::ofstream(path, std::ios::binary) << c.text;
        UserDefaults::ResetStandard();
        LogCapture log;
        EXPECT_EQ(c.kept, PlayerPrefs::GetInt("kept", -1));
        // A second read through the same store, which must not repeat the warning.
        EXPECT_EQ(-1, PlayerPrefs::GetInt("missing", -1));
        int warnings = 0;
        for (const LogCapture::Entry& entry : log.Entries())
        {
            if (entry.message.find("The preferences file " + path + " is damaged ") == std::string::npos)
                continue;
            ++warnings;
            // A whole file has no expected text, and find cannot take null, so "?" stands in; the
            // count below is what rules out a warning there.
            EXPECT_NE(std::string::npos, entry.message.find(c.damage != nullptr ? c.damage : "?")) << entry.message;
        }
        EXPECT_EQ(c.damage != nullptr ? 1 : 0, warnings);
        // Written whole, the next start reads it without a word.
        EXPECT_TRUE(PlayerPrefs::SetInt("after", 1));
        EXPECT_TRUE(PlayerPrefs::Sync());
        UserDefaults::ResetStandard();
        EXPECT_EQ(1, PlayerPrefs::GetInt("after", -1));
        // Saving brings nothing back: lost entries still read as -1, and those that survived the
        // damage are in the new file.
        EXPECT_EQ(c.kept, PlayerPrefs::GetInt("kept", -1));
        // Counts every captured message, so neither the save nor the second reading may have
        // logged anything.
        EXPECT_EQ(warnings, int(log.Entries().size()));
    }
}
