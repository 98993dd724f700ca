#pragma once
// Ray casts of the physics module; the module publishes its PhysXRaycast through SetIRaycast.

class IRaycast
{
public:
    virtual ~IRaycast() = 0;
};

inline IRaycast::~IRaycast() = default;
