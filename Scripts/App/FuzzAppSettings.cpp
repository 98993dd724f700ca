// libFuzzer target: the bytes as the application's settings file, read over the settings, each key read back.
// Seeds: the folder fuzz_app_settings_seeds beside this file.
// The application tests replay the seeds. Run with
//   ./dev fuzz fuzz_app_settings 600
#include "Scripts/App/Testing/AppFuzzing.h"
#include "Scripts/Map/Testing/MapFuzzing.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    MapFuzzing::InitializeNativeFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AppFuzzing::RunAppSettingsFuzzInput(data, size);
    return 0;
}
