// libFuzzer target: bytes read as a canvas of layout groups, layout elements, fitters, images and
// rich texts whose sizes, anchors, pivots, ratios, sorting bucket and markup are often extreme
// numbers; each input is laid out, its graphics rebuilt and meshed, and its rects depth-sorted and
// batched (Scripts/UI/Testing/CanvasLayoutFuzzing.h). Seeds: fuzz_canvas_layout_seeds beside this
// file, which the UI's tests replay. Run with
//   ./dev fuzz fuzz_canvas_layout 600
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/CanvasLayoutFuzzing.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzCanvasLayoutDetail
{
// Refused values are said in the log; thousands of inputs say them thousands of times.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}

CanvasLayoutFuzz::Harness* s_Harness = nullptr;
} // namespace FuzzCanvasLayoutDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzCanvasLayoutDetail::DiscardConsole);
    // Started once for the life of the process, as the test programs start it.
    static BridgeTestEnvironment* s_Environment = new BridgeTestEnvironment;
    s_Environment->SetUp();
    FuzzCanvasLayoutDetail::s_Harness = new CanvasLayoutFuzz::Harness;
    FuzzCanvasLayoutDetail::s_Harness->Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCanvasLayoutDetail::s_Harness->Run(data, size);
    return 0;
}
