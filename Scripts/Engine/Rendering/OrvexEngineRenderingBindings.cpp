#include "Scripts/Engine/Rendering/OrvexEngineRenderingBindings.h"

#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <algorithm>
#include <cstring>

namespace orvex_engine_rendering_bindings
{
static_assert(sizeof(Plane) == sizeof(OrvexEngine::Plane) && sizeof(Plane) == 16, "a plane crosses as 16 bytes");

// The planes of a script array of planes; an array of another element size is refused, so that the
// bindings never read or write past its elements.
Plane* PlaneElements(ScriptingArrayPtr planes)
{
    RaiseNullReferenceIfNull(planes);
    if (ScriptingArrayClassElementSize(ScriptingObjectGetClass(planes)) != SInt32(sizeof(Plane)))
        RaiseArgumentException("The array does not hold planes.");
    return ScriptingArrayElementAddress<Plane>(planes, 0);
}

void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, OrvexEngine::Matrix4x4& matrix)
{
    Plane* out = PlaneElements(planes);
    if (ScriptingArrayLengthNoNullCheck(planes) < kFrustumPlaneCount)
        RaiseArgumentException("The array must hold at least 6 planes.");
    Matrix4x4f worldToClip;
    static_assert(sizeof(worldToClip) == sizeof(matrix));
    std::memcpy(&worldToClip, &matrix, sizeof(worldToClip));
    Plane extracted[kFrustumPlaneCount];
    ExtractFrustumPlanes(worldToClip, extracted);
    std::memcpy(out, extracted, sizeof(extracted));
}

bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, OrvexEngine::Bounds& bounds)
{
    const Plane* tested = PlaneElements(planes);
    // Only the first 32 planes count.
    const int count = std::min(ScriptingArrayLengthNoNullCheck(planes), SInt32(32));
    const AABB box(Vector3f(bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z),
                   Vector3f(bounds.m_Extents.x, bounds.m_Extents.y, bounds.m_Extents.z));
    return IntersectAABBPlanesN(tested, count, box);
}

ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, OrvexEngine::Vector3& position)
{
    GUILayer* layer = ScriptingReference<GUILayer>::GetNative(self);
    GUIElement* element = layer->HitTest(Vector3f(position.x, position.y, 0.0F));
    Object* component = dynamic_cast<Object*>(element);
    return component != nullptr ? GetScriptingWrapper(component) : nullptr;
}
} // namespace orvex_engine_rendering_bindings

void RegisterOrvexEngineRenderingBindings()
{
    using namespace orvex_engine_rendering_bindings;
    RegisterInternalCall("OrvexEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
                         &GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes);
    RegisterInternalCall("OrvexEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                         &GeometryUtility_INTERNAL_CALL_TestPlanesAABB);
    RegisterInternalCall("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_INTERNAL_CALL_HitTest);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineRenderingBindings);
