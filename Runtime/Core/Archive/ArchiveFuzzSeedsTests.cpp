// The seeds of the archive fuzz target (fuzz_archive_seeds: the player's own data archive as the
// data builder packs it, and the scene's files packed uncompressed and with LZMA) open as archives
// with their nodes, as the fuzz target runs them: a seed that no longer opens would leave the
// fuzzer starting from nothing.
#include "Runtime/Core/Testing/ArchiveFuzzing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(ArchiveFuzzSeeds, EverySeedOpensWithItsNodes)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_ARCHIVE_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool opened = false;
        size_t nodes = 0;
        EXPECT_TRUE(RunArchiveFuzzInput(bytes.data(), bytes.size(), &opened, &nodes));
        EXPECT_TRUE(opened);
        EXPECT_GT(nodes, 0u);
    }
}
