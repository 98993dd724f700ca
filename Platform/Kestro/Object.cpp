#include "Platform/Kestro/Object.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Thread.h"

#include <cstring>
#include <new>

namespace Kestro
{
Object* AllocateObject(Class* klass, std::size_t size, ObjectMemory memory)
{
    // The new object would be held only by a stack the collector does not scan.
    if (!CheckThreadAttached("Allocating a script object") && GetUnattachedThreadException() != nullptr)
        Raise(GetUnattachedThreadException());
    void* block = memory == ObjectMemory::kUncollectable ? Heap::AllocateUncollectable(size)
                                                         : Heap::Allocate(size, memory == ObjectMemory::kPointerFree);
    if (block == nullptr)
        return nullptr;
    klass->GetConstructFunction()(block);
    // The native type's Object part starts the block (Object is its primary base). The class is
    // set after the native part is constructed, whose constructor leaves the header's class alone.
    Object* object = std::launder(static_cast<Object*>(block));
    object->m_Class = klass;
    if (klass->HasFinalizer() && memory != ObjectMemory::kUncollectable)
        Heap::RegisterFinalizer(object);
    return object;
}

bool Object::IsInstanceOf(const Class* klass) const
{
    return m_Class->IsSubclassOf(klass);
}

Object* Object::New(Class* klass)
{
    if (klass->IsAbstract() || klass->IsArray() || klass->GetTypeCode() == kTypeString || klass->GetValueSize() < 0 ||
        klass->IsGeneric())
    {
        Raise<InvalidOperationException>("Cannot create an instance of " + klass->GetFullName() + ".");
    }
    bool pointerFree = klass->IsValueType() && !klass->ContainsReferences();
    Object* object = AllocateObject(klass, klass->GetInstanceSize(),
                                    pointerFree ? ObjectMemory::kPointerFree : ObjectMemory::kScanned);
    if (object == nullptr)
        Raise(GetOutOfMemoryException());
    return object;
}

Object* Box(Class* valueClass, const void* value)
{
    if (!valueClass->IsValueType())
        return *static_cast<Object* const*>(value); // a reference is its own box
    if (valueClass->GetValueSize() < 0)
        return nullptr; // System.Void
    Object* box = Object::New(valueClass);
    std::memcpy(Unbox(box), value, static_cast<std::size_t>(valueClass->GetValueSize()));
    return box;
}
} // namespace Kestro
