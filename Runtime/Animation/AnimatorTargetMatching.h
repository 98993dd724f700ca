#pragma once
// Target matching: a humanoid animator's character is drawn towards a target position and
// rotation while its first layer plays one state, over the rest of that state's cycle from a start
// point in normalised time. A match is active while its start time is >= 0; it is interrupted when
// the first layer leaves the state or enters a transition, and ends when the state's progress
// through the window reaches 1.
//
// Main thread and the animator's evaluation job (one animator's match is only touched by one).

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct AnimatorTargetMatch
{
    // Normalised time in the state where the window opens; -1 while no match runs.
    float startTime = -1.0F;
    // The state the match belongs to: its full-path, name or tag hash.
    SInt32 stateHash = -1;
    Vector3f targetPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf targetRotation = Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
    // How much of each axis of the position is matched (0 keeps the axis, 1 matches it).
    Vector3f positionWeightMask = Vector3f(1.0F, 1.0F, 1.0F);
    // How much of the rotation is matched.
    float rotationWeight = 0.0F;
    // Set for the step in which the match's state stopped playing on the first layer.
    bool interrupted = false;

    bool IsActive() const { return startTime >= 0.0F; }
    void End()
    {
        startTime = -1.0F;
        stateHash = -1;
    }
};

// Whether an active match is interrupted: the first layer is in a transition, or its current state
// (null: none) is not the one named by the match's hash.
bool IsTargetMatchInterrupted(const AnimatorTargetMatch& match, bool firstLayerInTransition,
                              const AnimatorStateRecord* currentState);

// The state's progress through the match's window at its normalised time: 0 at the start time, 1
// at the end of the state's cycle.
float TargetMatchProgress(const AnimatorTargetMatch& match, float normalizedTime);

// One evaluation step of an active, uninterrupted match while the first layer's current state is
// `state` and the step covered `deltaTime` seconds of it: moves the character's position and
// rotation by the step's share of what is left of the window of the way left to the target (under
// the weight mask and rotation weight). At the end of the window the character reaches the
// weighted target and the match ends. Does nothing for an inactive or interrupted match, before
// the window opens or for a state without length.
void StepTargetMatch(AnimatorTargetMatch& match, const AnimatorStateRecord& state, float deltaTime, Vector3f& position,
                     Quaternionf& rotation);
