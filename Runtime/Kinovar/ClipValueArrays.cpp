/*
 * Moves animation values between flat clip samples, value arrays split by kind, and skeleton
 * poses. A curve index table says where each value's curves begin in the samples; a value without
 * usable curves falls back to its default, and its mask byte to the caller's choice.
 * ValueArrayFromClipSamples checks each index, while BlendClipSamples reads unchecked and relies
 * on what ClipSamplesEveryValue tests. Clip deltas pass through the same table and the same Euler
 * conversion as samples. The pose functions copy through per-node bindings, and the chain forms
 * also map node numbers between two skeletons.
 */
#include "Runtime/Kinovar/ClipValueArrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace kinovar
{
using namespace math;

namespace ClipValueArraysDetail
{
// Sign vectors A and B of each rotation order.
const float4 kRotationOrderSigns[6][2] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// The cosine of 2 pi u for u in turns.
float CosTurns(float u)
{
    // Subtracting the rounded turn and taking the absolute value make the result periodic and
    // even: u = 0 and u = 1 both hand 0.25 to polyA.
    return polyA(0.25F - std::fabs(u - roundA(u)));
}

// Curve c and the count of consecutive curves from it, all within the samples.
bool HasCurves(SInt16 c, UInt32 curves, UInt32 sampleCount)
{
    // The sign is tested before the cast, since -1 stands for no curve and would turn into a huge
    // unsigned number. With 8 samples, 3 curves from index 5 fit (5 + 3 = 8); from index 6 they do
    // not.
    return c >= 0 && UInt32(c) + curves <= sampleCount;
}

bool MaskSet(const OffsetPtr<UInt8>& mask, UInt32 count, UInt32 i)
{
    // The bound comes first, so an index past the mask reads as not set instead of touching
    // memory.
    return i < count && mask[i] != 0;
}

float Start(const ClipMuscleConstant& c, UInt32 curve)
{
    // Curves past the delta array read as 0, which lets callers ask for three or four consecutive
    // curves without checking the last ones.
    return curve < c.m_ValueArrayDeltaSize ? c.m_ValueArrayDelta[curve].m_Start : 0.0F;
}
float Stop(const ClipMuscleConstant& c, UInt32 curve)
{
    return curve < c.m_ValueArrayDeltaSize ? c.m_ValueArrayDelta[curve].m_Stop : 0.0F;
}
float Reference(const ClipMuscleConstant& c, UInt32 curve)
{
    // Without a reference pose the start values stand in for it. Once there is one, a curve past
    // its end gives 0 and not its start value: with a size of 4, curve 3 is read and curve 4 is 0.
    if (c.m_ValueArrayReferencePoseSize == 0)
        return Start(c, curve);
    return curve < c.m_ValueArrayReferencePoseSize ? c.m_ValueArrayReferencePose[curve] : 0.0F;
}

// Visits the chain from node up to stop (exclusive), root-most first; a climb never takes more
// steps than the skeleton has nodes.
template<typename Visit>
void ForChainRootFirst(const Skeleton& skeleton, SInt32 node, SInt32 stop, Visit visit)
{
    auto parentOf = [&](SInt32 n) { return skeleton.m_NodeArray[size_t(n)].m_ParentIndex; };
    // A climb ends at a negative parent, at an index outside the skeleton, or at the stop node,
    // which is itself not visited.
    auto inChain = [&](SInt32 n) { return n >= 0 && UInt32(n) < skeleton.m_NodeCount && n != stop; };
    UInt32 length = 0;
    // The first climb measures the chain. The node count caps it, so parents that form a loop
    // still end.
    for (SInt32 n = node; inChain(n) && length < skeleton.m_NodeCount; n = parentOf(n))
        ++length;
    // Each visit climbs again from the start node, which needs no storage but costs steps
    // quadratic in the chain length. For 5 with parent 2 and grandparent 0, the length is 3 and
    // the climbs of 2, 1 and 0 steps visit 0, 2, 5.
    for (UInt32 depth = length; depth-- > 0;)
    {
        SInt32 n = node;
        for (UInt32 step = 0; step < depth; ++step)
            n = parentOf(n);
        visit(n);
    }
}
} // namespace ClipValueArraysDetail

float4 QuaternionFromEulerDegrees(float4 degrees, int order)
{
    using namespace ClipValueArraysDetail;
    // Half angles in turns, rounded step by step.
    auto halfTurns = [](float angle) { return angle * 0.017453292F * 0.5F * 0.159154937F; };
    // Half of 180 degrees is a quarter turn, so 180 becomes about 0.25 here.
    const float ux = halfTurns(degrees.x), uy = halfTurns(degrees.y), uz = halfTurns(degrees.z);
    const float cx = CosTurns(ux), cy = CosTurns(uy), cz = CosTurns(uz);
    // The sine is the cosine a quarter turn earlier, so one polynomial serves both.
    const float sx = CosTurns(ux - 0.25F), sy = CosTurns(uy - 0.25F), sz = CosTurns(uz - 0.25F);
    // An order outside 0 to 5 uses the first row instead of reading past the table.
    const float4* signs = kRotationOrderSigns[order >= 0 && order < 6 ? order : 0];
    // The second sign vector belongs to the sine of y and the first to its cosine. With no
    // rotation the sines are 0 and the cosines 1, which leaves 0, 0, 0, 1; with x at 180 degrees
    // alone the result is 1, 0, 0, 0 for order 0.
    return signs[1] * F4(sz * cx, cz * cx, sx * cz, sx * sz) * sy +
           signs[0] * F4(sx * cz, sx * sz, sz * cx, cz * cx) * cy;
}

namespace ClipValueArraysDetail
{
// One kind of values and its mask bytes, read out of their records once: the byte stores of the
// mask could be to any record's fields, so a loop through the records would read them again at
// every step.
template<typename T>
struct ValueLane
{
    // Values, defaults and mask each carry their own count because their arrays may differ in
    // length. The lane owns none of them; the pointers stay good only as long as the records'
    // arrays do.
    T* values;
    UInt32 count;
    const T* defaults;
    UInt32 defaultCount;
    UInt8* mask;
    UInt32 maskCount;

    template<typename Pair, typename MaskPair>
    ValueLane(UInt32 valueCount, const Pair& valuesPair, UInt32 fallbackCount, const Pair& fallbackPair, UInt32 bytes,
              const MaskPair& maskPair)
        : values(valuesPair.Get()), count(valueCount), defaults(fallbackPair.Get()), defaultCount(fallbackCount),
          mask(maskPair.Get()), maskCount(bytes)
    {
    }
    void Sampled(UInt32 i, const T& value, UInt8 bit) const
    {
        // The caller keeps i below count; the mask may be shorter, so its write alone is checked.
        values[i] = value;
        if (i < maskCount)
            mask[i] = bit;
    }
    void Defaulted(UInt32 i, UInt8 bit) const
    {
        // Without a default for this index the value keeps what it held, while the mask byte is
        // still written.
        if (i < defaultCount)
            values[i] = defaults[i];
        if (i < maskCount)
            mask[i] = bit;
    }
    // The run of values from the first that all have their Curves consecutive curves (mostly the
    // whole lane): read straight from the samples, their mask bytes set at once. Returns where the
    // run ends; the value-by-value loop takes over from there.
    template<UInt32 Curves>
    UInt32 SampledRun(const SInt16* index, const float* samples, UInt32 sampleCount, float last, UInt8 bit) const
    {
        // Zero hands the whole lane to the loop that follows, where a null index array reads as no
        // curve.
        if (index == nullptr)
            return 0;
        UInt32 i = 0;
        for (; i < count; ++i)
        {
            const SInt16 c = index[i];
            // The run ends at the first value lacking its curves, even if later ones have them.
            // With indices 0, 3, -1, 6 it returns 2, and the loop handles the last two.
            if (!HasCurves(c, Curves, sampleCount))
                break;
            const float* s = samples + c;
            // The choice on Curves is fixed at compile time, so a three-curve lane never reads a
            // fourth sample, which might lie past the end.
            values[i] = F4(s[0], s[1], s[2], Curves == 4 ? s[3] : last);
        }
        // The mask is written in one go after the values and clipped to its own length; entries
        // past the run are left for the loop.
        if (mask != nullptr && i != 0)
            std::memset(mask, bit, std::min(i, maskCount));
        return i;
    }
};
} // namespace ClipValueArraysDetail

// Works kind by kind and gives each value its samples or its default. Positions, quaternions and
// scales first take the fast run and then continue value by value from where it stopped, so the
// loops must start at the run's result. The number of values comes from the output array; shorter
// defaults or masks are tolerated.
void ValueArrayFromClipSamples(const ValueArray& defaults, const float* samples, UInt32 sampleCount,
                               const ClipCurveIndexTable& table, UInt32 integerStride, ValueArray& values,
                               ValueArrayMask& mask, bool defaultMaskValue)
{
    using namespace ClipValueArraysDetail;
    // With defaultMaskValue true, defaulted values are marked like sampled ones, and the mask no
    // longer tells the two apart.
    const UInt8 sampled = 1, defaulted = defaultMaskValue ? 1 : 0;
    // A missing index array acts as -1 for each value, which HasCurves rejects.
    auto curveOf = [](const SInt16* index, UInt32 i) { return index != nullptr ? index[i] : SInt16(-1); };
    // The index arrays too are read once (the table is a record like the others).
    const ClipCurveIndexTable indices = table;

    const ValueLane<float4> positions(values.m_PositionCount, values.m_PositionValues, defaults.m_PositionCount,
                                      defaults.m_PositionValues, mask.m_PositionCount, mask.m_PositionValues);
    for (UInt32 i = positions.SampledRun<3>(indices.m_PositionIndex, samples, sampleCount, 0.0F, sampled);
         i < positions.count; ++i)
    {
        const SInt16 c = curveOf(indices.m_PositionIndex, i);
        if (HasCurves(c, 3, sampleCount))
            positions.Sampled(i, F4(samples[c], samples[c + 1], samples[c + 2], 0.0F), sampled);
        else
            positions.Defaulted(i, defaulted);
    }
    const ValueLane<float4> quaternions(values.m_QuaternionCount, values.m_QuaternionValues, defaults.m_QuaternionCount,
                                        defaults.m_QuaternionValues, mask.m_QuaternionCount, mask.m_QuaternionValues);
    // The run covers quaternion curves alone, so it stops at the first value driven by Euler
    // angles.
    for (UInt32 i = quaternions.SampledRun<4>(indices.m_QuaternionIndex, samples, sampleCount, 0.0F, sampled);
         i < quaternions.count; ++i)
    {
        const SInt16 q = curveOf(indices.m_QuaternionIndex, i);
        const SInt16 e = curveOf(indices.m_EulerIndex, i);
        // Quaternion curves win when a value has both; Euler curves are tried next and the default
        // last.
        if (HasCurves(q, 4, sampleCount))
            quaternions.Sampled(i, F4(samples[q], samples[q + 1], samples[q + 2], samples[q + 3]), sampled);
        else if (HasCurves(e, 3, sampleCount))
        {
            // Without an order array each value uses order 0.
            const int order = indices.m_RotationOrder != nullptr ? indices.m_RotationOrder[i] : 0;
            quaternions.Sampled(
                i, QuaternionFromEulerDegrees(F4(samples[e], samples[e + 1], samples[e + 2], 0.0F), order), sampled);
        }
        else
            quaternions.Defaulted(i, defaulted);
    }
    const ValueLane<float4> scales(values.m_ScaleCount, values.m_ScaleValues, defaults.m_ScaleCount,
                                   defaults.m_ScaleValues, mask.m_ScaleCount, mask.m_ScaleValues);
    // Scales carry 1 in the fourth component where positions carry 0, in both the run and the
    // loop.
    for (UInt32 i = scales.SampledRun<3>(indices.m_ScaleIndex, samples, sampleCount, 1.0F, sampled); i < scales.count;
         ++i)
    {
        const SInt16 c = curveOf(indices.m_ScaleIndex, i);
        if (HasCurves(c, 3, sampleCount))
            scales.Sampled(i, F4(samples[c], samples[c + 1], samples[c + 2], 1.0F), sampled);
        else
            scales.Defaulted(i, defaulted);
    }
    const ValueLane<float> floats(values.m_FloatCount, values.m_FloatValues, defaults.m_FloatCount,
                                  defaults.m_FloatValues, mask.m_FloatCount, mask.m_FloatValues);
    // Floats and integers go straight to the loop, since SampledRun builds four-component vectors.
    for (UInt32 i = 0; i < floats.count; ++i)
    {
        const SInt16 c = curveOf(indices.m_FloatIndex, i);
        if (HasCurves(c, 1, sampleCount))
            floats.Sampled(i, samples[c], sampled);
        else
            floats.Defaulted(i, defaulted);
    }
    const ValueLane<SInt32> ints(values.m_IntCount, values.m_IntValues, defaults.m_IntCount, defaults.m_IntValues,
                                 mask.m_IntCount, mask.m_IntValues);
    for (UInt32 i = 0; i < ints.count; ++i)
    {
        const SInt16 c = curveOf(indices.m_IntIndex, i);
        // An integer sample is not the value itself but the number of an entry in the lookup data,
        // so without that data the default is used.
        if (HasCurves(c, 1, sampleCount) && indices.m_IntegerLookup != nullptr)
        {
            // Truncated toward zero; negative and undefined samples select entry 0.
            const float sample = samples[c];
            // The comparison is false for NaN, which therefore gives entry 0. The cap makes the
            // conversion defined for infinity, and an entry that large times a 32-bit stride still
            // fits in 64 bits.
            const UInt64 entry = sample >= 1.0F ? UInt64(std::fmin(sample, 4294967295.0F)) : 0;
            const UInt64 offset = entry * integerStride;
            // The whole integer must lie inside the lookup. Sample 2.9 with stride 8 selects entry
            // 2 at offset 16, which needs a lookup size of at least 20.
            if (offset + sizeof(SInt32) <= indices.m_IntegerLookupSize)
            {
                SInt32 value;
                // Copying the bytes puts no alignment demand on the offset, whatever the stride.
                std::memcpy(&value, indices.m_IntegerLookup + offset, sizeof(value));
                ints.Sampled(i, value, sampled);
                continue;
            }
        }
        // Reached when the curve is missing, when there is no lookup data, and when the entry lies
        // past its end.
        ints.Defaulted(i, defaulted);
    }
}

// Tells whether each value of the layout has its curves inside the samples, which is what
// BlendClipSamples takes for granted. Values driven by Euler curves fail the test, because the
// blend copies quaternion samples without converting them.
bool ClipSamplesEveryValue(const ClipCurveIndexTable& table, const ValueArray& layout, UInt32 sampleCount)
{
    using namespace ClipValueArraysDetail;
    auto all = [&](const SInt16* index, UInt32 count, UInt32 curves) {
        // A null index array is acceptable for a kind without values, as nothing will be read
        // through it.
        if (count != 0 && index == nullptr)
            return false;
        for (UInt32 i = 0; i < count; ++i)
            if (!HasCurves(index[i], curves, sampleCount))
                return false;
        return true;
    };
    // Any integer value makes the answer false, since the blend has no integer pass.
    return layout.m_IntCount == 0 && all(table.m_PositionIndex, layout.m_PositionCount, 3) &&
           all(table.m_QuaternionIndex, layout.m_QuaternionCount, 4) &&
           all(table.m_ScaleIndex, layout.m_ScaleCount, 3) && all(table.m_FloatIndex, layout.m_FloatCount, 1);
}

// Adds one clip's samples to a running sum with weight w, through the shared blend helpers.
// Neither the index arrays nor the sample positions are checked here, so the table must have
// passed ClipSamplesEveryValue for these samples and for a layout no smaller than the counts
// blended.
void BlendClipSamples(const float* samples, const ClipCurveIndexTable& table, ValueArray& sum,
                      ValueArrayWeight& weights, ValueArrayMask& readyMask, float w)
{
    // The arrays are read out of their records once: the byte stores of the ready mask could be
    // to any record's fields.
    auto vectors = [&](auto quaternion, const SInt16* index, UInt32 count, float4* values, float* weight, UInt8* ready,
                       float last) {
        // The flag travels in the argument's type, because a generic lambda can use that as a
        // constant. It selects the quaternion form of the blend and whether a fourth sample is
        // read.
        constexpr bool kQuaternion = decltype(quaternion)::value;
        BlendVectorRun<kQuaternion>(count, values, weight, ready, w, [samples, index, last](UInt32 i) {
            const float* s = samples + index[i];
            return F4(s[0], s[1], s[2], kQuaternion ? s[3] : last);
        });
    };
    // The shortest of sum, weights and ready mask sets the count, so none of the three is overrun.
    vectors(std::false_type(), table.m_PositionIndex,
            std::min({sum.m_PositionCount, weights.m_PositionCount, readyMask.m_PositionCount}),
            sum.m_PositionValues.Get(), weights.m_PositionValues.Get(), readyMask.m_PositionValues.Get(), 0.0F);
    vectors(std::true_type(), table.m_QuaternionIndex,
            std::min({sum.m_QuaternionCount, weights.m_QuaternionCount, readyMask.m_QuaternionCount}),
            sum.m_QuaternionValues.Get(), weights.m_QuaternionValues.Get(), readyMask.m_QuaternionValues.Get(), 0.0F);
    vectors(std::false_type(), table.m_ScaleIndex,
            std::min({sum.m_ScaleCount, weights.m_ScaleCount, readyMask.m_ScaleCount}), sum.m_ScaleValues.Get(),
            weights.m_ScaleValues.Get(), readyMask.m_ScaleValues.Get(), 1.0F);
    const UInt32 floats = std::min({sum.m_FloatCount, weights.m_FloatCount, readyMask.m_FloatCount});
    float* values = sum.m_FloatValues.Get();
    float* weight = weights.m_FloatValues.Get();
    UInt8* ready = readyMask.m_FloatValues.Get();
    for (UInt32 i = 0; i < floats; ++i)
        BlendFloatValue(values[i], weight[i], ready[i], samples[table.m_FloatIndex[i]], w);
}

// Writes a clip's start, stop and reference values for the entries whose mask byte is set and that
// have a curve; the others keep their contents. Loops are bounded by the mask and by start alone,
// so stop and reference must have at least as many entries of each kind as start.
void ValueArrayFromClipDeltas(const ClipMuscleConstant& constant, const ClipCurveIndexTable& table,
                              const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    using namespace ClipValueArraysDetail;
    const ClipMuscleConstant& k = constant;
    // The reader is passed in as Start, Stop or Reference, so one lambda serves the three outputs.
    // The readers give 0 past their arrays, which is why the loops test for a negative index and
    // not for an upper limit.
    auto vector3 = [&](float (*read)(const ClipMuscleConstant&, UInt32), UInt32 c, float w) {
        return F4(read(k, c), read(k, c + 1), read(k, c + 2), w);
    };
    auto vector4 = [&](float (*read)(const ClipMuscleConstant&, UInt32), UInt32 c) {
        return F4(read(k, c), read(k, c + 1), read(k, c + 2), read(k, c + 3));
    };
    for (UInt32 i = 0; i < mask.m_PositionCount && i < start.m_PositionCount; ++i)
    {
        const SInt16 c = table.m_PositionIndex != nullptr ? table.m_PositionIndex[i] : SInt16(-1);
        if (!MaskSet(mask.m_PositionValues, mask.m_PositionCount, i) || c < 0)
            continue;
        start.m_PositionValues[i] = vector3(Start, UInt32(c), 0.0F);
        stop.m_PositionValues[i] = vector3(Stop, UInt32(c), 0.0F);
        reference.m_PositionValues[i] = vector3(Reference, UInt32(c), 0.0F);
    }
    for (UInt32 i = 0; i < mask.m_QuaternionCount && i < start.m_QuaternionCount; ++i)
    {
        if (!MaskSet(mask.m_QuaternionValues, mask.m_QuaternionCount, i))
            continue;
        const SInt16 q = table.m_QuaternionIndex != nullptr ? table.m_QuaternionIndex[i] : SInt16(-1);
        const SInt16 e = table.m_EulerIndex != nullptr ? table.m_EulerIndex[i] : SInt16(-1);
        // The same preference as in sampling, quaternion before Euler. Otherwise the deltas could
        // describe a different rotation from the one sampled.
        if (q >= 0)
        {
            start.m_QuaternionValues[i] = vector4(Start, UInt32(q));
            stop.m_QuaternionValues[i] = vector4(Stop, UInt32(q));
            reference.m_QuaternionValues[i] = vector4(Reference, UInt32(q));
        }
        else if (e >= 0)
        {
            const int order = table.m_RotationOrder != nullptr ? table.m_RotationOrder[i] : 0;
            // Each output converts its own three angles with the same order, so start, stop and
            // reference can be compared with the sampled quaternions.
            start.m_QuaternionValues[i] = QuaternionFromEulerDegrees(vector3(Start, UInt32(e), 0.0F), order);
            stop.m_QuaternionValues[i] = QuaternionFromEulerDegrees(vector3(Stop, UInt32(e), 0.0F), order);
            reference.m_QuaternionValues[i] = QuaternionFromEulerDegrees(vector3(Reference, UInt32(e), 0.0F), order);
        }
    }
    for (UInt32 i = 0; i < mask.m_ScaleCount && i < start.m_ScaleCount; ++i)
    {
        const SInt16 c = table.m_ScaleIndex != nullptr ? table.m_ScaleIndex[i] : SInt16(-1);
        if (!MaskSet(mask.m_ScaleValues, mask.m_ScaleCount, i) || c < 0)
            continue;
        // The fourth component is 1, matching what sampling writes for scales.
        start.m_ScaleValues[i] = vector3(Start, UInt32(c), 1.0F);
        stop.m_ScaleValues[i] = vector3(Stop, UInt32(c), 1.0F);
        reference.m_ScaleValues[i] = vector3(Reference, UInt32(c), 1.0F);
    }
    for (UInt32 i = 0; i < mask.m_FloatCount && i < start.m_FloatCount; ++i)
    {
        const SInt16 c = table.m_FloatIndex != nullptr ? table.m_FloatIndex[i] : SInt16(-1);
        if (!MaskSet(mask.m_FloatValues, mask.m_FloatCount, i) || c < 0)
            continue;
        start.m_FloatValues[i] = Start(k, UInt32(c));
        stop.m_FloatValues[i] = Stop(k, UInt32(c));
        reference.m_FloatValues[i] = Reference(k, UInt32(c));
    }
}

// Copies each node's transform into the value slots its binding names. The bindings are indexed by
// node and need an entry for each node visited; poses shorter than the skeleton end the loop
// early.
void SkeletonPoseToValueArray(const Skeleton& skeleton, const SkeletonPose& pose,
                              const SkeletonTransformBinding* bindings, ValueArray& values)
{
    for (UInt32 i = 0; i < skeleton.m_NodeCount && i < pose.m_XformCount; ++i)
    {
        const SkeletonTransformBinding& b = bindings[i];
        const xform& x = pose.m_XformArray[i];
        // Position, rotation and scale are bound separately. A negative index, or one past the
        // array, skips that part and leaves the other two unaffected.
        if (b.m_PositionIndex >= 0 && UInt32(b.m_PositionIndex) < values.m_PositionCount)
            values.m_PositionValues[size_t(b.m_PositionIndex)] = x.t;
        if (b.m_QuaternionIndex >= 0 && UInt32(b.m_QuaternionIndex) < values.m_QuaternionCount)
            values.m_QuaternionValues[size_t(b.m_QuaternionIndex)] = x.q;
        if (b.m_ScaleIndex >= 0 && UInt32(b.m_ScaleIndex) < values.m_ScaleCount)
            values.m_ScaleValues[size_t(b.m_ScaleIndex)] = x.s;
    }
}

// Fills part of a pose, from node up to but not including stopNode. Two numberings meet here: k
// counts nodes of the chain skeleton and indexes nodeMap and pose, while the mapped m indexes
// bindings and the default pose. Mixing them up would still compile, as both are plain integers.
void SkeletonPoseFromValueArrayChain(const Skeleton& chainSkeleton, const SkeletonPose& defaultPose,
                                     const ValueArray& values, const SkeletonTransformBinding* bindings,
                                     const SInt32* nodeMap, SkeletonPose& pose, SInt32 node, SInt32 stopNode)
{
    ClipValueArraysDetail::ForChainRootFirst(chainSkeleton, node, stopNode, [&](SInt32 k) {
        const SInt32 m = nodeMap[k];
        // A node without a counterpart, or one outside either pose, keeps the transform it already
        // has; the chain goes on with the next node.
        if (m < 0 || UInt32(m) >= defaultPose.m_XformCount || UInt32(k) >= pose.m_XformCount)
            return;
        const SkeletonTransformBinding& b = bindings[m];
        const xform& d = defaultPose.m_XformArray[size_t(m)];
        xform& x = pose.m_XformArray[size_t(k)];
        // Each part falls back by itself: a node with just a rotation bound takes its rotation
        // from the values and its position and scale from the default pose.
        x.t = b.m_PositionIndex >= 0 && UInt32(b.m_PositionIndex) < values.m_PositionCount
                  ? values.m_PositionValues[size_t(b.m_PositionIndex)]
                  : d.t;
        x.q = b.m_QuaternionIndex >= 0 && UInt32(b.m_QuaternionIndex) < values.m_QuaternionCount
                  ? values.m_QuaternionValues[size_t(b.m_QuaternionIndex)]
                  : d.q;
        x.s = b.m_ScaleIndex >= 0 && UInt32(b.m_ScaleIndex) < values.m_ScaleCount
                  ? values.m_ScaleValues[size_t(b.m_ScaleIndex)]
                  : d.s;
    });
}

// The opposite direction of SkeletonPoseFromValueArrayChain, with the same two numberings: the
// transform is read at k and the binding at m.
void SkeletonPoseToValueArrayChain(const Skeleton& chainSkeleton, const SkeletonPose& pose,
                                   const SkeletonTransformBinding* bindings, const SInt32* nodeMap, ValueArray& values,
                                   SInt32 node, SInt32 stopNode)
{
    ClipValueArraysDetail::ForChainRootFirst(chainSkeleton, node, stopNode, [&](SInt32 k) {
        const SInt32 m = nodeMap[k];
        // No default pose takes part here to bound m, so nodeMap must hold either a negative
        // number or an index that bindings covers.
        if (m < 0 || UInt32(k) >= pose.m_XformCount)
            return;
        const SkeletonTransformBinding& b = bindings[m];
        const xform& x = pose.m_XformArray[size_t(k)];
        // Unbound parts are skipped, so their slots in the value array keep what an earlier step
        // wrote.
        if (b.m_PositionIndex >= 0 && UInt32(b.m_PositionIndex) < values.m_PositionCount)
            values.m_PositionValues[size_t(b.m_PositionIndex)] = x.t;
        if (b.m_QuaternionIndex >= 0 && UInt32(b.m_QuaternionIndex) < values.m_QuaternionCount)
            values.m_QuaternionValues[size_t(b.m_QuaternionIndex)] = x.q;
        if (b.m_ScaleIndex >= 0 && UInt32(b.m_ScaleIndex) < values.m_ScaleCount)
            values.m_ScaleValues[size_t(b.m_ScaleIndex)] = x.s;
    });
}
} // namespace kinovar
