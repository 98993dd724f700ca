// A label of 1,000 characters of rich text (three colours, wrapped at 300 units) in Liberation
// Sans, drawn every frame: the first layout of the label (markup, layout, mesh) beside the same
// label asked for again, which the generated-text cache answers with one search. The reference here
// is the first layout: the ratio cached / first is printed (target at most 1/20). Glyphs are
// rendered into the font's texture once, before timing, and the run checks that no layout renders
// one again.

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace BenchTextLayout
{
const char* const kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const float kWrapWidth = 300.0F;

TextRenderingPrivate::Font* s_Font = nullptr;
UTF16String* s_Label = nullptr;

// At least 1,000 characters: sentences in red, lime and blue, one after another.
std::string MakeLabel()
{
    const char* const colors[] = {"#F00", "lime", "#0000FF"};
    const char* const words = "The quick brown fox jumps over the lazy dog near the river bank. ";
    std::string label;
    for (int i = 0; label.size() < 1000; ++i)
        label += std::string("<color=") + colors[i % 3] + ">" + words + "</color>";
    return label;
}

GeneratedText* Request()
{
    return GetGeneratedText(*s_Label, s_Font, 0, 0, kWrapWidth, 4.0F, 1.0F, true, true, ColorRGBA32(255, 255, 255, 255),
                            1.0F, 0, 0);
}

void BM_FirstLayout(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        FlushGeneratedTexts();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Request());
    }
}

void BM_CachedLabel(benchmark::State& state)
{
    Request();
    for (auto _ : state)
        benchmark::DoNotOptimize(Request());
}

BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedLabel)->Unit(benchmark::kMicrosecond);
} // namespace BenchTextLayout

int main(int argc, char** argv)
{
    using namespace BenchTextLayout;
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    int status = 1;
    {
        // Glyph uploads go to a device that keeps nothing.
        GfxDeviceNull device;
        ScopedGraphicsCaps caps;
        GetGraphicsCaps().maxTextureSize = 4096;
        ScopedCurrentGfxDevice current(&device);

        std::ifstream in(kFontFile, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
        {
            std::fprintf(stderr, "The font %s is missing (Debian's fonts-liberation2).\n", kFontFile);
            return 1;
        }
        s_Font = static_cast<TextRenderingPrivate::Font*>(
            Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        s_Font->InitializeDefaults();
        s_Font->SetConvertCase(TextRenderingPrivate::Font::kDynamicFont);
        s_Font->SetFontSize(16);
        s_Font->SetLineSpacing(18.0F);
        s_Font->SetAscent(15.0F);
        s_Font->GetFontNames().emplace_back("Liberation Sans");
        s_Font->SetFontData(bytes.data(), bytes.size());
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitializeDefaults();
        s_Font->SetTexture(texture);
        s_Font->PostLoad(kPostLoadCreatedFromCode);

        const std::string label = MakeLabel();
        UTF16String units(label.c_str());
        s_Label = &units;
        Request();
        const size_t rendered = s_Font->GetCharacterRects().size();
        std::printf("label: %d characters, %zu glyphs rendered\n", s_Label->GetLength(), rendered);

        status = RunBenchmarksWithRatios(argc, argv, {{"BM_CachedLabel", "BM_FirstLayout", 0.05}});

        const size_t renderedAgain = s_Font->GetCharacterRects().size() - rendered;
        std::printf("glyphs rendered again by the layouts: %zu\n", renderedAgain);
        if (renderedAgain != 0)
            status = 1;
        FlushGeneratedTexts();
        DestroySingleObject(s_Font);
        DestroySingleObject(texture);
    }
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return status;
}
