// libFuzzer target: arbitrary bytes read as one of the GI data files (the kit's blocks, the
// directionality image, the engine's chart map and probe positions) through the readers the data
// store uses, or as a scene of one system in one atlas whose outputs the solve writes into the
// atlas textures (Runtime/GI/Testing/GIDataFuzzing.h). Seeds: fuzz_gi_data_seeds beside this file;
// the GI tests replay them. Run with
//   ./dev fuzz fuzz_gi_data 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GI/Testing/GIDataFuzzing.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzGIDataDetail
{
// Damaged files report themselves on every run.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzGIDataDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    // The scenes make atlas textures.
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&FuzzGIDataDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GIDataFuzzing::RunGIDataFuzzInput(data, size);
    return 0;
}
