#include "Scripts/Engine/Rendering/Rendering.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
Kestro::ArrayRef<Plane> GeometryUtility::CalculateFrustumPlanes(Camera* camera)
{
    if (camera == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    return CalculateFrustumPlanes(camera->get_projectionMatrix() * camera->get_worldToCameraMatrix());
}

Kestro::ArrayRef<Plane> GeometryUtility::CalculateFrustumPlanes(Matrix4x4 worldToClip)
{
    constexpr std::int32_t kFrustumPlaneCount = 6;
    Kestro::ArrayRef<Plane> planes = Kestro::ArrayRef<Plane>::New(kFrustumPlaneCount);
    Internal_ExtractPlanes(planes, worldToClip);
    return planes;
}

bool GeometryUtility::TestPlanesAABB(Kestro::ArrayRef<Plane> planes, Bounds bounds)
{
    return INTERNAL_CALL_TestPlanesAABB(planes, bounds);
}

void GeometryUtility::Internal_ExtractPlanes(Kestro::ArrayRef<Plane> planes, Matrix4x4 worldToClip)
{
    INTERNAL_CALL_Internal_ExtractPlanes(planes, worldToClip);
}

void GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes(Kestro::ArrayRef<Plane> planes, Matrix4x4& worldToClip)
{
    static Kestro::InternalCall<void(Kestro::Array*, Matrix4x4&)> s_Call(
        "OrvexEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes(OrvexEngine.Plane[],OrvexEngine.Matrix4x4&"
        ")");
    s_Call(planes.Get(), worldToClip);
}

bool GeometryUtility::INTERNAL_CALL_TestPlanesAABB(Kestro::ArrayRef<Plane> planes, Bounds& bounds)
{
    static Kestro::InternalCall<bool(Kestro::Array*, Bounds&)> s_Call(
        "OrvexEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB(OrvexEngine.Plane[],OrvexEngine.Bounds&)");
    return s_Call(planes.Get(), bounds);
}

Behaviour* GUILayer::HitTest(Vector3 screenPosition)
{
    return INTERNAL_CALL_HitTest(this, screenPosition);
}

Behaviour* GUILayer::INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, Vector3&)> s_Call(
        "OrvexEngine.GUILayer::INTERNAL_CALL_HitTest(OrvexEngine.GUILayer,OrvexEngine.Vector3&)");
    return static_cast<Behaviour*>(s_Call(self, screenPosition));
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_RENDERING_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_RENDERING_CLASS(OrvexEngine::GeometryUtility, Kestro::Object, "GeometryUtility")
{
    using OrvexEngine::GeometryUtility;
    using OrvexEngine::Plane;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<static_cast<Kestro::ArrayRef<Plane> (*)(OrvexEngine::Camera*)>(&GeometryUtility::CalculateFrustumPlanes)>(
        "CalculateFrustumPlanes");
    c.Method<static_cast<Kestro::ArrayRef<Plane> (*)(OrvexEngine::Matrix4x4)>(
        &GeometryUtility::CalculateFrustumPlanes)>("CalculateFrustumPlanes");
    c.Method<&GeometryUtility::TestPlanesAABB>("TestPlanesAABB");
    c.Method<&GeometryUtility::Internal_ExtractPlanes>("Internal_ExtractPlanes", kPrivate);
    c.Method<&GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes>("INTERNAL_CALL_Internal_ExtractPlanes", kPrivate);
    c.Method<&GeometryUtility::INTERNAL_CALL_TestPlanesAABB>("INTERNAL_CALL_TestPlanesAABB", kPrivate);
}

ORVEX_ENGINE_RENDERING_CLASS(OrvexEngine::GUILayer, OrvexEngine::Behaviour, "GUILayer")
{
    using OrvexEngine::GUILayer;
    c.Method<&GUILayer::HitTest>("HitTest");
    c.Method<&GUILayer::INTERNAL_CALL_HitTest>("INTERNAL_CALL_HitTest",
                                               Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}
#undef ORVEX_ENGINE_RENDERING_CLASS
