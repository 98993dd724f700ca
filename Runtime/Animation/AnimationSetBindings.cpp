/*
 * Merges the bindings of several animation clips into one set, so that a value has the same index
 * whichever clip drives it. Equal bindings share a map entry that records whether the value
 * differs or moves in the clips. The entries are then sorted, numbered by type and listed, and
 * each clip that takes part gets tables from those numbers to its own curves. The order of the
 * steps matters: numbering needs the sorted entries, and the clip tables need the counts from
 * numbering.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Kinovar/BuiltinValues.h"
#include "Runtime/Kinovar/MuscleChannels.h"
#include "Runtime/Kinovar/ValueArray.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <cstring>
#include <vector>

namespace AnimationSetBindingsDetail
{
using namespace kinovar;

const int kTransformClassID = 4;
const int kAnimatorClassID = 95;
const UInt8 kHumanoidChannelType = 8;

// What the clips seen so far say about a binding's value. The numbers matter, as sorting puts
// higher states first. MarkConstancy moves a new entry on from kNotSeen, so no sorted entry still
// has that state.
enum ConstancyState : UInt8
{
    kNotSeen = 0,
    kConstantSoFar = 2,
    kAnimated = 3
};

// What the set knows about one distinct binding. Type and index get their final values in
// AssignIndices; an index of -1 means the binding has no slot in the clip tables. The constants
// are meaningful while the state is kConstantSoFar.
struct Entry
{
    UInt32 type = 10;
    SInt32 index = -1;
    UInt8 state = kNotSeen;
    float constants[4] = {};
};

struct BindingHash
{
    size_t operator()(const GenericBinding& b) const { return size_t(b.path ^ b.attribute); }
};
struct BindingEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        return a.path == b.path && a.attribute == b.attribute && a.script == b.script && a.classID == b.classID &&
               a.customType == b.customType && a.isPPtrCurve == b.isPPtrCurve;
    }
};
using EntryMap = google::dense_hash_map<GenericBinding, Entry, BindingHash, BindingEqual>;

bool IsTransform(const GenericBinding& b)
{
    return b.classID == kTransformClassID;
}

// How many consecutive curves a binding takes in its clip. Callers find where a binding starts by
// adding these up in binding order: transform attributes 1 and 2 followed by a float start at
// curves 0, 3 and 7.
UInt32 CurveCount(const GenericBinding& b)
{
    if (!IsTransform(b))
        return 1;
    if (b.attribute == 2)
        return 4;
    return b.attribute == 1 || b.attribute == 3 || b.attribute == 4 ? 3 : 1;
}

UInt32 TotalCurves(const AnimationClipBindingConstant& bindings)
{
    UInt64 total = 0;
    for (const GenericBinding& b : bindings.genericBindings)
        total += CurveCount(b);
    // Summed in 64 bits and capped, so a huge count can't wrap around to a small one and pass the
    // limit in ChooseClips.
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : UInt32(total);
}

// A clip's curves are numbered streamed first, then dense, then constant. With 5 streamed and 3
// dense curves the constants start at 8, and curve 10 is constant 2.
UInt32 ConstantStart(const Clip* clip)
{
    return clip == nullptr ? 0 : clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount;
}

const float* ConstantValue(const Clip* clip, UInt32 curve)
{
    const UInt32 index = curve - ConstantStart(clip);
    if (clip == nullptr || index >= clip->m_ConstantClip.dataSize)
        return nullptr;
    return clip->m_ConstantClip.data.Get() + index;
}

// Groups transforms by the type AssignIndices gives them; 2 and 4 share a rank because both are
// numbered as type 7.
int AttributeRank(UInt32 attribute)
{
    return attribute == 1 ? 1 : (attribute == 2 || attribute == 4 ? 2 : (attribute == 3 ? 3 : 4));
}

UInt32 AttributeOrder(UInt32 attribute)
{
    return attribute == 4 ? 2 : attribute;
}

// Puts animated transforms first, then all other bindings, then constant transforms, since a
// binding that isn't a transform is always marked animated. ListBindings relies on this to
// describe the constant transforms with a single start position.
bool Before(const std::pair<GenericBinding, Entry*>& x, const std::pair<GenericBinding, Entry*>& y)
{
    const GenericBinding& a = x.first;
    const GenericBinding& b = y.first;
    if (x.second->state != y.second->state)
        return x.second->state > y.second->state;
    const bool ta = IsTransform(a), tb = IsTransform(b);
    if (ta && tb)
    {
        if (AttributeRank(a.attribute) != AttributeRank(b.attribute))
            return AttributeRank(a.attribute) < AttributeRank(b.attribute);
        return a.path < b.path;
    }
    if (ta != tb)
        return ta;
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return AttributeOrder(a.attribute) < AttributeOrder(b.attribute);
}

// Returns raw memory without running constructors, so the caller must fill it. A count of zero
// gives null, so code that walks a possibly empty array has to allow for that.
template<typename T>
T* AllocateArray(UInt32 count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(UInt32(sizeof(T)) * count, UInt32(alignof(T))));
}

SInt16* IndexTable(UInt32 count, SInt16 fill, memory::Allocator& allocator)
{
    SInt16* table = AllocateArray<SInt16>(count, allocator);
    for (UInt32 i = 0; table != nullptr && i < count; ++i)
        table[i] = fill;
    return table;
}
// The bindings of all clips, each with its constancy over the clips and, once sorted, its type
// and index in the set.
using SortedEntries = std::vector<std::pair<GenericBinding, Entry*>>;

// The bindings the set is made of, in the set's order, and the transforms' constant values.
struct BindingLists
{
    std::vector<TransformBinding> transforms;
    // Packed without padding, CurveCount values per constant transform in transform order:
    // attribute 1 followed by attribute 2 takes places 0 to 2 and 3 to 6.
    std::vector<float> constants;
    std::vector<GenericBinding> floats;
    std::vector<GenericBinding> pptrs;
};

AnimationSetBindings* AllocateSet(UInt32 count, memory::Allocator& allocator)
{
    AnimationSetBindings* result = AllocateArray<AnimationSetBindings>(1, allocator);
    std::memset(result, 0, sizeof(AnimationSetBindings));
    AnimationSet* set = AllocateArray<AnimationSet>(1, allocator);
    std::memset(set, 0, sizeof(AnimationSet));
    set->m_ClipCount = count;
    set->m_ClipArray = AllocateArray<AnimationSetClip>(count, allocator);
    // Zeroed records have null tables, which DestroyAnimationSetBindings depends on for clips that
    // take no part and never get tables.
    if (set->m_ClipArray != nullptr)
        std::memset(set->m_ClipArray, 0, sizeof(AnimationSetClip) * count);
    result->animationSet = set;
    return result;
}

// Which clips take part: a muscle clip with bindings whose curves 16-bit indices address.
std::vector<bool> ChooseClips(const AnimationSetClipSource* clips, UInt32 count, AnimationSet& set)
{
    std::vector<bool> takesPart(count, false);
    for (UInt32 c = 0; c < count; ++c)
    {
        set.m_ClipArray[c].m_Clip = clips[c].clip;
        if (clips[c].clip == nullptr || clips[c].muscleClip == nullptr || clips[c].bindings == nullptr)
            continue;
        if (TotalCurves(*clips[c].bindings) > kMaxAnimationSetClipCurves)
        {
            ErrorString(FormatString("An animation clip with %u curves is left out: a clip may have at most %u.",
                                     TotalCurves(*clips[c].bindings), kMaxAnimationSetClipCurves));
            continue;
        }
        takesPart[c] = true;
        if (ClipHasMotionChannels(*clips[c].muscleClip))
            set.m_HasMotion = true;
    }
    return takesPart;
}

// A binding whose curves from `curve` on are the clip's constants stays constant while every
// clip has the same values for it; any other is animated.
void MarkConstancy(Entry& entry, const GenericBinding& binding, const Clip* clip, UInt32 curve)
{
    const UInt32 curves = CurveCount(binding);
    if (curve < ConstantStart(clip) || !IsTransform(binding))
    {
        entry.state = kAnimated;
        return;
    }
    float values[4] = {};
    bool present = true;
    for (UInt32 k = 0; k < curves; ++k)
    {
        const float* value = ConstantValue(clip, curve + k);
        // One missing value makes the whole binding animated; this also covers a null clip, whose
        // constants start at 0 but have no data.
        present = present && value != nullptr;
        values[k] = value != nullptr ? *value : 0.0F;
    }
    // Once animated, an entry stays so. The first clip's values become the reference and later
    // ones are compared byte by byte, so 0.0 and -0.0 count as different. Values (1, 2, 3) in one
    // clip and (1, 2, 4) in another make the binding animated.
    if (!present)
        entry.state = kAnimated;
    else if (entry.state == kNotSeen)
    {
        entry.state = kConstantSoFar;
        std::memcpy(entry.constants, values, sizeof(values));
    }
    else if (entry.state == kConstantSoFar && std::memcmp(entry.constants, values, curves * 4) != 0)
        entry.state = kAnimated;
}

void GatherEntries(const AnimationSetClipSource* clips, UInt32 count, const std::vector<bool>& takesPart,
                   EntryMap& entries)
{
    // dense_hash_map needs an empty key before its first insertion, and no binding equal to that
    // key may be inserted.
    entries.set_empty_key(GenericBinding{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0});
    for (UInt32 c = 0; c < count; ++c)
    {
        if (!takesPart[c])
            continue;
        const Clip* clip = clips[c].muscleClip->m_Clip.Get();
        UInt32 curve = 0;
        for (const GenericBinding& binding : clips[c].bindings->genericBindings)
        {
            // A binding new to the map gets a default Entry here. The curve then advances for
            // every binding, whatever its kind, or those after it would read the wrong constants.
            MarkConstancy(entries[binding], binding, clip, curve);
            curve += CurveCount(binding);
        }
    }
}

// Holds pointers into the map rather than copies, so AssignIndices writes its results where
// FillClipRecord later looks them up by binding. Adding a key after this could move the entries
// and leave the pointers dangling.
SortedEntries SortEntries(EntryMap& entries)
{
    SortedEntries sorted;
    sorted.reserve(entries.size());
    for (EntryMap::iterator it = entries.begin(); it != entries.end(); ++it)
        sorted.emplace_back(it->first, &it->second);
    std::sort(sorted.begin(), sorted.end(), Before);
    return sorted;
}

// Each binding's type and its index among the set's values of that type, in the sorted order.
void AssignIndices(const SortedEntries& sorted, AnimationSet& set)
{
    // One counter per type, indexed by the type number, hence room for 0 to 10. Two transforms
    // with attribute 1 and one with attribute 3 get type 6 indices 0 and 1 and type 8 index 0.
    UInt32 next[11] = {};
    for (const auto& [binding, entry] : sorted)
    {
        if (IsTransform(binding))
        {
            const UInt32 type =
                binding.attribute == 1
                    ? 6
                    : (binding.attribute == 2 || binding.attribute == 4 ? 7 : (binding.attribute == 3 ? 8 : 10));
            entry->type = type;
            entry->index = type == 10 ? -1 : SInt32(next[type]++);
        }
        else if (binding.isPPtrCurve != 0)
        {
            entry->type = 3;
            entry->index = SInt32(next[3]++);
        }
        else if (binding.classID == kAnimatorClassID && binding.customType == kHumanoidChannelType)
        {
            // Keeps these bindings out of the float and object lists and the clip tables, though
            // their curves still count towards curve positions and m_CurvesNeeded.
            entry->type = 10;
            entry->index = -1;
        }
        else
        {
            entry->type = 1;
            entry->index = SInt32(next[1]++);
        }
    }
    set.m_PositionCount = next[6];
    set.m_QuaternionCount = next[7];
    set.m_ScaleCount = next[8];
    set.m_FloatCount = next[1];
    set.m_PPtrCount = next[3];
}

// The lists of the set's bindings; the constant transforms come last, and where they start is
// the result's.
BindingLists ListBindings(const SortedEntries& sorted, AnimationSetBindings& result)
{
    BindingLists lists;
    for (const auto& [binding, entry] : sorted)
    {
        if (IsTransform(binding))
        {
            lists.transforms.push_back(TransformBinding{binding.path, binding.attribute});
            // Animated transforms come first, so the last one leaves their count here: with 4
            // animated and 2 constant transforms the start is 4. With none animated it stays at
            // the zero from AllocateSet.
            if (entry->state == kAnimated)
                result.constantTransformStart = UInt32(lists.transforms.size());
            else
                lists.constants.insert(lists.constants.end(), entry->constants, entry->constants + CurveCount(binding));
        }
        else if (entry->type == 1)
            lists.floats.push_back(binding);
        else if (entry->type == 3)
            lists.pptrs.push_back(binding);
    }
    return lists;
}

// A clip's record: for each of the set's values the clip's first curve of it (-1 where the clip
// has none), and how many curves of the clip evaluation needs.
void FillClipRecord(AnimationSetClip& record, const AnimationSetClipSource& source, const AnimationSet& set,
                    EntryMap& entries, memory::Allocator& allocator)
{
    record.m_PositionIndex = IndexTable(set.m_PositionCount, -1, allocator);
    record.m_QuaternionIndex = IndexTable(set.m_QuaternionCount, -1, allocator);
    // The Euler and quaternion tables both have one slot per type 7 value. A binding has a single
    // attribute, so at most one of the two is set in a slot.
    record.m_EulerIndex = IndexTable(set.m_QuaternionCount, -1, allocator);
    record.m_EulerOrder = IndexTable(set.m_QuaternionCount, 0, allocator);
    record.m_ScaleIndex = IndexTable(set.m_ScaleCount, -1, allocator);
    record.m_FloatIndex = IndexTable(set.m_FloatCount, -1, allocator);
    record.m_PPtrIndex = IndexTable(set.m_PPtrCount, -1, allocator);
    // Points into the clip's own binding data, which must outlive the set; nothing here copies or
    // frees it.
    record.m_PPtrCurveMapping = &source.bindings->pptrCurveMapping;
    UInt32 curve = 0;
    UInt32 animatedEnd = 0;
    for (const GenericBinding& binding : source.bindings->genericBindings)
    {
        const Entry& entry = entries[binding];
        // Fits in 16 bits because ChooseClips left out clips with too many curves. If a clip lists
        // the same binding twice, the later curve wins.
        const SInt16 first = SInt16(curve);
        if (entry.index >= 0)
        {
            switch (entry.type)
            {
                case 6: record.m_PositionIndex[entry.index] = first; break;
                case 7:
                    if (binding.attribute == 4)
                    {
                        record.m_EulerIndex[entry.index] = first;
                        record.m_EulerOrder[entry.index] = SInt16(SInt32(binding.customType) - 10);
                    }
                    else if (binding.attribute == 2)
                        record.m_QuaternionIndex[entry.index] = first;
                    break;
                case 8: record.m_ScaleIndex[entry.index] = first; break;
                case 1: record.m_FloatIndex[entry.index] = first; break;
                case 3: record.m_PPtrIndex[entry.index] = first; break;
                default: break;
            }
        }
        curve += CurveCount(binding);
        if (entry.state == kAnimated)
            animatedEnd = curve;
    }
    // The larger need wins: with animated curves ending at 7 and a largest muscle clip index of 9,
    // 10 curves are needed. Negative indices count as 0, so the result is at least 1.
    SInt32 largest = 0;
    for (SInt32 index : source.muscleClip->m_IndexArray)
        largest = std::max(largest, index < 0 ? 0 : index);
    record.m_CurvesNeeded = std::max(animatedEnd, UInt32(largest) + 1);
}

// The set's values: the floats, the object references, then the transforms; and where the
// gravity weight is among them.
void CreateValues(AnimationSet& set, const BindingLists& lists, const SortedEntries& sorted,
                  memory::Allocator& allocator)
{
    const UInt32 total = UInt32(lists.transforms.size() + lists.floats.size() + lists.pptrs.size());
    ValueArrayConstant* values = CreateValueArrayConstant(kLastType, total, allocator);
    UInt32 e = 0;
    // A float's position in its list is also its index, since AssignIndices and ListBindings walk
    // the same sorted order; the same holds for object references.
    for (UInt32 i = 0; i < lists.floats.size(); ++i)
        values->m_ValueArray[e++] = ValueConstant{lists.floats[i].attribute, 0, kFloatType, i};
    for (UInt32 i = 0; i < lists.pptrs.size(); ++i)
        values->m_ValueArray[e++] = ValueConstant{lists.pptrs[i].attribute, 0, kIntType, i};
    for (const auto& [binding, entry] : sorted)
    {
        if (!IsTransform(binding))
            continue;
        // A transform without an index still gets a record, so the array fills exactly `total`
        // places. With 2 floats and 1 object reference the first transform goes to place 3.
        ValueConstant value{binding.path, 0, 10, 0};
        if (entry->index >= 0)
        {
            value.m_Type = entry->type;
            value.m_Index = UInt32(entry->index);
        }
        values->m_ValueArray[e++] = value;
    }
    set.m_Values = values;
    const SInt32 gravity = FindValueIndex(values, GetBuiltinValueId(kBuiltinGravityWeight));
    // Keeps the index among values of its type, not the array position that FindValueIndex
    // returns.
    set.m_GravityWeightIndex = gravity < 0 ? -1 : SInt32(values->m_ValueArray[gravity].m_Index);
}

template<typename T>
T* CopyArray(const std::vector<T>& from, UInt32& count, memory::Allocator& allocator)
{
    count = UInt32(from.size());
    T* to = AllocateArray<T>(count, allocator);
    std::copy(from.begin(), from.end(), to);
    return to;
}

void CopyBindingLists(AnimationSetBindings& result, const BindingLists& lists, memory::Allocator& allocator)
{
    result.genericFloatBindings = CopyArray(lists.floats, result.genericFloatBindingCount, allocator);
    result.pptrBindings = CopyArray(lists.pptrs, result.pptrBindingCount, allocator);
    result.transformBindings = CopyArray(lists.transforms, result.transformBindingCount, allocator);
    result.constantValues = CopyArray(lists.constants, result.constantValueCount, allocator);
}
} // namespace AnimationSetBindingsDetail

AnimationSetBindings* CreateAnimationSetBindings(const AnimationSetClipSource* clips, UInt32 count,
                                                 kinovar::memory::Allocator& allocator)
{
    using namespace AnimationSetBindingsDetail;
    AnimationSetBindings* result = AllocateSet(count, allocator);
    AnimationSet& set = *result->animationSet;
    const std::vector<bool> takesPart = ChooseClips(clips, count, set);
    EntryMap entries;
    GatherEntries(clips, count, takesPart, entries);
    const SortedEntries sorted = SortEntries(entries);
    AssignIndices(sorted, set);
    const BindingLists lists = ListBindings(sorted, *result);
    // A clip left out keeps its zeroed record apart from m_Clip, so a record's position still
    // matches the clip's position in the input.
    for (UInt32 c = 0; c < count; ++c)
        if (takesPart[c])
            FillClipRecord(set.m_ClipArray[c], clips[c], set, entries, allocator);
    CreateValues(set, lists, sorted, allocator);
    CopyBindingLists(*result, lists, allocator);
    return result;
}

// Builds temporary sources from the clips. A null clip, or one whose runtime asset is null, is
// left out of the set but keeps its place.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, UInt32 count,
                                                 kinovar::memory::Allocator& allocator)
{
    std::vector<AnimationSetClipSource> sources(count);
    for (UInt32 c = 0; c < count; ++c)
    {
        AnimationClip* clip = clips[c];
        sources[c].clip = clip;
        sources[c].muscleClip = clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
        sources[c].bindings = clip != nullptr ? &clip->GetBindingConstant() : nullptr;
    }
    return CreateAnimationSetBindings(sources.data(), count, allocator);
}

// Needs the allocator that created the set, and accepts null. The clips and their binding data are
// not freed, as the set just refers to them.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinovar::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (void* array : {static_cast<void*>(bindings->genericFloatBindings), static_cast<void*>(bindings->pptrBindings),
                        static_cast<void*>(bindings->transformBindings), static_cast<void*>(bindings->constantValues)})
        if (array != nullptr)
            allocator.Deallocate(array);
    if (AnimationSet* set = bindings->animationSet)
    {
        for (UInt32 c = 0; c < set->m_ClipCount && set->m_ClipArray != nullptr; ++c)
        {
            AnimationSetClip& record = set->m_ClipArray[c];
            for (SInt16* table : {record.m_PositionIndex, record.m_QuaternionIndex, record.m_EulerIndex,
                                  record.m_EulerOrder, record.m_ScaleIndex, record.m_FloatIndex, record.m_PPtrIndex})
                if (table != nullptr)
                    allocator.Deallocate(table);
        }
        if (set->m_ClipArray != nullptr)
            allocator.Deallocate(set->m_ClipArray);
        kinovar::DestroyValueArrayConstant(set->m_Values, allocator);
        allocator.Deallocate(set);
    }
    allocator.Deallocate(bindings);
}
