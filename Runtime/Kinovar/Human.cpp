/*
 * Holds the fixed tables of the human rig and sets its poses and field masks to their starting
 * values. The tables are read by position: a row or entry belongs to the bone, phalanx, goal or
 * translation degree of freedom with that number, and -1 marks an empty slot, so the order of the
 * rows must follow the enums. The name functions share one string table, split into groups by
 * offsets. Apart from TDoFBone, the lookups don't check their index, so callers pass a number in
 * range.
 */
#include "Runtime/Kinovar/Human.h"

#include <cstring>

namespace kinovar
{
// clang-format off
const SInt32 BoneMuscleTable[kHumanBoneCount][3] = {
    {-1, -1, -1}, // Hips
    {18, 19, 20}, // LeftUpperLeg
    {26, 27, 28}, // RightUpperLeg
    {21, -1, 22}, // LeftLowerLeg
    {29, -1, 30}, // RightLowerLeg
    {23, 24, -1}, // LeftFoot
    {31, 32, -1}, // RightFoot
    {0, 1, 2},    // Spine
    {3, 4, 5},    // Chest
    {6, 7, 8},    // Neck
    {9, 10, 11},  // Head
    {34, 35, -1}, // LeftShoulder
    {43, 44, -1}, // RightShoulder
    {36, 37, 38}, // LeftUpperArm
    {45, 46, 47}, // RightUpperArm
    {39, -1, 40}, // LeftLowerArm
    {48, -1, 49}, // RightLowerArm
    {41, 42, -1}, // LeftHand
    {50, 51, -1}, // RightHand
    {25, -1, -1}, // LeftToes
    {33, -1, -1}, // RightToes
    {12, 13, -1}, // LeftEye
    {14, 15, -1}, // RightEye
    {16, 17, -1}, // Jaw
};

// The entries number the muscles within one finger, not within the body. Only the proximal phalanx
// has a second one, the spread.
const SInt32 PhalanxMuscleTable[kPhalanxCount][3] = {
    {kFingerStretched1, kFingerSpread, -1}, // Proximal
    {kFingerStretched2, -1, -1},            // Intermediate
    {kFingerStretched3, -1, -1},            // Distal
};

// The first column is the bone the goal is for; the other three run down the limb from its upper
// bone to that same bone.
const SInt32 GoalBoneTable[kGoalCount][4] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

const SInt32 TDoFBoneTable[kTDoFCount] = {kSpine, kChest, kNeck, kLeftUpperLeg, kRightUpperLeg, kLeftShoulder,
                                          kRightShoulder};
// Runs parallel to TDoFBoneTable, so the two must be changed together: position 3 is the left
// upper leg there and its parent, the hips, here.
const SInt32 TDoFParentTable[kTDoFCount] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};

namespace
{
// Every name of the vocabulary in one table: fingers, phalanges, finger muscles, bones, muscles.
const char* const kHumanNames[kHumanNameCount] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};
// clang-format on

enum
{
    // Each group starts where the one before it ends, in the order of kHumanNames. With 5 fingers,
    // 3 phalanges and 4 finger muscles the bones start at entry 12, and after 24 bones the muscles
    // start at 36.
    kFirstFingerName = 0,
    kFirstPhalanxName = kFirstFingerName + kFingerCount,
    kFirstFingerMuscleName = kFirstPhalanxName + kPhalanxCount,
    kFirstBoneName = kFirstFingerMuscleName + kFingerMuscleCount,
    kFirstMuscleName = kFirstBoneName + kHumanBoneCount
};

// 0.707107008: four float steps above the float nearest the square root of one half.
const float kGoalHalfRoot = 0.707107008F;
// In goal order: the feet share one rotation, while the hands have different ones. Each is a
// quaternion of unit length, up to rounding.
const float4 kGoalOrientationOffsets[kGoalCount] = {{0.5F, -0.5F, 0.5F, 0.5F},
                                                    {0.5F, -0.5F, 0.5F, 0.5F},
                                                    {kGoalHalfRoot, 0.0F, kGoalHalfRoot, 0.0F},
                                                    {0.0F, kGoalHalfRoot, 0.0F, kGoalHalfRoot}};
} // namespace

// The -1 of an empty slot must be filtered out first: it would land on the last finger muscle's
// name, and a bone number one too high on the first muscle's.
const char* HumanBoneName(int bone)
{
    return kHumanNames[kFirstBoneName + bone];
}
// Muscle 21, the first of the left lower leg in BoneMuscleTable, reads entry 57, "Left Lower Leg
// Stretch".
const char* MuscleName(int muscle)
{
    return kHumanNames[kFirstMuscleName + muscle];
}
const char* FingerName(int finger)
{
    return kHumanNames[kFirstFingerName + finger];
}
const char* PhalanxName(int phalanx)
{
    return kHumanNames[kFirstPhalanxName + phalanx];
}
// The spread comes second in this group, between the first and second stretch.
const char* FingerMuscleName(int fingerMuscle)
{
    return kHumanNames[kFirstFingerMuscleName + fingerMuscle];
}

// The unsigned comparison refuses both ends at once: -1 becomes 4294967295 and fails like any
// number past the table.
SInt32 TDoFBone(SInt32 tdof)
{
    return UInt32(tdof) < UInt32(kTDoFCount) ? TDoFBoneTable[tdof] : -1;
}

float4 GoalOrientationOffset(int goal)
{
    return kGoalOrientationOffsets[goal];
}

// Sets the fields one by one and leaves padding alone; InitHumanPose clears that beforehand.
void InitHandPose(HandPose& pose)
{
    pose.m_GrabX = IdentityXform();
    for (float& value : pose.m_DoFArray)
        value = 0.0F;
    pose.m_Override = 0.0F;
    pose.m_CloseOpen = 0.0F;
    pose.m_InOut = 0.0F;
    pose.m_Grab = 0.0F;
}

void InitHumanPose(HumanPose& pose)
{
    // Padding too, so that poses compare and copy byte for byte.
    std::memset(static_cast<void*>(&pose), 0, sizeof(pose));
    // The transforms must follow the clearing, since an identity isn't all zeros.
    pose.m_RootX = IdentityXform();
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = IdentityXform();
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
}

void InitFullHumanPoseFieldMask(HumanPoseFieldMask& mask)
{
    mask.m_Words[0] = 0xFFFFFFFFu;
    mask.m_Words[1] = 0xFFFFFFFFu;
    // The last word holds the bits from 64 on: a count of 70 would give six set bits, 63. The
    // count must stay between 64 and 95, or the shift goes out of range.
    mask.m_Words[2] = (1u << (kMaskBitCount - 64u)) - 1u;
}

// Bits past the last field are ignored in the third word, so a mask with those set still counts as
// full.
bool IsFullHumanPoseFieldMask(const HumanPoseFieldMask& mask)
{
    HumanPoseFieldMask full;
    InitFullHumanPoseFieldMask(full);
    return mask.m_Words[0] == full.m_Words[0] && mask.m_Words[1] == full.m_Words[1] &&
           (mask.m_Words[2] & full.m_Words[2]) == full.m_Words[2];
}

// Goals take consecutive bits in goal order, starting at kMaskFirstGoalBit.
bool MaskHasLeftFootGoal(const HumanPoseFieldMask& mask)
{
    return MaskBit(mask, kMaskFirstGoalBit + kLeftFootGoal);
}

bool MaskHasRightFootGoal(const HumanPoseFieldMask& mask)
{
    return MaskBit(mask, kMaskFirstGoalBit + kRightFootGoal);
}
} // namespace kinovar
