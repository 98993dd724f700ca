/*
 * Runs an animator controller as a node of the playable graph. SetController leads to Rebuild,
 * which creates the input, memory and workspace records and a graph of one layer mixer with a
 * motion set mixer per layer. On a frame, UpdateStateMachines steps the state machines over the
 * shared memory and sets the layer weights, PrepareEvaluation binds and prepares the nodes, and
 * Evaluate blends and writes curve parameters. Parameter accessors read and write the values in
 * that memory, which can also be packed into one block or restored from a record. State changes
 * reach script behaviours through SendStateMachineMessage, which needs
 * CreateStateMachineBehaviours to have run first.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include "Platform/Kestro/Image.h"
#include "Runtime/Animation/AnimationScriptClasses.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Kinovar/KinovarBlobs.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/CloneObject.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"

#include <algorithm>
#include <cstring>

using namespace kinovar;

namespace
{
const UInt32 kBehaviourCloneHideFlags = 61;

// An id that does not resolve, or whose object has no scripting object yet, counts as no script
// object. Such ids are neither cloned nor destroyed by the node.
bool IsScriptObject(SInt32 id)
{
    const Object* object = Object::IDToPointer(id);
    return object != nullptr && object->GetCachedScriptingObject() != nullptr;
}

// A missing object or script cache reads as not shared. The callers therefore test isScriptObject
// first, so that only a live script can be taken for one that needs its own clone.
bool ScriptIsShared(SInt32 id)
{
    const MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
    return script != nullptr && script->GetScriptCache() != nullptr && script->GetScriptCache()->sharedBetweenAnimators;
}

// Returns the clone's instance id, or 0 when the source is missing, the copy fails or the copy has
// no scripting object. The caller stores the 0 as well, to keep its list aligned with the
// references.
SInt32 CloneBehaviour(SInt32 id, UInt32 hideFlags)
{
    Object* source = Object::IDToPointer(id);
    Object* clone = source != nullptr ? InstantiateObject(*source) : nullptr;
    if (clone == nullptr)
        return 0;
    clone->SetHideFlags(hideFlags);
    return clone->GetCachedScriptingObject() != nullptr ? clone->GetInstanceID() : 0;
}

// Does nothing when the id no longer resolves or when no scene services are installed.
void DestroyBehaviour(SInt32 id)
{
    IPlayerSceneServices* services = GetIPlayerSceneServices();
    if (Object* object = Object::IDToPointer(id); object != nullptr && services != nullptr)
        services->DestroyObjectChecked(object);
}

// The table is a function-local static, so it is built with the default functions on first use and
// does not depend on the initialization order of other globals.
StateMachineBehaviourServices& Services()
{
    static StateMachineBehaviourServices services{&IsScriptObject, &ScriptIsShared, &CloneBehaviour, &DestroyBehaviour};
    return services;
}

// The seven messages: bit, method name, arguments before the optional node argument.
struct MessageEntry
{
    // A single bit. FireStateBehaviours tests it in a mask, while SendStateMachineMessage compares
    // it as a whole value, so one call to the latter delivers one message.
    int id;
    const char* method;
    int arguments;
};
// The position in this table is the offset of the message's script slot, both when registering and
// when sending. Reordering rows is harmless only if both sides keep reading this table, and a new
// row also needs the loops that count to 7 changed.
const MessageEntry kMessages[] = {
    {1, "OnStateEnter", 3}, {2, "OnStateExit", 3},          {4, "OnStateUpdate", 3},       {8, "OnStateMove", 3},
    {16, "OnStateIK", 3},   {32, "OnStateMachineEnter", 2}, {64, "OnStateMachineExit", 2},
};

const ValueArrayConstant* ParameterTable(const ControllerConstant* constant)
{
    return constant != nullptr ? constant->m_Values.Get() : nullptr;
}
} // namespace

const StateMachineBehaviourServices& GetStateMachineBehaviourServices()
{
    return Services();
}

// Replaces the four functions together. Behaviours are cloned and destroyed through whichever
// table is set at that moment, so a change between the two sends existing clones to the new
// destroy function.
void SetStateMachineBehaviourServices(const StateMachineBehaviourServices& services)
{
    Services() = services;
}

namespace StateMachineMessageSignatures
{
// The method takes exactly parameters of these classes, in order (a missing class fits nothing).
bool TakesExactly(ScriptingMethodPtr method, std::initializer_list<ScriptingClassPtr> classes)
{
    int index = 0;
    for (ScriptingClassPtr expected : classes)
    {
        ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method, index++));
        if (expected == nullptr || parameter != expected)
            return false;
    }
    return true;
}

// The state messages take (Animator, AnimatorStateInfo, int) and optionally the controller
// playable; a method of another parameter count is taken as it is.
ScriptingMethodPtr CheckStateMessage(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    const AnimationScriptClasses& classes = GetAnimationScriptClasses();
    ScriptingClassPtr animator = classes.animator;
    ScriptingClassPtr stateInfo = classes.animatorStateInfo;
    ScriptingClassPtr integer = Kestro::FindCoreClass("System", "Int32");
    switch (ScriptingMethodGetParamCount(method))
    {
        case 4:
            return TakesExactly(method, {animator, stateInfo, integer, classes.animatorControllerPlayable}) ? method
                                                                                                            : nullptr;
        case 3: return TakesExactly(method, {animator, stateInfo, integer}) ? method : nullptr;
        default: return method;
    }
}

// The state-machine messages take (Animator, int) and optionally the controller playable.
ScriptingMethodPtr CheckStateMachineMessage(ScriptingMethodPtr method, ScriptingClassPtr, Object*)
{
    const AnimationScriptClasses& classes = GetAnimationScriptClasses();
    ScriptingClassPtr animator = classes.animator;
    ScriptingClassPtr integer = Kestro::FindCoreClass("System", "Int32");
    switch (ScriptingMethodGetParamCount(method))
    {
        case 3: return TakesExactly(method, {animator, integer, classes.animatorControllerPlayable}) ? method : nullptr;
        case 2: return TakesExactly(method, {animator, integer}) ? method : nullptr;
        default: return method;
    }
}
} // namespace StateMachineMessageSignatures

// Ties each row of kMessages to a script slot and a signature check. Row 5, OnStateMachineEnter,
// has 2 arguments, so it gets slot kScriptMessageFirstModuleSlot + 5 with
// CheckStateMachineMessage. SendStateMachineMessage computes the same slot to find the method.
void RegisterStateMachineBehaviourMessages()
{
    using namespace StateMachineMessageSignatures;
    for (int k = 0; k < 7; ++k)
        RegisterScriptMessageChecker(kScriptMessageFirstModuleSlot + k,
                                     kMessages[k].arguments == 3 ? &CheckStateMessage : &CheckStateMachineMessage,
                                     kMessages[k].method);
}

void UnregisterStateMachineBehaviourMessages()
{
    for (int k = 0; k < 7; ++k)
        RegisterScriptMessageChecker(kScriptMessageFirstModuleSlot + k, nullptr, nullptr);
}

AnimatorControllerPlayable::AnimatorControllerPlayable() = default;

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    FreeRuntime();
    FreeMotionSetMixers();
}

// The node borrows the controller and does not delete it. Setting the same pointer again is a
// no-op; a source whose constant has changed behind the same pointer is noticed later, in
// UpdateStateMachines and ReleaseMemory.
void AnimatorControllerPlayable::SetController(IAnimatorControllerSource* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebuild();
}

// The saved size doubles as the mark of which form the memory has: 0 means separately created
// records, anything else a single packed block. It must change together with m_Memory, or the
// wrong way of freeing is chosen here.
void AnimatorControllerPlayable::FreeMemory()
{
    // A packed memory is one block.
    if (m_SavedMemorySize != 0)
        m_Allocator.Deallocate(m_Memory);
    else
        DestroyControllerMemory(m_Memory, m_Allocator);
    m_Memory = nullptr;
    m_SavedMemorySize = 0;
}

// Also drops the restored mark, so memory created afterwards is evaluated normally instead of
// being taken for a restored frame.
void AnimatorControllerPlayable::FreeRuntime()
{
    DestroyControllerInput(m_Input, m_Allocator);
    FreeMemory();
    DestroyControllerWorkspace(m_Workspace, m_Allocator);
    m_Input = nullptr;
    m_Workspace = nullptr;
    m_MemoryRestored = false;
}

// The state playables are placed into allocator blocks with placement new, so the destructor is
// called by hand before the block is returned. The inner mixer arrays are freed before the outer
// array that holds them; the mixers themselves belong to the graph and are not freed here.
void AnimatorControllerPlayable::FreeMotionSetMixers()
{
    for (AnimatorStatePlayables* playables : m_StatePlayables)
        if (playables != nullptr)
        {
            playables->~AnimatorStatePlayables();
            m_Allocator.Deallocate(playables);
        }
    m_StatePlayables.clear();
    for (UInt32 s = 0; s < m_StateMachineCount && m_MotionSetMixers != nullptr; ++s)
        m_Allocator.Deallocate(m_MotionSetMixers[s]);
    m_Allocator.Deallocate(m_MotionSetMixers);
    m_Allocator.Deallocate(m_MotionSetMixerCounts);
    m_MotionSetMixers = nullptr;
    m_MotionSetMixerCounts = nullptr;
    m_StateMachineCount = 0;
}

// Starts over from the controller's present constant, so parameter values and state positions are
// lost. With no controller it only tears down: the constant becomes null and BuildGraph returns
// after clearing the inputs.
void AnimatorControllerPlayable::Rebuild()
{
    FreeRuntime();
    // The graph goes before the mixer arrays that point into it.
    for (int port = GetInputCount() - 1; port >= 0; --port)
        DestroyPortTree(this, port, m_Allocator);
    FreeMotionSetMixers();
    m_Constant = m_Controller != nullptr ? m_Controller->GetControllerConstant() : nullptr;
    if (m_Constant != nullptr)
    {
        m_Input = CreateControllerInput(*m_Constant, m_Allocator);
        m_Memory = CreateControllerMemory(*m_Constant, m_Allocator);
        m_Workspace = CreateControllerWorkspace(*m_Constant, m_Allocator);
        // The memory just created is not packed, which FreeMemory and PackMemory read from this
        // zero.
        m_SavedMemorySize = 0;
    }
    BuildGraph();
}

void AnimatorControllerPlayable::BuildGraph()
{
    for (int port = GetInputCount() - 1; port >= 0; --port)
        DestroyPortTree(this, port, m_Allocator);
    if (m_Constant == nullptr)
        return;
    AnimationLayerMixerPlayable* layers = CreateAnimationPlayable<AnimationLayerMixerPlayable>(m_Allocator);
    if (layers == nullptr)
        return;
    // Port 0 is passed when an input already exists, and -1 when there is none. GetLayerMixer,
    // Evaluate and UpdateStateMachines all look for the layer mixer at input 0.
    ConnectQuiet(layers, this, -1, GetInputCount() == 0 ? -1 : 0);

    const UInt32 machineCount = m_Constant->m_StateMachineCount;
    // The arrays are made once and kept if the graph is built again over them. They are indexed
    // first by state machine and then by motion set, and each inner array has the length stored in
    // m_MotionSetMixerCounts.
    if (m_MotionSetMixers == nullptr && machineCount != 0)
    {
        m_MotionSetMixers = static_cast<AnimationMixerPlayable***>(
            m_Allocator.Allocate(UInt32(sizeof(AnimationMixerPlayable**)) * machineCount, alignof(void*)));
        m_MotionSetMixerCounts =
            static_cast<UInt32*>(m_Allocator.Allocate(UInt32(sizeof(UInt32)) * machineCount, alignof(UInt32)));
        if (m_MotionSetMixers == nullptr || m_MotionSetMixerCounts == nullptr)
            return;
        // Set only after both outer arrays exist. If either allocation fails the count stays 0,
        // and the loops that walk the machines do nothing.
        m_StateMachineCount = machineCount;
        for (UInt32 s = 0; s < machineCount; ++s)
        {
            const StateMachineConstant* machine = m_Constant->m_StateMachineArray.Get()[s].Get();
            const UInt32 sets = machine != nullptr ? machine->m_MotionSetCount : 0;
            m_MotionSetMixerCounts[s] = sets;
            m_MotionSetMixers[s] = sets != 0 ? static_cast<AnimationMixerPlayable**>(m_Allocator.Allocate(
                                                   UInt32(sizeof(AnimationMixerPlayable*)) * sets, alignof(void*)))
                                             : nullptr;
            // Cleared because not each motion set is sure to get a mixer below, and
            // GetMotionSetMixer hands out whatever is stored here.
            for (UInt32 u = 0; u < sets && m_MotionSetMixers[s] != nullptr; ++u)
                m_MotionSetMixers[s][u] = nullptr;
        }
    }
    for (UInt32 s = 0; s < m_StateMachineCount; ++s)
    {
        for (UInt32 l = 0; l < m_Constant->m_LayerCount; ++l)
        {
            const LayerConstant* layer = m_Constant->m_LayerArray.Get()[l].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != s)
                continue;
            AnimationMixerPlayable* mixer = CreateAnimationPlayable<AnimationMixerPlayable>(m_Allocator);
            if (mixer == nullptr)
                continue;
            ConnectQuiet(mixer, layers, -1, -1);
            // Gives the mixer two empty inputs up front. Ports 0 and 1 are the ones RestoreMemory
            // clears when the state graphs have to be built again.
            mixer->SetInput(nullptr, -1);
            mixer->SetInput(nullptr, -1);
            mixer->ClearDirty();
            // Files the mixer under its machine and motion set. This is how the state playables,
            // which receive the inner array, and GetMotionSetMixer reach the mixer of a layer.
            if (layer->m_StateMachineMotionSetIndex < m_MotionSetMixerCounts[s] && m_MotionSetMixers[s] != nullptr)
                m_MotionSetMixers[s][layer->m_StateMachineMotionSetIndex] = mixer;
        }
    }
    layers->ClearDirty();

    // The playables of each machine's states, over the controller's clips.
    m_ClipTable = m_Controller != nullptr ? m_Controller->GetClipTable() : StateClipTable();
    // A flat list of the muscle clips in clip table order, so a clip index means the same clip in
    // both. EvaluateStateMachines passes a pointer to this storage to the machines.
    m_TreeClips.clear();
    for (UInt32 c = 0; c < m_ClipTable.count; ++c)
        m_TreeClips.push_back(m_ClipTable.clips[c].muscleClip);
    RebuildStatePlayables();
}

// The state playables are constructed over the records inside m_Memory, so this has to follow each
// replacement of that memory, as PackMemory and RestoreMemory do.
void AnimatorControllerPlayable::RebuildStatePlayables()
{
    for (AnimatorStatePlayables* playables : m_StatePlayables)
        if (playables != nullptr)
        {
            playables->~AnimatorStatePlayables();
            m_Allocator.Deallocate(playables);
        }
    m_StatePlayables.clear();
    for (UInt32 s = 0; s < m_StateMachineCount && m_Memory != nullptr && m_Constant != nullptr; ++s)
    {
        const StateMachineConstant* machine = m_Constant->m_StateMachineArray.Get()[s].Get();
        StateMachineMemory* memory =
            s < m_Memory->m_StateMachineCount ? m_Memory->m_StateMachineMemory.Get()[s].Get() : nullptr;
        AnimatorStatePlayables* playables = nullptr;
        if (machine != nullptr && memory != nullptr)
        {
            void* block = m_Allocator.Allocate(UInt32(sizeof(AnimatorStatePlayables)), alignof(AnimatorStatePlayables));
            if (block != nullptr)
                playables = new (block) AnimatorStatePlayables(*machine, *memory, m_MotionSetMixers[s],
                                                               m_MotionSetMixerCounts[s], m_ClipTable, m_Allocator);
        }
        // A null entry is stored for a machine without constant, memory or block, so that index s
        // in this list stays the index of the state machine.
        m_StatePlayables.push_back(playables);
    }
}

// Gives null when input 0 is empty or holds another kind of node; the callers here test for that.
AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    return dynamic_cast<AnimationLayerMixerPlayable*>(GetAnimationInput(0));
}

AnimationMixerPlayable* AnimatorControllerPlayable::GetMotionSetMixer(UInt32 stateMachine, UInt32 motionSet) const
{
    if (stateMachine >= m_StateMachineCount || motionSet >= m_MotionSetMixerCounts[stateMachine] ||
        m_MotionSetMixers[stateMachine] == nullptr)
        return nullptr;
    return m_MotionSetMixers[stateMachine][motionSet];
}

// The step of one frame. The force flag evaluates the machines even when the memory has just been
// restored.
void AnimatorControllerPlayable::UpdateStateMachines(const FrameData& frame, bool force)
{
    if (m_Controller == nullptr || GetInput(0) == nullptr || m_Memory == nullptr)
        return;
    // The source may have produced a new constant since the last frame. The old records are laid
    // out for the old constant, so they are rebuilt before they are used.
    if (m_Controller->GetControllerConstant() != m_Constant)
        Rebuild();
    // Tested a second time because Rebuild can leave no memory, for instance when the controller
    // now returns a null constant.
    if (m_Memory == nullptr)
        return;
    if (!force && m_MemoryRestored)
    {
        // The restored memory is already this frame's state.
        m_MemoryRestored = false;
        return;
    }
    const float deltaTime = float(frame.time - frame.lastTime);
    // The first evaluation starts with the first frame on which time moves. A frame from 2.0 to
    // 2.0 leaves the value at 0, and a following one from 2.0 to 2.25 gives a delta of 0.25 and
    // sets it to 1, which turns on the enter messages.
    if (m_Memory->m_FirstEval == 0 && deltaTime != 0.0F)
        m_Memory->m_FirstEval = 1;
    EvaluateStateMachines(deltaTime);
}

// Steps each state machine once, then resets consumed triggers and sets the layer weights. A
// machine shared by several layers is still evaluated once, with one weight per motion set.
void AnimatorControllerPlayable::EvaluateStateMachines(float deltaTime)
{
    if (m_Constant == nullptr || m_Memory == nullptr || m_Workspace == nullptr || m_Input == nullptr)
        return;
    // The flags collect the consumed triggers of this one evaluation, so those of the last one are
    // cleared first.
    if (m_Workspace->m_ConsumedFlags != nullptr)
        std::memset(m_Workspace->m_ConsumedFlags, 0, m_Workspace->m_ConsumedFlagCount);

    for (UInt32 s = 0; s < m_Constant->m_StateMachineCount; ++s)
    {
        const StateMachineConstant* machine = m_Constant->m_StateMachineArray.Get()[s].Get();
        if (machine == nullptr || s >= m_Memory->m_StateMachineCount || s >= m_Workspace->m_StateMachineCount)
            continue;
        StateMachineMemory* memory = m_Memory->m_StateMachineMemory.Get()[s].Get();
        // One scratch array serves the machines in turn. The pointer placed in the input therefore
        // describes this machine only until the next one fills the array again.
        float* weights = m_Workspace->m_MotionSetWeights;
        SInt32 owner = -1;
        for (UInt32 u = 0; u < machine->m_MotionSetCount && u < m_Workspace->m_MotionSetWeightCount; ++u)
            weights[u] = 0.0F;
        for (UInt32 l = 0; l < m_Constant->m_LayerCount; ++l)
        {
            const LayerConstant* layer = m_Constant->m_LayerArray.Get()[l].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != s)
                continue;
            const UInt32 u = layer->m_StateMachineMotionSetIndex;
            if (u >= m_Workspace->m_MotionSetWeightCount)
                continue;
            // Motion set 0 has full weight, and the first layer using it owns the machine. Other
            // sets count towards timing only if their layer asks for it. With layer 0 on set 0 and
            // layer 3 on set 1 at weight 0.5, the weights are {1, 0.5} if layer 3 affects timing,
            // and {1, 0} if not.
            if (u == 0)
            {
                weights[0] = 1.0F;
                if (owner < 0)
                    owner = SInt32(l);
            }
            else
                weights[u] = layer->m_SyncedLayerAffectsTiming ? m_Memory->m_LayerWeights.Get()[l] : 0.0F;
        }
        // The owner's index selects the input record and is the layer reported with it. A machine
        // without an owning layer falls back to layer 0.
        const UInt32 layerIndex = owner >= 0 ? UInt32(owner) : 0;
        if (layerIndex >= m_Input->m_LayerCount || memory == nullptr)
            continue;
        StateMachineInput& input = m_Input->m_StateMachineInput[layerIndex];
        input.m_DeltaTime = deltaTime;
        input.m_Speed = m_Input->m_Speed;
        // The machines share one set of parameter values, so they read the same parameters the
        // accessors write.
        input.m_Values = m_Memory->m_Values.Get();
        input.m_MotionSetWeights = weights;
        input.m_ClipTable.m_ClipCount = UInt32(m_TreeClips.size());
        input.m_ClipTable.m_Clips = m_TreeClips.data();
        input.m_Playables = s < m_StatePlayables.size() ? m_StatePlayables[s] : nullptr;
        // Enter messages are asked for only while m_FirstEval is exactly 1.
        input.m_EnterMessages = m_Memory->m_FirstEval == 1 ? 1 : 0;
        input.m_MessageSender = this;
        input.m_LayerIndex = layerIndex;
        StateMachineOutput* output = m_Workspace->m_StateMachineOutput[s];
        // The playables get the same input and output records as the evaluation that follows, so
        // they must be set before it runs.
        if (input.m_Playables != nullptr)
            m_StatePlayables[s]->SetEvaluation(&input, output);
        EvaluateStateMachine(*machine, input, *output, *memory, *m_Workspace->m_StateMachineWorkspace[s]);
        // Evaluation can send messages through this node, and a script may destroy it in reply.
        // Nothing of the node may be touched after that, so the function leaves at once.
        if (IsSenderGone(input))
            return;
    }

    // Triggers the transitions consumed go back to false.
    if (ValueArray* values = m_Memory->m_Values.Get(); values != nullptr && m_Workspace->m_ConsumedFlags != nullptr)
        for (UInt32 b = 0; b < values->m_BoolCount && b < m_Workspace->m_ConsumedFlagCount; ++b)
            if (m_Workspace->m_ConsumedFlags[b] != 0)
                values->m_BoolValues.Get()[b] = false;

    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    if (layers == nullptr)
        return;
    for (UInt32 l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const LayerConstant* layer = m_Constant->m_LayerArray.Get()[l].Get();
        if (layer == nullptr)
            continue;
        // Layer 0 has full weight whatever its stored weight is. Another layer multiplies its
        // stored weight by the automatic weight of its motion set, so 0.5 and 0.8 give 0.4; it
        // gets 0 when the machine memory or the motion set is missing.
        float weight = 1.0F;
        if (l != 0)
        {
            float setWeight = 0.0F;
            if (layer->m_StateMachineIndex < m_Memory->m_StateMachineCount)
            {
                const StateMachineMemory* memory =
                    m_Memory->m_StateMachineMemory.Get()[layer->m_StateMachineIndex].Get();
                if (memory != nullptr && layer->m_StateMachineMotionSetIndex < memory->m_MotionSetCount)
                    setWeight = memory->m_MotionSetAutoWeightArray.Get()[layer->m_StateMachineMotionSetIndex];
            }
            weight = m_Memory->m_LayerWeights.Get()[l] * setWeight;
        }
        Playable::SetInputWeight(layers, int(l), weight);
        if (int(l) < layers->GetLayerInfoCount())
            layers->GetLayerInfo(int(l)).additive = layer->m_LayerBlendingMode == kLayerBlendingAdditive;
    }
}

// Binds the context through the whole subtree before preparing the nodes, since nodes made in
// UpdateStateMachines have not been bound yet. Each input of the layer mixer is then prepared with
// the output belonging to its own layer.
void AnimatorControllerPlayable::PrepareEvaluation(const AnimatorEvaluationContext& context,
                                                   const AnimationNodeOutput* source)
{
    if (m_Controller == nullptr)
        return;
    m_Dirty = false;
    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    if (layers == nullptr)
        return;
    layers->ClearDirty();
    // Nodes the state machines made since the last frame are bound first.
    SetEvaluationContextRecursive(layers, context);
    for (int i = 0; i < layers->GetInputCount(); ++i)
        if (AnimationPlayable* node = layers->GetAnimationInput(i))
            node->PrepareEvaluation(context, layers->GetLayerOutput(i));
}

// The layers write their result first, so the parameter values copied afterwards replace what the
// blend left in the same float slots.
void AnimatorControllerPlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                                          AnimationNodeOutput& output)
{
    if (AnimationPlayable* layers = GetAnimationInput(0))
        layers->Evaluate(context, input, output);
    if (m_Controller == nullptr || m_Memory == nullptr || output.m_Values == nullptr)
        return;
    // Parameters driven by curves show in the values the curves feed.
    UInt32 count = 0;
    const SInt32* mapping = m_Controller->GetParameterCurveMapping(count);
    const ValueArrayConstant* table = ParameterTable(m_Constant);
    const ValueArray* values = m_Memory->m_Values.Get();
    if (mapping == nullptr || table == nullptr || values == nullptr)
        return;
    // The mapping gives, per parameter, the float slot of the output, with a negative number for
    // none. With {-1, 4}, parameter 0 is skipped and the value of parameter 1 goes to output float
    // 4. Entries that are not floats, or whose indices are out of range, are skipped as well.
    for (UInt32 p = 0; p < count && p < table->m_ValueArraySize; ++p)
    {
        const SInt32 target = mapping[p];
        const ValueConstant& entry = table->m_ValueArray.Get()[p];
        if (target < 0 || UInt32(target) >= output.m_Values->m_FloatCount || entry.m_Type != kFloatType ||
            entry.m_Index >= values->m_FloatCount)
            continue;
        output.m_Values->m_FloatValues.Get()[target] = values->m_FloatValues.Get()[entry.m_Index];
        // Marks the slot as written, so that readers of the mask see a value there even if no clip
        // animated it.
        if (output.m_ValueMask != nullptr && UInt32(target) < output.m_ValueMask->m_FloatCount)
            output.m_ValueMask->m_FloatValues.Get()[target] = 1;
    }
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Controller != nullptr && m_Memory != nullptr)
        m_Controller->GetAnimationClips(clips);
}

// The node adds itself before whatever the base class collects.
void AnimatorControllerPlayable::CollectStateMachineSenders(dynamic_array<IStateMachineBehaviourSender*>& senders)
{
    senders.push_back(this);
    AnimationPlayable::CollectStateMachineSenders(senders);
}

// Fills m_Behaviours once; it does nothing while the list still has entries. A script that is not
// shared is cloned so that this animator has its own state, while shared scripts and other ids are
// used as they are.
void AnimatorControllerPlayable::CreateStateMachineBehaviours(Object* animator)
{
    if (m_Controller == nullptr || m_Constant == nullptr || !m_Behaviours.empty())
        return;
    const dynamic_array<SInt32>& references = m_Controller->GetBehaviourReferences();
    m_Behaviours.reserve(references.size());
    m_Animator = animator;
    const StateMachineBehaviourServices& services = Services();
    // One entry is added per reference, even if cloning gave 0. The controller's behaviour ranges
    // index this list by position, so leaving one out would shift the behaviours of later ranges.
    for (SInt32 id : references)
    {
        if (services.isScriptObject(id) && !services.isShared(id))
            m_Behaviours.push_back(services.clone(id, kBehaviourCloneHideFlags));
        else
            m_Behaviours.push_back(id);
    }
    AnimationPlayable::CreateStateMachineBehaviours(animator);
}

// Applies the same test as creation, so clones are destroyed and shared scripts are left alone.
// Clearing the list lets CreateStateMachineBehaviours fill it again.
void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    const StateMachineBehaviourServices& services = Services();
    for (SInt32 id : m_Behaviours)
        if (services.isScriptObject(id) && !services.isShared(id))
            services.destroy(id);
    m_Behaviours.clear();
    AnimationPlayable::DestroyStateMachineBehaviours();
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    if (m_Controller != nullptr && m_Controller->GetControllerConstant() != m_Constant)
        Rebuild();
    AnimationPlayable::ReleaseMemory();
}

// Lets go of the controller when a context was set. Rebuild then runs with no controller, which
// frees the records and the graph before the base class releases the rest.
void AnimatorControllerPlayable::ReleaseResources()
{
    if (m_ContextSet && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        Rebuild();
    }
    m_ContextSet = false;
    Playable::ReleaseResources();
}

void AnimatorControllerPlayable::Destroy(memory::Allocator& allocator)
{
    FreeMotionSetMixers();
    AnimationPlayable::Destroy(allocator);
}

// ---------------------------------------------------------------------------------------------
// Parameters

int AnimatorControllerPlayable::FindParameter(UInt32 id, const ValueConstant*& entry) const
{
    if (m_Memory == nullptr || m_Memory->m_Values.IsNull())
        return kAnimatorParameterNoController;
    const ValueArrayConstant* table = ParameterTable(m_Constant);
    const SInt32 index = FindValueIndex(table, id);
    if (index < 0)
        return kAnimatorParameterMissing;
    entry = &table->m_ValueArray.Get()[index];
    return kAnimatorParameterDone;
}

// Adds one rule to FindParameter: a parameter driven by a curve cannot be set from outside. The
// getters call FindParameter directly, so such a parameter can still be read.
int AnimatorControllerPlayable::CheckWritable(UInt32 id, const ValueConstant*& entry) const
{
    const int status = FindParameter(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    UInt32 count = 0;
    const SInt32* mapping = m_Controller != nullptr ? m_Controller->GetParameterCurveMapping(count) : nullptr;
    // The mapping is ordered like the parameter table, so the entry's distance from the start of
    // the table is its index. With a mapping of {-1, 4}, parameter 0 is writable and parameter 1
    // is reported as driven by a curve.
    const UInt32 index = UInt32(entry - ParameterTable(m_Constant)->m_ValueArray.Get());
    if (mapping != nullptr && index < count && mapping[index] != -1)
        return kAnimatorParameterDrivenByCurve;
    return kAnimatorParameterDone;
}

// The result is set to 0 before the lookup, so it is defined on failure too. The entry's index
// counts within the float values alone, not within the whole parameter table.
int AnimatorControllerPlayable::GetFloat(UInt32 id, float& value) const
{
    value = 0.0F;
    const ValueConstant* entry = nullptr;
    const int status = FindParameter(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    const ValueArray& values = *m_Memory->m_Values;
    if (entry->m_Type != kFloatType || entry->m_Index >= values.m_FloatCount)
        return kAnimatorParameterWrongType;
    value = values.m_FloatValues.Get()[entry->m_Index];
    return kAnimatorParameterDone;
}

// There is no conversion between types: a parameter of another type gives the wrong type status
// and its value stays unchanged.
int AnimatorControllerPlayable::SetFloat(UInt32 id, float value)
{
    const ValueConstant* entry = nullptr;
    const int status = CheckWritable(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    ValueArray& values = *m_Memory->m_Values;
    if (entry->m_Type != kFloatType || entry->m_Index >= values.m_FloatCount)
        return kAnimatorParameterWrongType;
    values.m_FloatValues.Get()[entry->m_Index] = value;
    return kAnimatorParameterDone;
}

int AnimatorControllerPlayable::GetInteger(UInt32 id, SInt32& value) const
{
    value = 0;
    const ValueConstant* entry = nullptr;
    const int status = FindParameter(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    const ValueArray& values = *m_Memory->m_Values;
    if (entry->m_Type != kIntType || entry->m_Index >= values.m_IntCount)
        return kAnimatorParameterWrongType;
    value = values.m_IntValues.Get()[entry->m_Index];
    return kAnimatorParameterDone;
}

int AnimatorControllerPlayable::SetInteger(UInt32 id, SInt32 value)
{
    const ValueConstant* entry = nullptr;
    const int status = CheckWritable(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    ValueArray& values = *m_Memory->m_Values;
    if (entry->m_Type != kIntType || entry->m_Index >= values.m_IntCount)
        return kAnimatorParameterWrongType;
    values.m_IntValues.Get()[entry->m_Index] = value;
    return kAnimatorParameterDone;
}

// Triggers are stored among the bool values, so they can be read here like a bool.
int AnimatorControllerPlayable::GetBool(UInt32 id, bool& value) const
{
    value = false;
    const ValueConstant* entry = nullptr;
    const int status = FindParameter(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    const ValueArray& values = *m_Memory->m_Values;
    if ((entry->m_Type != kBoolType && entry->m_Type != kTriggerType) || entry->m_Index >= values.m_BoolCount)
        return kAnimatorParameterWrongType;
    value = values.m_BoolValues.Get()[entry->m_Index];
    return kAnimatorParameterDone;
}

int AnimatorControllerPlayable::SetBool(UInt32 id, bool value)
{
    return SetBoolOfType(id, value, false);
}

// Bools and triggers share storage, so the flag decides which types are accepted. With triggerOnly
// a plain bool parameter is refused; without it, as in SetBool, both types are accepted.
int AnimatorControllerPlayable::SetBoolOfType(UInt32 id, bool value, bool triggerOnly)
{
    const ValueConstant* entry = nullptr;
    const int status = CheckWritable(id, entry);
    if (status != kAnimatorParameterDone)
        return status;
    ValueArray& values = *m_Memory->m_Values;
    const bool accepted =
        triggerOnly ? entry->m_Type == kTriggerType : (entry->m_Type == kBoolType || entry->m_Type == kTriggerType);
    if (!accepted || entry->m_Index >= values.m_BoolCount)
        return kAnimatorParameterWrongType;
    values.m_BoolValues.Get()[entry->m_Index] = value;
    return kAnimatorParameterDone;
}

// ---------------------------------------------------------------------------------------------
// Recorded memory

namespace
{
// A target whose blobs carry 8-byte offsets: the records' own memory layout.
const int kInMemoryTarget = 24;

void WriteMemoryBlob(const ControllerMemory& memory, dynamic_array<UInt8>& bytes)
{
    BlobWriteTransfer writer(bytes, 0, kInMemoryTarget);
    WriteControllerMemoryBlob(writer, memory);
}
} // namespace

// Turns the memory into one contiguous block by writing it as a blob and copying that. It does
// nothing if the memory is already packed.
void AnimatorControllerPlayable::PackMemory()
{
    if (m_Memory == nullptr || m_SavedMemorySize != 0)
        return;
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteMemoryBlob(*m_Memory, bytes);
    auto* packed = static_cast<ControllerMemory*>(CopyBlob(bytes, m_Allocator));
    // The old memory is still in place here, so a failed copy leaves the node working as before.
    if (packed == nullptr)
        return;
    DestroyControllerMemory(m_Memory, m_Allocator);
    m_Memory = packed;
    m_SavedMemorySize = UInt32(bytes.size());
    // The packed block has new addresses, so the state playables must be built over it before the
    // next evaluation.
    RebuildStatePlayables();
}

// Takes a copy of the given memory, which stays with the caller. The next unforced
// UpdateStateMachines is skipped once, so the restored state is shown without being advanced.
void AnimatorControllerPlayable::RestoreMemory(const ControllerMemory& memory)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteMemoryBlob(memory, bytes);
    if (bytes.empty())
        return;
    // A packed block that is large enough is overwritten in place and keeps its recorded size: 400
    // bytes fit into a block of 512. Unpacked memory has size 0, so it is replaced by a new block
    // instead.
    if (m_Memory != nullptr && m_SavedMemorySize >= bytes.size())
        std::memcpy(static_cast<void*>(m_Memory), bytes.data(), bytes.size());
    else
    {
        auto* block = static_cast<ControllerMemory*>(CopyBlob(bytes, m_Allocator));
        if (block == nullptr)
            return;
        // Runs before the size is changed, because FreeMemory needs the old size to know which
        // form it is freeing.
        FreeMemory();
        m_Memory = block;
        m_SavedMemorySize = UInt32(bytes.size());
    }
    m_MemoryRestored = true;
    RebuildStatePlayables();
    // The state graphs are built again from the restored memory.
    for (UInt32 s = 0; s < m_StateMachineCount; ++s)
        for (UInt32 u = 0; u < m_MotionSetMixerCounts[s]; ++u)
            if (AnimationMixerPlayable* mixer = GetMotionSetMixer(s, u))
            {
                DestroyPortTree(mixer, 1, m_Allocator);
                DestroyPortTree(mixer, 0, m_Allocator);
            }
}

// ---------------------------------------------------------------------------------------------
// Layers

int AnimatorControllerPlayable::GetLayerCount() const
{
    return m_Constant != nullptr ? int(m_Constant->m_LayerCount) : 0;
}

// A node that is not valid fails silently, while an index out of range also logs a warning against
// the controller. With 2 layers, 0 and 1 pass, and -1 and 2 are refused; without a constant there
// are no layers, so no index passes.
bool AnimatorControllerPlayable::ValidateLayerIndex(int index) const
{
    if (!IsValid())
        return false;
    if (index >= 0 && index < GetLayerCount())
        return true;
    ORVEX_LOG_ENTRY(FormatString("Invalid Layer Index '%d'", index), kScriptingWarning,
                    m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

namespace
{
// The layer's state machine constant and memory, or false.
bool LayerMachine(const ControllerConstant& constant, const ControllerMemory& memory, int layer,
                  const StateMachineConstant*& machine, const StateMachineMemory*& machineMemory)
{
    const LayerConstant* layerConstant = constant.m_LayerArray[layer].Get();
    if (layerConstant == nullptr)
        return false;
    const UInt32 index = layerConstant->m_StateMachineIndex;
    if (index >= constant.m_StateMachineCount || index >= memory.m_StateMachineCount)
        return false;
    machine = constant.m_StateMachineArray[index].Get();
    machineMemory = memory.m_StateMachineMemory[index].Get();
    return machine != nullptr && machineMemory != nullptr;
}

// The state index a query reads and the slot of the memory's times it takes.
UInt32 QueriedStateIndex(const StateMachineMemory& memory, AnimatorLayerState which)
{
    switch (which)
    {
        case AnimatorLayerState::kCurrent: return memory.m_CurrentStateIndex;
        case AnimatorLayerState::kNext: return memory.m_InTransition ? memory.m_NextStateIndex : kNoStateIndex;
        default: return memory.m_ExitStateIndex;
    }
}
} // namespace

// The order of the conditions matters: the layer is validated first, and the machine memory is
// read only after LayerMachine has set it.
bool AnimatorControllerPlayable::IsLayerInTransition(int layer) const
{
    const StateMachineConstant* machine = nullptr;
    const StateMachineMemory* memory = nullptr;
    return ValidateLayerIndex(layer) && LayerMachine(*m_Constant, *m_Memory, layer, machine, memory) &&
           memory->m_InTransition;
}

const StateConstant* AnimatorControllerPlayable::GetLayerStateConstant(int layer, AnimatorLayerState which) const
{
    const StateMachineConstant* machine = nullptr;
    const StateMachineMemory* memory = nullptr;
    if (!ValidateLayerIndex(layer) || !LayerMachine(*m_Constant, *m_Memory, layer, machine, memory))
        return nullptr;
    const UInt32 state = QueriedStateIndex(*memory, which);
    if (state >= machine->m_StateCount)
        return nullptr;
    return machine->m_StateArray[state].Get();
}

bool AnimatorControllerPlayable::GetLayerStateInfo(int layer, AnimatorLayerState which, AnimatorStateRecord& info) const
{
    const StateConstant* state = GetLayerStateConstant(layer, which);
    if (state == nullptr)
        return false;
    const StateMachineConstant* machine = nullptr;
    const StateMachineMemory* memory = nullptr;
    // The result is not tested because GetLayerStateConstant has already succeeded with the same
    // arguments, so both pointers are set.
    LayerMachine(*m_Constant, *m_Memory, layer, machine, memory);
    info.nameHash = SInt32(state->m_StateIDs[0]);
    info.pathHash = SInt32(state->m_StateIDs[1]);
    info.fullPathHash = SInt32(state->m_StateIDs[2]);
    info.speed = state->m_StateSpeed;
    info.tagHash = SInt32(state->m_InfoID);
    info.loop = state->m_ClipOption ? 1 : 0;
    switch (which)
    {
        case AnimatorLayerState::kCurrent:
            info.normalizedTime = memory->m_CurrentStatePreviousTime;
            info.length = memory->m_CurrentStateDuration;
            info.speedMultiplier = memory->m_CurrentStateSpeedModifier;
            break;
        case AnimatorLayerState::kNext:
            info.normalizedTime = memory->m_NextStatePreviousTime;
            info.length = memory->m_NextStateDuration;
            info.speedMultiplier = memory->m_NextStateSpeedModifier;
            break;
        default:
            // The state was left: its time is its end.
            info.normalizedTime = 1.0F;
            info.length = memory->m_ExitStateDuration;
            info.speedMultiplier = memory->m_ExitStateSpeedModifier;
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Behaviour messages

bool AnimatorControllerPlayable::FireStateBehaviours(UInt32 mask)
{
    if (m_Controller == nullptr || m_Constant == nullptr || m_Memory == nullptr || m_Workspace == nullptr ||
        m_Behaviours.empty())
        return false;
    // The messages for a state about which the evaluation reported nothing: those for entering on
    // the first evaluation, and those for updating afterwards.
    const UInt32 ownMessages =
        m_Memory->m_FirstEval == 1 ? UInt32(kStateMessagesOnEnter) : UInt32(kStateMessagesOnUpdate);
    bool invoked = false;
    for (UInt32 s = 0; s < m_Constant->m_StateMachineCount; ++s)
    {
        const StateMachineConstant* machine = m_Constant->m_StateMachineArray.Get()[s].Get();
        if (machine == nullptr || s >= m_Memory->m_StateMachineCount || s >= m_Workspace->m_StateMachineCount)
            continue;
        const StateMachineMemory* memory = m_Memory->m_StateMachineMemory.Get()[s].Get();
        const StateMachineOutput* output = m_Workspace->m_StateMachineOutput[s];
        if (memory == nullptr || output == nullptr)
            continue;
        for (UInt32 l = 0; l < m_Constant->m_LayerCount; ++l)
        {
            const LayerConstant* layer = m_Constant->m_LayerArray.Get()[l].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != s)
                continue;
            for (const bool current : {true, false})
            {
                UInt32 events = current ? output->m_CurrentMessages : output->m_NextMessages;
                // What the evaluation reported takes precedence. Without a report, the current
                // state gets the default messages unless its transition was interrupted, and the
                // next state gets them only during a transition.
                if (events == kStateMessageNone)
                    events = current ? (memory->m_InInterruptedTransition ? UInt32(kStateMessageNone) : ownMessages)
                                     : (memory->m_InTransition ? ownMessages : UInt32(kStateMessageNone));
                // The 31 keeps the five state messages, bits 1 to 16, and drops the state machine
                // messages 32 and 64. With events 6 and mask 2 the result is 2, so only
                // OnStateExit is sent.
                const UInt32 due = events == kStateMessageNone ? 0U : events & mask & 31U;
                if (due == 0)
                    continue;
                // Tested on the events and not on what remains after the mask, because the state
                // being reported is the one that was left even if the caller did not ask for exit
                // messages.
                const bool left = current && (events & kStateMessageExit) != 0;
                const UInt32 index = !current ? memory->m_NextStateIndex
                                              : (left ? memory->m_ExitStateIndex : memory->m_CurrentStateIndex);
                if (index >= machine->m_StateCount)
                    continue;
                const StateConstant* state = machine->m_StateArray.Get()[index].Get();
                if (state == nullptr)
                    continue;
                // The state information: the state's ids, where it is and how fast it goes.
                const float time = current ? memory->m_CurrentStatePreviousTime : memory->m_NextStatePreviousTime;
                const float duration = left ? memory->m_ExitStateDuration
                                            : (current ? memory->m_CurrentStateDuration : memory->m_NextStateDuration);
                const float modifier =
                    left ? memory->m_ExitStateSpeedModifier
                         : (current ? memory->m_CurrentStateSpeedModifier : memory->m_NextStateSpeedModifier);
                // Nine 4-byte words, 36 bytes, handed to the script as its state info struct, so
                // their order is fixed. The floats are copied with memcpy to keep their bits;
                // plain assignment would convert them to integers.
                UInt32 info[9] = {state->m_StateIDs[0], state->m_StateIDs[1], state->m_StateIDs[2], state->m_InfoID};
                std::memcpy(&info[4], &time, sizeof(float));
                std::memcpy(&info[5], &duration, sizeof(float));
                std::memcpy(&info[6], &state->m_StateSpeed, sizeof(float));
                std::memcpy(&info[7], &modifier, sizeof(float));
                info[8] = state->m_ClipOption ? 1U : 0U;
                // Messages go out in the order of their bits, so a state that has several due gets
                // enter before exit and exit before update.
                for (const UInt32 bit : {1U, 2U, 4U, 8U, 16U})
                {
                    if ((due & bit) == 0)
                        continue;
                    if (SendStateMachineMessage(SInt32(state->m_StateIDs[0]), SInt32(l), int(bit), info, sizeof(info),
                                                SInt32(l)))
                        invoked = true;
                    // A script may have destroyed the node or the graph during the call, so the
                    // members are not read again once the node is invalid.
                    if (!IsValid())
                        return invoked;
                }
            }
        }
    }
    return invoked;
}

// Carries no state info, which fits the messages listed with two arguments. The message id is used
// as the search key and is also the int that the script receives.
void AnimatorControllerPlayable::SendStateMachineMessage(UInt32 message, UInt32 messageID, UInt32 layerIndex)
{
    SendStateMachineMessage(SInt32(messageID), SInt32(layerIndex), int(message), nullptr, 0, SInt32(layerIndex));
}

// Finds the behaviours registered for a key and layer, then calls the message's method on each
// that implements it. The result is true if at least one call ended without an exception.
bool AnimatorControllerPlayable::SendStateMachineMessage(SInt32 key, SInt32 secondKey, int messageId,
                                                         const void* stateInfo, size_t stateInfoSize, SInt32 layerIndex)
{
    if (m_Controller == nullptr)
        return false;
    const dynamic_array<StateMachineBehaviourRange>& ranges = m_Controller->GetBehaviourRanges();
    auto less = [](const StateMachineBehaviourRange& a, const std::pair<SInt32, SInt32>& b) {
        return a.key != b.first ? a.key < b.first : a.secondKey < b.second;
    };
    // The binary search needs the ranges sorted by key and then by second key. Among (5,0), (5,1)
    // and (9,0), a search for (5,1) stops at the second; a search for (7,0) stops at (9,0), which
    // the check below rejects.
    const auto found = std::lower_bound(ranges.begin(), ranges.end(), std::make_pair(key, secondKey), less);
    if (found == ranges.end() || found->key != key || found->secondKey != secondKey)
        return false;
    const MessageEntry* entry = nullptr;
    int slot = -1;
    for (int k = 0; k < 7; ++k)
        if (kMessages[k].id == messageId)
        {
            entry = &kMessages[k];
            slot = kScriptMessageFirstModuleSlot + k;
        }
    const SInt32 animatorID = m_Animator != nullptr ? m_Animator->GetInstanceID() : 0;
    bool completed = false;
    // The range holds positions in m_Behaviours. A start of 3 and a count of 2 call entries 3 and
    // 4 in order. Validity is checked before each one, since the previous script may have ended
    // the node.
    for (UInt32 i = found->start; i < found->start + found->count; ++i)
    {
        if (!IsValid())
            break;
        // Covers ranges that reach past the list, which is also the case when the behaviours have
        // not been created or were already destroyed.
        if (i >= m_Behaviours.size())
            continue;
        // The object is looked up by id for each message, so an entry of 0 or a behaviour that has
        // gone is skipped.
        auto* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(m_Behaviours[i]));
        if (behaviour == nullptr || behaviour->GetCachedScriptingObject() == nullptr ||
            behaviour->GetScriptCache() == nullptr)
            continue;
        if (entry == nullptr)
        {
            ORVEX_LOG_ENTRY(FormatString("Unknow Message ID: %x", messageId), kScriptingWarning, animatorID);
            continue;
        }
        // The slot found above is the one registered for this message. A script that does not
        // implement the message has no method there and is passed over.
        ScriptingMethodPtr method = behaviour->GetScriptCache()->GetMethod(slot);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.target = behaviour->GetCachedScriptingObject();
        invocation.contextInstanceID = behaviour->GetInstanceID();
        invocation.Arguments().AddObject(GetScriptingWrapper(m_Animator));
        if (entry->arguments == 3)
        {
            invocation.Arguments().AddStruct(const_cast<void*>(stateInfo));
            invocation.Arguments().AddInt(layerIndex);
        }
        else
            invocation.Arguments().AddInt(key);
        // The optional controller argument is added only for a method that declares it.
        // OnStateUpdate has 3 arguments, so a method with 4 parameters gets the extra null.
        if (ScriptingMethodGetParamCount(method) == entry->arguments + 1)
            invocation.Arguments().AddObject(nullptr); // a native node has no script object
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // An exception in one behaviour does not stop the others, and a success already counted is
        // kept.
        completed = completed || exception == nullptr;
    }
    (void)stateInfoSize;
    return completed;
}
