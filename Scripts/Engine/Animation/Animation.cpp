#include "Scripts/Engine/Animation/Animation.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"

#include <climits>

namespace OrvexEngine
{
bool Animation::Play()
{
    return Play(PlayMode::StopSameLayer);
}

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
    s_Call(this, std::int32_t(mode));
}

void Animation::AddClip(AnimationClip* clip, Kestro::String* newName)
{
    AddClip(clip, newName, INT_MIN, INT_MAX, false);
}

void Animation::AddClip(AnimationClip* clip, Kestro::String* newName, std::int32_t firstFrame, std::int32_t lastFrame)
{
    AddClip(clip, newName, firstFrame, lastFrame, false);
}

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

AnimationState* Animation::GetStateAtIndex(std::int32_t index)
{
    static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
        "OrvexEngine.Animation::GetStateAtIndex(System.Int32)");
    return static_cast<AnimationState*>(s_Call(this, index));
}

std::int32_t Animator::StringToHash(Kestro::String* name)
{
    static Kestro::InternalCall<std::int32_t(Kestro::String*)> s_Call(
        "OrvexEngine.Animator::StringToHash(System.String)");
    return s_Call(name);
}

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

Animation::Enumerator* Animation::GetEnumerator()
{
    Enumerator* enumerator = static_cast<Enumerator*>(Kestro::Object::New(Kestro::ClassOf<Enumerator*>()));
    enumerator->m_Outer = this;
    enumerator->m_CurrentIndex = -1;
    return enumerator;
}

Kestro::Object* Animation::Enumerator::get_Current()
{
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

bool Animation::Enumerator::MoveNext()
{
    const std::int32_t count = m_Outer->GetStateCount();
    return ++m_CurrentIndex < count;
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_ANIMATION_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::WrapMode, void, "WrapMode")
{
    using OrvexEngine::WrapMode;
    c.Value("Default", WrapMode::Default);
    c.Value("Once", WrapMode::Once);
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
    c.Flags(Kestro::kClassAbstract);
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimationClip, OrvexEngine::Motion, "AnimationClip") {}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::AnimationState, Kestro::Object, "AnimationState")
{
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
    c.Method<&AnimationEvent::get_time>("get_time");
    c.Method<&AnimationEvent::get_functionName>("get_functionName");
    c.Method<&AnimationEvent::get_stringParameter>("get_stringParameter");
    c.Method<&AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter");
    c.Method<&AnimationEvent::get_floatParameter>("get_floatParameter");
    c.Method<&AnimationEvent::get_intParameter>("get_intParameter");
    c.Method<&AnimationEvent::get_animationState>("get_animationState");
    c.Method<&AnimationEvent::get_isFiredByLegacy>("get_isFiredByLegacy");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::Animation, OrvexEngine::Behaviour, "Animation")
{
    using OrvexEngine::Animation;
    using OrvexEngine::AnimationClip;
    using OrvexEngine::PlayMode;
    c.Method<static_cast<bool (Animation::*)()>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(PlayMode)>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(Kestro::String*)>(&Animation::Play)>("Play");
    c.Method<static_cast<bool (Animation::*)(Kestro::String*, PlayMode)>(&Animation::Play)>("Play");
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
    c.Method<&Animator::SetTriggerString>("SetTriggerString", Kestro::kMethodPrivate);
    c.Method<&Animator::ResetTriggerString>("ResetTriggerString", Kestro::kMethodPrivate);
    c.Method<&Animator::get_runtimeAnimatorController>("get_runtimeAnimatorController");
}

ORVEX_ENGINE_ANIMATION_CLASS(OrvexEngine::Animation::Enumerator, Kestro::Object, "AnimationStateEnumerator")
{
    using Enumerator = OrvexEngine::Animation::Enumerator;
    c.NestedIn<OrvexEngine::Animation>();
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Outer", &Enumerator::m_Outer, Kestro::kFieldPrivate);
    c.Field("m_CurrentIndex", &Enumerator::m_CurrentIndex, Kestro::kFieldPrivate);
    c.Method<&Enumerator::get_Current>("get_Current");
    c.Method<&Enumerator::MoveNext>("MoveNext");
    c.Method<&Enumerator::Reset>("Reset");
}
