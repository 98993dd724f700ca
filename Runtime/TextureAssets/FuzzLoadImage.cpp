// libFuzzer target: arbitrary bytes loaded into a texture as downloaded PNG and JPEG tiles are
// (Testing/LoadImageFuzzing.h). Seeds: the folder fuzz_load_image_seeds beside this file (small
// PNG and JPEG files of every kind); the texture tests replay them. Run with
//   ./dev fuzz fuzz_load_image 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/TextureAssets/Testing/LoadImageFuzzing.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzLoadImageDetail
{
// The libraries' texts about damaged input come by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzLoadImageDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    SetPrintConsoleOverride(&FuzzLoadImageDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunLoadImageFuzzInput(data, size);
    return 0;
}
