// libFuzzer target: the bytes as the place list service's JSON reply, read into the JSON tree and walked as
// the place list is, then written and read back in its text and binary forms.
// Seeds: the folder fuzz_place_list_seeds beside this file; keywords: fuzz_place_list.dict.
// The application tests replay the seeds. Run with
//   ./dev fuzz fuzz_place_list 600
#include "Scripts/App/Testing/AppFuzzing.h"
#include "Scripts/Map/Testing/MapFuzzing.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    MapFuzzing::InitializeMapFuzzing("fuzz_place_list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AppFuzzing::RunPlaceListFuzzInput(data, size);
    return 0;
}
