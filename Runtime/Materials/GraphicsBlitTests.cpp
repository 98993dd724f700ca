// Blits on the OpenGL ES device (Mesa, headless): a two-pass material draws a small texture into a
// render texture, which is read back. Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace GraphicsBlitTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

constexpr int kSize = 4;

// Pass 0 adds the source's red, pass 1 its green; both add onto the target, so the image tells
// which passes ran and where each texel landed.
std::string PassShader(const char* output)
{
    return std::string(R"("#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { lowp vec4 t = texture(_MainTex, uv); fragColor = )") +
           output + R"(; }
#endif
")";
}

std::string TwoPassShader()
{
    std::string text = R"(Shader "Test/TwoPassBlit" {
Properties { _MainTex ("Texture", 2D) = "white" {} }
SubShader {
    ZTest Always
    ZWrite Off
    Cull Off
    Blend One One
)";
    for (const char* output : {"vec4(t.r, 0.0, 0.0, 0.0)", "vec4(0.0, t.g, 0.0, 0.0)"})
    {
        const std::string program = PassShader(output);
        text += "    Pass {\n        Program \"vp\" { SubProgram \"gles3\" { " + program +
                " } }\n        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n";
    }
    return text + "}\n}\n";
}

class GraphicsBlit : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped())
            return;
        m_Material = Track(Orvex::Material::NewForShader(LoadShader(TwoPassShader()), 0));
        m_Material->SetName("two passes");
        ASSERT_EQ(2, m_Material->CountPasses());
        m_Source = Track(
            static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Source->InitializeDefaults();
        m_Source->Reinitialize(kSize, kSize, kTexFormatRGBA32, 0, 1, 1, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                m_Source->SetPixel(0, x, y, ColorRGBAf(float(x * 60) / 255.0F, float(y * 60) / 255.0F, 0.0F, 1.0F));
        m_Source->SetFilterMode(kTexFilterNearest);
        m_Source->Apply(false, false);
        m_Target = Track(static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Target->InitializeDefaults();
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->PostLoad(kPostLoadCreatedFromCode);
    }

    void TearDown() override
    {
        if (!IsSkipped())
            RenderTexture::BindTarget(nullptr);
        MaterialDeviceTest::TearDown();
    }

    bool IsSkipped() const { return ::testing::Test::IsSkipped(); }

    void ClearTarget()
    {
        ASSERT_TRUE(RenderTexture::BindTarget(m_Target));
        GetGfxDevice()->Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    }

    // The target's pixels, bottom row first.
    std::vector<UInt8> ReadTarget()
    {
        RenderTexture::BindTarget(m_Target);
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    // Black, plus the source's red and green where asked.
    static std::vector<UInt8> Expected(bool red, bool green)
    {
        std::vector<UInt8> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                pixels.insert(pixels.end(), {UInt8(red ? x * 60 : 0), UInt8(green ? y * 60 : 0), 0, 255});
        return pixels;
    }

    Orvex::Material* m_Material = nullptr;
    Texture2D* m_Source = nullptr;
    RenderTexture* m_Target = nullptr;
};
// The player's device: OpenGL ES 2.0, where the project's shaders draw through their GLSL ES 1.00
// programs.
class GraphicsBlitOnOpenGLES2 : public MaterialDeviceTest
{
protected:
    int RenderingAPI() const override { return 2; }
};
} // namespace GraphicsBlitTestsDetail
using GraphicsBlitTestsDetail::GraphicsBlit;
using GraphicsBlitTestsDetail::GraphicsBlitOnOpenGLES2;
using GraphicsBlitTestsDetail::kSize;

TEST_F(GraphicsBlit, PassesDrawTheSourceTexelForTexelAndBadPassesLogAndDrawNothing)
{
    struct Case
    {
        int pass;
        bool red, green;
        const char* error; // null: drawn without a message
    } const cases[] = {
        {-1, true, true, nullptr},
        {0, true, false, nullptr},
        {1, false, true, nullptr},
        {2, false, false, "Invalid pass number (2) for Graphics.Blit. Material=two passes, npasses=2"},
        {-2, false, false, "Invalid pass number (-2) for Graphics.Blit. Material=two passes, npasses=2"},
    };
    const int mainTex = FastPropertyName::AssignID("_MainTex");
    for (const Case& c : cases)
    {
        const std::string name = "blit-pass" + std::to_string(c.pass);
        ClearTarget();
        // Drawn from the back buffer: the blit binds its destination itself.
        RenderTexture::BindTarget(nullptr);
        LogCapture log;
        if (c.error != nullptr)
            log.ExpectError(c.error);
        EXPECT_TRUE(Graphics::Blit(m_Source, m_Target, *m_Material, c.pass, true)) << name;
        EXPECT_EQ(m_Target, RenderTexture::GetCurrentTarget()) << name;
        EXPECT_TRUE(ImagesMatch(ReadTarget(), Expected(c.red, c.green), kSize, kSize, ImageTolerance{1, 0.0}, name));
        // The source is lent to the material for the draw only.
        EXPECT_EQ(nullptr, m_Material->GetTexture(mainTex)) << name;
    }
}

TEST_F(GraphicsBlit, WithoutASourceTheMaterialsOwnTextureDrawsAndWithoutSetTargetTheBoundTargetIsKept)
{
    // No source: the material keeps and draws the texture it holds.
    const int mainTex = FastPropertyName::AssignID("_MainTex");
    m_Material->SetTexture(mainTex, m_Source);
    ClearTarget();
    EXPECT_TRUE(Graphics::Blit(nullptr, m_Target, *m_Material, 0, true));
    EXPECT_TRUE(
        ImagesMatch(ReadTarget(), Expected(true, false), kSize, kSize, ImageTolerance{1, 0.0}, "blit-no-source"));
    EXPECT_EQ(m_Source, m_Material->GetTexture(mainTex));
    m_Material->SetTexture(mainTex, nullptr);

    // Not binding: the second pass lands in the target still bound, whatever the destination.
    ClearTarget();
    EXPECT_TRUE(Graphics::Blit(m_Source, nullptr, *m_Material, 1, false));
    EXPECT_EQ(m_Target, RenderTexture::GetCurrentTarget());
    EXPECT_TRUE(
        ImagesMatch(ReadTarget(), Expected(false, true), kSize, kSize, ImageTolerance{1, 0.0}, "blit-bound-target"));
}

// A source whose texel height is negative (a render texture stored upside down, as on devices
// without OpenGL's texture coordinates) is read with its rows the other way round: the same render
// texture blitted with either sign gives pictures that mirror each other top to bottom.
TEST_F(GraphicsBlit, ASourceWithANegativeTexelHeightIsReadUpsideDown)
{
    RenderTexture* stored = Track(
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    stored->InitializeDefaults();
    stored->SetWidth(kSize);
    stored->SetHeight(kSize);
    stored->PostLoad(kPostLoadCreatedFromCode);
    ASSERT_TRUE(RenderTexture::BindTarget(stored));
    GetGfxDevice()->Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    ASSERT_TRUE(Graphics::Blit(m_Source, stored, *m_Material, -1, true));
    stored->SetFilterMode(kTexFilterNearest);
    // The sign is the render texture's own record of how it is stored; only devices that flip
    // render textures change it.
    const auto setSign = [stored](bool upsideDown) {
        ScopedGraphicsCaps caps;
        GetGraphicsCaps().usesOpenGLTextureCoords = false;
        stored->FixTexelSizeSign(upsideDown ? 0 : 1);
    };
    std::vector<UInt8> pictures[2];
    for (int upsideDown = 0; upsideDown < 2; ++upsideDown)
    {
        setSign(upsideDown == 1);
        ASSERT_EQ(upsideDown == 1, stored->GetTexelSizeY() < 0.0F);
        ClearTarget();
        EXPECT_TRUE(Graphics::Blit(stored, m_Target, *m_Material, -1, true));
        pictures[upsideDown] = ReadTarget();
    }
    std::vector<UInt8> mirrored(pictures[0].size());
    for (int y = 0; y < kSize; ++y)
        std::copy_n(&pictures[0][size_t(kSize - 1 - y) * kSize * 4], kSize * 4, &mirrored[size_t(y) * kSize * 4]);
    EXPECT_NE(pictures[0], mirrored) << "the picture reads the same either way up";
    EXPECT_TRUE(ImagesMatch(pictures[1], mirrored, kSize, kSize, ImageTolerance{1, 0.0}, "blit-upside-down"));
}

// The project's copy and colour shaders draw what they stand for on the OpenGL ES 2.0 device: the
// source's texels as they are, and the material's colour, never the error shader's magenta.
TEST_F(GraphicsBlitOnOpenGLES2, TheProjectsCopyAndColourShadersDrawTheirOwnPictures)
{
    if (IsMetalDeviceTestRun())
        GTEST_SKIP() << "examines the OpenGL ES 2.0 device itself";
    ASSERT_EQ(kGfxRendererOpenGLES20, Device().GetRenderer());
    Texture2D* source =
        Track(static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    source->InitializeDefaults();
    source->Reinitialize(kSize, kSize, kTexFormatRGBA32, 0, 1, 1, 0);
    std::vector<UInt8> texels;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            source->SetPixel(0, x, y, ColorRGBAf(float(x * 60) / 255.0F, float(y * 60) / 255.0F, 0.0F, 1.0F));
            texels.insert(texels.end(), {UInt8(x * 60), UInt8(y * 60), 0, 255});
        }
    }
    source->SetFilterMode(kTexFilterNearest);
    source->Apply(false, false);
    RenderTexture* target = Track(
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    target->InitializeDefaults();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->PostLoad(kPostLoadCreatedFromCode);

    Shader* copyShader = LoadProjectShader("Internal-BlitCopy.shader");
    Shader* colourShader = LoadProjectShader("Unlit-Color.shader");
    ASSERT_TRUE(copyShader->IsSupported());
    ASSERT_TRUE(colourShader->IsSupported());
    Orvex::Material* copy = Track(Orvex::Material::NewForShader(copyShader, 0));
    Orvex::Material* colour = Track(Orvex::Material::NewForShader(colourShader, 0));
    colour->SetColor(FastPropertyName::AssignID("_Color"), ColorRGBA(0.2F, 0.4F, 0.6F, 1.0F));
    std::vector<UInt8> filled;
    for (int i = 0; i < kSize * kSize; ++i)
        filled.insert(filled.end(), {51, 102, 153, 255});

    const struct
    {
        const char* name;
        Orvex::Material* material;
        Texture* source;
        const std::vector<UInt8>& expected;
    } cases[] = {{"es2-blit-copy", copy, source, texels}, {"es2-unlit-color", colour, nullptr, filled}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(RenderTexture::BindTarget(target));
        GetGfxDevice()->Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        EXPECT_TRUE(Graphics::Blit(c.source, target, *c.material, -1, true)) << c.name;
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        EXPECT_TRUE(ImagesMatch(pixels, c.expected, kSize, kSize, ImageTolerance{1, 0.0}, c.name));
    }
    RenderTexture::BindTarget(nullptr);
}
