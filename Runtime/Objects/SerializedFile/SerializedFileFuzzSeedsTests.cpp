// The seeds of the serialized-file fuzz target (fuzz_serialized_file_seeds: the player's own
// serialized files as the data builder writes them) open and have every object read, as the fuzz
// target runs them: a seed that no longer opens would leave the fuzzer starting from nothing.
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/Testing/SerializedFileFuzzing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(SerializedFileFuzzSeeds, EverySeedOpensAndHasItsObjectsRead)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(ORVEX_SERIALIZED_FILE_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    GetFileSystem().GetMemoryFileSystem();
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GT(RunSerializedFileFuzzInput(bytes.data(), bytes.size(), "mem:/serialized-file-seed.assets"), 0);
    }
}
