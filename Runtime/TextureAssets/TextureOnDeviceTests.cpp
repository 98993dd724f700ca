// Texture objects on the OpenGL ES device: the tile path from encoded bytes to pixels drawn on a
// render target. Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Tools/TestSupport/LogCapture.h"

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

class TextureOnDriver : public GfxDeviceGLESTest
{
protected:
    void TearDown() override
    {
        DestroyTexture();
        GfxDeviceGLESTest::TearDown();
    }

    void DestroyTexture()
    {
        if (m_Texture != nullptr)
            DestroySingleObject(m_Texture);
        m_Texture = nullptr;
    }

    Texture2D& NewTexture()
    {
        m_Texture =
            static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->InitializeDefaults();
        m_Texture->SetName("tile");
        return *m_Texture;
    }

    Texture2D* m_Texture = nullptr;
};
} // namespace TextureOnDeviceTestsDetail
using TextureOnDeviceTestsDetail::TextureOnDriver;

TEST_F(TextureOnDriver, TilesLoadedUploadedAndDrawnReadBackWithTheirPixels)
{
    constexpr int kSize = 256;
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    const std::vector<UInt8> tile = TextureOnDeviceTestsDetail::TilePixels(kSize);
    const RasterView tileView(kSize, kSize, kSize * 4, kTexFormatRGBA32, const_cast<UInt8*>(tile.data()));
    dynamic_array<UInt8> png(kMemTempAlloc), jpeg(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(tileView, png));
    ASSERT_TRUE(EncodeImageToJPG(tileView, jpeg, 90));

    // PNG tiles load as ARGB32, JPEG tiles as RGB24: both must reach the target as the texture
    // holds them, and the PNG tile exactly as it was drawn.
    for (const dynamic_array<UInt8>* bytes : {&png, &jpeg})
    {
        const char* name = bytes == &png ? "png-tile-drawn" : "jpeg-tile-drawn";
        Texture2D& texture = NewTexture();
        ASSERT_TRUE(texture.LoadImage(bytes->data(), bytes->size(), 0, false)) << name;
        ASSERT_EQ(kSize, texture.GetDataWidth()) << name;
        ASSERT_TRUE(texture.IsUploaded()) << name;
        EXPECT_EQ(bytes == &png ? kTexFormatARGB32 : kTexFormatRGB24, texture.GetTextureFormat()) << name;
        texture.SetFilterMode(kTexFilterNearest);
        std::vector<UInt8> held(size_t(kSize) * kSize * 4);
        ASSERT_TRUE(texture.GetPixels(0, 0, kSize, kSize, 0, reinterpret_cast<Color32*>(held.data()), 0));
        if (bytes == &png)
        {
            EXPECT_EQ(tile, held);
        }

        ColoredQuadsScene scene(device, kSize, TextureOnDeviceTestsDetail::kTexturedProgram);
        ASSERT_TRUE(scene.program->IsSupported());
        const dynamic_array<TextureParameter>& samplers = scene.output.m_Parameters->GetTextureParams();
        ASSERT_EQ(1U, samplers.size());
        scene.Bind();
        const float stretch[16] = {float(kSize), 0, 0, 0, 0, float(kSize) * 4.0F / 3.0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        scene.SetMatrices(stretch);
        const GfxTextureParam binding = {samplers[0].textureUnit, -1, texture.GPUTextureID()};
        device.SetTextures(kShaderFragment, 1, &binding);
        scene.DrawMesh();

        EXPECT_TRUE(ImagesMatch(scene.ReadTarget(), held, kSize, kSize, ImageTolerance{0, 0.0}, name));
        DestroyTexture();
    }
}

namespace TextureOnDeviceTestsDetail
{
// The RGBA pixels of level 0 of the GL texture behind a texture ID, read through a framebuffer
// by the thread that holds the OpenGL ES device.
std::vector<UInt8> ReadTextureIDOnOwner(GfxDeviceGLES& device, TextureID texture, int width, int height)
{
    GLWrapperGLES& gl = device.GetGL();
    const TextureRecordGLES* record = FindTextureGLES(texture);
    std::vector<UInt8> pixels(size_t(width) * size_t(height) * 4);
    if (record == nullptr)
        return pixels;
    GLuint framebuffer = gl.CreateFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->texture, 0);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.DeleteFramebuffer(framebuffer, 0);
    return pixels;
}

// The RGBA pixels of level 0 of the GL texture behind a texture ID, read through a framebuffer
// on the OpenGL ES device, by a thread that holds it (published: the device the test draws with,
// which hands the OpenGL ES device over when it is the threaded client in front of it).
std::vector<UInt8> ReadTextureID(GfxDevice& published, GfxDeviceGLES& device, TextureID texture, int width, int height)
{
    const bool handedOver = &published != &device;
    if (handedOver)
        published.AcquireThreadOwnership();
    std::vector<UInt8> pixels = ReadTextureIDOnOwner(device, texture, width, height);
    if (handedOver)
        published.ReleaseThreadOwnership();
    return pixels;
}
} // namespace TextureOnDeviceTestsDetail

TEST_F(TextureOnDriver, OddSizedETCTexturesShowTheBlocksTheyHold)
{
    using namespace TextureOnDeviceTestsDetail;
    GfxDeviceGLES& device = MakeGLESDevice();
    // Decoded by the device, so that the GL texture can be read back.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatETC2_RGB] = false;
    struct Case
    {
        int width, height;
        int paddedWidth, paddedHeight;
        int blocksHeld; // whole 8-byte blocks in the level's stored bytes
    };
    const Case cases[] = {{6, 6, 8, 8, 2}, {8, 6, 8, 8, 3}, {6, 4, 8, 4, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        LogCapture log; // the device says it decodes
        Texture2D& texture = NewTexture();
        ASSERT_TRUE(texture.Reinitialize(c.width, c.height, kTexFormatETC2_RGB, 0, 1, -1, 0));
        const size_t stored = ComputeImageByteSize(c.width, c.height, kTexFormatETC2_RGB);
        UInt8* data = texture.GetPixelStore()->GetData();
        for (size_t i = 0; i < stored; ++i)
            data[i] = UInt8(0x35 + i * 29);
        texture.Apply(false, false);
        ASSERT_TRUE(texture.IsUnscaledUploaded()) << "the padded copy is the one materials bind";
        ASSERT_EQ(texture.GetUnscaledTextureID(), texture.GPUTextureID());

        // The padded image holds the stored blocks in their places (both images are two blocks
        // wide) and zero blocks elsewhere.
        std::vector<UInt8> padded(ComputeImageByteSize(c.paddedWidth, c.paddedHeight, kTexFormatETC2_RGB), 0);
        std::copy(data, data + size_t(c.blocksHeld) * 8, padded.begin());
        std::vector<UInt8> expected(size_t(c.paddedWidth) * size_t(c.paddedHeight) * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, c.paddedWidth, c.paddedHeight, padded.data(),
                                                  padded.size(), c.paddedWidth, c.paddedHeight, expected.data()));
        EXPECT_TRUE(ImagesMatch(ReadTextureID(Device(), device, texture.GPUTextureID(), c.paddedWidth, c.paddedHeight),
                                expected, c.paddedWidth, c.paddedHeight, ImageTolerance{0, 0.0}, "etc-odd-size"));
        DestroyTexture();
    }
}
