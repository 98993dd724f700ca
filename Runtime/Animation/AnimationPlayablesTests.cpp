/*
 * Small playable trees are built on one heap, evaluated for a frame and compared with values
 * worked out by hand. The base fixture owns a two-float layout, its defaults, a context and a
 * reusable output. Pose nodes that hold a known number serve as inputs, and Run binds a tree to
 * the context and returns both floats. The derived fixture adds a muscle clip with its key, so
 * that clip nodes can be stepped, sampled and asked for events. Tests that need another layout or
 * a clip table make it locally, and they release the node's evaluation memory before those locals
 * go away.
 */
#include "Runtime/Animation/AnimationPlayables.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace AnimationPlayablesTests
{
using namespace kinovar;

// A layout of two floats with defaults (0, 10), and nodes made from one heap.
class AnimationNodes : public ::testing::Test
{
protected:
    // The output and the defaults are both made from the table, so the table comes first. Only
    // float 1 is given a default; the tests count on float 0 starting at 0.
    AnimationNodes()
    {
        m_Table = CreateValueArrayConstant(kFloatType, 2, m_Heap);
        m_Defaults = CreateValueArray(m_Table, m_Heap);
        m_Defaults->m_FloatValues.Get()[1] = 10.0F;
        m_Context.values = m_Table;
        m_Context.defaultValues = m_Defaults;
        m_Output = CreateAnimationNodeOutput(m_Table, false, false, true, m_Heap);
    }
    ~AnimationNodes() override
    {
        // Trees go before the layout, because nodes keep pointers to the value table they were
        // bound to. DestroyTree also takes every input below a root, so only top nodes may be in
        // the list.
        for (AnimationPlayable* root : m_Roots)
        {
            ReleaseResourcesRecursive(root);
            root->DestroyTree(m_Heap);
        }
        DestroyAnimationNodeOutput(m_Output, m_Heap);
        DestroyValueArray(m_Defaults, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }
    // Registers the node for teardown. A node that will be connected below another one is made
    // with CreateAnimationPlayable instead; if it were listed here too, it would be destroyed
    // twice.
    template<typename T, typename... Args>
    T* Root(Args&&... args)
    {
        T* node = CreateAnimationPlayable<T>(m_Heap, static_cast<Args&&>(args)...);
        m_Roots.push_back(node);
        return node;
    }
    // A pose node holding the first float only (the second one is not written).
    AnimationPosePlayable* Pose(float value)
    {
        // Not registered as a root: the tree it is connected to destroys it. Binding has to come
        // first, since GetHeldOutput is null until then. Clearing the mask and setting entry 0
        // alone is what makes float 1 count as unwritten.
        AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(m_Heap);
        pose->SetEvaluationContext(m_Context);
        AnimationNodeOutput& held = *pose->GetHeldOutput();
        held.m_Values->m_FloatValues.Get()[0] = value;
        ClearValueMask(*held.m_ValueMask);
        held.m_ValueMask->m_FloatValues.Get()[0] = 1;
        return pose;
    }
    // The animator's frame over the root: values with defaults where nothing was written.
    std::vector<float> Run(AnimationPlayable& root)
    {
        // Binding again on every call is harmless to poses that are already bound: they keep their
        // held values, so a test can change weights and run the same tree repeatedly.
        SetEvaluationContextRecursive(&root, m_Context);
        AvatarInput input{};
        AnimationPlayable::RunFrame(root, m_Context, input, *m_Output);
        return {m_Output->m_Values->m_FloatValues.Get()[0], m_Output->m_Values->m_FloatValues.Get()[1]};
    }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Table = nullptr;
    ValueArray* m_Defaults = nullptr;
    AnimatorEvaluationContext m_Context;
    AnimationNodeOutput* m_Output = nullptr;
    // Raw pointers to trees still to be destroyed; a derived fixture that destroys them itself has
    // to empty the list.
    std::vector<AnimationPlayable*> m_Roots;
};

// The row with weights 0.3 and 0 is the telling one. A shortcut taken whenever a single input is
// positive would return the pose's 4, while a real blend gives 0.3 * 4 + 0.7 * 0 = 1.2.
TEST_F(AnimationNodes, TheMixerTakesItsFastPathOnlyForOneInputAtExactlyOne)
{
    struct Case
    {
        float first, second;
        float expected; // of the first float: input 4, default 0 then 10 for the other input
    };
    // Poses hold 4 and 2. The blend fills what the weights leave of 1 from the defaults (0).
    const Case cases[] = {
        {1.0F, 0.0F, 4.0F},   // fast path
        {0.3F, 0.0F, 1.2F},   // one positive input still blends: 0.3 * 4, finished by 0.3
        {0.5F, 0.5F, 3.0F},   // 0.5 * 4 + 0.5 * 2
        {0.0F, 0.0F, 0.0F},   // nothing: the default
        {0.25F, 0.25F, 1.5F}, // 0.25 * 4 + 0.25 * 2 + 0.5 * 0
    };
    for (const Case& c : cases)
    {
        // A new mixer per case, so no working output kept from an earlier blend can influence the
        // result.
        AnimationMixerPlayable* mixer = Root<AnimationMixerPlayable>();
        AnimationPlayable::ConnectQuiet(Pose(4.0F), mixer, -1, -1);
        AnimationPlayable::ConnectQuiet(Pose(2.0F), mixer, -1, -1);
        Playable::SetInputWeight(mixer, 0, c.first);
        Playable::SetInputWeight(mixer, 1, c.second);
        const std::vector<float> values = Run(*mixer);
        EXPECT_NEAR(c.expected, values[0], 1e-6F) << c.first << " " << c.second;
        // Holds in every row, whatever the weights: both poses leave float 1 out of their masks,
        // so neither the blend nor the fast path marks it as written and the end of the frame
        // fills in 10.
        EXPECT_EQ(10.0F, values[1]) << "a value no input writes takes its default";
    }
}

TEST_F(AnimationNodes, TheMixerKeepsItsBlendOutputFromFrameToFrameAndRemakesItForANewLayout)
{
    AnimationMixerPlayable* mixer = Root<AnimationMixerPlayable>();
    AnimationPlayable::ConnectQuiet(Pose(4.0F), mixer, -1, -1);
    AnimationPlayable::ConnectQuiet(Pose(2.0F), mixer, -1, -1);
    // The third frame would show a sum left over from the second: it must be 0.25 * 4 + 0.25 * 2 =
    // 1.5. The fourth has one input at exactly 1 and takes the fast path, after which the fifth
    // must blend correctly again with the kept output.
    const float weights[][2] = {{0.5F, 0.5F}, {0.5F, 0.5F}, {0.25F, 0.25F}, {0.0F, 1.0F}, {0.5F, 0.5F}};
    const float expected[] = {3.0F, 3.0F, 1.5F, 2.0F, 3.0F};
    for (size_t frame = 0; frame < std::size(expected); ++frame)
    {
        Playable::SetInputWeight(mixer, 0, weights[frame][0]);
        Playable::SetInputWeight(mixer, 1, weights[frame][1]);
        EXPECT_NEAR(expected[frame], Run(*mixer)[0], 1e-6F) << frame;
    }

    // Three floats with defaults (0, 10, 20), and poses that hold the third one.
    ValueArrayConstant* table = CreateValueArrayConstant(kFloatType, 3, m_Heap);
    ValueArray* defaults = CreateValueArray(table, m_Heap);
    defaults->m_FloatValues.Get()[1] = 10.0F;
    defaults->m_FloatValues.Get()[2] = 20.0F;
    AnimationNodeOutput* output = CreateAnimationNodeOutput(table, false, false, true, m_Heap);
    // A copy, so the fixture's own context keeps pointing at the two-float layout.
    AnimatorEvaluationContext context = m_Context;
    context.values = table;
    context.defaultValues = defaults;
    for (int port = 1; port >= 0; --port)
    {
        // The pointer is fetched before disconnecting because the port no longer leads to the node
        // afterwards. Once detached, the pose is out of reach of the root's DestroyTree and has to
        // be destroyed here.
        AnimationPlayable* old = mixer->GetAnimationInput(port);
        AnimationPlayable::DisconnectQuiet(mixer, port);
        ReleaseResourcesRecursive(old);
        old->DestroyTree(m_Heap);
    }
    for (float value : {6.0F, 8.0F})
    {
        // These poses are bound to the new context, so their held outputs have three floats and
        // index 2 is valid.
        AnimationPosePlayable* pose = CreateAnimationPlayable<AnimationPosePlayable>(m_Heap);
        pose->SetEvaluationContext(context);
        AnimationNodeOutput& held = *pose->GetHeldOutput();
        held.m_Values->m_FloatValues.Get()[2] = value;
        ClearValueMask(*held.m_ValueMask);
        held.m_ValueMask->m_FloatValues.Get()[2] = 1;
        AnimationPlayable::ConnectQuiet(pose, mixer, -1, -1);
    }
    // (The new poses take new ports, which start at weight 1.)
    Playable::SetInputWeight(mixer, mixer->GetInputCount() - 2, 0.5F);
    Playable::SetInputWeight(mixer, mixer->GetInputCount() - 1, 0.5F);
    // The mixer was bound to the two-float layout until now, and its working output has the old
    // size. Binding and running with the new table must replace it before float 2 can be blended.
    SetEvaluationContextRecursive(mixer, context);
    AvatarInput input{};
    AnimationPlayable::RunFrame(*mixer, context, input, *output);
    EXPECT_EQ(0.0F, output->m_Values->m_FloatValues.Get()[0]);
    EXPECT_EQ(10.0F, output->m_Values->m_FloatValues.Get()[1]);
    EXPECT_NEAR(7.0F, output->m_Values->m_FloatValues.Get()[2], 1e-6F) << "the blend covers the new layout";
    // The tree's memory let go (as when the animator's binding goes), the next frame blends anew
    // what is left: the poses let their held values go too, so the default.
    mixer->ReleaseMemory();
    // Released nodes have to be bound again before a frame, which gives the poses new held outputs
    // without the 6 and 8.
    SetEvaluationContextRecursive(mixer, context);
    AnimationPlayable::RunFrame(*mixer, context, input, *output);
    EXPECT_EQ(20.0F, output->m_Values->m_FloatValues.Get()[2]);

    // The fixture destroys the mixer only after the test body, so whatever the tree made for the
    // local table is given back while that table still exists.
    ReleaseResourcesRecursive(mixer);
    DestroyAnimationNodeOutput(output, m_Heap);
    DestroyValueArray(defaults, m_Heap);
    DestroyValueArrayConstant(table, m_Heap);
}

TEST_F(AnimationNodes, ALayerMixerWithOnePortEvaluatesItWhateverItsWeight)
{
    AnimationLayerMixerPlayable* layers = Root<AnimationLayerMixerPlayable>();
    AnimationPlayable::ConnectQuiet(Pose(7.0F), layers, -1, -1);
    // With several layers a weight of 0 means the layer is skipped; a single port ignores it, so
    // the pose's 7 comes through unchanged.
    Playable::SetInputWeight(layers, 0, 0.0F);
    EXPECT_EQ(7.0F, Run(*layers)[0]);
    // The result is kept as layer output 0 for the next layers' reference values.
    EXPECT_EQ(7.0F, layers->GetLayerOutput(0)->m_Values->m_FloatValues.Get()[0]);
}

// Layer 0 keeps the weight of 1 that a new port starts with. Overriding moves the result part of
// the way, 2 + 0.5 * (6 - 2) = 4, whereas adding ignores the distance, 2 + 0.5 * 6 = 5. The 100
// makes any contribution from the last layer obvious.
TEST_F(AnimationNodes, LayersOverrideOrAddByWeightAndSkipZeroWeights)
{
    AnimationLayerMixerPlayable* layers = Root<AnimationLayerMixerPlayable>();
    AnimationPlayable::ConnectQuiet(Pose(2.0F), layers, -1, -1);
    AnimationPlayable::ConnectQuiet(Pose(6.0F), layers, -1, -1);
    AnimationPlayable::ConnectQuiet(Pose(100.0F), layers, -1, -1);
    Playable::SetInputWeight(layers, 1, 0.5F);
    Playable::SetInputWeight(layers, 2, 0.0F);
    EXPECT_EQ(4.0F, Run(*layers)[0]) << "2 overridden half-way towards 6; the layer of weight 0 is skipped";

    // GetLayerInfo does no range check, so the ports must exist before their info is edited.
    layers->GetLayerInfo(1).additive = true;
    EXPECT_EQ(5.0F, Run(*layers)[0]) << "2 + 0.5 * 6";
}

TEST_F(AnimationNodes, EveryInputPortHasALayerInfoAndNewOnesAreZero)
{
    AnimationLayerMixerPlayable* layers = Root<AnimationLayerMixerPlayable>();
    // Port -1 appends a port, even for a null node. Marking info 0 before the next two calls shows
    // that growing the array keeps existing entries and gives the new ones default values.
    layers->SetInput(nullptr, -1);
    layers->GetLayerInfo(0).additive = true;
    layers->SetInput(nullptr, -1);
    layers->SetInput(nullptr, -1);
    ASSERT_EQ(3, layers->GetLayerInfoCount());
    EXPECT_TRUE(layers->GetLayerInfo(0).additive);
    for (int i = 1; i < 3; ++i)
    {
        const AnimationLayerInfo& info = layers->GetLayerInfo(i);
        EXPECT_FALSE(info.motion || info.additive || info.valueMask != nullptr || info.humanMask != nullptr);
    }
    EXPECT_TRUE(layers->IsDirty()) << "SetInput marks the node";
    // The node is still dirty from the SetInput calls, so a false result here means the quiet
    // connection clears the flag rather than merely not setting it.
    AnimationPlayable::ConnectQuiet(Pose(1.0F), layers, -1, 0);
    EXPECT_FALSE(layers->IsDirty()) << "a quiet connection leaves it clean";
}

TEST_F(AnimationNodes, APoseNodeCapturesItsSourceOnceWhenAsked)
{
    AnimationPosePlayable* pose = Root<AnimationPosePlayable>();
    pose->SetEvaluationContext(m_Context);
    AnimationNodeOutput* source = CreateAnimationNodeOutput(m_Table, false, false, true, m_Heap);
    source->m_Values->m_FloatValues.Get()[1] = 3.0F;
    SetValueMask(*source->m_ValueMask, true);
    pose->SetCapturePending(true);
    pose->PrepareEvaluation(m_Context, source);
    EXPECT_FALSE(pose->IsCapturePending());
    // The source changes after the capture. With the pending flag already cleared, the second
    // PrepareEvaluation must not copy again, so the pose still holds 3 and not 9.
    source->m_Values->m_FloatValues.Get()[1] = 9.0F;
    pose->PrepareEvaluation(m_Context, source);
    EXPECT_EQ(3.0F, pose->GetHeldOutput()->m_Values->m_FloatValues.Get()[1]);
    DestroyAnimationNodeOutput(source, m_Heap);
}

// A clip node over a muscle clip of length 1 without curves, with one event.
class ClipNodes : public AnimationNodes
{
protected:
    // The base fixture is constructed first, so its heap is ready for this initializer. The source
    // has no AnimationClip; the key and the muscle clip are enough for these tests.
    ClipNodes() : m_Muscle(CreateClipMuscleConstant(m_Heap))
    {
        m_Source.key = &m_Key;
        m_Source.muscleClip = m_Muscle;
        m_Source.eventCount = 1;
    }
    ~ClipNodes() override
    {
        // This destructor runs before the base one, and the nodes refer to the muscle clip through
        // their source. The trees are therefore destroyed here first, and the list is emptied so
        // that the base destructor does not destroy them again.
        for (AnimationPlayable* root : m_Roots)
        {
            ReleaseResourcesRecursive(root);
            root->DestroyTree(m_Heap);
        }
        m_Roots.clear();
        m_Heap.Deallocate(m_Muscle);
    }
    static FrameData Frame(int id, double last, double time)
    {
        FrameData frame;
        frame.updateId = id;
        frame.lastTime = last;
        frame.time = time;
        return frame;
    }

    // Only its address matters: a record whose m_Clip holds the same address is the one the node
    // binds to.
    int m_Key = 0;
    ClipMuscleConstant* m_Muscle;
    AnimationClipPlayableSource m_Source;
};

TEST_F(ClipNodes, AClipNodeStepsOncePerUpdateAndOnlyWhilePlaying)
{
    AnimationClipPlayable* clip = Root<AnimationClipPlayable>(m_Source);
    clip->SetPlayState(Playable::kPlaying);
    clip->SetTimeScale(2.0F);
    // The step is (0.25 - 0) * 2 = 0.5. Were the repeated call with id 1 to step as well, the time
    // would be 1 and the previous time 0.5.
    clip->PrepareFrame(Frame(1, 0.0, 0.25));
    clip->PrepareFrame(Frame(1, 0.0, 0.25));
    EXPECT_EQ(0.5, clip->GetTime()) << "the same update id steps once, scaled";
    EXPECT_EQ(0.0F, clip->GetPreviousTime());
    clip->SetPlayState(Playable::kPaused);
    // The update id is new here, so only the paused state can hold the time back.
    clip->PrepareFrame(Frame(2, 0.25, 0.5));
    EXPECT_EQ(0.5, clip->GetTime()) << "play state 0 keeps the time";
}

TEST_F(ClipNodes, EventFlagBitZeroMovesThePreviousTimePastAnEndOfTheClip)
{
    struct Case
    {
        float from, to;
        float previous;
    };
    const Case cases[] = {
        {0.5F, 1.0F, 1.000001F}, // the step ends on clip time 1
        {0.0F, 0.5F, -0.000001F},
        {0.25F, 0.5F, 0.25F}, // neither end: as stepped
    };
    for (const Case& c : cases)
    {
        AnimationClipPlayable* clip = Root<AnimationClipPlayable>(m_Source);
        clip->SetEventFlags(1);
        // Each SetTime turns the current time into the previous one, so the two calls make a step
        // from c.from to c.to. In the first case the previous time 0.5 becomes 1.000001, just past
        // the end; in the second, 0 becomes -0.000001, just before the start.
        clip->SetTime(c.from);
        clip->SetTime(c.to);
        dynamic_array<ClipEventRecord> events(kMemTempAlloc);
        clip->CollectEvents(0.0F, events);
        ASSERT_EQ(1U, events.size()) << "flag bit 0 collects at weight 0";
        EXPECT_EQ(c.to, events[0].time);
        EXPECT_EQ(c.previous, events[0].previousTime);
    }
    AnimationClipPlayable* quiet = Root<AnimationClipPlayable>(m_Source);
    // 128 is also the value a clip node starts with, so this is the behaviour of a node whose
    // flags were not touched.
    quiet->SetEventFlags(128);
    dynamic_array<ClipEventRecord> events(kMemTempAlloc);
    quiet->CollectEvents(0.0F, events);
    EXPECT_TRUE(events.empty()) << "weight 0 without the flags collects nothing";
}

TEST_F(ClipNodes, AClipNodeWithoutItsClipInTheTableWritesDefaultsOrTheReference)
{
    // The table has no record of the clip, so the node stays without a clip constant.
    AnimationClipPlayable* clip = Root<AnimationClipPlayable>(m_Source);
    EXPECT_EQ(std::vector<float>({0.0F, 10.0F}), Run(*clip)) << "write defaults: nothing written";

    AnimationLayerMixerPlayable* layers = Root<AnimationLayerMixerPlayable>();
    AnimationClipPlayable* keeper = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, m_Source);
    // Without write defaults the node copies the reference values and marks them as written, so
    // the end of the frame finds nothing left to fill with defaults.
    keeper->SetWriteDefaults(false);
    AnimationPlayable::ConnectQuiet(Pose(5.0F), layers, -1, -1);
    AnimationPlayable::ConnectQuiet(keeper, layers, -1, -1);
    // Layer 0 wrote (5, unset 0) into its output; the clip takes that for everything it leaves, so
    // the second float is 0, not its default 10.
    EXPECT_EQ(std::vector<float>({5.0F, 0.0F}), Run(*layers));
}
TEST_F(ClipNodes, AClipNodeSamplesItsCurvesThroughItsRecordOfTheSet)
{
    // One constant curve of value 2.5 feeding float 0; float 1 has no curve.
    Clip clip{};
    float constants[] = {2.5F};
    clip.m_ConstantClip.dataSize = 1;
    clip.m_ConstantClip.data = constants;
    m_Muscle->m_Clip = &clip;
    // Indexed by the layout's value, each entry names the curve that feeds it; -1 means no curve.
    SInt16 floatIndex[] = {0, -1};
    AnimationSetClip record{};
    record.m_Clip = &m_Key;
    record.m_FloatIndex = floatIndex;
    AnimationSet set{};
    set.m_ClipCount = 1;
    set.m_ClipArray = &record;
    // The braces would leave 0, which is a valid index; -1 names no value.
    set.m_GravityWeightIndex = -1;
    m_Context.animationSet = &set;

    AnimationClipPlayable* node = Root<AnimationClipPlayable>(m_Source);
    EXPECT_EQ(std::vector<float>({2.5F, 10.0F}), Run(*node));
    EXPECT_EQ(&record, node->GetClipBinding());
    EXPECT_EQ(m_Muscle, node->GetClipConstant());

    // Without write defaults the value without curve is filled (from the defaults here) and counts
    // as written.
    node->SetWriteDefaults(false);
    // BeginEvaluation and Evaluate are called directly because RunFrame would also fill unwritten
    // values with defaults. The 10 would then appear either way, and the mask entry would not show
    // that the node itself wrote it.
    AvatarInput input{};
    AnimationPlayable::BeginEvaluation(m_Context, *m_Output);
    AnimationNodeInput nodeInput;
    nodeInput.avatarInput = &input;
    node->Evaluate(m_Context, nodeInput, *m_Output);
    EXPECT_EQ(1, m_Output->m_ValueMask->m_FloatValues[1]);
    EXPECT_EQ(10.0F, m_Output->m_Values->m_FloatValues[1]);
    // The set, the record and the clip are locals, while the fixture destroys the node after they
    // are gone, so the node lets go of its binding here.
    ReleaseResourcesRecursive(node);
    EXPECT_FALSE(node->IsContextSet()) << "released memory binds again next time";
}

// An object-reference curve's sample picks an entry of the clip's reference table: the value is
// that entry's instance ID; a sample past the table's end leaves the value to its default.
TEST_F(ClipNodes, AnObjectReferenceCurveSelectsAnInstanceIDFromTheClipsTable)
{
    ValueArrayConstant* table = CreateValueArrayConstant(kIntType, 2, m_Heap);
    ValueArray* defaults = CreateValueArray(table, m_Heap);
    defaults->m_IntValues.Get()[0] = 77;
    defaults->m_IntValues.Get()[1] = 88;
    AnimationNodeOutput* output = CreateAnimationNodeOutput(table, false, false, true, m_Heap);
    // A fresh context, since the fixture's one describes floats and this layout holds two
    // integers.
    AnimatorEvaluationContext context;
    context.values = table;
    context.defaultValues = defaults;

    // Two constant curves: 2.75 selects entry 2, 3 is past the table of three entries.
    Clip clip{};
    // The sample is truncated to an index: 2.75 gives 2, the third entry, 1003. Rounding would
    // give 3, which is already outside the table, whose entries are 0 to 2; the second curve tests
    // exactly that bound and ends with its default, 88.
    float constants[] = {2.75F, 3.0F};
    clip.m_ConstantClip.dataSize = 2;
    clip.m_ConstantClip.data = constants;
    m_Muscle->m_Clip = &clip;
    dynamic_array<PPtr<Object>> references(kMemAnimation);
    for (SInt32 id : {1001, 1002, 1003})
        references.push_back(PPtr<Object>::FromInstanceID(id));
    SInt16 intIndex[] = {0, 1};
    AnimationSetClip record{};
    record.m_Clip = &m_Key;
    // Curves listed in m_PPtrIndex have their samples looked up in m_PPtrCurveMapping, so the
    // value receives an instance ID and not the sample itself.
    record.m_PPtrIndex = intIndex;
    record.m_PPtrCurveMapping = &references;
    AnimationSet set{};
    set.m_ClipCount = 1;
    set.m_ClipArray = &record;
    set.m_GravityWeightIndex = -1;
    context.animationSet = &set;

    AnimationClipPlayable* node = Root<AnimationClipPlayable>(m_Source);
    SetEvaluationContextRecursive(node, context);
    AvatarInput input{};
    AnimationPlayable::RunFrame(*node, context, input, *output);
    EXPECT_EQ(1003, output->m_Values->m_IntValues.Get()[0]);
    EXPECT_EQ(88, output->m_Values->m_IntValues.Get()[1]);

    // The node is bound to the local table and record, so its memory is released before they are
    // destroyed; the fixture destroys the node itself later.
    ReleaseResourcesRecursive(node);
    DestroyAnimationNodeOutput(output, m_Heap);
    DestroyValueArray(defaults, m_Heap);
    DestroyValueArrayConstant(table, m_Heap);
}
} // namespace AnimationPlayablesTests
