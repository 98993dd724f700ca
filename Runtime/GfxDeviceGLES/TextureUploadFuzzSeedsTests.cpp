// The seeds of the texture-upload fuzz target (fuzz_texture_uploads_seeds) run through the device
// as the fuzz target runs them, whole and cut short: what the data does not hold is refused before
// it reaches GL, so GL never reports an error.
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/TestSupport/TextureUploadFuzzing.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace TextureUploadFuzzSeedsTestsDetail
{
class TextureUploadFuzzSeeds : public GfxDeviceGLESTest
{};
} // namespace TextureUploadFuzzSeedsTestsDetail
using TextureUploadFuzzSeedsTestsDetail::TextureUploadFuzzSeeds;

TEST_F(TextureUploadFuzzSeeds, EverySeedUploadsWholeAndCutWithoutAGLError)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    std::vector<std::filesystem::path> seeds;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(ORVEX_TEXTURE_UPLOAD_SEEDS))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const std::filesystem::path& seed : seeds)
    {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t size : {bytes.size(), bytes.size() - 1, bytes.size() / 2, size_t(kTextureUploadFuzzHeaderSize)})
        {
            LogCapture log; // refusals and decoding warnings
            log.AllowAnyErrors();
            EXPECT_FALSE(RunTextureUploadFuzzInput(device, bytes.data(), size)) << size << " bytes";
        }
    }
}
