/*
 * Splits a load between two threads. Perform reads the listed objects on the loading thread, and
 * the callback installed by InitializeProgress pushes instance IDs into one of two queues as
 * objects arrive; what is still pending after the read follows. IntegrateTimeSliced runs in steps
 * on the main thread, taking queued objects until the budget is spent or something is not ready.
 * The queues must outlive both sides, so they are freed in the final IntegrateMainThread step.
 */
#include "Runtime/Objects/Loading/LoadOperation.h"

#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/IGraphicsDeviceLayer.h"
#include "Runtime/Objects/Loading/IProceduralMaterials.h"
#include "Runtime/Objects/Persistent/LoadProgress.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include <cstring>

namespace LoadOperationDetail
{
// One chunk holds 1024 instance IDs of 4 bytes.
constexpr UInt32 kEarlyQueueChunkSize = 4096;
// The queue rounds this up to 16384 bytes, which hold 1365 records of 12 bytes and leave 4 bytes
// of padding.
constexpr UInt32 kFencedQueueChunkSize = 12288;
// Loading fills 90 %; the rest is the main thread's integration.
constexpr float kLoadingProgressWeight = 0.9f;

int ElapsedMilliseconds(UInt64 start)
{
    // The division truncates: after 1,999,999 ns the result is 1, so a budget of 2 still admits
    // another object.
    return int(TicksToNanoseconds(GetAbsoluteTicks() - start) / 1000000);
}
} // namespace LoadOperationDetail

bool IsEarlyIntegrationClass(int classID)
{
    return IsDerivedFromClassID(classID, ClassID(AnimationClip)) || IsDerivedFromClassID(classID, ClassID(Texture)) ||
           IsDerivedFromClassID(classID, ClassID(Mesh));
}

// Asking IsEarlyIntegrationClass keeps the early classes a subset: a class added there becomes
// time sliced as well.
bool IsTimeSlicedIntegrationClass(int classID)
{
    return IsDerivedFromClassID(classID, ClassID(Material)) || IsDerivedFromClassID(classID, ClassID(Sprite)) ||
           IsEarlyIntegrationClass(classID);
}

LoadOperation::LoadOperation()
    : m_LoadingProgress(0.0f), m_InstanceIDs(kMemThread),
      m_EarlyQueue(LoadOperationDetail::kEarlyQueueChunkSize, kMemSerialization),
      m_FencedQueue(LoadOperationDetail::kFencedQueueChunkSize, kMemSerialization)
{
}

LoadOperation::~LoadOperation() = default;

void LoadOperation::CountLoadInProgress()
{
    if (IProceduralMaterials* proceduralMaterials = GetIProceduralMaterials())
        proceduralMaterials->IncrementLoadsInProgress();
}

void LoadOperation::InitializeProgress(LoadProgress& progress, size_t objectCount)
{
    // The callback reads the value back through this member, so the operation must outlive the
    // progress record.
    progress.progress = &m_LoadingProgress;
    progress.weight = LoadOperationDetail::kLoadingProgressWeight;
    progress.total = float(objectCount);
    progress.current = 0.0f;
    progress.callbacks.push_back(LoadProgress::Callback{&LoadOperation::OnObjectLoaded, this});
}

// The callbacks have to be in place before the read starts, and the pending objects can be
// collected only after it. Both push on the loading thread, which keeps each queue at a single
// producer.
void LoadOperation::Perform()
{
    CountLoadInProgress();
    LoadProgress progress;
    InitializeProgress(progress, m_InstanceIDs.size());
    GetPersistentManager()->ReadObjectList(m_InstanceIDs.data(), m_InstanceIDs.size(), progress);
    QueuePendingObjects();
    m_InstanceIDs.clear_dealloc();
    // Loading carries a weight of 0.9, so this last step is what takes the progress to 1, also for
    // an empty list.
    SetProgress(1.0f);
}

void LoadOperation::QueuePendingObjects()
{
    dynamic_array<SInt32> pending(kMemTempAlloc);
    GetPersistentManager()->CollectPendingIDs(pending);
    for (SInt32 instanceID : pending)
        m_EarlyQueue.Push(&instanceID, sizeof(instanceID));
}

void LoadOperation::OnObjectLoaded(Object* object, void* userData)
{
    LoadOperation& operation = *static_cast<LoadOperation*>(userData);
    operation.SetProgress(operation.m_LoadingProgress);
    const SInt32 instanceID = object->GetInstanceID();
    IGraphicsDeviceLayer* graphics = GetIGraphicsDeviceLayer();
    // Zero stands for no upload to wait for. A texture without a fence therefore falls through to
    // the early queue below.
    const UInt64 fence = graphics != nullptr && IsDerivedFromClassID(object->GetClassID(), ClassID(Texture2D))
                             ? graphics->GetTextureUploadFence(*object)
                             : 0;
    if (fence != 0)
    {
        UInt8 record[kFencedRecordSize];
        // Fence at bytes 0 to 7, ID at bytes 8 to 11. The fields are copied bytewise because a
        // 12-byte record does not keep a UInt64 aligned in the queue.
        std::memcpy(record, &fence, sizeof(fence));
        std::memcpy(record + sizeof(fence), &instanceID, sizeof(instanceID));
        operation.m_FencedQueue.Push(record, kFencedRecordSize);
    }
    else if (IsEarlyIntegrationClass(object->GetClassID()))
        operation.m_EarlyQueue.Push(&instanceID, sizeof(instanceID));
}

bool LoadOperation::IntegrateQueuedObjects(int budgetMilliseconds)
{
    // Freed queues report themselves empty, so a call after FreeQueues ends here without touching
    // a chunk.
    if (m_EarlyQueue.IsEmpty() && m_FencedQueue.IsEmpty())
        return true;
    PersistentManager& manager = *GetPersistentManager();
    // Both loops measure from this one start, so time spent on the early queue is taken from the
    // fenced queue's share. The check comes before each object: a budget of 0 integrates nothing,
    // and a slow object can overrun the budget.
    const UInt64 start = GetAbsoluteTicks();

    // An ID no longer pending (integrated meanwhile, or queued twice) is skipped. The main thread
    // never waits for the loading thread: while it holds the pending table, the rest waits for a
    // later step.
    SInt32 instanceID = 0;
    while (LoadOperationDetail::ElapsedMilliseconds(start) < budgetMilliseconds &&
           m_EarlyQueue.Peek(&instanceID, sizeof(instanceID)))
    {
        // The record is popped only after the take succeeded, so a refused one stays at the front
        // for the next step.
        if (!manager.TryTakeReadObject(instanceID))
            return false;
        m_EarlyQueue.Pop(sizeof(instanceID));
    }

    // A texture whose upload is still running holds back the textures behind it.
    UInt8 record[kFencedRecordSize];
    while (LoadOperationDetail::ElapsedMilliseconds(start) < budgetMilliseconds &&
           m_FencedQueue.Peek(record, kFencedRecordSize))
    {
        UInt64 fence;
        std::memcpy(&fence, record, sizeof(fence));
        std::memcpy(&instanceID, record + sizeof(fence), sizeof(instanceID));
        IGraphicsDeviceLayer* graphics = GetIGraphicsDeviceLayer();
        // Without a graphics layer there is nothing to ask, and the fence counts as complete.
        if (graphics != nullptr && !graphics->IsUploadFenceComplete(fence))
            return false;
        if (!manager.TryTakeReadObject(instanceID))
            return false;
        m_FencedQueue.Pop(kFencedRecordSize);
    }
    // False when the budget ran out with records left. True describes this moment only: while
    // Perform still runs, more records can follow.
    return m_EarlyQueue.IsEmpty() && m_FencedQueue.IsEmpty();
}

bool LoadOperation::IntegrateTimeSliced(int budgetMilliseconds)
{
    if (!IntegrateQueuedObjects(budgetMilliseconds))
        return false;
    IProceduralMaterials* proceduralMaterials = GetIProceduralMaterials();
    return proceduralMaterials == nullptr || !proceduralMaterials->IsProcessing();
}

void LoadOperation::IntegrateMainThread()
{
    FreeQueues();
}

void LoadOperation::FreeQueues()
{
    m_EarlyQueue.FreeChunks();
    m_FencedQueue.FreeChunks();
}
