// The seeds of the controller fuzz target (fuzz_controller_constant_seeds) run as the fuzz target
// runs them, whole and cut short, beside damaged counts that must be refused before anything is
// made. One seed (counts_that_disagree) takes its counts from the data: arrays of one record that
// disagree with each other.
#include "Runtime/Kinovar/Testing/ControllerConstantFuzzing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(ControllerFuzzSeeds, EverySeedRunsWholeAndCut)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(ORVEX_KINOVAR_CONTROLLER_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 3u);
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        float checksum = NAN;
        EXPECT_EQ(nullptr, kinovar::test::RunControllerConstantFuzzInput(bytes.data(), bytes.size(), &checksum));
        EXPECT_TRUE(std::isfinite(checksum));
        for (size_t size = 0; size < bytes.size(); ++size)
            kinovar::test::RunControllerConstantFuzzInput(bytes.data(), size);
    }
}

TEST(ControllerFuzzSeeds, CountsBeyondTheDataOrTheLimitsAreRefused)
{
    const struct
    {
        std::vector<UInt32> words;
        const char* error;
    } cases[] = {
        {{0xFFFFFFFFu}, "The controller claims too many parameters."},
        {{0, 0x10000u, 0}, "The controller claims too many states."},
        {{0, 1, 0, 0x7FFFFFFFu}, "A list claims too many transitions."},
        {{0, 1, 0, 0, 0xFFFFFFFFu}, "A blend tree claims too many nodes."},
        {{0, 0, 0, 0, 0xFFFFFFu}, "The controller claims too many selectors."},
        // With the counts taken from the data (the top bit of the parameter count).
        {{0x80000000u, 1, 0, 0, 0, 5}, "A state claims too many tree indices."},
        {{0x80000000u, 0, 0, 9}, "The controller claims too many motion sets."},
    };
    for (const auto& c : cases)
    {
        std::vector<UInt8> bytes(256, 0);
        std::memcpy(bytes.data(), c.words.data(), c.words.size() * 4);
        EXPECT_STREQ(c.error, kinovar::test::RunControllerConstantFuzzInput(bytes.data(), bytes.size()));
    }
}
