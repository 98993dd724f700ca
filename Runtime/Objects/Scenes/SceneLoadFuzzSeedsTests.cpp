// The seeds of the scene-load fuzz target (fuzz_scene_load_seeds: the project's first scene as
// built, and damaged copies of it) load and go again without a fault, as the fuzz target runs them.
#include "Runtime/Core/Files/TestTemporaryFolder.h"
#include "Runtime/Core/Logging/PrintConsole.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/SceneLoadFuzzing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace SceneLoadFuzzSeedsTests
{
// The damaged seeds log by the dozen; what matters here is that they end.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace SceneLoadFuzzSeedsTests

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
        SetPrintConsoleOverride(&SceneLoadFuzzSeedsTests::DiscardConsole);
        const size_t seen = RunSceneLoadFuzzInput(bytes.data(), bytes.size(), folder.Path());
        SetPrintConsoleOverride(nullptr);
        // The intact scene has its game objects.
        if (seed.filename() == "project-scene")
        {
            EXPECT_GT(seen, 0u);
        }
    }
    ReleasePreloadManager();
    GetManagerTable() = previousTable;
}
