#pragma once
// The 155 channels a muscle clip can carry, each named and identified by the CRC-32 of its name:
//   0-6      motion transform   "MotionT.x" ... "MotionQ.w"
//   7-13     root transform     "RootT.x" ... "RootQ.w"
//   14-41    IK goals           "LeftFootT.x" ... "RightHandQ.w" (left foot, right foot, left hand,
//                               right hand; seven channels each)
//   42-93    body muscles       "Spine Front-Back" ... "Right Hand In-Out"
//   94-133   finger muscles     "LeftHand.Thumb.1 Stretched" ... "RightHand.Little.3 Stretched"
//   134-154  translation DoFs   "SpineTDOF.x" ... "RightShoulderTDOF.z"
// A curve of the animator on an attribute maps to a channel through the attribute's CRC-32:
//   int channel = FindMuscleChannel(CRC32OfText("RootQ.w"));   // 13; -1 for no channel
//
// The table is built once, on first use (BuildMuscleChannelTable builds it ahead), and read-only
// afterwards.

#include "Runtime/Core/Kernel/BaseTypes.h"

namespace kinovar
{
enum
{
    kMuscleChannelCount = 155,
    kMuscleChannelNameSize = 128,
    // The first channel past the motion and root transforms: a clip with curves from here on is
    // humanoid.
    kFirstHumanMuscleChannel = 14,
    kFirstGoalChannel = 14,
    kFirstBodyMuscleChannel = 42,
    kFirstLeftFingerChannel = 94,
    kFirstRightFingerChannel = 114,
    kFirstTDoFChannel = 134,
};

void BuildMuscleChannelTable();
// The channel index of the id, or -1.
SInt32 FindMuscleChannel(UInt32 id);
// The channel's name and id (index 0 to 154).
const char* GetMuscleChannelName(int index);
UInt32 GetMuscleChannelID(int index);
} // namespace kinovar

// The standard CRC-32 of a text's bytes, as channel and value ids use it.
UInt32 CRC32OfText(const char* text);
