// libFuzzer target: opens every input as a serialized file and reads each of its objects into an
// object of its class, as the persistent manager would (see Testing/SerializedFileFuzzing.h).
// Seeds: the folder fuzz_serialized_file_seeds beside this file, the player's own serialized files
// (orvex-databuild --no-archive); the objects tests replay them. Run with
//   ./dev fuzz fuzz_serialized_file 600
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Objects/Testing/SerializedFileFuzzing.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace FuzzSerializedFileDetail
{
// The messages about damaged input are expected by the thousand.
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzSerializedFileDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    GetFileSystem().GetMemoryFileSystem();
    SetPrintConsoleOverride(&FuzzSerializedFileDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunSerializedFileFuzzInput(data, size, "mem:/fuzz.assets");
    return 0;
}
