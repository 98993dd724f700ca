#include "Runtime/TextureAssets/BuiltinTextures.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

namespace BuiltinTexturesTests
{
struct BuiltinTextures : TextureTest
{
    ~BuiltinTextures() override { CleanupBuiltinTextures(); }
};
} // namespace BuiltinTexturesTests
using BuiltinTexturesTests::BuiltinTextures;

TEST_F(BuiltinTextures, TheEnginesGraphicsStartMakesHiddenWhiteAndBlackTexturesOnce)
{
    EXPECT_EQ(nullptr, GetWhiteTexture());
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    EXPECT_NE(0, InitializeBuiltinTextures());

    struct Expected
    {
        Texture2D* texture;
        const char* name;
        UInt8 byte;
    };
    const Expected textures[] = {{GetWhiteTexture(), "OrvexWhite", 255}, {GetBlackTexture(), "OrvexBlack", 0}};
    for (const Expected& expected : textures)
    {
        ASSERT_NE(nullptr, expected.texture) << expected.name;
        const Texture2D& texture = *expected.texture;
        EXPECT_STREQ(expected.name, texture.GetName());
        EXPECT_EQ(61U, texture.GetHideFlags());
        EXPECT_EQ(4, texture.GetDataWidth());
        EXPECT_EQ(4, texture.GetDataHeight());
        EXPECT_EQ(kTexFormatRGBA32, texture.GetTextureFormat());
        EXPECT_EQ(1, texture.MipLevelCount());
        EXPECT_EQ(1, texture.GetStoredColorSpace());
        EXPECT_EQ(0, texture.GetAnisoLevel());
        const SharedTextureData* data = texture.GetPixelStore();
        ASSERT_NE(nullptr, data);
        ASSERT_EQ(64U, data->GetDataSize());
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(expected.byte, data->GetData()[i]) << expected.name << " byte " << i;
        EXPECT_TRUE(texture.IsUploaded());
    }
    EXPECT_EQ(2U, device.uploads2D.size());

    // Gone with the engine; made again by the next start.
    CleanupBuiltinTextures();
    EXPECT_EQ(nullptr, GetWhiteTexture());
    EXPECT_EQ(0, InitializeBuiltinTextures());
    EXPECT_NE(nullptr, GetWhiteTexture());
}
