#pragma once
// Interface of the 3D physics module; the module publishes its PhysicsModule through SetIPhysics.

class IPhysics
{
public:
    virtual ~IPhysics() = 0;
};

inline IPhysics::~IPhysics() = default;
