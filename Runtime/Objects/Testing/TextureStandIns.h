#pragma once
// The texture classes belong to the texture library, which the object model's test program does
// not link. Its tests still load, collect and list textures as plain assets, so the program
// registers these stand-ins under the classes' IDs and names: named objects with nothing of their
// own. Include it in one source of the program only (it defines the classes' registration
// functions).

#include "Runtime/Objects/BaseClasses/NamedObject.h"

namespace ObjectsTestStandIns
{
class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    explicit Texture(MemoryLabel label) : NamedObject(label) {}
};

class Texture2D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    explicit Texture2D(MemoryLabel label) : Texture(label) {}
};

class Cubemap : public Texture2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    explicit Cubemap(MemoryLabel label) : Texture2D(label) {}
};

class Texture3D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    explicit Texture3D(MemoryLabel label) : Texture(label) {}
};

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    explicit RenderTexture(MemoryLabel label) : Texture(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Texture, ObjectsTestStandIns::Texture, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Texture2D, ObjectsTestStandIns::Texture2D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Cubemap, ObjectsTestStandIns::Cubemap, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Texture3D, ObjectsTestStandIns::Texture3D, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(RenderTexture, ObjectsTestStandIns::RenderTexture, nullptr, nullptr, nullptr)
