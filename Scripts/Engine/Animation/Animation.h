#pragma once
// The script-facing legacy animation: OrvexEngine.Animation (play, stop, wrap mode, clips, states),
// AnimationState (a state's handle), AnimationClip and its base Motion, AnimationEvent (what an event
// function with an AnimationEvent parameter receives) and AnimationEventReceiverAttribute, which
// marks the functions that events of clips from outside the application's own data may call; the
// animator's triggers, and the value types that describe its states, transitions and clips.
//
//   Animation* animation = marker->GetComponent<Animation>();
//   animation->AddClip(clip, clip->get_name());
//   animation->set_wrapMode(WrapMode::Loop);
//   animation->Play(clip->get_name());

#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/VectorMath.h"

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

// The animator's description of a state (36 bytes, as the animator fills it).
struct AnimatorStateInfo
{
    std::int32_t m_StateNameHash;
    std::int32_t m_PathHash;
    std::int32_t m_FullPathHash;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    std::int32_t m_TagHash;
    std::int32_t m_Loop;

    // True when the name's hash is the full path's, the bare name's or the path name's.
    bool IsName(Kestro::String* name);
    bool IsTag(Kestro::String* tag);
    std::int32_t get_stateNameHash() { return m_StateNameHash; }
    // Obsolete ("Use AnimatorStateInfo.fullPathHash instead.").
    std::int32_t get_pathHash() { return m_PathHash; }
    std::int32_t get_fullPathHash() { return m_FullPathHash; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    float get_speed() { return m_Speed; }
    float get_speedMultiplier() { return m_SpeedMultiplier; }
    std::int32_t get_tagHash() { return m_TagHash; }
    bool get_loop() { return m_Loop != 0; }
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the animator fills 36 bytes");

// The animator's description of a transition (24 bytes).
struct AnimatorTransitionInfo
{
    std::int32_t m_FullPathHash;
    std::int32_t m_UserNameHash;
    std::int32_t m_NameHash;
    float m_NormalizedTime;
    bool m_AnyState;
    std::int32_t m_TransitionFlags;

    enum
    {
        kEntryTransition = 2,
        kExitTransition = 4,
    };

    bool IsName(Kestro::String* name);
    bool IsUserName(Kestro::String* name);
    std::int32_t get_fullPathHash() { return m_FullPathHash; }
    std::int32_t get_nameHash() { return m_NameHash; }
    std::int32_t get_userNameHash() { return m_UserNameHash; }
    float get_normalizedTime() { return m_NormalizedTime; }
    bool get_anyState() { return m_AnyState; }
    bool get_entry() { return (m_TransitionFlags & kEntryTransition) != 0; }
    bool get_exit() { return (m_TransitionFlags & kExitTransition) != 0; }
};
static_assert(sizeof(AnimatorTransitionInfo) == 24, "the animator fills 24 bytes");

// A clip playing in an animator state, with its weight (8 bytes).
struct AnimatorClipInfo
{
    std::int32_t m_ClipInstanceID;
    float m_Weight;

    float get_weight() { return m_Weight; }
};
static_assert(sizeof(AnimatorClipInfo) == 8, "the animator fills 8 bytes");

// What an event hands to a function that takes an AnimationEvent; a script may make one too.
struct AnimationEvent : Kestro::Object
{
    enum Source : std::int32_t
    {
        kMadeByScript = 0,
        kFiredByLegacy = 1,
        kFiredByAnimator = 2,
    };

    float m_Time;
    Kestro::String* m_FunctionName;
    Kestro::String* m_StringParameter;
    Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    std::int32_t m_IntParameter;
    std::int32_t m_MessageOptions;
    std::int32_t m_Source;
    AnimationState* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    // Time 0, empty texts, everything else zero or null.
    void Ctor();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    Kestro::String* get_functionName() { return m_FunctionName; }
    void set_functionName(Kestro::String* value) { m_FunctionName = value; }
    Kestro::String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(Kestro::String* value) { m_StringParameter = value; }
    // Obsolete ("Use stringParameter instead"): the string parameter.
    Kestro::String* get_data() { return m_StringParameter; }
    void set_data(Kestro::String* value) { m_StringParameter = value; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Object* value) { m_ObjectReferenceParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    std::int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(std::int32_t value) { m_IntParameter = value; }
    std::int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(std::int32_t value) { m_MessageOptions = value; }
    bool get_firedByLegacyAnimation() { return m_Source == kFiredByLegacy; }
    bool get_firedByAnimator() { return m_Source == kFiredByAnimator; }
    // The legacy state that fired the event; logs an error for an event it did not fire.
    AnimationState* get_sendingState();
    // The animator's state and clip; each logs an error for an event the animator did not fire.
    AnimatorStateInfo get_sendingStateInfo();
    AnimatorClipInfo get_sendingClipInfo();
    // The function name's hash * 33 + the time's bits; raises the null-reference error without a
    // function name.
    std::int32_t GetHashCode();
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

// The limits of a human bone's rotation: three vectors and two words, kept as they are (nothing
// reads them).
struct HumanBoneLimit
{
    Vector3 m_Min;
    Vector3 m_Max;
    Vector3 m_Center;
    float m_AxisLength;
    std::int32_t m_UseDefaultValues;
};

// Which bone of a model's skeleton stands for which body part of the human figure, with the bone's
// limits (a value record; nothing in the engine makes or reads one).
struct HumanBone
{
    Kestro::String* m_BoneName;
    Kestro::String* m_HumanName;
    HumanBoneLimit limit;

    Kestro::String* get_boneName() { return m_BoneName; }
    void set_boneName(Kestro::String* value) { m_BoneName = value; }
    Kestro::String* get_humanName() { return m_HumanName; }
    void set_humanName(Kestro::String* value) { m_HumanName = value; }
};

// The native form of a HumanBone: the two names as newly allocated NUL-terminated UTF-8 copies
// (null stays null), then the limits unchanged. FreeNativeHumanBone frees the copies.
struct NativeHumanBone
{
    char* boneName;
    char* humanName;
    HumanBoneLimit limit;
};
NativeHumanBone ToNativeHumanBone(const HumanBone& bone);
void FreeNativeHumanBone(NativeHumanBone& bone);

// A bone of a model's skeleton, named by the animation module's class list; it has no fields here.
struct SkeletonBone
{};

struct Animation::Enumerator : Kestro::Object
{
    Animation* m_Outer;
    std::int32_t m_CurrentIndex;

    Kestro::Object* get_Current();
    bool MoveNext();
    void Reset() { m_CurrentIndex = -1; }
};
} // namespace OrvexEngine
