// libFuzzer target: opens every input as a serialized file and reads each of its objects into an
// object of its class, as the persistent manager would. Run with ./dev fuzz fuzz_serialized_file.
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/ObjectModelStartup.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace FuzzSerializedFileDetail
{
const char* const kFuzzPath = "mem:/fuzz.assets";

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
    WriteBytesToFile(data, size, FuzzSerializedFileDetail::kFuzzPath);
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    if (file->Open(FuzzSerializedFileDetail::kFuzzPath, nullptr, kSerializedFileBlockSize, 0, 0, -1) ==
        kSerializedFileOpened)
    {
        dynamic_array<SInt64> loadable(kMemTempAlloc);
        file->GetLoadableObjectIDs(loadable);
        for (SInt64 pathID : loadable)
        {
            Object* object = Object::Produce(file->GetClassID(pathID), 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            const TypeTree* storedTree = nullptr;
            bool converted = false;
            file->ReadObject(pathID, false, *object, &storedTree, &converted);
            DestroySingleObject(object);
        }
    }
    SerializedFile::Release(file);
    return 0;
}
