// The seeds of the scene-load fuzz target (fuzz_scene_load_seeds: the project's first scene as
// built, and damaged copies of it) load and go again without a fault, as the fuzz target runs them.
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/SceneLoadFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(SceneLoadFuzzSeeds, EverySeedLoadsAndGoesAgain)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_SCENE_LOAD_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    TestTemporaryFolder folder;
    const ManagerTable previousTable = GetManagerTable();
    InitializeManagerTableClassIDs();
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The damaged seeds log errors by the dozen; what matters here is that they end.
        LogCapture log;
        log.AllowAnyErrors();
        const size_t seen = RunSceneLoadFuzzInput(bytes.data(), bytes.size(), folder.Path());
        // The intact scene has its game objects.
        if (seed.filename() == "project-scene")
        {
            EXPECT_GT(seen, 0u);
        }
    }
    ReleasePreloadManager();
    GetManagerTable() = previousTable;
}
