// Dynamic font textures on the OpenGL ES device: glyphs rendered by FreeType, packed and uploaded
// through either route (sub-rectangle uploads, or the texture's pixels applied once per request)
// are drawn from the GL texture and read back. Skipped, saying why, where no EGL display can be
// opened.
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace DynamicFontOnDeviceTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

using TextRenderingPrivate::Font;

constexpr int kSize = 256;

// The glyph texture's alpha as grey, one target pixel per texel: the scene's quads cover the lower
// three quarters of the unit square, stretched over the whole target by the world matrix.
const char* const kAlphaProgram = "#version 300 es\n"
                                  "#ifdef VERTEX\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "out highp vec2 uv;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                                  "    uv = in_POSITION0.xy * vec2(1.0, 4.0 / 3.0);\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "precision highp float;\n"
                                  "uniform sampler2D _MainTex;\n"
                                  "in highp vec2 uv;\n"
                                  "out vec4 fragColor;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    float a = texture(_MainTex, uv).a;\n"
                                  "    fragColor = vec4(a, a, a, 1.0);\n"
                                  "}\n"
                                  "#endif\n";

// Whether the test font's glyph covers the stored pixel (column, row from the top of its image).
// 'B' (10 x 12) and 'C' (4 x 4) are filled rectangles; 'A' (20 x 10) is a bar along its bottom with
// a 5-pixel square on its left end, stored on its side (10 x 20).
bool GlyphCovers(UInt16 code, int column, int row)
{
    switch (code)
    {
        case 'A': return column <= 4 || row >= 15;
        default: return true;
    }
}

class DynamicFontOnDevice : public GfxDeviceGLESTest
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectByInstanceID(*it);
        m_Objects.clear();
        GfxDeviceGLESTest::TearDown();
    }

    template<typename T>
    T& NewObject(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->InitializeDefaults();
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    Font& NewTestFont()
    {
        Font& font = NewObject<Font>("font");
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(16);
        font.GetFontNames().emplace_back("Orvex Test Sans");
        const std::vector<UInt8> bytes = ReadTestFile(TestFontPath("OrvexTestSans.ttf"));
        EXPECT_FALSE(bytes.empty());
        font.SetFontData(bytes.data(), bytes.size());
        Texture2D& texture = NewObject<Texture2D>("font texture");
        font.SetTexture(&texture);
        font.PostLoad(kPostLoadCreatedFromCode);
        texture.SetFilterMode(kTexFilterNearest);
        return font;
    }

    std::vector<SInt32> m_Objects;
};
} // namespace DynamicFontOnDeviceTestsDetail
using DynamicFontOnDeviceTestsDetail::DynamicFontOnDevice;

TEST_F(DynamicFontOnDevice, RenderedGlyphsAreInTheGLTextureWhereTheirTextureRectanglesSay)
{
    using namespace DynamicFontOnDeviceTestsDetail;
    GfxDeviceGLES& device = MakeGLESDevice();
    for (const bool onCPU : {false, true})
    {
        const char* name = onCPU ? "font-texture-cpu-route" : "font-texture-upload-route";
        SCOPED_TRACE(name);
        GetGraphicsCaps().updateDynamicFontsOnCPU = onCPU;
        Font& font = NewTestFont();
        Texture2D* texture = CastObjectTo<Texture2D>(font.GetTexture().Dereference());
        ASSERT_NE(nullptr, texture);
        const UInt16 codes[] = {'A', 'B', 'C', ' '};
        ASSERT_TRUE(font.RequestCharacters(codes, 4, 0, 1.0F, 0, nullptr));
        ASSERT_EQ(UInt32(kSize), font.GetTextureWidth());
        ASSERT_EQ(UInt32(kSize), font.GetTextureHeight());

        // Where each glyph's texture rectangle says it is, its image; everything else empty.
        std::vector<UInt8> expected(size_t(kSize) * kSize * 4, 0);
        for (size_t i = 3; i < expected.size(); i += 4)
            expected[i] = 255;
        for (UInt16 code : {UInt16('A'), UInt16('B'), UInt16('C')})
        {
            Rectf vert, uv;
            UInt8 flipped = 0;
            font.LookupCharacterInfo(code, 0, 0, vert, uv, flipped);
            EXPECT_EQ(code == 'A' ? 1 : 0, flipped) << char(code);
            const int left = int(std::lround(uv.x * kSize));
            const int top = int(std::lround((uv.y + uv.height) * kSize));
            const int width = int(std::lround(uv.width * kSize));
            const int height = int(std::lround(-uv.height * kSize));
            ASSERT_GT(width * height, 0) << char(code);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                {
                    if (!GlyphCovers(code, column, row))
                        continue;
                    UInt8* pixel = &expected[(size_t(top + row) * kSize + size_t(left + column)) * 4];
                    pixel[0] = pixel[1] = pixel[2] = 255;
                }
        }

        ColoredQuadsScene scene(device, kSize, kAlphaProgram);
        ASSERT_TRUE(scene.program->IsSupported());
        const dynamic_array<TextureParameter>& samplers = scene.output.m_Parameters->GetTextureParams();
        ASSERT_EQ(1U, samplers.size());
        scene.Bind();
        const float stretch[16] = {float(kSize), 0, 0, 0, 0, float(kSize) * 4.0F / 3.0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        scene.SetMatrices(stretch);
        const GfxTextureParam binding = {samplers[0].textureUnit, -1, texture->GPUTextureID()};
        device.SetTextures(kShaderFragment, 1, &binding);
        scene.DrawMesh();
        EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), expected, kSize, kSize, ImageTolerance{0, 0.0}, name));
    }
}
