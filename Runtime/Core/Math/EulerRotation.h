#pragma once
// Euler angles (radians about x, y and z, as a Vector3f) and their rotation orders.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// The order in which the three axis rotations are applied; animation curves store the code.
enum RotationOrder
{
    kRotationOrderXYZ = 0, // qZ qY qX
    kRotationOrderXZY = 1, // qY qZ qX
    kRotationOrderYZX = 2, // qX qZ qY
    kRotationOrderYXZ = 3, // qZ qX qY
    kRotationOrderZXY = 4, // qY qX qZ
    kRotationOrderZYX = 5, // qX qY qZ
    kRotationOrderCount = 6,
    kRotationOrderDefault = kRotationOrderZXY,
};

// False with out unwritten for an order outside 0 to 5.
bool EulerToQuaternion(const Vector3f& angles, int order, Quaternionf& out);

// Angles of q (expected unit length) in [-0.0001, 2 pi - 0.0001] for rotations within one turn.
// In a gimbal lock the axis applied first gets angle 0. False with out unwritten for an order
// outside 0 to 5.
bool QuaternionToEuler(const Quaternionf& q, int order, Vector3f& out);
