#pragma once
// Interface of the animation module; the module publishes its KinovarAnimation through SetIAnimation.

class IAnimationBinding;

class IAnimation
{
public:
    virtual ~IAnimation() = 0;

    // Stores the binding under its type for components of the class and the classes derived from
    // it; the binding must outlive the registration.
    virtual void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) {}
    virtual void UnregisterBinding(int classID, int bindingType) {}
};

inline IAnimation::~IAnimation() = default;
