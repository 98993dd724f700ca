#pragma once
// Mixing human poses in muscle space: copy, reset, add, subtract, scale, mirror, the weighted blend
// of several poses and the two layer kinds. The transforms of a pose are its root and its four goal
// transforms; its values are the 52 muscles, each hand's 20 finger values and the seven translation
// DoFs. The look-at fields, goal weights and hints and the hands' grab fields are never read or
// written: a destination keeps what it held there.
//
//   ClearHumanPoseForBlend(mix);
//   AccumulateHumanPose(mix, walk, 0.7F);
//   AccumulateHumanPose(mix, run, 0.3F);
//   float sum = 1.0F;
//   FinishHumanPoseBlend(mix, &sum);   // rotations renormalised, missing weight made up by identity

#include "Runtime/Kinovar/Human.h"

namespace kinovar
{
// Left and right are exchanged by a reflection of the x axis; these signs act on muscles 0 to 17.
extern const float MirrorSignTable[18];

// valuesOnly: only the muscles, fingers and translation DoFs; else the transforms too.
void CopyHumanPose(HumanPose* destination, const HumanPose* source, bool valuesOnly);
// Every field from the source when its bit is set, else neutral (identity or 0).
void CopyHumanPoseMasked(HumanPose* destination, const HumanPose* source, const HumanPoseFieldMask* mask);
void CopyHandPoseDoF(HandPose* destination, const HandPose* source);
void ResetHumanPose(HumanPose* pose);
// Resets the fields whose bit is clear.
void ClearUnmaskedHumanPose(HumanPose* pose, const HumanPoseFieldMask* mask);

// Transforms a o b, values a + b.
void AddHumanPose(HumanPose* destination, const HumanPose* a, const HumanPose* b);
// Transforms relative to b (scale 1; the translation is not divided by b's scale), values a - b.
void SubtractHumanPose(HumanPose* destination, const HumanPose* a, const HumanPose* b);
// Translations and values times weight, rotations' vector parts times weight, scales 1.
void ScaleHumanPose(HumanPose* destination, const HumanPose* source, float weight);
void MirrorHumanPose(HumanPose* pose);
// One goal transform reflected as MirrorHumanPose reflects goal transforms (without exchanging
// sides): translation x negated, rotation reflected and turned back into a foot's or hand's frame.
void MirrorGoalTransform(xform* x, int goal);

// The blend protocol: clear once, accumulate every input, finish once with the weight sum. Values
// and translations stay weighted sums; rotations are flipped into the accumulated hemisphere.
void ClearHumanPoseForBlend(HumanPose* accumulator);
void AccumulateHumanPose(HumanPose* accumulator, const HumanPose* source, float weight);
void FinishHumanPoseBlend(HumanPose* accumulator, const float* weightSum);

// Layers over the masked fields; a weight of 0 or less changes nothing.
void OverrideHumanPose(HumanPose* destination, const HumanPose* source, float weight, const HumanPoseFieldMask* mask);
void AddHumanPoseLayer(HumanPose* destination, const HumanPose* source, float weight, const HumanPoseFieldMask* mask);

// A rotation normalised, the identity for one of zero length (an accumulated rotation that
// received no weight).
float4 NormalizeRotationOrIdentity(float4 q);
} // namespace kinovar
