// libFuzzer target: bytes read as a stored controller constant (a state machine with its
// transitions, conditions, selectors and blend trees, Testing/ControllerConstantFuzzing.h) and
// evaluated for the frames they ask for. Seeds: the folder fuzz_controller_constant_seeds beside this
// file; the tests replay them. Run with
//   ./dev fuzz fuzz_controller_constant 300
#include "Runtime/Kinovar/Testing/ControllerConstantFuzzing.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kinovar::test::RunControllerConstantFuzzInput(data, size);
    return 0;
}
