#pragma once
// The script-facing legacy animation: OrvexEngine.Animation (play, stop, wrap mode, clips, states),
// AnimationState (a state's handle), AnimationClip and its base Motion, AnimationEvent (what an event
// function with an AnimationEvent parameter receives) and AnimationEventReceiverAttribute, which
// marks the functions that events of clips from outside the application's own data may call.
//
//   Animation* animation = marker->GetComponent<Animation>();
//   animation->AddClip(clip, clip->get_name());
//   animation->set_wrapMode(WrapMode::Loop);
//   animation->Play(clip->get_name());

#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineObject.h"

#include <cstdint>

namespace OrvexEngine
{
// How a state's time wraps at the ends of its clip.
enum class WrapMode : std::int32_t
{
    Default = 0,
    Once = 1,
    Clamp = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

// Which states a play stops: those of the state's layer, or all.
enum class PlayMode : std::int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

struct Motion : Object
{};
struct AnimationClip : Motion
{};

// A state of an Animation component; it lives as long as the state (its record is then null).
struct AnimationState : ScriptingRecordWrapper
{};

// What an event hands to a function that takes an AnimationEvent.
struct AnimationEvent : Kestro::Object
{
    float m_Time;
    Kestro::String* m_FunctionName;
    Kestro::String* m_StringParameter;
    Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    std::int32_t m_IntParameter;
    std::int32_t m_MessageOptions;
    // 1 fired by a legacy state, 2 by the animator, 0 otherwise.
    std::int32_t m_Source;
    AnimationState* m_StateSender;
    // The animator's state and clip information (unused by legacy states).
    std::int32_t m_AnimatorStateInfo[9];
    std::int32_t m_AnimatorClipInfo[2];

    float get_time() { return m_Time; }
    Kestro::String* get_functionName() { return m_FunctionName; }
    Kestro::String* get_stringParameter() { return m_StringParameter; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    float get_floatParameter() { return m_FloatParameter; }
    std::int32_t get_intParameter() { return m_IntParameter; }
    AnimationState* get_animationState() { return m_StateSender; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
};

// Marks a script method that animation events may call whatever data their clip came from.
struct AnimationEventReceiverAttribute : Kestro::AttributeObject
{};

struct Animation : Behaviour
{
    // The default clip's state; the named state; false when there is none (the named form logs).
    bool Play();
    bool Play(PlayMode mode);
    bool Play(Kestro::String* animation);
    bool Play(Kestro::String* animation, PlayMode mode);
    bool PlayDefaultAnimation(PlayMode mode);
    void Stop();
    static void INTERNAL_CALL_Stop(Animation* self);
    void set_wrapMode(WrapMode mode);
    // Adds the clip under the name (a copy when the name is not the clip's, limited to the frames
    // when they are given).
    void AddClip(AnimationClip* clip, Kestro::String* newName);
    void AddClip(AnimationClip* clip, Kestro::String* newName, std::int32_t firstFrame, std::int32_t lastFrame);
    void AddClip(AnimationClip* clip, Kestro::String* newName, std::int32_t firstFrame, std::int32_t lastFrame,
                 bool addLoopFrame);
    std::int32_t GetStateCount();
    // Raises OrvexException "Animation State out of bounds!" outside the states.
    AnimationState* GetStateAtIndex(std::int32_t index);

    // Walks the states; the count is read again at every step, so states added meanwhile are
    // visited and removed ones shorten the walk. Its script name is AnimationStateEnumerator (the
    // runtime keys nested classes by their own name, and Transform's enumerator has the plain one).
    struct Enumerator;
    Enumerator* GetEnumerator();
};

// The animator: its triggers by name and its controller (none in this system).
struct Animator : Behaviour
{
    // The id scripts name parameters and states by (0 for null and "").
    static std::int32_t StringToHash(Kestro::String* name);
    void SetTrigger(Kestro::String* name) { SetTriggerString(name); }
    void ResetTrigger(Kestro::String* name) { ResetTriggerString(name); }
    void SetTriggerString(Kestro::String* name);
    void ResetTriggerString(Kestro::String* name);
    Object* get_runtimeAnimatorController();
};

struct Animation::Enumerator : Kestro::Object
{
    Animation* m_Outer;
    std::int32_t m_CurrentIndex;

    Kestro::Object* get_Current();
    bool MoveNext();
    void Reset() { m_CurrentIndex = -1; }
};
} // namespace OrvexEngine
