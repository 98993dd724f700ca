// libFuzzer target: arbitrary bytes read as stored vertex data and used as meshes use it
// (Testing/VertexDataFuzzing.h). Seeds: the folder fuzz_vertex_data_seeds beside this file; the
// mesh tests replay them. Run with
//   ./dev fuzz fuzz_vertex_data 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Meshes/Testing/VertexDataFuzzing.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzVertexDataDetail
{
// Refused data is reported on every input.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzVertexDataDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzVertexDataDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunVertexDataFuzzInput(data, size);
    return 0;
}
