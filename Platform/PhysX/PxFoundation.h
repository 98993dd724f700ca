#pragma once
// The kit's foundation: the one process-wide record of the host's allocator and error callback.
// It is created first and released last; every other kit object is made through it.
//   PxFoundation* foundation = PxCreateFoundation(kPxKitVersion, allocator, errors);
//   foundation->setErrorLevel(~PxU32(kPxDebugWarning | kPxPerfWarning));
//   ...
//   foundation->release();

#include "Platform/PhysX/PxTypes.h"

#include <new>
#include <utility>

namespace physx
{
class PxFoundation
{
public:
    // Reports go to the error callback only when their code's bits are in the level (all at first).
    void setErrorLevel(PxU32 mask) { m_ErrorLevel = mask; }
    PxU32 getErrorLevel() const { return m_ErrorLevel; }
    PxAllocatorCallback& getAllocatorCallback() const { return m_Allocator; }
    PxErrorCallback& getErrorCallback() const { return m_Errors; }
    void release();

    PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}

private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    PxU32 m_ErrorLevel = ~PxU32(0);
};

// Null when the version is not the kit's, when a foundation exists already, or when a test made
// the creation fail (below).
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);
// The foundation, or null.
PxFoundation* PxGetFoundation();

// The kit objects whose creation a test can make fail, as on a device that cannot create them.
enum class PxCreationFailure
{
    kNone,
    kFoundation,
    kPhysics,
    kExtensions,
    kScene,
    kActor,
};
void PxSetCreationFailureForTesting(PxCreationFailure failure);
bool PxShouldFailCreation(PxCreationFailure failure);

namespace internal
{
// Kit memory: blocks of the foundation's allocator; null while there is no foundation (every kit
// object lives between the foundation's creation and its release).
void* Allocate(std::size_t size, const char* typeName);
void Deallocate(void* block);

// Reports through the foundation's error callback when its level lets the code through.
void ReportError(PxErrorCode code, const char* file, int line, const char* message);

template<typename T, typename... Args>
T* New(Args&&... args)
{
    void* block = Allocate(sizeof(T), "kit object");
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template<typename T>
void Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    Deallocate(object);
}

// A standard-library allocator over the kit's memory.
template<typename T>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() = default;
    template<typename U>
    KitAllocator(const KitAllocator<U>&)
    {
    }
    T* allocate(std::size_t count)
    {
        void* block = Allocate(count * sizeof(T), "kit array");
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) { Deallocate(block); }
    template<typename U>
    bool operator==(const KitAllocator<U>&) const
    {
        return true;
    }
};
} // namespace internal
} // namespace physx
