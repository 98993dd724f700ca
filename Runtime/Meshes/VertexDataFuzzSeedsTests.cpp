// The seeds of the vertex-data fuzz target (fuzz_vertex_data_seeds) read as the fuzz target runs
// them, each whole and cut short.
#include "Runtime/Meshes/Testing/VertexDataFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(VertexDataFuzzSeeds, EverySeedReadsWholeAndCut)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_VERTEX_DATA_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 8U);
        {
            LogCapture whole; // a seed is valid data: read without a message
            RunVertexDataFuzzInput(bytes.data(), bytes.size());
        }
        LogCapture cut;
        cut.AllowAnyErrors(); // cut data is refused with a message
        for (size_t size : {bytes.size() - 1, bytes.size() / 2, size_t(1)})
            RunVertexDataFuzzInput(bytes.data(), size);
    }
}
