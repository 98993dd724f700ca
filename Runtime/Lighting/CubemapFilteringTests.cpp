// The cubemap filters that reflection probes use, drawn on the OpenGL ES device (Mesa, headless) with
// the engine's own hidden shaders and read back face by face and level by level. Skipped, saying
// why, where no EGL display can be opened.
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CubemapFiltering.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace CubemapFilteringTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

const int kSize = 8;
using RGBA = std::array<int, 4>;

class CubemapFiltering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        // The filter shaders under the instance IDs of their built-in resources, as the player finds
        // them.
        for (const char* name : {"Internal-CubeBlend.shader", "Internal-CubeBlur.shader", "Internal-CubeCopy.shader"})
        {
            const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), name);
            ASSERT_NE(0, id) << name;
            Shader* shader = Track(LoadPackedShaderSource(ReadProjectShaderSource(name), id));
            ASSERT_TRUE(shader != nullptr && shader->IsSupported()) << name;
        }
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            ReleaseCubemapFilterMaterials();
        }
        MaterialDeviceTest::TearDown();
    }

    // A mipmapped cube render texture of kSize whose levels are filled by hand.
    RenderTexture* NewCube()
    {
        auto* cube = static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        cube->InitializeDefaults();
        cube->SetWidth(kSize);
        cube->SetHeight(kSize);
        cube->SetDimension(kTexDimCube);
        cube->SetDepthFormat(0);
        cube->SetMipMap(true);
        cube->SetGenerateMips(false);
        cube->PostLoad(kPostLoadCreatedFromCode);
        EXPECT_TRUE(cube->Create());
        EXPECT_TRUE(cube->GetMipMap()) << "the device has no mipmapped cube render textures";
        return Track(cube);
    }

    void Fill(RenderTexture& cube, int level, int face, const RGBA& c)
    {
        ASSERT_TRUE(RenderTexture::BindTarget(&cube, level, face));
        Device().Clear(kGfxClearColor, ColorRGBA(c[0] / 255.0F, c[1] / 255.0F, c[2] / 255.0F, c[3] / 255.0F), 1.0F, 0);
    }

    // Every level of every face filled with the face's colour.
    void FillAllLevels(RenderTexture& cube, const std::array<RGBA, 6>& faces)
    {
        for (int level = 0; (kSize >> level) >= 1; ++level)
            for (int face = 0; face < 6; ++face)
                Fill(cube, level, face, faces[size_t(face)]);
    }

    std::vector<UInt8> Read(RenderTexture& cube, int level, int face)
    {
        const int size = kSize >> level;
        std::vector<UInt8> pixels(size_t(size) * size * 4);
        EXPECT_TRUE(RenderTexture::BindTarget(&cube, level, face));
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    // Every pixel of the face's level within 3 of the colour.
    ::testing::AssertionResult IsUniform(RenderTexture& cube, int level, int face, const RGBA& c)
    {
        const std::vector<UInt8> pixels = Read(cube, level, face);
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (size_t k = 0; k < 4; ++k)
                if (std::abs(int(pixels[i + k]) - c[k]) > 3)
                {
                    return ::testing::AssertionFailure()
                           << "level " << level << " face " << face << " pixel " << i / 4 << " channel " << k << " is "
                           << int(pixels[i + k]) << ", expected " << c[k];
                }
        return ::testing::AssertionSuccess();
    }

    // Level 0 of the source lit from +X only; the levels below it hold colours that the blur must
    // overwrite before it reads them (blue in the source, green in the scratch cube).
    void FillLit(RenderTexture& source, RenderTexture& scratch)
    {
        for (int level = 0; (kSize >> level) >= 1; ++level)
        {
            for (int face = 0; face < 6; ++face)
            {
                Fill(source, level, face, level > 0 ? RGBA{0, 0, 255, 255} : kLit[size_t(face)]);
                Fill(scratch, level, face, {0, 255, 0, 255});
            }
        }
    }

    static constexpr RGBA kWhite = {255, 255, 255, 255};
    static constexpr RGBA kBlack = {0, 0, 0, 255};
    static constexpr std::array<RGBA, 6> kLit = {kWhite, kBlack, kBlack, kBlack, kBlack, kBlack};

    static constexpr const char* kDirectionShader =
        "Shader \"Hidden/CubeBlend\" {\n"
        "SubShader {\n"
        "  Pass {\n"
        "    Cull Off ZTest Always ZWrite Off\n"
        "    Program \"vp\" { SubProgram \"gles3\" { \"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
        "in highp vec3 in_TEXCOORD0;\nuniform highp mat4 glstate_matrix_mvp;\nout highp vec3 direction;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; direction = in_TEXCOORD0; }\n"
        "#endif\n#ifdef FRAGMENT\nin highp vec3 direction;\nout highp vec4 fragColor;\n"
        "void main() { fragColor = vec4(direction * 0.5 + 0.5, 1.0); }\n#endif\n\" } }\n"
        "    Program \"fp\" { SubProgram \"gles3\" { \"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
        "in highp vec3 in_TEXCOORD0;\nuniform highp mat4 glstate_matrix_mvp;\nout highp vec3 direction;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; direction = in_TEXCOORD0; }\n"
        "#endif\n#ifdef FRAGMENT\nin highp vec3 direction;\nout highp vec4 fragColor;\n"
        "void main() { fragColor = vec4(direction * 0.5 + 0.5, 1.0); }\n#endif\n\" } }\n"
        "  }\n"
        "}\n"
        "Fallback Off\n"
        "}\n";

    static int Red(const std::vector<UInt8>& pixels) { return pixels[0]; }
};

const std::array<RGBA, 6> kFacesA = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}}};
// Middle values, so that a blend outside [0, 1] would not saturate to the expected colour.
const std::array<RGBA, 6> kFacesB = {{{64, 64, 64, 255},
                                      {192, 192, 192, 255},
                                      {64, 128, 192, 128},
                                      {0, 64, 0, 255},
                                      {255, 255, 255, 255},
                                      {128, 0, 64, 255}}};

TEST_F(CubemapFiltering, BlendWritesEveryFaceAndLevelWithTheClampedBlend)
{
    RenderTexture* a = NewCube();
    RenderTexture* b = NewCube();
    RenderTexture* destination = NewCube();
    FillAllLevels(*a, kFacesA);
    FillAllLevels(*b, kFacesB);
    // Each level of a differs from the others, so a level read from the wrong one shows.
    for (int face = 0; face < 6; ++face)
        Fill(*a, 2, face, {128, 128, 128, 255});

    const struct
    {
        float blend;
        float expectedWeightOfB;
    } kCases[] = {{0.25F, 0.25F}, {1.7F, 1.0F}, {-0.5F, 0.0F}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("blend " + std::to_string(c.blend));
        ASSERT_TRUE(BlendCubemaps(a, b, c.blend, destination));
        for (int level = 0; (kSize >> level) >= 1; ++level)
        {
            for (int face = 0; face < 6; ++face)
            {
                const RGBA& fromA = level == 2 ? RGBA{128, 128, 128, 255} : kFacesA[size_t(face)];
                RGBA expected;
                for (size_t k = 0; k < 4; ++k)
                    expected[k] = int(fromA[k] + (kFacesB[size_t(face)][k] - fromA[k]) * c.expectedWeightOfB + 0.5F);
                EXPECT_TRUE(IsUniform(*destination, level, face, expected));
            }
        }
    }
}

// Each face's quad carries the face's corner directions: a shader that paints the interpolated
// direction, standing in for the blend shader, shows which corner went where.
TEST_F(CubemapFiltering, FacesAreDrawnWithTheirCornerDirections)
{
    const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-CubeBlend.shader");
    DestroySingleObject(GetBuiltinResource<Shader>("Internal-CubeBlend.shader"));
    Shader* painter = Track(LoadPackedShaderSource(kDirectionShader, id));
    ASSERT_TRUE(painter != nullptr && painter->IsSupported());
    RenderTexture* destination = NewCube();
    ASSERT_TRUE(BlendCubemaps(destination, destination, 0.0F, destination));

    // The corner pixels of a face: (0, 0) is A, (1, 0) B, (1, 1) C and (0, 1) D, the read-back rows
    // running from the bottom.
    const int corners[4][2] = {{0, 0}, {kSize - 1, 0}, {kSize - 1, kSize - 1}, {0, kSize - 1}};
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<UInt8> pixels = Read(*destination, 0, face);
        for (int corner = 0; corner < 4; ++corner)
        {
            const UInt8* pixel = &pixels[(size_t(corners[corner][1]) * kSize + size_t(corners[corner][0])) * 4];
            const float* direction = CubeFaceCornerDirections(face)[corner];
            for (int k = 0; k < 3; ++k)
            {
                // Half a texel in from the corner: 7/8 of the way to the corner direction across the
                // face; the face's own axis is the same at every corner.
                const float* opposite = CubeFaceCornerDirections(face)[(corner + 2) % 4];
                const float across = direction[k] == opposite[k] ? 1.0F : float(kSize - 1) / float(kSize);
                const float expected = (direction[k] * across * 0.5F + 0.5F) * 255.0F;
                EXPECT_NEAR(expected, float(pixel[k]), 3.0F) << "face " << face << " corner "
                                                             << "ABCD"[corner] << " channel " << k;
            }
        }
    }
}

TEST_F(CubemapFiltering, MissingCubesOrShadersAreRefused)
{
    RenderTexture* cube = NewCube();
    EXPECT_EQ(-1, BlurCubemap(nullptr, cube, false, 0x3F, 1, -1, true));
    EXPECT_EQ(-1, BlurCubemap(cube, nullptr, false, 0x3F, 1, -1, true));
    // Without the shaders the filters are off. The built-in lookup says so in the log (once a
    // process for the missing resource file), which is not what this test is about.
    LogCapture log;
    log.AllowAnyErrors();
    for (const char* name : {"Internal-CubeBlend.shader", "Internal-CubeBlur.shader", "Internal-CubeCopy.shader"})
        DestroySingleObject(GetBuiltinResource<Shader>(name));
    ReleaseCubemapFilterMaterials();
    EXPECT_FALSE(BlendCubemaps(cube, cube, 0.5F, cube));
    EXPECT_EQ(-1, BlurCubemap(cube, NewCube(), false, 0x3F, 1, -1, true));
}

// A cube lit from +X only: the blur spreads the light to the neighbouring faces at the small levels,
// the roughness chain lands in the source, and the status says when the chain is complete.
TEST_F(CubemapFiltering, BlurBuildsTheRoughnessChainInTheSource)
{
    const std::array<RGBA, 6>& lit = kLit;
    RenderTexture* source = NewCube();
    RenderTexture* scratch = NewCube();
    FillLit(*source, *scratch);

    ASSERT_EQ(1, BlurCubemap(source, scratch, false, 0x3F, 1, -1, true));
    EXPECT_EQ(kTexFilterTrilinear, source->GetFilterMode());
    EXPECT_EQ(kTexFilterTrilinear, scratch->GetFilterMode());
    // Level 0 is left alone; the sharp levels still sample the unblurred top level.
    EXPECT_TRUE(IsUniform(*source, 0, 0, lit[0]));
    EXPECT_TRUE(IsUniform(*source, 0, 1, lit[1]));
    EXPECT_TRUE(IsUniform(*source, 1, 0, lit[0]));
    // The one-pixel level is the blurriest: the lit face dims, its neighbours catch light, and the
    // opposite face stays darker than the neighbours.
    const int last = 3;
    // Grey everywhere: no level was read before the chain wrote it.
    for (int level = 1; level <= last; ++level)
    {
        for (int face = 0; face < 6; ++face)
        {
            const std::vector<UInt8> pixels = Read(*source, level, face);
            EXPECT_NEAR(pixels[0], pixels[1], 3) << "level " << level << " face " << face;
            EXPECT_NEAR(pixels[0], pixels[2], 3) << "level " << level << " face " << face;
        }
    }
    const int litFace = Red(Read(*source, last, 0));
    const int opposite = Red(Read(*source, last, 1));
    const int neighbour = Red(Read(*source, last, 2));
    EXPECT_LT(litFace, 250);
    EXPECT_GT(litFace, neighbour);
    EXPECT_GT(neighbour, 5);
    EXPECT_GE(neighbour, opposite);

    // The same chain spread over calls: levels 1 and 2 first (not complete), then the rest.
    RenderTexture* spreadSource = NewCube();
    RenderTexture* spreadScratch = NewCube();
    FillLit(*spreadSource, *spreadScratch);
    EXPECT_EQ(0, BlurCubemap(spreadSource, spreadScratch, false, 0x3F, 1, 2, false));
    EXPECT_EQ(kTexFilterNearest, spreadSource->GetFilterMode());
    EXPECT_EQ(1, BlurCubemap(spreadSource, spreadScratch, false, 0x3F, 3, -1, true));
    for (int level = 0; level <= last; ++level)
    {
        for (int face = 0; face < 6; ++face)
        {
            SCOPED_TRACE("level " + std::to_string(level) + " face " + std::to_string(face));
            EXPECT_EQ(Read(*source, level, face), Read(*spreadSource, level, face));
        }
    }
}

TEST_F(CubemapFiltering, BlurStatusFollowsTheFaceMask)
{
    const struct
    {
        UInt32 mask;
        bool copyBack;
        int status;
        int sourceFilter;
        int scratchFilter;
    } kCases[] = {
        // Nothing drawn: both stay point-filtered, except that the copy-back step makes the scratch
        // cube trilinear.
        {0x00, true, 0, kTexFilterNearest, kTexFilterTrilinear},
        {0x00, false, 0, kTexFilterNearest, kTexFilterNearest},
        // Without face 5 the chain is not complete yet.
        {0x1F, true, 0, kTexFilterNearest, kTexFilterTrilinear},
        {0x20, true, 1, kTexFilterTrilinear, kTexFilterTrilinear},
        {0x3F, false, 1, kTexFilterTrilinear, kTexFilterNearest},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + (c.copyBack ? " with copy-back" : ""));
        RenderTexture* source = NewCube();
        RenderTexture* scratch = NewCube();
        FillAllLevels(*source, kFacesA);
        FillAllLevels(*scratch, kFacesB);
        EXPECT_EQ(c.status, BlurCubemap(source, scratch, false, c.mask, 1, -1, c.copyBack));
        EXPECT_EQ(c.sourceFilter, source->GetFilterMode());
        EXPECT_EQ(c.scratchFilter, scratch->GetFilterMode());
        // Unmasked faces are never drawn into.
        for (int face = 0; face < 6; ++face)
        {
            if ((c.mask & (1U << face)) == 0)
            {
                EXPECT_TRUE(IsUniform(*source, 1, face, kFacesA[size_t(face)])) << face;
            }
        }
    }
}

TEST(CubeRoughnessSampleLevel, FollowsTheRoughnessCurve)
{
    // n = 8: v = (m / 6)^1.9 x 16.
    EXPECT_NEAR(0.5317F - 2.0F, CubeRoughnessSampleLevel(8, 1), 1e-3F);
    EXPECT_NEAR(-1.0F + (1.9842F - 1.0F), CubeRoughnessSampleLevel(8, 2), 1e-3F);
    EXPECT_EQ(7.0F, CubeRoughnessSampleLevel(8, 3));
    // n = 512, m = 5: v = (5/6)^1.9 x 1024 = 724.2, k stops at 7: 7 + (724.2 - 256) / 256.
    EXPECT_NEAR(7.0F + (724.195F - 256.0F) / 256.0F, CubeRoughnessSampleLevel(512, 5), 2e-3F);
    // n = 64, m = 3: v = 0.5^1.9 x 128 = 34.3, k = 4: 4 + (34.3 - 32) / 32.
    EXPECT_NEAR(4.0F + (34.30F - 32.0F) / 32.0F, CubeRoughnessSampleLevel(64, 3), 2e-3F);
}
} // namespace CubemapFilteringTests
