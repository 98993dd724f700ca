#pragma once
// The director: the running graphs of players (DirectorGraph) and the engine-wide scheduler of them
// (DirectorManager). Playing a root on a player creates a graph that owns the clock (FrameData),
// binds the root and registers with the manager, which
//   - advances the clocks of frame graphs before the fixed-step loop (by the scaled or unscaled
//     delta of their time mode) and of stage-0 graphs at the start of every fixed step (by the
//     fixed delta);
//   - at each of the seven stages of the frame walks the graphs of that stage ("PrepareFrame" over
//     every node reached with positive weight, and a topology check that tells the player when the
//     graph below its root changed), then runs the stage functions of the player classes;
//   - owns the script callback table of the script classes derived from Playable and destroys the
//     script nodes released by scripts.
// Requests made while a stage runs go through lock-free queues and take effect at the start of the
// next stage; unregistering is always deferred that way.
//
// Main thread, except the clock advances and the checks of graphs without script nodes, which run
// as parallel jobs.

#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <map>
#include <vector>

class DirectorGraph;
class DirectorPlayer;
class AtomicStack;

struct DirectorBinding
{
    DirectorGraph* graph = nullptr;
    DirectorPlayer* player = nullptr;
    int port = 0;
    Playable* root = nullptr;
    // The walk hash last seen (kept in the stage lists only).
    UInt64 hash = 0;
    // Left by the stage's walk on a job worker for the main thread: the hash it saw, and whether it
    // passed nodes that only the main thread may prepare.
    UInt64 walkedHash = 0;
    bool walkSkippedNodes = false;
};

typedef void (*DirectorStageFunction)(dynamic_array<DirectorBinding>& bindings);

struct DirectorStageCallback
{
    DirectorStageFunction function = nullptr;
    dynamic_array<DirectorBinding> bindings{kMemDirector};
};

// The time modes of a graph.
enum DirectorTimeMode
{
    kDirectorTimeScaled = 0,
    kDirectorTimeGame = 1,
    kDirectorTimeUnscaled = 2,
    kDirectorTimeManual = 3,
};

class DirectorGraph
{
public:
    DirectorGraph();
    ~DirectorGraph();

    // Mode 3 (manual) unregisters the graph at once: it is never walked nor advanced.
    void SetTimeMode(int mode);
    int GetTimeMode() const { return m_TimeMode; }
    // Binds the root to the player (marking the root's output as the player's) and prepares every
    // node reached with positive weight once. Logs and binds nothing for a null root or player.
    void Bind(Playable* root, DirectorPlayer* player, int port, ScriptingObjectPtr userData);
    // Registers the graph with the manager (nothing when registered; never in mode 3).
    void Start();
    // Queues the graph for unregistering.
    void Unregister();
    // Unregisters the graph; the manager frees it at its next stage.
    void Release();
    void AdvanceTime(double delta);
    // The same with the time manager's time scale read by the caller, once for all its graphs.
    void AdvanceTime(double delta, float timeScale);
    // The time changes; the last time and the update id stay.
    void SetTime(double time) { m_Frame.time = time; }
    double GetTime() const { return m_Frame.time; }

    // The stage can only change before the graph is registered.
    void SetStage(int stage);
    int GetStage() const { return m_Stage; }
    bool IsRegistered() const { return m_Registered; }
    bool IsReleased() const { return m_Released; }
    bool CanPrepareInJob() const { return m_CanPrepareInJob; }
    int GetChangedFlags() const { return m_ChangedFlags; }
    void SetChangedFlags(int flags) { m_ChangedFlags = flags; }
    const FrameData& GetFrameData() const { return m_Frame; }
    ScriptingObjectPtr GetUserData() const { return m_UserData; }

    int GetBindingCount() const { return int(m_Players.size()); }
    DirectorPlayer* GetPlayer(int index) const { return m_Players[index]; }
    Playable* GetRoot(int index) const { return m_Roots[index]; }
    int GetPort(int index) const { return m_Ports[index]; }
    UInt64 GetHash(int index) const { return m_Hashes[index]; }

private:
    int m_TimeMode;
    dynamic_array<DirectorPlayer*> m_Players{kMemDynamicArray};
    dynamic_array<Playable*> m_Roots{kMemDynamicArray};
    dynamic_array<UInt64> m_Hashes{kMemDynamicArray};
    dynamic_array<int> m_Ports{kMemDynamicArray};
    FrameData m_Frame;
    bool m_CanPrepareInJob;
    int m_ChangedFlags;
    ScriptingObjectPtr m_UserData;
    int m_Stage;
    bool m_Registered;
    bool m_Released;
    ScriptingGCHandle m_UserDataHandle;
};

// The four script callbacks of one script class (null where the class has none).
struct PlayableCallbacks
{
    enum Which
    {
        kPrepareFrame = 0,
        kProcessFrame = 1,
        kOnSetTime = 2,
        kOnSetPlayState = 3,
        kCount = 4,
    };
    ScriptingMethodPtr methods[kCount] = {};
};

class DirectorManager
{
public:
    static constexpr int kStageCount = 7;

    DirectorManager();
    ~DirectorManager();

    // Adds the graph to the clock and stage lists (queued while a stage runs).
    void Register(DirectorGraph& graph);
    // Removes the graph from every list; nothing for a graph in none.
    void Unregister(DirectorGraph& graph);
    // Queues the graph for Unregister at the start of the next stage (then freed when released).
    void QueueUnregister(DirectorGraph& graph);
    void RunStage(int stage);
    void AdvanceFrameGraphs();
    void AdvanceFixedGraphs();
    // Unregisters at once every frame graph whose only player is this one.
    void RemovePlayer(DirectorPlayer& player);
    // Forgets every script class's callbacks and releases every script node (their script objects
    // lose their nodes at once).
    void ResetScriptState();
    // The callback entry of a script class (1-based), -1 when it has none of the four.
    SInt16 GetCallbackIndex(ScriptingClassPtr klass);
    const PlayableCallbacks* GetCallbacks(int index) const;
    void QueueNewScriptNode(Playable& node);
    void QueueReleaseScriptNode(Playable& node);
    // Calls the players' engine-cleanup hook, then resets the script state.
    void OnEngineCleanup();

    bool IsInStage() const { return m_InStage; }
    int GetFrameGraphCount() const { return int(m_FrameGraphs.size()); }
    int GetFixedGraphCount() const { return int(m_FixedGraphs.size()); }
    int GetScriptNodeCount() const { return int(m_ScriptNodes.size()); }
    const dynamic_array<DirectorBinding>& GetStageBindings(int stage, bool jobList) const
    {
        return jobList ? m_JobLists[stage] : m_MainLists[stage];
    }

private:
    void ProcessRegisterQueue();
    void ProcessUnregisterQueue();
    void ProcessScriptNodeQueues();
    void CheckBinding(DirectorBinding& binding);
    // The walk of a job-list binding on a worker, then its end on the main thread: the nodes the
    // worker left are prepared, and the player hears of a changed topology.
    static void WalkBindingJob(void* userData, UInt32 index);
    void FinishJobWalk(DirectorBinding& binding);
    void AnnounceWalkHash(DirectorBinding& binding, UInt64 hash);
    static void AdvanceGraphJob(void* userData, UInt32 index);
    // Pushes the pointer on the queue (a node of its own under the label Director).
    void Push(AtomicStack& queue, void* pointer);
    // Pops every queued pointer in the order pushed.
    void PopAll(AtomicStack& queue, dynamic_array<void*>& out);

    dynamic_array<DirectorBinding> m_JobLists[kStageCount];
    dynamic_array<DirectorBinding> m_MainLists[kStageCount];
    std::vector<DirectorStageCallback> m_StageCallbacks[kStageCount];
    dynamic_array<DirectorGraph*> m_FrameGraphs{kMemDirector};
    dynamic_array<DirectorGraph*> m_FixedGraphs{kMemDirector};
    std::map<ScriptingClassPtr, SInt16> m_ClassMap;
    dynamic_array<PlayableCallbacks> m_CallbackTable{kMemDirector};
    bool m_InStage = false;
    dynamic_array<Playable*> m_ScriptNodes{kMemDirector};
    AtomicStack* m_RegisterQueue;
    AtomicStack* m_UnregisterQueue;
    AtomicStack* m_NewScriptNodes;
    AtomicStack* m_ReleasedScriptNodes;
    // The advance delta of each frame graph during AdvanceFrameGraphs.
    dynamic_array<double> m_AdvanceDeltas{kMemDirector};
    const dynamic_array<DirectorGraph*>* m_AdvancingGraphs = nullptr;
    float m_AdvanceTimeScale = 1.0F;
};

// Null outside the engine's life (created at runtime start-up, order 0).
DirectorManager* GetDirectorManager();
