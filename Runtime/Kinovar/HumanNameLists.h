#pragma once
// The display names of the humanoid's muscles and bones, fingers included, as two process-wide
// lists built when the animator's class starts and released when it ends:
//   muscles (92): the 52 body muscles, then "Left Thumb 1 Stretched" ... "Left Little 3 Stretched",
//                 then the right hand's 20;
//   bones (54):   the 24 body bones, then "Left Thumb Proximal" ... "Left Little Distal", then the
//                 right hand's 15.
//
//   BuildHumanNameLists();
//   const CoreString& name = (*GetHumanMuscleNameList())[52];   // "Left Thumb 1 Stretched"
//   ReleaseHumanNameLists();

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Kinovar/Human.h"

namespace kinovar
{
enum
{
    kHumanMuscleNameCount = kMuscleCount + 2 * kHandDoFCount,
    kHumanBoneNameCount = kHumanBoneCount + 2 * kHandPhalanxCount
};

typedef dynamic_array<CoreString> HumanNameList;

// Both lists; building again first releases the old ones.
void BuildHumanNameLists();
void BuildHumanMuscleNameList();
void BuildHumanBoneNameList();
void ReleaseHumanNameLists();
// Null while not built.
const HumanNameList* GetHumanMuscleNameList();
const HumanNameList* GetHumanBoneNameList();

// "Left " or "Right ", the finger, a blank and its muscle (j < 20) or phalanx (j < 15).
CoreString MakeFingerMuscleName(int j, bool left);
CoreString MakeFingerBoneName(int j, bool left);

// Whether a rig describes a human: present, with a skeleton of at least one node.
bool HumanRigIsHuman(const HumanRig* rig);
} // namespace kinovar
