#include "Platform/PhysX/PxFoundation.h"

#include <atomic>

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
    return failure != PxCreationFailure::kNone &&
           foundation_detail::s_Failure.load(std::memory_order_relaxed) == failure;
}

namespace internal
{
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
