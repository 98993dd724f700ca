// Registration of the script-facing engine value types that script fields hold and serialization
// knows by class (EngineScriptClasses.h).

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/EngineScriptClasses.h"

// Fixes the assembly and namespace, so each use gives only the C++ type, its base and its script
// name. The braces after a use are the registration body, where c is the class being built. The
// value types pass void as their base.
#define ORVEX_ENGINE_VALUE_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Vector2, void, "Vector2")
{
    // Name and member pointer are given separately, and the compiler does not check that they
    // agree.
    c.Field("x", &OrvexEngine::Vector2::x);
    c.Field("y", &OrvexEngine::Vector2::y);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Vector3, void, "Vector3")
{
    c.Field("x", &OrvexEngine::Vector3::x);
    c.Field("y", &OrvexEngine::Vector3::y);
    c.Field("z", &OrvexEngine::Vector3::z);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Vector4, void, "Vector4")
{
    c.Field("x", &OrvexEngine::Vector4::x);
    c.Field("y", &OrvexEngine::Vector4::y);
    c.Field("z", &OrvexEngine::Vector4::z);
    c.Field("w", &OrvexEngine::Vector4::w);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Quaternion, void, "Quaternion")
{
    // The same four floats as Vector4, yet a class of its own, so a boxed value of one is never
    // taken for the other.
    c.Field("x", &OrvexEngine::Quaternion::x);
    c.Field("y", &OrvexEngine::Quaternion::y);
    c.Field("z", &OrvexEngine::Quaternion::z);
    c.Field("w", &OrvexEngine::Quaternion::w);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Rect, void, "Rect")
{
    c.Field("m_XMin", &OrvexEngine::Rect::m_XMin);
    c.Field("m_YMin", &OrvexEngine::Rect::m_YMin);
    c.Field("m_Width", &OrvexEngine::Rect::m_Width);
    c.Field("m_Height", &OrvexEngine::Rect::m_Height);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Matrix4x4, void, "Matrix4x4")
{
    using M = OrvexEngine::Matrix4x4;
    // Listed in storage order, by columns: position 1 is m10 and position 4 is m01.
    float M::* const members[16] = {&M::m00, &M::m10, &M::m20, &M::m30, &M::m01, &M::m11, &M::m21, &M::m31,
                                    &M::m02, &M::m12, &M::m22, &M::m32, &M::m03, &M::m13, &M::m23, &M::m33};
    static const char* const names[16] = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                          "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    // The two arrays are matched by position, so a change to the order of one must be repeated in
    // the other.
    for (int i = 0; i < 16; ++i)
        c.Field(names[i], members[i]);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Bounds, void, "Bounds")
{
    // Both fields are whole Vector3 values stored inline, not references, making 24 bytes in all.
    c.Field("m_Center", &OrvexEngine::Bounds::m_Center);
    c.Field("m_Extents", &OrvexEngine::Bounds::m_Extents);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Color, void, "Color")
{
    c.Field("r", &OrvexEngine::Color::r);
    c.Field("g", &OrvexEngine::Color::g);
    c.Field("b", &OrvexEngine::Color::b);
    c.Field("a", &OrvexEngine::Color::a);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::Color32, void, "Color32")
{
    // Channels are single bytes here, unlike the floats of Color, so the whole value takes 4
    // bytes.
    c.Field("r", &OrvexEngine::Color32::r);
    c.Field("g", &OrvexEngine::Color32::g);
    c.Field("b", &OrvexEngine::Color32::b);
    c.Field("a", &OrvexEngine::Color32::a);
}
ORVEX_ENGINE_VALUE_CLASS(OrvexEngine::LayerMask, void, "LayerMask")
{
    c.Field("m_Mask", &OrvexEngine::LayerMask::m_Mask);
}

// Registers a wrapper that owns a native value. Ctor allocates the record and Finalize passes it
// on for release on the main thread, so both must be registered together: without the finalizer
// nothing here would release the record.
#define ORVEX_ENGINE_WRAPPER_CLASS(Type, name)                                         \
    ORVEX_ENGINE_VALUE_CLASS(Type, Kestro::Object, name)                               \
    {                                                                                  \
        c.Field("m_NativeRecord", &Type::m_NativeRecord, Kestro::kFieldAssembly);      \
        c.Constructor<&Type::Ctor>();                                                  \
        c.Finalizer<&Type::Finalize>();                                                \
    }
// Each use expands the value-class macro at this point, so that macro must stay defined until
// after the last wrapper.
ORVEX_ENGINE_WRAPPER_CLASS(OrvexEngine::AnimationCurve, "AnimationCurve")
ORVEX_ENGINE_WRAPPER_CLASS(OrvexEngine::Gradient, "Gradient")
ORVEX_ENGINE_WRAPPER_CLASS(OrvexEngine::RectOffset, "RectOffset")
#undef ORVEX_ENGINE_WRAPPER_CLASS
#undef ORVEX_ENGINE_VALUE_CLASS
