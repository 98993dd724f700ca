#include "Scripts/Map/TileCacheFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace TileCacheFilesTests
{
namespace Files = OrvexSlippyMap::TileCacheFiles;

TEST(TileCacheFiles, NamesComeFromTheCacheAndURLsLoseTheirCredentials)
{
    struct Case
    {
        const char* url;
        const char* extension;
        const char* key;
    };
    const Case cases[] = {
        {"http://a.example/tiles/3/2/5.png", ".png", "http://a.example/tiles/3/2/5.png"},
        {"http://a.example/tiles/3/2/5.jpeg?v=2", ".jpg", "http://a.example/tiles/3/2/5.jpeg?v=2"},
        {"http://a.example/3/2/5.JPG?format=image/png", ".jpg", "http://a.example/3/2/5.JPG?format=image/png"},
        // The extension of the URL's text never reaches a file name.
        {"http://a.example/t/../../x.sh?k", ".png", "http://a.example/t/../../x.sh?k"},
        {"http://a.example/tile", ".png", "http://a.example/tile"},
        {"https://user:pass@a.example/t/1.png?key=K&style=day&Token=T#top", ".png",
         "https://a.example/t/1.png?style=day"},
        {"http://a.example/t/1.png?api_key=1&access_token=2", ".png", "http://a.example/t/1.png"},
        {"http://a.example/wms?BBOX=1,2,3,4&LAYERS=a&&SIGNATURE=x", ".png",
         "http://a.example/wms?BBOX=1,2,3,4&LAYERS=a"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.extension, Files::ExtensionOf(c.url)) << c.url;
        EXPECT_EQ(c.key, Files::IndexKeyOf(c.url)) << c.url;
    }

    std::set<std::string> guids;
    for (int i = 0; i < 100; ++i)
    {
        const std::string guid = Files::NewGuid();
        EXPECT_TRUE(Files::IsValidGuid(guid)) << guid;
        guids.insert(guid);
    }
    EXPECT_EQ(100U, guids.size());
    for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdeg",
                            "../0123456789abcdef0123456789abcd", "0123456789abcdef-0123456789abcde"})
        EXPECT_FALSE(Files::IsValidGuid(bad)) << bad;

    EXPECT_EQ("file:///tmp/My%20Cache/a%25b.png", Files::FileURLOf("/tmp/My Cache/a%b.png"));
}

TEST(TileCacheFiles, OnlyWholePNGAndJPEGFilesCountAsImages)
{
    // The smallest PNG that has the parts looked at: signature, header chunk, end chunk.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,   13,
                                     'I',  'H', 'D', 'R', 0,    0,    1,    0,    0,    0,    0,   2,
                                     8,    2,   0,   0,   0,    0,    0,    0,    0,    0,    0,   0,
                                     0,    0,   0,   'I', 'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
    Files::ImageShape shape = Files::ShapeOf(png.data(), png.size());
    EXPECT_EQ(Files::ImageShape::kPNG, shape.kind);
    EXPECT_EQ(256, shape.width);
    EXPECT_EQ(2, shape.height);
    EXPECT_EQ(Files::ImageShape::kNone, Files::ShapeOf(png.data(), png.size() - 1).kind);

    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4,    0, 0,    0xFF, 0xC0, 0, 11,   8,   0,
                                      16,   1,    0,    3,    1, 0x22, 0, 0xFF, 0xDA, 0,    2, 0xFF, 0xD9};
    shape = Files::ShapeOf(jpeg.data(), jpeg.size());
    EXPECT_EQ(Files::ImageShape::kJPEG, shape.kind);
    EXPECT_EQ(256, shape.width);
    EXPECT_EQ(16, shape.height);
    EXPECT_EQ(Files::ImageShape::kNone, Files::ShapeOf(jpeg.data(), jpeg.size() - 2).kind);

    const std::string html = "<html><body>busy</body></html>";
    EXPECT_EQ(Files::ImageShape::kNone,
              Files::ShapeOf(reinterpret_cast<const std::uint8_t*>(html.data()), html.size()).kind);
    EXPECT_TRUE(Files::Contains(reinterpret_cast<const std::uint8_t*>(html.data()), html.size(), "<html"));
    EXPECT_EQ(Files::ImageShape::kNone, Files::ShapeOf(nullptr, 0).kind);
}
} // namespace TileCacheFilesTests
