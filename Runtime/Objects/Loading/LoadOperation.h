#pragma once
// LoadOperation: loads a list of objects by instance ID from their serialized files on the loading
// thread and integrates them on the main thread. Assets that need the main thread early (textures,
// meshes, animation clips) are handed over through the early queue while the load still runs; a
// texture whose upload was queued while it loaded goes through the fenced queue and is integrated
// once its upload has finished. Whatever else was loaded is handed over when the load is over.
//   LoadOperation* operation = ORVEX_NEW(LoadOperation, kMemNewDelete)();
//   operation->GetInstanceIDs().push_back(instanceID);
//   GetPreloadManager().AddToQueue(operation);
//   operation->Release();
//
// The scene load derives from it and adds its own steps (LoadSceneOperation).

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Loading/IntegrationQueue.h"
#include "Runtime/Objects/Loading/PreloadManagerOperation.h"

class Object;
struct LoadProgress;

// Classes whose objects are integrated while their load still runs: animation clips, textures and
// meshes, and the classes derived from them.
bool IsEarlyIntegrationClass(int classID);
// Those and materials and sprites: a scene load integrates them in time slices rather than
// awakening them with the scene's own objects.
bool IsTimeSlicedIntegrationClass(int classID);

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();

    // Filled by the creator before the operation is queued.
    dynamic_array<SInt32>& GetInstanceIDs() { return m_InstanceIDs; }

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMilliseconds) override;
    void IntegrateMainThread() override;

    // The object-loaded callback of the progress records: routes a loaded object to the fenced or
    // the early queue (loading thread).
    static void OnObjectLoaded(Object* object, void* operation);
    // Integrates queued objects within the budget (main thread); true when both queues are empty.
    bool IntegrateQueuedObjects(int budgetMilliseconds);

protected:
    // Operations go through Release.
    ~LoadOperation() override;

    // A progress record that reports into this operation's progress (weight 0.9) and routes every
    // loaded object through OnObjectLoaded.
    void InitializeProgress(LoadProgress& progress, size_t objectCount);
    // Hands every object the persistent manager still holds pending to the early queue.
    void QueuePendingObjects();
    void FreeQueues();
    // Tells the procedural-material system that a load started, when it exists.
    static void CountLoadInProgress();

private:
    struct FencedRecord
    {
        UInt64 fence;
        SInt32 instanceID;
    };
    // Stored without the tail padding the struct has in memory.
    enum : UInt32
    {
        kFencedRecordSize = 12
    };

    // The progress records write here on the loading thread; each loaded object publishes it.
    float m_LoadingProgress;
    dynamic_array<SInt32> m_InstanceIDs;
    // Records of one instance ID.
    IntegrationQueue m_EarlyQueue;
    // Records of an upload fence and an instance ID.
    IntegrationQueue m_FencedQueue;
};
