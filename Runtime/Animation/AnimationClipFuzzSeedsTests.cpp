// The seeds of the stored-clip fuzz target (fuzz_animation_clip_seeds) read as the fuzz target runs
// them, each as itself and cut short.
#include "Runtime/Animation/Testing/AnimationClipFuzzing.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

const ::testing::Environment* const s_AnimationClipFuzzSeedsEnvironment = ObjectModelTestEnvironment::AddOnce();

TEST(AnimationClipFuzzSeeds, EverySeedReadsWholeAndCut)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(ORVEX_ANIMATION_CLIP_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 3u);
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1000u);
        {
            // Whole seeds are sound clips.
            LogCapture log;
            RunAnimationClipFuzzInput(bytes.data(), bytes.size());
        }
        LogCapture log;
        log.AllowAnyErrors(); // cut data reports itself
        for (size_t size : {bytes.size() - 1, bytes.size() / 2, size_t(200), size_t(1)})
            RunAnimationClipFuzzInput(bytes.data(), size);
    }
}
