#pragma once
// The header of every script object. Script objects are native C++ objects that live in the
// collector's heap: a script class registered from C++ is a struct deriving from Object whose
// members are its fields. Objects are never copied, deleted or destroyed by C++ code; the collector
// frees them once nothing refers to them.
//
// Rules for a C++ type that is a script class (see README.md):
// - it derives from Object (or from another script class), declares no constructors, no
//   destructor and gives no member initializers: objects are created zeroed, and a script
//   constructor is a registered method (".ctor") that sets the fields;
// - it may declare virtual functions (the header's first word is the C++ virtual table pointer);
// - its members are script references (X*, ArrayRef, ListRef, DelegateRef, String*), values and
//   native pointers, never C++ containers, std::function or std::string: their memory is neither
//   scanned by the collector nor ever freed. The registration refuses a class with such members
//   at compile time (they make its destructor non-trivial);
// - references to other script objects live only in members declared as fields, so that
//   reflection and the reachability pass see them.

#include "Platform/Kestro/KestroTypes.h"

namespace Kestro
{
// Where the runtime places an object's memory (runtime internal).
enum class ObjectMemory
{
    kScanned,       // may hold references
    kPointerFree,   // holds no references (strings, arrays of numbers)
    kUncollectable, // never collected, scanned (System.Type objects, the out-of-memory exception)
};

struct Object
{
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Class* GetClass() const { return m_Class; }
    // True when the object's class is the class, derives from it or implements it.
    bool IsInstanceOf(const Class* klass) const;

    // System.Object::ToString as the runtime implements it (Formatting.h); script classes
    // override it with a "ToString" method of their own.
    String* DefaultToString();

    // A new zeroed object of the class, without running a constructor. Raises
    // InvalidOperationException for an abstract class, an interface, an array or string class, and
    // OutOfMemoryException when the heap is exhausted.
    static Object* New(Class* klass);

protected:
    // Never called: the collector frees objects without destroying them. Not virtual, so that a
    // script class holding only members the collector can see has a trivial destructor, which is
    // how its registration tells.
    ~Object() = default;

private:
    friend Object* AllocateObject(Class* klass, std::size_t size, ObjectMemory memory);
    // Puts the virtual table pointer of every script class at offset 0, so that Object stays the
    // first part of every script object whether or not its class declares virtual functions.
    virtual void KeepVirtualTableFirst() {}

    Class* m_Class;
};

static_assert(sizeof(Object) == kObjectHeaderSize, "the object header is the vtable and the class");

// A new boxed copy of the value (valueClass must be a value type); raises OutOfMemoryException.
Object* Box(Class* valueClass, const void* value);
// The address of a boxed value's data (object + kBoxedValueOffset).
inline void* Unbox(Object* box)
{
    return reinterpret_cast<char*>(box) + kBoxedValueOffset;
}
template<typename T>
T& UnboxAs(Object* box)
{
    return *static_cast<T*>(Unbox(box));
}
} // namespace Kestro
