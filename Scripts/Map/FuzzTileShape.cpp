// libFuzzer target: the bytes as a downloaded tile, through the shape check that runs before a tile is decoded
// and the tile file's own check.
// Seeds: the folder fuzz_tile_shape_seeds beside this file.
// The map tests replay the seeds. Run with
//   ./dev fuzz fuzz_tile_shape 600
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
    MapFuzzing::RunTileShapeFuzzInput(data, size);
    return 0;
}
