#pragma once
// The material, the sprite and the renderer components belong to libraries above the object model, which its
// test program does not link. Its tests still make materials and renderer components by class,
// so the program registers these stand-ins under the classes' IDs and names. Include it in one
// source of the program only (it defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/GameObject/Component.h"

namespace ObjectsTestStandIns
{
class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject)
    explicit Material(MemoryLabel label) : NamedObject(label) {}
};

class Renderer : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Renderer, Orvex::Component)
    explicit Renderer(MemoryLabel label) : Orvex::Component(label) {}
};

class MeshRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    explicit MeshRenderer(MemoryLabel label) : Renderer(label) {}
};

class SpriteRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    explicit SpriteRenderer(MemoryLabel label) : Renderer(label) {}
};

class Sprite : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    explicit Sprite(MemoryLabel label) : NamedObject(label) {}
};

class MeshFilter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshFilter, Orvex::Component)
    explicit MeshFilter(MemoryLabel label) : Orvex::Component(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Material, ObjectsTestStandIns::Material, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Renderer, ObjectsTestStandIns::Renderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MeshRenderer, ObjectsTestStandIns::MeshRenderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(SpriteRenderer, ObjectsTestStandIns::SpriteRenderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Sprite, ObjectsTestStandIns::Sprite, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MeshFilter, ObjectsTestStandIns::MeshFilter, nullptr, nullptr, nullptr)
