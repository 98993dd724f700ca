/*
 * Checks the built-in textures from creation to the device, reading texels from the pixel stores
 * and bindings from the test device. Creation is global state shared between tests:
 * InitializeBuiltinTextures answers 0 only when it really makes the textures, so the tests use
 * that answer to prove who made them. The fixture destroys the textures after a test, which lets
 * the next one begin with none. Capabilities are changed before initialisation, because creation
 * chooses formats and volume textures from them.
 */
#include "Runtime/TextureAssets/BuiltinTextures.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace BuiltinTexturesTests
{
struct BuiltinTextures : TextureTest
{
    // Runs before the destructor of TextureTest, so the textures go while the base fixture is
    // still whole.
    ~BuiltinTextures() override { CleanupBuiltinTextures(); }

    // Null after a recorded failure when the name is unknown; a fatal assertion cannot be used in
    // a function that returns a value. The pointer leads into the texture's own store, so it must
    // not be used after CleanupBuiltinTextures.
    static const UInt8* Pixels(const char* name)
    {
        const Texture2D* texture = FindBuiltinTexture2D(name);
        EXPECT_NE(nullptr, texture) << name;
        return texture != nullptr ? texture->GetPixelStore()->GetData() : nullptr;
    }
    // The texel of built-in texture slot index in the device's built-in values.
    const TexturePropertyValue& DeviceSlot(const char* name) const
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParams::FindTexture(name, &index)) << name;
        return device.GetBuiltinParamValues().textures[index];
    }
};
} // namespace BuiltinTexturesTests
using BuiltinTexturesTests::BuiltinTextures;

TEST_F(BuiltinTextures, TheEnginesGraphicsStartMakesHiddenWhiteAndBlackTexturesOnce)
{
    EXPECT_EQ(nullptr, GetWhiteTexture());
    GetGlobalCallbacks().initializedEngineGraphics.Invoke();
    // Non-zero shows that the callback has already made the textures; 0 would mean that this call
    // made them.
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
        // Stops the test here, since the next line dereferences the pointer.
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
        // 4 x 4 texels of 4 bytes give 64, so the store holds level 0 and no further mips.
        ASSERT_EQ(64U, data->GetDataSize());
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(expected.byte, data->GetData()[i]) << expected.name << " byte " << i;
        EXPECT_TRUE(texture.IsUploaded());
    }
    // Every two-dimensional built-in reaches the device once: twelve of them.
    EXPECT_EQ(12U, device.uploads2D.size());

    // Gone with the engine; made again by the next start.
    CleanupBuiltinTextures();
    EXPECT_EQ(nullptr, GetWhiteTexture());
    // 0 again: the cleanup also resets the state that makes later calls do nothing.
    EXPECT_EQ(0, InitializeBuiltinTextures());
    EXPECT_NE(nullptr, GetWhiteTexture());
}

TEST_F(BuiltinTextures, ProceduralTexelsFollowTheirFormulas)
{
    ASSERT_EQ(0, InitializeBuiltinTextures());
    // The halo: a radial falloff, 254 at the centre, nothing in the corners.
    const UInt8* halo = Pixels("OrvexHalo");
    ASSERT_NE(nullptr, halo);
    // One byte per texel in rows of 64, so this is the texel at x 32, y 32, byte 2080. The exact
    // middle of an even-sized image lies between texels 31 and 32.
    EXPECT_EQ(254, halo[32 * 64 + 32]);
    for (int corner : {0, 63, 63 * 64, 63 * 64 + 63})
        EXPECT_EQ(0, halo[corner]);
    EXPECT_EQ(kTexWrapClamp, FindBuiltinTexture2D("OrvexHalo")->GetWrapMode());

    // The attenuation curve starts at full strength in the 16-bit format and ends at nothing.
    const Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    EXPECT_EQ(kTexFormatR16, attenuation->GetTextureFormat());
    // The store hands out bytes; in R16 two of them make one texel, so index 100 of the curve is
    // byte 200.
    const UInt16* curve = reinterpret_cast<const UInt16*>(attenuation->GetPixelStore()->GetData());
    EXPECT_EQ(65535, curve[0]);
    // Two samples are enough to catch a curve that is reversed or flat; the values between them
    // are not checked.
    EXPECT_GT(curve[100], curve[200]);
    EXPECT_EQ(kTexWrapClamp, attenuation->GetWrapMode());

    // Dither patterns cover 0 to 16 texels, 8 skipped; 2D rows and 3D slices hold the same bytes.
    const int expectedCounts[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    const UInt8* dither = Pixels("OrvexDitherMask2D");
    const Texture3D* dither3D = FindBuiltinTexture3D("OrvexDitherMask3D");
    ASSERT_NE(nullptr, dither3D);
    for (int pattern = 0; pattern < 16; ++pattern)
    {
        // Counts the texels at 255 in one pattern. Pattern 8 occupies bytes 128 to 143 and has 9
        // set, because the count 8 is left out; from there on the count is the pattern number plus
        // one.
        int set = 0;
        for (int j = 0; j < 16; ++j)
            set += dither[pattern * 16 + j] == 255 ? 1 : 0;
        EXPECT_EQ(expectedCounts[pattern], set) << "pattern " << pattern;
    }
    // Both layouts take 256 bytes, 4 x 64 and 4 x 4 x 16. Pattern k starts at byte 16k, which is
    // row 4k of the 2D texture and the start of slice k of the volume.
    EXPECT_EQ(0, std::memcmp(dither, dither3D->GetPixels(), 256));
    // Linear filtering would mix texels of neighbouring patterns and give values between 0 and
    // 255.
    EXPECT_EQ(kTexFilterNearest, FindBuiltinTexture2D("OrvexDitherMask2D")->GetFilterMode());

    // Plain colours and ramps.
    const UInt8* ramp = Pixels("OrvexGrayscaleRamp");
    // A row is 256 texels of 4 bytes, so the second starts at byte 1024 and must equal the first:
    // the ramp varies along x only.
    EXPECT_EQ(0, std::memcmp(ramp, ramp + 256 * 4, 256 * 4));
    // Byte 803, the fourth channel of texel 200: the ramp is in this channel too, with the value
    // equal to x.
    EXPECT_EQ(200, ramp[200 * 4 + 3]);
    EXPECT_EQ(128, Pixels("OrvexDefault2D")[5]);
    EXPECT_EQ(0, Pixels("OrvexBlack")[3]);
    EXPECT_EQ(255, Pixels("OrvexRed")[0]);
    EXPECT_EQ(0, Pixels("OrvexRed")[3]);
    EXPECT_LT(1, FindBuiltinTexture2D("OrvexRed")->MipLevelCount());
    // A flat normal (0, 0, 1) is stored as n * 0.5 + 0.5 scaled to 255: 0 gives 127.5, held as
    // 127, and 1 gives 255.
    EXPECT_EQ(127, Pixels("OrvexNormalMap")[0]);
    EXPECT_EQ(255, Pixels("OrvexNormalMap")[2]);
    const Cubemap* defaultCube = FindBuiltinCubemap("OrvexDefaultCube");
    ASSERT_NE(nullptr, defaultCube);
    // Byte 20 belongs to the last face only if a face is a single texel of 4 bytes.
    EXPECT_EQ(128, defaultCube->GetPixelStore()->GetData()[4 * 5]); // face 5
    EXPECT_EQ(kTexWrapClamp, GetBlackCubeTexture()->GetWrapMode());
    // The random rotations are the same in every run: every texel a unit rotation.
    const UInt8* rotation = Pixels("OrvexRandomRotation");
    // A 2D rotation matrix has the cosine at both ends of its diagonal, so the first and fourth
    // bytes of a texel must agree.
    for (int texel = 0; texel < 256; ++texel)
        EXPECT_EQ(rotation[texel * 4], rotation[texel * 4 + 3]);
}

TEST_F(BuiltinTextures, DefaultsAndDeviceBindingsNameTheBuiltIns)
{
    ASSERT_EQ(0, InitializeBuiltinTextures());
    // The total over all three kinds of upload; the repeated call below must leave it unchanged.
    const int uploads = int(device.uploads2D.size() + device.uploadsCube.size() + device.uploads3D.size());
    EXPECT_NE(0, InitializeBuiltinTextures());
    EXPECT_EQ(uploads, int(device.uploads2D.size() + device.uploadsCube.size() + device.uploads3D.size()));

    const TextureID default2D = FindBuiltinTexture2D("OrvexDefault2D")->GetTextureID();
    EXPECT_EQ(default2D, GetDefaultTextureIDForDimension(kTexDim2D));
    EXPECT_EQ(FindBuiltinTexture3D("OrvexDefault3D")->GetTextureID(), GetDefaultTextureIDForDimension(kTexDim3D));
    EXPECT_EQ(FindBuiltinCubemap("OrvexDefaultCube")->GetTextureID(), GetDefaultTextureIDForDimension(kTexDimCube));
    EXPECT_EQ(default2D, GetDefaultTextureIDForDimension(kTexDimAny));
    // The two lookups differ for kTexDimAny: the ID lookup falls back to the 2D default, while the
    // environment record stays without a texture.
    EXPECT_EQ(0, GetDefaultTexEnvForDimension(kTexDimAny).textureID);
    EXPECT_EQ(default2D, GetDefaultTexEnvForDimension(kTexDim2D).textureID);
    EXPECT_EQ(kTexDim2D, GetDefaultTexEnvForDimension(kTexDim2D).boundDimension);

    // A property bound to nothing falls to the default record; bindings with texture 0 to the
    // default texture of their dimension.
    PropertySource source = {-1, kPropertySourceNoName};
    EXPECT_EQ(default2D, GetShaderTextureProperty(FastPropertyName("_Unbound").GetID(), kTexDim2D, nullptr, nullptr,
                                                  nullptr, source)
                             ->textureID);
    TexturePropertyRecord unbound = {0, kTexDimCube, kTexDimAny, -1, -1, -1, -1};
    // Texture ID 0 counts as nothing bound, and the record's own dimension, cube, then selects the
    // replacement.
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDimCube), MakeTextureBinding(unbound, 7, 2).textureID);

    // Slot names are the shaders' names and differ from the object names: "bump" holds
    // OrvexNormalMap, for example, and one texture may fill several slots.
    EXPECT_EQ(GetWhiteTexture()->GetTextureID(), DeviceSlot("white").textureID);
    EXPECT_EQ(FindBuiltinTexture2D("OrvexGrey")->GetTextureID(), DeviceSlot("grey").textureID);
    EXPECT_EQ(FindBuiltinTexture2D("OrvexNormalMap")->GetTextureID(), DeviceSlot("bump").textureID);
    EXPECT_EQ(GetBlackCubeTextureID(), DeviceSlot("orvex_SpecCube0").textureID);
    EXPECT_EQ(kTexDimCube, DeviceSlot("blackCube").assignedDimension);
    EXPECT_EQ(GetBlackTextureID(), DeviceSlot("orvex_Lightmap").textureID);
    EXPECT_EQ(kTexDim3D, DeviceSlot("_DitherMaskLOD").assignedDimension);
    // This slot gets no default, unlike orvex_SpecCube0.
    EXPECT_EQ(0, DeviceSlot("orvex_SpecCube1").textureID);
}

TEST_F(BuiltinTextures, WithoutVolumeTexturesOrSixteenBitsTheFallbacksServe)
{
    // Set before the textures are made; changing the capabilities afterwards would not alter
    // textures that already exist.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatR16] = false;
    ASSERT_EQ(0, InitializeBuiltinTextures());
    EXPECT_EQ(nullptr, FindBuiltinTexture3D("OrvexDefault3D"));
    EXPECT_EQ(nullptr, FindBuiltinTexture3D("OrvexDitherMask3D"));
    // No other dimension steps in for a missing volume default: the answer is 0.
    EXPECT_EQ(0, GetDefaultTextureIDForDimension(kTexDim3D));
    EXPECT_EQ(0, DeviceSlot("_DitherMaskLOD").textureID);
    EXPECT_EQ(0, DeviceSlot("_DitherMaskLOD").assignedDimension);
    // The 2D mask has its own slot and is bound even when the volume mask is not.
    EXPECT_NE(0, DeviceSlot("_DitherMaskLOD2D").textureID);
    const Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(nullptr, attenuation);
    EXPECT_EQ(kTexFormatAlpha8, attenuation->GetTextureFormat());
    // Full strength is now 255, since a texel has one byte instead of two.
    EXPECT_EQ(255, attenuation->GetPixelStore()->GetData()[0]);
    EXPECT_EQ(kTexFormatAlpha8, FindBuiltinTexture2D("OrvexNHxRoughness")->GetTextureFormat());
}
