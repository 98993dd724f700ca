// libFuzzer target: bytes read as a stored avatar constant with its skeleton, human and retarget
// blobs (Testing/AvatarConstantFuzzing.h) and evaluated once, every offset and count bounded by the
// blob. Seeds: the folder fuzz_avatar_constant_seeds beside this file; the tests replay them. Run with
//   ./dev fuzz fuzz_avatar_constant 300
#include "Runtime/Kinovar/Testing/AvatarConstantFuzzing.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kinovar::test::RunAvatarConstantFuzzInput(data, size);
    return 0;
}
