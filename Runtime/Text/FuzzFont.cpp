// libFuzzer target: arbitrary bytes as a dynamic font's embedded font file, or as a stored font
// object, and the glyphs of a fixed text rendered and packed from it (Testing/FontFuzzing.h).
// Seeds: the folder fuzz_font_seeds beside this file (small TrueType fonts, a collection, a bitmap
// font and a stored font); the text tests replay them. Run with
//   ./dev fuzz fuzz_font 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Text/Testing/FontFuzzing.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzFontDetail
{
// Damaged fonts are reported by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzFontDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    SetPrintConsoleOverride(&FuzzFontDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunFontFuzzInput(data, size);
    return 0;
}
