#pragma once
// A script class: its names and image, base class, interfaces, nesting class, attribute flags,
// layout, fields, methods and attributes. Classes are created when the runtime starts (from the
// registrations of ClassBuilder.h) or on demand (array classes and generic instances), and live
// until the process ends. After start-up a class never changes, except for its caches, which
// are filled under a lock.

#include "Platform/Kestro/Type.h"

#include <atomic>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestro
{
// An attribute placed on a class, field or method: the attribute class and an optional pointer to
// static data that describes its arguments (owned by the registering code).
struct Attribute
{
    Class* klass = nullptr;
    const void* data = nullptr;
};

// The first attribute of the list whose class is the given class or derives from it; null when none.
const Attribute* FindAttributeIn(const std::vector<Attribute>& attributes, const Class* attributeClass);

// Constructs the native part of a new object in zeroed memory (the C++ virtual table pointer).
typedef void (*ConstructFunction)(void* memory);
// Adds the fields and methods of a new instance of a generic class definition.
typedef void (*GenericInstanceBuilder)(Class& instance);

class Class
{
public:
    Class(Image* image, std::string_view namespaceName, std::string_view name);
    ~Class();
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& GetName() const { return m_Name; }
    const std::string& GetNamespace() const { return m_Namespace; }
    // "Namespace.Name", or the bare name without a namespace.
    std::string GetFullName() const;
    Image* GetImage() const { return m_Image; }
    Class* GetParent() const { return m_Parent; }
    Class* GetDeclaringClass() const { return m_DeclaringClass; }
    const std::vector<Class*>& GetInterfaces() const { return m_Interfaces; }
    std::uint32_t GetFlags() const { return m_Flags; }

    bool IsValueType() const { return m_IsValueType; }
    bool IsEnum() const { return m_EnumBaseClass != nullptr; }
    bool IsInterface() const { return (m_Flags & kClassInterface) != 0; }
    bool IsAbstract() const { return (m_Flags & kClassAbstract) != 0; }
    bool IsArray() const { return m_ElementClass != nullptr; }
    // A generic definition (List`1 itself), not one of its instances.
    bool IsGeneric() const { return m_InstanceBuilder != nullptr; }
    bool IsGenericInstance() const { return m_GenericDefinition != nullptr; }
    Class* GetGenericDefinition() const { return m_GenericDefinition; }
    const std::vector<Class*>& GetGenericArguments() const { return m_GenericArguments; }
    // The underlying integer class of an enum; null for other classes.
    Class* GetEnumBaseClass() const { return m_EnumBaseClass; }
    // The element class of an array class; null for other classes.
    Class* GetElementClass() const { return m_ElementClass; }
    int GetRank() const { return m_ElementClass ? 1 : 0; }

    // Bytes of one object, header included (arrays and strings: the fixed part).
    std::uint32_t GetInstanceSize() const { return m_InstanceSize; }
    // Bytes of one value of the class in a field or array element: the value's size for value
    // types (an enum's underlying size), the pointer size for references; -1 for System.Void.
    std::int32_t GetValueSize() const { return m_ValueSize; }
    std::uint32_t GetValueAlignment() const { return m_ValueAlignment; }
    // Whether a value (or for reference classes an instance) holds references the collector and
    // the reachability pass must follow.
    bool ContainsReferences() const { return !m_ReferenceOffsets.empty(); }
    // Offsets of the reference slots: inside an object for reference classes, inside the value
    // data for value types (nested value types flattened).
    const std::vector<std::uint32_t>& GetReferenceOffsets() const { return m_ReferenceOffsets; }
    bool HasFinalizer() const { return m_HasFinalizer; }

    TypeCode GetTypeCode() const { return m_TypeCode; }
    const Type* GetType() const { return &m_Type; }
    const Type* GetByRefType() const { return &m_ByRefType; }

    // True when this class is the other, derives from it, or implements it (interfaces of
    // interfaces included).
    bool IsSubclassOf(const Class* other) const;
    // True when the candidate is this class or one of its base classes (interfaces not considered).
    bool HasParent(const Class* candidate) const;

    const std::vector<Attribute>& GetAttributes() const { return m_Attributes; }
    // The first attribute whose class is the given class or derives from it; null when none.
    const Attribute* FindAttribute(const Class* attributeClass) const;
    bool HasAttribute(const Class* attributeClass) const { return FindAttribute(attributeClass) != nullptr; }

    // This class's own fields and methods, in declaration order.
    const std::vector<Field*>& GetFields() const { return m_FieldList; }
    const std::vector<Method*>& GetMethods() const { return m_MethodList; }
    // The field of that name in this class or, failing that, its nearest base class.
    Field* GetField(std::string_view name) const;
    // The first method in declaration order whose name matches, whose parameter count matches
    // (any when -1), which is not an open generic definition and which passes the filter; the
    // search continues in the base classes unless the filter holds kMethodFilterThisClassOnly.
    Method* FindMethod(std::string_view name, int parameterCount = -1, int filter = kMethodFilterNone) const;
    // The implementation of a virtual or interface method for objects of this class: the nearest
    // method of the same name and parameter types from this class up. The method itself when it is
    // neither virtual nor abstract; null when an abstract method has no implementation.
    Method* GetVirtualMethod(const Method* method) const;
    // What a call of the instance method runs on an object of this class: the method itself, or
    // for an abstract method the implementation GetVirtualMethod finds (null when there is none);
    // instance is false when objects of this class are not instances of the method's class.
    // Resolved once per class and method, then read without a lock.
    struct CallTarget
    {
        const Method* method;
        bool instance;
    };
    CallTarget GetCallTarget(const Method* method) const
    {
        if (const CallCache* cache = m_CallCache.load(std::memory_order_acquire))
        {
            for (const CallCacheEntry& entry : cache->entries)
            {
                if (entry.method == method)
                    return entry.target;
            }
        }
        return ResolveCallTarget(method);
    }

    // The one-dimensional array class of this element class, created on first use; null for
    // another rank or for System.Void.
    Class* GetArrayClass(int rank = 1);
    // The instance of this generic definition for the argument classes, created on first use;
    // null when this class is not a generic definition or the argument count differs.
    Class* MakeGenericInstance(std::span<Class* const> arguments);
    // The System.Type object of this class, created on first use and never collected.
    Object* GetSystemType();
    // The class a System.Type object stands for; null for null.
    static Class* FromSystemType(Object* systemType);

    // Registration (ClassBuilder) and runtime start-up only.
    struct Layout
    {
        bool isValueType = false;
        TypeCode typeCode = kTypeClass;
        std::uint32_t flags = 0;
        std::uint32_t nativeSize = 0; // sizeof the C++ type (the value size for value types)
        std::uint32_t nativeAlignment = 1;
        ConstructFunction construct = nullptr;
        GenericInstanceBuilder genericInstanceBuilder = nullptr; // set for a generic definition
    };
    void SetLayout(const Layout& layout);
    void SetParent(Class* parent) { m_Parent = parent; }
    void SetDeclaringClass(Class* declaringClass) { m_DeclaringClass = declaringClass; }
    void AddInterface(Class* interfaceClass) { m_Interfaces.push_back(interfaceClass); }
    void AddFlags(std::uint32_t flags) { m_Flags |= flags; }
    void SetTypeCode(TypeCode code) { m_TypeCode = code; }
    void SetEnumBaseClass(Class* baseClass) { m_EnumBaseClass = baseClass; }
    void SetHasFinalizer() { m_HasFinalizer = true; }
    void AddAttribute(Class* attributeClass, const void* data) { m_Attributes.push_back({attributeClass, data}); }
    Field& AddField(std::string_view name, const Type* type, std::uint16_t flags);
    Method& AddMethod(std::string_view name, std::uint16_t flags);
    // Settles inherited facts once the parent is linked: instance size, reference offsets,
    // finalizer. Links the parent first. Answers false (with an error logged) for a broken layout.
    bool Link();
    bool IsLinked() const { return m_Linked; }
    // While the runtime creates the registered classes, classes made on demand (array classes,
    // generic instances) wait to be linked with the others.
    static void SetDeferLinking(bool defer) { s_DeferLinking = defer; }
    ConstructFunction GetConstructFunction() const { return m_Construct; }

private:
    friend class Image;
    struct CallCacheEntry
    {
        const Method* method;
        CallTarget target;
    };
    // Published whole and never changed: a resolve publishes a copy with one entry more.
    struct CallCache
    {
        std::vector<CallCacheEntry> entries;
    };
    CallTarget ResolveCallTarget(const Method* method) const;
    void InitializeArrayClass(Class* elementClass);
    bool LinkLayout();
    void AppendValueReferenceOffsets(const Class* valueClass, std::uint32_t base);

    std::string m_Name;
    std::string m_Namespace;
    Image* m_Image;
    Class* m_Parent = nullptr;
    Class* m_DeclaringClass = nullptr;
    std::vector<Class*> m_Interfaces;
    std::uint32_t m_Flags = 0;
    TypeCode m_TypeCode = kTypeClass;
    bool m_IsValueType = false;
    bool m_HasFinalizer = false;
    bool m_Linked = false;
    bool m_Linking = false;
    std::uint32_t m_NativeSize = 0;
    std::uint32_t m_InstanceSize = 0;
    std::int32_t m_ValueSize = 0;
    std::uint32_t m_ValueAlignment = 1;
    Class* m_ElementClass = nullptr;
    Class* m_EnumBaseClass = nullptr;
    Class* m_GenericDefinition = nullptr;
    std::vector<Class*> m_GenericArguments;
    GenericInstanceBuilder m_InstanceBuilder = nullptr;
    ConstructFunction m_Construct = nullptr;
    std::vector<std::unique_ptr<Field>> m_Fields;
    std::vector<std::unique_ptr<Method>> m_Methods;
    std::vector<Field*> m_FieldList;
    std::vector<Method*> m_MethodList;
    std::vector<Attribute> m_Attributes;
    std::vector<std::uint32_t> m_ReferenceOffsets;
    Type m_Type;
    Type m_ByRefType;
    // Caches, filled under the metadata lock.
    std::atomic<Class*> m_ArrayClass{nullptr};
    std::atomic<Object*> m_SystemType{nullptr};
    std::map<std::vector<Class*>, Class*> m_GenericInstances;
    mutable std::atomic<const CallCache*> m_CallCache{nullptr};
    // Every table published, kept until the class goes: a reader may still walk an older one.
    mutable std::vector<std::unique_ptr<CallCache>> m_CallCaches;

    static inline bool s_DeferLinking = false;
};
} // namespace Kestro
