// The seeds of the lighting-data fuzz target (fuzz_lighting_data_seeds) read as the fuzz target runs
// them, each whole and cut short; the committed seeds are what the project's writer makes.
#include "Runtime/Lighting/Testing/LightingDataFuzzing.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace LightingDataFuzzSeedsTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

std::vector<UInt8> ReadSeed(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LightingDataFuzzSeeds, EverySeedIsTheWritersAndReadsWholeAndCut)
{
    const auto seeds = MakeLightingDataSeeds();
    ASSERT_EQ(6U, seeds.size());
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.first);
        const std::vector<UInt8> committed = ReadSeed(std::filesystem::path(ORVEX_LIGHTING_DATA_SEEDS) / seed.first);
        EXPECT_EQ(seed.second, committed) << "renew with --gtest_also_run_disabled_tests "
                                             "--gtest_filter=LightingDataFuzzSeeds.DISABLED_WriteSeeds";
        {
            // Whole seeds are sound data.
            LogCapture log;
            RunLightingDataFuzzInput(committed.data(), committed.size());
        }
        LogCapture log;
        log.AllowAnyErrors(); // cut data reports itself
        for (size_t size : {committed.size() - 1, committed.size() / 2, size_t(9), size_t(1)})
            RunLightingDataFuzzInput(committed.data(), size);
    }
}

// Damaged counts and indices: huge array counts, cells naming probes and neighbours that do not
// exist, systems naming renderers and atlases beyond the arrays.
TEST(LightingDataFuzzSeeds, DamagedInputsAreRefusedOrUsedWithinTheirArrays)
{
    const auto seeds = MakeLightingDataSeeds();
    LogCapture log;
    log.AllowAnyErrors();
    for (const auto& seed : seeds)
    {
        for (size_t at = 1; at + 4 <= seed.second.size(); at += 4)
        {
            std::vector<UInt8> damaged = seed.second;
            for (int i = 0; i < 4; ++i)
                damaged[at + i] = 0xFF - UInt8(i * 0x10);
            RunLightingDataFuzzInput(damaged.data(), damaged.size());
        }
    }
}

// The fuzz target's findings kept beside the seeds ("finding-*.bin") run through again.
TEST(LightingDataFuzzSeeds, FindingsRunThrough)
{
    int findings = 0;
    LogCapture log;
    log.AllowAnyErrors();
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_LIGHTING_DATA_SEEDS))
    {
        if (entry.path().filename().string().rfind("finding-", 0) != 0)
            continue;
        const std::vector<UInt8> bytes = ReadSeed(entry.path());
        RunLightingDataFuzzInput(bytes.data(), bytes.size());
        ++findings;
    }
    EXPECT_GE(findings, 1);
}

// Writes the seeds into the source folder (run on purpose only).
TEST(LightingDataFuzzSeeds, DISABLED_WriteSeeds)
{
    std::filesystem::create_directories(ORVEX_LIGHTING_DATA_SEEDS);
    for (const auto& seed : MakeLightingDataSeeds())
    {
        std::ofstream out(std::filesystem::path(ORVEX_LIGHTING_DATA_SEEDS) / seed.first, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.second.data()), std::streamsize(seed.second.size()));
    }
}
} // namespace LightingDataFuzzSeedsTests
