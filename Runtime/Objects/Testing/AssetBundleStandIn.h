#pragma once
// The asset bundle belongs to the asset-bundle library, which the object model's test program does not link. The
// program registers this stand-in under the class's ID and name. Include it in one source of the program only (it
// defines the class's registration function).

#include "Runtime/Objects/BaseClasses/NamedObject.h"

namespace ObjectsTestStandIns
{
class AssetBundle : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    explicit AssetBundle(MemoryLabel label) : NamedObject(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(AssetBundle, ObjectsTestStandIns::AssetBundle, nullptr, nullptr, nullptr)
