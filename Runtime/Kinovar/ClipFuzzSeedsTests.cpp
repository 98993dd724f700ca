// The seeds of the clip fuzz target (fuzz_kinovar_clip_seeds) run as the fuzz target runs them,
// whole and cut short, beside damaged headers that must be refused before any allocation.
#include "Runtime/Kinovar/Testing/KinovarClipFuzzing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The cut runs ignore the returned message, since a shortened seed may well be refused; they are
// there for what the run itself does on such input.
TEST(ClipFuzzSeeds, EverySeedSamplesWholeAndCut)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_KINOVAR_CLIP_SEEDS))
        seeds.push_back(entry.path());
    // Directory iteration has no specified order, so sorting keeps the runs and their traces in
    // one order on every machine.
    std::sort(seeds.begin(), seeds.end());
    // A fatal check: with an empty directory the loop below would pass without running anything.
    ASSERT_GE(seeds.size(), 3u);
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Starting from NAN makes the isfinite check fail if the run leaves the checksum
        // unwritten.
        float checksum = NAN;
        EXPECT_EQ(nullptr, kinovar::test::RunKinovarClipFuzzInput(bytes.data(), bytes.size(), &checksum));
        EXPECT_TRUE(std::isfinite(checksum));
        // Steps of 3 bytes (0, 3, 6, 9, 12) place cuts inside 4-byte words as well as between
        // them.
        for (size_t size = 0; size < bytes.size(); size += 3)
            kinovar::test::RunKinovarClipFuzzInput(bytes.data(), size);
    }
}

TEST(ClipFuzzSeeds, CountsBeyondTheDataAreRefused)
{
    const struct
    {
        UInt32 words[4];
        const char* error;
    } cases[] = {
        {{0xFFFFFFFFu, 1, 0, 0}, "The key stream is longer than the data."},
        {{0, 0xFFFFFFFFu, 0, 0}, "The clip claims too many streamed curves."},
        {{0, 0, 1, 0x7FFFFFFFu}, "The clip claims too many dense curves."},
    };
    for (const auto& c : cases)
    {
        // The four words replace the first 16 of 64 zero bytes, so the data is present but far too
        // short for the claimed count.
        std::vector<UInt8> bytes(64, 0);
        std::memcpy(bytes.data(), c.words, sizeof(c.words));
        EXPECT_STREQ(c.error, kinovar::test::RunKinovarClipFuzzInput(bytes.data(), bytes.size()));
    }
    // A sample count past the end of the data.
    std::vector<UInt8> bytes(28, 0);
    // The count fills bytes 24 to 27, the last of the 28, which leaves no byte for the 1000
    // samples it claims.
    const UInt32 samples = 1000;
    std::memcpy(bytes.data() + 24, &samples, 4);
    EXPECT_STREQ("The dense samples are longer than the data.",
                 kinovar::test::RunKinovarClipFuzzInput(bytes.data(), bytes.size()));
}
