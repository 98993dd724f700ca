#pragma once
// The identity of an object inside a file known to the persistent manager: the file's index in
// the manager's registry and the object's path ID in that file.

#include "Runtime/Core/Kernel/BaseTypes.h"

struct FileObjectID
{
    SInt32 fileIndex = -1;
    SInt64 pathID = 0;

    friend bool operator<(const FileObjectID& a, const FileObjectID& b)
    {
        return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.pathID < b.pathID;
    }
    friend bool operator==(const FileObjectID& a, const FileObjectID& b)
    {
        return a.fileIndex == b.fileIndex && a.pathID == b.pathID;
    }
};
