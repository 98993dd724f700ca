/*
 * Tests sampler settings, the anisotropy and mip limits, the texture ID map and GPU sizes. The
 * fixture's device records the sampler calls and uploads it receives, and the tests compare those
 * records around a call. The limits are static state shared by all textures, so the code that
 * changes them also puts them back.
 */
#include "Runtime/TextureAssets/Texture.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

// Initialised before main, so the environment is registered by the time the tests run.
const ::testing::Environment* const s_TextureTestEnvironment = ObjectModelTestEnvironment::AddOnce();

namespace TextureTestsDetail
{
struct TextureBase : TextureTest
{
    ~TextureBase() override
    {
        // These settings outlive the fixture. The true forces the mode to be applied even if it is
        // already 1, and the second 0 below sets the mip limit without uploading textures again.
        Texture::SetAnisotropicFiltering(1, true);
        Texture::SetGlobalMipLimit(0, 0);
    }

    // The sampler calls the device received for one texture.
    std::vector<TextureRecordingDevice::SamplerParams> SamplersOf(TextureID texture) const
    {
        std::vector<TextureRecordingDevice::SamplerParams> found;
        // Matches keep the order of the calls, so back() on the result is the latest state sent
        // for that texture. It must not be used on an empty result.
        for (const auto& params : device.samplers)
            if (params.texture == texture)
                found.push_back(params);
        return found;
    }
};
} // namespace TextureTestsDetail
using TextureTestsDetail::TextureBase;

TEST(GLTextureSettings, LoadedValuesAreClampedAndAnisotropyFollowsTheFilterAndTheLimits)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 7;
    settings.m_WrapMode = -3;
    settings.m_Aniso = 99;
    // Only the filter and wrap modes are brought into range here: 7 becomes trilinear and -3
    // becomes repeat. The anisotropy of 99 stays as stored, because its limits are applied when
    // the effective value is asked for.
    settings.CheckConsistency();
    EXPECT_EQ(kTexFilterTrilinear, settings.m_FilterMode);
    EXPECT_EQ(kTexWrapRepeat, settings.m_WrapMode);
    EXPECT_EQ(99, settings.m_Aniso);

    struct Case
    {
        int filter, aniso, minimum, maximum, expected;
    };
    const Case cases[] = {
        {kTexFilterNearest, 16, 1, 16, 1},                                        // no filtering, no anisotropy
        {kTexFilterBilinear, 0, 9, 16, 1},                                        // switched off for the texture
        {kTexFilterBilinear, 1, 9, 16, 9},                                        // raised to the minimum
        {kTexFilterTrilinear, 12, 1, 16, 12}, {kTexFilterTrilinear, 12, 1, 4, 4}, // limited by the maximum
    };
    for (const Case& c : cases)
    {
        Texture::SetAnisoLimits(c.minimum, c.maximum);
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(c.expected, settings.GetEffectiveAniso()) << c.filter << " " << c.aniso;
    }
    // The last case left the maximum at 4.
    Texture::SetAnisoLimits(1, 16);

    // Bad limits are reported and kept.
    LogCapture log;
    // Both arguments are out of range, so a single call has to report two errors.
    log.ExpectError("gUserMinAniso < 1");
    log.ExpectError("gUserMaxAniso > 16");
    Texture::SetAnisoLimits(0, 17);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
    // The values 0 and 17 really were stored, so without this line they would carry over into
    // tests that run later in the process.
    Texture::SetAnisoLimits(1, 16);
}

TEST_F(TextureBase, SettersApplyTheSamplerOnlyWhenTheValueChanges)
{
    Texture2D& texture = NewTexture2D();
    // Counted after creation, so that sampler calls made while setting up the texture do not
    // matter.
    const size_t before = device.samplers.size();
    texture.SetFilterMode(kTexFilterTrilinear);
    texture.SetFilterMode(kTexFilterTrilinear);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetAnisoLevel(texture.GetAnisoLevel());
    // Four setter calls add two sampler calls: the first trilinear and the clamp. The repeated
    // filter and the anisotropy level set to its own value add none. The last call carries both
    // new values, as a sampler call sends the settings together.
    ASSERT_EQ(before + 2, device.samplers.size());
    EXPECT_EQ(kTexFilterTrilinear, device.samplers.back().filter);
    EXPECT_EQ(kTexWrapClamp, device.samplers.back().wrap);
}

TEST_F(TextureBase, TheAnisotropicQualitySettingReachesEveryTexture)
{
    Texture2D& filtered = NewTexture2D("filtered");
    Texture2D& off = NewTexture2D("off");
    // Writing the field directly bypasses SetAnisoLevel, so it is the quality change below that
    // sends this value to the device.
    off.GetSettingsForWriting().m_Aniso = 0;
    Texture::SetAnisotropicFiltering(2);
    // Mode 2 raises the texture with default settings to 9, while a stored 0 still gives 1, the
    // same rule as the switched-off case in the settings test.
    EXPECT_EQ(9, SamplersOf(filtered.GetTextureID()).back().aniso);
    EXPECT_EQ(1, SamplersOf(off.GetTextureID()).back().aniso);

    // The same mode again does nothing unless forced; mode 0 turns it off everywhere.
    const size_t count = device.samplers.size();
    Texture::SetAnisotropicFiltering(2);
    // The total over all textures is compared, so a call for either one would show.
    EXPECT_EQ(count, device.samplers.size());
    Texture::SetAnisotropicFiltering(0);
    EXPECT_EQ(1, SamplersOf(filtered.GetTextureID()).back().aniso);
}

TEST_F(TextureBase, TheGlobalMipLimitReuploadsEveryTextureOnlyWhenItChanges)
{
    Texture2D& a = NewTexture2D("a");
    Texture2D& b = NewTexture2D("b");
    // Different sizes let the widths checked at the end tell the two textures apart.
    ASSERT_TRUE(a.Reinitialize(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    ASSERT_TRUE(b.Reinitialize(32, 32, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    a.Apply(false, false);
    b.Apply(false, false);
    device.uploads2D.clear();

    Texture::SetGlobalMipLimit(0, 1); // unchanged: nothing
    EXPECT_TRUE(device.uploads2D.empty());
    Texture::SetGlobalMipLimit(1, 0); // later uploads only
    EXPECT_TRUE(device.uploads2D.empty());
    Texture::SetGlobalMipLimit(2, 1);
    ASSERT_EQ(2u, device.uploads2D.size());
    for (const auto& upload : device.uploads2D)
    {
        // Dropped first, then created anew without the two top levels.
        EXPECT_EQ(2u, upload.flags & 2u);
        // A limit of 2 halves the width twice: 64 becomes 16 and 32 becomes 8.
        EXPECT_EQ(upload.texture == a.GetTextureID() ? 16 : 8, upload.width);
    }
}

TEST_F(TextureBase, TheIdMapKeepsTheFirstOwnerOfAnId)
{
    Texture2D& first = NewTexture2D("first");
    Texture2D& second = NewTexture2D("second");
    RegisterTextureIdMapping(12345, &first);
    // Registering a taken ID changes nothing, so the lookup still finds the first texture. No
    // second entry waits behind it either: one removal empties the ID and the next returns false.
    RegisterTextureIdMapping(12345, &second);
    EXPECT_EQ(&first, FindTextureByID(12345));
    EXPECT_TRUE(UnregisterTextureIdMapping(12345));
    EXPECT_FALSE(UnregisterTextureIdMapping(12345));
    EXPECT_EQ(nullptr, FindTextureByID(12345));

    // Uploads register the texture; destruction takes it out again.
    ASSERT_TRUE(first.Reinitialize(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    first.Apply(false, false);
    const TextureID id = first.GetTextureID();
    EXPECT_EQ(&first, FindTextureByID(id));
}

TEST_F(TextureBase, GpuSizesFollowTheDevicesNonPowerOfTwoSupport)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        int npot;
        bool excludesCompressed;
        int size;
        bool mips;
        TextureFormat format;
        int expected;
    };
    // With support 2 a size of 100 stays, with 1 it stays only without mips, and with 0 it goes up
    // to 128. Compressed sizes are also rounded up to blocks of four, so 30 becomes 32. At support
    // 1 a DXT1 size of 12 is three whole blocks and stays, unless compressed formats are excluded,
    // which makes it 16.
    const Case cases[] = {
        {2, false, 100, true, kTexFormatRGBA32, 100},
        {1, false, 100, true, kTexFormatRGBA32, 128},
        {1, false, 100, false, kTexFormatRGBA32, 100},
        {0, false, 100, false, kTexFormatRGBA32, 128},
        {2, false, 30, false, kTexFormatDXT1, 32}, // whole blocks
        {2, false, 6, false, kTexFormatDXT5, 8},
        {1, true, 12, false, kTexFormatDXT1, 16}, // restricted support without compressed formats
        {1, false, 12, false, kTexFormatDXT1, 12},
        {0, false, 64, true, kTexFormatRGB24, 64},
    };
    for (const Case& c : cases)
    {
        // The size function takes no capabilities as arguments and reads these globals, so each
        // case sets both and does not depend on the case before it.
        caps.npotSupport = c.npot;
        caps.npotRestrictedExcludesCompressed = c.excludesCompressed;
        EXPECT_EQ(c.expected, ComputeGLTextureSize(c.size, c.mips, c.format))
            << c.npot << " " << c.size << " " << c.format;
    }
}
