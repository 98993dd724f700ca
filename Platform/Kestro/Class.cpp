/*
 * Builds and answers questions about the metadata of script classes. Registration fills a class
 * through SetLayout, AddField and AddMethod; Link then checks it and derives the sizes and
 * reference offsets from its base class and value fields, so members must be added before it runs.
 * Lookups walk from a class up its chain of parents. Array classes, generic instances, type
 * objects and call targets are made on demand under one lock, and the array class, type object and
 * call table are published through atomics so that later reads need no lock.
 */
#include "Platform/Kestro/Class.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Field.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/Marshal.h"
#include "Platform/Kestro/Method.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <mutex>
#include <new>

namespace Kestro
{
namespace
{
// Guards the classes created after start-up (array classes, generic instances, type objects).
// Recursive: building a generic instance creates array classes.
std::recursive_mutex& MetadataMutex()
{
    // A local static is constructed on the first call, in a way the language makes thread-safe, so
    // the lock does not depend on the order of static initialisers.
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

// The construct function a class starts with; it stays in use when the layout names none, as for
// value types and interfaces.
void ConstructPlainObject(void* memory)
{
    ::new (memory) Object;
}

bool ImplementsInterface(const Class* interfaceClass, const Class* target)
{
    if (interfaceClass == target)
        return true;
    for (const Class* inherited : interfaceClass->GetInterfaces())
    {
        if (ImplementsInterface(inherited, target))
            return true;
    }
    return false;
}

bool PassesMethodFilter(const Method& method, int filter)
{
    // Each flag can only exclude a method, so flags combine and an empty filter passes everything.
    // kMethodFilterThisClassOnly is not tested here; FindMethod applies it between classes.
    if ((filter & kMethodFilterStaticOnly) && method.IsInstance())
        return false;
    if ((filter & kMethodFilterInstanceOnly) && method.IsStatic())
        return false;
    if ((filter & kMethodFilterNoParameters) && method.GetParamCount() > 0)
        return false;
    return true;
}

// Answers false in every case, so a failing link step can log and return in one statement.
bool FailLink(const Class& klass, const std::string& problem)
{
    ErrorString(FormatString("Script class %s cannot be used: %s", klass.GetFullName().c_str(), problem.c_str()));
    return false;
}
} // namespace

TypeCode Type::GetTypeCode() const
{
    return klass->GetTypeCode();
}

Class::Class(Image* image, std::string_view namespaceName, std::string_view name)
    : m_Name(name), m_Namespace(namespaceName), m_Image(image), m_Construct(&ConstructPlainObject)
{
    // Both types point back at this object, so a class must keep its address; copying is deleted
    // for the same reason.
    m_Type.klass = this;
    m_ByRefType.klass = this;
    m_ByRefType.byRef = true;
}

// Defined here because destroying the unique_ptr members needs the complete Field and Method
// types.
Class::~Class() = default;

std::string Class::GetFullName() const
{
    return m_Namespace.empty() ? m_Name : m_Namespace + "." + m_Name;
}

bool Class::IsSubclassOf(const Class* other) const
{
    if (other == nullptr)
        return false;
    for (const Class* klass = this; klass != nullptr; klass = klass->m_Parent)
    {
        if (klass == other)
            return true;
        // m_Interfaces lists only what was added to that very class, so the interfaces are
        // searched again at each base class.
        if (other->IsInterface())
        {
            for (const Class* implemented : klass->m_Interfaces)
            {
                if (ImplementsInterface(implemented, other))
                    return true;
            }
        }
    }
    return false;
}

bool Class::HasParent(const Class* candidate) const
{
    // A null candidate gives false, because the loop ends before null is ever compared.
    for (const Class* klass = this; klass != nullptr; klass = klass->m_Parent)
    {
        if (klass == candidate)
            return true;
    }
    return false;
}

const Attribute* FindAttributeIn(const std::vector<Attribute>& attributes, const Class* attributeClass)
{
    for (const Attribute& attribute : attributes)
    {
        // Registration stores a null class when the attribute's C++ type has no script class,
        // hence the null test.
        if (attribute.klass != nullptr && attribute.klass->IsSubclassOf(attributeClass))
            return &attribute;
    }
    return nullptr;
}

const Attribute* Class::FindAttribute(const Class* attributeClass) const
{
    return FindAttributeIn(m_Attributes, attributeClass);
}

Field* Class::GetField(std::string_view name) const
{
    for (const Class* klass = this; klass != nullptr; klass = klass->m_Parent)
    {
        for (Field* field : klass->m_FieldList)
        {
            if (field->GetName() == name)
                return field;
        }
    }
    return nullptr;
}

Method* Class::FindMethod(std::string_view name, int parameterCount, int filter) const
{
    for (const Class* klass = this; klass != nullptr; klass = klass->m_Parent)
    {
        for (Method* method : klass->m_MethodList)
        {
            // Among overloads that all match, the one added first wins, so the order of
            // registration matters when the parameter count is left open.
            if (method->GetName() != name)
                continue;
            if (parameterCount >= 0 && method->GetParamCount() != parameterCount)
                continue;
            if (method->IsGeneric() && !method->IsInflated())
                continue;
            if (PassesMethodFilter(*method, filter))
                return method;
        }
        if (filter & kMethodFilterThisClassOnly)
            break;
    }
    return nullptr;
}

Method* Class::GetVirtualMethod(const Method* method) const
{
    if (method == nullptr)
        return nullptr;
    // Interface methods registered through AbstractMethod carry both flags and therefore go on to
    // the search.
    if (!method->IsVirtual() && !method->IsAbstract())
        return const_cast<Method*>(method);
    // An interface method is implemented by any instance method of that name and parameters; a
    // virtual method is overridden only by virtual ones.
    bool fromInterface = method->GetClass()->IsInterface();
    for (const Class* klass = this; klass != nullptr; klass = klass->m_Parent)
    {
        for (Method* candidate : klass->m_MethodList)
        {
            // A candidate without an invoker cannot be run, so the search passes over it and may
            // settle on a base class's method instead.
            if (candidate->IsStatic() || candidate->IsAbstract() || candidate->GetInvoker() == nullptr)
                continue;
            if (!fromInterface && !candidate->IsVirtual())
                continue;
            if (candidate->GetName() == method->GetName() && candidate->HasSameParameters(*method))
                return candidate;
        }
    }
    // With no match, a virtual method that has a body of its own stands for itself, while an
    // abstract one has nothing to run.
    return method->IsAbstract() ? nullptr : const_cast<Method*>(method);
}

Class::CallTarget Class::ResolveCallTarget(const Method* method) const
{
    // When instance is false the method is left as given, even if it is abstract, so callers must
    // look at instance before they run the method.
    CallTarget target{method, IsSubclassOf(method->GetClass())};
    if (target.instance && method->IsAbstract())
        target.method = GetVirtualMethod(method);
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    // Relaxed is enough here because tables are stored only under the lock now held.
    const CallCache* current = m_CallCache.load(std::memory_order_relaxed);
    auto cache = std::make_unique<CallCache>();
    if (current != nullptr)
    {
        for (const CallCacheEntry& entry : current->entries)
        {
            if (entry.method == method)
                return entry.target; // resolved meanwhile by another thread
        }
        cache->entries = current->entries;
    }
    cache->entries.push_back({method, target});
    // Release pairs with the acquire in GetCallTarget, so a reader that sees the pointer also sees
    // the filled entries. With A and B cached, resolving C publishes a new table of A, B and C,
    // while a reader still walking the old one is undisturbed. The store must precede the move
    // below, which empties cache.
    m_CallCache.store(cache.get(), std::memory_order_release);
    m_CallCaches.push_back(std::move(cache));
    return target;
}

Class* Class::GetArrayClass(int rank)
{
    if (rank != 1 || m_TypeCode == kTypeVoid)
        return nullptr;
    // The usual case takes no lock. Acquire pairs with the release store below, so the array class
    // is seen initialised.
    Class* arrayClass = m_ArrayClass.load(std::memory_order_acquire);
    if (arrayClass != nullptr)
        return arrayClass;
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    // Looked up again under the lock, since another thread may have created the class in between;
    // without this, one element class could get two array classes.
    arrayClass = m_ArrayClass.load(std::memory_order_relaxed);
    if (arrayClass == nullptr)
    {
        // The name nests: the array class of Node is Node[], and the array class of that is
        // Node[][].
        arrayClass = m_Image->CreateClass(m_Namespace, m_Name + "[]", false);
        arrayClass->InitializeArrayClass(this);
        m_ArrayClass.store(arrayClass, std::memory_order_release);
    }
    return arrayClass;
}

void Class::InitializeArrayClass(Class* elementClass)
{
    Class* arrayBase = ClassOf<Array*>();
    m_Parent = arrayBase;
    m_Flags = kClassPublic | kClassSealed | kClassSerializable;
    m_TypeCode = kTypeSZArray;
    m_ElementClass = elementClass;
    m_Construct = arrayBase->m_Construct;
    // This size covers the fixed header only; Array::New adds the bytes of the elements for each
    // array.
    m_NativeSize = arrayBase->m_NativeSize;
    if (!s_DeferLinking)
        Link();
}

Class* Class::MakeGenericInstance(std::span<Class* const> arguments)
{
    if (m_InstanceBuilder == nullptr || arguments.size() != 1)
        return nullptr; // List`1 is the only generic definition, with one parameter
    std::vector<Class*> key(arguments.begin(), arguments.end());
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    auto found = m_GenericInstances.find(key);
    if (found != m_GenericInstances.end())
        return found->second;
    // All instances share the definition's name; the argument classes tell them apart.
    Class* instance = m_Image->CreateClass(m_Namespace, m_Name, false);
    instance->m_TypeCode = kTypeGenericInstance;
    instance->m_Construct = m_Construct;
    instance->m_NativeSize = m_NativeSize;
    instance->m_GenericDefinition = this;
    instance->m_GenericArguments = key;
    // The builder runs once the definition and arguments are set, so it can read them, and before
    // Link, which needs the members it adds.
    m_InstanceBuilder(*instance);
    if (!s_DeferLinking && !instance->Link())
        instance = nullptr;
    // An instance that failed to link is remembered as null, so later requests for the same
    // arguments answer null without building it again.
    m_GenericInstances.emplace(std::move(key), instance);
    return instance;
}

Object* Class::GetSystemType()
{
    Object* type = m_SystemType.load(std::memory_order_acquire);
    if (type != nullptr)
        return type;
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    type = m_SystemType.load(std::memory_order_relaxed);
    if (type == nullptr)
    {
        Class* typeClass = ClassOf<SystemType*>();
        auto* systemType = static_cast<SystemType*>(
            AllocateObject(typeClass, typeClass->GetInstanceSize(), ObjectMemory::kUncollectable));
        // Nothing is cached when the allocation fails, so a later call tries again.
        if (systemType == nullptr)
            return nullptr;
        systemType->m_Class = this;
        type = systemType;
        // Stored only after m_Class is set, because readers on the fast path take no lock. Every
        // caller gets the same object, so type objects can be compared by address.
        m_SystemType.store(type, std::memory_order_release);
    }
    return type;
}

Class* Class::FromSystemType(Object* systemType)
{
    // The class must match exactly before the cast below, since any script object may be passed
    // in.
    if (systemType == nullptr || systemType->GetClass() != ClassOf<SystemType*>())
        return nullptr;
    return static_cast<SystemType*>(systemType)->m_Class;
}

void Class::SetLayout(const Layout& layout)
{
    m_IsValueType = layout.isValueType;
    m_TypeCode = layout.typeCode;
    // Flags are merged, not replaced, so those added earlier survive.
    m_Flags |= layout.flags;
    m_NativeSize = layout.nativeSize;
    m_ValueAlignment = layout.nativeAlignment;
    if (layout.construct != nullptr)
        m_Construct = layout.construct;
    m_InstanceBuilder = layout.genericInstanceBuilder;
}

Field& Class::AddField(std::string_view name, const Type* type, std::uint16_t flags)
{
    // Each field has its own allocation, so the returned reference and the pointers in m_FieldList
    // stay valid when the vectors grow. A null type is accepted here and refused by LinkLayout.
    m_Fields.push_back(std::make_unique<Field>(this, name, type, flags));
    m_FieldList.push_back(m_Fields.back().get());
    return *m_Fields.back();
}

Method& Class::AddMethod(std::string_view name, std::uint16_t flags)
{
    m_Methods.push_back(std::make_unique<Method>(this, name, flags));
    m_MethodList.push_back(m_Methods.back().get());
    return *m_Methods.back();
}

void Class::AppendValueReferenceOffsets(const Class* valueClass, std::uint32_t base)
{
    // A value at base 16 whose own reference slots are 0 and 8 adds 16 and 24. The value class
    // must already be linked, or its list would be incomplete.
    for (std::uint32_t offset : valueClass->m_ReferenceOffsets)
        m_ReferenceOffsets.push_back(base + offset);
}

bool Class::Link()
{
    if (m_Linked)
        return true;
    // Linking recurses into the parent and the classes of value fields, so meeting a class that is
    // still being linked means it depends on itself.
    if (m_Linking)
        return FailLink(*this, "its base classes or value fields form a cycle.");
    m_Linking = true;
    bool linked = LinkLayout();
    m_Linking = false;
    m_Linked = linked;
    return linked;
}

bool Class::LinkLayout()
{
    if (m_GenericDefinition != nullptr)
    {
        // Taken now: an instance can be made before its definition's registration body ran.
        m_Parent = m_GenericDefinition->m_Parent;
        m_Flags = m_GenericDefinition->m_Flags;
    }
    if (m_Parent != nullptr)
    {
        // The parent goes first because its finalizer flag, instance size and reference offsets
        // are read below.
        if (!m_Parent->Link())
            return FailLink(*this, "its base class " + m_Parent->GetFullName() + " cannot be used.");
        m_HasFinalizer = m_HasFinalizer || m_Parent->m_HasFinalizer;
    }
    if (m_IsValueType)
    {
        // The size of the boxed form: a 12-byte value takes the object header plus 12 bytes.
        m_InstanceSize = static_cast<std::uint32_t>(kObjectHeaderSize) + m_NativeSize;
        m_ValueSize = m_TypeCode == kTypeVoid ? -1 : static_cast<std::int32_t>(m_NativeSize);
    }
    else
    {
        // Equal sizes pass, which array classes rely on: they take over the native size of their
        // base.
        if (m_Parent != nullptr && m_NativeSize < m_Parent->m_InstanceSize)
            return FailLink(*this, "its native type is smaller than its base class's.");
        m_InstanceSize = m_NativeSize;
        m_ValueSize = static_cast<std::int32_t>(sizeof(void*));
        m_ValueAlignment = alignof(void*);
        // m_FieldList holds only this class's own fields, so the inherited reference slots are
        // copied here; they keep their offsets in the derived object.
        if (m_Parent != nullptr)
            m_ReferenceOffsets = m_Parent->m_ReferenceOffsets;
    }
    for (const Field* field : m_FieldList)
    {
        if (field->GetType() == nullptr)
            return FailLink(*this, "field " + field->GetName() + " has no script type.");
        if (field->IsStatic())
            continue;
        // A value field's class must be laid out first; a reference is one pointer whatever its class.
        Class* fieldClass = field->GetType()->GetClass();
        // Reference fields are not linked from here, so a Node with a Node* field is no cycle.
        if (fieldClass->IsValueType() && !fieldClass->Link())
            return FailLink(*this, "the class of field " + field->GetName() + " cannot be used.");
        std::uint32_t valueSize = fieldClass->IsValueType() ? static_cast<std::uint32_t>(fieldClass->GetValueSize())
                                                            : static_cast<std::uint32_t>(sizeof(void*));
        // The signed test must come first. The sum below it is unsigned, so an offset of -4 with
        // an 8-byte value would wrap to 4 and seem to fit.
        if (field->GetOffset() < static_cast<std::int32_t>(kObjectHeaderSize) ||
            field->GetOffset() + valueSize > m_InstanceSize)
            return FailLink(*this, "field " + field->GetName() + " lies outside the object.");
        // Offsets of reference slots: inside the object, or inside the value data.
        std::uint32_t slot = static_cast<std::uint32_t>(field->GetOffset()) - (m_IsValueType ? kObjectHeaderSize : 0);
        // Field offsets count the header even in value types. A reference at header plus 8 is
        // recorded as 8 in a value type, but with its full offset in a class.
        if (!fieldClass->IsValueType())
            m_ReferenceOffsets.push_back(slot);
        else
            AppendValueReferenceOffsets(fieldClass, slot);
    }
    for (const Method* method : m_MethodList)
    {
        // Registration leaves a null type where a C++ type has no script class; it is caught here,
        // before the class counts as linked.
        if (method->GetReturnType() == nullptr)
            return FailLink(*this, "method " + method->GetName() + " has a type without a script class.");
        for (const Type* parameter : method->GetParamTypes())
        {
            if (parameter == nullptr)
                return FailLink(*this, "method " + method->GetName() + " has a type without a script class.");
        }
    }
    return true;
}
} // namespace Kestro
