#pragma once
// The update lists: BehaviourManager (Update), FixedBehaviourManager (FixedUpdate, every fixed
// step), LateBehaviourManager (LateUpdate) and UpdateManager (Update, before rendering). Each is a
// set of buckets keyed by execution order; a bucket holds an active and a pending list of
// intrusive nodes that the behaviours own, one node per list they can be in.
//   GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);   // from AddToManager
//   m_UpdateNode.RemoveFromList();                                      // from RemoveFromManager
//   GetBehaviourManager().Update();                                     // once per frame
//
// A run calls the behaviours in ascending execution order, and within one order in order of
// arrival. Lists may change during a run, also from inside a behaviour's own call: a behaviour
// added during the run waits for the next run (even when its bucket is still to come), and a
// behaviour removed is not called again, wherever its node stands. Main thread only.

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/List.h"

#include <functional>
#include <map>

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Frees the buckets; the behaviours' nodes are unlinked, the behaviours untouched.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Runs the list: one call of the manager's operation on every behaviour.
    virtual void Update() = 0;

    // Appends the node to the pending list of the order's bucket (created on first use), first
    // unlinking it from wherever it is.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);

    // The behaviours that a run would call now, pending ones included.
    size_t CountBehavioursSlow() const;

protected:
    // Moves the pending nodes onto the active lists, then calls the operation on each active
    // behaviour, bucket by bucket.
    void RunBehaviours(void (Behaviour::*operation)());

private:
    struct Bucket
    {
        List<Behaviour> active;
        List<Behaviour> pending;
    };
    typedef std::map<int, Bucket*, std::less<int>, LabelledAllocator<std::pair<const int, Bucket*>, kMemManager>>
        Buckets;

    void IntegrateLists();

    Buckets m_Buckets;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The four process-wide lists, created by InitializeBehaviourManagers (the behaviour class's
// initialise hook at engine start-up) and deleted by CleanupBehaviourManagers.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
void InitializeBehaviourManagers();
void CleanupBehaviourManagers();
