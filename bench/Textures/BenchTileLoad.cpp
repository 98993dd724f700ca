// A downloaded 256 x 256 map tile made into a texture on the OpenGL ES device (Mesa, headless):
// Texture2D::LoadImage (sniffing, decoding into the texture's own pixels, upload through the
// device) beside libpng and libjpeg-turbo decoding the same bytes straight into a buffer, uploaded
// with one glTexImage2D into a new GL texture. Each engine run makes a new tile texture as the map
// application does (256 x 256, no mips) and destroys it again; each baseline run makes and deletes
// its GL texture. Both wait for GL to finish every run.

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RasterImage.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <png.h>
#include <random>
#include <string>
#include <vector>

namespace BenchTileLoadDetail
{
const int kTile = 256;
GfxDeviceGLES* s_Device = nullptr;

// The baseline's upload: a new GL texture with the pixels as its one level, then deleted.
void UploadAndDelete(GLenum internalFormat, GLenum format, const std::vector<UInt8>& pixels)
{
    GLWrapperGLES& gl = s_Device->GetGL();
    GLuint texture = 0;
    gl.gl.glGenTextures(1, &texture);
    gl.gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), kTile, kTile, 0, format, GL_UNSIGNED_BYTE,
                       pixels.data());
    gl.gl.glFinish();
    gl.gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.gl.glDeleteTextures(1, &texture);
}

// Something like a street map: flat areas, lines and a little noise.
std::vector<UInt8> EncodedTile(bool png)
{
    RasterImage image(kTile, kTile, kTexFormatRGB24);
    std::mt19937 random(11);
    for (int y = 0; y < kTile; ++y)
    {
        for (int x = 0; x < kTile; ++x)
        {
            UInt8* p = image.GetRow(y) + x * 3;
            const bool road = (x + 2 * y) % 61 < 5 || (3 * x - y + 400) % 83 < 4;
            const UInt8 base = UInt8(road ? 250 : 224 + (x / 32 + y / 32) % 3 * 8);
            const UInt8 noise = UInt8(random() % 3);
            p[0] = UInt8(base - noise);
            p[1] = UInt8(road ? 240 : base - 4);
            p[2] = UInt8(road ? 200 : base - 12 + noise);
        }
    }
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    if (png)
        EncodeImageToPNG(image, bytes);
    else
        EncodeImageToJPG(image, bytes, 85);
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

const std::vector<UInt8>& PngTile()
{
    static const std::vector<UInt8> s_Tile = EncodedTile(true);
    return s_Tile;
}

const std::vector<UInt8>& JpegTile()
{
    static const std::vector<UInt8> s_Tile = EncodedTile(false);
    return s_Tile;
}

void LoadTile(benchmark::State& state, const std::vector<UInt8>& tile)
{
    for (auto _ : state)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitializeDefaults();
        texture->Reinitialize(kTile, kTile, kTexFormatARGB32, 0, 1, -1, 0);
        if (!texture->LoadImage(tile.data(), tile.size(), 0, false) || texture->GetDataWidth() != kTile ||
            !texture->IsUploaded())
            state.SkipWithError("the tile did not load");
        s_Device->GetGL().gl.glFinish();
        DestroySingleObject(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tile.size()));
}

void BM_LoadImagePngTile(benchmark::State& state)
{
    LoadTile(state, PngTile());
}

void BM_LoadImageJpegTile(benchmark::State& state)
{
    LoadTile(state, JpegTile());
}

struct PngSource
{
    const UInt8* next;
    size_t remaining;
};

void ReadPngSource(png_structp png, png_bytep out, size_t count)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->remaining)
        png_error(png, "short");
    std::memcpy(out, source->next, count);
    source->next += count;
    source->remaining -= count;
}

// libpng on its own: RGB with an opaque alpha, four bytes a pixel, into a buffer, then uploaded.
void BM_LibpngPngTile(benchmark::State& state)
{
    const std::vector<UInt8>& tile = PngTile();
    std::vector<UInt8> pixels(size_t(kTile) * kTile * 4);
    std::vector<png_bytep> rows(kTile);
    for (int y = 0; y < kTile; ++y)
        rows[y] = pixels.data() + size_t(kTile - 1 - y) * kTile * 4;
    for (auto _ : state)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngSource source{tile.data(), tile.size()};
        if (setjmp(png_jmpbuf(png)))
        {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&png, &info, nullptr);
            break;
        }
        png_set_read_fn(png, &source, &ReadPngSource);
        png_read_info(png, info);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        UploadAndDelete(GL_RGBA8, GL_RGBA, pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tile.size()));
}

// libjpeg-turbo on its own: RGB into a buffer, through its own memory source, then uploaded.
void BM_LibjpegJpegTile(benchmark::State& state)
{
    const std::vector<UInt8>& tile = JpegTile();
    std::vector<UInt8> pixels(size_t(kTile) * kTile * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, tile.data(), tile.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels.data() + size_t(info.output_height - 1 - info.output_scanline) * kTile * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        UploadAndDelete(GL_RGB8, GL_RGB, pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tile.size()));
}
} // namespace BenchTileLoadDetail

BENCHMARK(BenchTileLoadDetail::BM_LoadImagePngTile)->Name("BM_LoadImagePngTile")->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTileLoadDetail::BM_LibpngPngTile)->Name("BM_LibpngPngTile")->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTileLoadDetail::BM_LoadImageJpegTile)->Name("BM_LoadImageJpegTile")->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTileLoadDetail::BM_LibjpegJpegTile)->Name("BM_LibjpegJpegTile")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    std::string whyNot;
    std::unique_ptr<GLESTestContext> context = GLESTestContext::Create(whyNot);
    if (context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        return 1;
    }
    SetSelectedRenderingAPI(3);
    BenchTileLoadDetail::s_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    if (BenchTileLoadDetail::s_Device == nullptr)
    {
        std::fprintf(stderr, "The OpenGL ES device did not start\n");
        return 1;
    }
    SetGfxDevice(BenchTileLoadDetail::s_Device);
    const int result = RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_LoadImagePngTile", "BM_LibpngPngTile", 1.3}, {"BM_LoadImageJpegTile", "BM_LibjpegJpegTile", 1.3}});
    SetGfxDevice(nullptr);
    ORVEX_DELETE(BenchTileLoadDetail::s_Device, kMemGfxDevice);
    BenchTileLoadDetail::s_Device = nullptr;
    context.reset();
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return result;
}
