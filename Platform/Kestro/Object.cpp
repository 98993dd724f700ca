#include "Platform/Kestro/Object.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Marshal.h"
#include "Platform/Kestro/Thread.h"

#include <cstring>
#include <new>

namespace Kestro
{
namespace
{
// Made when the runtime starts, never collected.
Object* s_BooleanBoxes[2] = {};
Object* s_Int32Boxes[kSmallInt32Max - kSmallInt32Min + 1] = {};
} // namespace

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

namespace
{
// A new box of a value-type value.
Object* BoxValue(Class* valueClass, const void* value)
{
    if (valueClass->GetValueSize() < 0)
        return nullptr; // System.Void
    Object* box = Object::New(valueClass);
    std::memcpy(Unbox(box), value, static_cast<std::size_t>(valueClass->GetValueSize()));
    return box;
}
} // namespace

Object* Box(Class* valueClass, const void* value)
{
    if (!valueClass->IsValueType())
        return *static_cast<Object* const*>(value); // a reference is its own box
    return BoxValue(valueClass, value);
}

void CreateSharedBoxes()
{
    if (s_BooleanBoxes[0] != nullptr)
        return;
    auto makeBox = [](Class* klass, const void* value) {
        Object* box = AllocateObject(klass, klass->GetInstanceSize(), ObjectMemory::kUncollectable);
        if (box != nullptr)
            std::memcpy(Unbox(box), value, static_cast<std::size_t>(klass->GetValueSize()));
        return box;
    };
    for (bool value : {false, true})
        s_BooleanBoxes[value] = makeBox(ClassOf<bool>(), &value);
    for (std::int32_t value = kSmallInt32Min; value <= kSmallInt32Max; ++value)
        s_Int32Boxes[value - kSmallInt32Min] = makeBox(ClassOf<std::int32_t>(), &value);
}

bool IsSharedBox(const Object* object)
{
    if (object == nullptr)
        return false;
    if (object->GetClass() == ClassOf<bool>())
        return object == s_BooleanBoxes[0] || object == s_BooleanBoxes[1];
    if (object->GetClass() != ClassOf<std::int32_t>())
        return false;
    std::int32_t value =
        *reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(object) + kBoxedValueOffset);
    return value >= kSmallInt32Min && value <= kSmallInt32Max && object == s_Int32Boxes[value - kSmallInt32Min];
}

Object* BoxBoolean(bool value)
{
    Object* box = s_BooleanBoxes[value];
    return box != nullptr ? box : BoxValue(ClassOf<bool>(), &value);
}

Object* BoxInt32(std::int32_t value)
{
    Object* box = value >= kSmallInt32Min && value <= kSmallInt32Max ? s_Int32Boxes[value - kSmallInt32Min] : nullptr;
    return box != nullptr ? box : BoxValue(ClassOf<std::int32_t>(), &value);
}
} // namespace Kestro
