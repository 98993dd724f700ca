#pragma once
// Native types of the core library's System classes beyond Object, String, Array, List`1 and the
// exceptions (their own headers). Primitive classes are the C++ arithmetic types: System.Boolean
// bool, System.Char char16_t, System.SByte/Byte int8_t/uint8_t, System.Int16/UInt16,
// System.Int32/UInt32, System.Int64/UInt64 the fixed-width integers, System.Single float,
// System.Double double, System.IntPtr Kestro::IntPtr, System.Void Kestro::Void.

#include "Platform/Kestro/Marshal.h"

namespace Kestro
{
// System.ValueType and System.Enum: the bases of value types and enums (reference classes).
struct ValueType : Object
{};
struct Enum : ValueType
{};

// System.Type: stands for one class (Class::GetSystemType).
struct SystemType : Object
{
    Class* m_Class;
};

// System.Attribute: the base of attribute classes.
struct AttributeObject : Object
{};

// System.Delegate and System.MulticastDelegate: a method bound to a target.
struct Delegate : Object
{
    Object* m_Target;
    IntPtr m_Method;
};
struct MulticastDelegate : Delegate
{};

// System.IDisposable and System.Collections.IEnumerator.
struct IDisposable : Interface
{};
struct IEnumerator : Interface
{};
} // namespace Kestro
