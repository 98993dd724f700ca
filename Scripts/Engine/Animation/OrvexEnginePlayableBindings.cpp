// The internal calls of OrvexEngine.Experimental.Director.Playable: the script object holds its
// engine node (Runtime/Animation/Playable.h) in its first field. Instance calls on a playable
// without a node raise NullReferenceException "GetRef"; the static ones never raise.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/List.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Scripts/Engine/Animation/Playable.h"

#include <atomic>

namespace orvex_engine_playable_bindings
{
using ScriptPlayable = OrvexEngine::Experimental::Director::Playable;

// The first number handed out is 1: fetch_add returns the old value 0 and one is added. Being
// atomic, the counter gives different numbers to playables constructed on different threads.
std::atomic<std::int32_t> s_UniqueIdCounter{0};

::Playable* Node(ScriptingObjectPtr self)
{
    // Used by the instance calls that need a node; the static calls and the release take other
    // paths, which accept a missing one.
    return ScriptingObjectGetNativeRecord<::Playable>(self);
}

ScriptingObjectPtr ScriptObjectOf(::Playable* node)
{
    return ::Playable::IsRealNode(node) ? node->GetScriptObject() : nullptr;
}

ScriptingClassPtr PlayableClass()
{
    return Kestro::ClassOf<ScriptPlayable*>();
}

std::int32_t GenerateUniqueId()
{
    return s_UniqueIdCounter.fetch_add(1) + 1;
}

// Creates the engine node and links both ways: the node receives the script object, and the script
// object's record receives the node. An object that already has a node keeps it, so a second call
// does not replace and lose the first.
void InstantiateEnginePlayable(ScriptingObjectPtr self)
{
    ScriptingRecordWrapper* wrapper = static_cast<ScriptingRecordWrapper*>(RaiseNullReferenceIfNull(self));
    if (wrapper->m_NativeRecord.m_Value != nullptr)
        return;
    wrapper->m_NativeRecord.m_Value = ORVEX_NEW(::Playable, kMemDirector)(self);
}

// Clears the record before giving up the node, so a repeated release finds null and returns. With
// a director manager the node is only queued; without one there is no queue to put it in, so its
// resources are released and it is deleted here.
void ReleaseEnginePlayable(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    ScriptingRecordWrapper* wrapper = static_cast<ScriptingRecordWrapper*>(self);
    ::Playable* node = static_cast<::Playable*>(wrapper->m_NativeRecord.m_Value);
    wrapper->m_NativeRecord.m_Value = nullptr;
    if (node == nullptr)
        return;
    if (DirectorManager* manager = GetDirectorManager())
        manager->QueueReleaseScriptNode(*node);
    else
    {
        node->ReleaseResources();
        ORVEX_DELETE(node, kMemDirector);
    }
}

// Nodes are compared by a number of their own: their addresses do not fit the script's 32 bits.
std::int32_t GetUniqueIDInternal(ScriptingObjectPtr self)
{
    return Node(self)->GetUniqueID();
}

bool ConnectInternal(ScriptingObjectPtr source, ScriptingObjectPtr target, std::int32_t sourcePort,
                     std::int32_t targetPort)
{
    // FromScriptObject is used instead of Node because a static call must not raise. The ports are
    // passed on unchanged, -1 included.
    return ::Playable::Connect(::Playable::FromScriptObject(source), ::Playable::FromScriptObject(target), sourcePort,
                               targetPort);
}

void DisconnectInternal(ScriptingObjectPtr target, std::int32_t inputPort)
{
    if (::Playable* node = ::Playable::FromScriptObject(target))
        ::Playable::Disconnect(node, inputPort);
}

bool SetInputWeightInternal(ScriptingObjectPtr self, std::int32_t index, float weight)
{
    ::Playable::SetInputWeight(Node(self), index, weight);
    // True says only that the weight was handed on; the script side checks the index range before
    // it calls.
    return true;
}

float GetInputWeightInternal(ScriptingObjectPtr self, std::int32_t index)
{
    return ::Playable::GetInputWeight(Node(self), index);
}

double GetTime(ScriptingObjectPtr self)
{
    return Node(self)->GetTime();
}

void SetTime(ScriptingObjectPtr self, double time)
{
    Node(self)->SetTime(time);
}

std::int32_t GetState(ScriptingObjectPtr self)
{
    return Node(self)->GetPlayState();
}

void SetState(ScriptingObjectPtr self, std::int32_t state)
{
    Node(self)->SetPlayState(state);
}

ScriptingObjectPtr GetInput(ScriptingObjectPtr self, std::int32_t index)
{
    return ScriptObjectOf(Node(self)->GetInput(index));
}

ScriptingObjectPtr GetOutput(ScriptingObjectPtr self, std::int32_t index)
{
    return ScriptObjectOf(Node(self)->GetOutput(index));
}

// Inputs picks the direction at compile time. The array has one slot per port with the port number
// as index, so a port without a real node holds null instead of being left out: three inputs with
// only the middle one connected give null, playable, null.
template<bool Inputs>
ScriptingArrayPtr PortArray(ScriptingObjectPtr self)
{
    ::Playable* node = Node(self);
    const int count = Inputs ? node->GetInputCount() : node->GetOutputCount();
    ScriptingArrayPtr array = ScriptingArrayNew(PlayableClass(), count);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetElement(array, i, ScriptObjectOf(Inputs ? node->GetInput(i) : node->GetOutput(i)));
    return array;
}

template<bool Inputs>
void FillList(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    ::Playable* node = Node(self);
    // Tested before the cast and the writes below, for callers that reach the internal call
    // directly; the script class's own list methods already raise on null.
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    Kestro::ListObject* results = static_cast<Kestro::ListObject*>(list);
    const int count = Inputs ? node->GetInputCount() : node->GetOutputCount();
    Kestro::Array* items = results->GetItems();
    // The list's array is reused when it is long enough. For 3 ports, an array of length 4 is kept
    // and the list's count becomes 3, while one of length 2 is replaced by a new array of length
    // 3.
    if (items == nullptr || items->GetLength() < count)
        items = ScriptingArrayNew(PlayableClass(), count);
    for (int i = 0; i < count; ++i)
        ScriptingArraySetElement(items, i, ScriptObjectOf(Inputs ? node->GetInput(i) : node->GetOutput(i)));
    results->SetItems(items, count);
}

std::int32_t GetInputCount(ScriptingObjectPtr self)
{
    return Node(self)->GetInputCount();
}

std::int32_t GetOutputCount(ScriptingObjectPtr self)
{
    return Node(self)->GetOutputCount();
}

void ClearInputs(ScriptingObjectPtr self)
{
    ::Playable::ClearInputs(Node(self));
}
} // namespace orvex_engine_playable_bindings

void RegisterOrvexEnginePlayableBindings()
{
    using namespace orvex_engine_playable_bindings;
// Adjacent string literals are joined, so name has to be a literal. A function argument with a
// comma in its template list would be split into two macro arguments.
#define ORVEX_PLAYABLE_CALL(name, function) \
    RegisterInternalCall("OrvexEngine.Experimental.Director.Playable::" name, &function)
    ORVEX_PLAYABLE_CALL("GenerateUniqueId", GenerateUniqueId);
    ORVEX_PLAYABLE_CALL("InstantiateEnginePlayable", InstantiateEnginePlayable);
    ORVEX_PLAYABLE_CALL("ReleaseEnginePlayable", ReleaseEnginePlayable);
    ORVEX_PLAYABLE_CALL("GetUniqueIDInternal", GetUniqueIDInternal);
    ORVEX_PLAYABLE_CALL("ConnectInternal", ConnectInternal);
    ORVEX_PLAYABLE_CALL("DisconnectInternal", DisconnectInternal);
    ORVEX_PLAYABLE_CALL("SetInputWeightInternal", SetInputWeightInternal);
    ORVEX_PLAYABLE_CALL("GetInputWeightInternal", GetInputWeightInternal);
    ORVEX_PLAYABLE_CALL("get_time", GetTime);
    ORVEX_PLAYABLE_CALL("set_time", SetTime);
    ORVEX_PLAYABLE_CALL("get_state", GetState);
    ORVEX_PLAYABLE_CALL("set_state", SetState);
    ORVEX_PLAYABLE_CALL("GetInput", GetInput);
    // The name GetInputs belongs to the array form here; the list form is registered as
    // GetInputsInternal and reached through the script class.
    ORVEX_PLAYABLE_CALL("GetInputs", PortArray<true>);
    ORVEX_PLAYABLE_CALL("get_inputCount", GetInputCount);
    ORVEX_PLAYABLE_CALL("get_outputCount", GetOutputCount);
    ORVEX_PLAYABLE_CALL("ClearInputs", ClearInputs);
    ORVEX_PLAYABLE_CALL("GetOutput", GetOutput);
    ORVEX_PLAYABLE_CALL("GetOutputs", PortArray<false>);
    ORVEX_PLAYABLE_CALL("GetInputsInternal", FillList<true>);
    ORVEX_PLAYABLE_CALL("GetOutputsInternal", FillList<false>);
#undef ORVEX_PLAYABLE_CALL
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEnginePlayableBindings);
