#pragma once
// The animation system's extension point for values it cannot bind by itself: for each curve the
// animation system asks the bindings registered for the target component's class (and its base
// classes), in registration order, to recognise the curve's attribute text; the first that accepts
// names the curve's binding type and later reads and writes the value through the bound curve.
// Bindings live in the modules that own the values (renderers register theirs) and are registered
// through the animation module (IAnimation::RegisterBinding).

#include "Runtime/Core/Kernel/BaseTypes.h"

class Object;

// What the animation system knows of one curve before it is bound.
struct GenericBinding
{
    UInt32 path = 0;      // CRC-32 of the path text
    UInt32 attribute = 0; // CRC-32 of the attribute text, unless the accepting binding replaced it
    SInt32 script = 0;    // instance ID of the script, 0 for none
    UInt16 classID = 0;
    UInt8 customType = 0; // the binding type of the binding that accepted the curve
    UInt8 isPPtrCurve = 0;
};

class IAnimationBinding;

// A curve tied to its target.
struct BoundGenericCurve
{
    SInt32 valueWord = 0;
    int bindingType = 0;
    IAnimationBinding* binding = nullptr;
    Object* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;

    virtual float ReadFloat(const BoundGenericCurve& bound) const = 0;
    virtual void WriteFloat(const BoundGenericCurve& bound, float value) const = 0;
    virtual void WriteObjectReference(const BoundGenericCurve& bound, SInt32 instanceID) const = 0;
    virtual SInt32 ReadObjectReference(const BoundGenericCurve& bound) const = 0;
    // On success the binding may store its own attribute word in the generic binding.
    virtual bool MatchAttribute(const char* attribute, bool isReferenceCurve, GenericBinding& binding) const = 0;
    // The class ID of the bound value's type, -1 to refuse; may set the bound curve's value word.
    virtual int BindTarget(Object& target, const GenericBinding& binding, BoundGenericCurve& bound) const = 0;
    // Two queries no binding of the engine answers: empty values.
    virtual const char* GetSerializedPropertyName(const GenericBinding&) const { return nullptr; }
    virtual const void* GetBindingType(const GenericBinding&) const { return nullptr; }
};
