// Dynamic font textures on the OpenGL ES device: glyphs rendered by FreeType, packed and uploaded
// through either route (sub-rectangle uploads, or the texture's pixels applied once per request)
// are drawn from the GL texture and read back, and so is a cached text's mesh. Skipped, saying why, where no EGL
// display can be opened.
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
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

namespace DynamicFontOnDeviceTestsDetail
{
// A cached text's mesh as drawn: the glyph texture's alpha through the mesh's texture coordinates,
// times its vertex colour.
const char* const kTextProgram = "#version 300 es\n"
                                 "#ifdef VERTEX\n"
                                 "in highp vec4 in_POSITION0;\n"
                                 "in lowp vec4 in_COLOR0;\n"
                                 "in highp vec2 in_TEXCOORD0;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "out highp vec2 uv;\n"
                                 "out lowp vec4 tint;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                                 "    uv = in_TEXCOORD0;\n"
                                 "    tint = in_COLOR0;\n"
                                 "}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "precision highp float;\n"
                                 "uniform sampler2D _MainTex;\n"
                                 "in highp vec2 uv;\n"
                                 "in lowp vec4 tint;\n"
                                 "out vec4 fragColor;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    float a = texture(_MainTex, uv).a;\n"
                                 "    fragColor = vec4(tint.rgb * a, 1.0);\n"
                                 "}\n"
                                 "#endif\n";

// Whether the upright glyph covers the pixel (column, row from its top): 'A' is a 5-pixel square on
// the left above a bar 20 wide and 5 high; 'B' and 'C' are filled.
bool UprightGlyphCovers(UInt16 code, int column, int row)
{
    return code != 'A' || row >= 5 || column <= 4;
}
} // namespace DynamicFontOnDeviceTestsDetail

TEST_F(DynamicFontOnDevice, CachedTextDrawsItsGlyphsUprightWhereTheLayoutPlacesThem)
{
    using namespace DynamicFontOnDeviceTestsDetail;
    constexpr int kTarget = 64;
    constexpr int kMargin = 8;
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    GetGraphicsCaps().updateDynamicFontsOnCPU = false;
    Font& font = NewTestFont();
    font.SetLineSpacing(18.0F);
    font.SetAscent(15.0F);
    Texture2D* texture = CastObjectTo<Texture2D>(font.GetTexture().Dereference());
    ASSERT_NE(nullptr, texture);

    // "A B" then "C" on a second line, red and white ('A' lies on its side in the texture).
    const UTF16String text("<color=#F00>A</color> B\nC");
    GeneratedText* laidOut =
        GetGeneratedText(text, &font, 0, 0, 0.0F, 4.0F, 1.0F, true, true, ColorRGBA32(255, 255, 255, 255), 1.0F, 0, 0);
    ASSERT_NE(nullptr, laidOut);
    Mesh* mesh = laidOut->m_Mesh;
    ASSERT_NE(nullptr, mesh);
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->GetVertices(positions.data());

    // Expected: each glyph's upright image inside its quad, in its colour, the rest of the quad black,
    // and the clear colour around. Layout y runs down from the top of the target, 8 pixels in; the
    // target's rows run up.
    std::vector<UInt8> expected(size_t(kTarget) * kTarget * 4);
    for (size_t i = 0; i < expected.size(); i += 4)
        std::memcpy(&expected[i], ColoredQuadsScene::kClearColor, 4);
    const struct
    {
        int character;
        UInt16 code;
        UInt8 red, green, blue;
    } glyphs[] = {{12, 'A', 255, 0, 0}, {22, 'B', 255, 255, 255}, {24, 'C', 255, 255, 255}};
    for (const auto& glyph : glyphs)
    {
        const Vector3f& topLeft = positions[size_t(glyph.character) * 4];
        const Vector3f& bottomRight = positions[size_t(glyph.character) * 4 + 2];
        const int left = int(topLeft.x), top = int(topLeft.y);
        const int width = int(bottomRight.x) - left, height = int(bottomRight.y) - top;
        ASSERT_GT(width * height, 0) << char(glyph.code);
        // Quads carry the font's padding around the glyph's pixels.
        const int padding = font.GetCharacterPadding();
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const int x = column - padding, y = row - padding;
                const bool covered = x >= 0 && y >= 0 && x < width - 2 * padding && y < height - 2 * padding &&
                                     UprightGlyphCovers(glyph.code, x, y);
                const int targetRow = kTarget - 1 - kMargin - (top + row);
                UInt8* pixel = &expected[(size_t(targetRow) * kTarget + size_t(kMargin + left + column)) * 4];
                pixel[0] = covered ? glyph.red : 0;
                pixel[1] = covered ? glyph.green : 0;
                pixel[2] = covered ? glyph.blue : 0;
            }
    }

    ColoredQuadsScene scene(device, kTarget, kTextProgram);
    ASSERT_TRUE(scene.program->IsSupported());
    const dynamic_array<TextureParameter>& samplers = scene.output.m_Parameters->GetTextureParams();
    ASSERT_EQ(1U, samplers.size());
    scene.Bind();
    // Layout y downward to the target's y upward, moved in by the margin.
    const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, float(kMargin), float(kTarget - kMargin), 0, 1};
    scene.SetMatrices(flip);
    const GfxTextureParam binding = {samplers[0].textureUnit, -1, texture->GPUTextureID()};
    device.SetTextures(kShaderFragment, 1, &binding);
    MeshBuffers buffers;
    const UInt32 channels =
        (1U << kShaderChannelVertex) | (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord0);
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, channels));
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const DrawBuffersRange range = {
        kPrimitiveTriangles, subMesh.firstByte, subMesh.indexCount, 0, 0, mesh->GetVertexCount(), 1};
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                       scene.output.m_ChannelBindings);
    EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), expected, kTarget, kTarget, ImageTolerance{0, 0.0}, "cached-text"));
    FlushGeneratedTexts();
}
