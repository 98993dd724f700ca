// libFuzzer target: the bytes as the tile cache's index file: read, each record judged as the cache judges it,
// the records it keeps written and read back.
// Seeds: the folder fuzz_tile_cache_index_seeds beside this file; keywords: fuzz_tile_cache_index.dict.
// The map tests replay the seeds. Run with
//   ./dev fuzz fuzz_tile_cache_index 600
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
    MapFuzzing::RunTileCacheIndexFuzzInput(data, size);
    return 0;
}
