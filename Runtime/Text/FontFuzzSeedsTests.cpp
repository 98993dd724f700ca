// The seeds of the font fuzz target (fuzz_font_seeds) run as the fuzz target runs them, each whole
// and cut short.
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Text/Testing/FontFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace FontFuzzSeedsTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
}

TEST(FontFuzzSeeds, EverySeedLoadsAndRendersWholeAndCut)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_FONT_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 5u);
    LogCapture log;
    log.AllowAnyErrors(); // the texts about the cut fonts
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t size : {bytes.size(), bytes.size() - 1, bytes.size() / 2, size_t(40), size_t(1)})
            RunFontFuzzInput(bytes.data(), std::min(size, bytes.size()));
    }
}
