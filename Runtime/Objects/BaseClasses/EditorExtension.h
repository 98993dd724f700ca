#pragma once
// The common base of game objects, components and named objects. It adds nothing to Object but its
// place in the class hierarchy.

#include "Runtime/Objects/BaseClasses/Object.h"

class EditorExtension : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(EditorExtension, Object)

    explicit EditorExtension(MemoryLabel label) : Object(label) {}
};
