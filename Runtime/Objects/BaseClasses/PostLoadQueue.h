#pragma once
// Objects that come into existence together (read from a file, a loaded scene, the objects of a
// clone, the components of an activated hierarchy) run their PostLoad only after all of them
// exist, in a fixed order by class: managers first, then assets, game objects and components,
// script components last by their scripts' execution order. The queue keeps them in ten buckets
// chosen by class ID.
//   PostLoadQueue queue(kMemTempAlloc);
//   queue.Add(*component); ...
//   queue.PostLoadAll(kPostLoadActivated, false);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class Object;

class PostLoadQueue
{
public:
    enum
    {
        kBucketCount = 10,
        // The bucket of the managers (classes derived from GameManager).
        kManagerBucket = 0,
    };

    struct Entry
    {
        Object* object;
        SInt32 instanceID;
        SInt32 classID;
    };

    explicit PostLoadQueue(MemoryLabel label);
    PostLoadQueue(const PostLoadQueue&) = delete;
    PostLoadQueue& operator=(const PostLoadQueue&) = delete;

    // The bucket of a class ID.
    static int GetBucket(int classID);

    // Reserves room for count entries in buckets 1 to 9.
    void Reserve(size_t count);
    void Add(Object& object);
    // Under the object-registry mutex: caches every object's class ID and enters it in the map.
    void RegisterAll();
    // Bucket by bucket, by ascending instance ID: PostLoad with mode 3 on every object that still
    // exists.
    void PostLoadPersistent();
    // Bucket by bucket in the order added (script components by their scripts' execution order,
    // then by descending instance ID): optionally CheckConsistency on every object that still
    // exists, then PostLoad with the mode.
    void PostLoadAll(int mode, bool checkConsistency);
    // The repairs of objects read from files, before they are post-loaded: CheckConsistency on
    // every object that still exists, components before everything else, so that a component
    // re-attaches itself before its game object settles its list (one transform at index 0).
    // What the repairs leave for later (RunOnceRepaired) runs after the last of them.
    void CheckConsistencyOfLoaded();
    // Runs the work on the object once every repair under way is done, or at once when none is:
    // a component that its game object takes back joins its managers only when the game object's
    // list has been repaired too. The work is skipped for an object gone by then.
    static void RunOnceRepaired(Object& object, void (*work)(Object& object));
    void Clear();

    size_t GetSize() const;
    // The entries of one bucket, in the order added.
    const dynamic_array<Entry>& GetBucketEntries(int bucket) const { return m_Buckets[bucket]; }

private:
    typedef dynamic_array<Entry> Bucket;

    Bucket m_Buckets[kBucketCount];
};
