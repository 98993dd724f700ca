#pragma once
// Names bytes that an asset keeps outside its serialized file: the file that holds them, the
// position of their first byte and their count. The audio clip keeps its sound data this way.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"

struct StreamedResource
{
    CoreString m_Source; // path of the file that holds the bytes
    UInt64 m_Offset = 0;
    UInt64 m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    // "m_Source" (string, the next field 4-byte aligned), "m_Offset" and "m_Size" (UInt64). The
    // record holds no object references, so remapping visits nothing of interest.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }

    // Same source text (exact bytes), offset and size.
    friend bool operator==(const StreamedResource& a, const StreamedResource& b) = default;
};
