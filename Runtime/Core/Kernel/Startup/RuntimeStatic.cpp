/*
 * Stores the type-independent part of a lazily created static and enters it in the runtime
 * registry.
 */
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

#include <cstring>

namespace
{
void CopyRuntimeStaticName(char (&destination)[RuntimeStaticBase::kMaxNameLength + 1], const char* source)
{
    // Reads at most 31 characters, leaving room for the terminator at index 31; a null source
    // gives an empty name.
    size_t length = source != nullptr ? strnlen(source, RuntimeStaticBase::kMaxNameLength) : 0;
    if (length != 0)
        std::memcpy(destination, source, length);
    destination[length] = '\0';
}
}

RuntimeStaticBase::RuntimeStaticBase(const char* name, const char* areaName, MemoryLabel label, size_t alignment,
                                     RuntimeStaticMode mode, int order, RuntimeInitializeFunction create,
                                     RuntimeCleanupFunction destroy)
    : m_Object(nullptr), m_Label(label), m_Alignment(alignment)
{
    CopyRuntimeStaticName(m_Name, name);
    CopyRuntimeStaticName(m_AreaName, areaName);
    // The cleanup is registered in each mode, the creation in one. The callbacks cast this address
    // back to the derived type, so the base must stay at its start and the object must not move.
    RegisterRuntimeInitializeAndCleanup(mode == kRuntimeStaticCreateOnRuntimeInitialize ? create : nullptr, destroy,
                                        order, this);
}
