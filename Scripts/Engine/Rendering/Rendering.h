#pragma once
// The script-facing rendering utilities: OrvexEngine.GeometryUtility (the six frustum planes of a
// camera or a clip matrix, and boxes tested against planes) and OrvexEngine.GUILayer (the camera
// component whose hit test finds the GUI texture or text under a screen point). The camera itself
// is a class of the core face whose internal calls this face registers.
//
//   ArrayRef<Plane> planes = GeometryUtility::CalculateFrustumPlanes(Camera::get_main());
//   if (GeometryUtility::TestPlanesAABB(planes, collider->get_bounds())) ...   // the tile is seen

#include "Platform/Kestro/Array.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
struct GeometryUtility : Kestro::Object
{
    // Left, right, bottom, top, near and far, normalised, normals pointing into the frustum. A null
    // camera raises System.NullReferenceException.
    static Kestro::ArrayRef<Plane> CalculateFrustumPlanes(Camera* camera);
    static Kestro::ArrayRef<Plane> CalculateFrustumPlanes(Matrix4x4 worldToClip);
    // False when the box lies wholly on the negative side of one of the planes (the first 32);
    // true for no planes. A null array raises System.NullReferenceException.
    static bool TestPlanesAABB(Kestro::ArrayRef<Plane> planes, Bounds bounds);

    // Writes six planes into the array's first elements; an array of fewer than six planes raises
    // System.ArgumentException.
    static void Internal_ExtractPlanes(Kestro::ArrayRef<Plane> planes, Matrix4x4 worldToClip);
    static void INTERNAL_CALL_Internal_ExtractPlanes(Kestro::ArrayRef<Plane> planes, Matrix4x4& worldToClip);
    static bool INTERNAL_CALL_TestPlanesAABB(Kestro::ArrayRef<Plane> planes, Bounds& bounds);
};

struct GUILayer : Behaviour
{
    // The GUI element component (a GUI texture or text) under the screen point (z is not used);
    // null outside the camera's viewport or over no element.
    Behaviour* HitTest(Vector3 screenPosition);
    static Behaviour* INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
};
} // namespace OrvexEngine
