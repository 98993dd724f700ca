#pragma once
// Interface of the animation module; the module publishes its KinovarAnimation through SetIAnimation.

class IAnimation
{
public:
    virtual ~IAnimation() = 0;
};

inline IAnimation::~IAnimation() = default;
