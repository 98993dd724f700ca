#pragma once
// The whole content of a side file of a serialized file (the file's path + ".resG" or ".res"),
// kept in memory for the binary reader of the file's objects.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

struct SideFileImage
{
    UInt8* data = nullptr;
    UInt32 size = 0;
};

// Reads the whole file into one block under the label Resource; null when it cannot be read (a
// file of 4 GiB or more included).
SideFileImage* ReadSideFileImage(const std::string& path);
// Frees the image and its block; null is ignored.
void FreeSideFileImage(SideFileImage* image);
