/*
 * Sorts queued objects into buckets by class and runs their repair and post-load hooks bucket by
 * bucket. Add stores the pointer, instance ID and class ID; RegisterAll uses the pointer, while
 * the later passes look the object up by ID, so one destroyed in the meantime is skipped. Objects
 * read from files therefore have to be registered before those passes. Repairs also share a static
 * count and work list, through which RunOnceRepaired puts work off until the outermost repair pass
 * ends.
 */
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"

#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

#include <algorithm>

namespace
{
// The repairs under way (main thread), and the work left until the last of them is done.
struct RepairWork
{
    SInt32 instanceID;
    void (*work)(Object&);
};
int s_OpenRepairs = 0;
dynamic_array<RepairWork>* s_RepairWork = nullptr;

int ScriptExecutionOrderOfInstance(SInt32 instanceID)
{
    // An object that is gone, a missing bridge or another class counts as order 0, so it sorts
    // between negative and positive orders.
    Object* object = DereferenceInstanceID(instanceID);
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    if (object == nullptr || bridge == nullptr || !IsDerivedFromClassID(object->GetClassID(), ClassID(MonoBehaviour)))
        return 0;
    return bridge->GetScriptExecutionOrder(*object);
}
} // namespace

PostLoadQueue::PostLoadQueue(MemoryLabel label)
{
    // Array elements are made without the label, so each bucket is replaced by one that allocates
    // under it.
    for (Bucket& bucket : m_Buckets)
        bucket = Bucket(label);
}

// The order of the tests matters: exact IDs and Collider2D come before the general Component test,
// which would otherwise put them in 7. A Canvas stops at 3, for example, while a Camera matches no
// case and ends in 7. Whatever is neither a component nor a manager falls to 2.
int PostLoadQueue::GetBucket(int classID)
{
    switch (classID)
    {
        case ClassID(Animator): return 8;
        case ClassID(MonoBehaviour): return 9;
        case 156: return 1;
        case 50:
        case 54: return 5;
        default: break;
    }
    if (IsDerivedFromClassID(classID, ClassID(Collider2D)))
        return 6;
    switch (classID)
    {
        case ClassID(GameObject): return 7;
        case ClassID(Canvas): return 3;
        case ClassID(RectTransform): return 4;
        default: break;
    }
    if (IsDerivedFromClassID(classID, ClassID(Component)))
        return 7;
    if (IsDerivedFromClassID(classID, ClassID(GameManager)))
        return 0;
    return 2;
}

void PostLoadQueue::Reserve(size_t count)
{
    // How the classes will divide is not known yet, so each of the nine buckets gets room for the
    // full count. Bucket 0 is left to grow as managers are added.
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].reserve(count);
}

void PostLoadQueue::Add(Object& object)
{
    const int classID = object.GetClassID();
    m_Buckets[GetBucket(classID)].push_back(Entry{&object, object.GetInstanceID(), classID});
}

void PostLoadQueue::RegisterAll()
{
    ObjectRegistryLock lock;
    for (Bucket& bucket : m_Buckets)
    {
        // Uses the stored pointer, since an ID lookup cannot find an object before it is
        // registered. Every queued object must therefore still exist here.
        for (Entry& entry : bucket)
            Object::RegisterLoadedInstanceID(entry.object);
    }
}

void PostLoadQueue::PostLoadPersistent()
{
    for (Bucket& bucket : m_Buckets)
    {
        // Sorts the bucket in place, so its entries stay in ID order afterwards.
        std::sort(bucket.begin(), bucket.end(),
                  [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
        for (const Entry& entry : bucket)
        {
            // Looked up just before the call, because an earlier PostLoad may have destroyed it.
            // The loop walks the bucket itself, so a PostLoad must not add to this queue.
            if (Object* object = DereferenceInstanceID(entry.instanceID))
                object->PostLoad(kPostLoadFromFile);
        }
    }
}

void PostLoadQueue::PostLoadAll(int mode, bool checkConsistency)
{
    Bucket& scripts = m_Buckets[9];
    if (!scripts.empty())
    {
        struct Ordered
        {
            int executionOrder;
            Entry entry;
        };
        // Execution orders are fetched once per script into a temporary list, so the sort does not
        // ask the bridge at each comparison.
        dynamic_array<Ordered> ordered(kMemTempAlloc);
        ordered.reserve(scripts.size());
        for (const Entry& entry : scripts)
            ordered.push_back(Ordered{ScriptExecutionOrderOfInstance(entry.instanceID), entry});
        std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
            if (a.executionOrder != b.executionOrder)
                return a.executionOrder < b.executionOrder;
            // With equal orders, ID -2 runs before -4. Runtime IDs step down, so such scripts run
            // in the order they were made.
            return a.entry.instanceID > b.entry.instanceID;
        });
        for (size_t i = 0; i < ordered.size(); ++i)
            scripts[i] = ordered[i].entry;
    }

    for (const Bucket& bucket : m_Buckets)
    {
        // The whole bucket is checked before any of it is post-loaded, but objects of earlier
        // buckets have already had their PostLoad by then.
        if (checkConsistency)
        {
            for (const Entry& entry : bucket)
            {
                if (Object* object = DereferenceInstanceID(entry.instanceID))
                    object->CheckConsistency();
            }
        }
        for (const Entry& entry : bucket)
        {
            if (Object* object = DereferenceInstanceID(entry.instanceID))
                object->PostLoad(mode);
        }
    }
}

void PostLoadQueue::CheckConsistencyOfLoaded()
{
    {
        // An object a repair takes away may still be named by objects whose repairs come later.
        DeferredDestructionScope deferred;
        // Counts nested passes, since a repair may load objects and come back here. The inner pass
        // takes the count from 2 to 1 and leaves the work alone; the outer one reaches 0 and runs
        // it.
        ++s_OpenRepairs;
        for (const bool components : {true, false})
        {
            for (const Bucket& bucket : m_Buckets)
            {
                for (const Entry& entry : bucket)
                {
                    // Game objects and many components share bucket 7, so bucket order cannot
                    // separate them; each bucket is walked twice instead. The stored class ID is
                    // used because the object may be gone.
                    if (IsDerivedFromClassID(entry.classID, ClassID(Component)) != components)
                        continue;
                    if (Object* object = DereferenceInstanceID(entry.instanceID))
                        object->CheckConsistency();
                }
            }
        }
        --s_OpenRepairs;
    }
    if (s_OpenRepairs > 0 || s_RepairWork == nullptr)
        return;
    // The work may load and repair more objects: what that leaves is a list of its own.
    dynamic_array<RepairWork>* work = s_RepairWork;
    s_RepairWork = nullptr;
    for (const RepairWork& item : *work)
    {
        // Work runs in the order it was queued. The count is 0 again, so a RunOnceRepaired call
        // made from here runs at once unless a new repair pass is open.
        if (Object* object = Object::IDToPointer(item.instanceID))
            item.work(*object);
    }
    ORVEX_DELETE(work, kMemBaseObject);
}

void PostLoadQueue::RunOnceRepaired(Object& object, void (*work)(Object& object))
{
    if (s_OpenRepairs == 0)
    {
        work(object);
        return;
    }
    if (s_RepairWork == nullptr)
        s_RepairWork = ORVEX_NEW(dynamic_array<RepairWork>, kMemBaseObject)(kMemBaseObject);
    // Keeps the ID and not the reference, because a later repair may destroy the object before its
    // turn.
    s_RepairWork->push_back(RepairWork{object.GetInstanceID(), work});
}

void PostLoadQueue::Clear()
{
    for (Bucket& bucket : m_Buckets)
        bucket.clear_dealloc();
}

size_t PostLoadQueue::GetSize() const
{
    // Counts entries, including those whose objects have been destroyed since they were added.
    size_t size = 0;
    for (const Bucket& bucket : m_Buckets)
        size += bucket.size();
    return size;
}
