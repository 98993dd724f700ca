// The seeds of the decoder fuzz target are one picture encoded in every format the decoders take
// (make-decoder-seeds.py): each decodes to that picture, near enough for its format, so that the
// seeds stay real encodings and a decoder that goes wrong on real data shows here.
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace DecoderSeedsTestsDetail
{
const int kEdge = 64;
// The control bytes before a seed's level.
const size_t kControlBytes = 12;

std::vector<UInt8> DecodeSeed(const std::string& name, TextureFormat format)
{
    std::ifstream file(std::string(ORVEX_TEXTURE_DECODER_SEEDS) + "/" + name, std::ios::binary);
    const std::vector<UInt8> seed{std::istreambuf_iterator<char>(file), {}};
    std::vector<UInt8> pixels(kEdge * kEdge * 4, 0);
    EXPECT_GT(seed.size(), kControlBytes) << name;
    if (seed.size() <= kControlBytes)
        return pixels;
    EXPECT_EQ(size_t(ComputeImageByteSize(kEdge, kEdge, format)), seed.size() - kControlBytes) << name;
    EXPECT_TRUE(DecompressNativeTextureFormat(format, kEdge, kEdge, seed.data() + kControlBytes,
                                              seed.size() - kControlBytes, kEdge, kEdge, pixels.data()))
        << name;
    return pixels;
}

// The mean difference of the colour channels (alpha too when asked), per channel.
double MeanDifference(const std::vector<UInt8>& a, const std::vector<UInt8>& b, bool alpha)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (i % 4 == 3 && !alpha)
            continue;
        sum += std::abs(int(a[i]) - int(b[i]));
        ++count;
    }
    return sum / count;
}
} // namespace DecoderSeedsTestsDetail

TEST(DecoderSeeds, EverySeedDecodesToThePictureItWasMadeFrom)
{
    using namespace DecoderSeedsTestsDetail;
    // ASTC at 4 x 4 keeps the picture best: the others are compared with it.
    const std::vector<UInt8> reference = DecodeSeed("astc_rgb_4x4.bin", kTexFormatASTC_RGB_4x4);
    const struct
    {
        const char* name;
        TextureFormat format;
        double tolerance; // mean difference per channel
        bool alpha;
    } cases[] = {
        {"astc_rgb_5x5.bin", kTexFormatASTC_RGB_5x5, 5.0, true},
        {"astc_rgba_6x6.bin", kTexFormatASTC_RGBA_6x6, 5.0, true},
        {"astc_rgb_8x8.bin", kTexFormatASTC_RGB_8x8, 7.0, true},
        {"astc_rgba_10x10.bin", kTexFormatASTC_RGBA_10x10, 10.0, true},
        {"astc_rgb_12x12.bin", kTexFormatASTC_RGB_12x12, 12.0, true},
        {"etc_rgb4.bin", kTexFormatETC_RGB4, 12.0, false},
        {"etc2_rgba8.bin", kTexFormatETC2_RGBA8, 10.0, true},
        {"etc2_rgba1.bin", kTexFormatETC2_RGBA1, 20.0, false},
        {"pvrtc_rgba4.bin", kTexFormatPVRTC_RGBA4, 18.0, false},
        {"pvrtc_rgb2.bin", kTexFormatPVRTC_RGB2, 25.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_LT(MeanDifference(DecodeSeed(c.name, c.format), reference, c.alpha), c.tolerance);
    }
}
