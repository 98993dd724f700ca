#pragma once
// What the curve code needs of a value type: its float components, its zero, and whether one
// stepped component steps the whole value (quaternions, whose components only mean something
// together) or only itself.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

template<typename T>
struct CurveValueTraits;

template<>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr bool kStepsWholeValue = false;
    static float Zero() { return 0.0F; }
    static float& Component(float& v, int) { return v; }
    static float Component(const float& v, int) { return v; }
};

template<>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepsWholeValue = false;
    static Vector3f Zero() { return Vector3f::zero; }
    static float& Component(Vector3f& v, int i) { return v[i]; }
    static float Component(const Vector3f& v, int i) { return v[i]; }
};

template<>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepsWholeValue = true;
    static Quaternionf Zero() { return Quaternionf(0.0F, 0.0F, 0.0F, 0.0F); }
    static float& Component(Quaternionf& v, int i) { return v[i]; }
    static float Component(const Quaternionf& v, int i) { return v[i]; }
};
