// libFuzzer target: the archive parser and the block reader over arbitrary bytes. Parsing must
// answer 0, -1 or 1; a reader that opens must serve reads without crashing, whatever its blocks hold.

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"

#include <algorithm>
#include <cstdlib>

namespace FuzzArchiveDetail
{
// Bounds the work one input can cause: streams may declare gigabytes.
const UInt64 kMaxBytesRead = 1 << 20;
const UInt64 kReadSize = 20000;

int DropConsole(int, const char*, va_list)
{
    return 0;
}

void CheckResult(int result)
{
    if (result != kArchiveOK && result != kArchiveInvalid && result != kArchiveIncomplete)
        std::abort();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzArchiveDetail::DropConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const UInt8* data, size_t size)
{
    using namespace FuzzArchiveDetail;
    {
        ArchiveInput input(data, size);
        ArchiveDescription description;
        CheckResult(ReadArchiveDescription(input, description));
        ArchiveInput headerInput(data, size);
        CheckResult(ReadArchiveHeader(headerInput, description));
    }

    FileEntryData entry;
    CreateMemoryFileEntry(entry, kMemFile, kFilePermissionRead, const_cast<UInt8*>(data), size, false);
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    const int result = reader->Open(entry, 0);
    CheckResult(result);
    if (result == kArchiveOK)
    {
        static UInt8 buffer[kReadSize];
        UInt64 budget = kMaxBytesRead;
        UInt64 read = 0;
        // From the start (older streams complete their directory this way), then every node.
        for (UInt64 position = 0; position < reader->GetStreamSize() && budget > 0 &&
                                  reader->Read(position, kReadSize, buffer, &read) && read > 0;
             position += read)
            budget -= std::min(budget, read);
        if (reader->IsDirectoryReady())
        {
            for (const ArchiveNode& node : reader->GetNodes())
            {
                if (budget == 0)
                    break;
                const UInt64 size = std::min<UInt64>(node.size, kReadSize);
                if (reader->Read(node.offset, size, buffer, &read))
                    budget -= std::min(budget, std::max<UInt64>(read, 1));
            }
        }
        reader->Close();
    }
    reader->Release();
    return 0;
}
