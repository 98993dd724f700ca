#pragma once
// Root motion of muscle clips: how far the motion transform (or the root transform made level)
// moved between the previous and the current evaluation, across loop boundaries, as a delta with
// a linear and an angular velocity. The record it fills is blended by MotionSampleBlending.h.
//
//   MotionSample sample;
//   MotionSampleReset(sample);
//   EvaluateGenericMotion(clip, input, sample, memory);
//   xform step = DeltaFromVelocities(sample);   // the same delta for another time step

#include "Runtime/Kinovar/ClipEvaluation.h"

namespace kinovar
{
struct alignas(16) MotionSample
{
    float deltaTime;        // seconds the sample covers
    float4 velocity;        // delta translation / deltaTime
    float4 angularVelocity; // axis x angle / deltaTime
    xform previousMotionX;  // working value of the humanoid path, never blended
    xform motionX;
    xform motionStartX;
    xform motionStopX;
    xform rootX;     // the body at the previous time (humanoid)
    xform leftFootX; // goals 0 and 1 at the previous time (humanoid)
    xform rightFootX;
    xform targetX; // the target at the input's target time (humanoid)
    float positionYWeight;
    float positionXZWeight;
    float footRates[4]; // left distance, left angle, right distance, right angle per second
};

// The clip's normalised positions, whole cycles crossed and clip times of one evaluation.
struct ClipTimes
{
    float previousPosition, currentPosition;
    float cycles; // whole(current) - whole(previous), with loop
    float previousClipTime, currentClipTime;
};
ClipTimes ComputeClipTimes(const ClipMuscleConstant& constant, const ClipEvalInput& input);

// Generic clips (no human curves): deltaTime, velocities, motionX, motionStartX, motionStopX.
void EvaluateGenericMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionSample& sample,
                           ClipMemory& memory);

// previous^-1 * current across cycles loop boundaries (never negative).
xform LoopAwareDelta(const xform& current, const xform& previous, const xform& start, const xform& stop, int cycles);
// count copies of x multiplied; the identity below 1.
xform RepeatXForm(const xform& x, int count);
// a^-1 * b of unit-scale transforms (scale 1).
xform DeltaXForm(const xform& a, const xform& b);
// The product a * b of unit-scale transforms.
xform MultiplyXForm(const xform& a, const xform& b);

void VelocitiesFromDelta(MotionSample& sample, const xform& delta);
float4 AngularVelocityFromRotation(float4 q, float deltaTime);
xform DeltaFromVelocities(const MotionSample& sample);
float4 RotationFromAngularVelocity(float4 w);
float4 TranslationFromVelocity(const MotionSample& sample);
void VelocityFromTranslation(MotionSample& sample, float4 translation);

// The four clip-space transforms of a clip without motion channels, levelled and adjusted as the
// clip's options say (tilt removed, orientation and position offsets, loop-blend options).
void LevelRootTransforms(const ClipMuscleConstant& constant, xform& start, xform& stop, xform& previous,
                         xform& current);
// Keeps the rotation about the vertical axis only.
float4 LevelRotation(float4 q);
// The delta's rotation restricted as the clip's options say; hasRoot removes rotation about x and z.
void RestrictDelta(const ClipMuscleConstant& constant, bool hasRoot, xform& delta);
} // namespace kinovar
