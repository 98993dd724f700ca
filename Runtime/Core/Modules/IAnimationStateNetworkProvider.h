#pragma once
// Animation states for the network views; the legacy animation module publishes its AnimationStateNetworkProvider
// through SetIAnimationStateNetworkProvider. A view reads the state count of a component, then reads or writes
// that many records; states are addressed by their index in the component's blend order, so both peers must hold
// the same clips.

class Animation;

struct NetworkAnimationState
{
    bool enabled;
    float weight;
    float time;
};

// Each operation finds no states unless the module overrides it.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = 0;
    virtual int GetStateCount(Animation& animation) { return 0; }
    // The count must not exceed GetStateCount of the same component.
    virtual void GetStates(Animation& animation, NetworkAnimationState* states, int count) {}
    // Writes what a peer sent. The caller accepts state only from the view's owner; a record whose
    // time or weight is not finite, or whose weight is negative, is refused and leaves its state as it
    // is. False when a record was refused.
    virtual bool SetStates(Animation& animation, const NetworkAnimationState* states, int count) { return false; }
};

inline IAnimationStateNetworkProvider::~IAnimationStateNetworkProvider() = default;
