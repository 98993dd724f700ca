// The seeds of the image-loading fuzz target (fuzz_load_image_seeds) load as the fuzz target runs
// them, each as itself and cut short.
#include "Runtime/TextureAssets/Testing/LoadImageFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(LoadImageFuzzSeeds, EverySeedLoadsWholeAndCut)
{
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(ORVEX_LOAD_IMAGE_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    LogCapture log; // the libraries' texts about the cut files
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t size : {bytes.size(), bytes.size() - 1, bytes.size() / 2, size_t(1)})
            RunLoadImageFuzzInput(bytes.data(), size);
    }
}
