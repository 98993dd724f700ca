// libFuzzer target: every input is fed, in small pieces, to a bundle stream load as a download
// delivers it (header, blocks info and directory checked by the converter, the output written to
// a memory folder), finished, CRC-checked and integrated (mounted, its serialized files loaded and
// checked); and the same bytes are read as a cache item's and a cache's "__info" by the cache
// scan. A damaged input ends with a result code, never a crash, a hang or an over-allocation, and
// an "__info" never yields a file name that leaves its item folder. Seeds: the folder
// fuzz_asset_bundle_seeds beside this file. Run with
//   ./dev fuzz fuzz_asset_bundle 600
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Objects/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace FuzzAssetBundleDetail
{
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}

void CheckNames(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        if (name.empty() || name.find('/') != std::string::npos || name == ".." || name.find('\0') != std::string::npos)
        {
            std::fprintf(stderr, "an __info gave the file name '%s'\n", name.c_str());
            std::abort();
        }
    }
}
} // namespace FuzzAssetBundleDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    if (GetPersistentManager() == nullptr)
        CreatePersistentManager();
    GetFileSystem().GetMemoryFileSystem();
    // A few kilobytes can declare gigabytes of zeros: the bound keeps each input's conversion short
    // and its refusal is exercised too.
    GetCachingManager().SetMaximumBundleDataSize(64u << 20);
    SetPrintConsoleOverride(&FuzzAssetBundleDetail::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AssetBundleLoadFromStreamAsyncOperation* load =
        ORVEX_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemNewDelete)("fuzz");
    const size_t chunk = 1 + size % 61;
    bool fed = true;
    for (size_t at = 0; fed && at < size; at += chunk)
        fed = load->FeedData(data + at, std::min(chunk, size - at));
    if (fed && load->FinishData())
    {
        load->IntegrateMainThread();
        if (load->GetResultBundle() != 0)
            UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(load->GetResultBundle())), true);
    }
    load->Release();

    const std::string folder = "mem:/fuzz-item";
    CreateDirectoryRecursive(folder);
    WriteBytesToFile(data, size, folder + "/__info");
    SInt32 time = 0;
    std::vector<std::string> names;
    if (Cache::ReadEntryInfo(folder, &time, &names))
        FuzzAssetBundleDetail::CheckNames(names);
    SInt32 expiration = 0;
    UInt64 third = 0;
    Cache::ReadCacheInfo(folder, &expiration, &third);
    DeleteFileOrDirectory(folder);
    return 0;
}
