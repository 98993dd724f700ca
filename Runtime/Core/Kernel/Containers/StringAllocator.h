#pragma once
// Standard-library allocator of the engine's strings: every buffer is allocated and freed under
// one MemoryLabel with alignment 16. The standard string allows (max_size() - 1) / 2 characters:
// the cap makes that 2147483631 characters, the engine's limit on every platform.

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"

constexpr size_t kStringAllocatorMaxBytes = 2 * size_t(2147483631) + 1;

template<typename T, MemoryLabel Label>
using StringAllocator = LabelledAllocator<T, Label, kStringAllocatorMaxBytes>;
