/*
 * Keeps the one foundation pointer and routes memory and error reports through it. Creation places
 * the object in a block from the host's own allocator, publishes the pointer, and only then hooks
 * the rigid-body library's allocation to the functions here. Kit allocations and reports read the
 * pointer at each call, so without a foundation they yield null or do nothing, while library
 * allocations fall back to the C heap.
 */
#include "Platform/PhysX/PxFoundation.h"

#include "Platform/PhysX/PxKitCore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace physx
{
namespace foundation_detail
{
PxFoundation* s_Foundation = nullptr;
std::atomic<PxCreationFailure> s_Failure{PxCreationFailure::kNone};
} // namespace foundation_detail

void PxFoundation::release()
{
    foundation_detail::s_Foundation = nullptr;
    // The reference is copied out first because the foundation lives in a block of this same
    // allocator: its member can no longer be read once the destructor has run.
    PxAllocatorCallback& allocator = m_Allocator;
    this->~PxFoundation();
    allocator.deallocate(this);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    if (version != kPxKitVersion || foundation_detail::s_Foundation != nullptr ||
        PxShouldFailCreation(PxCreationFailure::kFoundation))
        return nullptr;
    void* block = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    foundation_detail::s_Foundation = new (block) PxFoundation(allocator, errors);
    internal::InstallLibraryAllocator();
    return foundation_detail::s_Foundation;
}

PxFoundation* PxGetFoundation()
{
    return foundation_detail::s_Foundation;
}

void PxSetCreationFailureForTesting(PxCreationFailure failure)
{
    foundation_detail::s_Failure.store(failure, std::memory_order_relaxed);
}

bool PxShouldFailCreation(PxCreationFailure failure)
{
    // The kNone test matters because kNone is also the stored value when no failure is set. A set
    // failure is not used up: matching creations keep failing until another value is stored.
    return failure != PxCreationFailure::kNone &&
           foundation_detail::s_Failure.load(std::memory_order_relaxed) == failure;
}

namespace foundation_detail
{
// Blocks of the rigid-body library: a 16-byte header says where the block came from, so that a
// block made before the foundation (or after its release) goes back to the C heap.
constexpr std::size_t kLibraryHeader = 16;
constexpr std::uint32_t kFromFoundation = 0x4B495446, kFromHeap = 0x4B495448;

void* AllocateForLibrary(std::size_t size)
{
    PxFoundation* foundation = s_Foundation;
    std::uint32_t origin = kFromFoundation;
    void* block = foundation != nullptr ? foundation->getAllocatorCallback().allocate(size + kLibraryHeader, "library",
                                                                                      __FILE__, __LINE__)
                                        : nullptr;
    if (block == nullptr)
    {
        // The host's allocator may also return null while a foundation exists, so the tag follows
        // the allocation that succeeded, not the presence of a foundation.
        origin = kFromHeap;
        block = std::malloc(size + kLibraryHeader);
        if (block == nullptr)
            return nullptr;
    }
    std::memcpy(block, &origin, sizeof(origin));
    // The caller gets the address past the header: a request for 100 bytes takes a block of 116
    // and returns block + 16, which FreeForLibrary steps back from.
    return static_cast<char*>(block) + kLibraryHeader;
}

void FreeForLibrary(void* memory)
{
    if (memory == nullptr)
        return;
    void* block = static_cast<char*>(memory) - kLibraryHeader;
    std::uint32_t origin;
    std::memcpy(&origin, block, sizeof(origin));
    if (origin == kFromFoundation && s_Foundation != nullptr)
        s_Foundation->getAllocatorCallback().deallocate(block);
    else
        std::free(block);
}
} // namespace foundation_detail

namespace internal
{
void InstallLibraryAllocator()
{
    // The hooks stay installed after the foundation is released, which works because
    // AllocateForLibrary looks the foundation up on each call.
    btAlignedAllocSetCustom(&foundation_detail::AllocateForLibrary, &foundation_detail::FreeForLibrary);
}

void* Allocate(std::size_t size, const char* typeName)
{
    PxFoundation* foundation = foundation_detail::s_Foundation;
    return foundation != nullptr ? foundation->getAllocatorCallback().allocate(size, typeName, __FILE__, __LINE__)
                                 : nullptr;
}

void Deallocate(void* block)
{
    if (block != nullptr && foundation_detail::s_Foundation != nullptr)
        foundation_detail::s_Foundation->getAllocatorCallback().deallocate(block);
}

void ReportError(PxErrorCode code, const char* file, int line, const char* message)
{
    PxFoundation* foundation = foundation_detail::s_Foundation;
    if (foundation != nullptr && (foundation->getErrorLevel() & PxU32(code)) != 0)
        foundation->getErrorCallback().reportError(code, message, file, line);
}
} // namespace internal
} // namespace physx
