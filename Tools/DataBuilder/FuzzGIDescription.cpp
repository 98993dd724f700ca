// libFuzzer target: arbitrary text as a scene's GI description through the data builder's GI
// step (parse, precompute, write under "mem:/"). Seeds: fuzz_gi_description_seeds beside this
// file. Run with
//   ./dev fuzz fuzz_gi_description 300
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Tools/DataBuilder/GIDataBuild.h"

#include <cstdarg>
#include <cstdint>
#include <string>

namespace FuzzGIDescriptionDetail
{
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzGIDescriptionDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzGIDescriptionDetail::DiscardConsole);
    // Until the memory file system is asked for, "mem:/" paths are the local disk's.
    GetFileSystem().GetMemoryFileSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    BuildGISceneData(std::string(reinterpret_cast<const char*>(data), size), "mem:/gi_description_fuzz", error);
    DeleteFileOrDirectory("mem:/gi_description_fuzz");
    return 0;
}
