#pragma once
// The lengths and offsets of wheels and the radius and centre of sphere-shaped colliders, as the
// wheel colliders (WheelCollider.h) and the cloth's sphere pairs use them. Every length is
// scaled by the world scale of the collider's transform; wheels take its y component.
//
//   const float radius = ScaledWheelRadius(0.4F, transform.GetLossyScale()); // never below 1e-5
//   ComputeSprungMasses(offsets, 4, 1500.0F, masses);                       // balance the body

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Transform;

// max(1e-5, |length x sy|), and the force application point distance without the minimum.
float ScaledWheelRadius(float radius, const Vector3f& worldScale);
float ScaledSuspensionDistance(float distance, const Vector3f& worldScale);
float ScaledForcePointDistance(float distance, const Vector3f& worldScale);

// What a wheel gives its vehicle's wheel data.
struct WheelGeometry
{
    Vector3f centreOffset;
    Vector3f forcePointOffset;
};

// The wheel's centre offset from the centre of mass and its force application point, in the body's
// frame: the wheel's world centre brought into the body's frame (bodyToWorld: position and
// rotation, no scale) less the centre of mass, moved along the travel direction by the scaled
// suspension distance x (1 - target position); the force point lies (scaled radius - scaled force
// point distance) further along it.
WheelGeometry ComputeWheelGeometry(const Vector3f& wheelWorldCentre, const Matrix4x4f& bodyToWorld,
                                   const Vector3f& centreOfMass, const Vector3f& travelDirection, float scaledRadius,
                                   float scaledSuspensionDistance, float scaledForcePointDistance,
                                   float suspensionTargetPosition);

// The masses the wheels carry for a body of the mass whose centre of mass is the origin, gravity
// along y: they add up to the mass and balance about the origin in the x-z plane (the smallest such
// masses for more than three wheels). A negative result gives every wheel an equal share instead;
// no mass is below 1e-5.
void ComputeSprungMasses(const Vector3f* wheelOffsets, int wheelCount, float mass, dynamic_array<float>& masses);

// max(1e-5, |radius x m|), m the largest absolute component of world scale x factor.
float SphereColliderScaledRadius(float radius, const Vector3f& worldScale, const Vector3f& factor = Vector3f(1, 1, 1));
// A sphere-shaped collider's centre (in its transform's space) carried into the world.
Vector3f SphereColliderWorldCenter(const Transform& transform, const Vector3f& centre);
