#pragma once
// A controller: layers that play state machines, with the parameter table and defaults, and the
// records its playable builds from it: the input, the memory that survives from frame to frame (each
// state machine's memory, the layer weights, the parameter values, the evaluation stage) and the
// workspace sized for the largest state.
//
//   ControllerInput* input = CreateControllerInput(*constant, allocator);
//   ControllerMemory* memory = CreateControllerMemory(*constant, allocator);
//   ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, allocator);
//   ...
//   DestroyControllerInput(input, allocator);
//   DestroyControllerMemory(memory, allocator);
//   DestroyControllerWorkspace(workspace, allocator);

#include "Runtime/Kinovar/StateMachine.h"
#include "Runtime/Kinovar/ValueArray.h"

namespace kinovar
{
enum LayerBlendingMode : UInt32
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1
};

struct LayerConstant
{
    UInt32 m_StateMachineIndex;
    UInt32 m_StateMachineMotionSetIndex; // above 0: a synchronised layer with its own motions
    UInt32 m_LayerBlendingMode;
    float m_DefaultWeight;
    bool m_SyncedLayerAffectsTiming;
};

struct ControllerConstant
{
    UInt32 m_LayerCount;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    UInt32 m_StateMachineCount;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

struct ControllerMemory
{
    UInt32 m_StateMachineCount;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    UInt32 m_LayerCount;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    SInt32 m_FirstEval; // 0 new, 1 a frame with a time step ran, 2 after that frame's evaluation
    bool m_InPlayback;
};

struct ControllerWorkspace
{
    StateMachineOutput** m_StateMachineOutput;
    StateMachineWorkspace** m_StateMachineWorkspace;
    // One byte per bool or trigger value, shared with every state machine's workspace: the
    // triggers consumed this frame.
    UInt8* m_ConsumedFlags;
    UInt32 m_ConsumedFlagCount;
    UInt32 m_StateMachineCount;
    float* m_MotionSetWeights; // as long as the largest motion set count
    UInt32 m_MotionSetWeightCount;
    UInt32 m_FootIK;
};

struct ControllerInput
{
    float m_Speed;
    UInt32 m_Words[2];
    StateMachineInput* m_StateMachineInput; // one per layer
    UInt32 m_LayerCount;
};

// The state's blend tree of a motion set, null for none.
const BlendTreeConstant* StateBlendTree(const StateConstant& state, UInt32 motionSet);

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
// Frees the two pointer arrays and the record; layers, state machines and tables are the caller's.
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);
} // namespace kinovar
