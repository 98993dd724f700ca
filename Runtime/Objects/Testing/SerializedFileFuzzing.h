#pragma once
// One run of the serialized-file fuzz target, shared by the target
// (SerializedFile/FuzzSerializedFile.cpp) and the test that replays its seeds: the input is written
// to the in-memory file system, opened as a serialized file, and each of its loadable objects is
// read into a fresh object of its class, as the persistent manager would, and destroyed again.
//   RunSerializedFileFuzzInput(data, size, "mem:/fuzz.assets");

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include <string>

// How many objects were read; -1 when the bytes did not open as a serialized file.
inline int RunSerializedFileFuzzInput(const UInt8* data, size_t size, const std::string& path)
{
    WriteBytesToFile(data, size, path);
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    int read = -1;
    if (file->Open(path, nullptr, kSerializedFileBlockSize, 0, 0, -1) == kSerializedFileOpened)
    {
        read = 0;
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
            ++read;
        }
    }
    SerializedFile::Release(file);
    DeleteFileOrDirectory(path);
    return read;
}
