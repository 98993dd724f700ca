// libFuzzer target: the bytes as the screen-size environment variables, ORVEX_SCREEN_SIZE's text
// up to the first zero byte and ORVEX_SCREEN_SCALE's after it (no zero byte: the size alone), read
// as the main screen reads them at start. A setting taken lies within the screen's limits and is one
// the screen accepts; a refused one leaves the size and scale as they were and says why.
// Seeds: the folder fuzz_screen_settings_seeds beside this file. Run with
//   ./dev fuzz fuzz_screen_settings 600
#include "Platform/UIKit/Screen.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace FuzzScreenSettingsDetail
{
[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::abort();
}
} // namespace FuzzScreenSettingsDetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzScreenSettingsDetail;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    const size_t sizeLength = zero != nullptr ? size_t(static_cast<const char*>(zero) - bytes) : size;
    const std::string sizeText(bytes, sizeLength);
    const std::string scaleText = zero != nullptr ? std::string(bytes + sizeLength + 1, size - sizeLength - 1) : "";
    // A text with a zero byte inside cannot be an environment variable's: it ends there.
    const char* scale = zero != nullptr ? scaleText.c_str() : nullptr;

    int width = 640;
    int height = 1136;
    float factor = 2.0F;
    const std::string error = Screen::ReadSettings(sizeText.c_str(), scale, width, height, factor);
    if (!error.empty())
    {
        if (width != 640 || height != 1136 || factor != 2.0F)
            Fault("a refused setting changed the screen's values");
        if (error.find("ORVEX_SCREEN_") != 0)
            Fault("a refusal does not name its variable");
        return 0;
    }
    if (width < 1 || height < 1 || width > Screen::kLargestSide || height > Screen::kLargestSide ||
        !(factor > 0.0F && factor <= Screen::kLargestScale))
        Fault("a setting beyond the screen's limits was taken");
    Screen& screen = Screen::Main();
    if (!screen.SetSize(width, height, factor))
        Fault("the screen refused a setting that was taken");
    if (screen.GetPixelWidth() != width || screen.GetPixelHeight() != height || !(screen.GetWidth() > 0.0F))
        Fault("the screen does not hold the setting it took");
    return 0;
}
