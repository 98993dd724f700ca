// libFuzzer target: the archive parser and the block reader over arbitrary bytes (see
// Testing/ArchiveFuzzing.h). Seeds: the folder fuzz_archive_seeds beside this file, the player's
// own data archive (orvex-databuild's data.orvex3d); the core tests replay them. Run with
//   ./dev fuzz fuzz_archive 600

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Testing/ArchiveFuzzing.h"

#include <cstdlib>

namespace FuzzArchiveDetail
{
int DropConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzArchiveDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzArchiveDetail::DropConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, size_t size)
{
    if (!RunArchiveFuzzInput(data, size))
        std::abort();
    return 0;
}
