// The seeds of the canvas fuzz target, replayed through its harness: each ends, in bounded time and
// memory, whatever extreme numbers it holds.
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/CanvasLayoutFuzzing.h"
#include "Tools/TestSupport/BoundedChildTest.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace CanvasLayoutFuzzSeedsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

std::map<std::string, std::vector<std::uint8_t>> Seeds()
{
    std::map<std::string, std::vector<std::uint8_t>> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_CANVAS_LAYOUT_FUZZ_SEEDS))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(file),
                                                       std::istreambuf_iterator<char>());
    }
    return seeds;
}
} // namespace CanvasLayoutFuzzSeedsTests

TEST(CanvasLayoutFuzzSeeds, DISABLED_ReplayChild)
{
    BoundChildAddressSpace();
    const std::map<std::string, std::vector<std::uint8_t>> seeds = CanvasLayoutFuzzSeedsTests::Seeds();
    ASSERT_FALSE(seeds.empty());
    CanvasLayoutFuzz::Harness harness;
    harness.Start();
    for (const auto& [name, seed] : seeds)
    {
        // Damaged markup and sizes may be reported as errors, as with any data; nothing may raise
        // or assert.
        LogCapture log;
        log.AllowAnyErrors();
        const CanvasLayoutFuzz::Harness::Outcome outcome = harness.Run(seed.data(), seed.size());
        EXPECT_GT(outcome.rects, 1U) << name;
        if (name == "plain")
        {
            EXPECT_GT(outcome.vertices, 0) << "the sane seed draws something";
        }
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_TRUE(entry.type != LogType_Exception && entry.type != LogType_Assert)
                << name << ": " << entry.message;
    }
    harness.Stop();
}

TEST(CanvasLayoutFuzzSeeds, EverySeedFinishesInBoundedTimeAndMemory)
{
    EXPECT_TRUE(PassesInBoundedChild("CanvasLayoutFuzzSeeds.DISABLED_ReplayChild", 120));
}
