#pragma once
// The canvas, canvas renderer and canvas group belong to the UI library, which the object model's
// test program does not link. Its tests still list every engine class, so the program registers
// these stand-ins under the classes' IDs and names. Include it in one source of the program only
// (it defines the classes' registration functions).

#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/GameObject/Component.h"

namespace ObjectsTestStandIns
{
class CanvasRenderer : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasRenderer, Orvex::Component)
    explicit CanvasRenderer(MemoryLabel label) : Orvex::Component(label) {}
};

class Canvas : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    explicit Canvas(MemoryLabel label) : Behaviour(label) {}
};

class CanvasGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    explicit CanvasGroup(MemoryLabel label) : Behaviour(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(CanvasRenderer, ObjectsTestStandIns::CanvasRenderer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Canvas, ObjectsTestStandIns::Canvas, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(CanvasGroup, ObjectsTestStandIns::CanvasGroup, nullptr, nullptr, nullptr)
