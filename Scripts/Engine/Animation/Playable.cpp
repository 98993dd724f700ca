/*
 * Implements the script-side Playable class and describes it and its companion types to the script
 * runtime. A playable refers to its engine node through m_NativeRecord: construction clears the
 * field and normally has the engine create the node, Dispose releases it, and a null field marks a
 * playable without a node. Connecting, disconnecting and weight access check validity or port
 * bounds first and then go to the internal calls, which reach the engine by name. Equality goes by
 * the node's number, with null and disposed playables counted as the same.
 */
#include "Scripts/Engine/Animation/Playable.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"

#include <string>

namespace OrvexEngine::Experimental::Director
{
namespace
{
using Self = Kestro::Object*;

// Each wrapper below keeps its Call in a function-local static, so it is built on the first use
// and reused afterwards.
template<typename Signature>
using Call = Kestro::InternalCall<Signature>;
} // namespace

// --- Script-side members ---------------------------------------------------------------------------

void Playable::Ctor()
{
    CtorFinal(true);
}

// With final false the playable gets its number but no node, so it counts as not alive until
// InstantiateEnginePlayable is called for it.
void Playable::CtorFinal(bool final)
{
    // Has to be null before the node is requested, because the engine side returns without
    // creating one when the record is already set.
    m_NativeRecord.m_Value = nullptr;
    m_UniqueId = GenerateUniqueId();
    if (final)
        InstantiateEnginePlayable();
}

// Can be called repeatedly, since the release does nothing for a record that is already null.
// Afterwards IsAlive answers false and instance calls that need the node raise.
void Playable::Dispose()
{
    ReleaseEnginePlayable();
    m_NativeRecord.m_Value = nullptr;
}

void Playable::Finalize()
{
    // Only a playable whose engine node is gone reaches its finalizer (the node holds it alive).
    if (m_NativeRecord.m_Value != nullptr)
        Dispose();
}

bool Playable::Connect(Playable* source, Playable* target)
{
    // -1 stands for any port; the checks in the longer overload let it through and it reaches the
    // engine as it is.
    return Connect(source, target, -1, -1);
}

bool Playable::Connect(Playable* source, Playable* target, std::int32_t sourcePort, std::int32_t targetPort)
{
    // The source has to be known as alive before its outputs are counted, because the count comes
    // from its node.
    CheckPlayableValidity(source, Kestro::String::New("source"));
    source->CheckOutputBounds(sourcePort, true);
    // CheckInputBounds is an instance method, so the target is tested for null before it is called
    // on it.
    if (target == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("");
    target->CheckInputBounds(targetPort, true);
    return ConnectInternal(source, target, sourcePort, targetPort);
}

void Playable::Disconnect(Playable* target, std::int32_t inputPort)
{
    CheckPlayableValidity(target, Kestro::String::New("target"));
    // Unlike connecting, disconnecting needs a definite port: acceptAny is false, so -1 raises as
    // a negative index.
    target->CheckInputBounds(inputPort, false);
    DisconnectInternal(target, inputPort);
}

float Playable::GetInputWeight(std::int32_t index)
{
    // Raises for a port that does not exist before the engine sees the index.
    CheckInputBounds(index);
    return GetInputWeightInternal(index);
}

bool Playable::SetInputWeight(std::int32_t index, float weight)
{
    CheckInputBounds(index);
    return SetInputWeightInternal(index, weight);
}

// Refills the caller's list instead of returning an array. Old entries are cleared first, then the
// engine writes one entry per input port, null for an unconnected one, so the list's count ends up
// equal to the input count.
void Playable::GetInputs(Kestro::ListRef<Playable*> list)
{
    if (!list)
        Kestro::Raise<Kestro::NullReferenceException>("");
    list.Clear();
    GetInputsInternal(list.Get());
}

void Playable::GetOutputs(Kestro::ListRef<Playable*> list)
{
    // A null list has to raise before Clear is called on it.
    if (!list)
        Kestro::Raise<Kestro::NullReferenceException>("");
    list.Clear();
    GetOutputsInternal(list.Get());
}

void Playable::CheckInputBounds(std::int32_t index)
{
    CheckInputBounds(index, false);
}

// Returns quietly for a valid index and raises otherwise. With 2 inputs, 0 and 1 pass and 2
// raises; -1 passes only when acceptAny is true.
void Playable::CheckInputBounds(std::int32_t index, bool acceptAny)
{
    if (index == -1 && acceptAny)
        return;
    if (index < 0)
        Kestro::Raise<Kestro::IndexOutOfRangeException>("Index must not be negative");
    // The array has a slot for each input port, connected or not, so its length is the input
    // count. A playable without a node raises in this call, before the upper bound is tested.
    Kestro::ArrayRef<Playable*> inputs = GetInputs();
    if (index < inputs.Length())
        return;
    Kestro::Raise<Kestro::IndexOutOfRangeException>("Index " + std::to_string(index) +
                                                    " is greater than the number of available inputs (" +
                                                    std::to_string(inputs.Length()) + ").");
}

void Playable::CheckOutputBounds(std::int32_t index, bool acceptAny)
{
    if (index == -1 && acceptAny)
        return;
    if (index < 0)
        Kestro::Raise<Kestro::IndexOutOfRangeException>("Index must not be negative");
    // Outputs follow the same rule as inputs, but the count is asked for directly, without
    // building an array.
    const std::int32_t count = get_outputCount();
    if (index < count)
        return;
    Kestro::Raise<Kestro::IndexOutOfRangeException>("Index " + std::to_string(index) +
                                                    " is greater than the number of available outputs (" +
                                                    std::to_string(count) + ").");
}

// The name goes into the message, so it must not be null: a disposed source raises "Playable
// source is null or has been disposed." The result is always true, as the other outcome raises.
bool Playable::CheckPlayableValidity(Playable* playable, Kestro::String* name)
{
    if (playable == nullptr || playable->m_NativeRecord.m_Value == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Playable " + name->ToUTF8() + " is null or has been disposed.");
    return true;
}

// A disposed playable is still a script object, only with a null record, and gives false. Null
// itself raises, which is why ComparePlayables tests for null before calling this.
bool Playable::IsAlive(Playable* playable)
{
    if (playable == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("");
    return playable->m_NativeRecord.m_Value != nullptr;
}

// Null and disposed count as the same absent value: a disposed playable equals null, two disposed
// ones equal each other, and a live one equals neither.
bool Playable::ComparePlayables(Playable* a, Playable* b)
{
    const bool aAbsent = a == nullptr || !IsAlive(a);
    const bool bAbsent = b == nullptr || !IsAlive(b);
    if (aAbsent && bAbsent)
        return true;
    if (aAbsent != bAbsent)
        return false;
    // Both playables are alive at this point, so neither call raises for a missing node.
    return a->GetUniqueIDInternal() == b->GetUniqueIDInternal();
}

bool Playable::Equals(Kestro::Object* other)
{
    // Stays null for null and for an object of another class, so a live playable is unequal to
    // both.
    Playable* playable = nullptr;
    Kestro::Class* playableClass = Kestro::ClassOf<Playable*>();
    // The class is tested before the cast because static_cast does not check it.
    if (other != nullptr && (other->GetClass() == playableClass || other->GetClass()->IsSubclassOf(playableClass)))
        playable = static_cast<Playable*>(other);
    return ComparePlayables(this, playable);
}

// --- Internal calls --------------------------------------------------------------------------------

std::int32_t Playable::GenerateUniqueId()
{
    // The names in these wrappers include the parameter types, while the registration on the
    // engine side gives class and method alone. When a signature changes, the string and the Call
    // type have to change together.
    static Call<std::int32_t()> s_Call("OrvexEngine.Experimental.Director.Playable::GenerateUniqueId()");
    return s_Call();
}

void Playable::InstantiateEnginePlayable()
{
    static Call<void(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::InstantiateEnginePlayable()");
    s_Call(this);
}

void Playable::ReleaseEnginePlayable()
{
    static Call<void(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::ReleaseEnginePlayable()");
    s_Call(this);
}

std::int32_t Playable::GetUniqueIDInternal()
{
    static Call<std::int32_t(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::GetUniqueIDInternal()");
    return s_Call(this);
}

bool Playable::ConnectInternal(Playable* source, Playable* target, std::int32_t sourcePort, std::int32_t targetPort)
{
    // This method is static for scripts, so the two leading arguments are the source and target
    // themselves and no calling object is passed.
    static Call<bool(Self, Self, std::int32_t, std::int32_t)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::ConnectInternal(OrvexEngine.Experimental.Director.Playable,"
        "OrvexEngine.Experimental.Director.Playable,System.Int32,System.Int32)");
    return s_Call(source, target, sourcePort, targetPort);
}

void Playable::DisconnectInternal(Playable* target, std::int32_t inputPort)
{
    static Call<void(Self, std::int32_t)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::DisconnectInternal(OrvexEngine.Experimental.Director.Playable,"
        "System.Int32)");
    s_Call(target, inputPort);
}

bool Playable::SetInputWeightInternal(std::int32_t index, float weight)
{
    static Call<bool(Self, std::int32_t, float)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::SetInputWeightInternal(System.Int32,System.Single)");
    return s_Call(this, index, weight);
}

float Playable::GetInputWeightInternal(std::int32_t index)
{
    static Call<float(Self, std::int32_t)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::GetInputWeightInternal(System.Int32)");
    return s_Call(this, index);
}

double Playable::get_time()
{
    static Call<double(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::get_time()");
    return s_Call(this);
}

void Playable::set_time(double time)
{
    static Call<void(Self, double)> s_Call("OrvexEngine.Experimental.Director.Playable::set_time(System.Double)");
    s_Call(this, time);
}

PlayState Playable::get_state()
{
    static Call<std::int32_t(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::get_state()");
    // The state crosses to the engine as a 32-bit integer and becomes the enum again here;
    // set_state converts the other way.
    return PlayState(s_Call(this));
}

void Playable::set_state(PlayState state)
{
    static Call<void(Self, std::int32_t)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::set_state(OrvexEngine.Experimental.Director.PlayState)");
    s_Call(this, std::int32_t(state));
}

Playable* Playable::GetInput(std::int32_t index)
{
    static Call<Self(Self, std::int32_t)> s_Call("OrvexEngine.Experimental.Director.Playable::GetInput(System.Int32)");
    // Null comes back for a port without a real node. The cast is unchecked and relies on nodes
    // being created with a Playable as their script object.
    return static_cast<Playable*>(s_Call(this, index));
}

Kestro::ArrayRef<Playable*> Playable::GetInputs()
{
    static Call<Kestro::Array*(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::GetInputs()");
    // The engine creates the array with the Playable class, so the typed view fits its elements.
    // Each call gets a new array, and changing it does not change the connections.
    return Kestro::ArrayRef<Playable*>(s_Call(this));
}

std::int32_t Playable::get_inputCount()
{
    static Call<std::int32_t(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::get_inputCount()");
    return s_Call(this);
}

std::int32_t Playable::get_outputCount()
{
    static Call<std::int32_t(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::get_outputCount()");
    return s_Call(this);
}

void Playable::ClearInputs()
{
    static Call<void(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::ClearInputs()");
    s_Call(this);
}

Playable* Playable::GetOutput(std::int32_t index)
{
    static Call<Self(Self, std::int32_t)> s_Call("OrvexEngine.Experimental.Director.Playable::GetOutput(System.Int32)");
    return static_cast<Playable*>(s_Call(this, index));
}

Kestro::ArrayRef<Playable*> Playable::GetOutputs()
{
    static Call<Kestro::Array*(Self)> s_Call("OrvexEngine.Experimental.Director.Playable::GetOutputs()");
    return Kestro::ArrayRef<Playable*>(s_Call(this));
}

void Playable::GetInputsInternal(Kestro::Object* list)
{
    // The list travels as a plain object and the engine casts it to its list type without a check,
    // so it must be a real list, as the one from GetInputs is.
    static Call<void(Self, Self)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::GetInputsInternal(System.Object)");
    s_Call(this, list);
}

void Playable::GetOutputsInternal(Kestro::Object* list)
{
    static Call<void(Self, Self)> s_Call(
        "OrvexEngine.Experimental.Director.Playable::GetOutputsInternal(System.Object)");
    s_Call(this, list);
}
} // namespace OrvexEngine::Experimental::Director

// Fixes the assembly and namespace, so the descriptions below give only type, base and script
// name.
#define ORVEX_DIRECTOR_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine.Experimental.Director", name)

// The enum and FrameData have void in the place of a base, while the class types name
// Kestro::Object.
ORVEX_DIRECTOR_CLASS(OrvexEngine::Experimental::Director::PlayState, void, "PlayState")
{
    using OrvexEngine::Experimental::Director::PlayState;
    c.Value("Paused", PlayState::Paused);
    c.Value("Playing", PlayState::Playing);
}

// The fields are private and only getters are listed, so scripts read a frame's values through the
// methods.
ORVEX_DIRECTOR_CLASS(OrvexEngine::Experimental::Director::FrameData, void, "FrameData")
{
    using OrvexEngine::Experimental::Director::FrameData;
    c.Field("m_UpdateId", &FrameData::m_UpdateId, Kestro::kFieldPrivate);
    c.Field("m_Time", &FrameData::m_Time, Kestro::kFieldPrivate);
    c.Field("m_LastTime", &FrameData::m_LastTime, Kestro::kFieldPrivate);
    c.Field("m_TimeScale", &FrameData::m_TimeScale, Kestro::kFieldPrivate);
    c.Method<&FrameData::get_updateId>("get_updateId");
    c.Method<&FrameData::get_time>("get_time");
    c.Method<&FrameData::get_lastTime>("get_lastTime");
    c.Method<&FrameData::get_timeScale>("get_timeScale");
}

ORVEX_DIRECTOR_CLASS(OrvexEngine::Experimental::Director::AnimatorControllerPlayable, Kestro::Object,
                     "AnimatorControllerPlayable")
{
}

ORVEX_DIRECTOR_CLASS(OrvexEngine::Experimental::Director::Playable, Kestro::Object, "Playable")
{
    using Kestro::kMethodPrivate;
    using OrvexEngine::Experimental::Director::Playable;
    c.Implements<Kestro::IDisposable>();
    // The engine's calls reach the node through this field by way of ScriptingRecordWrapper, so it
    // has to stay the first field of the object.
    c.Field("m_NativeRecord", &Playable::m_NativeRecord, Kestro::kFieldPrivate);
    c.Field("m_UniqueId", &Playable::m_UniqueId, Kestro::kFieldPrivate);
    c.Constructor<&Playable::Ctor>();
    // Family access is the script world's protected: a derived class can call this constructor
    // with false and create its node later.
    c.Constructor<&Playable::CtorFinal>(Kestro::kMethodFamily);
    c.Finalizer<&Playable::Finalize>();
    c.Method<&Playable::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    // Connect is overloaded, so the cast is needed to choose which function's address is taken.
    // Both keep the same script name and are told apart by their parameters.
    c.Method<static_cast<bool (*)(Playable*, Playable*)>(&Playable::Connect)>("Connect");
    c.Method<static_cast<bool (*)(Playable*, Playable*, std::int32_t, std::int32_t)>(&Playable::Connect)>("Connect");
    c.Method<&Playable::Disconnect>("Disconnect");
    c.Method<&Playable::GetInputWeight>("GetInputWeight");
    c.Method<&Playable::SetInputWeight>("SetInputWeight");
    c.Method<static_cast<void (Playable::*)(Kestro::ListRef<Playable*>)>(&Playable::GetInputs)>("GetInputs");
    c.Method<static_cast<void (Playable::*)(Kestro::ListRef<Playable*>)>(&Playable::GetOutputs)>("GetOutputs");
    c.Method<static_cast<void (Playable::*)(std::int32_t)>(&Playable::CheckInputBounds)>("CheckInputBounds",
                                                                                         kMethodPrivate);
    c.Method<static_cast<void (Playable::*)(std::int32_t, bool)>(&Playable::CheckInputBounds)>("CheckInputBounds",
                                                                                               kMethodPrivate);
    c.Method<&Playable::CheckPlayableValidity>("CheckPlayableValidity", kMethodPrivate);
    c.Method<&Playable::IsAlive>("IsAlive", kMethodPrivate);
    c.Method<&Playable::ComparePlayables>("ComparePlayables", kMethodPrivate);
    // Operators are found by these special names, so scripts can write ==, != and the implicit
    // conversion.
    c.Method<&Playable::op_Equality>("op_Equality");
    c.Method<&Playable::op_Inequality>("op_Inequality");
    c.Method<&Playable::op_Implicit>("op_Implicit");
    c.Method<&Playable::Equals>("Equals", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Playable::GetHashCode>("GetHashCode", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    // The four methods from here to OnSetPlayState are virtual, so script classes derived from
    // Playable can override them.
    c.Method<&Playable::PrepareFrame>("PrepareFrame", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Playable::ProcessFrame>("ProcessFrame", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Playable::OnSetTime>("OnSetTime", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Playable::OnSetPlayState>("OnSetPlayState", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Playable::GenerateUniqueId>("GenerateUniqueId", kMethodPrivate);
    c.Method<&Playable::InstantiateEnginePlayable>("InstantiateEnginePlayable", kMethodPrivate);
    c.Method<&Playable::ReleaseEnginePlayable>("ReleaseEnginePlayable", kMethodPrivate);
    c.Method<&Playable::GetUniqueIDInternal>("GetUniqueIDInternal", kMethodPrivate);
    // The raw connection and weight calls are private, so scripts go through the public methods
    // that check the ports first.
    c.Method<&Playable::ConnectInternal>("ConnectInternal", kMethodPrivate);
    c.Method<&Playable::DisconnectInternal>("DisconnectInternal", kMethodPrivate);
    c.Method<&Playable::SetInputWeightInternal>("SetInputWeightInternal", kMethodPrivate);
    c.Method<&Playable::GetInputWeightInternal>("GetInputWeightInternal", kMethodPrivate);
    c.Method<&Playable::get_time>("get_time");
    c.Method<&Playable::set_time>("set_time");
    c.Method<&Playable::get_state>("get_state");
    c.Method<&Playable::set_state>("set_state");
    c.Method<&Playable::GetInput>("GetInput");
    // Shares its script name with the list-filling overload above; this one goes straight to the
    // internal call and returns an array.
    c.Method<static_cast<Kestro::ArrayRef<Playable*> (Playable::*)()>(&Playable::GetInputs)>("GetInputs");
    c.Method<&Playable::get_inputCount>("get_inputCount");
    c.Method<&Playable::get_outputCount>("get_outputCount");
    c.Method<&Playable::ClearInputs>("ClearInputs");
    c.Method<&Playable::GetOutput>("GetOutput");
    c.Method<static_cast<Kestro::ArrayRef<Playable*> (Playable::*)()>(&Playable::GetOutputs)>("GetOutputs");
    c.Method<&Playable::GetInputsInternal>("GetInputsInternal", kMethodPrivate);
    c.Method<&Playable::GetOutputsInternal>("GetOutputsInternal", kMethodPrivate);
}
