// Image blits beside well-known baselines on the same 1024 x 1024 RGBA32 image: the bilinear
// halving and the high-quality resampling beside stb_image_resize (triangle and Mitchell filters),
// and format conversions beside a plain copy of the same bytes.

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Textures/RasterImage.h"
#include "Runtime/Textures/StbImageResizeImplementation.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace
{
const int kSize = 1024;

// The image is built on the first call and kept through a plain pointer, so no destructor runs for
// it after RuntimeCleanup. The fixed seed gives each run the same noise, and the loop fills whole
// rows by GetRowBytes, whatever their length.
RasterImage& SourceImage()
{
    static RasterImage* s_Image = [] {
        RasterImage* image = new RasterImage(kSize, kSize, kTexFormatRGBA32);
        std::mt19937 random(7);
        for (int i = 0; i < kSize * image->GetRowBytes(); ++i)
            image->GetPixels()[i] = UInt8(random());
        return image;
    }();
    return *s_Image;
}

void BM_BlitBilinearHalve(benchmark::State& state)
{
    // The destination is made outside the loop, so its allocation is not timed. Halving 1024
    // leaves 512 pixels a side, a quarter of the source's pixels.
    RasterImage half(kSize / 2, kSize / 2, kTexFormatRGBA32);
    for (auto _ : state)
    {
        BlitImage(half, SourceImage(), false, kBlitBilinear);
        benchmark::DoNotOptimize(half.GetPixels());
    }
}

void BM_StbTriangleHalve(benchmark::State& state)
{
    RasterImage half(kSize / 2, kSize / 2, kTexFormatRGBA32);
    const RasterImage& source = SourceImage();
    for (auto _ : state)
    {
        // Four channels with no alpha channel named: alpha is filtered like the colours, without
        // weighting them. The linear colour space keeps sRGB conversion out of the timing.
        stbir_resize(source.GetPixels(), kSize, kSize, source.GetRowBytes(), half.GetPixels(), kSize / 2, kSize / 2,
                     half.GetRowBytes(), STBIR_TYPE_UINT8, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                     STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(half.GetPixels());
    }
}

void BM_BlitHighQualityHalve(benchmark::State& state)
{
    RasterImage half(kSize / 2, kSize / 2, kTexFormatRGBA32);
    for (auto _ : state)
    {
        BlitImage(half, SourceImage(), false, kBlitHighQuality);
        benchmark::DoNotOptimize(half.GetPixels());
    }
}

void BM_StbMitchellHalve(benchmark::State& state)
{
    RasterImage half(kSize / 2, kSize / 2, kTexFormatRGBA32);
    const RasterImage& source = SourceImage();
    for (auto _ : state)
    {
        // Here channel 3 is named as alpha and the flags are 0, so the library weights the colours
        // by alpha before filtering and divides it out afterwards, work that the triangle baseline
        // does not do.
        stbir_resize(source.GetPixels(), kSize, kSize, source.GetRowBytes(), half.GetPixels(), kSize / 2, kSize / 2,
                     half.GetRowBytes(), STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                     STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(half.GetPixels());
    }
}

void BM_BlitConvert(benchmark::State& state)
{
    const TextureFormat format = TextureFormat(state.range(0));
    RasterImage converted(kSize, kSize, format);
    for (auto _ : state)
    {
        BlitImage(converted, SourceImage(), false, kBlitCopy);
        benchmark::DoNotOptimize(converted.GetPixels());
    }
    // The bytes counted are the source's, four a pixel (4,194,304 an iteration), whatever the
    // target format, so the rates compare directly with BM_PlainCopy.
    state.SetBytesProcessed(SInt64(state.iterations()) * kSize * kSize * 4);
}

void BM_PlainCopy(benchmark::State& state)
{
    RasterImage copy(kSize, kSize, kTexFormatRGBA32);
    for (auto _ : state)
    {
        // One memcpy covers the whole image because both images have the same size and format, and
        // so the same row length.
        std::memcpy(copy.GetPixels(), SourceImage().GetPixels(), size_t(kSize) * copy.GetRowBytes());
        benchmark::DoNotOptimize(copy.GetPixels());
    }
    state.SetBytesProcessed(SInt64(state.iterations()) * kSize * kSize * 4);
}

// The ratios divide times already adjusted to each benchmark's unit, so an engine benchmark and
// its baseline need the same unit: 2 ms against 4,000 us would give 0.0005 instead of 0.5.
BENCHMARK(BM_BlitBilinearHalve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbTriangleHalve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitHighQualityHalve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbMitchellHalve)->Unit(benchmark::kMillisecond);
// The numeric value of each format becomes the suffix of the benchmark's name, which the ratio
// table in main spells out as /5, /3 and /7. If the enum values change, the names no longer match
// and those rows are left out without a message.
BENCHMARK(BM_BlitConvert)
    ->Arg(kTexFormatARGB32)
    ->Arg(kTexFormatRGB24)
    ->Arg(kTexFormatRGB565)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

} // namespace

// A target of 0.0 prints the ratio with no verdict. A missed target prints "over" but leaves the
// exit code at 0; unrecognized arguments make it 1, and the runtime is cleaned up in that case
// too.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    // The integer bilinear filter should beat the general triangle filter; the high-quality path
    // is the library plus format handling; conversions have a plain copy as their floor.
    const int result = RunBenchmarksWithRatios(argc, argv,
                                               {{"BM_BlitBilinearHalve", "BM_StbTriangleHalve", 1.0},
                                                {"BM_BlitHighQualityHalve", "BM_StbMitchellHalve", 1.2},
                                                {"BM_BlitConvert/5", "BM_PlainCopy", 0.0},
                                                {"BM_BlitConvert/3", "BM_PlainCopy", 0.0},
                                                {"BM_BlitConvert/7", "BM_PlainCopy", 0.0}});
    RuntimeCleanup();
    return result;
}
