#pragma once
// The runtime type of a field, parameter or return value: a class, taken by value or by reference.
// Each class owns its two types, so a type handle stays valid as long as its class.

#include "Platform/Kestro/KestroTypes.h"

namespace Kestro
{
struct Type
{
    Class* klass = nullptr;
    bool byRef = false;

    Class* GetClass() const { return klass; }
    bool IsByRef() const { return byRef; }
    // The element-type code of the class (a by-reference type reports its class's code).
    TypeCode GetTypeCode() const;
};
} // namespace Kestro
