#pragma once
// Plane as normal and distance: the signed distance of p is normal . p + distance, positive on the
// inside.

#include "Runtime/Core/Math/Vector3.h"

class Plane
{
public:
    Vector3f m_Normal;
    float m_Distance;

    Plane() : m_Distance(0.0F) {}
    Plane(const Vector3f& normal, float distance) : m_Normal(normal), m_Distance(distance) {}
    Plane(float a, float b, float c, float d) : m_Normal(a, b, c), m_Distance(d) {}

    float GetDistanceToPoint(const Vector3f& point) const { return Dot(m_Normal, point) + m_Distance; }
};
