// libFuzzer target: the bytes as the IP locator's JSON reply, in both of its forms.
// Seeds: the folder fuzz_ip_locator_seeds beside this file; keywords: fuzz_ip_locator.dict.
// The application tests replay the seeds. Run with
//   ./dev fuzz fuzz_ip_locator 600
#include "Scripts/App/Testing/AppFuzzing.h"
#include "Scripts/Map/Testing/MapFuzzing.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    MapFuzzing::InitializeNativeFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AppFuzzing::RunIpLocatorFuzzInput(data, size);
    return 0;
}
