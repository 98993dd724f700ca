#pragma once
// The mesh class belongs to the mesh library, which the object model's test program does not link.
// Its tests still produce, load, collect and reference meshes as plain assets, so the program
// registers this stand-in under the class's ID and name: a named object with nothing of its own.
// Include it in one source of the program only (it defines the class's registration function).

#include "Runtime/Objects/BaseClasses/NamedObject.h"

namespace ObjectsTestStandIns
{
class Mesh : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    explicit Mesh(MemoryLabel label) : NamedObject(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Mesh, ObjectsTestStandIns::Mesh, nullptr, nullptr, nullptr)
