/*
 * Checks the value arrays against results small enough to work out by hand. A test gives
 * ValueFixture a list of types; the fixture builds a binding table from it, and the arrays, masks
 * and weights it hands out are shaped by that table, so they fit together in one operation. Within
 * a blend the inputs share one accumulator, one weight array and one ready mask that starts
 * cleared. Weights such as 0.125, 0.25 and 0.5 are exact in binary, which lets sums be compared
 * without a tolerance.
 */
#include "Runtime/Kinovar/ValueArray.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kinovar;
using namespace kinovar::math;
using kinovar::test::ExpectNear4;

namespace
{
// A table of the given types (ids 1000 + entry) with the typed arrays, masks and weights made
// from it, all freed together.
class ValueFixture
{
public:
    // Creation gives entry i the index i, which suits only a table of a single type, so each entry
    // gets its slot here. Slots count up per type: float, int, float become 0, 0, 1.
    explicit ValueFixture(const std::vector<UInt32>& types) : m_Heap(kMemAnimation)
    {
        m_Table = CreateValueArrayConstant(kLastType, UInt32(types.size()), m_Heap);
        // One counter per type code, so the codes passed in have to stay below 16.
        std::vector<UInt32> next(16, 0);
        for (size_t i = 0; i < types.size(); ++i)
        {
            ValueConstant& entry = m_Table->m_ValueArray[i];
            entry.m_ID = UInt32(1000 + i);
            entry.m_Type = types[i];
            // Triggers live in the bool array and draw from the bool counter; with counters of
            // their own, a trigger and a bool would both get slot 0 and share one value.
            const UInt32 slot = types[i] == kTriggerType ? UInt32(kBoolType) : types[i];
            entry.m_Index = next[slot]++;
        }
    }
    // The body runs before the members are destroyed, so m_Heap is still there to take everything
    // back.
    ~ValueFixture()
    {
        for (ValueArray* values : m_Values)
            DestroyValueArray(values, m_Heap);
        for (ValueArrayMask* mask : m_Masks)
            DestroyValueArrayMask(mask, m_Heap);
        for (ValueArrayWeight* weights : m_Weights)
            DestroyValueArrayWeight(weights, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }
    // The vector holds pointers, so references handed out earlier stay good when it grows. The
    // fixture frees the array, not the caller.
    ValueArray& Values() { return *m_Values.emplace_back(CreateValueArray(m_Table, m_Heap)); }
    ValueArrayMask& Mask(bool value)
    {
        ValueArrayMask* mask = m_Masks.emplace_back(CreateValueArrayMask(m_Table, m_Heap));
        SetValueMask(*mask, value);
        return *mask;
    }
    ValueArrayWeight& Weights() { return *m_Weights.emplace_back(CreateValueArrayWeight(m_Table, m_Heap)); }

    memory::KinovarAllocator m_Heap;
    ValueArrayConstant* m_Table;
    std::vector<ValueArray*> m_Values;
    std::vector<ValueArrayMask*> m_Masks;
    std::vector<ValueArrayWeight*> m_Weights;
};

// One value of each slot type: int, float, position, quaternion, scale.
const std::vector<UInt32> kOneOfEach = {kIntType, kFloatType, kPositionType, kQuaternionType, kScaleType};
} // namespace

TEST(ValueArray, TablesAndNewArrays)
{
    // The trigger takes bool slot 0 and the bool slot 1, which the checks on the copied table and
    // on m_BoolValues rely on. Code 5 is no listed type and must add to no count.
    ValueFixture fixture({kFloatType, kTriggerType, kBoolType, kQuaternionType, kScaleType, 5, kIntType});
    fixture.m_Table->m_ValueArray[4].m_ID = 1002; // a duplicate of entry 2
    EXPECT_EQ(2, FindValueIndex(fixture.m_Table, 1002));
    EXPECT_EQ(6, FindValueIndex(fixture.m_Table, 1006));
    EXPECT_EQ(-1, FindValueIndex(fixture.m_Table, 77));
    EXPECT_EQ(-1, FindValueIndex(nullptr, 1000));
    memory::KinovarAllocator heap(kMemAnimation);
    ValueArrayConstant* empty = CreateValueArrayConstant(kFloatType, 0, heap);
    EXPECT_TRUE(empty->m_ValueArray.IsNull());
    EXPECT_EQ(-1, FindValueIndex(empty, 0));
    DestroyValueArrayConstant(empty, heap);

    // Takes the first three of the seven entries. Index 1 on entry 2 shows that slots are copied,
    // as a newly numbered table would have 2 there.
    ValueArrayConstant* copy = CopyValueArrayConstant(fixture.m_Table, 3, heap);
    ASSERT_EQ(3u, copy->m_ValueArraySize);
    EXPECT_EQ(UInt32(kBoolType), copy->m_ValueArray[2].m_Type);
    EXPECT_EQ(1u, copy->m_ValueArray[2].m_Index);
    DestroyValueArrayConstant(copy, heap);

    const ValueArray& values = fixture.Values();
    EXPECT_EQ(2u, values.m_BoolCount); // the trigger counts as a bool
    EXPECT_EQ(1u, values.m_IntCount);
    EXPECT_EQ(1u, values.m_FloatCount);
    EXPECT_EQ(0u, values.m_PositionCount); // code 5 has no slot
    EXPECT_TRUE(values.m_PositionValues.IsNull());
    ExpectNear4(F4(0, 0, 0, 1), values.m_QuaternionValues[0], 0.0F);
    ExpectNear4(F4(1, 1, 1, 1), values.m_ScaleValues[0], 0.0F);
    EXPECT_FALSE(values.m_BoolValues[1]);
}

TEST(ValueArray, MasksNeverCarryBools)
{
    ValueFixture fixture({kBoolType, kIntType, kFloatType, kFloatType, kTriggerType});
    ValueArrayMask& mask = fixture.Mask(true);
    ValueArrayMask& other = fixture.Mask(false);
    other.m_FloatValues[1] = 1;
    EXPECT_EQ(0u, mask.m_BoolCount);
    EXPECT_TRUE(mask.m_BoolValues.IsNull());
    AndValueMask(mask, other);
    EXPECT_EQ((std::vector<int>{0, 0, 1}),
              (std::vector<int>{mask.m_IntValues[0], mask.m_FloatValues[0], mask.m_FloatValues[1]}));
    // Inversion has to swap 0 and 1; flipping every bit would turn a 0 into 255.
    InvertValueMask(mask);
    EXPECT_EQ((std::vector<int>{1, 1, 0}),
              (std::vector<int>{mask.m_IntValues[0], mask.m_FloatValues[0], mask.m_FloatValues[1]}));
    CopyValueMask(mask, other);
    EXPECT_EQ(0, mask.m_IntValues[0]);
    EXPECT_EQ(1, mask.m_FloatValues[1]);
    EXPECT_TRUE(mask.m_BoolValues.IsNull());

    // A masked copy moves only what the mask selects, and no bool.
    ValueArray& source = fixture.Values();
    ValueArray& destination = fixture.Values();
    source.m_BoolValues[0] = true;
    source.m_FloatValues[0] = 3.0F;
    source.m_FloatValues[1] = 4.0F;
    ValueArrayMaskedCopy(source, destination, other);
    EXPECT_EQ(0.0F, destination.m_FloatValues[0]);
    EXPECT_EQ(4.0F, destination.m_FloatValues[1]);
    EXPECT_FALSE(destination.m_BoolValues[0]);
}

TEST(ValueArray, GatherAndScatterFollowTheMapAndTypes)
{
    // The source entries have slots float 0, int 0, float 1, bool 0. The maps hold table entries,
    // not slots, so source entry 2 means float slot 1, the value 2.5.
    ValueFixture from({kFloatType, kIntType, kFloatType, kTriggerType});
    ValueFixture to({kFloatType, kFloatType, kIntType, kBoolType});
    ValueArray& source = from.Values();
    source.m_FloatValues[0] = 1.5F;
    source.m_FloatValues[1] = 2.5F;
    source.m_IntValues[0] = 9;
    source.m_BoolValues[0] = true;
    // Destination entries: 0 <- source 2, 1 <- none, 2 <- source 0 (type differs), 3 <- source 3.
    const SInt32 gatherMap[] = {2, -1, 0, 3};
    ValueArray& gathered = to.Values();
    ValueArrayGather(from.m_Table, source, to.m_Table, gathered, gatherMap);
    EXPECT_EQ(2.5F, gathered.m_FloatValues[0]);
    EXPECT_EQ(0.0F, gathered.m_FloatValues[1]);
    // A pair of unequal types is passed over rather than converted, so the 1.5 of source entry 0
    // does not arrive as a 1.
    EXPECT_EQ(0, gathered.m_IntValues[0]);
    EXPECT_FALSE(gathered.m_BoolValues[0]); // trigger and bool are different types

    // Indexed by source entry now: 1.5 goes to destination entry 1, 9 to entry 2 and the second
    // float nowhere. The trigger's 7 lies past the four destination entries, so it names nothing
    // to write to.
    const SInt32 scatterMap[] = {1, 2, -1, 7};
    ValueArray& scattered = to.Values();
    ValueArrayScatter(from.m_Table, source, to.m_Table, scattered, scatterMap);
    EXPECT_EQ(1.5F, scattered.m_FloatValues[1]);
    EXPECT_EQ(9, scattered.m_IntValues[0]);
}

TEST(ValueArray, BlendAccumulatesByWeight)
{
    // Ints are not averaged: 10 and 20 at one half each would give 15, which neither input holds.
    // The heavier input is taken whole, and on a tie the first one stays.
    const struct
    {
        float first, second;
        SInt32 expected;
    } ints[] = {{0.5F, 0.5F, 10}, {0.4F, 0.6F, 20}, {0.6F, 0.4F, 10}};
    for (const auto& c : ints)
    {
        ValueFixture fixture(kOneOfEach);
        ValueArray& acc = fixture.Values();
        ValueArrayWeight& weights = fixture.Weights();
        ValueArrayMask& ready = fixture.Mask(false);
        ValueArrayMask& all = fixture.Mask(true);
        ValueArray& a = fixture.Values();
        ValueArray& b = fixture.Values();
        a.m_IntValues[0] = 10;
        b.m_IntValues[0] = 20;
        ValueArrayBlend(acc, weights, ready, a, all, c.first);
        ValueArrayBlend(acc, weights, ready, b, all, c.second);
        EXPECT_EQ(c.expected, acc.m_IntValues[0]) << c.first << " " << c.second;
    }

    ValueFixture fixture(kOneOfEach);
    ValueArray& acc = fixture.Values();
    ValueArrayWeight& weights = fixture.Weights();
    ValueArrayMask& ready = fixture.Mask(false);
    ValueArrayMask& all = fixture.Mask(true);
    ValueArray& a = fixture.Values();
    ValueArray& b = fixture.Values();
    const float4 q = Normalize(F4(0.2F, 0.4F, -0.1F, 0.9F));
    a.m_QuaternionValues[0] = q;
    // The same rotation as q with every sign turned. Its dot product with the sum so far is
    // negative, so it is added with weight -0.125 and the sum becomes 0.25 q.
    b.m_QuaternionValues[0] = -q;
    a.m_FloatValues[0] = 2.0F;
    b.m_FloatValues[0] = 4.0F;
    a.m_PositionValues[0] = F4(1, 0, 0, 0);
    b.m_PositionValues[0] = F4(0, 1, 0, 0);
    const float w = 0.125F;
    ValueArrayBlend(acc, weights, ready, a, all, w);
    ValueArrayBlend(acc, weights, ready, b, all, w);
    // Opposite rotations join one hemisphere rather than cancelling.
    ExpectNear4(q * (2.0F * w), acc.m_QuaternionValues[0], 1e-7F);
    EXPECT_FLOAT_EQ(0.75F, acc.m_FloatValues[0]);
    EXPECT_FLOAT_EQ(0.25F, weights.m_FloatValues[0]);
    ExpectNear4(F4(w, w, 0, 0), acc.m_PositionValues[0], 0.0F);

    // Completing with defaults fills the missing 0.75 and normalises the rotation.
    ValueArray& defaults = fixture.Values();
    defaults.m_FloatValues[0] = 8.0F;
    defaults.m_PositionValues[0] = F4(0, 0, 4, 0);
    // Takes the mask before the weights, the reverse of ValueArrayBlend. The float becomes 0.75 +
    // (1 - 0.25) * 8 = 6.75 and the position's z 0.75 * 4 = 3.
    ValueArrayBlendEnd(acc, all, weights, &defaults);
    EXPECT_FLOAT_EQ(0.75F + 0.75F * 8.0F, acc.m_FloatValues[0]);
    ExpectNear4(F4(w, w, 3, 0), acc.m_PositionValues[0], 1e-6F);
    EXPECT_NEAR(1.0F, Dot4(acc.m_QuaternionValues[0], acc.m_QuaternionValues[0]), 1e-6F);

    // At full weight the defaults add nothing.
    SetValueArrayWeight(weights, 1.0F);
    acc.m_FloatValues[0] = 5.0F;
    ValueArrayBlendEnd(acc, all, weights, &defaults);
    EXPECT_EQ(5.0F, acc.m_FloatValues[0]);
}

// Each value sums the inputs that have it, whether the other values of its kind are all there,
// partly there or not yet in the sum.
TEST(ValueArray, BlendSumsEachValueFromTheInputsThatHaveIt)
{
    const std::vector<UInt32> types = {kPositionType,   kPositionType,   kPositionType,
                                       kQuaternionType, kQuaternionType, kQuaternionType};
    ValueFixture fixture(types);
    ValueArray& acc = fixture.Values();
    ValueArrayWeight& weights = fixture.Weights();
    ValueArrayMask& ready = fixture.Mask(false);
    const float4 q = Normalize(F4(0.1F, 0.7F, 0.2F, 0.6F));
    struct Input
    {
        float weight;
        std::vector<UInt8> has; // per value, positions and rotations alike
        float4 position;
        float4 rotation;
    };
    // Partly there into an empty sum, all there into a partial sum, all there into a full one (its
    // rotation in the other hemisphere).
    const Input inputs[] = {{0.25F, {1, 0, 1}, F4(1, 0, 0, 0), q},
                            {0.5F, {1, 1, 1}, F4(0, 2, 0, 0), q},
                            {0.125F, {1, 1, 1}, F4(0, 0, 4, 0), -q}};
    // The ready bytes of each kind are 0, 0, 0 before the first input, 1, 0, 1 after it and 1, 1,
    // 1 after the second: the three states that BlendVectorRun tells apart.
    for (const Input& input : inputs)
    {
        ValueArray& values = fixture.Values();
        ValueArrayMask& mask = fixture.Mask(false);
        for (UInt32 i = 0; i < 3; ++i)
        {
            // Written for values the mask leaves out too, so that an input added despite its mask
            // would show in entry 1.
            values.m_PositionValues[i] = input.position;
            values.m_QuaternionValues[i] = input.rotation;
            mask.m_PositionValues[i] = input.has[i];
            mask.m_QuaternionValues[i] = input.has[i];
        }
        ValueArrayBlend(acc, weights, ready, values, mask, input.weight);
    }
    for (UInt32 i = 0; i < 3; ++i)
    {
        // Entry 1 lacks the first input. The other two give 0.5 * 2 = 1 in y, 0.125 * 4 = 0.5 in z
        // and a weight of 0.625; entries 0 and 2 gain 0.25 in x and in weight, 0.875 in all. The
        // rotation has the same factor because the third input's -q is added with its sign turned.
        const bool first = i != 1;
        const float4 position = (first ? F4(0.25F, 0, 0, 0) : F4(0, 0, 0, 0)) + F4(0, 1, 0.5F, 0);
        const float weight = (first ? 0.25F : 0.0F) + 0.625F;
        ExpectNear4(position, acc.m_PositionValues[i], 0.0F);
        ExpectNear4(q * weight, acc.m_QuaternionValues[i], 1e-6F);
        EXPECT_EQ(weight, weights.m_PositionValues[i]) << i;
        EXPECT_EQ(weight, weights.m_QuaternionValues[i]) << i;
        EXPECT_EQ(1, ready.m_PositionValues[i]) << i;
    }
}

TEST(ValueArray, LayersOverrideOrAdd)
{
    ValueFixture fixture(kOneOfEach);
    ValueArray& defaults = fixture.Values();
    ValueArray& layer = fixture.Values();
    ValueArrayMask& all = fixture.Mask(true);
    defaults.m_IntValues[0] = 1;
    layer.m_IntValues[0] = 2;
    // An int takes the layer's value only above a weight of one half. A new output holds 0, so the
    // 1 expected at 0.5 can only have come from the defaults.
    for (const auto& c : {std::pair<float, SInt32>{0.5F, 1}, {0.51F, 2}})
    {
        ValueArray& output = fixture.Values();
        ValueArrayMask& untouched = fixture.Mask(true);
        ValueArrayLayer(defaults, layer, all, c.first, false, output, untouched);
        EXPECT_EQ(c.second, output.m_IntValues[0]) << c.first;
        EXPECT_EQ(0, untouched.m_IntValues[0]);
    }

    // Override at weight 1 copies the rotation as it is, unnormalised.
    layer.m_QuaternionValues[0] = F4(0, 0, 2, 2);
    layer.m_FloatValues[0] = 6.0F;
    defaults.m_FloatValues[0] = 2.0F;
    ValueArray& output = fixture.Values();
    ValueArrayMask& untouched = fixture.Mask(true);
    ValueArrayLayer(defaults, layer, all, 1.0F, false, output, untouched);
    ExpectNear4(F4(0, 0, 2, 2), output.m_QuaternionValues[0], 0.0F);
    EXPECT_EQ(6.0F, output.m_FloatValues[0]);
    // Touched now: an additive layer starts from the output.
    layer.m_QuaternionValues[0] = kinovar::test::AxisAngle(0, 0, 1, 0.5F);
    ValueArrayLayer(defaults, layer, all, 0.5F, true, output, untouched);
    // Starting from the default 2 again would give 2 + 3 = 5 instead of 9.
    EXPECT_EQ(6.0F + 3.0F, output.m_FloatValues[0]);

    // Relative values and their weighted return.
    ValueArray& reference = fixture.Values();
    ValueArray& values = fixture.Values();
    reference.m_QuaternionValues[0] = kinovar::test::AxisAngle(0, 0, 1, 0.4F);
    values.m_QuaternionValues[0] = kinovar::test::AxisAngle(0, 0, 1, 1.0F);
    reference.m_PositionValues[0] = F4(1, 1, 1, 0);
    values.m_PositionValues[0] = F4(3, 1, 0, 0);
    // Rewrites values in place: 1.0 rad less 0.4 rad about z leaves 0.6 rad, and (3, 1, 0) - (1,
    // 1, 1) = (2, 0, -1).
    ValueArraySub(reference, values, all);
    ExpectNear4(kinovar::test::AxisAngle(0, 0, 1, 0.6F), values.m_QuaternionValues[0], 1e-6F);
    ExpectNear4(F4(2, 0, -1, 0), values.m_PositionValues[0], 0.0F);

    ValueArray& target = fixture.Values();
    target.m_PositionValues[0] = F4(1, 0, 0, 0);
    target.m_QuaternionValues[0] = kinovar::test::AxisAngle(0, 0, 1, 0.2F);
    ValueArray& full = fixture.Values();
    full.m_QuaternionValues[0] = kinovar::test::AxisAngle(0, 0, 1, 1.0F);
    full.m_PositionValues[0] = F4(3, 1, 0, 0);
    ValueArrayAddDelta(full, reference, target, 0.5F, all);
    ExpectNear4(F4(2, 0, -0.5F, 0), target.m_PositionValues[0], 0.0F);
    // Half of a 0.6 rad delta, by the tangent-weighted form: a little under 0.3 rad.
    const float4 q = target.m_QuaternionValues[0];
    // The weight scales the tangent of the half angle: tan(0.3) is about 0.3093, half of that
    // 0.1547, and twice its arctangent about 0.307, so the target ends near 0.507 rad. For a turn
    // about z, 2 * atan2(z, w) reads the angle back.
    EXPECT_NEAR(0.2F + 2.0F * std::atan(0.5F * std::tan(0.3F)), 2.0F * std::atan2(q.z, q.w), 1e-5F);
}
