#include "Runtime/Animation/Playable.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrapper.h"

#include <new>

namespace PlayableDetail
{
// The multiplier of the topology hash (its high word 275155412, low word 1419247029).
constexpr UInt64 kHashMultiplier = 1181783497276652981ULL;

std::atomic<SInt32> s_NodeCount{0};

UInt64 RotateLeft(UInt64 value, unsigned count)
{
    count &= 63;
    return count == 0 ? value : (value << count) | (value >> (64 - count));
}

bool IsPortIndex(int port, size_t count)
{
    return port >= 0 && size_t(port) < count;
}
} // namespace PlayableDetail

Playable* const Playable::kPlayerMarker = reinterpret_cast<Playable*>(uintptr_t(2));

// --- Port pool -----------------------------------------------------------------------------------

PlayablePortPool::PlayablePortPool()
{
    for (AtomicStack*& list : m_FreeLists)
        list = CreateAtomicStack();
}

PlayablePortPool::~PlayablePortPool()
{
    FreeAll();
    for (AtomicStack*& list : m_FreeLists)
    {
        DestroyAtomicStack(list);
        list = nullptr;
    }
}

PlayablePorts* PlayablePortPool::Create(int sizeClass)
{
    void* memory = ORVEX_MALLOC_ALIGNED(kMemDirector, sizeof(PlayablePorts), 16);
    PlayablePorts* ports = new (memory) PlayablePorts();
    ports->sizeClass = sizeClass;
    ports->inputs.reserve(CapacityOfClass(sizeClass));
    ports->outputs.reserve(CapacityOfClass(sizeClass));
    m_Created[sizeClass].fetch_add(1);
    return ports;
}

PlayablePorts* PlayablePortPool::Acquire(int sizeClass)
{
    PlayablePorts* ports = reinterpret_cast<PlayablePorts*>(m_FreeLists[sizeClass]->Pop());
    if (ports == nullptr)
    {
        ports = Create(sizeClass);
        int expected = 0;
        m_Grew.compare_exchange_strong(expected, 1);
    }
    m_InUse[sizeClass].fetch_add(1);
    ports->inputs.resize_uninitialized(0);
    ports->outputs.resize_uninitialized(0);
    return ports;
}

void PlayablePortPool::Release(PlayablePorts* ports)
{
    m_InUse[ports->sizeClass].fetch_sub(1);
    m_FreeLists[ports->sizeClass]->Push(&ports->poolLink);
}

void PlayablePortPool::Prewarm()
{
    if (m_Grew.load() == 0)
        return;
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        const int created = m_Created[c].load();
        if (created < 1 || !m_FreeLists[c]->IsEmpty())
            continue;
        const int count = int(float(created) * m_PrewarmFactor);
        for (int i = 0; i < count; ++i)
            m_FreeLists[c]->Push(&Create(c)->poolLink);
    }
    m_Grew.store(0);
}

void PlayablePortPool::FreeAll()
{
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        if (m_FreeLists[c] == nullptr)
            continue;
        while (AtomicNode* node = m_FreeLists[c]->Pop())
        {
            PlayablePorts* ports = reinterpret_cast<PlayablePorts*>(node);
            ports->~PlayablePorts();
            ORVEX_FREE(kMemDirector, ports);
            m_Created[c].fetch_sub(1);
        }
    }
}

PlayablePortPool& GetPlayablePortPool()
{
    // Never destroyed: nodes may give their records back during the process's last clean-ups.
    static PlayablePortPool* const s_Pool =
        new (ORVEX_MALLOC_ALIGNED(kMemDirector, sizeof(PlayablePortPool), 16)) PlayablePortPool();
    return *s_Pool;
}

// --- Node ------------------------------------------------------------------------------------------

Playable::Playable(ScriptingObjectPtr scriptObject)
    : m_PlayState(kPlaying), m_ScriptObject(scriptObject), m_Ports(GetPlayablePortPool().Acquire(0)),
      m_CallbackIndex(-1), m_WrapperHandle(0), m_UniqueID(PlayableDetail::s_NodeCount.fetch_add(1) + 1)
{
    m_Ports->outputs.push_back(PlayableOutput());
    if (scriptObject == nullptr)
        return;
    m_WrapperHandle = ScriptingGCHandleNew(scriptObject);
    if (DirectorManager* manager = GetDirectorManager())
    {
        m_CallbackIndex = manager->GetCallbackIndex(ScriptingObjectGetClass(scriptObject));
        manager->QueueNewScriptNode(*this);
    }
}

Playable::~Playable()
{
    GetPlayablePortPool().Release(m_Ports);
    m_Ports = nullptr;
}

bool Playable::CanPrepareInJob() const
{
    return m_CallbackIndex == -1;
}

void Playable::InvokeScriptCallback(int which, void* argument0, ScriptingObjectPtr argument1)
{
    if (m_CallbackIndex < 1 || m_ScriptObject == nullptr)
        return;
    DirectorManager* manager = GetDirectorManager();
    const PlayableCallbacks* callbacks = manager != nullptr ? manager->GetCallbacks(m_CallbackIndex) : nullptr;
    if (callbacks == nullptr || callbacks->methods[which] == nullptr)
        return;
    ScriptingInvocation invocation(callbacks->methods[which]);
    invocation.target = m_ScriptObject;
    switch (which)
    {
        case PlayableCallbacks::kPrepareFrame: invocation.Arguments().AddStruct(argument0); break;
        case PlayableCallbacks::kProcessFrame:
            invocation.Arguments().AddStruct(argument0);
            invocation.Arguments().AddObject(argument1);
            break;
        case PlayableCallbacks::kOnSetTime: invocation.Arguments().AddFloat(*static_cast<float*>(argument0)); break;
        default: invocation.Arguments().AddEnum(*static_cast<SInt32*>(argument0)); break;
    }
    // A script exception is logged by the invocation; the engine operation goes on.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void Playable::PrepareFrame(const FrameData& frame)
{
    FrameData copy = frame;
    InvokeScriptCallback(PlayableCallbacks::kPrepareFrame, &copy, nullptr);
}

void Playable::ProcessFrame(const FrameData& frame, ScriptingObjectPtr userData)
{
    FrameData copy = frame;
    InvokeScriptCallback(PlayableCallbacks::kProcessFrame, &copy, userData);
}

void Playable::SetTime(double time)
{
    float scriptTime = float(time);
    InvokeScriptCallback(PlayableCallbacks::kOnSetTime, &scriptTime, nullptr);
    // The count is read again at each step: a script may have changed the inputs.
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = m_Ports->inputs[i].node; IsRealNode(input))
            input->SetTime(time);
    }
}

double Playable::GetTime() const
{
    return 0.0;
}

void Playable::SetPlayState(int state)
{
    m_PlayState = state;
    SInt32 scriptState = state;
    InvokeScriptCallback(PlayableCallbacks::kOnSetPlayState, &scriptState, nullptr);
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = m_Ports->inputs[i].node; IsRealNode(input))
            input->SetPlayState(state);
    }
}

int Playable::GetPlayState() const
{
    return m_PlayState;
}

void Playable::Visit(void* a, void* b, void* c)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (Playable* input = m_Ports->inputs[i].node; IsRealNode(input))
            input->Visit(a, b, c);
    }
}

void Playable::ReleaseResources()
{
    if (m_WrapperHandle != 0)
        ScriptingGCHandleFree(m_WrapperHandle);
    m_WrapperHandle = 0;
}

void Playable::GrowPorts()
{
    PlayablePortPool& pool = GetPlayablePortPool();
    if (m_Ports->sizeClass >= PlayablePortPool::kSizeClassCount - 1)
    {
        const size_t capacity = m_Ports->inputs.capacity() * 2;
        m_Ports->inputs.reserve(capacity);
        m_Ports->outputs.reserve(capacity);
        return;
    }
    PlayablePorts* larger = pool.Acquire(m_Ports->sizeClass + 1);
    larger->inputs.assign(m_Ports->inputs.begin(), m_Ports->inputs.end());
    larger->outputs.assign(m_Ports->outputs.begin(), m_Ports->outputs.end());
    pool.Release(m_Ports);
    m_Ports = larger;
}

bool Playable::SetInput(Playable* node, int port)
{
    dynamic_array<PlayableInput>& inputs = m_Ports->inputs;
    if (port == -1)
    {
        if (inputs.size() + 1 >= inputs.capacity())
            GrowPorts();
        PlayableInput input;
        input.node = node;
        m_Ports->inputs.push_back(input);
        return true;
    }
    if (!PlayableDetail::IsPortIndex(port, inputs.size()))
        return false;
    if (inputs[port].node == kPlayerMarker)
        return false;
    inputs[port].node = node;
    return true;
}

bool Playable::SetOutput(Playable* node, int port)
{
    if (port == -1)
        port = 0;
    dynamic_array<PlayableOutput>& outputs = m_Ports->outputs;
    if (!PlayableDetail::IsPortIndex(port, outputs.size()))
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    if (IsRealNode(outputs[port].consumer))
    {
        ErrorString(FormatString("Cannot connect output %d, it is already connected, the tree topology will be "
                                 "invalid. Disconnect it first",
                                 port));
        return false;
    }
    outputs[port].consumer = node;
    return true;
}

bool Playable::Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort)
{
    const bool targetIsNode = IsRealNode(target);
    // What the target's port held, so that a refused output leaves the graph as it was.
    const int inputCountBefore = targetIsNode ? target->GetInputCount() : 0;
    Playable* previousInput = nullptr;
    if (targetIsNode && PlayableDetail::IsPortIndex(targetInputPort, size_t(inputCountBefore)))
        previousInput = target->m_Ports->inputs[targetInputPort].node;
    if (targetIsNode && !target->SetInput(source, targetInputPort))
        return false;
    if (source != nullptr && !source->SetOutput(target, sourceOutputPort))
    {
        if (targetIsNode)
        {
            if (targetInputPort == -1)
                target->m_Ports->inputs.pop_back();
            else
                target->m_Ports->inputs[targetInputPort].node = previousInput;
        }
        return false;
    }
    return true;
}

void Playable::Disconnect(Playable* node, int inputPort)
{
    if (node == nullptr)
        return;
    dynamic_array<PlayableInput>& inputs = node->m_Ports->inputs;
    if (!PlayableDetail::IsPortIndex(inputPort, inputs.size()))
    {
        ErrorString(FormatString("Attempt to disconnect invalid input (%d)", inputPort));
        return;
    }
    Playable* input = inputs[inputPort].node;
    // Output port 0 is the one freed, whichever port the input was plugged in through.
    if (IsRealNode(input) && input->GetOutputCount() != 0)
        input->m_Ports->outputs[0].consumer = nullptr;
    inputs[inputPort].node = nullptr;
}

void Playable::ClearInputs(Playable* node)
{
    if (node == nullptr)
        return;
    for (int i = 0; i < node->GetInputCount(); ++i)
        Disconnect(node, i);
    node->m_Ports->inputs.resize_uninitialized(0);
}

void Playable::SetInputWeight(Playable* node, int inputPort, float weight)
{
    if (node == nullptr || !(weight >= 0.0F) || !PlayableDetail::IsPortIndex(inputPort, node->m_Ports->inputs.size()))
        return;
    node->m_Ports->inputs[inputPort].weight = weight;
}

float Playable::GetInputWeight(const Playable* node, int inputPort)
{
    if (node == nullptr || !PlayableDetail::IsPortIndex(inputPort, node->m_Ports->inputs.size()))
        return -1.0F;
    return node->m_Ports->inputs[inputPort].weight;
}

Playable* Playable::GetInput(int port) const
{
    return PlayableDetail::IsPortIndex(port, m_Ports->inputs.size()) ? m_Ports->inputs[port].node : nullptr;
}

Playable* Playable::GetOutput(int port) const
{
    return PlayableDetail::IsPortIndex(port, m_Ports->outputs.size()) ? m_Ports->outputs[port].consumer : nullptr;
}

void Playable::WalkGraph(PlayableGraphVisitor& visitor, void* userData, Playable* node, Playable* parent, float weight)
{
    if (node == nullptr)
        return;
    if (parent == nullptr)
    {
        visitor.hash = 0;
        visitor.canPrepareInJob = true;
    }
    if (visitor.canPrepareInJob && !node->CanPrepareInJob())
        visitor.canPrepareInJob = false;
    if (weight > 0.0F && visitor.callback != nullptr)
        visitor.callback(userData, *node, parent, weight);
    // The count is read again at each step: callbacks may change the inputs.
    for (int i = 0; i < node->GetInputCount(); ++i)
    {
        const PlayableInput input = node->m_Ports->inputs[i];
        const UInt64 address = UInt64(reinterpret_cast<uintptr_t>(input.node));
        visitor.hash ^= PlayableDetail::RotateLeft(address * PlayableDetail::kHashMultiplier, unsigned(i + 1));
        Playable* child = IsRealNode(input.node) ? input.node : nullptr;
        if (child != nullptr && child->GetPlayState() == kPlaying && visitor.followPlayingInputs)
            WalkGraph(visitor, userData, child, node, weight * input.weight);
        else if (input.weight > 0.0F)
            WalkGraph(visitor, userData, child, node, weight * input.weight);
    }
}

void Playable::DetachScriptObject()
{
    if (m_ScriptObject != nullptr)
    {
        ScriptingRecordWrapper* wrapper = static_cast<ScriptingRecordWrapper*>(m_ScriptObject);
        if (wrapper->m_NativeRecord.m_Value == this)
            wrapper->m_NativeRecord.m_Value = nullptr;
    }
}

Playable* Playable::FromScriptObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<Playable*>(static_cast<ScriptingRecordWrapper*>(object)->m_NativeRecord.m_Value);
}
