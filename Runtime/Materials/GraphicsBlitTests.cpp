// Blits on the OpenGL ES device (Mesa, headless): a two-pass material draws a small texture into a
// render texture, which is read back. Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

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
} // namespace GraphicsBlitTestsDetail
using GraphicsBlitTestsDetail::GraphicsBlit;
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
