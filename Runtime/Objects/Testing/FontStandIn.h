#pragma once
// The font class belongs to the text library, which the object model's test program does not link.
// Its tests still produce, load and list fonts as plain assets (the built-in resources hold one), so
// the program registers this stand-in under the class's ID and name: a named object with nothing of
// its own. Include it in one source of the program only (it defines the class's registration
// function).

#include "Runtime/Objects/BaseClasses/NamedObject.h"

namespace ObjectsTestStandIns
{
class Font : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Font, NamedObject)
    explicit Font(MemoryLabel label) : NamedObject(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Font, ObjectsTestStandIns::Font, nullptr, nullptr, nullptr)
