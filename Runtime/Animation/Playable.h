#pragma once
// The playable graph: nodes with numbered input ports (a weight and the node plugged in) and output
// ports (the node or player that consumes this one). A player binds a root and drives the graph
// every frame (DirectorManager.h): time flows from the root to the leaves, and each frame the graph
// is walked from the root through the inputs whose weight is positive.
//
//   Playable* mixer = ORVEX_NEW(Playable, kMemDirector)(nullptr);
//   Playable::Connect(clip, mixer, -1, -1);     // appends an input of weight 1 to the mixer
//   Playable::SetInputWeight(mixer, 0, 0.25F);
//
// Script nodes are the native half of an OrvexEngine.Experimental.Director.Playable script object:
// the node holds the object alive through a strong handle, and the engine calls the script's
// "PrepareFrame", "ProcessFrame", "OnSetTime" and "OnSetPlayState" when its class defines them.
// Native nodes (the animation nodes) derive from the class.
//
// Port records come from a pool of five size classes (4, 8, 16, 32 and 64 ports) so that building
// and tearing graphs down never frees memory. The pool is lock-free and may be used from any
// thread; script callbacks run on the main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/AtomicNode.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <atomic>

class Playable;

// What PrepareFrame and ProcessFrame receive: the clock of the graph being played. Scripts get the
// same bytes as one value (OrvexEngine.Experimental.Director.FrameData).
struct FrameData
{
    SInt32 updateId = 0;    // time advances of the graph so far
    double time = 0.0;      // seconds
    double lastTime = 0.0;  // the time before the last advance
    float timeScale = 0.0F; // the time manager's scale at the last advance
};

struct PlayableInput
{
    float weight = 1.0F;
    Playable* node = nullptr;
};

struct PlayableOutput
{
    UInt32 reserved = 0;
    // Null when free, Playable::kPlayerMarker when the node is a player's root.
    Playable* consumer = nullptr;
};

// The ports of one node. The pool link comes first: a free record is a node of its free list.
struct PlayablePorts
{
    AtomicNode poolLink;
    dynamic_array<PlayableInput> inputs{kMemDirector};
    dynamic_array<PlayableOutput> outputs{kMemDirector};
    int sizeClass = 0;
};

// The pool of port records, one process-wide instance (GetPlayablePortPool).
class PlayablePortPool
{
public:
    static constexpr int kSizeClassCount = 5;
    // Records of class c hold 4 << c ports in both arrays.
    static constexpr size_t CapacityOfClass(int sizeClass) { return size_t(4) << sizeClass; }

    PlayablePortPool();
    ~PlayablePortPool();

    // A record of the class with both arrays empty.
    PlayablePorts* Acquire(int sizeClass);
    void Release(PlayablePorts* ports);
    // Run by the director at the start of each frame: when a free list ran dry since the last
    // prewarm, every exhausted class that was ever used gets as many new free records as it has
    // created so far (times the prewarm factor).
    void Prewarm();
    // Frees every free record (the director's shut-down).
    void FreeAll();

    int GetCreatedCount(int sizeClass) const { return m_Created[sizeClass].load(); }
    int GetInUseCount(int sizeClass) const { return m_InUse[sizeClass].load(); }
    bool Grew() const { return m_Grew.load() != 0; }

private:
    PlayablePorts* Create(int sizeClass);

    float m_PrewarmFactor = 1.0F;
    std::atomic<int> m_Grew{0};
    std::atomic<int> m_Created[kSizeClassCount] = {};
    std::atomic<int> m_InUse[kSizeClassCount] = {};
    class AtomicStack* m_FreeLists[kSizeClassCount] = {};
};

PlayablePortPool& GetPlayablePortPool();

// The walk of a graph from its root (Playable::WalkGraph). The callback sees every node reached with
// a positive weight.
struct PlayableGraphVisitor
{
    typedef void (*Callback)(void* userData, Playable& node, Playable* parent, float weight);

    Callback callback = nullptr;
    // Follow the inputs of nodes in play state 1 whatever their weight.
    bool followPlayingInputs = false;
    // A walk on a job worker: nodes that may not prepare there are walked through, but not called
    // back (canPrepareInJob then tells that the main thread has some left to call).
    bool skipMainThreadNodes = false;
    // Set by the walk: the topology hash of the walked part and whether every node reached may
    // prepare on a job worker.
    UInt64 hash = 0;
    bool canPrepareInJob = true;
};

class Playable
{
public:
    // The consumer of a root bound to a player. Never dereferenced; every test for a real node
    // treats it as no node.
    static Playable* const kPlayerMarker;
    static bool IsRealNode(const Playable* node) { return node != nullptr && node != kPlayerMarker; }

    enum PlayState
    {
        kPaused = 0,
        kPlaying = 1,
    };

    // The node of a script object, or a native node for null. A script node is queued with the
    // director manager (which destroys it when it is released) and keeps its object alive.
    explicit Playable(ScriptingObjectPtr scriptObject);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    // Gives the ports back to the pool; neighbours are not disconnected.
    virtual ~Playable();

    // Whether PrepareFrame may run on a job worker: nodes without script callbacks.
    virtual bool CanPrepareInJob() const;
    virtual void PrepareFrame(const FrameData& frame);
    // Tells the script (when its class has "OnSetTime"), then every input in port order. SetTime,
    // SetPlayState and Visit reach the inputs as WalkGraph does: depth first, without recursion on
    // the stack and never into a node already on the path.
    virtual void SetTime(double time);
    virtual double GetTime() const;
    // Stores the state, tells the script ("OnSetPlayState"), then every input in port order.
    virtual void SetPlayState(int state);
    virtual int GetPlayState() const;
    // Forwarded to every input; no node acts on it.
    virtual void Visit(void* a, void* b, void* c);
    virtual void ProcessFrame(const FrameData& frame, ScriptingObjectPtr userData);
    // Frees the handle that keeps the script object alive.
    virtual void ReleaseResources();
    // Port -1 appends an input of weight 1; an existing port takes the node (its weight stays)
    // unless it holds the player marker. False for any other port.
    virtual bool SetInput(Playable* node, int port);
    // Port -1 is port 0. Fills a free (or player-marked) output port; logs and refuses a port that
    // does not exist or already feeds a node.
    virtual bool SetOutput(Playable* node, int port);

    // Plugs the source's output port into the target's input port. The target may be null or the
    // player marker (only the source's output is set then); the source may be null. When the
    // source refuses its output, the target's port is put back as it was; when it takes it, a node
    // the port held before lets the target go (its output is freed). A target that is the
    // source itself or lies among the source's inputs (their inputs, and so on) would close a loop:
    // refused with an error.
    static bool Connect(Playable* source, Playable* target, int sourceOutputPort, int targetInputPort);
    // Empties the input port (the port and its weight stay) and frees output port 0 of the node
    // that was plugged in. An index outside the inputs logs "Attempt to disconnect invalid input".
    static void Disconnect(Playable* node, int inputPort);
    // Disconnects every input and removes the input ports; the output ports stay.
    static void ClearInputs(Playable* node);
    // Negative weights and ports outside the inputs are ignored; weights are not clamped.
    static void SetInputWeight(Playable* node, int inputPort, float weight);
    // -1 for a port outside the inputs.
    static float GetInputWeight(const Playable* node, int inputPort);
    // Depth first, inputs in port order; at the root (parent null) the visitor's hash and job flag
    // are reset. Call with the root, null and 1. The walk keeps its path on the heap, not on the
    // stack, and never steps into a node already on its path, so that a graph holding a loop (made
    // before Connect refused them, or by hand) is walked once round.
    static void WalkGraph(PlayableGraphVisitor& visitor, void* userData, Playable* node, Playable* parent,
                          float weight);

    int GetInputCount() const { return int(m_Ports->inputs.size()); }
    int GetOutputCount() const { return int(m_Ports->outputs.size()); }
    // Null for a port outside the list.
    Playable* GetInput(int port) const;
    Playable* GetOutput(int port) const;
    const PlayablePorts& GetPorts() const { return *m_Ports; }

    ScriptingObjectPtr GetScriptObject() const { return m_ScriptObject; }
    // -1 without script callbacks, else the 1-based entry of the director's callback table.
    SInt16 GetCallbackIndex() const { return m_CallbackIndex; }
    void SetCallbackIndex(SInt16 index) { m_CallbackIndex = index; }
    // A number of its own for each node made in the process (1, 2, ...): what scripts compare.
    SInt32 GetUniqueID() const { return m_UniqueID; }
    // The node's place in the director's list of script nodes; -1 outside it (DirectorManager).
    SInt32 GetDirectorListIndex() const { return m_DirectorListIndex; }
    void SetDirectorListIndex(SInt32 index) { m_DirectorListIndex = index; }

    // Clears the node's address in its script object (the object is then absent for scripts).
    void DetachScriptObject();
    // The node stored in a script Playable object; null for null or a released object.
    static Playable* FromScriptObject(ScriptingObjectPtr object);

protected:
    int m_PlayState;

private:
    void InvokeScriptCallback(int which, void* argument0, ScriptingObjectPtr argument1);
    // Moves the node to the next size class (or doubles a class-4 record in place).
    void GrowPorts();

    ScriptingObjectPtr m_ScriptObject;
    PlayablePorts* m_Ports;
    SInt16 m_CallbackIndex;
    ScriptingGCHandle m_WrapperHandle;
    SInt32 m_UniqueID;
    SInt32 m_DirectorListIndex = -1;
};
