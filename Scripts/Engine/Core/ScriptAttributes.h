#pragma once
// Attributes that describe script classes and members for tools and reflection, and the base of
// script objects that stand for a native record. None of them calls into the engine.
//   - ComponentMenuPathAttribute: the menu path (levels between "/") and sort order under which a
//     component class is offered; the component UI's classes carry it.
//   - DefaultValueAttribute (an optional parameter's default, as text), ExcludeFromDocsAttribute
//     (an overload that only supplies defaults), TooltipAttribute (a serialized field's tooltip).
//   - ImageEffectOpaque and ImageEffectTransformsToLDR, on a component's "OnRenderImage" method:
//     the filter runs after the opaque geometry instead of at the end of the camera's render, or
//     turns a high-range image into an ordinary one from its output on.
//   - NativeReference: identity by its native pointer, so two script objects for one record are
//     equal and one whose pointer is zero equals null.
//
// Attributes are data in a class's registration; a script that reads a class's custom attributes
// gets new attribute objects made from that data:
//   static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Button", 30};
//   c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
//   ArrayRef<AttributeObject*> found = GetCustomAttributes(ClassOf<Button*>(), ClassOf<ComponentMenuPathAttribute*>());

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Resources.h"

#include <cstdint>

namespace OrvexEngine
{
// The data of a ComponentMenuPathAttribute in a registration.
struct ComponentMenuPath
{
    const char* menuPath;
    std::int32_t order;
};

struct ComponentMenuPathAttribute : Kestro::AttributeObject
{
    Kestro::String* m_MenuPath;
    std::int32_t m_Order;

    // Order 0.
    void Ctor(Kestro::String* menuPath);
    void CtorWithOrder(Kestro::String* menuPath, std::int32_t order);
    Kestro::String* get_menuPath() { return m_MenuPath; }
    std::int32_t get_order() { return m_Order; }
};

struct DefaultValueAttribute : Kestro::AttributeObject
{
    Kestro::Object* m_Value;

    void Ctor(Kestro::String* value) { m_Value = value; }
    Kestro::Object* get_Value() { return m_Value; }
    // False for an object of another class; with a null value, whether the other's is null too;
    // else the value's own equality (texts by their characters, other objects by identity).
    bool Equals(Kestro::Object* other);
    // The object's own hash with a null value, else the value's.
    std::int32_t GetHashCode();
};

struct ExcludeFromDocsAttribute : Kestro::AttributeObject
{
    void Ctor() {}
};

struct TooltipAttribute : PropertyAttribute
{
    Kestro::String* tooltip;

    void Ctor(Kestro::String* text) { tooltip = text; }
};

struct ImageEffectOpaque : Kestro::AttributeObject
{
    void Ctor() {}
};

struct ImageEffectTransformsToLDR : Kestro::AttributeObject
{
    void Ctor() {}
};

struct NativeReference : Kestro::Object
{
    Kestro::IntPtr m_Ptr;

    // Both null: equal; one null: whether the other's pointer is zero; else the same pointer.
    static bool op_Equality(NativeReference* lhs, NativeReference* rhs);
    static bool op_Inequality(NativeReference* lhs, NativeReference* rhs) { return !op_Equality(lhs, rhs); }
    // Another object of this class (else null) compared by op_Equality.
    bool Equals(Kestro::Object* other);
    // The pointer narrowed to 32 bits.
    std::int32_t GetHashCode();
};

// The runtime's hash of an object with no hash of its own: its identity.
std::int32_t IdentityHash(const Kestro::Object* object);

// The class's own attributes whose class is the filter or derives from it (all for a null
// filter), each a new object of its attribute class filled from the registration's data; empty,
// not null, when there are none.
Kestro::ArrayRef<Kestro::AttributeObject*> GetCustomAttributes(Kestro::Class* klass, Kestro::Class* filter);
// In an attribute class's registration: how its objects take the data an attribute line gives.
void SetAttributeDataReader(Kestro::Class& attributeClass, void (*read)(Kestro::AttributeObject*, const void* data));
} // namespace OrvexEngine
