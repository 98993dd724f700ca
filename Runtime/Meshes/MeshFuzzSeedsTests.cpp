// The seeds of the mesh fuzz target (fuzz_mesh_seeds) read as the fuzz target runs them, each whole
// and cut short.
#include "Runtime/Meshes/Testing/MeshFuzzing.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(MeshFuzzSeeds, EverySeedReadsWholeAndCut)
{
    ScopedMeshDevice gfx;
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_MESH_SEEDS))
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
            LogCapture whole; // a seed is a valid mesh: read and used without a message
            RunMeshFuzzInput(bytes.data(), bytes.size());
        }
        LogCapture cut;
        cut.AllowAnyErrors(); // cut data is refused with a message
        for (size_t size : {bytes.size() - 1, bytes.size() / 2, bytes.size() / 3, size_t(9)})
            RunMeshFuzzInput(bytes.data(), size);
    }
}
