// libFuzzer target: arbitrary bytes read as a stored mesh and used as the engine uses loaded meshes
// (Testing/MeshFuzzing.h), uploads going to the null device. Seeds: the folder fuzz_mesh_seeds
// beside this file; the mesh tests replay them. Run with
//   ./dev fuzz fuzz_mesh 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Testing/MeshFuzzing.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>

namespace FuzzMeshDetail
{
// Refused data is reported on every input.
int DiscardMeshConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzMeshDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    CreateHeadlessGfxDevice(0);
    SetPrintConsoleOverride(&FuzzMeshDetail::DiscardMeshConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunMeshFuzzInput(data, size);
    return 0;
}
