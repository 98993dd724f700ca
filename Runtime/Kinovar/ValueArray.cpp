/*
 * Allocates, copies, masks and blends sets of typed values, with one array per type. A table of
 * ValueConstant entries gives each value's type and its slot, m_Index, in the array of that type;
 * the number of entries per type sizes the value, mask and weight sets. Masks and weights run
 * parallel to the values, except for bools, which get neither. A weighted blend is ValueArrayBlend
 * once per input and then ValueArrayBlendEnd, while ValueArrayLayer builds its output layer upon
 * layer. Operations on two or more sets stop at the shortest array involved.
 */
#include "Runtime/Kinovar/ValueArray.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kinovar
{
using namespace math;

namespace
{
// Array sizes for one table. Triggers count as bools because both live in the bool array.
struct TypeCounts
{
    UInt32 bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};

const ValueConstant* Entries(const ValueArrayConstant* table)
{
    return table == nullptr ? nullptr : table->m_ValueArray.Get();
}
// A missing table and a table without an array both read as empty, whatever size is recorded, so
// loops bounded by this count never index a null pointer.
UInt32 EntryCount(const ValueArrayConstant* table)
{
    return table == nullptr || table->m_ValueArray.IsNull() ? 0 : table->m_ValueArraySize;
}

// Entries of types float, trigger, bool, float give floats = 2 and bools = 2. An entry of a type
// not listed here is passed over and gets no slot in any array.
TypeCounts CountTypes(const ValueArrayConstant* table)
{
    TypeCounts counts;
    const ValueConstant* entries = Entries(table);
    for (UInt32 i = 0; i < EntryCount(table); ++i)
    {
        switch (entries[i].m_Type)
        {
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            case kIntType: ++counts.ints; break;
            case kFloatType: ++counts.floats; break;
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.quaternions; break;
            case kScaleType: ++counts.scales; break;
            default: break;
        }
    }
    return counts;
}

// Allocates count elements set to value (nothing for 0); false when the allocator has no room.
template<typename T>
bool AllocateArray(UInt32& countField, OffsetPtr<T>& field, UInt32 count, const T& value, memory::Allocator& allocator)
{
    // The pair is emptied first and the count set only after the allocation succeeded, so a
    // failure leaves 0 and null, which FreeArray and the counted loops accept.
    countField = 0;
    field = nullptr;
    if (count == 0)
        return true;
    T* array = static_cast<T*>(allocator.Allocate(UInt32(sizeof(T) * count), UInt32(alignof(T))));
    if (array == nullptr)
        return false;
    std::fill(array, array + count, value);
    countField = count;
    field = array;
    return true;
}

// Resets the pointer but not the count that goes with it. That suits the callers here, which drop
// the whole record right afterwards; a record that lives on needs its count cleared as well.
template<typename T>
void FreeArray(OffsetPtr<T>& field, memory::Allocator& allocator)
{
    if (!field.IsNull())
        allocator.Deallocate(field.Get());
    field = nullptr;
}

// The six pairs of a value array, mask or weight array are alike; these visit them.
template<typename Set, typename F>
void ForNonBoolPairs(Set& set, F f)
{
    // Bools are left out since they are neither masked nor weighted. Code that has to reach them
    // too, such as DestroyPerValueSet, handles m_BoolValues separately.
    f(set.m_IntCount, set.m_IntValues);
    f(set.m_FloatCount, set.m_FloatValues);
    f(set.m_PositionCount, set.m_PositionValues);
    f(set.m_QuaternionCount, set.m_QuaternionValues);
    f(set.m_ScaleCount, set.m_ScaleValues);
}

template<typename Set, typename Element>
Set* CreatePerValueSet(const ValueArrayConstant* table, Element value, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(Set), alignof(Set));
    if (header == nullptr)
        return nullptr;
    Set* set = new (header) Set();
    const TypeCounts counts = CountTypes(table);
    // The chain stops at the first failed allocation. The cleanup below still visits the five
    // pointers, so those not reached must be null from the constructor of Set. The bool array is
    // not allocated for masks and weights.
    bool ok = AllocateArray(set->m_IntCount, set->m_IntValues, counts.ints, value, allocator) &&
              AllocateArray(set->m_FloatCount, set->m_FloatValues, counts.floats, value, allocator) &&
              AllocateArray(set->m_PositionCount, set->m_PositionValues, counts.positions, value, allocator) &&
              AllocateArray(set->m_QuaternionCount, set->m_QuaternionValues, counts.quaternions, value, allocator) &&
              AllocateArray(set->m_ScaleCount, set->m_ScaleValues, counts.scales, value, allocator);
    if (!ok)
    {
        ForNonBoolPairs(*set, [&](UInt32&, auto& field) { FreeArray(field, allocator); });
        allocator.Deallocate(header);
        return nullptr;
    }
    return set;
}

// Also takes a partly built set, as null arrays are skipped, and needs the allocator that created
// it. The arrays go first because their pointers are stored inside the record freed last.
template<typename Set>
void DestroyPerValueSet(Set* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    FreeArray(set->m_BoolValues, allocator);
    ForNonBoolPairs(*set, [&](UInt32&, auto& field) { FreeArray(field, allocator); });
    allocator.Deallocate(set);
}

// The indices are slots in the per-type arrays (m_Index of an entry), not positions in a table.
// Both are checked against their own array, and a slot out of range or an unlisted type copies
// nothing, without telling the caller.
void CopyValue(const ValueArray& source, UInt32 sourceIndex, ValueArray& destination, UInt32 destinationIndex,
               UInt32 type)
{
    switch (type)
    {
        case kBoolType:
        case kTriggerType:
            if (sourceIndex < source.m_BoolCount && destinationIndex < destination.m_BoolCount)
                destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex];
            break;
        case kIntType:
            if (sourceIndex < source.m_IntCount && destinationIndex < destination.m_IntCount)
                destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex];
            break;
        case kFloatType:
            if (sourceIndex < source.m_FloatCount && destinationIndex < destination.m_FloatCount)
                destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex];
            break;
        case kPositionType:
            if (sourceIndex < source.m_PositionCount && destinationIndex < destination.m_PositionCount)
                destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex];
            break;
        case kQuaternionType:
            if (sourceIndex < source.m_QuaternionCount && destinationIndex < destination.m_QuaternionCount)
                destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
            break;
        case kScaleType:
            if (sourceIndex < source.m_ScaleCount && destinationIndex < destination.m_ScaleCount)
                destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex];
            break;
        default: break;
    }
}

// With base 2, layer 6 and w 0.25 this gives 3 as an override and 3.5 as an addition. From w = 1
// upward an override returns the layer itself, so it is free of rounding and never shoots past the
// layer; an addition has no such limit.
float4 BlendVector(float4 base, float4 layer, float w, bool additive)
{
    if (additive)
        return base + layer * w;
    return w < 1.0F ? base + (layer - base) * w : layer;
}
} // namespace

// Makes a table whose entries share one type. With a count of 0 the result is a valid table
// without an array; null is returned only when an allocation fails.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(ValueArrayConstant), alignof(ValueArrayConstant));
    if (header == nullptr)
        return nullptr;
    ValueArrayConstant* table = new (header) ValueArrayConstant();
    table->m_ValueArraySize = 0;
    ValueConstant entry;
    entry.m_Type = type;
    if (!AllocateArray(table->m_ValueArraySize, table->m_ValueArray, count, entry, allocator))
    {
        allocator.Deallocate(header);
        return nullptr;
    }
    // With a single type, the position in the table is also the slot in that type's array: three
    // entries get 0, 1 and 2.
    for (UInt32 i = 0; i < count; ++i)
        table->m_ValueArray[i].m_Index = i;
    return table;
}

// Copies the first count entries, or fewer if the table is shorter; a null table gives an empty
// copy. The entries keep their m_Index, so they still address slots laid out for the source table.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* table, UInt32 count, memory::Allocator& allocator)
{
    count = std::min(count, EntryCount(table));
    // The type passed here is just a filler, overwritten by the copy below. For an empty table the
    // copy is skipped, as there is no array on either side.
    ValueArrayConstant* copy = CreateValueArrayConstant(kLastType, count, allocator);
    if (copy != nullptr && count != 0)
        std::copy(Entries(table), Entries(table) + count, copy->m_ValueArray.Get());
    return copy;
}

void DestroyValueArrayConstant(ValueArrayConstant* table, memory::Allocator& allocator)
{
    if (table == nullptr)
        return;
    FreeArray(table->m_ValueArray, allocator);
    allocator.Deallocate(table);
}

// Returns the position in the table, the kind of index the maps of ValueArrayGather and
// ValueArrayScatter hold, and not the slot m_Index. The search is linear, the first of duplicate
// ids wins, and -1 means not found, which those maps take as no partner.
SInt32 FindValueIndex(const ValueArrayConstant* table, UInt32 id)
{
    const ValueConstant* entries = Entries(table);
    for (UInt32 i = 0; i < EntryCount(table); ++i)
        if (entries[i].m_ID == id)
            return SInt32(i);
    return -1;
}

// Values start neutral: false, zero, the identity rotation and a scale of 1. Sizes come from
// counting types alone, so an entry whose m_Index is not below the count of its type has no slot,
// and CopyValue passes over it.
ValueArray* CreateValueArray(const ValueArrayConstant* table, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(ValueArray), alignof(ValueArray));
    if (header == nullptr)
        return nullptr;
    ValueArray* values = new (header) ValueArray();
    const TypeCounts counts = CountTypes(table);
    const bool ok =
        AllocateArray(values->m_BoolCount, values->m_BoolValues, counts.bools, false, allocator) &&
        AllocateArray(values->m_IntCount, values->m_IntValues, counts.ints, SInt32(0), allocator) &&
        AllocateArray(values->m_FloatCount, values->m_FloatValues, counts.floats, 0.0F, allocator) &&
        AllocateArray(values->m_PositionCount, values->m_PositionValues, counts.positions, F4(0, 0, 0, 0), allocator) &&
        AllocateArray(values->m_QuaternionCount, values->m_QuaternionValues, counts.quaternions, F4(0, 0, 0, 1),
                      allocator) &&
        AllocateArray(values->m_ScaleCount, values->m_ScaleValues, counts.scales, F4(1, 1, 1, 1), allocator);
    if (!ok)
    {
        // Releases the arrays made so far and the record itself. Arrays not reached have to be
        // null from the constructor.
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    DestroyPerValueSet(values, allocator);
}

// Pairs values by slot and not by id, so both sets should be laid out by the same table or by one
// that extends the other. If the destination is longer, its remaining values stay as they were.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    auto copy = [](UInt32 sourceCount, auto* from, UInt32 destinationCount, auto* to) {
        std::copy(from, from + std::min(sourceCount, destinationCount), to);
    };
    copy(source.m_BoolCount, source.m_BoolValues.Get(), destination.m_BoolCount, destination.m_BoolValues.Get());
    copy(source.m_IntCount, source.m_IntValues.Get(), destination.m_IntCount, destination.m_IntValues.Get());
    copy(source.m_FloatCount, source.m_FloatValues.Get(), destination.m_FloatCount, destination.m_FloatValues.Get());
    copy(source.m_PositionCount, source.m_PositionValues.Get(), destination.m_PositionCount,
         destination.m_PositionValues.Get());
    copy(source.m_QuaternionCount, source.m_QuaternionValues.Get(), destination.m_QuaternionCount,
         destination.m_QuaternionValues.Get());
    copy(source.m_ScaleCount, source.m_ScaleValues.Get(), destination.m_ScaleCount, destination.m_ScaleValues.Get());
}

// indexMap has one element per destination entry and names the source entry to read. With the map
// {2, -1}, destination entry 0 takes source entry 2 and entry 1 keeps its value. One source entry
// may feed several destinations.
void ValueArrayGather(const ValueArrayConstant* sourceTable, const ValueArray& source,
                      const ValueArrayConstant* destinationTable, ValueArray& destination, const SInt32* indexMap)
{
    const ValueConstant* from = Entries(sourceTable);
    const ValueConstant* to = Entries(destinationTable);
    for (UInt32 i = 0; i < EntryCount(destinationTable); ++i)
    {
        const SInt32 s = indexMap[i];
        // The sign is tested before the cast and the range before from[s] is read, so the order
        // matters. Types must be equal: a trigger is not copied to a bool, though they share an
        // array.
        if (s < 0 || UInt32(s) >= EntryCount(sourceTable) || from[s].m_Type != to[i].m_Type)
            continue;
        CopyValue(source, from[s].m_Index, destination, to[i].m_Index, to[i].m_Type);
    }
}

// The inverse direction of ValueArrayGather: indexMap has one element per source entry and names
// the destination entry to write. If two source entries name the same destination, the later one
// wins.
void ValueArrayScatter(const ValueArrayConstant* sourceTable, const ValueArray& source,
                       const ValueArrayConstant* destinationTable, ValueArray& destination, const SInt32* indexMap)
{
    const ValueConstant* from = Entries(sourceTable);
    const ValueConstant* to = Entries(destinationTable);
    for (UInt32 i = 0; i < EntryCount(sourceTable); ++i)
    {
        const SInt32 d = indexMap[i];
        if (d < 0 || UInt32(d) >= EntryCount(destinationTable) || from[i].m_Type != to[d].m_Type)
            continue;
        CopyValue(source, from[i].m_Index, destination, to[d].m_Index, from[i].m_Type);
    }
}

// Copies the values whose mask byte is nonzero and leaves the others alone. Bools and triggers are
// not copied, as masks do not cover them.
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    auto copy = [](UInt32 sourceCount, auto* from, UInt32 destinationCount, auto* to, UInt32 maskCount,
                   const UInt8* bytes) {
        const UInt32 count = bytes != nullptr ? std::min({sourceCount, destinationCount, maskCount}) : 0;
        UInt32 i = 0;
        // Mostly few values are selected: eight clear mask bytes at a time are passed over.
        for (; i + 8 <= count; i += 8)
        {
            // Read with memcpy because the mask bytes need not be aligned for a 64-bit load. The
            // word is only compared with zero, so byte order plays no part, and a clear word ends
            // the inner loop before its first step.
            UInt64 word;
            std::memcpy(&word, bytes + i, sizeof(word));
            for (UInt32 j = i; word != 0 && j < i + 8; ++j)
                if (bytes[j] != 0)
                    to[j] = from[j];
        }
        // The rest that fills no group of eight: with a count of 11, slots 0 to 7 go through the
        // loop above and 8 to 10 through this one.
        for (; i < count; ++i)
            if (bytes[i] != 0)
                to[i] = from[i];
    };
    copy(source.m_IntCount, source.m_IntValues.Get(), destination.m_IntCount, destination.m_IntValues.Get(),
         mask.m_IntCount, mask.m_IntValues.Get());
    copy(source.m_FloatCount, source.m_FloatValues.Get(), destination.m_FloatCount, destination.m_FloatValues.Get(),
         mask.m_FloatCount, mask.m_FloatValues.Get());
    copy(source.m_PositionCount, source.m_PositionValues.Get(), destination.m_PositionCount,
         destination.m_PositionValues.Get(), mask.m_PositionCount, mask.m_PositionValues.Get());
    copy(source.m_QuaternionCount, source.m_QuaternionValues.Get(), destination.m_QuaternionCount,
         destination.m_QuaternionValues.Get(), mask.m_QuaternionCount, mask.m_QuaternionValues.Get());
    copy(source.m_ScaleCount, source.m_ScaleValues.Get(), destination.m_ScaleCount, destination.m_ScaleValues.Get(),
         mask.m_ScaleCount, mask.m_ScaleValues.Get());
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* table, memory::Allocator& allocator)
{
    return CreatePerValueSet<ValueArrayMask>(table, UInt8(0), allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    DestroyPerValueSet(mask, allocator);
}

// Writes exactly 0 or 1. The copies and blends take any nonzero byte as selected, but AndValueMask
// and InvertValueMask work on bits and depend on these two values.
void SetValueMask(ValueArrayMask& mask, bool value)
{
    ForNonBoolPairs(mask, [&](UInt32& count, OffsetPtr<UInt8>& bytes) {
        if (!bytes.IsNull())
            std::fill(bytes.Get(), bytes.Get() + count, UInt8(value ? 1 : 0));
    });
}

void ClearValueMask(ValueArrayMask& mask)
{
    SetValueMask(mask, false);
}

namespace
{
// Applies op to each pair of bytes both masks have. Bytes of mask beyond the other's count keep
// their value, and a type whose array is null on either side is skipped.
template<typename Op>
void CombineMasks(ValueArrayMask& mask, const ValueArrayMask& other, Op op)
{
    auto pair = [&](UInt32 count, UInt8* to, UInt32 otherCount, const UInt8* from) {
        const UInt32 n = std::min(count, otherCount);
        for (UInt32 i = 0; to != nullptr && from != nullptr && i < n; ++i)
            to[i] = op(to[i], from[i]);
    };
    pair(mask.m_IntCount, mask.m_IntValues.Get(), other.m_IntCount, other.m_IntValues.Get());
    pair(mask.m_FloatCount, mask.m_FloatValues.Get(), other.m_FloatCount, other.m_FloatValues.Get());
    pair(mask.m_PositionCount, mask.m_PositionValues.Get(), other.m_PositionCount, other.m_PositionValues.Get());
    pair(mask.m_QuaternionCount, mask.m_QuaternionValues.Get(), other.m_QuaternionCount,
         other.m_QuaternionValues.Get());
    pair(mask.m_ScaleCount, mask.m_ScaleValues.Get(), other.m_ScaleCount, other.m_ScaleValues.Get());
}
} // namespace

// Bytes past the end of a shorter source are not cleared; call ClearValueMask on the destination
// first if they should not stay selected.
void CopyValueMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](UInt8, UInt8 b) { return b; });
}

// Bitwise, so a byte of 2 combined with a byte of 1 would give 0 although both count as selected.
void AndValueMask(ValueArrayMask& mask, const ValueArrayMask& other)
{
    CombineMasks(mask, other, [](UInt8 a, UInt8 b) { return UInt8(a & b); });
}

// Flips only the lowest bit: 0 becomes 1 and 1 becomes 0, but a byte of 2 would become 3 and stay
// selected.
void InvertValueMask(ValueArrayMask& mask)
{
    ForNonBoolPairs(mask, [](UInt32& count, OffsetPtr<UInt8>& pair) {
        UInt8* bytes = pair.Get();
        const UInt32 n = bytes != nullptr ? count : 0;
        for (UInt32 i = 0; i < n; ++i)
            bytes[i] = UInt8(bytes[i] ^ 1);
    });
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* table, memory::Allocator& allocator)
{
    return CreatePerValueSet<ValueArrayWeight>(table, 0.0F, allocator);
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    DestroyPerValueSet(weights, allocator);
}

// Gives each weight the same value, whatever its type. Bools have no weights to set.
void SetValueArrayWeight(ValueArrayWeight& weights, float value)
{
    ForNonBoolPairs(weights, [&](UInt32& count, OffsetPtr<float>& array) {
        if (!array.IsNull())
            std::fill(array.Get(), array.Get() + count, value);
    });
}

namespace
{
// One kind of vectors of ValueArrayBlend, its arrays read out of their records once (the byte
// stores of the ready mask could be to any record's fields).
template<bool Quaternion>
void BlendVectors(UInt32 count, float4* acc, float* weight, UInt8* ready, const float4* in, const UInt8* mask, float w)
{
    // Mostly the input has every value.
    if (AllBytesSet(mask, count))
    {
        BlendVectorRun<Quaternion>(count, acc, weight, ready, w, [in](UInt32 i) { return in[i]; });
        return;
    }
    // A value the input lacks leaves its sum, weight and ready byte untouched. Thus a ready byte
    // that is still 0 after the last input marks a value that no input supplied.
    for (UInt32 i = 0; i < count; ++i)
        if (mask[i] != 0)
            BlendVectorValue<Quaternion>(acc[i], weight[i], ready[i], in[i], w);
}
} // namespace

// Adds one input with weight w to the running result. The ready mask has to be clear before the
// first input, because a zero byte marks a value not yet started. Bools take no part. Call
// ValueArrayBlendEnd after the last input to fill in missing weight and normalize the rotations.
void ValueArrayBlend(ValueArray& accumulator, ValueArrayWeight& weights, ValueArrayMask& readyMask,
                     const ValueArray& input, const ValueArrayMask& inputMask, float w)
{
    auto count5 = [](UInt32 a, UInt32 b, UInt32 c, UInt32 d, UInt32 e) { return std::min({a, b, c, d, e}); };
    BlendVectors<false>(count5(accumulator.m_PositionCount, weights.m_PositionCount, readyMask.m_PositionCount,
                               input.m_PositionCount, inputMask.m_PositionCount),
                        accumulator.m_PositionValues.Get(), weights.m_PositionValues.Get(),
                        readyMask.m_PositionValues.Get(), input.m_PositionValues.Get(),
                        inputMask.m_PositionValues.Get(), w);
    BlendVectors<true>(count5(accumulator.m_QuaternionCount, weights.m_QuaternionCount, readyMask.m_QuaternionCount,
                              input.m_QuaternionCount, inputMask.m_QuaternionCount),
                       accumulator.m_QuaternionValues.Get(), weights.m_QuaternionValues.Get(),
                       readyMask.m_QuaternionValues.Get(), input.m_QuaternionValues.Get(),
                       inputMask.m_QuaternionValues.Get(), w);
    BlendVectors<false>(count5(accumulator.m_ScaleCount, weights.m_ScaleCount, readyMask.m_ScaleCount,
                               input.m_ScaleCount, inputMask.m_ScaleCount),
                        accumulator.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), readyMask.m_ScaleValues.Get(),
                        input.m_ScaleValues.Get(), inputMask.m_ScaleValues.Get(), w);

    const UInt32 floats = count5(accumulator.m_FloatCount, weights.m_FloatCount, readyMask.m_FloatCount,
                                 input.m_FloatCount, inputMask.m_FloatCount);
    {
        float* acc = accumulator.m_FloatValues.Get();
        float* weight = weights.m_FloatValues.Get();
        UInt8* ready = readyMask.m_FloatValues.Get();
        const float* in = input.m_FloatValues.Get();
        const UInt8* mask = inputMask.m_FloatValues.Get();
        for (UInt32 i = 0; i < floats; ++i)
            if (mask[i] != 0)
                BlendFloatValue(acc[i], weight[i], ready[i], in[i], w);
    }

    // The heaviest input's int wins; on equal weights the earlier one stays.
    const UInt32 ints = count5(accumulator.m_IntCount, weights.m_IntCount, readyMask.m_IntCount, input.m_IntCount,
                               inputMask.m_IntCount);
    {
        SInt32* acc = accumulator.m_IntValues.Get();
        float* weight = weights.m_IntValues.Get();
        UInt8* ready = readyMask.m_IntValues.Get();
        const SInt32* in = input.m_IntValues.Get();
        const UInt8* mask = inputMask.m_IntValues.Get();
        for (UInt32 i = 0; i < ints; ++i)
        {
            if (mask[i] == 0)
                continue;
            // On first contact the old weight and int are dropped. Starting from -1 lets even an
            // input of weight 0 win over nothing.
            if (ready[i] == 0)
            {
                weight[i] = -1.0F;
                acc[i] = 0;
                ready[i] = 1;
            }
            // For ints the weight array holds the greatest weight so far, not a sum. Inputs
            // weighted 0.3, 0.5 and 0.5 leave the second one's int, since 0.5 < 0.5 fails for the
            // third.
            if (weight[i] < w)
            {
                weight[i] = w;
                acc[i] = in[i];
            }
        }
    }
}

namespace
{
// One kind of vectors of ValueArrayBlendEnd, its arrays read out of their records once.
template<bool Quaternion>
void FinishBlendVectors(UInt32 count, float4* acc, const float* weight, const UInt8* bytes, UInt32 maskCount,
                        const float4* fallback, UInt32 fallbackCount)
{
    count = std::min(count, maskCount);
    // Number of values that have a default. Without defaults it is 0, which ends the work for
    // positions and scales; rotations go on regardless, because they must be normalized either
    // way.
    const UInt32 filled = fallback != nullptr ? std::min(count, fallbackCount) : 0;
    if (!Quaternion)
    {
        count = filled; // past the defaults a position or scale keeps its sum
        // Mostly the inputs gave every value its whole weight: nothing to fill.
        UInt32 partial = 0;
        // Ignores the mask, as this only decides whether the loop below can be left out. An
        // unselected value with a low weight merely costs that loop, which then passes it over.
        for (UInt32 i = 0; i < count; ++i)
            partial += weight[i] >= 1.0F ? 0 : 1;
        if (partial == 0)
            return;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        if (bytes[i] == 0)
            continue;
        if (i < filled && weight[i] < 1.0F)
        {
            // The default takes the weight the inputs left open. A position of 5 at weight 0.6 has
            // a sum of 3; with a default of 10 it becomes 3 + 10 x 0.4 = 7. For a rotation the
            // default is first negated if it lies on the far side of the sum, as the two would
            // otherwise partly cancel out.
            float4 d = fallback[i];
            if (Quaternion && Dot4(d, acc[i]) < 0.0F)
                d = -d;
            acc[i] = acc[i] + d * (1.0F - weight[i]);
        }
        // A weighted sum of unit quaternions is generally not of unit length, even when the
        // weights add up to 1.
        if (Quaternion)
            acc[i] = Normalize(acc[i]);
    }
}
} // namespace

// Completes the sums of ValueArrayBlend for the values selected by mask. With null defaults only
// rotations change. Ints need no finishing, since they hold the winner and not a sum. Run it once
// per blend: a second run would add the defaults again wherever the weight is below 1.
void ValueArrayBlendEnd(ValueArray& accumulator, const ValueArrayMask& mask, const ValueArrayWeight& weights,
                        const ValueArray* defaults)
{
    const bool given = defaults != nullptr;
    FinishBlendVectors<false>(
        std::min(accumulator.m_PositionCount, weights.m_PositionCount), accumulator.m_PositionValues.Get(),
        weights.m_PositionValues.Get(), mask.m_PositionValues.Get(), mask.m_PositionCount,
        given ? defaults->m_PositionValues.Get() : nullptr, given ? defaults->m_PositionCount : 0);
    FinishBlendVectors<true>(
        std::min(accumulator.m_QuaternionCount, weights.m_QuaternionCount), accumulator.m_QuaternionValues.Get(),
        weights.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(), mask.m_QuaternionCount,
        given ? defaults->m_QuaternionValues.Get() : nullptr, given ? defaults->m_QuaternionCount : 0);
    FinishBlendVectors<false>(std::min(accumulator.m_ScaleCount, weights.m_ScaleCount), accumulator.m_ScaleValues.Get(),
                              weights.m_ScaleValues.Get(), mask.m_ScaleValues.Get(), mask.m_ScaleCount,
                              given ? defaults->m_ScaleValues.Get() : nullptr, given ? defaults->m_ScaleCount : 0);
    if (given)
    {
        const UInt32 floats =
            std::min({accumulator.m_FloatCount, weights.m_FloatCount, mask.m_FloatCount, defaults->m_FloatCount});
        float* acc = accumulator.m_FloatValues.Get();
        const float* weight = weights.m_FloatValues.Get();
        const UInt8* bytes = mask.m_FloatValues.Get();
        const float* fallback = defaults->m_FloatValues.Get();
        for (UInt32 i = 0; i < floats; ++i)
            if (bytes[i] != 0 && weight[i] < 1.0F)
                acc[i] += (1.0F - weight[i]) * fallback[i];
    }
}

// Puts one layer over output, so the order of calls decides the result. Set untouchedMask before
// the first layer: a nonzero byte says that output holds nothing usable yet. With a default of 10,
// a layer of 20 at w 0.5 gives 15, and a next one of 40 at 0.5 gives 27.5. Values no layer selects
// are never written, not even with their default; their bytes stay set for the caller to see.
void ValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, float w,
                     bool additive, ValueArray& output, ValueArrayMask& untouchedMask)
{
    // Entries the layer selects, with their base value: the default while untouched.
    auto each = [&](UInt32 count, const UInt8* selected, UInt32 selectedCount, UInt8* untouched, UInt32 untouchedCount,
                    UInt32 defaultCount, auto&& apply) {
        count = std::min({count, selectedCount, untouchedCount, defaultCount});
        for (UInt32 i = 0; i < count; ++i)
        {
            if (selected[i] == 0)
                continue;
            apply(i, untouched[i] != 0);
            // Cleared only after apply has been told the old state; from here on, later layers
            // build on output instead of the default.
            untouched[i] = 0;
        }
    };
    auto vectors = [&](UInt32 count, const float4* def, const float4* in, float4* out, const UInt8* selected,
                       UInt32 selectedCount, UInt8* untouched, UInt32 untouchedCount, UInt32 defaultCount,
                       bool quaternion) {
        each(count, selected, selectedCount, untouched, untouchedCount, defaultCount, [&](UInt32 i, bool fresh) {
            const float4 base = fresh ? def[i] : out[i];
            // An additive rotation is weighted by scaling x, y and z and normalizing, which scales
            // the tangent of half the angle: 90 degrees at w 0.5 becomes about 53, not 45. It
            // multiplies from the right to match ValueArraySub, so adding a delta at full weight
            // to its own reference gives back the original rotation.
            if (!quaternion)
                out[i] = BlendVector(base, in[i], w, additive);
            else if (additive)
                out[i] = QuatMul(base, Normalize(F4(w * in[i].x, w * in[i].y, w * in[i].z, in[i].w)));
            else if (w < 1.0F)
            {
                // Picks the sign of the layer's quaternion nearer to base, so that the normalized
                // mix below takes the shorter way round.
                const float4 l = Dot4(in[i], base) < 0.0F ? -in[i] : in[i];
                out[i] = Normalize(base + (l - base) * w);
            }
            else
                out[i] = in[i];
        });
    };
    vectors(std::min(layer.m_PositionCount, output.m_PositionCount), defaults.m_PositionValues.Get(),
            layer.m_PositionValues.Get(), output.m_PositionValues.Get(), layerMask.m_PositionValues.Get(),
            layerMask.m_PositionCount, untouchedMask.m_PositionValues.Get(), untouchedMask.m_PositionCount,
            defaults.m_PositionCount, false);
    vectors(std::min(layer.m_QuaternionCount, output.m_QuaternionCount), defaults.m_QuaternionValues.Get(),
            layer.m_QuaternionValues.Get(), output.m_QuaternionValues.Get(), layerMask.m_QuaternionValues.Get(),
            layerMask.m_QuaternionCount, untouchedMask.m_QuaternionValues.Get(), untouchedMask.m_QuaternionCount,
            defaults.m_QuaternionCount, true);
    vectors(std::min(layer.m_ScaleCount, output.m_ScaleCount), defaults.m_ScaleValues.Get(), layer.m_ScaleValues.Get(),
            output.m_ScaleValues.Get(), layerMask.m_ScaleValues.Get(), layerMask.m_ScaleCount,
            untouchedMask.m_ScaleValues.Get(), untouchedMask.m_ScaleCount, defaults.m_ScaleCount, false);
    // The same rules as for vectors, with the float arrays read inside the callback.
    each(std::min(layer.m_FloatCount, output.m_FloatCount), layerMask.m_FloatValues.Get(), layerMask.m_FloatCount,
         untouchedMask.m_FloatValues.Get(), untouchedMask.m_FloatCount, defaults.m_FloatCount,
         [&](UInt32 i, bool fresh) {
             const float base = fresh ? defaults.m_FloatValues[i] : output.m_FloatValues[i];
             const float in = layer.m_FloatValues[i];
             if (additive)
                 output.m_FloatValues[i] = base + w * in;
             else
                 output.m_FloatValues[i] = w < 1.0F ? w * in + (1.0F - w) * base : in;
         });
    each(std::min(layer.m_IntCount, output.m_IntCount), layerMask.m_IntValues.Get(), layerMask.m_IntCount,
         untouchedMask.m_IntValues.Get(), untouchedMask.m_IntCount, defaults.m_IntCount, [&](UInt32 i, bool fresh) {
             // An int cannot be mixed, so the layer's value is taken above half weight and the
             // base kept at exactly 0.5 or less; additive makes no difference. The base is written
             // back even when kept: for a fresh value it is the default, and each clears the
             // untouched byte after this.
             const SInt32 base = fresh ? defaults.m_IntValues[i] : output.m_IntValues[i];
             output.m_IntValues[i] = w > 0.5F ? layer.m_IntValues[i] : base;
         });
}

// Turns the selected values in place into differences from reference, the form ValueArrayLayer
// expects of an additive layer. Scales are subtracted, not divided: 1.5 against 1 leaves 0.5,
// which is later added back. Ints and bools stay as they are.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    // The conjugate stands in for the inverse, which holds for unit quaternions only, so the
    // reference rotations must be normalized.
    auto vectors = [&](UInt32 count, const float4* ref, float4* out, const UInt8* bytes, UInt32 maskCount,
                       bool quaternion) {
        count = std::min(count, maskCount);
        for (UInt32 i = 0; i < count; ++i)
            if (bytes[i] != 0)
                out[i] = quaternion ? Normalize(QuatMul(QuatConj(ref[i]), out[i])) : out[i] - ref[i];
    };
    vectors(std::min(reference.m_PositionCount, values.m_PositionCount), reference.m_PositionValues.Get(),
            values.m_PositionValues.Get(), mask.m_PositionValues.Get(), mask.m_PositionCount, false);
    vectors(std::min(reference.m_QuaternionCount, values.m_QuaternionCount), reference.m_QuaternionValues.Get(),
            values.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, true);
    vectors(std::min(reference.m_ScaleCount, values.m_ScaleCount), reference.m_ScaleValues.Get(),
            values.m_ScaleValues.Get(), mask.m_ScaleValues.Get(), mask.m_ScaleCount, false);
    const UInt32 floats = std::min({reference.m_FloatCount, values.m_FloatCount, mask.m_FloatCount});
    for (UInt32 i = 0; i < floats; ++i)
        if (mask.m_FloatValues[i] != 0)
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
}

// Adds w times the difference from b to a to the selected values of output: with output 10, a = 5,
// b = 3 and w = 0.5 the result is 11. Unlike with ValueArrayLayer, output must already hold valid
// values, as no default steps in. Ints and bools are not changed.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, ValueArray& output, float w,
                        const ValueArrayMask& mask)
{
    auto vectors = [&](UInt32 count, const float4* av, const float4* bv, float4* out, const UInt8* bytes,
                       UInt32 maskCount, bool quaternion) {
        count = std::min(count, maskCount);
        for (UInt32 i = 0; i < count; ++i)
        {
            if (bytes[i] == 0)
                continue;
            if (!quaternion)
            {
                out[i] = out[i] + (av[i] - bv[i]) * w;
                continue;
            }
            // The rotation that leads from b to a, weighted by its vector part as in
            // ValueArrayLayer. No sign check is needed here: if d comes out negated, x, y, z and w
            // change sign together and the scaled result is still the same rotation.
            const float4 d = QuatMul(QuatConj(bv[i]), av[i]);
            out[i] = Normalize(QuatMul(out[i], Normalize(F4(w * d.x, w * d.y, w * d.z, d.w))));
        }
    };
    vectors(std::min({output.m_PositionCount, a.m_PositionCount, b.m_PositionCount}), a.m_PositionValues.Get(),
            b.m_PositionValues.Get(), output.m_PositionValues.Get(), mask.m_PositionValues.Get(), mask.m_PositionCount,
            false);
    vectors(std::min({output.m_QuaternionCount, a.m_QuaternionCount, b.m_QuaternionCount}), a.m_QuaternionValues.Get(),
            b.m_QuaternionValues.Get(), output.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(),
            mask.m_QuaternionCount, true);
    vectors(std::min({output.m_ScaleCount, a.m_ScaleCount, b.m_ScaleCount}), a.m_ScaleValues.Get(),
            b.m_ScaleValues.Get(), output.m_ScaleValues.Get(), mask.m_ScaleValues.Get(), mask.m_ScaleCount, false);
    const UInt32 floats = std::min({output.m_FloatCount, a.m_FloatCount, b.m_FloatCount, mask.m_FloatCount});
    for (UInt32 i = 0; i < floats; ++i)
        if (mask.m_FloatValues[i] != 0)
            output.m_FloatValues[i] += w * (a.m_FloatValues[i] - b.m_FloatValues[i]);
}
} // namespace kinovar
