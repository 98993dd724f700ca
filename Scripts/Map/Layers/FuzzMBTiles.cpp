// libFuzzer target: the bytes as a tile database file (written to a temporary file per input), opened as the
// tile file layer opens it (schema, metadata) and asked for tiles, whose images are decoded.
// Seeds: the folder fuzz_mbtiles_seeds beside this file; keywords: fuzz_mbtiles.dict.
// The map tests replay the seeds. Run with
//   ./dev fuzz fuzz_mbtiles 600
#include "Scripts/Map/Testing/MapFuzzing.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    MapFuzzing::InitializeMapFuzzing("fuzz_mbtiles");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MapFuzzing::RunMBTilesFuzzInput(data, size);
    return 0;
}
