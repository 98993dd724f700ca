#pragma once
// Registering script classes from C++. A registration names the C++ type, its script base type
// (void: System.Object for classes, System.ValueType for structs, System.Enum for enums, none for
// interfaces, which are empty tag structs deriving from Kestro::Interface), the image, the namespace and the class
// name; its body declares the members:
//
//   struct Node : Kestro::Object
//   {
//       Node* m_Next;
//       std::int32_t m_Value;
//       void Ctor(std::int32_t value) { m_Value = value; }
//       std::int32_t Sum() const;
//       static Node* Make(std::int32_t value);
//   };
//
//   KESTRO_CLASS(Node, Kestro::Object, "Game.dll", "Game", "Node")
//   {
//       c.Flags(Kestro::kClassSerializable);
//       c.Field("m_Next", &Node::m_Next, Kestro::kFieldPrivate).AddAttribute(Kestro::ClassOf<SerializeField>());
//       c.Field("m_Value", &Node::m_Value);
//       c.Constructor<&Node::Ctor>();
//       c.Method<&Node::Sum>("Sum");
//       c.Method<&Node::Make>("Make"); // a static function gives a static method
//   }
//
// The runtime creates every registered class when it starts, then runs the bodies, then links the
// classes, so a body may name any registered class whatever the order of the registrations.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Field.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/Marshal.h"
#include "Platform/Kestro/Method.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Kestro
{
// Logs a registration error: a member whose C++ type has no registered script class.
void ReportUnregisteredType(const Class& klass, const char* memberName);

template<typename T>
class ClassBuilder
{
public:
    explicit ClassBuilder(Class& klass) : m_Class(klass) {}

    Class& GetClass() const { return m_Class; }

    ClassBuilder& Flags(std::uint32_t flags)
    {
        m_Class.AddFlags(flags);
        return *this;
    }
    template<typename I>
    ClassBuilder& Implements()
    {
        m_Class.AddInterface(Require(ClassOf<I>(), "(interface)"));
        return *this;
    }
    template<typename D>
    ClassBuilder& NestedIn()
    {
        m_Class.SetDeclaringClass(Require(ClassOf<D>(), "(declaring class)"));
        return *this;
    }
    template<typename A>
    ClassBuilder& Attribute(const void* data = nullptr)
    {
        m_Class.AddAttribute(Require(ClassOf<A>(), "(attribute)"), data);
        return *this;
    }

    // An instance field: a member of T (or of a base of T).
    template<typename U, typename C>
    Kestro::Field& Field(const char* name, U C::*member, std::uint16_t flags = kFieldPublic)
    {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the registered type");
        static_assert(std::is_trivially_copyable_v<U>, "a field is a script reference, a value or a native pointer");
        std::int32_t offset = MemberOffset(static_cast<U T::*>(member));
        if constexpr (!std::is_base_of_v<Object, T>)
            offset += static_cast<std::int32_t>(kObjectHeaderSize); // counted in the boxed form
        Kestro::Field& field = m_Class.AddField(name, RequireType(TypeOf<U>(), name), flags & ~kFieldStatic);
        field.SetOffset(offset);
        return field;
    }

    // A static field: a C++ variable (typically a static member of T).
    template<typename U>
    Kestro::Field& StaticField(const char* name, U* variable, std::uint16_t flags = kFieldPublic)
    {
        static_assert(std::is_trivially_copyable_v<U>, "a field is a script reference, a value or a native pointer");
        Kestro::Field& field = m_Class.AddField(name, RequireType(TypeOf<U>(), name), flags | kFieldStatic);
        field.SetStaticAddress(const_cast<std::remove_cv_t<U>*>(variable));
        return field;
    }

    // A named value of an enum (a static literal field).
    Kestro::Field& Value(const char* name, T value) requires std::is_enum_v<T>
    {
        Kestro::Field& field = m_Class.AddField(name, m_Class.GetType(), kFieldPublic | kFieldStatic | kFieldLiteral);
        field.SetLiteralValue(static_cast<std::int64_t>(value));
        return field;
    }

    // A method run by the C++ function F: a member function of T or of a base of T gives an
    // instance method, a free or static function a static method.
    template<auto F>
    Kestro::Method& Method(const char* name, std::uint16_t flags = kMethodPublic | kMethodHideBySig)
    {
        using Thunk = MethodThunk<F>;
        if constexpr (!Thunk::kIsStatic)
            static_assert(std::is_base_of_v<typename Thunk::Traits::Self, T>, "the method must belong to the type");
        Kestro::Method& method =
            m_Class.AddMethod(name, Thunk::kIsStatic ? (flags | kMethodStatic) : (flags & ~kMethodStatic));
        SetSignature(method, static_cast<typename Thunk::Traits::Return*>(nullptr),
                     static_cast<typename Thunk::Arguments*>(nullptr));
        method.SetInvoker(&Thunk::Invoke);
        return method;
    }

    // An abstract virtual method without implementation (interface methods); Signature is a
    // function type such as bool().
    template<typename Signature>
    Kestro::Method& AbstractMethod(const char* name, std::uint16_t flags = kMethodPublic)
    {
        using Traits = FunctionTraits<Signature>;
        Kestro::Method& method = m_Class.AddMethod(name, flags | kMethodVirtual | kMethodAbstract | kMethodNewSlot);
        SetSignature(method, static_cast<typename Traits::Return*>(nullptr),
                     static_cast<typename Traits::Arguments*>(nullptr));
        return method;
    }

    // The instance constructor ".ctor", run by the member function F returning void.
    template<auto F>
    Kestro::Method& Constructor(std::uint16_t flags = kMethodPublic)
    {
        static_assert(!MethodThunk<F>::kIsStatic && std::is_void_v<typename MethodThunk<F>::Traits::Return>,
                      "a constructor is a member function returning void");
        return Method<F>(".ctor", flags | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName);
    }

    // The finalizer "Finalize", run by the member function F on the runtime's finalizer thread
    // once the object is unreachable; it may only release native resources.
    template<auto F>
    Kestro::Method& Finalizer()
    {
        m_Class.SetHasFinalizer();
        return Method<F>("Finalize", kMethodFamily | kMethodVirtual | kMethodHideBySig);
    }

private:
    template<typename R, typename... A>
    static void SetSignature(Kestro::Method& method, R*, std::tuple<A...>*)
    {
        method.SetSignature(RequireTypeOf<R>(method), {RequireTypeOf<A>(method)...});
    }
    template<typename A>
    static const Type* RequireTypeOf(const Kestro::Method& method)
    {
        const Type* type = TypeOf<A>();
        if (type == nullptr)
            ReportUnregisteredType(*method.GetClass(), method.GetName().c_str());
        return type;
    }
    Class* Require(Class* klass, const char* what) const
    {
        if (klass == nullptr)
            ReportUnregisteredType(m_Class, what);
        return klass;
    }
    const Type* RequireType(const Type* type, const char* memberName) const
    {
        if (type == nullptr)
            ReportUnregisteredType(m_Class, memberName);
        return type;
    }

    Class& m_Class;
};

// Describes the native layout of a registered C++ type.
template<typename T>
constexpr TypeCode PrimitiveTypeCode()
{
    if constexpr (std::is_same_v<T, Void>)
        return kTypeVoid;
    else if constexpr (std::is_same_v<T, bool>)
        return kTypeBoolean;
    else if constexpr (std::is_same_v<T, char16_t>)
        return kTypeChar;
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return kTypeI1;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return kTypeU1;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return kTypeI2;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return kTypeU2;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return kTypeI4;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return kTypeU4;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return kTypeI8;
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return kTypeU8;
    else if constexpr (std::is_same_v<T, float>)
        return kTypeR4;
    else if constexpr (std::is_same_v<T, double>)
        return kTypeR8;
    else if constexpr (std::is_same_v<T, IntPtr>)
        return kTypeIntPtr;
    else if constexpr (std::is_base_of_v<Object, T> || std::is_base_of_v<Interface, T>)
        return kTypeClass;
    else
        return kTypeValueType;
}

template<typename T>
Class::Layout LayoutOf()
{
    Class::Layout layout;
    layout.typeCode = PrimitiveTypeCode<T>();
    if constexpr (std::is_base_of_v<Interface, T>)
    {
        layout.flags = kClassInterface | kClassAbstract;
    }
    else if constexpr (std::is_base_of_v<Object, T>)
    {
        static_assert(
            requires(void* memory) { ::new (memory) T; }, "a script class declares no constructors");
        // A member with a destructor (std::vector, std::function, std::string, smart pointers) keeps
        // memory the collector neither scans nor frees: the script objects it refers to are
        // collected while in use, and the memory leaks with every object.
        static_assert(std::is_same_v<T, Object> || std::is_trivially_destructible_v<T>,
                      "a script class holds only script references (X*, ArrayRef, ListRef, DelegateRef), values and "
                      "native pointers: no C++ containers, std::function, std::string or destructors");
        layout.nativeSize = sizeof(T);
        layout.nativeAlignment = alignof(T);
        layout.construct = [](void* memory) { ::new (memory) T; };
        // A generic definition builds the members of each of its instances.
        if constexpr (requires(Class & instance) { T::BuildGenericInstance(instance); })
            layout.genericInstanceBuilder = &T::BuildGenericInstance;
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<T>, "a script value type is copied bit for bit");
        static_assert(alignof(T) <= kMaxValueAlignment, "script values are at most 8-aligned");
        layout.isValueType = true;
        layout.nativeSize = sizeof(T);
        layout.nativeAlignment = alignof(T);
    }
    return layout;
}

// One class registration, made by KESTRO_CLASS at static initialisation; the runtime creates the
// classes of all registrations when it starts.
struct ClassRegistration
{
    struct Definition
    {
        Class** slot;
        Class** baseSlot;
        Class::Layout layout;
        void (*body)(Class& klass);
        bool isEnum;
    };

    template<typename T, typename Base, void (*Body)(ClassBuilder<T>&)>
    static Definition Of()
    {
        static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T> || !std::is_base_of_v<Object, T>,
                      "a script class derives from its script base class");
        Definition definition;
        definition.slot = &ClassSlot<T>::s_Class;
        if constexpr (std::is_void_v<Base>)
            definition.baseSlot = nullptr;
        else
            definition.baseSlot = &ClassSlot<Base>::s_Class;
        definition.layout = LayoutOf<T>();
        definition.body = &RunBody<T, Body>;
        definition.isEnum = std::is_enum_v<T>;
        return definition;
    }

    ClassRegistration(const Definition& definition, const char* imageName, const char* namespaceName, const char* name);
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    Definition definition;
    const char* imageName;
    const char* namespaceName;
    const char* name;
    // Linked by the registrations that follow: registrations are const objects, so the link is
    // mutable (writing through a const object would be undefined, and a compiler may place one in
    // memory that is read-only by then).
    mutable ClassRegistration* next = nullptr;

private:
    template<typename T, void (*Body)(ClassBuilder<T>&)>
    static void RunBody(Class& klass)
    {
        ClassBuilder<T> builder(klass);
        if constexpr (std::is_enum_v<T>)
        {
            // An enum's one instance field holds its value.
            const Type* valueType = TypeOf<std::underlying_type_t<T>>();
            klass.SetEnumBaseClass(valueType ? valueType->GetClass() : nullptr);
            klass.AddField("value__", valueType, kFieldPublic | kFieldSpecialName | kFieldRTSpecialName)
                .SetOffset(static_cast<std::int32_t>(kObjectHeaderSize));
        }
        Body(builder);
    }
};

// Runtime start-up only: creates the classes of every registration, runs their bodies and links
// them. False (with the errors logged) when a class cannot be used.
bool CreateRegisteredClasses();
} // namespace Kestro

#define KESTRO_CONCAT_INNER(a, b) a##b
#define KESTRO_CONCAT(a, b) KESTRO_CONCAT_INNER(a, b)

// Registers the C++ type as a script class; the block that follows is the body, with the builder
// named c.
#define KESTRO_CLASS(Type, Base, imageName, namespaceName, className) \
    KESTRO_CLASS_WITH_BODY(Type, Base, imageName, namespaceName, className, KESTRO_CONCAT(kestroClassBody, __COUNTER__))

// The registration is not const: the next one links itself into it (a const one may be placed in
// memory that is read-only by the time static initialisers run).
#define KESTRO_CLASS_WITH_BODY(Type, Base, imageName, namespaceName, className, body)               \
    static void body(::Kestro::ClassBuilder<Type>& c);                                              \
    static ::Kestro::ClassRegistration KESTRO_CONCAT(body, Registration)(                           \
        ::Kestro::ClassRegistration::Of<Type, Base, &body>(), imageName, namespaceName, className); \
    static void body([[maybe_unused]] ::Kestro::ClassBuilder<Type>& c)
