#pragma once
// Setters that store a new value only when it differs from the field's, and say whether they did,
// so that a UI property marks its layout or graphic dirty only on a real change.
//   if (PropertyChangeUtility::SetStruct(m_Spacing, value)) SetDirty();
//   if (PropertyChangeUtility::SetClass(m_Font, font)) SetAllDirty();
//   GetOrAddComponent<CanvasGroup>(gameObject)->set_alpha(0.5F);
//
// Values compare as the runtime's boxed equality does: floats by ==, except that NaN equals NaN
// (so -0 over 0 and NaN over NaN are no change); references by the current value's own Equals
// (engine objects by the engine-object rule: two destroyed ones are equal).

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <cmath>
#include <type_traits>

namespace OrvexEngine
{
namespace UI
{
// The equality of a boxed float: == with NaN equal to NaN.
inline bool BoxedFloatEquals(float current, float value)
{
    return current == value || (std::isnan(current) && std::isnan(value));
}

// The current value's Equals with the new one: the engine-object rule for engine objects, ordinal
// text for strings, the class's own "Equals" when it has one, identity otherwise. A null current
// value raises System.NullReferenceException.
bool ReferenceEquals(Kestro::Object* current, Kestro::Object* value);

// Equality of a value type as the runtime's standard boxed Equals decides it.
template<typename T>
bool BoxedValueEquals(const T& current, const T& value)
{
    if constexpr (std::is_same_v<T, float>)
        return BoxedFloatEquals(current, value);
    else if constexpr (std::is_same_v<T, Vector2>)
        return BoxedFloatEquals(current.x, value.x) && BoxedFloatEquals(current.y, value.y);
    else
    {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "a value type without a boxed equality");
        return current == value;
    }
}

struct PropertyChangeUtility
{
    // For script references: null over null is no change.
    template<typename T>
    static bool SetClass(T*& current, T* value)
    {
        if (current == nullptr && value == nullptr)
            return false;
        if (current != nullptr && ReferenceEquals(current, value))
            return false;
        current = value;
        return true;
    }

    // For records with a typed Equals of their own.
    template<typename T>
    static bool SetEquatableStruct(T& current, T value)
    {
        if (current.Equals(value))
            return false;
        current = value;
        return true;
    }

    // For booleans, characters, integers, floats and enumerations.
    template<typename T>
    static bool SetStruct(T& current, T value)
    {
        if (BoxedValueEquals(current, value))
            return false;
        current = value;
        return true;
    }
};

// The layout group's setter: stores the value and runs the group's SetDirty only on a change.
// Integers, booleans, floats, enumerations and Vector2 compare as boxed values, references by
// their Equals.
template<typename Group, typename T>
void SetLayoutProperty(Group* group, T& current, T value)
{
    bool changed;
    if constexpr (std::is_pointer_v<T>)
        changed = PropertyChangeUtility::SetClass(current, value);
    else
        changed = PropertyChangeUtility::SetStruct(current, value);
    if (changed)
        group->SetDirty();
}

// The game object's component of type T when it has a live one, else a new one. A null game
// object raises System.NullReferenceException.
template<typename T>
T* GetOrAddComponent(GameObject* gameObject)
{
    if (gameObject == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    T* component = gameObject->GetComponent<T>();
    if (OrvexEngine::Object::op_Implicit(component))
        return component;
    return gameObject->AddComponent<T>();
}
} // namespace UI
} // namespace OrvexEngine
