/*
 * Checks path resolution and the file callbacks against a real temporary folder tree. The fixture
 * builds a data folder with one ten-byte sound, a file outside it and a link leading to that file,
 * then points the global data folder there. The first test covers names alone; the second runs an
 * open, seek, read and close sequence and compares the result codes.
 */
#include "Runtime/Audio/AudioFileCallbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

class AudioFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvex_audio_files_XXXXXX";
        // mkdtemp writes the final name into the array it is given, so the pattern has to be a
        // writable copy.
        root = mkdtemp(pattern);
        fs::create_directories(root / "Data" / "sounds");
        std::ofstream(root / "Data" / "sounds" / "a.bin", std::ios::binary) << "0123456789";
        std::ofstream(root / "secret.bin", std::ios::binary) << "outside";
        fs::create_symlink(root / "secret.bin", root / "Data" / "link.bin");
        SetAudioDataFolder((root / "Data").string());
    }
    void TearDown() override
    {
        // The data folder is global state that would otherwise keep naming a deleted directory
        // after the test.
        SetAudioDataFolder("");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(AudioFiles, NamesResolveOnlyInsideTheDataFolder)
{
    struct Case
    {
        std::string name;
        bool inside;
    };
    const Case cases[] = {
        {"sounds/a.bin", true},
        {"./sounds/a.bin", true},
        {"sounds/missing.bin", true}, // may not exist yet, but stays inside
        {"", false},
        {(root / "secret.bin").string(), false},
        {"../secret.bin", false},
        {"sounds/../../secret.bin", false},
        {"link.bin", false},
    };
    for (const Case& c : cases)
    {
        std::string path;
        EXPECT_EQ(ResolveAudioResourcePath(c.name.c_str(), path), c.inside) << c.name;
    }
    // With no folder set, the name that resolved above is refused.
    SetAudioDataFolder("");
    std::string path;
    EXPECT_FALSE(ResolveAudioResourcePath("sounds/a.bin", path));
}

TEST_F(AudioFiles, CallbacksAnswerTheMixersCodes)
{
    unsigned int size = 0;
    void* handle = nullptr;
    EXPECT_EQ(FMODFileOpen("../secret.bin", 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(FMODFileOpen("sounds/missing.bin", 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    // An assert rather than an expect, since the calls below need a valid handle.
    ASSERT_EQ(FMODFileOpen("sounds/a.bin", 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned int got = 0;
    // Seeking to 4 and reading 4 bytes gives "4567" and leaves the position at 8. The next read
    // asks for 8 bytes but finds 2, so it reports the end of the file together with the count it
    // got.
    EXPECT_EQ(FMODFileSeek(handle, 4, nullptr), FMOD_OK);
    EXPECT_EQ(FMODFileRead(handle, buffer, 4, &got, nullptr), FMOD_OK);
    EXPECT_EQ(std::string(buffer, got), "4567");
    EXPECT_EQ(FMODFileRead(handle, buffer, 8, &got, nullptr), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(FMODFileClose(handle, nullptr), FMOD_OK);

    EXPECT_EQ(FMODFileRead(nullptr, buffer, 1, &got, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(FMODFileSeek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(FMODFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);
}
}
