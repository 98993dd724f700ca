#pragma once
// Rendered pictures compared with committed golden PNGs. A test run only reads a golden picture;
// `./dev golden` runs the golden tests with ORVEX_GOLDEN_WRITE set, which makes each comparison
// store the new picture beside the old one as "<name>.new.png" for a person to look at both, and
// `./dev golden --accept` moves the new pictures over the old. The test program links libpng.
//
// A new picture carries the GL renderer that drew it (a "Renderer" text chunk of the PNG, so that
// accepting the picture keeps it): a failed comparison names the golden's renderer beside the
// picture's, which tells a driver's change from the engine's.
//
//   EXPECT_TRUE(MatchesGoldenImage(screenshotPath, ORVEX_SOURCE_DIR "/Runtime/Foo/Golden/scene.png",
//                                  {.maxChannelDifference = 3, .renderer = GetGraphicsCaps().rendererString}));

#include "Runtime/Core/Hashing/CRC32.h"
#include "Tools/TestSupport/PNGDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct GoldenImageTolerance
{
    // No channel of a matching pixel is farther from the golden's than this.
    int maxChannelDifference = 0;
    // The share of all pixels that may differ by more (0: none; 0.001: one in a thousand).
    double maxDifferingFraction = 0.0;
    // The GL renderer string of the context that drew the picture (empty: unknown).
    std::string renderer;
};

namespace golden_images_detail
{
inline uint32_t ReadBigEndian(const std::vector<unsigned char>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           uint32_t(bytes[at + 3]);
}

inline std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

constexpr char kRendererKey[] = "Renderer";
constexpr size_t kSignatureSize = 8;

// The "Renderer" text chunk's text, or empty when the PNG has none.
inline std::string RendererOf(const std::vector<unsigned char>& png)
{
    for (size_t at = kSignatureSize; at + 12 <= png.size();)
    {
        const size_t length = ReadBigEndian(png, at);
        if (length > png.size() - at - 12)
            break;
        const std::string type(png.begin() + long(at + 4), png.begin() + long(at + 8));
        const std::string data(png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        if (type == "tEXt" &&
            data.compare(0, sizeof(kRendererKey), std::string(kRendererKey, sizeof(kRendererKey))) == 0)
            return data.substr(sizeof(kRendererKey));
        if (type == "IEND")
            break;
        at += 12 + length;
    }
    return std::string();
}

// The PNG with its "Renderer" text chunk set to the renderer, right after the header chunk.
inline std::vector<unsigned char> WithRenderer(const std::vector<unsigned char>& png, const std::string& renderer)
{
    const size_t headerEnd = kSignatureSize + 12 + 13;
    if (png.size() < headerEnd || renderer.empty())
        return png;
    std::vector<unsigned char> chunk = {0, 0, 0, 0, 't', 'E', 'X', 't'};
    chunk.insert(chunk.end(), kRendererKey, kRendererKey + sizeof(kRendererKey));
    // Latin-1 text without line breaks, as PNG text chunks hold.
    for (char c : renderer)
        chunk.push_back(c == '\n' || c == '\r' ? ' ' : (unsigned char)c);
    const uint32_t length = uint32_t(chunk.size() - 8);
    for (int i = 0; i < 4; ++i)
        chunk[size_t(i)] = (unsigned char)(length >> (24 - 8 * i));
    const uint32_t crc = CRC32End(CRC32Update(CRC32Begin(), chunk.data() + 4, chunk.size() - 4));
    for (int i = 0; i < 4; ++i)
        chunk.push_back((unsigned char)(crc >> (24 - 8 * i)));
    std::vector<unsigned char> result(png.begin(), png.begin() + long(headerEnd));
    result.insert(result.end(), chunk.begin(), chunk.end());
    result.insert(result.end(), png.begin() + long(headerEnd), png.end());
    return result;
}

inline std::string Named(const std::string& renderer)
{
    return renderer.empty() ? std::string("an unrecorded renderer") : "\"" + renderer + "\"";
}
} // namespace golden_images_detail

// The path a new rendering of that golden picture is written to.
inline std::string NewGoldenImagePath(const std::string& goldenPath)
{
    std::filesystem::path path(goldenPath);
    path.replace_extension(".new.png");
    return path.string();
}

// Whether the PNG at picturePath matches the golden PNG: same size, and no more than the given
// share of pixels with a channel farther apart than maxChannelDifference. On a mismatch the picture
// is kept in the temporary folder and the message names it, the first differing pixel and the
// renderers of both. While ORVEX_GOLDEN_WRITE is set the picture (with its renderer) is stored as
// the golden's new picture instead and nothing is compared.
inline ::testing::AssertionResult MatchesGoldenImage(const std::string& picturePath, const std::string& goldenPath,
                                                     const GoldenImageTolerance& tolerance)
{
    namespace detail = golden_images_detail;
    DecodedPNG picture;
    if (!DecodePNGFile(picturePath, picture))
        return ::testing::AssertionFailure() << "the picture " << picturePath << " is no PNG file";

    const char* write = std::getenv("ORVEX_GOLDEN_WRITE");
    if (write != nullptr && *write != '\0')
    {
        const std::string newPath = NewGoldenImagePath(goldenPath);
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(newPath).parent_path(), error);
        const std::vector<unsigned char> bytes =
            detail::WithRenderer(detail::ReadFile(picturePath), tolerance.renderer);
        std::ofstream file(newPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        file.close();
        if (!file)
            return ::testing::AssertionFailure() << "could not write " << newPath;
        std::printf("new golden picture: %s (beside %s), drawn by %s\n", newPath.c_str(), goldenPath.c_str(),
                    detail::Named(tolerance.renderer).c_str());
        return ::testing::AssertionSuccess();
    }

    DecodedPNG golden;
    if (!DecodePNGFile(goldenPath, golden))
        return ::testing::AssertionFailure()
               << "no golden picture " << goldenPath
               << ": run ./dev golden, look at the new picture, then ./dev golden --accept";
    const std::string renderers = "; the golden was drawn by " +
                                  detail::Named(detail::RendererOf(detail::ReadFile(goldenPath))) +
                                  ", this picture by " + detail::Named(tolerance.renderer);
    if (golden.width != picture.width || golden.height != picture.height)
        return ::testing::AssertionFailure()
               << "the picture is " << picture.width << " x " << picture.height << ", the golden " << goldenPath << " "
               << golden.width << " x " << golden.height << renderers;
    size_t differing = 0;
    size_t first = 0;
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < pixels; ++i)
    {
        for (size_t c = 0; c < 4; ++c)
        {
            if (std::abs(int(picture.rgba[i * 4 + c]) - int(golden.rgba[i * 4 + c])) > tolerance.maxChannelDifference)
            {
                if (differing++ == 0)
                    first = i;
                break;
            }
        }
    }
    if (differing == 0 || double(differing) <= tolerance.maxDifferingFraction * double(pixels))
        return ::testing::AssertionSuccess();

    const std::filesystem::path kept = std::filesystem::temp_directory_path() /
                                       std::filesystem::path(goldenPath).filename().replace_extension(".actual.png");
    std::error_code error;
    std::filesystem::copy_file(picturePath, kept, std::filesystem::copy_options::overwrite_existing, error);
    std::ostringstream message;
    message << differing << " of " << pixels << " pixels differ from " << goldenPath << " by more than "
            << tolerance.maxChannelDifference << " (at most " << tolerance.maxDifferingFraction * double(pixels)
            << " may); first at (" << first % size_t(picture.width) << ", " << first / size_t(picture.width)
            << ") from the top: picture";
    for (size_t c = 0; c < 4; ++c)
        message << " " << int(picture.rgba[first * 4 + c]);
    message << ", golden";
    for (size_t c = 0; c < 4; ++c)
        message << " " << int(golden.rgba[first * 4 + c]);
    message << renderers;
    message << (error ? std::string("; the picture could not be kept") : "; the picture is kept as " + kept.string());
    return ::testing::AssertionFailure() << message.str();
}

// No pixel may differ by more than maxChannelDifference; the renderer is unrecorded.
inline ::testing::AssertionResult MatchesGoldenImage(const std::string& picturePath, const std::string& goldenPath,
                                                     int maxChannelDifference)
{
    GoldenImageTolerance tolerance;
    tolerance.maxChannelDifference = maxChannelDifference;
    return MatchesGoldenImage(picturePath, goldenPath, tolerance);
}
