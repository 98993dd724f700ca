#pragma once
// The kit's callbacks as the kit's tests give them: an allocator counting the blocks it has out
// (16-byte aligned, as the kit asks), and an error callback writing down each code and message.

#include "Platform/PhysX/PxTypes.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace PxTesting
{
class CountingAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        ++live;
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void deallocate(void* block) override
    {
        --live;
        std::free(block);
    }
    int live = 0;
};

class RecordingErrors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<physx::PxErrorCode> codes;
    std::vector<std::string> messages;
};
} // namespace PxTesting
