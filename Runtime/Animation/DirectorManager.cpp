/*
 * Runs playable graphs from the player loop: it advances their clocks, walks the nodes under each
 * bound root to prepare them, tells players when a walk's hash changes, and then calls the
 * players' stage functions. A graph collects its bindings in Bind, and Start has the manager copy
 * them into per-stage lists, walked on jobs or on the main thread. Those lists must not change
 * while a stage runs, so unregistering, script nodes and registrations made meanwhile go through
 * queues that RunStage empties before it walks. Released graphs and nodes are freed there, once no
 * list names them.
 */
#include "Runtime/Animation/DirectorManager.h"

#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/ThreadPartRuns.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/Managers/TimeManager.h"

#include <algorithm>
#include <initializer_list>

namespace DirectorManagerDetail
{
DirectorManager* s_Manager = nullptr;

// The table of the player loop holds the seven stages in the order 2, 5, 0, 3, 4, 1, 6.
constexpr int kEntryOfStage[DirectorManager::kStageCount] = {2, 5, 0, 3, 4, 1, 6};

template<int Stage>
void RunStageEntry()
{
    if (s_Manager != nullptr)
        s_Manager->RunStage(Stage);
}

void PrepareFrameEntry()
{
    if (s_Manager != nullptr)
        s_Manager->AdvanceFrameGraphs();
}

void FixedStepEntry()
{
    if (s_Manager != nullptr)
        s_Manager->AdvanceFixedGraphs();
}

void ResetScriptStateEntry()
{
    if (s_Manager != nullptr)
        s_Manager->ResetScriptState();
}

void EngineCleanupEntry()
{
    if (s_Manager != nullptr)
        s_Manager->OnEngineCleanup();
}

constexpr PlayerLoopCallbacks::Callback kStageEntries[DirectorManager::kStageCount] = {
    &RunStageEntry<0>, &RunStageEntry<1>, &RunStageEntry<2>, &RunStageEntry<3>,
    &RunStageEntry<4>, &RunStageEntry<5>, &RunStageEntry<6>};

// The walk callbacks: "PrepareFrame" with the graph's clock; the second for the nodes a walk on
// a worker left to the main thread.
void PrepareNode(void* userData, Playable& node, Playable*, float)
{
    node.PrepareFrame(*static_cast<const FrameData*>(userData));
}

void PrepareMainThreadNode(void* userData, Playable& node, Playable*, float)
{
    // The worker's walk already prepared the nodes that allow a job; preparing them here again
    // would run their callback twice in a frame.
    if (!node.CanPrepareInJob())
        node.PrepareFrame(*static_cast<const FrameData*>(userData));
}

void InitializeDirectorManager(void*)
{
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(DirectorManager, kMemDirector)();
}

void CleanupDirectorManager(void*)
{
    DirectorManager* manager = s_Manager;
    s_Manager = nullptr;
    if (manager != nullptr)
    {
        // The destructor's resets still reach the manager through the pointer they are given.
        s_Manager = manager;
        ORVEX_DELETE(manager, kMemDirector);
        s_Manager = nullptr;
    }
}

const RuntimeInitializeAndCleanup s_Registration(&InitializeDirectorManager, &CleanupDirectorManager, 0);

// Removes the element at the index; the last one takes its slot.
template<typename T>
void RemoveSwapBack(dynamic_array<T>& array, size_t index)
{
    // Order is not kept. Callers that scan forward must look at the same index again, as it now
    // holds an element not yet checked.
    array[index] = array.back();
    array.pop_back();
}

void RemoveBindingsOf(dynamic_array<DirectorBinding>& bindings, const DirectorGraph& graph)
{
    for (size_t i = 0; i < bindings.size();)
    {
        if (bindings[i].graph == &graph)
            RemoveSwapBack(bindings, i);
        else
            ++i;
    }
}

// Removes every binding whose root is among the released nodes (sorted).
void RemoveBindingsOfRoots(dynamic_array<DirectorBinding>& bindings, const dynamic_array<Playable*>& released)
{
    for (size_t i = 0; i < bindings.size();)
    {
        if (std::binary_search(released.begin(), released.end(), bindings[i].root))
            RemoveSwapBack(bindings, i);
        else
            ++i;
    }
}

bool RemoveGraph(dynamic_array<DirectorGraph*>& graphs, const DirectorGraph& graph)
{
    for (size_t i = 0; i < graphs.size(); ++i)
    {
        if (graphs[i] == &graph)
        {
            RemoveSwapBack(graphs, i);
            return true;
        }
    }
    return false;
}

PlayablePorts& PortsOf(Playable& node)
{
    return const_cast<PlayablePorts&>(node.GetPorts());
}

// Released script nodes (sorted, each once) are freed: first every neighbour forgets them, on every
// port, so that nothing left in the graph points at freed memory. A node plugged into a released one
// frees its output; a node a released one is plugged into has its inputs read once for the whole
// batch, however many of them go, so that releasing the many inputs of one mixer stays linear.
void ForgetReleasedNodes(const dynamic_array<Playable*>& released)
{
    const auto isReleased = [&](const Playable* node) {
        return std::binary_search(released.begin(), released.end(), node);
    };
    dynamic_array<Playable*> consumers(kMemTempAlloc);
    for (Playable* node : released)
    {
        for (const PlayableInput& input : node->GetPorts().inputs)
        {
            if (!Playable::IsRealNode(input.node) || isReleased(input.node))
                continue;
            for (PlayableOutput& output : PortsOf(*input.node).outputs)
            {
                if (output.consumer == node)
                    output.consumer = nullptr;
            }
        }
        for (const PlayableOutput& output : node->GetPorts().outputs)
        {
            if (Playable::IsRealNode(output.consumer) && !isReleased(output.consumer))
                consumers.push_back(output.consumer);
        }
    }
    std::sort(consumers.begin(), consumers.end());
    consumers.erase(std::unique(consumers.begin(), consumers.end()), consumers.end());
    for (Playable* consumer : consumers)
    {
        for (PlayableInput& input : PortsOf(*consumer).inputs)
        {
            // Only the pointer is cleared: the input slot stays, so the consumer's other inputs
            // keep their indexes.
            if (Playable::IsRealNode(input.node) && isReleased(input.node))
                input.node = nullptr;
        }
    }
}
} // namespace DirectorManagerDetail

DirectorManager* GetDirectorManager()
{
    return DirectorManagerDetail::s_Manager;
}

// --- Graph -----------------------------------------------------------------------------------------

DirectorGraph::DirectorGraph()
    : m_TimeMode(kDirectorTimeScaled), m_CanPrepareInJob(true), m_ChangedFlags(0), m_UserData(nullptr), m_Stage(2),
      m_Registered(false), m_Released(false), m_UserDataHandle(0)
{
}

DirectorGraph::~DirectorGraph()
{
    // Release zeroes the handle once it has freed it, so the handle is not freed a second time
    // here.
    if (m_UserDataHandle != 0)
        ScriptingGCHandleFree(m_UserDataHandle);
}

void DirectorGraph::SetTimeMode(int mode)
{
    m_TimeMode = mode;
    // The manager's clocks must no longer drive the graph. Returning to another mode does not
    // register it again; that takes a new Start.
    if (mode == kDirectorTimeManual)
        Unregister();
}

void DirectorGraph::SetStage(int stage)
{
    // Fixed while registered, because the manager looks for the graph's bindings in the lists of
    // this stage when it removes them. A stage outside the range is ignored and the old one stays.
    if (!m_Registered && stage >= 0 && stage < DirectorManager::kStageCount)
        m_Stage = stage;
}

void DirectorGraph::Bind(Playable* root, DirectorPlayer* player, int port, ScriptingObjectPtr userData)
{
    if (root == nullptr)
    {
        ErrorString("The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        ErrorString("The player you are trying to bind is null.");
        return;
    }
    // Marks the root's output port 0 as the player's (or logs that it already feeds a node).
    Playable::Connect(root, Playable::kPlayerMarker, -1, -1);
    // Players, ports, roots and hashes are parallel arrays: entry i of each describes binding i,
    // and Register reads them by that index. Bind before Start, since the manager copies the
    // bindings when it registers the graph.
    m_Players.push_back(player);
    // A negative port means the root's last output: with 3 outputs, port 2.
    if (port < 0)
        port = root->GetOutputCount() - 1;
    m_Ports.push_back(port);
    m_Roots.push_back(root);
    m_Frame.updateId = 0;
    if (userData != nullptr && m_UserDataHandle == 0)
        m_UserDataHandle = ScriptingGCHandleNew(userData);
    // Every node reached with positive weight is prepared once at binding.
    PlayableGraphVisitor visitor;
    visitor.callback = &DirectorManagerDetail::PrepareNode;
    visitor.followPlayingInputs = true;
    Playable::WalkGraph(visitor, &m_Frame, root, nullptr, 1.0F);
    // One node that needs the main thread, under any of the roots, keeps the whole graph off the
    // jobs.
    m_CanPrepareInJob = m_CanPrepareInJob && visitor.canPrepareInJob;
    // Later walks are compared with this hash, so a graph left unchanged since binding reports no
    // change.
    m_Hashes.push_back(visitor.hash);
}

void DirectorGraph::Start()
{
    if (m_Registered)
        return;
    m_UserData = m_UserDataHandle != 0 ? ScriptingGCHandleGetTarget(m_UserDataHandle) : nullptr;
    // A manual graph is marked registered without being put in the manager's lists. Its later
    // removal is still queued, and the manager finds nothing to take out.
    if (m_TimeMode != kDirectorTimeManual)
    {
        if (DirectorManager* manager = GetDirectorManager())
            manager->Register(*this);
    }
    m_Registered = true;
}

void DirectorGraph::Unregister()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    // Only queued: a stage may be walking the bindings now. The graph has to stay alive until the
    // manager empties the queue.
    if (DirectorManager* manager = GetDirectorManager())
        manager->QueueUnregister(*this);
}

void DirectorGraph::Release()
{
    // Set before the graph is queued, as this mark is what makes ProcessUnregisterQueue delete it.
    // The caller must not touch the graph after this call, since without a manager it is deleted
    // at once.
    m_Released = true;
    if (m_UserDataHandle != 0)
        ScriptingGCHandleFree(m_UserDataHandle);
    m_UserDataHandle = 0;
    m_UserData = nullptr;
    DirectorManager* manager = GetDirectorManager();
    if (manager == nullptr)
    {
        ORVEX_DELETE(this, kMemDirector);
        return;
    }
    // A graph that was never registered (manual time, or released before it started) is queued
    // all the same, so that the manager frees it.
    if (m_Registered)
        Unregister();
    else
        manager->QueueUnregister(*this);
}

void DirectorGraph::AdvanceTime(double delta)
{
    const TimeManager* time = GetTimeManagerIfExists();
    AdvanceTime(delta, time != nullptr ? time->GetTimeScale() : m_Frame.timeScale);
}

void DirectorGraph::AdvanceTime(double delta, float timeScale)
{
    // Change flags last from the walk that sets them until the next advance.
    m_ChangedFlags = 0;
    m_Frame.timeScale = timeScale;
    ++m_Frame.updateId;
    // The delta is added as it comes; the scale is only stored in the frame data. From time 2.0 a
    // delta of 0.5 gives lastTime 2.0 and time 2.5, whatever the scale.
    m_Frame.lastTime = m_Frame.time;
    m_Frame.time += delta;
}

// --- Manager ---------------------------------------------------------------------------------------

DirectorManager::DirectorManager()
    : m_RegisterQueue(CreateAtomicStack()), m_UnregisterQueue(CreateAtomicStack()),
      m_NewScriptNodes(CreateAtomicStack()), m_ReleasedScriptNodes(CreateAtomicStack())
{
    using namespace DirectorManagerDetail;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        m_JobLists[stage] = dynamic_array<DirectorBinding>(kMemDirector);
        m_MainLists[stage] = dynamic_array<DirectorBinding>(kMemDirector);
    }
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.directorPrepareFrame = &PrepareFrameEntry;
    loop.directorFixedStep = &FixedStepEntry;
    // Stage 0 goes into entry 2 and stage 2 into entry 0, 1 and 5 swap likewise, and 3, 4 and 6
    // stay. The destructor must use the same mapping to find its entries.
    for (int stage = 0; stage < kStageCount; ++stage)
        loop.directorStage[kEntryOfStage[stage]] = kStageEntries[stage];
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.didUnloadSceneObjects.Register(&ResetScriptStateEntry);
    callbacks.exitPlayMode.Register(&ResetScriptStateEntry);
    callbacks.beforeDestroyAllObjects.Register(&EngineCleanupEntry);
}

DirectorManager::~DirectorManager()
{
    using namespace DirectorManagerDetail;
    ProcessUnregisterQueue();
    ResetScriptState();
    GetPlayablePortPool().FreeAll();
    DestroyAtomicStack(m_RegisterQueue);
    DestroyAtomicStack(m_UnregisterQueue);
    DestroyAtomicStack(m_NewScriptNodes);
    DestroyAtomicStack(m_ReleasedScriptNodes);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // An entry is cleared only if it is still this manager's, so a function installed since then
    // survives.
    if (loop.directorPrepareFrame == &PrepareFrameEntry)
        loop.directorPrepareFrame = nullptr;
    if (loop.directorFixedStep == &FixedStepEntry)
        loop.directorFixedStep = nullptr;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if (loop.directorStage[kEntryOfStage[stage]] == kStageEntries[stage])
            loop.directorStage[kEntryOfStage[stage]] = nullptr;
    }
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.didUnloadSceneObjects.Unregister(&ResetScriptStateEntry);
    callbacks.exitPlayMode.Unregister(&ResetScriptStateEntry);
    callbacks.beforeDestroyAllObjects.Unregister(&EngineCleanupEntry);
}

namespace
{
// Out of line: inlined into its callers, the optimiser follows the allocator's path for empty
// blocks into the node's first write and warns of a write into no bytes, which cannot happen here.
[[gnu::noinline]] AtomicNode* NewQueueNode()
{
    return ORVEX_NEW(AtomicNode, kMemDirector)();
}
} // namespace

void DirectorManager::Push(AtomicStack& queue, void* pointer)
{
    AtomicNode* node = NewQueueNode();
    node->SetData(0, pointer);
    queue.Push(node);
}

void DirectorManager::PopAll(AtomicStack& queue, dynamic_array<void*>& out)
{
    AtomicNode* node = queue.PopAll();
    // Marks what the caller already had in the array; only the entries added here are reversed.
    const size_t first = out.size();
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        out.push_back(node->Data(0));
        ORVEX_DELETE(node, kMemDirector);
        node = next;
    }
    // The chain comes top first: put it back in the order pushed.
    std::reverse(out.begin() + first, out.end());
}

void DirectorManager::QueueUnregister(DirectorGraph& graph)
{
    Push(*m_UnregisterQueue, &graph);
}

void DirectorManager::Register(DirectorGraph& graph)
{
    // RunStage holds references into the lists and jobs may be reading them; an append could move
    // their storage. The graph waits for the next RunStage.
    if (m_InStage)
    {
        Push(*m_RegisterQueue, &graph);
        return;
    }
    const int stage = graph.GetStage();
    (stage == 0 ? m_FixedGraphs : m_FrameGraphs).push_back(&graph);
    dynamic_array<DirectorPlayer::StageCallback> stageCallbacks(kMemTempAlloc);
    for (int i = 0; i < graph.GetBindingCount(); ++i)
    {
        DirectorBinding binding;
        binding.graph = &graph;
        binding.player = graph.GetPlayer(i);
        binding.port = graph.GetPort(i);
        binding.root = graph.GetRoot(i);
        binding.hash = graph.GetHash(i);
        // The walks of a graph's several bindings may meet the same nodes: they go one after the
        // other on the main thread.
        const bool inJob = graph.CanPrepareInJob() && graph.GetBindingCount() == 1;
        (inJob ? m_JobLists[stage] : m_MainLists[stage]).push_back(binding);
        stageCallbacks.clear();
        binding.player->GetStageCallbacks(stageCallbacks);
        binding.hash = 0;
        for (const DirectorPlayer::StageCallback& callback : stageCallbacks)
        {
            const int callbackStage = callback.second;
            if (callbackStage < 0 || callbackStage >= kStageCount)
                continue;
            std::vector<DirectorStageCallback>& list = m_StageCallbacks[callbackStage];
            // Bindings are grouped by function, so two players that name the same function for a
            // stage give one entry with two bindings and one call.
            auto found = std::find_if(list.begin(), list.end(), [&](const DirectorStageCallback& entry) {
                return entry.function == callback.first;
            });
            if (found == list.end())
            {
                // Growing the vector invalidates its iterators, so the position is taken anew.
                list.emplace_back();
                list.back().function = callback.first;
                found = list.end() - 1;
            }
            found->bindings.push_back(binding);
        }
    }
}

void DirectorManager::Unregister(DirectorGraph& graph)
{
    using namespace DirectorManagerDetail;
    const bool wasFrameGraph = RemoveGraph(m_FrameGraphs, graph);
    const bool wasFixedGraph = RemoveGraph(m_FixedGraphs, graph);
    // A graph started in manual mode, or one RemovePlayer already took out, is in neither list and
    // has no bindings to remove.
    if (!wasFrameGraph && !wasFixedGraph)
        return;
    const int stage = graph.GetStage();
    RemoveBindingsOf(m_JobLists[stage], graph);
    RemoveBindingsOf(m_MainLists[stage], graph);
    // The functions may belong to other stages than the graph's own, so all the lists are
    // searched. An entry whose bindings run out stays, and its function is then called with an
    // empty list.
    for (std::vector<DirectorStageCallback>& list : m_StageCallbacks)
    {
        for (DirectorStageCallback& callback : list)
            RemoveBindingsOf(callback.bindings, graph);
    }
}

// Needs m_InStage to be false: during a stage Register would only queue each graph again.
void DirectorManager::ProcessRegisterQueue()
{
    dynamic_array<void*> graphs(kMemTempAlloc);
    PopAll(*m_RegisterQueue, graphs);
    for (void* graph : graphs)
        Register(*static_cast<DirectorGraph*>(graph));
}

void DirectorManager::ProcessUnregisterQueue()
{
    dynamic_array<void*> graphs(kMemTempAlloc);
    PopAll(*m_UnregisterQueue, graphs);
    for (void* pointer : graphs)
    {
        DirectorGraph* graph = static_cast<DirectorGraph*>(pointer);
        Unregister(*graph);
        // Deleted only now that neither a graph list nor a binding points at it. A graph that was
        // merely unregistered stays alive and can be started again.
        if (graph->IsReleased())
            ORVEX_DELETE(graph, kMemDirector);
    }
}

void DirectorManager::ProcessScriptNodeQueues()
{
    using namespace DirectorManagerDetail;
    dynamic_array<void*> nodes(kMemTempAlloc);
    // New nodes go before released ones: a node created and released since the last pass is in
    // both queues, and the other order would free it and then list the dead pointer.
    PopAll(*m_NewScriptNodes, nodes);
    for (void* pointer : nodes)
    {
        Playable* node = static_cast<Playable*>(pointer);
        node->SetDirectorListIndex(SInt32(m_ScriptNodes.size()));
        m_ScriptNodes.push_back(node);
    }
    nodes.clear();
    PopAll(*m_ReleasedScriptNodes, nodes);
    if (nodes.empty())
        return;
    // Sorted and each once, the released nodes are found by a binary search wherever they are
    // named; every step below is linear in the nodes released and in what names them.
    dynamic_array<Playable*> released(kMemTempAlloc);
    released.reserve(nodes.size());
    for (void* pointer : nodes)
        released.push_back(static_cast<Playable*>(pointer));
    std::sort(released.begin(), released.end());
    released.erase(std::unique(released.begin(), released.end()), released.end());
    for (Playable* node : released)
    {
        // Off the list: the last node takes the slot.
        const SInt32 index = node->GetDirectorListIndex();
        // The slot must hold this very node, so a stale or unset index removes nothing.
        if (index >= 0 && size_t(index) < m_ScriptNodes.size() && m_ScriptNodes[size_t(index)] == node)
        {
            // The index moves before the element does. With A, B, C listed and A released, C gets
            // index 0 and the list becomes C, B.
            m_ScriptNodes.back()->SetDirectorListIndex(index);
            RemoveSwapBack(m_ScriptNodes, size_t(index));
        }
        // Comes after the swap because the released node may itself have been the last one and
        // just been given its index back.
        node->SetDirectorListIndex(-1);
    }
    // A bound root that goes is walked no more.
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        RemoveBindingsOfRoots(m_JobLists[stage], released);
        RemoveBindingsOfRoots(m_MainLists[stage], released);
        for (DirectorStageCallback& callback : m_StageCallbacks[stage])
            RemoveBindingsOfRoots(callback.bindings, released);
    }
    // Reads the ports of every released node, so it has to finish before the first of them is
    // released and deleted.
    ForgetReleasedNodes(released);
    for (Playable* node : released)
    {
        node->ReleaseResources();
        ORVEX_DELETE(node, kMemDirector);
    }
}

void DirectorManager::CheckBinding(DirectorBinding& binding)
{
    PlayableGraphVisitor visitor;
    visitor.callback = &DirectorManagerDetail::PrepareNode;
    visitor.followPlayingInputs = true;
    Playable::WalkGraph(visitor, const_cast<FrameData*>(&binding.graph->GetFrameData()), binding.root, nullptr, 1.0F);
    AnnounceWalkHash(binding, visitor.hash);
}

// Each index writes the results into its own binding, so the parts share no output there. The
// player is not called here; FinishJobWalk compares the hash after the fence.
void DirectorManager::WalkBindingJob(void* userData, UInt32 index)
{
    DirectorBinding& binding = (*static_cast<dynamic_array<DirectorBinding>*>(userData))[index];
    PlayableGraphVisitor visitor;
    visitor.callback = &DirectorManagerDetail::PrepareNode;
    visitor.followPlayingInputs = true;
    visitor.skipMainThreadNodes = true;
    Playable::WalkGraph(visitor, const_cast<FrameData*>(&binding.graph->GetFrameData()), binding.root, nullptr, 1.0F);
    binding.walkedHash = visitor.hash;
    binding.walkSkippedNodes = !visitor.canPrepareInJob;
}

void DirectorManager::FinishJobWalk(DirectorBinding& binding)
{
    UInt64 hash = binding.walkedHash;
    // A node connected since the graph was bound may need the main thread: the same walk again
    // prepares those nodes alone, and its hash counts (their callbacks may change the inputs).
    if (binding.walkSkippedNodes)
    {
        PlayableGraphVisitor visitor;
        visitor.callback = &DirectorManagerDetail::PrepareMainThreadNode;
        visitor.followPlayingInputs = true;
        Playable::WalkGraph(visitor, const_cast<FrameData*>(&binding.graph->GetFrameData()), binding.root, nullptr,
                            1.0F);
        hash = visitor.hash;
    }
    AnnounceWalkHash(binding, hash);
}

// The player hears of a change once: if the stored hash is 7 and a walk gives 9, it is called, 9
// is stored, and the next walk that gives 9 stays silent.
void DirectorManager::AnnounceWalkHash(DirectorBinding& binding, UInt64 hash)
{
    if (hash == binding.hash)
        return;
    DirectorGraph& graph = *binding.graph;
    graph.SetChangedFlags(graph.GetChangedFlags() | 1);
    binding.player->OnGraphChanged(graph.GetFrameData(), binding.root, binding.port);
    binding.hash = hash;
}

void DirectorManager::RunStage(int stage)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    // Registrations come first. A graph started and released during one stage is in both queues;
    // the reverse order would delete it and then register the deleted graph.
    ProcessRegisterQueue();
    ProcessUnregisterQueue();
    ProcessScriptNodeQueues();
    m_InStage = true;
    JobFence fence;
    dynamic_array<DirectorBinding>& jobs = m_JobLists[stage];
    // The animators' passes over the same bindings find their graphs in the same threads' caches.
    ThreadPartRuns runs(&WalkBindingJob, &jobs, UInt32(jobs.size()));
    const bool scheduled = !jobs.empty() && GetJobQueue() != nullptr;
    if (scheduled)
        runs.Schedule(fence);
    else
    {
        for (DirectorBinding& binding : jobs)
            CheckBinding(binding);
    }
    // Goes on while the workers walk the other list. Register puts all bindings of a graph in one
    // of the two, so no graph is walked from both.
    for (DirectorBinding& binding : m_MainLists[stage])
        CheckBinding(binding);
    if (scheduled)
    {
        // The workers write walkedHash and walkSkippedNodes, which may be read only once they are
        // done.
        SyncFence(fence);
        // The players hear of changes on the main thread, in the order of the list.
        for (size_t i = 0; i < jobs.size(); ++i)
            FinishJobWalk(jobs[i]);
    }
    // The vector may not grow while its functions run: registrations are queued meanwhile.
    for (DirectorStageCallback& callback : m_StageCallbacks[stage])
        callback.function(callback.bindings);
    m_InStage = false;
}

// Takes the clock's scale from the member filled before scheduling, so the workers do not read the
// time manager.
void DirectorManager::AdvanceGraphJob(void* userData, UInt32 index)
{
    DirectorManager& manager = *static_cast<DirectorManager*>(userData);
    (*manager.m_AdvancingGraphs)[index]->AdvanceTime(manager.m_AdvanceDeltas[index], manager.m_AdvanceTimeScale);
}

void DirectorManager::AdvanceFrameGraphs()
{
    GetPlayablePortPool().Prewarm();
    TimeManager* time = GetTimeManagerIfExists();
    if (m_FrameGraphs.empty() || time == nullptr)
        return;
    // Playing graphs (animators among them) evaluate into whatever they bind.
    RequestPictureFrame("director graphs");
    const double scaled = time->GetDynamicTime().deltaTime;
    const double unscaled = time->GetUnscaledDeltaTime();
    m_AdvanceDeltas.resize_uninitialized(m_FrameGraphs.size());
    for (size_t i = 0; i < m_FrameGraphs.size(); ++i)
    {
        const int mode = m_FrameGraphs[i]->GetTimeMode();
        // A mode not named here gets 0: a graph just switched to manual stays in the list until
        // the next RunStage, so its updateId counts up but its time stands.
        m_AdvanceDeltas[i] = (mode == kDirectorTimeScaled || mode == kDirectorTimeGame) ? scaled
                             : mode == kDirectorTimeUnscaled                            ? unscaled
                                                                                        : 0.0;
    }
    m_AdvancingGraphs = &m_FrameGraphs;
    // One read of the clock's scale for every graph.
    m_AdvanceTimeScale = time->GetTimeScale();
    JobFence fence;
    ThreadPartRuns runs(&AdvanceGraphJob, this, UInt32(m_FrameGraphs.size()));
    runs.Schedule(fence);
    // The jobs read the members set above, so they must finish before those are cleared or reused
    // for the fixed graphs.
    SyncFence(fence);
    m_AdvancingGraphs = nullptr;
}

void DirectorManager::AdvanceFixedGraphs()
{
    TimeManager* time = GetTimeManagerIfExists();
    if (m_FixedGraphs.empty() || time == nullptr)
        return;
    m_AdvanceDeltas.resize_uninitialized(m_FixedGraphs.size());
    // Every fixed graph takes the whole fixed step, whatever its time mode.
    for (size_t i = 0; i < m_FixedGraphs.size(); ++i)
        m_AdvanceDeltas[i] = time->GetFixedTimestep();
    m_AdvancingGraphs = &m_FixedGraphs;
    m_AdvanceTimeScale = time->GetTimeScale();
    JobFence fence;
    ThreadPartRuns runs(&AdvanceGraphJob, this, UInt32(m_FixedGraphs.size()));
    runs.Schedule(fence);
    SyncFence(fence);
    m_AdvancingGraphs = nullptr;
}

void DirectorManager::RemovePlayer(DirectorPlayer& player)
{
    // Unregister takes elements out of m_FrameGraphs, so the graphs are collected before any is
    // removed. It edits the lists at once, so this must not be called while a stage runs.
    dynamic_array<DirectorGraph*> owned(kMemTempAlloc);
    for (DirectorGraph* graph : m_FrameGraphs)
    {
        if (graph->GetBindingCount() == 1 && graph->GetPlayer(0) == &player)
            owned.push_back(graph);
    }
    for (DirectorGraph* graph : owned)
        Unregister(*graph);
}

void DirectorManager::ResetScriptState()
{
    // The map's values are indexes into the table, so both are dropped together; an index handed
    // out earlier means nothing afterwards.
    m_ClassMap.clear();
    m_CallbackTable.clear_dealloc();
    // Queued nodes are settled first: new ones join the list (none escapes the reset), released
    // ones go (none is released twice).
    ProcessScriptNodeQueues();
    for (Playable* node : m_ScriptNodes)
    {
        node->DetachScriptObject();
        // Queued and not deleted in place, because emptying the queue removes entries from the
        // list this loop is reading.
        Push(*m_ReleasedScriptNodes, node);
    }
    ProcessScriptNodeQueues();
}

void DirectorManager::OnEngineCleanup()
{
    for (const dynamic_array<DirectorGraph*>* graphs : {&m_FrameGraphs, &m_FixedGraphs})
    {
        for (DirectorGraph* graph : *graphs)
        {
            for (int i = 0; i < graph->GetBindingCount(); ++i)
                graph->GetPlayer(i)->OnEngineCleanup();
        }
    }
    ResetScriptState();
}

// Gives a 1-based index into the callback table, or -1 for a class without any of the methods.
// Failures are stored too, so the search for the methods is not repeated.
SInt16 DirectorManager::GetCallbackIndex(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return -1;
    auto found = m_ClassMap.find(klass);
    if (found != m_ClassMap.end())
        return found->second;
    ScriptingClassPtr playableClass = GetCoreModuleClassList().playable;
    ScriptingClassPtr key = klass;
    // Generic classes share the entry of their nearest parent that is not generic; the cache is
    // keyed by that parent. When the chain ends without one, the class itself is the key.
    while (key != nullptr && key != playableClass && ScriptingClassIsGeneric(key))
        key = ScriptingClassGetParent(key);
    if (key == nullptr)
        key = klass;
    found = m_ClassMap.find(key);
    if (found != m_ClassMap.end())
        return found->second;
    static const char* const kNames[PlayableCallbacks::kCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                                  "OnSetPlayState"};
    PlayableCallbacks entry;
    bool any = false;
    for (int which = 0; which < PlayableCallbacks::kCount; ++which)
    {
        // The nearest declaration wins, and the search stops short of the base class, so the
        // base's own methods do not count as callbacks.
        for (ScriptingClassPtr current = key; current != nullptr && current != playableClass;
             current = ScriptingClassGetParent(current))
        {
            entry.methods[which] = FindMethodInClass(current, kNames[which], -1, kScriptingMethodThisClassOnly);
            if (entry.methods[which] != nullptr)
                break;
        }
        any = any || entry.methods[which] != nullptr;
    }
    // The index has to fit an SInt16: at 32766 entries one more gets index 32767, and at 32767 the
    // class is refused and stored as -1.
    if (!any || m_CallbackTable.size() >= size_t(INT16_MAX))
    {
        m_ClassMap[key] = -1;
        return -1;
    }
    m_CallbackTable.push_back(entry);
    const SInt16 index = SInt16(m_CallbackTable.size());
    m_ClassMap[key] = index;
    return index;
}

// Both 0 and -1 give null. The pointer leads into the growing table, so use it at once: a later
// push or a reset can invalidate it.
const PlayableCallbacks* DirectorManager::GetCallbacks(int index) const
{
    if (index < 1 || size_t(index) > m_CallbackTable.size())
        return nullptr;
    return &m_CallbackTable[index - 1];
}

void DirectorManager::QueueNewScriptNode(Playable& node)
{
    Push(*m_NewScriptNodes, &node);
}

void DirectorManager::QueueReleaseScriptNode(Playable& node)
{
    // Freed when the queue is next emptied, by RunStage or a reset, so the node must stay valid
    // until then.
    Push(*m_ReleasedScriptNodes, &node);
}
