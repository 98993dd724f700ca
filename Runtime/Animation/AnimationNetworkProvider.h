#pragma once
// The legacy animation's network provider: reads and writes (enabled, weight, time) of the states
// of an Animation component by index (see IAnimationStateNetworkProvider).

#include "Runtime/Core/Modules/IAnimationStateNetworkProvider.h"

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Animation& animation) override;
    void GetStates(Animation& animation, NetworkAnimationState* states, int count) override;
    bool SetStates(Animation& animation, const NetworkAnimationState* states, int count) override;
};
