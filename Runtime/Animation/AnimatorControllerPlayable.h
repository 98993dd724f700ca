#pragma once
// The node that runs a controller: it owns the controller's input, memory and workspace, builds
// below itself one layer mixer with one two-port mixer per layer (the state machines plug the
// current and next states' graphs into those), evaluates the state machines once per frame, sets
// the layer weights, answers parameter requests and sends the state-machine behaviour messages.
//
//   AnimatorControllerPlayable* node = CreateAnimationPlayable<AnimatorControllerPlayable>(allocator);
//   node->SetController(&controller);          // builds memory and graph
//   node->PrepareFrame(frame);                 // the state machines' frame
//   int status = node->SetFloat(id, 0.5F);     // 1 done, 2 wrong type, 4 none, 8 no memory, 16 curve
//
// Parameter requests never log; the animator turns their codes into messages.

#include "Runtime/Animation/AnimatorStatePlayables.h"
#include "Runtime/Kinovar/Controller.h"

// One range of behaviour indices for a (state or machine key, layer or second key) pair; a table
// of them sorted by the pair.
struct StateMachineBehaviourRange
{
    SInt32 key;
    SInt32 secondKey;
    UInt32 start;
    UInt32 count;
};

// What the node asks of its controller asset.
class IAnimatorControllerSource
{
public:
    virtual ~IAnimatorControllerSource() = default;
    virtual const kinovar::ControllerConstant* GetControllerConstant() const = 0;
    // Per parameter the curve of the animation set that drives it, -1 for none.
    virtual const SInt32* GetParameterCurveMapping(UInt32& count) const = 0;
    // The clips by clip index of the controller's blend trees.
    virtual StateClipTable GetClipTable() const = 0;
    virtual void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const = 0;
    // Instance IDs of the state-machine behaviour objects, in the controller's order.
    virtual const dynamic_array<SInt32>& GetBehaviourReferences() const = 0;
    virtual const dynamic_array<StateMachineBehaviourRange>& GetBehaviourRanges() const = 0;
    virtual SInt32 GetInstanceID() const = 0;
};

// How behaviour objects (by instance ID) are told apart, cloned and destroyed; the object model
// and the script runtime by default.
struct StateMachineBehaviourServices
{
    // The ID names a live object with a script object.
    bool (*isScriptObject)(SInt32 behaviour) = nullptr;
    // Its class carries the shared-between-animators attribute.
    bool (*isShared)(SInt32 behaviour) = nullptr;
    // A clone with the given hide flags: the clone's ID when it is a script object, else 0.
    SInt32 (*clone)(SInt32 behaviour, UInt32 hideFlags) = nullptr;
    void (*destroy)(SInt32 behaviour) = nullptr;
};
const StateMachineBehaviourServices& GetStateMachineBehaviourServices();
void SetStateMachineBehaviourServices(const StateMachineBehaviourServices& services);

// Registers the script method names of the seven state-machine messages with the script caches
// (the animation module does at start-up); the unregistering twin empties those slots.
void RegisterStateMachineBehaviourMessages();
void UnregisterStateMachineBehaviourMessages();

// The answers of the animator's parameter requests (bits, so that callers can test several).
enum AnimatorParameterStatus
{
    kAnimatorParameterDone = 1,
    kAnimatorParameterWrongType = 2,
    kAnimatorParameterMissing = 4,
    kAnimatorParameterNoController = 8,
    kAnimatorParameterDrivenByCurve = 16,
    kAnimatorParameterNoControllerPlayable = 64,
};

// Which state of a layer a query reads: the current one, the next one of a running transition, or
// the one the machine left through an exit.
enum class AnimatorLayerState
{
    kCurrent = 0,
    kNext = 1,
    kExit = 2,
};

// A state's information as scripts receive it (the 36-byte AnimatorStateInfo).
struct AnimatorStateRecord
{
    SInt32 nameHash;
    SInt32 pathHash;
    SInt32 fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    SInt32 tagHash;
    SInt32 loop;
};
static_assert(sizeof(AnimatorStateRecord) == 36, "scripts read 36 bytes");

class AnimatorControllerPlayable : public AnimationPlayable, public kinovar::IStateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    void SetController(IAnimatorControllerSource* controller);
    IAnimatorControllerSource* GetController() const { return m_Controller; }
    void Rebuild();
    void BuildGraph();
    void UpdateStateMachines(const FrameData& frame, bool force);
    void EvaluateStateMachines(float deltaTime);

    // The state machines run behaviours and send messages: their frame is the main thread's.
    bool CanPrepareInJob() const override { return false; }
    void PrepareFrame(const FrameData& frame) override { UpdateStateMachines(frame, false); }
    void ReleaseResources() override;
    void SetEvaluationContext(const AnimatorEvaluationContext& context) override { m_ContextSet = true; }
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationNodeInput& input,
                  kinovar::AnimationNodeOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void PrepareEvaluation(const AnimatorEvaluationContext& context,
                           const kinovar::AnimationNodeOutput* source) override;
    void CollectStateMachineSenders(dynamic_array<kinovar::IStateMachineBehaviourSender*>& senders) override;
    void CreateStateMachineBehaviours(Object* animator) override;
    void DestroyStateMachineBehaviours() override;
    void ReleaseMemory() override;
    Object* GetAsset() const override { return nullptr; }
    void Destroy(kinovar::memory::Allocator& allocator) override;

    int GetFloat(UInt32 id, float& value) const;
    int SetFloat(UInt32 id, float value);
    int GetInteger(UInt32 id, SInt32& value) const;
    int SetInteger(UInt32 id, SInt32 value);
    int GetBool(UInt32 id, bool& value) const;
    int SetBool(UInt32 id, bool value);
    int ResetTrigger(UInt32 id) { return SetBoolOfType(id, false, true); }
    int SetTrigger(UInt32 id) { return SetBoolOfType(id, true, true); }

    bool HasBehaviours() const { return !m_Behaviours.empty(); }
    const dynamic_array<SInt32>& GetBehaviours() const { return m_Behaviours; }

    // The sender interface of the state machines.
    bool IsValid() const override { return m_Memory != nullptr; }
    bool IsReady() const override { return m_Memory != nullptr; }
    void SendStateMachineMessage(UInt32 message, UInt32 messageID, UInt32 layerIndex) override;

    // Sends the state messages of the mask (enter 1, exit 2, update 4, move 8, IK 16) that the last
    // update of the state machines left for their states: per state machine and per layer that
    // runs it (in layer order), the current state's (the state just left when they hold the exit)
    // and, during a transition, the next state's, each with the state's information. A state
    // without messages of its own has the update messages (the enter messages at the controller's
    // first update). True when a behaviour's method ran.
    bool FireStateBehaviours(UInt32 mask);
    // Sends a message to the behaviours of a key: true when one invocation completed.
    bool SendStateMachineMessage(SInt32 key, SInt32 secondKey, int messageId, const void* stateInfo,
                                 size_t stateInfoSize, SInt32 layerIndex);

    // The controller memory as one relocatable block of the node's allocator (the recorder's form).
    void PackMemory();
    // Takes a recorded memory (in place when it fits the current block); the next unforced frame
    // skips the state machines once, and the state graphs are built again from the memory.
    void RestoreMemory(const kinovar::ControllerMemory& memory);
    UInt32 GetSavedMemorySize() const { return m_SavedMemorySize; }

    bool ValidateLayerIndex(int index) const;
    int GetLayerCount() const;
    // The layer's state machine is in a transition (false for a bad layer, which is logged).
    bool IsLayerInTransition(int layer) const;
    // The information of the layer's current, next (only while in a transition) or exit state, laid
    // out as the script's AnimatorStateInfo; false for a bad layer (logged) or no such state.
    bool GetLayerStateInfo(int layer, AnimatorLayerState which, AnimatorStateRecord& info) const;
    // The constant of that state, null as above.
    const kinovar::StateConstant* GetLayerStateConstant(int layer, AnimatorLayerState which) const;

    const kinovar::ControllerMemory* GetControllerMemory() const { return m_Memory; }
    kinovar::ControllerMemory* GetControllerMemory() { return m_Memory; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    AnimationMixerPlayable* GetMotionSetMixer(UInt32 stateMachine, UInt32 motionSet) const;
    // The animator whose behaviours this node sends messages to.
    Object* GetMessageAnimator() const { return m_Animator; }

private:
    void FreeRuntime();
    void FreeMemory();
    // The state playables again, over the current memory's state machines.
    void RebuildStatePlayables();
    void FreeMotionSetMixers();
    // The value of a parameter: its entry, or a status code.
    int FindParameter(UInt32 id, const kinovar::ValueConstant*& entry) const;
    int SetBoolOfType(UInt32 id, bool value, bool triggerOnly);
    int CheckWritable(UInt32 id, const kinovar::ValueConstant*& entry) const;

    IAnimatorControllerSource* m_Controller = nullptr;
    const kinovar::ControllerConstant* m_Constant = nullptr;
    kinovar::ControllerInput* m_Input = nullptr;
    kinovar::ControllerMemory* m_Memory = nullptr;
    kinovar::ControllerWorkspace* m_Workspace = nullptr;
    UInt32 m_SavedMemorySize = 0;
    bool m_MemoryRestored = false;
    dynamic_array<SInt32> m_Behaviours{kMemDynamicArray};
    Object* m_Animator = nullptr;
    // Per state machine its mixers by motion set, and the playables that fill them.
    AnimationMixerPlayable*** m_MotionSetMixers = nullptr;
    UInt32* m_MotionSetMixerCounts = nullptr;
    UInt32 m_StateMachineCount = 0;
    dynamic_array<AnimatorStatePlayables*> m_StatePlayables{kMemAnimation};
    dynamic_array<const kinovar::ClipMuscleConstant*> m_TreeClips{kMemAnimation};
    StateClipTable m_ClipTable;
};
