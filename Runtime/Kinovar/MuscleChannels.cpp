/*
 * Builds one table of channel names and their CRC-32 ids, and answers lookups from it in both
 * directions: name or id by index, and index by id. The constructor fills the name slots in
 * channel order, then hashes each name and sorts the index and id pairs. The lookups reach the
 * table through GetTable, so whichever runs first builds it.
 */
#include "Runtime/Kinovar/MuscleChannels.h"

#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Kinovar/Human.h"

#include <algorithm>
#include <cstring>

namespace MuscleChannelsDetail
{
// clang-format off
const char* const kMotionAndRootNames[kinovar::kFirstGoalChannel] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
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
    // In channel order, unlike the pairs, so that an index reads its id directly.
    UInt32 ids[kinovar::kMuscleChannelCount];

    MuscleChannelTable() : names(), pairs(), ids() { Build(); }

    // Appends the parts to the slot, limited to the slot's size.
    static void Concatenate(char* slot, std::initializer_list<const char*> parts)
    {
        slot[0] = '\0';
        size_t length = 0;
        for (const char* part : parts)
        {
            // Keeps one byte for the terminator: at most 127 characters fit and the rest is cut.
            for (; *part != '\0' && length + 1 < size_t(kinovar::kMuscleChannelNameSize); ++part)
                slot[length++] = *part;
        }
        slot[length] = '\0';
    }

    // The order of the loops is the channel numbering: 14 motion and root names, 4 * 7 goal
    // channels up to 42, 52 muscles up to 94, 2 * 20 finger channels up to 134, then 7 * 3
    // translation channels up to 155. The sizes must add up to kMuscleChannelCount, since slot is
    // not checked.
    void Build()
    {
        int slot = 0;
        for (const char* name : kMotionAndRootNames)
            Concatenate(names[slot++], {name});
        for (const SInt32* goal : kinovar::GoalBoneTable)
        {
            const char* bone = kinovar::HumanBoneName(goal[kinovar::kGoalBone]);
            for (const char* axis : {".x", ".y", ".z"})
                Concatenate(names[slot++], {bone, "T", axis});
            for (const char* axis : {".x", ".y", ".z", ".w"})
                Concatenate(names[slot++], {bone, "Q", axis});
        }
        for (int muscle = 0; muscle < kinovar::kMuscleCount; ++muscle)
            Concatenate(names[slot++], {kinovar::MuscleName(muscle)});
        for (const char* hand : {"LeftHand.", "RightHand."})
        {
            for (int finger = 0; finger < kinovar::kFingerCount; ++finger)
            {
                for (int dof = 0; dof < kinovar::kFingerMuscleCount; ++dof)
                    Concatenate(names[slot++],
                                {hand, kinovar::FingerName(finger), ".", kinovar::FingerMuscleName(dof)});
            }
        }
        for (const SInt32 tdofBone : kinovar::TDoFBoneTable)
        {
            const char* bone = kinovar::HumanBoneName(tdofBone);
            for (const char* axis : {".x", ".y", ".z"})
                Concatenate(names[slot++], {bone, "TDOF", axis});
        }
        for (int i = 0; i < kinovar::kMuscleChannelCount; ++i)
        {
            ids[i] = CRC32OfText(names[i]);
            pairs[i] = ChannelPair{SInt32(i), ids[i]};
        }
        // Being stable, the sort keeps equal ids in index order, so a search from the front would
        // find the lowest channel.
        std::stable_sort(pairs, pairs + kinovar::kMuscleChannelCount,
                         [](const ChannelPair& a, const ChannelPair& b) { return a.id < b.id; });
    }
};

const MuscleChannelTable& GetTable()
{
    // The language lets one thread construct a static local while others wait, so simultaneous
    // first calls are fine.
    static const MuscleChannelTable s_Table;
    return s_Table;
}
} // namespace MuscleChannelsDetail

// The text must be non-null and terminated; the terminator is not hashed.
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

// Compares pair after pair, so an unknown id costs the full 155 comparisons.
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

// An index out of range gives an empty text, not null. The pointer leads into the static table and
// must not be freed.
const char* GetMuscleChannelName(int index)
{
    return index >= 0 && index < kMuscleChannelCount ? MuscleChannelsDetail::GetTable().names[index] : "";
}

UInt32 GetMuscleChannelID(int index)
{
    return index >= 0 && index < kMuscleChannelCount ? MuscleChannelsDetail::GetTable().ids[index] : 0;
}
} // namespace kinovar
