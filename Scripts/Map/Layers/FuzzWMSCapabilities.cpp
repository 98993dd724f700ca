// libFuzzer target: the bytes as a map server's capabilities document and as an imagery-metadata reply,
// read into their records.
// Seeds: the folder fuzz_wms_capabilities_seeds beside this file; keywords: fuzz_wms_capabilities.dict.
// The map tests replay the seeds. Run with
//   ./dev fuzz fuzz_wms_capabilities 600
#include "Scripts/Map/Testing/MapFuzzing.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    MapFuzzing::InitializeMapFuzzing("fuzz_wms_capabilities");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MapFuzzing::RunServiceDocumentFuzzInput(data, size);
    return 0;
}
