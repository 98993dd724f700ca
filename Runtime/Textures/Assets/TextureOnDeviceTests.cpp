// Texture objects on the OpenGL ES device: the tile path from encoded bytes to pixels drawn on a
// render target. Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"

#include <gtest/gtest.h>

#include <vector>

namespace TextureOnDeviceTestsDetail
{
// The scene's quads with texture coordinates from their positions, sampling one texture. The
// world matrix stretches the quads (three quarters of the unit square high) over the whole target.
const char* const kTexturedProgram = "#version 300 es\n"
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
                                     "    fragColor = texture(_MainTex, uv);\n"
                                     "}\n"
                                     "#endif\n";

// A tile whose every pixel differs from its neighbours in each colour channel, bottom row first.
std::vector<UInt8> TilePixels(int size)
{
    // Red holds the column and green the row, so a wrong pixel shows where it was sampled from.
    // This is unique only up to size 256, where both still fit a byte. Pixel (3, 2) has blue 21 ^
    // 26 = 15.
    std::vector<UInt8> pixels(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            UInt8* pixel = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            pixel[0] = UInt8(x);
            pixel[1] = UInt8(y);
            pixel[2] = UInt8((x * 7) ^ (y * 13));
            pixel[3] = 255;
        }
    }
    return pixels;
}

// Fixture that owns at most one texture per test. NewTexture stores the pointer and TearDown
// destroys the object, so a test that stops at a failed ASSERT still cleans up.
class TextureOnDriver : public GfxDeviceGLESTest
{
protected:
    void TearDown() override
    {
        // The texture goes before the base fixture is torn down, since destroying it may still
        // need what that fixture set up.
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        m_Texture = nullptr;
        GfxDeviceGLESTest::TearDown();
    }

    // Call it once per test: a second call overwrites the pointer, and TearDown would then destroy
    // only the later texture.
    Texture2D& NewTexture()
    {
        m_Texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->InitializeDefaults();
        m_Texture->SetName("tile");
        return *m_Texture;
    }

    Texture2D* m_Texture = nullptr;
};
} // namespace TextureOnDeviceTestsDetail
using TextureOnDeviceTestsDetail::TextureOnDriver;

// Encodes a known tile as PNG, loads it into a texture, draws it over a target of the same size
// and compares the pixels read back with the tile. The encoder, loader, upload and sampling all
// have to keep channel and row order for it to pass.
TEST_F(TextureOnDriver, APngTileLoadedUploadedAndDrawnReadsBackWithItsPixels)
{
    constexpr int kSize = 256;
    GfxDeviceGLES& device = MakeGLESDevice();
    const std::vector<UInt8> tile = TextureOnDeviceTestsDetail::TilePixels(kSize);
    dynamic_array<UInt8> png(kMemTempAlloc);
    // The view takes a mutable pointer, hence the const_cast. A row is 256 * 4 = 1024 bytes.
    ASSERT_TRUE(EncodeImageToPNG(RasterView(kSize, kSize, kSize * 4, kTexFormatRGBA32, const_cast<UInt8*>(tile.data())), png));

    Texture2D& texture = NewTexture();
    ASSERT_TRUE(texture.LoadImage(png.data(), png.size(), 0, false));
    ASSERT_EQ(kSize, texture.GetDataWidth());
    // No upload is requested separately here: LoadImage itself must have brought the texture to
    // the device.
    ASSERT_TRUE(texture.IsUploaded());
    // With nearest filtering and one texel per target pixel, nothing is blended, so the exact
    // comparison at the end is possible.
    texture.SetFilterMode(kTexFilterNearest);

    ColoredQuadsScene scene(device, kSize, TextureOnDeviceTestsDetail::kTexturedProgram);
    ASSERT_TRUE(scene.program->IsSupported());
    const dynamic_array<TextureParameter>& samplers = scene.output.m_Parameters->GetTextureParams();
    // The program samples only _MainTex, and the binding below relies on entry 0 being that
    // sampler.
    ASSERT_EQ(1U, samplers.size());
    scene.Bind();
    // Scales x by 256 and y by 256 * 4 / 3, so the quads' top edge at 0.75 lands on 256. The
    // shader's 4 / 3 factor likewise takes the v coordinate to 1 there.
    const float stretch[16] = {float(kSize), 0, 0, 0, 0, float(kSize) * 4.0F / 3.0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scene.SetMatrices(stretch);
    const GfxTextureParam binding = {samplers[0].textureUnit, -1, texture.GPUTextureID()};
    device.SetTextures(kShaderFragment, 1, &binding);
    scene.DrawMesh();

    // Zero tolerance: any differing pixel fails. The tile's alpha is 255 throughout, so alpha is
    // compared as well.
    EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), tile, kSize, kSize, ImageTolerance{0, 0.0}, "png-tile-drawn"));
}
