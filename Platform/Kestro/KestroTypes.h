#pragma once
// Shared names of the Kestro script runtime: handles, ECMA-335 type codes and attribute words, and
// the fixed layout of script objects on this 64-bit target.

#include <cstddef>
#include <cstdint>

namespace Kestro
{
class Class;
class Field;
class Method;
class Image;
class Domain;
class Thread;
struct Type;
struct Object;
struct String;
struct Array;
struct ListObject;
struct Exception;

// A GC handle: 0 is no handle.
typedef std::uint32_t GCHandle;

// Element-type codes of ECMA-335 partition II 23.1.16, as the runtime reports them for a type.
enum TypeCode : std::uint8_t
{
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeVar = 0x13,
    kTypeGenericInstance = 0x15,
    kTypeIntPtr = 0x18,
    kTypeUIntPtr = 0x19,
    kTypeObject = 0x1c,
    kTypeSZArray = 0x1d,
    kTypeMVar = 0x1e,
};

// Class attribute word (ECMA-335 TypeAttributes).
enum ClassFlags : std::uint32_t
{
    kClassPublic = 0x1,
    kClassNestedPublic = 0x2,
    kClassSequentialLayout = 0x8,
    kClassInterface = 0x20,
    kClassAbstract = 0x80,
    kClassSealed = 0x100,
    kClassSerializable = 0x2000,
};

// Field attribute word (ECMA-335 FieldAttributes). The access level is the low three bits.
enum FieldFlags : std::uint16_t
{
    kFieldAccessMask = 0x7,
    kFieldPrivate = 0x1,
    kFieldAssembly = 0x3,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kFieldSpecialName = 0x200,
    kFieldRTSpecialName = 0x400,
};

// Method attribute word (ECMA-335 MethodAttributes).
enum MethodFlags : std::uint16_t
{
    kMethodAccessMask = 0x7,
    kMethodPrivate = 0x1,
    kMethodFamily = 0x4,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodFinal = 0x20,
    kMethodVirtual = 0x40,
    kMethodHideBySig = 0x80,
    kMethodNewSlot = 0x100,
    kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800,
    kMethodRTSpecialName = 0x1000,
};

// Filter of Class::FindMethod.
enum MethodFilter : int
{
    kMethodFilterNone = 0,
    kMethodFilterInstanceOnly = 1,
    kMethodFilterStaticOnly = 2,
    kMethodFilterNoParameters = 4,
    kMethodFilterThisClassOnly = 8,
};

// Object layout (offsets from an object's address). Every script object starts with a 16-byte
// header: the C++ virtual table pointer of its native type, then its Class. Code that the 32-bit
// layout describes as "the 8-byte header" uses kObjectHeaderSize.
constexpr std::size_t kObjectHeaderSize = 16;
constexpr std::size_t kObjectClassOffset = 8;
// A boxed value's data follows the header.
constexpr std::size_t kBoxedValueOffset = kObjectHeaderSize;
// A string: the UTF-16 length as int32, then the characters (NUL-terminated).
constexpr std::size_t kStringLengthOffset = kObjectHeaderSize;
constexpr std::size_t kStringCharsOffset = kObjectHeaderSize + 4;
// A one-dimensional array: the length as int32 and 4 reserved bytes, then the elements, 8-aligned.
constexpr std::size_t kArrayLengthOffset = kObjectHeaderSize;
constexpr std::size_t kArrayDataOffset = kObjectHeaderSize + 8;
// The largest alignment a script value type may need (array elements are placed at this alignment).
constexpr std::size_t kMaxValueAlignment = 8;

// Name of the runtime's core library image.
constexpr const char kCoreLibraryName[] = "Kestro.CoreLib.dll";
} // namespace Kestro
