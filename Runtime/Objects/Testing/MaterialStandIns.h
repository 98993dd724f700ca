#pragma once
// The material and the renderer components belong to libraries above the object model, which its
// test program does not link. Its tests still make materials and renderer components by class,
// so the program registers these stand-ins under the classes' IDs and names. Include it in one
// source of the program only (it defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/NamedObject.h"

namespace ObjectsTestStandIns
{
class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject)
    explicit Material(MemoryLabel label) : NamedObject(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Material, ObjectsTestStandIns::Material, nullptr, nullptr, nullptr)
