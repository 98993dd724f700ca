#pragma once
// A byte range of a side file that holds large data (a texture's pixels, for example).

#include "Runtime/Core/Kernel/Containers/CoreString.h"

struct StreamingInfo
{
    UInt32 offset = 0;
    UInt32 size = 0;
    CoreString path;

    static const char* GetTypeString() { return "StreamingInfo"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        // The string pads itself to a multiple of 4, which ends the record aligned.
        transfer.Transfer(path, "path");
    }
};
