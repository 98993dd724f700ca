#pragma once
// Typed value arrays: controller parameters and animated values that are not bone transforms,
// addressed by name id through a binding table (ValueArrayConstant) whose entries give each value's
// type and its slot in the typed array of that type. Masks select values, weight arrays accumulate
// blend weights; the blend, layer and relative operations run every frame and never allocate.
//
//   ValueArrayConstant* table = CreateValueArrayConstant(kFloatType, 3, allocator);
//   ValueArray* values = CreateValueArray(table, allocator);
//   SInt32 entry = FindValueIndex(table, id);   // -1 for no such id
//   values->m_FloatValues[table->m_ValueArray[entry].m_Index] = 0.5F;
//
// Null tables, null arrays and zero counts are valid everywhere and give neutral results.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/KinovarMath.h"
#include "Runtime/Kinovar/OffsetPtr.h"

namespace kinovar
{
enum ValueType
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9, // stored like a bool
    kLastType = 10    // every entry of a new table until its creator sets the type
};

struct ValueArray
{
    UInt32 m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<SInt32> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    UInt32 m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;
};

// One byte (0 or 1) per value; the bool pair always stays empty.
struct ValueArrayMask
{
    UInt32 m_BoolCount = 0;
    OffsetPtr<UInt8> m_BoolValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<UInt8> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<UInt8> m_FloatValues;
    UInt32 m_PositionCount = 0;
    OffsetPtr<UInt8> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<UInt8> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<UInt8> m_ScaleValues;
};

// One weight per value; the bool pair always stays empty.
struct ValueArrayWeight
{
    UInt32 m_BoolCount = 0;
    OffsetPtr<float> m_BoolValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    UInt32 m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    UInt32 m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    UInt32 m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
};

// Tables. Entry i of a new table has id 0, the given type and index i. Creation answers null when
// the allocator has no room.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* table, UInt32 count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* table, memory::Allocator& allocator);
// The first entry with that id, or -1.
SInt32 FindValueIndex(const ValueArrayConstant* table, UInt32 id);

// Values with their defaults: false, 0, 0, (0, 0, 0, 0), (0, 0, 0, 1), (1, 1, 1, 1).
ValueArray* CreateValueArray(const ValueArrayConstant* table, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// Copies between two tables' values through a map of entries (-1 skips): Gather maps every
// destination entry to its source entry, Scatter every source entry to its destination entry.
void ValueArrayGather(const ValueArrayConstant* sourceTable, const ValueArray& source,
                      const ValueArrayConstant* destinationTable, ValueArray& destination, const SInt32* indexMap);
void ValueArrayScatter(const ValueArrayConstant* sourceTable, const ValueArray& source,
                       const ValueArrayConstant* destinationTable, ValueArray& destination, const SInt32* indexMap);
// Copies the masked int, float, position, quaternion and scale values; masks hold no bools, so no
// bool is copied.
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* table, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueMask(ValueArrayMask& mask, bool value);
void ClearValueMask(ValueArrayMask& mask);
void CopyValueMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueMask(ValueArrayMask& mask, const ValueArrayMask& other);
void InvertValueMask(ValueArrayMask& mask);

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* table, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);
void SetValueArrayWeight(ValueArrayWeight& weights, float value);

// Adds one input of weight w to an accumulation; readyMask marks the entries already touched and
// is cleared by the caller before the first input.
//   ClearValueMask(ready);
//   ValueArrayBlend(sum, weights, ready, walk, walkMask, 0.25F);
//   ValueArrayBlend(sum, weights, ready, run, runMask, 0.75F);
//   ValueArrayBlendEnd(sum, ready, weights, &defaults);
void ValueArrayBlend(ValueArray& accumulator, ValueArrayWeight& weights, ValueArrayMask& readyMask,
                     const ValueArray& input, const ValueArrayMask& inputMask, float w);
// ValueArrayBlend's step for one value the input has: value joins the sum's entry with weight w,
// a rotation in the hemisphere of the sum so far.
template<bool Quaternion>
inline void BlendVectorValue(float4& sum, float& weight, UInt8& ready, float4 value, float w)
{
    using namespace math;
    if (ready == 0)
    {
        weight = 0.0F;
        sum = F4(0, 0, 0, 0);
        ready = 1;
    }
    weight += w;
    const float sign = Quaternion && Dot4(value, sum) < 0.0F ? -w : w;
    sum = sum + value * sign;
}
// Whether every one of count bytes is set, or none is (loops the compiler can widen).
inline bool AllBytesSet(const UInt8* bytes, UInt32 count)
{
    UInt8 all = 1;
    for (UInt32 i = 0; i < count; ++i)
        all &= UInt8(bytes[i] != 0);
    return all != 0;
}
inline bool NoByteSet(const UInt8* bytes, UInt32 count)
{
    UInt8 any = 0;
    for (UInt32 i = 0; i < count; ++i)
        any |= bytes[i];
    return any == 0;
}
// BlendVectorValue for each of count entries, value(i) giving entry i's input. Mostly the sum has
// either none of them yet or all of them: then the same sums without a test per value.
template<bool Quaternion, typename Value>
inline void BlendVectorRun(UInt32 count, float4* sum, float* weight, UInt8* ready, float w, Value value)
{
    using namespace math;
    if (count == 0)
        return;
    // (The weights and marks in loops of their own, which the compiler widens.)
    if (NoByteSet(ready, count))
    {
        for (UInt32 i = 0; i < count; ++i)
            sum[i] = F4(0, 0, 0, 0) + value(i) * w;
        for (UInt32 i = 0; i < count; ++i)
            weight[i] = 0.0F + w;
        for (UInt32 i = 0; i < count; ++i)
            ready[i] = 1;
        return;
    }
    if (AllBytesSet(ready, count))
    {
        for (UInt32 i = 0; i < count; ++i)
        {
            const float4 v = value(i);
            const float sign = Quaternion && Dot4(v, sum[i]) < 0.0F ? -w : w;
            sum[i] = sum[i] + v * sign;
        }
        for (UInt32 i = 0; i < count; ++i)
            weight[i] += w;
        return;
    }
    for (UInt32 i = 0; i < count; ++i)
        BlendVectorValue<Quaternion>(sum[i], weight[i], ready[i], value(i), w);
}
inline void BlendFloatValue(float& sum, float& weight, UInt8& ready, float value, float w)
{
    if (ready == 0)
    {
        weight = 0.0F;
        sum = 0.0F;
        ready = 1;
    }
    weight += w;
    sum += w * value;
}
// Fills what the inputs left of weight 1 from the defaults (when given) and normalises rotations.
void ValueArrayBlendEnd(ValueArray& accumulator, const ValueArrayMask& mask, const ValueArrayWeight& weights,
                        const ValueArray* defaults);
// Puts a layer onto output; an untouched entry starts from the default and is marked touched.
void ValueArrayLayer(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, float w,
                     bool additive, ValueArray& output, ValueArrayMask& untouchedMask);
// values := values relative to reference.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// output += w * (a - b).
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, ValueArray& output, float w,
                        const ValueArrayMask& mask);
} // namespace kinovar
