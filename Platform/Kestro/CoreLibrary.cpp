// The core library: the System classes every script image builds on.
#include "Platform/Kestro/CoreLibrary.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"

namespace Kestro
{
// System.Object, System.String and the other classes with their own type codes.
KESTRO_CLASS(Object, void, kCoreLibraryName, "System", "Object")
{
    c.Flags(kClassPublic | kClassSerializable);
    c.GetClass().SetTypeCode(kTypeObject);
    c.Method<&Object::DefaultToString>("ToString", kMethodPublic | kMethodVirtual | kMethodHideBySig);
}

KESTRO_CLASS(ValueType, Object, kCoreLibraryName, "System", "ValueType")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
}

KESTRO_CLASS(Enum, ValueType, kCoreLibraryName, "System", "Enum")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
}

KESTRO_CLASS(String, Object, kCoreLibraryName, "System", "String")
{
    c.Flags(kClassPublic | kClassSealed | kClassSerializable);
    c.GetClass().SetTypeCode(kTypeString);
}

KESTRO_CLASS(Array, Object, kCoreLibraryName, "System", "Array")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
}

KESTRO_CLASS(SystemType, Object, kCoreLibraryName, "System", "Type")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
    c.Field("m_Class", &SystemType::m_Class, kFieldPrivate);
}

KESTRO_CLASS(AttributeObject, Object, kCoreLibraryName, "System", "Attribute")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
}

KESTRO_CLASS(Delegate, Object, kCoreLibraryName, "System", "Delegate")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
    c.Field("m_target", &Delegate::m_Target, kFieldPrivate);
    c.Field("method_ptr", &Delegate::m_Method, kFieldPrivate);
}

KESTRO_CLASS(MulticastDelegate, Delegate, kCoreLibraryName, "System", "MulticastDelegate")
{
    c.Flags(kClassPublic | kClassAbstract | kClassSerializable);
}

KESTRO_CLASS(IDisposable, void, kCoreLibraryName, "System", "IDisposable")
{
    c.Flags(kClassPublic);
    c.AbstractMethod<void()>("Dispose");
}

KESTRO_CLASS(IEnumerator, void, kCoreLibraryName, "System.Collections", "IEnumerator")
{
    c.Flags(kClassPublic);
    c.AbstractMethod<bool()>("MoveNext");
    c.AbstractMethod<Object*()>("get_Current");
    c.AbstractMethod<void()>("Reset");
}

KESTRO_CLASS(ListObject, Object, kCoreLibraryName, "System.Collections.Generic", "List`1")
{
    c.Flags(kClassPublic | kClassSerializable);
}

// Primitive value types: their type codes come from the C++ types.
#define KESTRO_PRIMITIVE(Type, name)                               \
    KESTRO_CLASS(Type, void, kCoreLibraryName, "System", name)     \
    {                                                              \
        c.Flags(kClassPublic | kClassSealed | kClassSerializable); \
    }

KESTRO_PRIMITIVE(Void, "Void")
KESTRO_PRIMITIVE(bool, "Boolean")
KESTRO_PRIMITIVE(char16_t, "Char")
KESTRO_PRIMITIVE(std::int8_t, "SByte")
KESTRO_PRIMITIVE(std::uint8_t, "Byte")
KESTRO_PRIMITIVE(std::int16_t, "Int16")
KESTRO_PRIMITIVE(std::uint16_t, "UInt16")
KESTRO_PRIMITIVE(std::int32_t, "Int32")
KESTRO_PRIMITIVE(std::uint32_t, "UInt32")
KESTRO_PRIMITIVE(std::int64_t, "Int64")
KESTRO_PRIMITIVE(std::uint64_t, "UInt64")
KESTRO_PRIMITIVE(float, "Single")
KESTRO_PRIMITIVE(double, "Double")
KESTRO_PRIMITIVE(IntPtr, "IntPtr")
#undef KESTRO_PRIMITIVE

// Exceptions.
KESTRO_CLASS(Exception, Object, kCoreLibraryName, "System", "Exception")
{
    c.Flags(kClassPublic | kClassSerializable);
    c.Field("_message", &Exception::m_Message, kFieldPrivate);
    c.Field("_innerException", &Exception::m_InnerException, kFieldPrivate);
    c.Field("_HResult", &Exception::m_HResult, kFieldPrivate);
}

#define KESTRO_EXCEPTION(Type, Base, namespaceName)                  \
    KESTRO_CLASS(Type, Base, kCoreLibraryName, namespaceName, #Type) \
    {                                                                \
        c.Flags(kClassPublic | kClassSerializable);                  \
    }

KESTRO_EXCEPTION(SystemException, Exception, "System")
KESTRO_EXCEPTION(ArgumentException, SystemException, "System")
KESTRO_EXCEPTION(ArgumentNullException, ArgumentException, "System")
KESTRO_EXCEPTION(ArgumentOutOfRangeException, ArgumentException, "System")
KESTRO_EXCEPTION(ArithmeticException, SystemException, "System")
KESTRO_EXCEPTION(OverflowException, ArithmeticException, "System")
KESTRO_EXCEPTION(DivideByZeroException, ArithmeticException, "System")
KESTRO_EXCEPTION(FormatException, SystemException, "System")
KESTRO_EXCEPTION(IndexOutOfRangeException, SystemException, "System")
KESTRO_EXCEPTION(InvalidCastException, SystemException, "System")
KESTRO_EXCEPTION(InvalidOperationException, SystemException, "System")
KESTRO_EXCEPTION(ObjectDisposedException, InvalidOperationException, "System")
KESTRO_EXCEPTION(MemberAccessException, SystemException, "System")
KESTRO_EXCEPTION(MissingMemberException, MemberAccessException, "System")
KESTRO_EXCEPTION(MissingMethodException, MissingMemberException, "System")
KESTRO_EXCEPTION(MissingFieldException, MissingMemberException, "System")
KESTRO_EXCEPTION(NotImplementedException, SystemException, "System")
KESTRO_EXCEPTION(NotSupportedException, SystemException, "System")
KESTRO_EXCEPTION(NullReferenceException, SystemException, "System")
KESTRO_EXCEPTION(OutOfMemoryException, SystemException, "System")
KESTRO_EXCEPTION(KeyNotFoundException, SystemException, "System.Collections.Generic")
KESTRO_EXCEPTION(SecurityException, SystemException, "System.Security")
KESTRO_EXCEPTION(TargetParameterCountException, Exception, "System.Reflection")
KESTRO_EXCEPTION(IOException, SystemException, "System.IO")
KESTRO_EXCEPTION(EndOfStreamException, IOException, "System.IO")
KESTRO_EXCEPTION(FileNotFoundException, IOException, "System.IO")
#undef KESTRO_EXCEPTION
} // namespace Kestro
