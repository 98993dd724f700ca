/*
 * Copies the enabled flag, weight and time of an Animation component's states to and from plain
 * records matched by state index. Only indices present on both sides are handled, and incoming
 * records are judged one at a time.
 */
#include "Runtime/Animation/AnimationNetworkProvider.h"

#include "Runtime/Animation/Animation.h"

#include <cmath>

int AnimationStateNetworkProvider::GetStateCount(Animation& animation)
{
    return animation.GetStateCount();
}

void AnimationStateNetworkProvider::GetStates(Animation& animation, NetworkAnimationState* states, int count)
{
    const int available = animation.GetStateCount();
    for (int i = 0; i < count && i < available; ++i)
    {
        AnimationState& state = *animation.GetStateAtIndex(i);
        states[i].enabled = state.IsEnabled();
        states[i].weight = state.GetWeight();
        states[i].time = float(state.GetTime());
    }
}

bool AnimationStateNetworkProvider::SetStates(Animation& animation, const NetworkAnimationState* states, int count)
{
    const int available = animation.GetStateCount();
    // Surplus records make the result false even if the rest are applied: 5 records for 3 states
    // apply at most 3.
    bool allAccepted = count <= available;
    for (int i = 0; i < count && i < available; ++i)
    {
        const NetworkAnimationState& record = states[i];
        // A peer's numbers drive sampling and blending: nothing that is not finite, no negative weight.
        if (!std::isfinite(record.time) || !std::isfinite(record.weight) || record.weight < 0.0F)
        {
            // The whole record is skipped, its enabled flag included, and later records are still
            // applied.
            allAccepted = false;
            continue;
        }
        AnimationState& state = *animation.GetStateAtIndex(i);
        state.SetEnabled(record.enabled);
        state.SetWeight(record.weight);
        state.SetTime(record.time);
    }
    return allAccepted;
}
