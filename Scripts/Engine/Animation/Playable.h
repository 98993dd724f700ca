#pragma once
// The script-facing playable: OrvexEngine.Experimental.Director.Playable, the script half of a node
// of the director's graph, with its play state and the frame record its callbacks receive. Script
// classes derive from it and define any of "PrepareFrame", "ProcessFrame", "OnSetTime" and
// "OnSetPlayState"; the director calls only those a class defines.
//
//   struct Spinner : OrvexEngine::Experimental::Director::Playable
//   {
//       void Ctor() { Playable::Ctor(); }
//       void OnSetTime(float localTime) { ... }
//   };
//   Playable::Connect(leaf, mixer);           // the mixer's new input, weight 1
//   mixer->SetInputWeight(0, 0.5F);
//   leaf->Dispose();                          // the engine node goes; leaf == null from now on

#include "Platform/Kestro/List.h"
#include "Platform/Kestro/Object.h"
#include "Runtime/Mono/ScriptingWrapper.h"

#include <cstdint>

namespace OrvexEngine::Experimental::Director
{
enum class PlayState : std::int32_t
{
    Paused = 0,
    Playing = 1,
};

// The clock of the graph being played (the engine's record, bit for bit).
struct FrameData
{
    std::int32_t m_UpdateId;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;

    std::int32_t get_updateId() const { return m_UpdateId; }
    double get_time() const { return m_Time; }
    double get_lastTime() const { return m_LastTime; }
    float get_timeScale() const { return m_TimeScale; }
};

struct Playable : ScriptingRecordWrapper
{
    std::int32_t m_UniqueId;

    // Draws an id and makes the engine node; the second form makes the node only when `final`.
    void Ctor();
    void CtorFinal(bool final);
    // Releases the engine node; the playable is absent from then on.
    void Dispose();
    void Finalize();

    static bool Connect(Playable* source, Playable* target);
    // Raises for an absent source, or a port below -1 or beyond the inputs (the source's port is
    // checked against its outputs).
    static bool Connect(Playable* source, Playable* target, std::int32_t sourcePort, std::int32_t targetPort);
    // Raises for an absent target or a port outside its inputs (-1 included).
    static void Disconnect(Playable* target, std::int32_t inputPort);

    float GetInputWeight(std::int32_t index);
    bool SetInputWeight(std::int32_t index, float weight);
    // Empties the list, then fills it with the inputs (outputs).
    void GetInputs(Kestro::ListRef<Playable*> list);
    void GetOutputs(Kestro::ListRef<Playable*> list);
    void CheckInputBounds(std::int32_t index);
    void CheckInputBounds(std::int32_t index, bool acceptAny);
    void CheckOutputBounds(std::int32_t index, bool acceptAny);
    static bool CheckPlayableValidity(Playable* playable, Kestro::String* name);
    // Raises for a null reference.
    static bool IsAlive(Playable* playable);
    // Equal when both are absent or both hold the same engine node.
    static bool ComparePlayables(Playable* a, Playable* b);
    static bool op_Equality(Playable* a, Playable* b) { return ComparePlayables(a, b); }
    static bool op_Inequality(Playable* a, Playable* b) { return !ComparePlayables(a, b); }
    static bool op_Implicit(Playable* playable) { return playable != nullptr && playable->m_NativeRecord.m_Value; }
    bool Equals(Kestro::Object* other);
    std::int32_t GetHashCode() { return m_UniqueId; }

    // The callbacks, empty here.
    void PrepareFrame(FrameData) {}
    void ProcessFrame(FrameData, Kestro::Object*) {}
    void OnSetTime(float) {}
    void OnSetPlayState(PlayState) {}

    // Internal calls.
    static std::int32_t GenerateUniqueId();
    void InstantiateEnginePlayable();
    void ReleaseEnginePlayable();
    std::int32_t GetUniqueIDInternal();
    static bool ConnectInternal(Playable* source, Playable* target, std::int32_t sourcePort, std::int32_t targetPort);
    static void DisconnectInternal(Playable* target, std::int32_t inputPort);
    bool SetInputWeightInternal(std::int32_t index, float weight);
    float GetInputWeightInternal(std::int32_t index);
    double get_time();
    void set_time(double time);
    PlayState get_state();
    void set_state(PlayState state);
    Playable* GetInput(std::int32_t index);
    Kestro::ArrayRef<Playable*> GetInputs();
    std::int32_t get_inputCount();
    std::int32_t get_outputCount();
    void ClearInputs();
    Playable* GetOutput(std::int32_t index);
    Kestro::ArrayRef<Playable*> GetOutputs();
    void GetInputsInternal(Kestro::Object* list);
    void GetOutputsInternal(Kestro::Object* list);
};

// The script class a state-machine behaviour's message methods may take as their last parameter;
// it has no fields or methods here (native controller playables have no script object).
struct AnimatorControllerPlayable : Kestro::Object
{};
} // namespace OrvexEngine::Experimental::Director
