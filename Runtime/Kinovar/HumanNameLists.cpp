/*
 * Builds and owns two process-wide name lists, one for muscles and one for bones, each ordered as
 * body, left hand, right hand. The getters return null until a build has run and again after a
 * release. Building again deletes the old list first, so a pointer from a getter is good only
 * until the next build or release.
 */
#include "Runtime/Kinovar/HumanNameLists.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

namespace kinovar
{
namespace
{
HumanNameList* s_MuscleNames = nullptr;
HumanNameList* s_BoneNames = nullptr;

// Takes the pointer by reference so that it can be cleared, which makes a repeated release
// harmless.
void ReleaseList(HumanNameList*& list)
{
    if (list != nullptr)
        ORVEX_DELETE(list, kMemAnimation);
    list = nullptr;
}

CoreString SideName(bool left)
{
    return CoreString(left ? "Left " : "Right ");
}
} // namespace

CoreString MakeFingerMuscleName(int j, bool left)
{
    CoreString name = SideName(left);
    // An index past the hand's range yields just the side and its trailing space. j must not be
    // negative.
    if (j < kHandDoFCount)
    {
        // The quotient picks the finger and the remainder the muscle: j = kFingerMuscleCount + 1
        // is muscle 1 of finger 1.
        name += FingerName(j / kFingerMuscleCount);
        name += ' ';
        name += FingerMuscleName(j % kFingerMuscleCount);
    }
    return name;
}

CoreString MakeFingerBoneName(int j, bool left)
{
    CoreString name = SideName(left);
    if (j < kHandPhalanxCount)
    {
        name += FingerName(j / kPhalanxCount);
        name += ' ';
        name += PhalanxName(j % kPhalanxCount);
    }
    return name;
}

void BuildHumanMuscleNameList()
{
    ReleaseList(s_MuscleNames);
    s_MuscleNames = ORVEX_NEW(HumanNameList, kMemAnimation)(kMemAnimation);
    s_MuscleNames->reserve(kHumanMuscleNameCount);
    for (int i = 0; i < kHumanMuscleNameCount; ++i)
    {
        if (i < kMuscleCount)
            s_MuscleNames->push_back(CoreString(MuscleName(i)));
        else if (i < kMuscleCount + kHandDoFCount)
            s_MuscleNames->push_back(MakeFingerMuscleName(i - kMuscleCount, true));
        else
            s_MuscleNames->push_back(MakeFingerMuscleName(i - kMuscleCount - kHandDoFCount, false));
    }
}

void BuildHumanBoneNameList()
{
    ReleaseList(s_BoneNames);
    s_BoneNames = ORVEX_NEW(HumanNameList, kMemAnimation)(kMemAnimation);
    s_BoneNames->reserve(kHumanBoneNameCount);
    for (int i = 0; i < kHumanBoneNameCount; ++i)
    {
        if (i < kHumanBoneCount)
            s_BoneNames->push_back(CoreString(HumanBoneName(i)));
        else if (i < kHumanBoneCount + kHandPhalanxCount)
            s_BoneNames->push_back(MakeFingerBoneName(i - kHumanBoneCount, true));
        else
            s_BoneNames->push_back(MakeFingerBoneName(i - kHumanBoneCount - kHandPhalanxCount, false));
    }
}

void BuildHumanNameLists()
{
    BuildHumanMuscleNameList();
    BuildHumanBoneNameList();
}

void ReleaseHumanNameLists()
{
    ReleaseList(s_MuscleNames);
    ReleaseList(s_BoneNames);
}

const HumanNameList* GetHumanMuscleNameList()
{
    return s_MuscleNames;
}

const HumanNameList* GetHumanBoneNameList()
{
    return s_BoneNames;
}

bool HumanRigIsHuman(const HumanRig* rig)
{
    if (rig == nullptr)
        return false;
    const Skeleton* skeleton = rig->m_RigSkeleton.Get();
    // A skeleton without nodes counts as not human. The bone mapping is not examined.
    return skeleton != nullptr && skeleton->m_NodeCount != 0;
}
} // namespace kinovar
