#include "Runtime/Kinovar/MuscleChannels.h"

#include "Runtime/Core/Hashing/CRC32.h"

#include <algorithm>
#include <cstring>

namespace MuscleChannelsDetail
{
// clang-format off
const char* const kMotionAndRootNames[kinovar::kFirstGoalChannel] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
const char* const kGoalBones[4] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
const char* const kMuscleNames[52] = {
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
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kTDoFBones[7] = {"Spine", "Chest", "Neck", "LeftUpperLeg", "RightUpperLeg", "LeftShoulder",
                                   "RightShoulder"};
// clang-format on

struct ChannelPair
{
    SInt32 index;
    UInt32 id;
};

struct MuscleChannelTable
{
    char names[kinovar::kMuscleChannelCount][kinovar::kMuscleChannelNameSize];
    // (index, id), sorted by id.
    ChannelPair pairs[kinovar::kMuscleChannelCount];
    UInt32 ids[kinovar::kMuscleChannelCount];

    MuscleChannelTable() : names(), pairs(), ids() { Build(); }

    // Appends the parts to the slot, limited to the slot's size.
    static void Concatenate(char* slot, std::initializer_list<const char*> parts)
    {
        slot[0] = '\0';
        size_t length = 0;
        for (const char* part : parts)
        {
            for (; *part != '\0' && length + 1 < size_t(kinovar::kMuscleChannelNameSize); ++part)
                slot[length++] = *part;
        }
        slot[length] = '\0';
    }

    void Build()
    {
        int slot = 0;
        for (const char* name : kMotionAndRootNames)
            Concatenate(names[slot++], {name});
        for (const char* bone : kGoalBones)
        {
            for (const char* axis : {".x", ".y", ".z"})
                Concatenate(names[slot++], {bone, "T", axis});
            for (const char* axis : {".x", ".y", ".z", ".w"})
                Concatenate(names[slot++], {bone, "Q", axis});
        }
        for (const char* muscle : kMuscleNames)
            Concatenate(names[slot++], {muscle});
        for (const char* hand : {"LeftHand.", "RightHand."})
        {
            for (const char* finger : kFingerNames)
            {
                for (const char* dof : kFingerDoFNames)
                    Concatenate(names[slot++], {hand, finger, ".", dof});
            }
        }
        for (const char* bone : kTDoFBones)
        {
            for (const char* axis : {".x", ".y", ".z"})
                Concatenate(names[slot++], {bone, "TDOF", axis});
        }
        for (int i = 0; i < kinovar::kMuscleChannelCount; ++i)
        {
            ids[i] = CRC32OfText(names[i]);
            pairs[i] = ChannelPair{SInt32(i), ids[i]};
        }
        std::stable_sort(pairs, pairs + kinovar::kMuscleChannelCount,
                         [](const ChannelPair& a, const ChannelPair& b) { return a.id < b.id; });
    }
};

const MuscleChannelTable& GetTable()
{
    static const MuscleChannelTable s_Table;
    return s_Table;
}
} // namespace MuscleChannelsDetail

UInt32 CRC32OfText(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

namespace kinovar
{
void BuildMuscleChannelTable()
{
    MuscleChannelsDetail::GetTable();
}

SInt32 FindMuscleChannel(UInt32 id)
{
    const MuscleChannelsDetail::MuscleChannelTable& table = MuscleChannelsDetail::GetTable();
    for (const MuscleChannelsDetail::ChannelPair& pair : table.pairs)
    {
        if (pair.id == id)
            return pair.index;
    }
    return -1;
}

const char* GetMuscleChannelName(int index)
{
    return index >= 0 && index < kMuscleChannelCount ? MuscleChannelsDetail::GetTable().names[index] : "";
}

UInt32 GetMuscleChannelID(int index)
{
    return index >= 0 && index < kMuscleChannelCount ? MuscleChannelsDetail::GetTable().ids[index] : 0;
}
} // namespace kinovar
