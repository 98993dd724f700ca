#include "Runtime/Animation/Playable.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrapper.h"

#include <algorithm>
#include <new>
#include <unordered_set>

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

// One node of a walk's path: the node, the next of its inputs to look at and the weight it was
// reached with.
struct PathStep
{
    Playable* node;
    int nextInput;
    float weight;
};

// The path of a depth-first walk from its first node to the node it is in, on the heap beyond a few
// steps, so that a deep graph costs memory and not stack. A node is on the path at most once: the
// walks never step into an input that is already on it, which would close a loop.
class WalkPath
{
public:
    WalkPath()
    {
        m_Steps.assign_external(m_Inline, m_Inline + kInlineSteps);
        m_Steps.resize_uninitialized(0);
    }
    WalkPath(const WalkPath&) = delete;
    WalkPath& operator=(const WalkPath&) = delete;

    bool Empty() const { return m_Steps.empty(); }
    PathStep& Top() { return m_Steps.back(); }
    void Push(Playable* node, float weight)
    {
        if (m_Steps.size() >= kScannedSteps)
            m_Deep.insert(node);
        m_Steps.push_back(PathStep{node, 0, weight});
    }
    void Pop()
    {
        if (m_Steps.size() > kScannedSteps)
            m_Deep.erase(m_Steps.back().node);
        m_Steps.pop_back();
    }
    bool Contains(const Playable* node) const
    {
        const size_t scanned = std::min(m_Steps.size(), kScannedSteps);
        for (size_t i = 0; i < scanned; ++i)
        {
            if (m_Steps[i].node == node)
                return true;
        }
        return m_Steps.size() > kScannedSteps && m_Deep.count(node) != 0;
    }

private:
    static constexpr size_t kInlineSteps = 32;
    // The first steps are compared one by one; the nodes deeper down are also kept in a set.
    static constexpr size_t kScannedSteps = 64;

    PathStep m_Inline[kInlineSteps];
    dynamic_array<PathStep> m_Steps{kMemTempAlloc};
    std::unordered_set<const Playable*> m_Deep;
};

// SetTime, SetPlayState and Visit go down a graph as one loop over a path: the loop calls the
// operation on each input in turn, and the base operation of that input, after its own part,
// pushes the input on the path (its inputs come next) instead of calling them itself. An override
// that does not call the base operation stops the pass there, as it always did. A call made from
// anywhere else (a script callback setting the time of some node) starts a pass of its own.
enum InputPassKind
{
    kPassSetTime,
    kPassSetPlayState,
    kPassVisit,
    kInputPassKindCount
};

struct InputPass
{
    WalkPath path;
    // The input the loop is calling right now.
    const Playable* calling = nullptr;
};

thread_local InputPass* t_InputPasses[kInputPassKindCount] = {};

// The pass that called this node's operation, or null; taken once, when the operation starts.
InputPass* JoinInputPass(InputPassKind kind, const Playable& node)
{
    InputPass* pass = t_InputPasses[kind];
    if (pass == nullptr || pass->calling != &node)
        return nullptr;
    pass->calling = nullptr;
    return pass;
}

// The inputs of the node get the call: through the pass that called it, or through a pass of its
// own.
template<typename Call>
void PassToInputs(InputPassKind kind, Playable& node, InputPass* joined, Call call)
{
    if (joined != nullptr)
    {
        joined->path.Push(&node, 0.0F);
        return;
    }
    if (node.GetInputCount() == 0)
        return;
    InputPass pass;
    InputPass* const outer = t_InputPasses[kind];
    t_InputPasses[kind] = &pass;
    struct Restore
    {
        InputPassKind kind;
        InputPass* outer;
        ~Restore() { t_InputPasses[kind] = outer; }
    } restore{kind, outer};
    pass.path.Push(&node, 0.0F);
    while (!pass.path.Empty())
    {
        PathStep& step = pass.path.Top();
        // The count is read again at each step: a script may have changed the inputs.
        if (step.nextInput >= step.node->GetInputCount())
        {
            pass.path.Pop();
            continue;
        }
        Playable* input = step.node->GetInput(step.nextInput++);
        if (!Playable::IsRealNode(input) || pass.path.Contains(input))
            continue;
        pass.calling = input;
        call(*input);
        pass.calling = nullptr;
    }
}

// Whether the target is the node itself or lies among its inputs, theirs, and so on.
bool ReachesThroughInputs(const Playable& from, const Playable* target)
{
    if (&from == target)
        return true;
    if (from.GetInputCount() == 0)
        return false;
    dynamic_array<const Playable*> pending(kMemTempAlloc);
    std::unordered_set<const Playable*> seen;
    pending.push_back(&from);
    seen.insert(&from);
    while (!pending.empty())
    {
        const Playable* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->GetInputCount(); ++i)
        {
            const Playable* input = node->GetInput(i);
            if (!Playable::IsRealNode(input))
                continue;
            if (input == target)
                return true;
            if (input->GetInputCount() != 0 && seen.insert(input).second)
                pending.push_back(input);
        }
    }
    return false;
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
    using namespace PlayableDetail;
    InputPass* pass = JoinInputPass(kPassSetTime, *this);
    float scriptTime = float(time);
    InvokeScriptCallback(PlayableCallbacks::kOnSetTime, &scriptTime, nullptr);
    PassToInputs(kPassSetTime, *this, pass, [time](Playable& input) { input.SetTime(time); });
}

double Playable::GetTime() const
{
    return 0.0;
}

void Playable::SetPlayState(int state)
{
    using namespace PlayableDetail;
    InputPass* pass = JoinInputPass(kPassSetPlayState, *this);
    m_PlayState = state;
    SInt32 scriptState = state;
    InvokeScriptCallback(PlayableCallbacks::kOnSetPlayState, &scriptState, nullptr);
    PassToInputs(kPassSetPlayState, *this, pass, [state](Playable& input) { input.SetPlayState(state); });
}

int Playable::GetPlayState() const
{
    return m_PlayState;
}

void Playable::Visit(void* a, void* b, void* c)
{
    using namespace PlayableDetail;
    PassToInputs(kPassVisit, *this, JoinInputPass(kPassVisit, *this),
                 [a, b, c](Playable& input) { input.Visit(a, b, c); });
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
    if (targetIsNode && source != nullptr && PlayableDetail::ReachesThroughInputs(*source, target))
    {
        ErrorString("Cannot connect a playable to itself or to one of its own inputs, the graph would hold a cycle");
        return false;
    }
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
    // The node the port held is no input of the target any more: its output lets the target go, so
    // that it can be plugged in elsewhere and never names the target once the target is freed.
    if (IsRealNode(previousInput) && previousInput != source)
    {
        for (PlayableOutput& output : previousInput->m_Ports->outputs)
        {
            if (output.consumer == target)
            {
                output.consumer = nullptr;
                break;
            }
        }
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
    using namespace PlayableDetail;
    if (node == nullptr)
        return;
    if (parent == nullptr)
    {
        visitor.hash = 0;
        visitor.canPrepareInJob = true;
    }
    WalkPath path;
    const auto enter = [&](Playable& entered, Playable* enteredFrom, float enteredWeight) {
        bool callHere = true;
        if ((visitor.canPrepareInJob || visitor.skipMainThreadNodes) && !entered.CanPrepareInJob())
        {
            visitor.canPrepareInJob = false;
            callHere = !visitor.skipMainThreadNodes;
        }
        if (enteredWeight > 0.0F && visitor.callback != nullptr && callHere)
            visitor.callback(userData, entered, enteredFrom, enteredWeight);
        path.Push(&entered, enteredWeight);
    };
    enter(*node, parent, weight);
    while (!path.Empty())
    {
        PathStep& step = path.Top();
        Playable* const current = step.node;
        // The count is read again at each step: callbacks may change the inputs.
        if (step.nextInput >= current->GetInputCount())
        {
            path.Pop();
            continue;
        }
        const int i = step.nextInput++;
        const PlayableInput input = current->m_Ports->inputs[i];
        const UInt64 address = UInt64(reinterpret_cast<uintptr_t>(input.node));
        visitor.hash ^= RotateLeft(address * kHashMultiplier, unsigned(i + 1));
        Playable* child = IsRealNode(input.node) ? input.node : nullptr;
        if (child == nullptr || path.Contains(child))
            continue;
        const bool followed = child->GetPlayState() == kPlaying && visitor.followPlayingInputs;
        if (followed || input.weight > 0.0F)
            enter(*child, current, step.weight * input.weight);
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
