// libFuzzer target: bytes read as a stored clip's streamed, dense and constant curve data
// (Testing/KinovarClipFuzzing.h) and sampled at the times they end with. Seeds: the folder
// fuzz_kinovar_clip_seeds beside this file; the tests replay them. Run with
//   ./dev fuzz fuzz_kinovar_clip 300
#include "Runtime/Kinovar/Testing/KinovarClipFuzzing.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kinovar::test::RunKinovarClipFuzzInput(data, size);
    return 0;
}
