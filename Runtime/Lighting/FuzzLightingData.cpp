// libFuzzer target: arbitrary bytes read as stored lighting data (lightmap settings with their
// lightmaps and GI scene mapping, or a light-probe asset) through every reader
// (Testing/LightingDataFuzzing.h). Seeds: the folder fuzz_lighting_data_seeds beside this file; the
// lighting tests replay them. Run with
//   ./dev fuzz fuzz_lighting_data 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Lighting/Testing/LightingDataFuzzing.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzLightingDataDetail
{
// Damaged data reports itself by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzLightingDataDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&FuzzLightingDataDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunLightingDataFuzzInput(data, size);
    return 0;
}
