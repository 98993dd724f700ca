/*
 * Moves a character towards its match target a step at a time, over the part of the state's cycle
 * after the start time. StepTargetMatch gets the window progress from TargetMatchProgress, takes a
 * share of the remaining way and ends the match at progress 1. It reads the `interrupted` flag but
 * does not set it, so the flag has to be up to date before the step.
 */
#include "Runtime/Animation/AnimatorTargetMatching.h"

#include <algorithm>
#include <cmath>

bool IsTargetMatchInterrupted(const AnimatorTargetMatch& match, bool firstLayerInTransition,
                              const AnimatorStateRecord* currentState)
{
    if (!match.IsActive())
        return false;
    if (firstLayerInTransition || currentState == nullptr)
        return true;
    return currentState->fullPathHash != match.stateHash && currentState->nameHash != match.stateHash &&
           currentState->tagHash != match.stateHash;
}

float TargetMatchProgress(const AnimatorTargetMatch& match, float normalizedTime)
{
    const float window = 1.0F - match.startTime;
    // A start time of 1 or more leaves nothing to divide by, so progress jumps from 0 to 1 when
    // the start time is reached.
    if (window <= 0.0F)
        return normalizedTime >= match.startTime ? 1.0F : 0.0F;
    return (normalizedTime - match.startTime) / window;
}

void StepTargetMatch(AnimatorTargetMatch& match, const AnimatorStateRecord& state, float deltaTime, Vector3f& position,
                     Quaternionf& rotation)
{
    if (!match.IsActive() || match.interrupted || !(state.length > 0.0F))
        return;
    const float progress = TargetMatchProgress(match, state.normalizedTime);
    if (!(progress > 0.0F))
        return;
    float share = 1.0F;
    if (progress < 1.0F)
    {
        // Where the step began in the window; what is left of the way is spread over what was
        // left of the window then.
        const float window = std::max(1.0F - match.startTime, 1e-6F);
        const float stepTime = std::fabs(deltaTime * state.speed * state.speedMultiplier) / state.length;
        // A step that began before the window opened counts from the opening: progress 0.1 after a
        // step of 0.2 windows gives 0, not -0.1, and a share of 0.1.
        const float before = std::max(progress - stepTime / window, 0.0F);
        share = std::clamp((progress - before) / (1.0F - before), 0.0F, 1.0F);
    }
    const Vector3f wanted(position.x + (match.targetPosition.x - position.x) * match.positionWeightMask.x,
                          position.y + (match.targetPosition.y - position.y) * match.positionWeightMask.y,
                          position.z + (match.targetPosition.z - position.z) * match.positionWeightMask.z);
    position = Lerp(position, wanted, share);
    const Quaternionf wantedRotation =
        Slerp(rotation, match.targetRotation, std::clamp(match.rotationWeight, 0.0F, 1.0F));
    rotation = Normalize(Slerp(rotation, wantedRotation, share));
    if (progress >= 1.0F)
        match.End();
}
