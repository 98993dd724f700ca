/*
 * Builds animation sets from synthetic clips and checks the order, the indices and the constant
 * tail that come out. A test gives the Clips fixture lists of bindings, with the number of
 * animated curves and the values of the constant ones, and has it create the set. Expected curve
 * indices follow from the order of the bindings: a position, scale or Euler rotation takes three
 * curves, a rotation four, a float or object reference one. The fixture owns the heap and the data
 * its sources point to, so a test declares it before the set.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Kinovar/BuiltinValues.h"
#include "Runtime/Kinovar/ValueArray.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace AnimationSetBindingsTests
{
using namespace kinovar;

// Class 4 marks a transform binding. The attribute picks its kind as in TransformBinding, and for
// an Euler rotation the custom type carries the rotation order.
GenericBinding Transform(UInt32 path, UInt32 attribute, UInt8 customType = 0)
{
    return GenericBinding{path, attribute, 0, 4, customType, 0};
}
GenericBinding Float(UInt16 classID, UInt32 path, UInt32 attribute, UInt8 customType = 0, SInt32 script = 0)
{
    return GenericBinding{path, attribute, script, classID, customType, 0};
}
// The last field, set to 1, is what tells an object reference from a float of the same class.
GenericBinding PPtr(UInt16 classID, UInt32 path, UInt32 attribute)
{
    return GenericBinding{path, attribute, 0, classID, 0, 1};
}

// Clips of synthetic muscle clips: the first animatedCurves curves are animated, the rest constant
// with the given values.
class Clips
{
public:
    // The muscle clips can still go back to m_Heap here, because members are destroyed after the
    // destructor's body has run.
    ~Clips()
    {
        for (ClipMuscleConstant* muscle : m_Muscles)
            m_Heap.Deallocate(muscle);
    }
    // Curves are numbered through the bindings in order, animated ones first, so constants[i] is
    // the value of curve animatedCurves + i. With 3 animated curves and 7 constants, curve 3 reads
    // constants[0] and curve 9 reads constants[6].
    void Add(std::vector<GenericBinding> bindings, UInt32 animatedCurves, std::vector<float> constants)
    {
        ClipMuscleConstant* muscle = CreateClipMuscleConstant(m_Heap);
        m_Muscles.push_back(muscle);
        Clip& clip = m_Clips.emplace_back();
        clip = Clip{};
        clip.m_StreamedClip.curveCount = animatedCurves;
        std::vector<float>& data = m_Constants.emplace_back(std::move(constants));
        clip.m_ConstantClip.dataSize = UInt32(data.size());
        clip.m_ConstantClip.data = data.empty() ? nullptr : data.data();
        muscle->m_Clip = &clip;
        AnimationClipBindingConstant& constant = m_Bindings.emplace_back();
        for (const GenericBinding& b : bindings)
            constant.genericBindings.push_back(b);
        // The muscle clip's address doubles as the opaque clip pointer, which gives every source
        // an identity of its own.
        m_Sources.push_back(AnimationSetClipSource{muscle, muscle, &constant});
    }
    AnimationSetBindings* Create()
    {
        return CreateAnimationSetBindings(m_Sources.data(), UInt32(m_Sources.size()), m_Heap);
    }
    memory::KinovarAllocator m_Heap{kMemAnimation};
    std::vector<ClipMuscleConstant*> m_Muscles;

private:
    // Deques, because the muscle clips and the sources keep pointers to these elements, and a
    // vector would move them when a later Add makes it grow.
    std::deque<Clip> m_Clips;
    std::deque<std::vector<float>> m_Constants;
    std::deque<AnimationClipBindingConstant> m_Bindings;
    std::vector<AnimationSetClipSource> m_Sources;
};

// A set has to go back to the heap it was created from, so the deleter carries that heap, which
// must outlive the pointer.
struct BindingsDeleter
{
    memory::Allocator* heap;
    void operator()(AnimationSetBindings* b) const { DestroyAnimationSetBindings(b, *heap); }
};
using BindingsPtr = std::unique_ptr<AnimationSetBindings, BindingsDeleter>;

TEST(AnimationSetBindings, TransformsConstantInEveryClipEndInTheConstantTail)
{
    Clips clips;
    // Position of path 7 constant (1, 2, 3) in both clips; rotation of path 8 constant in both but
    // with another value in the second; scale of path 9 animated in the first.
    clips.Add({Transform(9, 3), Transform(7, 1), Transform(8, 2)}, 3, {1, 2, 3, 0, 0, 0, 1});
    // In the first clip the scale takes curves 0 to 2, the position 3 to 5 and the rotation 6 to
    // 9. Here the rotation takes 0 to 3 and the position 4 to 6, so the equal constants sit at
    // different curves.
    clips.Add({Transform(8, 2), Transform(7, 1)}, 0, {0, 0, 0.5F, 1, 1, 2, 3});
    BindingsPtr set(clips.Create(), BindingsDeleter{&clips.m_Heap});
    ASSERT_EQ(3u, set->transformBindingCount);
    EXPECT_EQ(2u, set->constantTransformStart);
    EXPECT_EQ(8u, set->transformBindings[0].path); // animated rotation before animated scale
    EXPECT_EQ(9u, set->transformBindings[1].path);
    EXPECT_EQ(7u, set->transformBindings[2].path);
    ASSERT_EQ(3u, set->constantValueCount);
    EXPECT_EQ((std::vector<float>{1, 2, 3}), std::vector<float>(set->constantValues, set->constantValues + 3));
    // The second clip's rotation curve is its first: index 0; its position starts at curve 4.
    const AnimationSetClip& second = set->animationSet->m_ClipArray[1];
    EXPECT_EQ(0, second.m_QuaternionIndex[0]);
    EXPECT_EQ(4, second.m_PositionIndex[0]);
    EXPECT_EQ(-1, second.m_ScaleIndex[0]);
    EXPECT_EQ(4u, second.m_CurvesNeeded); // the animated rotation's end
}

TEST(AnimationSetBindings, ValuesAreOrderedAndClassifiedByKind)
{
    Clips clips;
    const UInt32 gravity = GetBuiltinValueId(kBuiltinGravityWeight);
    // These bindings take 23 curves, so a count of 40 leaves none constant. They are listed out of
    // order to make the sorting visible.
    clips.Add({Float(95, 0, 500, 8), Transform(5, 3), PPtr(212, 1, 40), Float(23, 2, 30), Transform(9, 1),
               Transform(4, 4, 12), Float(23, 2, 20, 0, -5), Transform(2, 2), Float(23, 2, 20, 0, 3), Transform(3, 1),
               Float(95, 0, gravity), Float(23, 1, 30, 22)},
              40, {});
    BindingsPtr set(clips.Create(), BindingsDeleter{&clips.m_Heap});
    // a-b: positions by path, then rotations and Euler rotations by path, then scales.
    std::vector<UInt32> paths;
    for (UInt32 i = 0; i < set->transformBindingCount; ++i)
        paths.push_back(set->transformBindings[i].path);
    EXPECT_EQ((std::vector<UInt32>{3, 9, 2, 4, 5}), paths);
    EXPECT_EQ(5u, set->constantTransformStart); // all animated: no constant tail
    EXPECT_EQ(0u, set->constantValueCount);
    // c-d: class ascending, custom type, path, script (signed), attribute; humanoid channels left out.
    std::vector<std::pair<UInt32, SInt32>> floats;
    for (UInt32 i = 0; i < set->genericFloatBindingCount; ++i)
        floats.emplace_back(set->genericFloatBindings[i].attribute, set->genericFloatBindings[i].script);
    // Script goes before attribute, as {20, -5} precedes {30, 0} and {20, 3} follows it. Custom
    // type goes before path: the binding of type 22 on path 1 comes after those of type 0 on path
    // 2.
    EXPECT_EQ((std::vector<std::pair<UInt32, SInt32>>{{20, -5}, {30, 0}, {20, 3}, {30, 0}, {gravity, 0}}), floats);
    EXPECT_EQ(22, set->genericFloatBindings[3].customType);
    ASSERT_EQ(1u, set->pptrBindingCount);
    EXPECT_EQ(40u, set->pptrBindings[0].attribute);
    const AnimationSet& animationSet = *set->animationSet;
    EXPECT_EQ(4, animationSet.m_GravityWeightIndex);
    // Floats, then object references, then transforms.
    const ValueArrayConstant& values = *animationSet.m_Values;
    ASSERT_EQ(11u, values.m_ValueArraySize);
    EXPECT_EQ(UInt32(kFloatType), values.m_ValueArray[0].m_Type);
    EXPECT_EQ(UInt32(kIntType), values.m_ValueArray[5].m_Type);
    EXPECT_EQ(UInt32(kPositionType), values.m_ValueArray[6].m_Type);
    EXPECT_EQ(UInt32(kQuaternionType), values.m_ValueArray[9].m_Type);
    // Values 8 and 9 are the two rotations, and m_Index counts within a type, so the second
    // rotation has 1.
    EXPECT_EQ(1u, values.m_ValueArray[9].m_Index);
    EXPECT_EQ(UInt32(kScaleType), values.m_ValueArray[10].m_Type);
    // The Euler rotation's curve and order (custom type minus 10).
    const AnimationSetClip& clip = animationSet.m_ClipArray[0];
    EXPECT_EQ(-1, clip.m_QuaternionIndex[1]);
    EXPECT_EQ(1 + 3 + 1 + 1 + 3, clip.m_EulerIndex[1]);
    EXPECT_EQ(2, clip.m_EulerOrder[1]);
    EXPECT_EQ(-1, clip.m_EulerIndex[0]);
}

TEST(AnimationSetBindings, WithoutGravityWeightTheIndexIsMinusOne)
{
    Clips clips;
    clips.Add({Float(23, 1, 30)}, 1, {});
    BindingsPtr set(clips.Create(), BindingsDeleter{&clips.m_Heap});
    EXPECT_EQ(-1, set->animationSet->m_GravityWeightIndex);
    EXPECT_EQ(1u, set->animationSet->m_ClipArray[0].m_CurvesNeeded);
}

TEST(AnimationSetBindings, AClipWithMoreCurvesThanSixteenBitIndicesAddressIsLoggedAndLeftOut)
{
    Clips clips;
    std::vector<GenericBinding> many;
    // Rotations take four curves apiece, so 8192 of them land exactly one past
    // kMaxAnimationSetClipCurves.
    for (UInt32 i = 0; i < 8192; ++i)
        many.push_back(Transform(i, 2)); // 32,768 curves
    clips.Add(many, 32768, {});
    clips.Add({Float(23, 1, 30)}, 1, {});
    LogCapture log;
    log.ExpectError("An animation clip with 32768 curves is left out: a clip may have at most 32767.");
    BindingsPtr set(clips.Create(), BindingsDeleter{&clips.m_Heap});
    EXPECT_EQ(0u, set->transformBindingCount);
    EXPECT_EQ(1u, set->genericFloatBindingCount);
    // The clip left out keeps its slot with a null index array, so the clips after it stay at the
    // positions they were passed in.
    EXPECT_EQ(nullptr, set->animationSet->m_ClipArray[0].m_FloatIndex);
    EXPECT_EQ(0, set->animationSet->m_ClipArray[1].m_FloatIndex[0]);
}
} // namespace AnimationSetBindingsTests
