#pragma once
// The human vocabulary: 24 bones, 52 body muscles, four IK goals, seven translation DoFs and two
// hands of five fingers (three phalanges, four finger muscles each), independent of any skeleton.
// A HumanPose is a body pose in that vocabulary; a HumanRig, inside an avatar, names the skeleton
// node of every bone. The tables here tie bones, muscles, goals and translations together.
//
//   HumanPose pose;
//   InitHumanPose(pose);                                   // identity transforms, all values 0
//   pose.m_DoFArray[kLeftArmDownUp] = 0.5F;
//   const char* name = MuscleName(kLeftArmDownUp);         // "Left Arm Down-Up"
//   SInt32 node = rig.m_BoneNode[kLeftHand];               // -1 when the skeleton lacks it

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/KinovarMath.h"
#include "Runtime/Kinovar/OffsetPtr.h"
#include "Runtime/Kinovar/Skeleton.h"

namespace kinovar
{
// The vocabulary as one set of plain int constants, so that they mix in arithmetic.
enum
{
    // Human bones (HumanBoneId).
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kHumanBoneCount,
    // Body muscles (MuscleId); the left and right leg and arm blocks share their inner order.
    kSpineFrontBack = 0,
    kSpineLeftRight,
    kSpineTwistLeftRight,
    kChestFrontBack,
    kChestLeftRight,
    kChestTwistLeftRight,
    kNeckNodDownUp,
    kNeckTiltLeftRight,
    kNeckTurnLeftRight,
    kHeadNodDownUp,
    kHeadTiltLeftRight,
    kHeadTurnLeftRight,
    kLeftEyeDownUp,
    kLeftEyeInOut,
    kRightEyeDownUp,
    kRightEyeInOut,
    kJawClose,
    kJawLeftRight,
    kLeftUpperLegFrontBack,
    kLeftUpperLegInOut,
    kLeftUpperLegTwistInOut,
    kLeftLowerLegStretch,
    kLeftLowerLegTwistInOut,
    kLeftFootUpDown,
    kLeftFootTwistInOut,
    kLeftToesUpDown,
    kRightUpperLegFrontBack,
    kRightUpperLegInOut,
    kRightUpperLegTwistInOut,
    kRightLowerLegStretch,
    kRightLowerLegTwistInOut,
    kRightFootUpDown,
    kRightFootTwistInOut,
    kRightToesUpDown,
    kLeftShoulderDownUp,
    kLeftShoulderFrontBack,
    kLeftArmDownUp,
    kLeftArmFrontBack,
    kLeftArmTwistInOut,
    kLeftForearmStretch,
    kLeftForearmTwistInOut,
    kLeftHandDownUp,
    kLeftHandInOut,
    kRightShoulderDownUp,
    kRightShoulderFrontBack,
    kRightArmDownUp,
    kRightArmFrontBack,
    kRightArmTwistInOut,
    kRightForearmStretch,
    kRightForearmTwistInOut,
    kRightHandDownUp,
    kRightHandInOut,
    kMuscleCount,
    // Fingers (FingerId).
    kFingerThumb = 0,
    kFingerIndex,
    kFingerMiddle,
    kFingerRing,
    kFingerLittle,
    kFingerCount,
    // Phalanges (PhalanxId).
    kPhalanxProximal = 0,
    kPhalanxIntermediate,
    kPhalanxDistal,
    kPhalanxCount,
    // Finger muscles (FingerMuscleId).
    kFingerStretched1 = 0,
    kFingerSpread,
    kFingerStretched2,
    kFingerStretched3,
    kFingerMuscleCount,
    kHandDoFCount = kFingerCount * kFingerMuscleCount, // finger x 4 + finger muscle
    kHandPhalanxCount = kFingerCount * kPhalanxCount,  // finger x 3 + phalanx
    kHumanNameCount = kFingerCount + kPhalanxCount + kFingerMuscleCount + kHumanBoneCount + kMuscleCount,
    // Goals (GoalId).
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kGoalCount,
    // Columns of GoalBoneTable.
    kGoalBone = 0,
    kGoalTopBone,
    kGoalMiddleBone,
    kGoalEndBone,
    kGoalBoneColumns,
    // Translation DoFs (TDoFId).
    kSpineTDoF = 0,
    kChestTDoF,
    kNeckTDoF,
    kLeftUpperLegTDoF,
    kRightUpperLegTDoF,
    kLeftShoulderTDoF,
    kRightShoulderTDoF,
    kTDoFCount
};

// Per bone (and per phalanx) the muscle on the z, y and x joint axis, in that order; -1 for none.
extern const SInt32 BoneMuscleTable[kHumanBoneCount][3];
extern const SInt32 PhalanxMuscleTable[kPhalanxCount][3];
// Per goal: the goal bone, then the top, middle and end bone of its limb.
extern const SInt32 GoalBoneTable[kGoalCount][4];
// The bone each translation DoF moves, and the bone in whose frame it is given.
extern const SInt32 TDoFBoneTable[kTDoFCount];
extern const SInt32 TDoFParentTable[kTDoFCount];

// Constant names; the index must be valid.
const char* HumanBoneName(int bone);
const char* MuscleName(int muscle);
const char* FingerName(int finger);
const char* PhalanxName(int phalanx);
const char* FingerMuscleName(int fingerMuscle);

// The bone of a translation DoF, -1 outside 0 to 6.
SInt32 TDoFBone(SInt32 tdof);
// The fixed rotation of a goal (0 to 3): both feet (0.5, -0.5, 0.5, 0.5), the left hand
// (k, 0, k, 0) and the right hand (0, k, 0, k), k the float of bits 0x3F3504F7.
float4 GoalOrientationOffset(int goal);

// The skeleton node of every phalanx of one hand (finger-major), -1 when absent.
struct HandRig
{
    SInt32 m_PhalanxNode[kHandPhalanxCount];
};

struct HumanRig
{
    xform m_RigX; // its rotation is divided out of the body rotation
    OffsetPtr<Skeleton> m_RigSkeleton;
    OffsetPtr<SkeletonPose> m_RestPose; // local
    OffsetPtr<HandRig> m_LeftHandRig;
    OffsetPtr<HandRig> m_RightHandRig;
    // -1 only for Neck, Chest, the shoulders, toes, eyes and Jaw; the operations rely on that.
    SInt32 m_BoneNode[kHumanBoneCount];
    float m_BoneMass[kHumanBoneCount];
    float m_BodyScale; // the unit of the pose's root and goal translations
    // The share of its own twist each bone keeps; the rest moves one bone down the limb.
    float m_UpperArmTwistShare;
    float m_ForearmTwistShare;
    float m_UpperLegTwistShare;
    float m_LowerLegTwistShare;
    float m_ArmStretchFactor;
    float m_LegStretchFactor;
    float m_FootSpacing;
    bool m_HasLeftHandRig;
    bool m_HasRightHandRig;
    bool m_HasTranslationDoF;
};

struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT;
    float m_WeightR;
    float4 m_HintT; // the knee or elbow
    float m_HintWeightT;
};

struct alignas(16) HandPose
{
    enum
    {
        kDoFCount = kHandDoFCount
    };
    xform m_GrabX;
    float m_DoFArray[kDoFCount];
    float m_Override;
    float m_CloseOpen;
    float m_InOut;
    float m_Grab;
};

// Also the stored order of a clip's poses.
struct alignas(16) HumanPose
{
    enum
    {
        kGoalCount = kinovar::kGoalCount,
        kDoFCount = kMuscleCount,
        kTDoFCount = kinovar::kTDoFCount
    };
    xform m_RootX; // body: centre of mass and body rotation
    float4 m_LookAtPosition;
    float4 m_LookAtWeight; // clamp, body, head, eyes
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount];
    float4 m_TDoFArray[kTDoFCount];
};

// Identity transforms, zero weights, hints, muscles, fingers and translations.
void InitHumanPose(HumanPose& pose);
void InitHandPose(HandPose& pose);

// 66 bits in three words (bit b is bit b % 32 of word b / 32): the root, the 52 muscles, the four
// goal transforms, each hand's fingers and the seven translation DoFs.
struct HumanPoseFieldMask
{
    UInt32 m_Words[3];
};
const UInt32 kMaskRootBit = 0;
const UInt32 kMaskFirstMuscleBit = 1;
const UInt32 kMaskFirstGoalBit = 53;
const UInt32 kMaskLeftHandBit = 57;
const UInt32 kMaskRightHandBit = 58;
const UInt32 kMaskFirstTDoFBit = 59;
const UInt32 kMaskBitCount = 66;
inline bool MaskBit(const HumanPoseFieldMask& mask, UInt32 bit)
{
    return ((mask.m_Words[bit / 32] >> (bit % 32)) & 1u) != 0;
}
inline void SetMaskBit(HumanPoseFieldMask& mask, UInt32 bit, bool value)
{
    const UInt32 flag = 1u << (bit % 32);
    mask.m_Words[bit / 32] = value ? (mask.m_Words[bit / 32] | flag) : (mask.m_Words[bit / 32] & ~flag);
}
void InitFullHumanPoseFieldMask(HumanPoseFieldMask& mask);
bool IsFullHumanPoseFieldMask(const HumanPoseFieldMask& mask);
bool MaskHasLeftFootGoal(const HumanPoseFieldMask& mask);
bool MaskHasRightFootGoal(const HumanPoseFieldMask& mask);
} // namespace kinovar
