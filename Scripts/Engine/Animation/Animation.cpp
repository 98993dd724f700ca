/*
 * Implements the script-facing animation classes and registers them with the script runtime.
 * Component operations such as playing, adding clips and setting triggers pass straight to engine
 * functions bound by their full signature text. Event construction, event hashing, name matching,
 * state enumeration and the conversion of human bones are done here in C++. Name matching sends
 * the text through Animator::StringToHash and compares numbers, and the enumerator is built on
 * GetStateCount and GetStateAtIndex. The class blocks after the namespace publish each type's
 * fields and methods, whose strings are the names scripts see.
 */
#include "Scripts/Engine/Animation/Animation.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"

#include <climits>
#include <cstring>
#include <string>

namespace OrvexEngine
{
// With no mode given, only the states on the same layer are stopped; the form taking just a name
// chooses the same default.
bool Animation::Play()
{
    return Play(PlayMode::StopSameLayer);
}

// A mode without a name means the default clip, which has an engine function of its own rather
// than a null name passed to the named form.
bool Animation::Play(PlayMode mode)
{
    return PlayDefaultAnimation(mode);
}

bool Animation::Play(Kestro::String* animation)
{
    return Play(animation, PlayMode::StopSameLayer);
}

bool Animation::Play(Kestro::String* animation, PlayMode mode)
{
    // The signature text selects the engine function, so its parameter list must agree with the
    // template arguments. The enum is declared there by its script name but crosses as a 32-bit
    // integer: PlayMode::StopAll arrives as 4.
    static Kestro::InternalCall<bool(Kestro::Object*, Kestro::String*, std::int32_t)> s_Call(
        "OrvexEngine.Animation::Play(System.String,OrvexEngine.PlayMode)");
    return s_Call(this, animation, std::int32_t(mode));
}

bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    static Kestro::InternalCall<bool(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Animation::PlayDefaultAnimation(OrvexEngine.PlayMode)");
    return s_Call(this, std::int32_t(mode));
}

// The engine's function takes the component as an explicit argument, so the member call goes
// through the static form below.
void Animation::Stop()
{
    INTERNAL_CALL_Stop(this);
}

void Animation::INTERNAL_CALL_Stop(Animation* self)
{
    static Kestro::InternalCall<void(Kestro::Object*)> s_Call(
        "OrvexEngine.Animation::INTERNAL_CALL_Stop(OrvexEngine.Animation)");
    s_Call(self);
}

void Animation::set_wrapMode(WrapMode mode)
{
    static Kestro::InternalCall<void(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Animation::set_wrapMode(OrvexEngine.WrapMode)");
    // Once and Clamp are both 1, so the engine receives the same value for either.
    s_Call(this, std::int32_t(mode));
}

void Animation::AddClip(AnimationClip* clip, Kestro::String* newName)
{
    // The full integer range stands for no frame limits, so the clip is added whole and without a
    // loop frame.
    AddClip(clip, newName, INT_MIN, INT_MAX, false);
}

void Animation::AddClip(AnimationClip* clip, Kestro::String* newName, std::int32_t firstFrame, std::int32_t lastFrame)
{
    AddClip(clip, newName, firstFrame, lastFrame, false);
}

// Both shorter forms end here, which keeps a single engine binding and leaves the defaults in the
// forwarding overloads.
void Animation::AddClip(AnimationClip* clip, Kestro::String* newName, std::int32_t firstFrame, std::int32_t lastFrame,
                        bool addLoopFrame)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::Object*, Kestro::String*, std::int32_t, std::int32_t,
                                     bool)>
        s_Call("OrvexEngine.Animation::AddClip(OrvexEngine.AnimationClip,System.String,System.Int32,System.Int32,"
               "System.Boolean)");
    s_Call(this, clip, newName, firstFrame, lastFrame, addLoopFrame);
}

std::int32_t Animation::GetStateCount()
{
    static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("OrvexEngine.Animation::GetStateCount()");
    return s_Call(this);
}

// Valid indices run from 0 to GetStateCount() - 1; with three states that is 0 to 2. The engine
// raises the script exception for others, so no range test is made here.
AnimationState* Animation::GetStateAtIndex(std::int32_t index)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Animation::GetStateAtIndex(System.Int32)");
    // The cast is unchecked: it relies on the engine handing back an AnimationState, or null.
    return static_cast<AnimationState*>(s_Call(this, index));
}

// Static, so no object is passed along. The state and transition records below compare against
// this function's results, so it has to be the same hash the animator used when filling them.
std::int32_t Animator::StringToHash(Kestro::String* name)
{
    static Kestro::InternalCall<std::int32_t(Kestro::String*)> s_Call(
        "OrvexEngine.Animator::StringToHash(System.String)");
    return s_Call(name);
}

// SetTrigger in the header forwards here; the public name and the engine-bound one are kept apart,
// as they are for ResetTrigger.
void Animator::SetTriggerString(Kestro::String* name)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Animator::SetTriggerString(System.String)");
    s_Call(this, name);
}

void Animator::ResetTriggerString(Kestro::String* name)
{
    static Kestro::InternalCall<void(Kestro::Object*, Kestro::String*)> s_Call(
        "OrvexEngine.Animator::ResetTriggerString(System.String)");
    s_Call(this, name);
}

Object* Animator::get_runtimeAnimatorController()
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*)> s_Call(
        "OrvexEngine.Animator::get_runtimeAnimatorController()");
    return static_cast<Object*>(s_Call(this));
}

namespace AnimationDetail
{
// Equal texts hash alike: the characters' hash of the script runtime's strings.
std::uint32_t TextHash(Kestro::String* text)
{
    // Each step multiplies by 33 first and then mixes in the character by exclusive or. For "A"
    // (65) that is 5381 * 33 = 177573, then 177573 ^ 65 = 177636. The arithmetic is unsigned, so
    // long texts wrap round without undefined behaviour. The text must not be null.
    std::uint32_t hash = 5381;
    for (char16_t c : text->GetView())
        hash = hash * 33 ^ c;
    return hash;
}

void LogMisreadSender(const char* text)
{
    Debug::LogError(Kestro::String::New(text));
}
} // namespace AnimationDetail

// Sets every field, so a new event has a definite value for each getter. The two texts become
// string objects rather than null, which lets GetHashCode work before a function name is set.
void AnimationEvent::Ctor()
{
    m_Time = 0.0F;
    m_FunctionName = Kestro::String::New("");
    m_StringParameter = Kestro::String::New("");
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0F;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    // With this source both firedBy getters answer false, and asking for a sender logs an error.
    m_Source = kMadeByScript;
    m_StateSender = nullptr;
    // The empty braces zero the whole record, so a script-made event hands out zeros instead of
    // leftover memory.
    m_AnimatorStateInfo = AnimatorStateInfo{};
    m_AnimatorClipInfo = AnimatorClipInfo{};
}

// The error is only logged and does not end the call: the stored sender is still returned, which
// is null if nothing replaced the constructor's value. Callers that want no log entry ask
// get_firedByLegacyAnimation first.
AnimationState* AnimationEvent::get_sendingState()
{
    if (m_Source != kFiredByLegacy)
        AnimationDetail::LogMisreadSender(
            "AnimationEvent was not fired by an Animation component: it has no sending state.");
    return m_StateSender;
}

// Returns the record by value, so a script changing the result does not alter the event. After the
// error it still returns what is stored, as get_sendingState does.
AnimatorStateInfo AnimationEvent::get_sendingStateInfo()
{
    if (m_Source != kFiredByAnimator)
        AnimationDetail::LogMisreadSender("AnimationEvent was not fired by an Animator: it has no sending state info.");
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_sendingClipInfo()
{
    if (m_Source != kFiredByAnimator)
        AnimationDetail::LogMisreadSender("AnimationEvent was not fired by an Animator: it has no sending clip info.");
    return m_AnimatorClipInfo;
}

std::int32_t AnimationEvent::GetHashCode()
{
    // This test has to come first, because TextHash reads the string without checking it.
    if (m_FunctionName == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("");
    std::uint32_t timeBits;
    // Copies the float's bit pattern rather than converting its value, so times 0.25 and 0.5 give
    // different numbers where a conversion to integer would make both 0.
    std::memcpy(&timeBits, &m_Time, sizeof(timeBits));
    // For the function name "A" at time 0 the result is 177636 * 33 + 0 = 5861988. The sum is
    // formed unsigned so that it may wrap, and only then becomes the signed result. Other event
    // fields take no part, so events that differ only in their parameters hash alike.
    return static_cast<std::int32_t>(AnimationDetail::TextHash(m_FunctionName) * 33U + timeBits);
}

bool AnimatorStateInfo::IsName(Kestro::String* name)
{
    // Hashed once and compared three times, so the text crosses to the engine a single time. A
    // script may give the bare state name or the full path. Null hashes to 0 and so matches a
    // record with a zero in any of the three fields.
    const std::int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPathHash || hash == m_StateNameHash || hash == m_PathHash;
}

bool AnimatorStateInfo::IsTag(Kestro::String* tag)
{
    return Animator::StringToHash(tag) == m_TagHash;
}

// The second hash is computed only when the bare name did not match. The user name is deliberately
// not tried here; IsUserName compares that one.
bool AnimatorTransitionInfo::IsName(Kestro::String* name)
{
    return Animator::StringToHash(name) == m_NameHash || Animator::StringToHash(name) == m_FullPathHash;
}

bool AnimatorTransitionInfo::IsUserName(Kestro::String* name)
{
    return Animator::StringToHash(name) == m_UserNameHash;
}

Animation::Enumerator* Animation::GetEnumerator()
{
    // The object comes from the runtime's allocator, and its two fields are filled in by hand
    // straight afterwards.
    Enumerator* enumerator = static_cast<Enumerator*>(Kestro::Object::New(Kestro::ClassOf<Enumerator*>()));
    enumerator->m_Outer = this;
    // The walk starts before the first state, so MoveNext must be called before get_Current.
    enumerator->m_CurrentIndex = -1;
    return enumerator;
}

// Looks the state up anew at each call. Before the first MoveNext the index is -1, and after the
// walk it is at least the count; in both cases GetStateAtIndex raises its out-of-bounds error.
Kestro::Object* Animation::Enumerator::get_Current()
{
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

bool Animation::Enumerator::MoveNext()
{
    const std::int32_t count = m_Outer->GetStateCount();
    // The index advances even when the answer is false. With two states it goes from -1 to 0
    // (true), 1 (true) and 2 (false); Reset puts it back to -1.
    return ++m_CurrentIndex < count;
}

namespace
{
// The caller owns the returned array and must release it with delete[].
char* CopyText(Kestro::String* text)
{
    if (text == nullptr)
        return nullptr;
    const std::string utf8 = text->ToUTF8();
    // The size counts UTF-8 bytes, not characters, and the extra one holds the terminator: "abc"
    // takes 4 bytes, while a single "é" takes 3.
    char* copy = new char[utf8.size() + 1];
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}
} // namespace

// The result owns two separate allocations. Copying the record copies only the pointers, so just
// one of the copies may be passed to FreeNativeHumanBone.
NativeHumanBone ToNativeHumanBone(const HumanBone& bone)
{
    return NativeHumanBone{CopyText(bone.m_BoneName), CopyText(bone.m_HumanName), bone.limit};
}

void FreeNativeHumanBone(NativeHumanBone& bone)
{
    delete[] bone.boneName;
    delete[] bone.humanName;
    // With the pointers cleared, a second call for the same record deletes null, which does
    // nothing. Names that were null from the start pass through delete[] the same way.
    bone.boneName = nullptr;
    bone.humanName = nullptr;
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for all the blocks below, leaving the C++ type, its base and
// the script name to vary. Inside a block, c is the builder that takes the registrations.
#define ORVEX_ENGINE_ANIMATION_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

// Enums and value records give void as their base, having no base class to name.
ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::WrapMode, void, "WrapMode")
{
    using OrvexEngine::WrapMode;
    c.Value("Default", WrapMode::Default);
    c.Value("Once", WrapMode::Once);
    // Shares the value 1 with Once, so both names must stay registered for scripts that use
    // either.
    c.Value("Clamp", WrapMode::Clamp);
    c.Value("Loop", WrapMode::Loop);
    c.Value("PingPong", WrapMode::PingPong);
    c.Value("ClampForever", WrapMode::ClampForever);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::PlayMode, void, "PlayMode")
{
    c.Value("StopSameLayer", OrvexEngine::PlayMode::StopSameLayer);
    c.Value("StopAll", OrvexEngine::PlayMode::StopAll);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::Motion, OrvexEngine::Object, "Motion")
{
    // Scripts meet Motion through derived classes such as AnimationClip and are not meant to
    // create one directly.
    c.Flags(Kestro::kClassAbstract);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimationClip, OrvexEngine::Motion, "AnimationClip") {}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimationState, Kestro::Object, "AnimationState")
{
    // The member is inherited from ScriptingRecordWrapper in C++, but the base named above is
    // Kestro::Object, so the field is registered here.
    c.Field("m_NativeRecord", &OrvexEngine::AnimationState::m_NativeRecord, Kestro::kFieldPrivate);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimationEventReceiverAttribute, Kestro::AttributeObject,
                             "AnimationEventReceiverAttribute")
{
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimationEvent, Kestro::Object, "AnimationEvent")
{
    using OrvexEngine::AnimationEvent;
    c.Field("m_Time", &AnimationEvent::m_Time, Kestro::kFieldPrivate);
    c.Field("m_FunctionName", &AnimationEvent::m_FunctionName, Kestro::kFieldPrivate);
    c.Field("m_StringParameter", &AnimationEvent::m_StringParameter, Kestro::kFieldPrivate);
    c.Field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter, Kestro::kFieldPrivate);
    c.Field("m_FloatParameter", &AnimationEvent::m_FloatParameter, Kestro::kFieldPrivate);
    c.Field("m_IntParameter", &AnimationEvent::m_IntParameter, Kestro::kFieldPrivate);
    c.Field("m_MessageOptions", &AnimationEvent::m_MessageOptions, Kestro::kFieldPrivate);
    c.Field("m_Source", &AnimationEvent::m_Source, Kestro::kFieldPrivate);
    c.Field("m_StateSender", &AnimationEvent::m_StateSender, Kestro::kFieldPrivate);
    c.Field("m_AnimatorStateInfo", &AnimationEvent::m_AnimatorStateInfo, Kestro::kFieldPrivate);
    c.Field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo, Kestro::kFieldPrivate);
    c.Constructor<&AnimationEvent::Ctor>();
    c.Method<&AnimationEvent::get_time>("get_time");
    c.Method<&AnimationEvent::set_time>("set_time");
    c.Method<&AnimationEvent::get_functionName>("get_functionName");
    c.Method<&AnimationEvent::set_functionName>("set_functionName");
    c.Method<&AnimationEvent::get_stringParameter>("get_stringParameter");
    c.Method<&AnimationEvent::set_stringParameter>("set_stringParameter");
    // The data pair reads and writes the same field as the stringParameter pair, so a value set
    // through one name is seen through the other.
    c.Method<&AnimationEvent::get_data>("get_data");
    c.Method<&AnimationEvent::set_data>("set_data");
    c.Method<&AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter");
    c.Method<&AnimationEvent::set_objectReferenceParameter>("set_objectReferenceParameter");
    c.Method<&AnimationEvent::get_floatParameter>("get_floatParameter");
    c.Method<&AnimationEvent::set_floatParameter>("set_floatParameter");
    c.Method<&AnimationEvent::get_intParameter>("get_intParameter");
    c.Method<&AnimationEvent::set_intParameter>("set_intParameter");
    c.Method<&AnimationEvent::get_messageOptions>("get_messageOptions");
    c.Method<&AnimationEvent::set_messageOptions>("set_messageOptions");
    c.Method<&AnimationEvent::get_firedByLegacyAnimation>("get_firedByLegacyAnimation");
    c.Method<&AnimationEvent::get_firedByAnimator>("get_firedByAnimator");
    c.Method<&AnimationEvent::get_sendingState>("get_sendingState");
    c.Method<&AnimationEvent::get_sendingStateInfo>("get_sendingStateInfo");
    c.Method<&AnimationEvent::get_sendingClipInfo>("get_sendingClipInfo");
    // Flagged virtual as well as public, so that a call through the base object type can reach
    // this hash.
    c.Method<&AnimationEvent::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimatorStateInfo, void, "AnimatorStateInfo")
{
    using OrvexEngine::AnimatorStateInfo;
    // The script-side names drop the Hash suffix, although the fields hold hashes and not texts.
    c.Field("m_Name", &AnimatorStateInfo::m_StateNameHash, Kestro::kFieldPrivate);
    c.Field("m_Path", &AnimatorStateInfo::m_PathHash, Kestro::kFieldPrivate);
    c.Field("m_FullPath", &AnimatorStateInfo::m_FullPathHash, Kestro::kFieldPrivate);
    c.Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, Kestro::kFieldPrivate);
    c.Field("m_Length", &AnimatorStateInfo::m_Length, Kestro::kFieldPrivate);
    c.Field("m_Speed", &AnimatorStateInfo::m_Speed, Kestro::kFieldPrivate);
    c.Field("m_SpeedMultiplier", &AnimatorStateInfo::m_SpeedMultiplier, Kestro::kFieldPrivate);
    c.Field("m_Tag", &AnimatorStateInfo::m_TagHash, Kestro::kFieldPrivate);
    // Stored as a 32-bit integer to keep the 36-byte layout; get_loop turns any non-zero value
    // into true.
    c.Field("m_Loop", &AnimatorStateInfo::m_Loop, Kestro::kFieldPrivate);
    c.Method<&AnimatorStateInfo::IsName>("IsName");
    c.Method<&AnimatorStateInfo::IsTag>("IsTag");
    c.Method<&AnimatorStateInfo::get_stateNameHash>("get_stateNameHash");
    c.Method<&AnimatorStateInfo::get_pathHash>("get_pathHash");
    c.Method<&AnimatorStateInfo::get_fullPathHash>("get_fullPathHash");
    c.Method<&AnimatorStateInfo::get_normalizedTime>("get_normalizedTime");
    c.Method<&AnimatorStateInfo::get_length>("get_length");
    c.Method<&AnimatorStateInfo::get_speed>("get_speed");
    c.Method<&AnimatorStateInfo::get_speedMultiplier>("get_speedMultiplier");
    c.Method<&AnimatorStateInfo::get_tagHash>("get_tagHash");
    c.Method<&AnimatorStateInfo::get_loop>("get_loop");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimatorTransitionInfo, void, "AnimatorTransitionInfo")
{
    using OrvexEngine::AnimatorTransitionInfo;
    c.Field("m_FullPath", &AnimatorTransitionInfo::m_FullPathHash, Kestro::kFieldPrivate);
    c.Field("m_UserName", &AnimatorTransitionInfo::m_UserNameHash, Kestro::kFieldPrivate);
    c.Field("m_Name", &AnimatorTransitionInfo::m_NameHash, Kestro::kFieldPrivate);
    c.Field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime, Kestro::kFieldPrivate);
    // A one-byte bool followed by three bytes of padding: 16 + 1 + 3 + 4 gives the 24 bytes the
    // header asserts.
    c.Field("m_AnyState", &AnimatorTransitionInfo::m_AnyState, Kestro::kFieldPrivate);
    // Holds bit flags despite its script name: 2 marks an entry and 4 an exit, so a value of 6
    // makes both get_entry and get_exit true.
    c.Field("m_TransitionType", &AnimatorTransitionInfo::m_TransitionFlags, Kestro::kFieldPrivate);
    c.Method<&AnimatorTransitionInfo::IsName>("IsName");
    c.Method<&AnimatorTransitionInfo::IsUserName>("IsUserName");
    c.Method<&AnimatorTransitionInfo::get_fullPathHash>("get_fullPathHash");
    c.Method<&AnimatorTransitionInfo::get_nameHash>("get_nameHash");
    c.Method<&AnimatorTransitionInfo::get_userNameHash>("get_userNameHash");
    c.Method<&AnimatorTransitionInfo::get_normalizedTime>("get_normalizedTime");
    c.Method<&AnimatorTransitionInfo::get_anyState>("get_anyState");
    c.Method<&AnimatorTransitionInfo::get_entry>("get_entry");
    c.Method<&AnimatorTransitionInfo::get_exit>("get_exit");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimatorClipInfo, void, "AnimatorClipInfo")
{
    using OrvexEngine::AnimatorClipInfo;
    c.Field("m_ClipInstanceID", &AnimatorClipInfo::m_ClipInstanceID, Kestro::kFieldPrivate);
    c.Field("m_Weight", &AnimatorClipInfo::m_Weight, Kestro::kFieldPrivate);
    c.Method<&AnimatorClipInfo::get_weight>("get_weight");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::HumanBoneLimit, void, "HumanBoneLimit")
{
    using OrvexEngine::HumanBoneLimit;
    c.Field("m_Min", &HumanBoneLimit::m_Min, Kestro::kFieldPrivate);
    c.Field("m_Max", &HumanBoneLimit::m_Max, Kestro::kFieldPrivate);
    c.Field("m_Center", &HumanBoneLimit::m_Center, Kestro::kFieldPrivate);
    c.Field("m_AxisLength", &HumanBoneLimit::m_AxisLength, Kestro::kFieldPrivate);
    c.Field("m_UseDefaultValues", &HumanBoneLimit::m_UseDefaultValues, Kestro::kFieldPrivate);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::HumanBone, void, "HumanBone")
{
    using OrvexEngine::HumanBone;
    c.Field("m_BoneName", &HumanBone::m_BoneName, Kestro::kFieldPrivate);
    c.Field("m_HumanName", &HumanBone::m_HumanName, Kestro::kFieldPrivate);
    // Registered without the private flag the two names carry, because it has no accessor methods
    // and scripts reach it directly.
    c.Field("limit", &HumanBone::limit);
    c.Method<&HumanBone::get_boneName>("get_boneName");
    c.Method<&HumanBone::set_boneName>("set_boneName");
    c.Method<&HumanBone::get_humanName>("get_humanName");
    c.Method<&HumanBone::set_humanName>("set_humanName");
}

// The struct has no members to publish, so the block only makes the type known to the runtime.
ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::SkeletonBone, void, "SkeletonBone") {}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::Animation, OrvexEngine::Behaviour, "Animation")
{
    using OrvexEngine::Animation;
    using OrvexEngine::AnimationClip;
    using OrvexEngine::PlayMode;
    // Play is overloaded, so its bare address would be ambiguous as a template argument; each cast
    // picks one signature. All four share a script name and are told apart by their parameters.
    c.Method<static_cast<bool (Animation::*)()>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(Kestro::String*)>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(Kestro::String*, PlayMode)>(&Animation::Play)>("Play");
    // Private to scripts, like INTERNAL_CALL_Stop below: both are steps behind the public Play and
    // Stop.
    c.Method<&Animation::PlayDefaultAnimation>("PlayDefaultAnimation", Kestro::kMethodPrivate);
    c.Method<&Animation::Stop>("Stop");
    c.Method<&Animation::INTERNAL_CALL_Stop>("INTERNAL_CALL_Stop", Kestro::kMethodPrivate);
    c.Method<&Animation::set_wrapMode>("set_wrapMode");
    c.Method<static_cast<void (Animation::*)(AnimationClip*, Kestro::String*)>(&Animation::AddClip)>("AddClip");
    c.Method<static_cast<void (Animation::*)(AnimationClip*, Kestro::String*, std::int32_t, std::int32_t)>(
        &Animation::AddClip)>("AddClip");
    c.Method<static_cast<void (Animation::*)(AnimationClip*, Kestro::String*, std::int32_t, std::int32_t, bool)>(
        &Animation::AddClip)>("AddClip");
    c.Method<&Animation::GetStateCount>("GetStateCount");
    c.Method<&Animation::GetStateAtIndex>("GetStateAtIndex");
    c.Method<&Animation::GetEnumerator>("GetEnumerator");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::Animator, OrvexEngine::Behaviour, "Animator")
{
    using OrvexEngine::Animator;
    c.Method<&Animator::StringToHash>("StringToHash");
    c.Method<&Animator::SetTrigger>("SetTrigger");
    c.Method<&Animator::ResetTrigger>("ResetTrigger");
    // The engine-bound forms stay private, so scripts go through SetTrigger and ResetTrigger.
    c.Method<&Animator::SetTriggerString>("SetTriggerString", Kestro::kMethodPrivate);
    c.Method<&Animator::ResetTriggerString>("ResetTriggerString", Kestro::kMethodPrivate);
    c.Method<&Animator::get_runtimeAnimatorController>("get_runtimeAnimatorController");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::Animation::Enumerator, Kestro::Object, "AnimationStateEnumerator")
{
    using Enumerator = OrvexEngine::Animation::Enumerator;
    c.NestedIn<OrvexEngine::Animation>();
    // The interface's members are get_Current, MoveNext and Reset, so the three methods below must
    // keep exactly these names.
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Outer", &Enumerator::m_Outer, Kestro::kFieldPrivate);
    c.Field("m_CurrentIndex", &Enumerator::m_CurrentIndex, Kestro::kFieldPrivate);
    c.Method<&Enumerator::get_Current>("get_Current");
    c.Method<&Enumerator::MoveNext>("MoveNext");
    c.Method<&Enumerator::Reset>("Reset");
}
