/*
 * Unloads objects that no root reaches, by marking and then deleting. Each pass snapshots the
 * loaded objects into entries, picks roots, maps the other entries' instance IDs to their indexes,
 * and marks. References from managers, callbacks, the script heap and remapping routines meet in
 * Mark, which flags an entry and stacks its index; MarkObjects drains that stack through Traverse.
 * The three steps must run in this order, because roots, mapping and stack hold indexes into the
 * entries. UnloadUnusedAssets then deletes the unreached entries by instance ID.
 */
#include "Runtime/Objects/Loading/GenericSlowGarbageCollector.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/InstanceIDToObjectMap.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Loading/IScriptingLivenessBridge.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"

#include <atomic>

namespace UnusedAssetsDetail
{
// An entry's word: the class ID, then three flags.
enum : UInt32
{
    // The low 29 bits, 0x1FFFFFFF. A persistent entry of class 158 has the word 0x4000009E, and
    // 0x6000009E once it is reached; masking either gives 158 (0x9E) again.
    kClassIDBits = (1u << 29) - 1,
    kReachedBit = 1u << 29,
    kPersistentBit = 1u << 30,
    kKeptByHideFlagBit = 1u << 31,
};

// The hide flag that keeps an object loaded while nothing references it.
constexpr UInt32 kHideFlagDontUnloadUnusedAsset = 32;
// The flags the scan's remapper carries (bits 13 and 25): routines that test them may leave out
// references the scan does not need.
constexpr UInt32 kScanTransferFlags = 0x2000 | 0x2000000;
// A collection whose marking loaded objects is marked once more with them; when objects appear
// again, nothing is deleted by that call.
constexpr int kMarkPasses = 2;

// The instance ID sits in the padding the pointer leaves, so the entry stays 16 bytes; deletion
// goes by ID, which survives an object destroyed while marking.
struct Entry
{
    // Dereferenced while roots are chosen and while traversing; the deletion uses instanceID
    // instead.
    Object* object;
    UInt32 word;
    SInt32 instanceID;

    int GetClassID() const { return int(word & kClassIDBits); }
    bool IsPersistent() const { return (word & kPersistentBit) != 0; }
    bool IsReached() const { return (word & kReachedBit) != 0; }
};

// Maps an instance ID to an index in the entries array.
typedef google::dense_hash_map<SInt32, UInt32, InstanceIDHash, std::equal_to<SInt32>,
                               LabelledAllocator<std::pair<const SInt32, UInt32>, kMemTempAlloc>>
    ObjectMapping;

// The asset bundle's class ID, and those of two more leaf classes this system does not register.
constexpr int kAssetBundleClassID = ClassID(AssetBundle);
constexpr int kLeafClassID158 = 158;
constexpr int kLeafClassID171 = 171;

// Marked but never traversed: these hold no references that keep anything alive.
bool IsLeafClass(int classID)
{
    // Compares the exact class ID, not the inheritance: a class derived from a listed one is
    // traversed unless its own ID is listed too, as Texture2D is beside Texture.
    switch (classID)
    {
        case ClassID(Texture):
        case ClassID(Texture2D):
        case ClassID(Mesh):
        case ClassID(TagManager):
        case ClassID(RenderTexture):
        case ClassID(Cubemap):
        case ClassID(MonoScript):
        case ClassID(Texture3D):
        case kAssetBundleClassID:
        case ClassID(ResourceManager):
        case ClassID(NetworkManager):
        case ClassID(PreloadData):
        case kLeafClassID158:
        case kLeafClassID171: return true;
        default: return false;
    }
}

double MillisecondsSince(UInt64 start)
{
    // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
    return double(TicksToNanoseconds(GetAbsoluteTicks() - start)) / 1000000.0;
}

// The scripting bridge calls this with batches of instance IDs it has reached. The user data must
// be the collector that was handed to BeginLiveness.
void ReportReachedObjects(const SInt32* instanceIDs, int count, void* userData)
{
    GenericSlowGarbageCollector& collector = *static_cast<GenericSlowGarbageCollector*>(userData);
    for (int i = 0; i < count; ++i)
        collector.Mark(instanceIDs[i]);
}

// In milliseconds. The first three add up over both passes when the marking is repeated; the
// deletion happens once at most.
struct PhaseTimes
{
    double findLiveObjects = 0.0;
    double createObjectMapping = 0.0;
    double markObjects = 0.0;
    double deleteObjects = 0.0;
};
} // namespace UnusedAssetsDetail

// The data of one marking pass.
struct UnusedAssetMarking
{
    typedef UnusedAssetsDetail::Entry Entry;

    // Without script references the bridge stays null, and that null switches off each liveness
    // step of the pass. The collector refers back to this object, so the marking must stay at its
    // address.
    explicit UnusedAssetMarking(bool scriptReferences)
        : entries(kMemTempAlloc), roots(kMemDynamicArray), includeScriptReferences(scriptReferences),
          objectCountAtStart(0), scripting(scriptReferences ? GetIScriptingLivenessBridge() : nullptr),
          livenessPass(nullptr), workStack(kMemDynamicArray), rootsProcessed(0), markingTime(0.0f), collector(*this),
          transfer(UnusedAssetsDetail::kScanTransferFlags, collector, false)
    {
    }

    void FindLiveObjects();
    void CreateObjectMapping();
    void MarkObjects();
    void Traverse(UInt32 index);
    // True when the marking ran while the instance-ID map changed.
    bool ObjectsAppeared() const { return GetLoadedObjectCount() != objectCountAtStart; }

    // Indexes into this array are stable once FindLiveObjects returns; nothing may add, remove or
    // reorder entries after that.
    dynamic_array<Entry> entries;
    // Indexes of the entries to traverse unconditionally. Leaf classes are flagged as reached but
    // not listed here.
    dynamic_array<UInt32> roots;
    // Holds only entries that were not roots, so a lookup that fails means there is nothing to
    // mark.
    UnusedAssetsDetail::ObjectMapping mapping;
    bool includeScriptReferences;
    size_t objectCountAtStart;

    IScriptingLivenessBridge* scripting;
    IScriptingLivenessBridge::LivenessPass livenessPass;
    // Indexes of entries that are reached but not yet traversed.
    dynamic_array<UInt32> workStack;
    int rootsProcessed;
    float markingTime;
    // Must be declared before the transfer, which receives it in its constructor: members are
    // initialized in order of declaration.
    GenericSlowGarbageCollector collector;
    ObjectRefRemapTransfer transfer;
};

// Keeps the object with this ID loaded, and queues it so that its own references are followed
// later. It does not recurse, so long reference chains cost stack entries in the array rather than
// call depth.
void GenericSlowGarbageCollector::Mark(SInt32 instanceID)
{
    using namespace UnusedAssetsDetail;
    if (instanceID == 0)
        return;
    auto found = m_Marking.mapping.find(instanceID);
    // Not an error: the ID may belong to a root, to a scene object or asset bundle dropped from
    // the entries, or to an object created after the snapshot.
    if (found == m_Marking.mapping.end())
        return;
    Entry& entry = m_Marking.entries[found->second];
    if (entry.IsReached())
        return;
    // Flagged before it is pushed, so an entry enters the stack at most once. With A and B
    // referring to each other, A marks B, B finds A already reached, and the walk ends.
    entry.word |= kReachedBit;
    if (!IsLeafClass(entry.GetClassID()))
        m_Marking.workStack.push_back(found->second);
}

// The remapping transfer asks for a replacement ID for each reference it visits. Returning the
// same ID turns the remapping into a plain visit that changes no reference.
SInt32 GenericSlowGarbageCollector::GenerateInstanceID(SInt32 instanceID, UInt32)
{
    Mark(instanceID);
    return instanceID;
}

void UnusedAssetMarking::FindLiveObjects()
{
    using namespace UnusedAssetsDetail;
    // Counted before the list is built, so that ObjectsAppeared compares against the state the
    // snapshot started from.
    objectCountAtStart = GetLoadedObjectCount();
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(ClassID(Object), objects);
    entries.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        Object& object = *objects[i];
        // Class, persistence and hide flag are cached in the word, so later phases can test them
        // without touching the object.
        UInt32 word = UInt32(object.GetClassID()) & kClassIDBits;
        if (object.IsPersistent())
            word |= kPersistentBit;
        if (object.GetHideFlags() & kHideFlagDontUnloadUnusedAsset)
            word |= kKeptByHideFlagBit;
        entries[i] = Entry{&object, word, object.GetInstanceID()};
    }

    size_t index = 0;
    while (index < entries.size())
    {
        Entry& entry = entries[index];
        const int classID = entry.GetClassID();
        // A persistent game object or transform, as in a loaded prefab, stays in the list and can
        // be collected.
        const bool persistent = entry.IsPersistent();
        // Scene hierarchies and asset bundles are neither collected nor traversed.
        if ((!persistent && (classID == ClassID(GameObject) || classID == ClassID(Transform))) ||
            classID == kAssetBundleClassID)
        {
            // The last entry fills the gap and the index does not advance, so the moved entry is
            // examined next. Indexes already in the root list are lower than this one and stay
            // valid.
            entry = entries.back();
            entries.pop_back();
            continue;
        }
        const bool keptByHideFlag = (entry.word & kKeptByHideFlagBit) != 0;
        bool root;
        // This test must come before the general component test, which would make every
        // non-persistent behaviour a root. A behaviour without a game object is kept only if
        // something references it or its hide flag says so.
        if (!persistent && classID == ClassID(MonoBehaviour))
            root = static_cast<Orvex::Component*>(entry.object)->GetGameObjectPtr() != nullptr || keptByHideFlag;
        else if (!persistent && IsDerivedFromClassID(classID, ClassID(Component)))
            root = true;
        else
            root = keptByHideFlag;
        if (root)
        {
            entry.word |= kReachedBit;
            if (!IsLeafClass(classID))
                roots.push_back(UInt32(index));
        }
        ++index;
    }
}

void UnusedAssetMarking::CreateObjectMapping()
{
    // dense_hash_map needs its empty key before the first insertion, and neither reserved key may
    // be the ID of an entry.
    mapping.set_empty_key(kInstanceIDMapEmptyKey);
    mapping.set_deleted_key(kInstanceIDMapDeletedKey);
    // Sized up front for the largest possible number of insertions, to avoid rehashing while it
    // fills.
    mapping.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Roots are left out because they are reached already; a later Mark on one ends at the
        // failed lookup, so it is not traversed a second time.
        if (!entries[i].IsReached())
            mapping.insert(std::make_pair(entries[i].instanceID, UInt32(i)));
    }
}

// Marks what one entry refers to directly. The entry must already be flagged as reached, and its
// index already taken off the stack or the root list.
void UnusedAssetMarking::Traverse(UInt32 index)
{
    const Entry& entry = entries[index];
    Object& object = *entry.object;
    const bool persistent = entry.IsPersistent();
    switch (entry.GetClassID())
    {
        case ClassID(GameObject):
            // Only persistent game objects get here. Together with the transform case this keeps a
            // prefab whole: a reference to one child's transform leads to its parent, its children
            // and its game object, and from there to the other components.
            for (const Orvex::GameObject::ComponentPair& component :
                 static_cast<Orvex::GameObject&>(object).GetComponentList())
            {
                if (component.component != nullptr)
                    collector.Mark(component.component->GetInstanceID());
            }
            return;
        case ClassID(Transform):
        {
            Transform& transform = static_cast<Transform&>(object);
            if (persistent && transform.GetGameObjectPtr() != nullptr)
                collector.Mark(transform.GetGameObjectPtr()->GetInstanceID());
            for (int i = 0; i < transform.GetChildCount(); ++i)
                collector.Mark(transform.GetChild(i).GetInstanceID());
            if (transform.GetParent() != nullptr)
                collector.Mark(transform.GetParent()->GetInstanceID());
            return;
        }
        case ClassID(MonoBehaviour):
            // Without script references a behaviour falls through to its remapping routine like
            // any other class.
            if (includeScriptReferences)
            {
                Orvex::Component& behaviour = static_cast<Orvex::Component&>(object);
                // The game object of a scene behaviour was dropped from the entries, so there
                // would be nothing to mark.
                if (persistent && behaviour.GetGameObjectPtr() != nullptr)
                    collector.Mark(behaviour.GetGameObjectPtr()->GetInstanceID());
                // The script asset is a leaf class: it is kept loaded but not traversed.
                if (IScriptingObjectBridge* bridge = GetIScriptingObjectBridge())
                    collector.Mark(bridge->GetScriptInstanceID(behaviour));
                // The script instance's own fields are the script heap's business.
                if (scripting != nullptr)
                    scripting->TraverseFromScriptComponent(behaviour, livenessPass);
                return;
            }
            break;
        default: break;
    }
    // Every other class shows its references to the collector through its remapping routine. For
    // a component that includes its game object, which the scan only knows when it is persistent.
    object.RemapObjectRefs(transfer);
}

void UnusedAssetMarking::MarkObjects()
{
    const UInt64 start = GetAbsoluteTicks();
    // Enough for the whole marking, since an entry is pushed at most once.
    workStack.reserve(entries.size());
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        // Managers are marked through the mapping like any referenced object, so those that are
        // not leaves wait on the work stack.
        if (Object* manager = GetManagerFromTable(slot))
            collector.Mark(manager->GetInstanceID());
    }
    // The pass must be open before the first Traverse, which hands it to the bridge for each
    // behaviour. The entry count goes along as a size, and reached IDs come back through
    // ReportReachedObjects.
    if (scripting != nullptr)
        livenessPass =
            scripting->BeginLiveness(int(entries.size()), &UnusedAssetsDetail::ReportReachedObjects, &collector);
    // Lets other systems mark what they hold; whatever they pass to the collector is queued and
    // followed below.
    GetGlobalCallbacks().markUnusedAssetRoots.Invoke(collector);
    if (scripting != nullptr)
        scripting->TraverseFromStatics(livenessPass);

    // Roots are taken from the end of their list; whatever marking pushed is traversed first.
    std::atomic<int> rootsLeft(int(roots.size()));
    for (;;)
    {
        while (!workStack.empty())
        {
            const UInt32 index = workStack.back();
            workStack.pop_back();
            Traverse(index);
        }
        // fetch_sub returns the old value. With two roots it gives 2, then 1, then 0, so the
        // indexes are 1, then 0, then -1, which ends the loop. The stack is drained again after
        // the last root, before that final step.
        const int root = rootsLeft.fetch_sub(1) - 1;
        if (root < 0)
            break;
        Traverse(roots[root]);
        ++rootsProcessed;
    }

    markingTime += float(UnusedAssetsDetail::MillisecondsSince(start) / 1000.0);
    // Closed only after the loop, because traversing any behaviour may still use the pass.
    if (scripting != nullptr)
        scripting->EndLiveness(livenessPass);
}

// Marks, repeats the marking once if the number of loaded objects changed, then deletes what
// stayed unreached. Script heap references count only when includeScriptReferences is true.
void UnloadUnusedAssets(bool includeScriptReferences)
{
    using namespace UnusedAssetsDetail;
    const UInt64 start = GetAbsoluteTicks();
    PhaseTimes times;

    // The marking must see every object it could delete. An object loaded while it marks (a
    // reference resolved by a callback, say) may hold the only reference to entries left unreached,
    // so the marking runs again with it; should objects appear again, nothing is deleted this time.
    UnusedAssetMarking* marking = nullptr;
    for (int pass = 0; pass < kMarkPasses; ++pass)
    {
        if (marking != nullptr)
            ORVEX_DELETE(marking, kMemTempAlloc);
        // Each pass starts from fresh data: flags, indexes and the object count of the earlier
        // snapshot no longer fit the loaded objects.
        marking = ORVEX_NEW(UnusedAssetMarking, kMemTempAlloc)(includeScriptReferences);

        UInt64 phase = GetAbsoluteTicks();
        marking->FindLiveObjects();
        times.findLiveObjects += MillisecondsSince(phase);
        phase = GetAbsoluteTicks();
        marking->CreateObjectMapping();
        times.createObjectMapping += MillisecondsSince(phase);
        phase = GetAbsoluteTicks();
        marking->MarkObjects();
        times.markObjects += MillisecondsSince(phase);

        // Leaving here keeps this marking alive for the deletion phase, which reads its entries
        // and then frees it.
        if (!marking->ObjectsAppeared())
            break;
        if (pass == 0)
            ErrorString(
                "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
        // Pass 0 goes on to a second try; on pass 1 the sum is 2, so the call ends with nothing
        // deleted.
        if (pass + 1 == kMarkPasses)
        {
            ORVEX_DELETE(marking, kMemTempAlloc);
            return;
        }
    }

    const UInt64 phase = GetAbsoluteTicks();
    // The IDs are copied out so that the marking and its temporary memory can be freed before
    // objects are destroyed.
    dynamic_array<SInt32> unreached(kMemDynamicArray);
    dynamic_array<SInt32> behaviours(kMemDynamicArray);
    // Scene game objects, scene transforms and asset bundles are no longer among the entries, so
    // they cannot end up in the deletion list.
    for (const Entry& entry : marking->entries)
    {
        if (entry.IsReached())
            continue;
        unreached.push_back(entry.instanceID);
        if (entry.GetClassID() == ClassID(MonoBehaviour))
            behaviours.push_back(entry.instanceID);
    }
    // Read before the marking that holds it is deleted.
    const size_t countAtStart = marking->objectCountAtStart;
    ORVEX_DELETE(marking, kMemTempAlloc);

    // Asked for again here because behaviours need this preparation even when the scan ignored
    // script references. It runs for the whole list before the first deletion.
    if (IScriptingLivenessBridge* scripting = GetIScriptingLivenessBridge())
    {
        for (SInt32 instanceID : behaviours)
        {
            // Looked up by ID at the moment of use, so a behaviour that has gone since the
            // snapshot is skipped.
            if (Object* behaviour = Object::IDToPointer(instanceID))
                scripting->PrepareScriptComponentForUnload(*behaviour);
        }
    }
    // The scene services take the whole list as one batch. Without them the objects are deleted
    // one by one, with the registry locked across the loop.
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->DestroyObjectsBatched(unreached.data(), unreached.size());
    else
    {
        ObjectRegistryLock lock;
        for (SInt32 instanceID : unreached)
            DeleteObjectInternal(Object::IDToPointer(instanceID));
    }
    times.deleteObjects = MillisecondsSince(phase);

    // The printed number is the change in the loaded count, not the length of the list: 1200 at
    // the start and 1150 now prints 50. Both are cast to int first, so a count that grew prints as
    // negative instead of wrapping.
    const size_t countNow = GetLoadedObjectCount();
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 int(countAtStart) - int(countNow), int(countNow));
    // The total also covers work between the phases, so it can exceed the sum of the four.
    PrintConsole(
        "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f "
        "ms)\n\n",
        MillisecondsSince(start), times.findLiveObjects, times.createObjectMapping, times.markObjects,
        times.deleteObjects);
}
