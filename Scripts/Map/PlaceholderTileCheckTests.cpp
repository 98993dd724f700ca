#include "Scripts/Map/PlaceholderTileCheck.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace PlaceholderTileCheckTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::PlaceholderTileCheck;

Kestro::ArrayRef<std::uint8_t> Bytes(const std::vector<unsigned char>& bytes)
{
    Kestro::ArrayRef<std::uint8_t> array = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array.Data(), bytes.data(), bytes.size());
    return array;
}

OrvexEngine::Texture2D* Loaded(const std::vector<unsigned char>& bytes)
{
    OrvexEngine::Texture2D* texture = OrvexEngine::Texture2D::New(2, 2, OrvexEngine::TextureFormat::ARGB32, false);
    EXPECT_TRUE(texture->LoadImage(Bytes(bytes)));
    return texture;
}

class PlaceholderTiles : public MapFrameTest
{
protected:
    void TearDown() override
    {
        PlaceholderTileCheck::s_PlaceholderUrl = nullptr;
        PlaceholderTileCheck::s_PlaceholderTexture = nullptr;
        PlaceholderTileCheck::s_IsLoaded = false;
        MapFrameTest::TearDown();
    }
};

TEST_F(PlaceholderTiles, OnlyTheLoadersPlaceholderImageIsRecognised)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    // Bytes that are no image leave the loader's placeholder in the texture.
    OrvexEngine::Texture2D* broken = Loaded({'<', 'h', 't', 'm', 'l', '>'});
    const std::vector<unsigned char> picture = TileServer::Get().TileBytes(1, 0, 0);
    OrvexEngine::Texture2D* cut = Loaded(std::vector<unsigned char>(picture.begin(), picture.begin() + 8));
    OrvexEngine::Texture2D* tile = Loaded(picture);
    EXPECT_TRUE(PlaceholderTileCheck::IsPlaceholder(broken));
    EXPECT_TRUE(PlaceholderTileCheck::IsPlaceholder(cut));
    EXPECT_FALSE(PlaceholderTileCheck::IsPlaceholder(tile));
    EXPECT_TRUE(PlaceholderTileCheck::IsPlaceholder(static_cast<OrvexEngine::Texture*>(nullptr)));
    OrvexEngine::Object::DestroyImmediate(tile);
    EXPECT_TRUE(PlaceholderTileCheck::IsPlaceholder(tile)); // a destroyed texture counts as none

    // Byte for byte against the reference.
    Kestro::ArrayRef<std::uint8_t> reference = PlaceholderTileCheck::get_ReferencePng();
    const std::vector<unsigned char> same(reference.Data(), reference.Data() + reference.Length());
    std::vector<unsigned char> changed = same;
    changed[40] ^= 1;
    const std::vector<unsigned char> shorter(same.begin(), same.end() - 1);
    struct Case
    {
        const char* name;
        Kestro::ArrayRef<std::uint8_t> png;
        bool placeholder;
    };
    const Case cases[] = {
        {"null", Kestro::ArrayRef<std::uint8_t>(), true},
        {"empty", Bytes({}), false},
        {"the reference", Bytes(same), true},
        {"one bit off", Bytes(changed), false},
        {"one byte short", Bytes(shorter), false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.placeholder, PlaceholderTileCheck::IsPlaceholderPng(test.png)) << test.name;

    // The description lists every byte of the encoding with its separator.
    const std::string description = PlaceholderTileCheck::DescribePng(broken)->ToUTF8();
    EXPECT_EQ(0U, description.find("{ 137, 80, 78, 71, 13, 10, 26, 10, ")) << description;
    EXPECT_EQ(description.size() - 6, description.rfind("130, }")) << description;
}

TEST_F(PlaceholderTiles, TheServicesPlaceholderIsFetchedAsACoroutineOfTheDownloader)
{
    struct Case
    {
        const char* path;
        bool loaded;
    };
    const Case cases[] = {{"/tiles/2/1/1.png?case=placeholder", true}, {"/fault/status/404/tiles/0/0/0.png", false}};
    for (const Case& test : cases)
    {
        PlaceholderTileCheck::s_PlaceholderUrl = Kestro::String::New(TileServer::Get().URL(test.path));
        PlaceholderTileCheck::s_IsLoaded = !test.loaded;
        // Counted before the request starts: its transfer may reach the server before the next line.
        const int hits = TileServer::Get().Hits(test.path);
        OrvexSlippyMap::TileDownloaderBehaviour::get_Instance()->LoadPlaceholder();
        // The empty texture stands in at once, until the request is done.
        EXPECT_TRUE(OrvexEngine::Object::op_Implicit(PlaceholderTileCheck::get_placeholderTexture())) << test.path;
        // The state alone may already read as the missing case's before the request went out: the
        // frames run until the server has seen the request too.
        ASSERT_TRUE(RunFramesUntil([&] {
            return PlaceholderTileCheck::get_isLoaded() == test.loaded && TileServer::Get().Hits(test.path) > hits;
        })) << test.path;
        EXPECT_EQ(hits + 1, TileServer::Get().Hits(test.path));
        if (test.loaded)
        {
            EXPECT_EQ(256, PlaceholderTileCheck::get_placeholderTexture()->get_width());
        }
    }
}
} // namespace PlaceholderTileCheckTests
