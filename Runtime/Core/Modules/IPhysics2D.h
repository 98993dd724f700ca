#pragma once
// Interface of the 2D physics module; the module publishes its Physics2DManager through SetIPhysics2D.

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = 0;
};

inline IPhysics2D::~IPhysics2D() = default;
