#pragma once
// Animation states for the network views; the legacy animation module publishes its AnimationStateNetworkProvider
// through SetIAnimationStateNetworkProvider.

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = 0;
};

inline IAnimationStateNetworkProvider::~IAnimationStateNetworkProvider() = default;
