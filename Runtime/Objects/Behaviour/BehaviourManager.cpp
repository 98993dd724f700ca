#include "Runtime/Objects/Behaviour/BehaviourManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

namespace BehaviourManagerDetail
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

// Moves every node of `from`, in order, to the end of `to`.
void MoveAllNodes(List<Behaviour>& from, List<Behaviour>& to)
{
    while (!from.IsEmpty())
        to.PushBack(*from.begin().GetNode());
}
} // namespace BehaviourManagerDetail

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& [order, bucket] : m_Buckets)
        ORVEX_DELETE(bucket, kMemManager);
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Bucket*& bucket = m_Buckets[executionOrder];
    if (bucket == nullptr)
        bucket = ORVEX_NEW(Bucket, kMemManager)();
    bucket->pending.PushBack(node);
}

size_t BaseBehaviourManager::CountBehavioursSlow() const
{
    size_t count = 0;
    for (const auto& [order, bucket] : m_Buckets)
        count += bucket->active.CountSlow() + bucket->pending.CountSlow();
    return count;
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& [order, bucket] : m_Buckets)
        BehaviourManagerDetail::MoveAllNodes(bucket->pending, bucket->active);
}

void BaseBehaviourManager::RunBehaviours(void (Behaviour::*operation)())
{
    IntegrateLists();
    // Buckets made during the run join the map without moving the others; they hold only pending
    // nodes and call nothing.
    for (auto& [order, bucket] : m_Buckets)
    {
        // Each node goes back to the active list just before its call: a node unlinked during the
        // run, wherever it stands, is never reached, and a node added goes to the pending list.
        List<Behaviour> waiting;
        BehaviourManagerDetail::MoveAllNodes(bucket->active, waiting);
        while (!waiting.IsEmpty())
        {
            BehaviourListNode& node = *waiting.begin().GetNode();
            bucket->active.PushBack(node);
            (node.GetData()->*operation)();
        }
    }
}

void BehaviourManager::Update()
{
    RunBehaviours(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    RunBehaviours(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    RunBehaviours(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    RunBehaviours(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    Assert(BehaviourManagerDetail::s_BehaviourManager != nullptr);
    return *BehaviourManagerDetail::s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    Assert(BehaviourManagerDetail::s_FixedBehaviourManager != nullptr);
    return *BehaviourManagerDetail::s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    Assert(BehaviourManagerDetail::s_LateBehaviourManager != nullptr);
    return *BehaviourManagerDetail::s_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    Assert(BehaviourManagerDetail::s_UpdateManager != nullptr);
    return *BehaviourManagerDetail::s_UpdateManager;
}

void InitializeBehaviourManagers()
{
    using namespace BehaviourManagerDetail;
    CleanupBehaviourManagers();
    s_BehaviourManager = ORVEX_NEW(BehaviourManager, kMemManager)();
    s_FixedBehaviourManager = ORVEX_NEW(FixedBehaviourManager, kMemManager)();
    s_LateBehaviourManager = ORVEX_NEW(LateBehaviourManager, kMemManager)();
    s_UpdateManager = ORVEX_NEW(UpdateManager, kMemManager)();
}

void CleanupBehaviourManagers()
{
    using namespace BehaviourManagerDetail;
    ORVEX_DELETE(s_BehaviourManager, kMemManager);
    ORVEX_DELETE(s_FixedBehaviourManager, kMemManager);
    ORVEX_DELETE(s_LateBehaviourManager, kMemManager);
    ORVEX_DELETE(s_UpdateManager, kMemManager);
    s_BehaviourManager = nullptr;
    s_FixedBehaviourManager = nullptr;
    s_LateBehaviourManager = nullptr;
    s_UpdateManager = nullptr;
}
