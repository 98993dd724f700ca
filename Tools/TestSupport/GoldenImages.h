#pragma once
// Rendered pictures compared with committed golden PNGs. A test run only reads a golden picture;
// `./dev golden` runs the golden tests with ORVEX_GOLDEN_WRITE set, which makes each comparison
// store the new picture beside the old one as "<name>.new.png" for a person to look at both, and
// `./dev golden --accept` moves the new pictures over the old. The test program links libpng.
//
//   EXPECT_TRUE(MatchesGoldenImage(screenshotPath, ORVEX_SOURCE_DIR "/Runtime/Foo/Golden/scene.png", 3));

#include "Tools/TestSupport/PNGDecoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

// The path a new rendering of that golden picture is written to.
inline std::string NewGoldenImagePath(const std::string& goldenPath)
{
    std::filesystem::path path(goldenPath);
    path.replace_extension(".new.png");
    return path.string();
}

// Whether the PNG at picturePath matches the golden PNG: same size, no channel of any pixel farther
// apart than maxChannelDifference. On a mismatch the picture is kept in the temporary folder and
// the message names it and the first differing pixel. While ORVEX_GOLDEN_WRITE is set the picture
// is stored as the golden's new picture instead and nothing is compared.
inline ::testing::AssertionResult MatchesGoldenImage(const std::string& picturePath, const std::string& goldenPath,
                                                     int maxChannelDifference)
{
    DecodedPNG picture;
    if (!DecodePNGFile(picturePath, picture))
        return ::testing::AssertionFailure() << "the picture " << picturePath << " is no PNG file";

    const char* write = std::getenv("ORVEX_GOLDEN_WRITE");
    if (write != nullptr && *write != '\0')
    {
        const std::string newPath = NewGoldenImagePath(goldenPath);
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(newPath).parent_path(), error);
        std::filesystem::copy_file(picturePath, newPath, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return ::testing::AssertionFailure() << "could not write " << newPath << ": " << error.message();
        std::printf("new golden picture: %s (beside %s)\n", newPath.c_str(), goldenPath.c_str());
        return ::testing::AssertionSuccess();
    }

    DecodedPNG golden;
    if (!DecodePNGFile(goldenPath, golden))
        return ::testing::AssertionFailure()
               << "no golden picture " << goldenPath
               << ": run ./dev golden, look at the new picture, then ./dev golden --accept";
    if (golden.width != picture.width || golden.height != picture.height)
        return ::testing::AssertionFailure()
               << "the picture is " << picture.width << " x " << picture.height << ", the golden " << goldenPath << " "
               << golden.width << " x " << golden.height;
    size_t differing = 0;
    size_t first = 0;
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < pixels; ++i)
    {
        for (size_t c = 0; c < 4; ++c)
        {
            if (std::abs(int(picture.rgba[i * 4 + c]) - int(golden.rgba[i * 4 + c])) > maxChannelDifference)
            {
                if (differing++ == 0)
                    first = i;
                break;
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();

    const std::filesystem::path kept = std::filesystem::temp_directory_path() /
                                       std::filesystem::path(goldenPath).filename().replace_extension(".actual.png");
    std::error_code error;
    std::filesystem::copy_file(picturePath, kept, std::filesystem::copy_options::overwrite_existing, error);
    std::ostringstream message;
    message << differing << " of " << pixels << " pixels differ from " << goldenPath << " by more than "
            << maxChannelDifference << "; first at (" << first % size_t(picture.width) << ", "
            << first / size_t(picture.width) << ") from the top: picture";
    for (size_t c = 0; c < 4; ++c)
        message << " " << int(picture.rgba[first * 4 + c]);
    message << ", golden";
    for (size_t c = 0; c < 4; ++c)
        message << " " << int(golden.rgba[first * 4 + c]);
    message << (error ? std::string("; the picture could not be kept") : "; the picture is kept as " + kept.string());
    return ::testing::AssertionFailure() << message.str();
}
