// The golden-picture comparison of the test support, on small pictures written here.
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace GoldenImageComparisonTests
{
// A 10 x 10 grey picture with the first `changed` pixels made brighter by `by`.
std::string WritePicture(const std::string& path, int changed, int by)
{
    std::vector<unsigned char> rgba(10 * 10 * 4, 100);
    for (int i = 0; i < changed; ++i)
        rgba[size_t(i) * 4] = static_cast<unsigned char>(100 + by);
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = 10;
    image.height = 10;
    image.format = PNG_FORMAT_RGBA;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << path;
    return path;
}

// A mismatch keeps the picture in the temporary folder as "<golden>.actual.png": removed again.
void RemoveKeptPicture(const char* golden)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::temp_directory_path() / (std::string(golden) + ".actual.png"), ignored);
}

// ORVEX_GOLDEN_WRITE for the scope, as `./dev golden` sets it.
struct GoldenWriting
{
    GoldenWriting() { setenv("ORVEX_GOLDEN_WRITE", "1", 1); }
    ~GoldenWriting() { unsetenv("ORVEX_GOLDEN_WRITE"); }
};
} // namespace GoldenImageComparisonTests

TEST(GoldenImageComparison, APictureMatchesWithinItsChannelDifferenceAndShareOfDifferingPixels)
{
    using namespace GoldenImageComparisonTests;
    TestTemporaryFolder folder;
    const std::string golden = WritePicture(folder.Path("golden-comparison-table.png"), 0, 0);
    struct Case
    {
        int changed;  // pixels changed, of 100
        int by;       // by how much in red
        int channel;  // the channel difference allowed
        double share; // the share of pixels allowed to differ by more
        bool matches;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0, true},    {3, 2, 2, 0.0, true},      {3, 3, 2, 0.0, false},   {3, 40, 2, 0.03, true},
        {3, 40, 2, 0.02, false}, {100, 40, 2, 0.99, false}, {100, 40, 2, 1.0, true},
    };
    for (const Case& c : cases)
    {
        const std::string picture = WritePicture(folder.Path("picture.png"), c.changed, c.by);
        EXPECT_EQ(c.matches, bool(MatchesGoldenImage(picture, golden, {c.channel, c.share, "llvmpipe"})))
            << c.changed << " pixels changed by " << c.by << ", allowed " << c.channel << " and " << c.share;
    }
    // Without a golden picture nothing matches.
    EXPECT_TRUE(std::filesystem::remove(golden));
    EXPECT_FALSE(MatchesGoldenImage(WritePicture(folder.Path("picture.png"), 0, 0), golden, {255, 1.0, ""}));
    RemoveKeptPicture("golden-comparison-table");
}

// `./dev golden` writes the renderer into the new picture; accepted, the golden keeps it, and a
// later mismatch names both renderers.
TEST(GoldenImageComparison, ANewGoldenKeepsItsRendererAndAMismatchNamesBoth)
{
    using namespace GoldenImageComparisonTests;
    TestTemporaryFolder folder;
    const std::string golden = folder.Path("golden-comparison-scene.png");
    {
        GoldenWriting writing;
        EXPECT_TRUE(MatchesGoldenImage(WritePicture(folder.Path("drawn.png"), 0, 0), golden,
                                       {0, 0.0, "llvmpipe (LLVM 15.0.6, 256 bits)"}));
    }
    EXPECT_FALSE(std::filesystem::exists(golden)) << "a run never changes the golden picture itself";
    std::filesystem::rename(NewGoldenImagePath(golden), golden);

    DecodedPNG accepted;
    ASSERT_TRUE(DecodePNGFile(golden, accepted)) << "the text chunk keeps the file a valid PNG";
    EXPECT_EQ(10, accepted.width);
    EXPECT_TRUE(MatchesGoldenImage(WritePicture(folder.Path("same.png"), 0, 0), golden, {0, 0.0, "other"}));

    const ::testing::AssertionResult result =
        MatchesGoldenImage(WritePicture(folder.Path("other.png"), 5, 50), golden, {3, 0.0, "softpipe"});
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(std::string::npos, message.find("5 of 100 pixels differ")) << message;
    EXPECT_NE(
        std::string::npos,
        message.find("the golden was drawn by \"llvmpipe (LLVM 15.0.6, 256 bits)\", this picture by \"softpipe\""))
        << message;
    // A golden written before renderers were recorded says so.
    const ::testing::AssertionResult unrecorded =
        MatchesGoldenImage(WritePicture(folder.Path("other.png"), 5, 50),
                           WritePicture(folder.Path("golden-comparison-old.png"), 0, 0), {3, 0.0, "softpipe"});
    EXPECT_NE(std::string::npos, std::string(unrecorded.message()).find("drawn by an unrecorded renderer"))
        << unrecorded.message();
    RemoveKeptPicture("golden-comparison-scene");
    RemoveKeptPicture("golden-comparison-old");
}
