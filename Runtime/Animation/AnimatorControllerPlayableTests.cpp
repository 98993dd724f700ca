/*
 * Drives a controller node over a small hand-built controller and checks parameter status codes,
 * the mixer graph, layer weights, layer state queries, behaviour cloning, and packed or restored
 * memory. The controller is built from constants that live inside the fake itself, so the tests
 * can alter a state or a curve mapping in place and see the node react. Attaching the controller
 * gives the node its memory and graph, and frames with chosen start and end times then run the
 * state machines. Behaviour objects are replaced through a global service table that has to be put
 * back afterwards. The last test goes through an animator, which forwards triggers to the node and
 * turns status codes into warnings.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AnimatorControllerPlayableTests
{
using namespace kinovar;

enum : UInt32
{
    // The values must stay consecutive and in the order of the fake controller's type list,
    // because its constructor computes an entry's ID as kSpeed + i. IDs outside 100 to 104, such
    // as 999, serve as unknown parameters.
    kSpeed = 100,
    kCount = 101,
    kGrounded = 102,
    kJump = 103,
    kCurveDriven = 104,
};

// A controller of two layers, each with a machine of one motion set and one state without motion,
// and five parameters (float, int, bool, trigger, float driven by a curve).
class FakeController : public IAnimatorControllerSource
{
public:
    // Builds the constants bottom up. The layers, machines and pointers refer to arrays inside
    // this object, so it must stay where it was constructed for as long as a node uses it.
    FakeController()
    {
        const UInt32 types[] = {kFloatType, kIntType, kBoolType, kTriggerType, kFloatType};
        m_Table = CreateValueArrayConstant(kLastType, 5, m_Heap);
        UInt32 perType[16] = {};
        for (UInt32 i = 0; i < 5; ++i)
        {
            // A trigger is stored among the bools, so it takes its slot from the bool counter
            // while its entry keeps the trigger type. The five parameters thus get float 0, int 0,
            // bool 0, bool 1 and float 1.
            const UInt32 slot = types[i] == kTriggerType ? UInt32(kBoolType) : types[i];
            m_Table->m_ValueArray[i] = ValueConstant{kSpeed + i, 0, types[i], perType[slot]++};
        }
        // The default values are created from the table, so its entries have to be filled in
        // first.
        m_Defaults = CreateValueArray(m_Table, m_Heap);
        // Float slot 0 belongs to kSpeed. The curve-driven float is in slot 1 and gets no default
        // here.
        m_Defaults->m_FloatValues[0] = 0.5F;
        for (int m = 0; m < 2; ++m)
        {
            m_States[m] = StateConstant{};
            m_States[m].m_StateSpeed = 1.0F;
            m_StatePointers[m] = &m_States[m];
            m_Machines[m] = StateMachineConstant{};
            m_Machines[m].m_StateCount = 1;
            m_Machines[m].m_StateArray = &m_StatePointers[m];
            m_Machines[m].m_MotionSetCount = 1;
            m_MachinePointers[m] = &m_Machines[m];
            m_Layers[m] = LayerConstant{};
            // Layer m runs machine m, which lets the graph test use one index for both the layer
            // port and the machine.
            m_Layers[m].m_StateMachineIndex = UInt32(m);
            // Layer 0 keeps a stored weight of zero on purpose: a weight of one seen in the graph
            // can then come only from the node's own rule for the first layer.
            m_Layers[m].m_DefaultWeight = 0.0F;
            m_LayerPointers[m] = &m_Layers[m];
        }
        m_Layers[1].m_DefaultWeight = 0.25F;
        m_Layers[1].m_LayerBlendingMode = kLayerBlendingAdditive;
        m_Constant.m_LayerCount = 2;
        m_Constant.m_LayerArray = m_LayerPointers;
        m_Constant.m_StateMachineCount = 2;
        m_Constant.m_StateMachineArray = m_MachinePointers;
        m_Constant.m_Values = m_Table;
        m_Constant.m_DefaultValues = m_Defaults;
    }
    // Both arrays go back to the heap that made them. This body runs before the members are
    // destroyed, so the heap still exists.
    ~FakeController() override
    {
        DestroyValueArray(m_Defaults, m_Heap);
        DestroyValueArrayConstant(m_Table, m_Heap);
    }

    const ControllerConstant* GetControllerConstant() const override { return &m_Constant; }
    // Hands out the live array, not a copy, so a test can change an entry after the controller is
    // attached and so free a parameter from its curve or bind it again.
    const SInt32* GetParameterCurveMapping(UInt32& count) const override
    {
        count = 5;
        return m_Mapping;
    }
    // The states have no motion, so an empty clip table is enough.
    StateClipTable GetClipTable() const override { return StateClipTable(); }
    void GetAnimationClips(dynamic_array<AnimationClip*>&) const override {}
    const dynamic_array<SInt32>& GetBehaviourReferences() const override { return m_Behaviours; }
    const dynamic_array<StateMachineBehaviourRange>& GetBehaviourRanges() const override { return m_Ranges; }
    SInt32 GetInstanceID() const override { return 77; }

    // Declared ahead of the members that are allocated from it.
    memory::KinovarAllocator m_Heap{kMemAnimation};
    ValueArrayConstant* m_Table;
    ValueArray* m_Defaults;
    StateConstant m_States[2];
    OffsetPtr<StateConstant> m_StatePointers[2];
    StateMachineConstant m_Machines[2];
    OffsetPtr<StateMachineConstant> m_MachinePointers[2];
    LayerConstant m_Layers[2];
    OffsetPtr<LayerConstant> m_LayerPointers[2];
    ControllerConstant m_Constant{};
    // Parameter 4 alone is driven, by curve 0; -1 leaves a parameter free to be set.
    SInt32 m_Mapping[5] = {-1, -1, -1, -1, 0};
    dynamic_array<SInt32> m_Behaviours{kMemDynamicArray};
    dynamic_array<StateMachineBehaviourRange> m_Ranges{kMemDynamicArray};
};

// Owns a node without a controller, so a test can look at the state before SetController. The heap
// and the controller are members, and both outlive the node, which the destructor body destroys.
class ControllerPlayable : public ::testing::Test
{
protected:
    ControllerPlayable() : m_Node(CreateAnimationPlayable<AnimatorControllerPlayable>(m_Heap)) {}
    ~ControllerPlayable() override
    {
        ReleaseResourcesRecursive(m_Node);
        m_Node->DestroyTree(m_Heap);
    }
    // Runs one unforced frame whose time step is to - from. The update ID goes up by one per call,
    // so no two frames of a test share an ID.
    void Frame(double from, double to)
    {
        FrameData frame;
        frame.updateId = ++m_UpdateId;
        frame.lastTime = from;
        frame.time = to;
        m_Node->PrepareFrame(frame);
    }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    FakeController m_Controller;
    AnimatorControllerPlayable* m_Node;
    int m_UpdateId = 0;
};

TEST_F(ControllerPlayable, ParameterRequestsAnswerTheirStatusAndReadsOfFailuresGiveZero)
{
    // The outputs start with values other than the expected zero or false, so a failed read must
    // really write its result to pass.
    float f = -1.0F;
    EXPECT_EQ(kAnimatorParameterNoController, m_Node->SetFloat(kSpeed, 1.0F));
    EXPECT_EQ(kAnimatorParameterNoController, m_Node->GetFloat(kSpeed, f));
    EXPECT_EQ(0.0F, f);

    m_Node->SetController(&m_Controller);
    SInt32 i = -1;
    bool b = true;
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetFloat(kSpeed, f));
    EXPECT_EQ(0.5F, f) << "the controller's default";
    EXPECT_EQ(kAnimatorParameterWrongType, m_Node->GetInteger(kSpeed, i));
    EXPECT_EQ(0, i);
    EXPECT_EQ(kAnimatorParameterMissing, m_Node->SetBool(999, true));
    EXPECT_EQ(kAnimatorParameterMissing, m_Node->GetBool(999, b));
    EXPECT_FALSE(b);
    // The refusal concerns writing alone: the read that follows succeeds and still gives the
    // untouched zero of float slot 1.
    EXPECT_EQ(kAnimatorParameterDrivenByCurve, m_Node->SetFloat(kCurveDriven, 3.0F));
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetFloat(kCurveDriven, f));
    EXPECT_EQ(0.0F, f) << "a curve-driven parameter keeps its value";
    // SetTrigger and ResetTrigger ask for the trigger type strictly, while SetBool accepts both
    // kinds. The same bool storage is behind them, so GetBool can read a trigger back.
    EXPECT_EQ(kAnimatorParameterWrongType, m_Node->SetTrigger(kGrounded)) << "a bool is no trigger";
    EXPECT_EQ(kAnimatorParameterDone, m_Node->SetBool(kJump, true)) << "SetBool takes a trigger";
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetBool(kJump, b));
    EXPECT_TRUE(b);
    EXPECT_EQ(kAnimatorParameterDone, m_Node->ResetTrigger(kJump));
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetBool(kJump, b));
    EXPECT_FALSE(b);
    EXPECT_EQ(kAnimatorParameterDone, m_Node->SetInteger(kCount, 7));
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetInteger(kCount, i));
    EXPECT_EQ(7, i);
}

TEST_F(ControllerPlayable, TheGraphHasALayerMixerWithATwoPortMixerPerLayer)
{
    m_Node->SetController(&m_Controller);
    AnimationLayerMixerPlayable* layers = m_Node->GetLayerMixer();
    ASSERT_NE(nullptr, layers);
    ASSERT_EQ(2, layers->GetInputCount());
    for (UInt32 s = 0; s < 2; ++s)
    {
        AnimationMixerPlayable* mixer = m_Node->GetMotionSetMixer(s, 0);
        ASSERT_NE(nullptr, mixer);
        EXPECT_EQ(mixer, layers->GetInput(int(s)));
        // One port is for the current state and one for the next state of a transition.
        EXPECT_EQ(2, mixer->GetInputCount());
    }
    EXPECT_FALSE(m_Node->IsDirty()) << "building leaves the graph clean";
}

TEST_F(ControllerPlayable, LayerZeroWeighsOneWhateverItsStoredWeight)
{
    m_Node->SetController(&m_Controller);
    Frame(0.0, 0.1);
    AnimationLayerMixerPlayable* layers = m_Node->GetLayerMixer();
    // The stored weight stays zero after the frame; the one appears on the mixer's input and is
    // not written back to the memory.
    EXPECT_EQ(0.0F, m_Node->GetControllerMemory()->m_LayerWeights[0]);
    EXPECT_EQ(1.0F, Playable::GetInputWeight(layers, 0));
    EXPECT_EQ(0.25F, Playable::GetInputWeight(layers, 1)) << "stored weight times the machine's motion-set weight";
    EXPECT_FALSE(layers->GetLayerInfo(0).additive);
    EXPECT_TRUE(layers->GetLayerInfo(1).additive);
    EXPECT_EQ(1, m_Node->GetControllerMemory()->m_FirstEval) << "a frame with a time step ran";
    // The current state's mixer hangs under port 0 of each layer's mixer.
    EXPECT_NE(nullptr, m_Node->GetMotionSetMixer(0, 0)->GetInput(0));
}

TEST_F(ControllerPlayable, ABadLayerIndexWarnsWithTheIndex)
{
    EXPECT_FALSE(m_Node->ValidateLayerIndex(0)) << "no controller: false and silent";
    m_Node->SetController(&m_Controller);
    EXPECT_TRUE(m_Node->ValidateLayerIndex(1));
    // Capturing starts after the valid requests, so the entries come from the two bad indices, one
    // just past the last layer and one negative.
    LogCapture log;
    EXPECT_FALSE(m_Node->ValidateLayerIndex(2));
    EXPECT_FALSE(m_Node->ValidateLayerIndex(-1));
    std::vector<std::string> warnings;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == LogType_Warning)
            warnings.push_back(entry.message);
    EXPECT_EQ(std::vector<std::string>({"Invalid Layer Index '2'", "Invalid Layer Index '-1'"}), warnings);
}

// Behaviour objects by ID: 1 and 2 are script objects, 2 of a shared class, 3 is no script object.
// A layer's state queries read the state the machine's memory names and the times of that slot;
// the next state exists only during a transition and the exit state's time is its end.
TEST_F(ControllerPlayable, LayerStateQueriesReadTheStateAndTheTimesOfItsSlot)
{
    // Layer 1 is queried rather than layer 0, whose state keeps its zeros, so reading the wrong
    // layer would show up. Every field gets its own value, so swapped fields would too.
    m_Controller.m_States[1].m_StateIDs[0] = 11;
    m_Controller.m_States[1].m_StateIDs[1] = 12;
    m_Controller.m_States[1].m_StateIDs[2] = 13;
    m_Controller.m_States[1].m_InfoID = 14;
    m_Controller.m_States[1].m_StateSpeed = 2.0F;
    m_Controller.m_States[1].m_ClipOption = true;
    m_Node->SetController(&m_Controller);
    // This reference points into the node's current memory block, so nothing that replaces the
    // block may run while it is in use.
    StateMachineMemory& memory = *m_Node->GetControllerMemory()->m_StateMachineMemory[1];
    memory.m_CurrentStatePreviousTime = 0.25F;
    memory.m_CurrentStateDuration = 3.0F;
    memory.m_CurrentStateSpeedModifier = 0.5F;
    // The next state is filled in while the transition flag is still off, to show that the flag,
    // not the index, decides whether a next state is reported.
    memory.m_NextStateIndex = 0;
    memory.m_NextStatePreviousTime = 0.75F;
    memory.m_ExitStateIndex = 0;
    memory.m_ExitStateDuration = 4.0F;

    AnimatorStateRecord info{};
    ASSERT_TRUE(m_Node->GetLayerStateInfo(1, AnimatorLayerState::kCurrent, info));
    EXPECT_EQ(11, info.nameHash);
    EXPECT_EQ(12, info.pathHash);
    EXPECT_EQ(13, info.fullPathHash);
    EXPECT_EQ(14, info.tagHash);
    EXPECT_EQ(0.25F, info.normalizedTime);
    // The length is the slot's duration as stored: 3.0 comes back unchanged although the speed is
    // 2.0 and the modifier 0.5.
    EXPECT_EQ(3.0F, info.length);
    EXPECT_EQ(2.0F, info.speed);
    EXPECT_EQ(0.5F, info.speedMultiplier);
    EXPECT_EQ(1, info.loop);
    EXPECT_EQ(&m_Controller.m_States[1], m_Node->GetLayerStateConstant(1, AnimatorLayerState::kCurrent));

    EXPECT_FALSE(m_Node->IsLayerInTransition(1));
    EXPECT_FALSE(m_Node->GetLayerStateInfo(1, AnimatorLayerState::kNext, info)) << "no transition, no next state";
    memory.m_InTransition = true;
    EXPECT_TRUE(m_Node->IsLayerInTransition(1));
    ASSERT_TRUE(m_Node->GetLayerStateInfo(1, AnimatorLayerState::kNext, info));
    EXPECT_EQ(0.75F, info.normalizedTime);
    // The exit slot was given a duration but no time. The normalized time is reported as 1.0, and
    // the length is the stored 4.0.
    ASSERT_TRUE(m_Node->GetLayerStateInfo(1, AnimatorLayerState::kExit, info));
    EXPECT_EQ(1.0F, info.normalizedTime);
    EXPECT_EQ(4.0F, info.length);

    // The machine has one state, so index 5 has to be rejected before the state array is read.
    memory.m_CurrentStateIndex = 5;
    EXPECT_FALSE(m_Node->GetLayerStateInfo(1, AnimatorLayerState::kCurrent, info)) << "beyond the layer's states";
    LogCapture log;
    EXPECT_FALSE(m_Node->GetLayerStateInfo(2, AnimatorLayerState::kCurrent, info));
    ASSERT_EQ(1U, log.Entries().size());
    EXPECT_EQ("Invalid Layer Index '2'", log.Entries()[0].message);
}

// The services are plain function pointers, so their lambdas cannot capture anything. The calls
// are recorded in function-local statics instead, which last for the whole run and must be cleared
// before use.
struct FakeBehaviours
{
    static std::vector<SInt32>& Cloned()
    {
        static std::vector<SInt32> ids;
        return ids;
    }
    static std::vector<SInt32>& Destroyed()
    {
        static std::vector<SInt32> ids;
        return ids;
    }
    static StateMachineBehaviourServices Services()
    {
        StateMachineBehaviourServices services;
        // IDs from 1000 up are the clones made below, and they have to count as script objects
        // too.
        services.isScriptObject = [](SInt32 id) { return id == 1 || id == 2 || id >= 1000; };
        services.isShared = [](SInt32 id) { return id == 2; };
        services.clone = [](SInt32 id, UInt32 hideFlags) {
            Cloned().push_back(id);
            EXPECT_EQ(61U, hideFlags);
            // The result must not be zero, which would mean that the clone is no script object.
            // Behaviour 1 becomes 1001.
            return SInt32(1000 + id);
        };
        services.destroy = [](SInt32 id) { Destroyed().push_back(id); };
        return services;
    }
};

TEST_F(ControllerPlayable, SharedBehavioursAreNeitherClonedNorDestroyed)
{
    // The service table is global, so it is saved here and put back at the end. The checks in
    // between are all EXPECT, because a failing ASSERT would return early and leave the fakes in
    // place for later tests.
    const StateMachineBehaviourServices saved = GetStateMachineBehaviourServices();
    SetStateMachineBehaviourServices(FakeBehaviours::Services());
    FakeBehaviours::Cloned().clear();
    FakeBehaviours::Destroyed().clear();
    m_Controller.m_Behaviours.push_back(1);
    m_Controller.m_Behaviours.push_back(2);
    m_Controller.m_Behaviours.push_back(3);
    m_Node->SetController(&m_Controller);
    m_Node->CreateStateMachineBehaviours(nullptr);
    // Behaviour 1 is replaced by its clone, 2 stays because its class is shared, and 3 stays
    // because it is no script object. Positions are kept, which matters because the behaviour
    // ranges address this list by index.
    EXPECT_EQ(std::vector<SInt32>({1001, 2, 3}),
              std::vector<SInt32>(m_Node->GetBehaviours().begin(), m_Node->GetBehaviours().end()));
    EXPECT_EQ(std::vector<SInt32>({1}), FakeBehaviours::Cloned());
    m_Node->CreateStateMachineBehaviours(nullptr);
    EXPECT_EQ(3U, m_Node->GetBehaviours().size()) << "a second call while listed does nothing";
    m_Node->DestroyStateMachineBehaviours();
    // Destruction is limited to the clone; 2 and 3 still belong to the controller.
    EXPECT_EQ(std::vector<SInt32>({1001}), FakeBehaviours::Destroyed());
    EXPECT_FALSE(m_Node->HasBehaviours());
    SetStateMachineBehaviourServices(saved);
}

TEST_F(ControllerPlayable, AFrameThroughTheControllerWritesCurveDrivenParameters)
{
    m_Node->SetController(&m_Controller);
    // A driven parameter refuses SetFloat, so the mapping is lifted just long enough to store 3.0
    // and is set again before the frame.
    m_Controller.m_Mapping[4] = -1;
    ASSERT_EQ(kAnimatorParameterDone, m_Node->SetFloat(kCurveDriven, 3.0F));
    m_Controller.m_Mapping[4] = 0;
    Frame(0.0, 0.1);
    AnimatorEvaluationContext context;
    // Using the controller's own table as the animation set makes curve 0 the output's float 0.
    // The value travels from float slot 1 of the memory to float slot 0 of the output.
    context.values = m_Controller.m_Table;
    context.defaultValues = m_Controller.m_Defaults;
    SetEvaluationContextRecursive(m_Node, context);
    AnimationNodeOutput* output = CreateAnimationNodeOutput(m_Controller.m_Table, false, false, true, m_Heap);
    AvatarInput input{};
    AnimationPlayable::RunFrame(*m_Node, context, input, *output);
    // The default in this slot is 0.5, so 3.0 cannot be a default that was passed through.
    EXPECT_EQ(3.0F, output->m_Values->m_FloatValues[0]) << "parameter 4's value fed into float 0";
    DestroyAnimationNodeOutput(output, m_Heap);
}
TEST_F(ControllerPlayable, APackedOrRestoredMemoryKeepsItsValuesAndARestoreSkipsOneFrame)
{
    m_Node->SetController(&m_Controller);
    Frame(0.0, 0.1);
    ASSERT_EQ(kAnimatorParameterDone, m_Node->SetFloat(kSpeed, 2.0F));
    m_Node->PackMemory();
    EXPECT_NE(0U, m_Node->GetSavedMemorySize());
    float f = 0.0F;
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetFloat(kSpeed, f));
    EXPECT_EQ(2.0F, f) << "the packed block is the memory";
    // Fetches the memory anew at each call, since packing and restoring may put it in another
    // block and a kept pointer could dangle.
    auto previousTime = [&] {
        return m_Node->GetControllerMemory()->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
    };
    Frame(0.1, 0.2);
    const float packedTime = previousTime();
    EXPECT_GT(packedTime, 0.0F) << "the state machines run over the packed memory";

    // A recording of another playable's memory, restored here.
    AnimatorControllerPlayable* other = CreateAnimationPlayable<AnimatorControllerPlayable>(m_Heap);
    other->SetController(&m_Controller);
    other->SetFloat(kSpeed, 7.0F);
    // The source node is destroyed right after this, before the value is read, so the restored
    // memory must not depend on the other node's block.
    m_Node->RestoreMemory(*other->GetControllerMemory());
    ReleaseResourcesRecursive(other);
    other->DestroyTree(m_Heap);
    EXPECT_EQ(kAnimatorParameterDone, m_Node->GetFloat(kSpeed, f));
    EXPECT_EQ(7.0F, f);
    EXPECT_EQ(nullptr, m_Node->GetMotionSetMixer(0, 0)->GetInput(0)) << "the state graphs are built again";
    Frame(0.2, 0.3);
    // The other node never ran a frame, so its recorded time is zero. The time stays zero here
    // because this frame does not advance the machines; the next one does, and it also fills the
    // mixer port again.
    EXPECT_EQ(0.0F, previousTime()) << "the frame after a restore skips the state machines";
    Frame(0.3, 0.4);
    EXPECT_GT(previousTime(), 0.0F);
    EXPECT_NE(nullptr, m_Node->GetMotionSetMixer(0, 0)->GetInput(0));
}

// Triggers through an animator: forwarded to the first sender of its controller playable.
class AnimatorTriggers : public LegacyAnimationTesting::LegacyAnimationTest
{
protected:
    // The node is null if the test ended before creating it. It is freed before the base class
    // tears down its environment, and the heap member lives longer than both.
    void TearDown() override
    {
        if (m_Node != nullptr)
        {
            ReleaseResourcesRecursive(m_Node);
            m_Node->DestroyTree(m_Heap);
        }
        LegacyAnimationTest::TearDown();
    }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    FakeController m_Controller;
    AnimatorControllerPlayable* m_Node = nullptr;
};

TEST_F(AnimatorTriggers, ARefusedTriggerChangesNothingAndWarnsWithItsText)
{
    Orvex::GameObject* dancer = Make("Dancer");
    ::Animator* animator = AddComponentOf<::Animator>(*dancer);
    // Without a node attached the animator answers 64 by itself, which differs from the 8 of a
    // node without a controller.
    EXPECT_EQ(kAnimatorParameterNoControllerPlayable, animator->SetTrigger(kJump));

    m_Node = CreateAnimationPlayable<AnimatorControllerPlayable>(m_Heap);
    m_Node->SetController(&m_Controller);
    animator->SetControllerPlayable(m_Node);
    EXPECT_EQ(kAnimatorParameterDone, animator->SetTrigger(kJump));
    // The value is read from the node directly, which shows that the animator's request reached
    // it.
    bool value = false;
    m_Node->GetBool(kJump, value);
    EXPECT_TRUE(value);
    EXPECT_EQ(kAnimatorParameterDone, animator->ResetTrigger(kJump));
    m_Node->GetBool(kJump, value);
    EXPECT_FALSE(value);

    LogCapture log;
    // The request gives back a code and logs nothing. The node knows parameters by ID, so the
    // caller supplies the name for the message when it reports the code.
    const int status = animator->SetTrigger(999);
    EXPECT_EQ(kAnimatorParameterMissing, status);
    animator->ReportParameterError(status, "Wave");
    animator->ReportParameterError(kAnimatorParameterNoControllerPlayable, "Wave");
    std::vector<std::string> warnings;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings.push_back(entry.message);
    EXPECT_EQ(std::vector<std::string>({"Parameter 'Wave' does not exist."}), warnings)
        << "status 64 (no controller playable: the UI's path) has no text";
    // Detaches the node while it is still alive, since TearDown destroys it and the animator would
    // otherwise keep a dangling pointer.
    animator->SetControllerPlayable(nullptr);
}
} // namespace AnimatorControllerPlayableTests
