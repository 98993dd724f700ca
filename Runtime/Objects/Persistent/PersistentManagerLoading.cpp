// Loading objects from serialized files: producing an entry's object, reading its data, keeping
// it pending until it is integrated (entered into the instance-ID map and post-loaded).
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/Persistent/LoadProgress.h"
#include "Runtime/Objects/Persistent/Remapper.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include <algorithm>

namespace PersistentManagerLoadingDetail
{
// This is only the starting capacity of a batch in ReadProducedObjects; a larger batch grows the
// array.
constexpr size_t kProducedBatchReserve = 100;

// The object whose data this thread reads, for messages about its data: only the reading thread
// asks, and it holds the main mutex while it reads.
struct ObjectBeingRead
{
    // Null means that this thread is not reading an object, and DescribeObjectBeingRead then
    // returns an empty string.
    const Object* object = nullptr;
    SInt64 pathID = 0;
    SInt32 fileIndex = -1;
};
// Being thread-local, it can be tested before any lock is taken: a thread sees just its own read.
thread_local ObjectBeingRead t_ObjectBeingRead;
} // namespace PersistentManagerLoadingDetail

// Takes no lock itself: the caller must hold m_PendingMutex, and the returned iterator is valid
// only while it does.
PersistentManager::PendingTable::iterator PersistentManager::FindPendingRecord(SInt32 instanceID)
{
    // The table reserves these two key values for itself, so they count as not pending and are
    // never looked up.
    if (instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return m_Pending.end();
    return m_Pending.find(instanceID);
}

// Creates the object without reading its data or entering it into m_Pending. FindOrProducePending
// calls it with m_PendingMutex held, which is why the script is looked up through
// FindPendingRecord directly.
Object* PersistentManager::ProduceObject(SerializedFile& file, int fileIndex, SInt64 pathID, SInt32 instanceID)
{
    int classID = 0;
    LocalSerializedObjectIdentifier script;
    MemoryLabel label = kMemBaseObject;
    // A path ID the file cannot describe gives null without a message, whereas a class that cannot
    // be produced is logged below.
    if (!file.GetProduceInfo(pathID, classID, script, label))
        return nullptr;
    Object* object = Object::Produce(classID, instanceID, label, kCreateObjectFromLoadingThread);
    if (object == nullptr)
    {
        ErrorString(FormatString("Could not produce class with ID %d.\nThis could be caused by a class being stripped "
                                 "from the build even though it is needed. Try disabling 'Strip Engine Code' in Player "
                                 "Settings.",
                                 classID));
        return nullptr;
    }

    // A script component takes its script's class before its data is read, so that the data is
    // read with that class's fields; the script may itself be pending.
    if (script.localIdentifierInFile != 0 && IsDerivedFromClassID(classID, ClassID(MonoBehaviour)))
    {
        // The file index is passed explicitly because m_LoadingFileIndex is set only later, in
        // ReadFromFile. The script may get a new instance ID here without being loaded.
        const SInt32 scriptID = LocalToInstanceIDOfFile(fileIndex, script);
        auto pending = FindPendingRecord(scriptID);
        // A pending script is not yet in the instance-ID map, so the table is asked first and the
        // map second.
        Object* asset = pending != m_Pending.end() ? pending->second.object : Object::IDToPointerLocked(scriptID);
        // An object of another class under the script's ID counts as no script; the bridge then
        // gets the ID with a null asset.
        if (asset != nullptr && !IsDerivedFromClassID(asset->GetClassID(), ClassID(MonoScript)))
            asset = nullptr;
        if (IScriptingObjectBridge* bridge = GetIScriptingObjectBridge())
            bridge->SetScriptBeforeRead(*object, scriptID, asset);
    }
    return object;
}

// Returns the pending object of the ID or creates one. The mutex is held from the lookup to the
// insertion, so two callers cannot both create an object for one ID. The result's data may still
// be unread.
Object* PersistentManager::FindOrProducePending(SerializedFile& file, int fileIndex, SInt64 pathID, SInt32 instanceID,
                                                bool loadRequested)
{
    ScopedMutexLock lock(m_PendingMutex);
    auto found = FindPendingRecord(instanceID);
    if (found != m_Pending.end())
    {
        // The flag is only ever raised here. A later request made for a mere reference must not
        // clear it, or ReadProducedObjects would read the object a second time.
        if (loadRequested)
            found->second.loadRequested = true;
        return found->second.object;
    }
    // The lookup above reports reserved keys as absent, but they cannot be inserted either, so
    // this stops before an object is created.
    if (instanceID == kInstanceIDMapEmptyKey || instanceID == kInstanceIDMapDeletedKey)
        return nullptr;
    Object* object = ProduceObject(file, fileIndex, pathID, instanceID);
    if (object == nullptr)
        return nullptr;
    // The record goes in before the data is read, so a reference back to this object, met during
    // its own read, finds it instead of producing another.
    PendingObject record;
    record.instanceID = instanceID;
    record.object = object;
    record.loadRequested = loadRequested;
    m_Pending.insert(std::make_pair(instanceID, record));
    return object;
}

// Resolves the ID to its file and path ID first. The file can be set even when the result is null,
// because production may fail after the file was found; callers therefore test the object before
// they use the file.
Object* PersistentManager::FindOrProducePendingOfID(SInt32 instanceID, bool loadRequested, SerializedFile*& file,
                                                    FileObjectID& identity)
{
    file = nullptr;
    // An ID without a file identity, such as that of an object made at runtime, ends here
    // silently; an unavailable file is reported.
    if (!m_Remapper->Find(instanceID, identity))
        return nullptr;
    file = GetFileForObject(identity.fileIndex, identity.pathID);
    if (file == nullptr)
    {
        ReportUnavailableFile(identity.fileIndex);
        return nullptr;
    }
    return FindOrProducePending(*file, identity.fileIndex, identity.pathID, instanceID, loadRequested);
}

// Sets the reading context for the length of one read and puts the previous one back, so that a
// read nested in another would leave the outer file's references resolving against the outer file.
void PersistentManager::ReadFromFile(SerializedFile& file, int fileIndex, SInt64 pathID, Object& object,
                                     bool persistent, const TypeTree** storedTree, bool* converted)
{
    using PersistentManagerLoadingDetail::t_ObjectBeingRead;
    const SInt32 previous = m_LoadingFileIndex;
    const PersistentManagerLoadingDetail::ObjectBeingRead previousObject = t_ObjectBeingRead;
    // LocalToInstanceID resolves the data's references against this index, and LoadObject refuses
    // to run while it is not -1. Leaving it set would make later loads fail.
    m_LoadingFileIndex = fileIndex;
    t_ObjectBeingRead = {&object, pathID, fileIndex};
    file.ReadObject(pathID, persistent, object, storedTree, converted);
    m_LoadingFileIndex = previous;
    t_ObjectBeingRead = previousObject;
}

std::string PersistentManager::DescribeObjectBeingRead()
{
    using PersistentManagerLoadingDetail::t_ObjectBeingRead;
    if (t_ObjectBeingRead.object == nullptr)
        return std::string();
    // The reading thread already holds this mutex. It can be locked again by its owner, as
    // LoadFile and ReadFileObjects also do.
    ScopedMutexLock lock(m_MainMutex);
    return FormatString("the %s at path %lld of '%s'", t_ObjectBeingRead.object->GetClassName(),
                        (long long)t_ObjectBeingRead.pathID, GetFilePath(t_ObjectBeingRead.fileIndex).c_str());
}

// The read runs without m_PendingMutex, because references in the data may call
// GetOrProduceObject, which takes that mutex itself.
void PersistentManager::ReadPendingObject(SerializedFile& file, int fileIndex, SInt64 pathID, SInt32 instanceID,
                                          Object& object, bool persistent)
{
    const TypeTree* storedTree = nullptr;
    bool converted = false;
    ReadFromFile(file, fileIndex, pathID, object, persistent, &storedTree, &converted);
    MarkRead(instanceID, object, storedTree, converted);
}

// Runs the loading-thread hook and then publishes the object as read, all under m_PendingMutex, so
// TakeReadObject on another thread cannot integrate it before the hook has finished.
void PersistentManager::MarkRead(SInt32 instanceID, Object& object, const TypeTree* storedTree, bool converted)
{
    ScopedMutexLock lock(m_PendingMutex);
    object.PostLoadOnLoadingThread();
    auto found = FindPendingRecord(instanceID);
    // The hook has run even if the object has no record; only the bookkeeping is skipped.
    if (found == m_Pending.end())
        return;
    found->second.storedTypeTree = storedTree;
    found->second.converted = converted;
    found->second.readComplete = true;
}

// Reads the object but leaves it pending; integration is up to the caller. m_MainMutex is taken
// before m_PendingMutex, the order used throughout.
Object* PersistentManager::ReadObjectOnly(SInt32 instanceID)
{
    ScopedMutexLock lock(m_MainMutex);
    {
        ScopedMutexLock pendingLock(m_PendingMutex);
        auto found = FindPendingRecord(instanceID);
        // The test is for loadRequested, not readComplete: an object whose read is still under way
        // is returned as it is, not read twice. One produced only as a reference has the flag
        // clear and goes on to be read below.
        if (found != m_Pending.end() && found->second.loadRequested)
            return found->second.object;
    }
    SerializedFile* file = nullptr;
    FileObjectID identity;
    Object* object = FindOrProducePendingOfID(instanceID, true, file, identity);
    if (object == nullptr)
        return nullptr;
    ReadPendingObject(*file, identity.fileIndex, identity.pathID, instanceID, *object, true);
    return object;
}

// Waits for the mutex and hands it over locked; the callee unlocks it. The result is null if the
// object is not pending or not completely read.
Object* PersistentManager::TakeReadObject(SInt32 instanceID)
{
    m_PendingMutex.Lock();
    return IntegrateReadObjectAndUnlock(instanceID);
}

// The result tells whether the mutex was obtained, not whether an object was integrated: an ID
// that is not pending also gives true.
bool PersistentManager::TryTakeReadObject(SInt32 instanceID)
{
    if (!m_PendingMutex.TryLock())
        return false;
    IntegrateReadObjectAndUnlock(instanceID);
    return true;
}

// Must be entered with m_PendingMutex locked and releases it whether or not an object is found.
Object* PersistentManager::IntegrateReadObjectAndUnlock(SInt32 instanceID)
{
    Object* object = nullptr;
    auto found = FindPendingRecord(instanceID);
    if (found != m_Pending.end() && found->second.readComplete)
    {
        object = found->second.object;
        m_Pending.erase(found);
        // The object changes from table to map while both locks are held. FilterLoaded takes the
        // same two in the same order, so it never sees the object in neither place.
        ObjectRegistryLock registryLock;
        Object::RegisterLoadedInstanceID(object);
    }
    m_PendingMutex.Unlock();
    // The post-load runs without the lock: it may load further objects.
    if (object != nullptr)
        object->PostLoad(kPostLoadFromFile);
    return object;
}

// Tries the already read object first, which needs no main mutex. Otherwise it reads the object
// and integrates everything pending, including objects produced for its references.
Object* PersistentManager::LoadObject(SInt32 instanceID)
{
    if (Object* object = TakeReadObject(instanceID))
        return object;
    ScopedMutexLock lock(m_MainMutex);
    // The mutex is held during reads, so an index other than -1 means that this very thread is
    // inside a read and has come back here.
    if (m_LoadingFileIndex != -1)
    {
        ErrorString(
            "Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
            "(Constructors of C# classes may not load objects either eg. EditorGUIUtility.TextContent should be "
            "moved to OnEnable. See stacktrace.)");
        return nullptr;
    }
    if (ReadObjectOnly(instanceID) == nullptr)
        return nullptr;
    IntegrateAll();
    // A post-load hook may have destroyed it again.
    return Object::IDToPointerLocked(instanceID);
}

// Reads objects that were produced only because others refer to them. If A names B and B names C,
// one pass reads B, which produces C, the next reads C, and the last finds nothing.
void PersistentManager::ReadProducedObjects()
{
    dynamic_array<SInt32> produced(kMemTempAlloc);
    for (;;)
    {
        produced.clear();
        produced.reserve(PersistentManagerLoadingDetail::kProducedBatchReserve);
        {
            // The IDs are copied out because reading inserts into m_Pending, which must not happen
            // while it is iterated.
            ScopedMutexLock lock(m_PendingMutex);
            for (const auto& entry : m_Pending)
            {
                if (!entry.second.loadRequested)
                    produced.push_back(entry.first);
            }
        }
        if (produced.empty())
            return;
        for (SInt32 instanceID : produced)
        {
            if (ReadObjectOnly(instanceID) != nullptr)
                continue;
            // Its file no longer produces it: it is integrated as it is rather than asked for again.
            ScopedMutexLock lock(m_PendingMutex);
            // Raising the flag also ends the outer loop, which would otherwise collect this ID in
            // every pass.
            auto found = FindPendingRecord(instanceID);
            if (found != m_Pending.end())
                found->second.loadRequested = true;
        }
    }
}

// Lets a reference point at an object before its data is read. A newly produced object keeps
// loadRequested false, which leaves its read to ReadProducedObjects.
Object* PersistentManager::GetOrProduceObject(SInt32 instanceID)
{
    // Zero and negative IDs are looked up among the loaded objects and never produced from a file.
    if (instanceID <= 0)
        return Object::IDToPointerLocked(instanceID);
    if (Object* object = Object::IDToPointerLocked(instanceID))
        return object;
    if (Object* object = FindPending(instanceID))
        return object;
    ScopedMutexLock lock(m_MainMutex);
    SerializedFile* file = nullptr;
    FileObjectID identity;
    return FindOrProducePendingOfID(instanceID, false, file, identity);
}

// Reads the listed objects and whatever they refer to, and leaves them all pending. The caller
// sets progress.total; it is not derived from count here.
void PersistentManager::ReadObjectList(const SInt32* instanceIDs, size_t count, LoadProgress& progress)
{
    ScopedMutexLock lock(m_MainMutex);
    // A copy, since FilterLoaded overwrites the IDs it drops with 0.
    dynamic_array<SInt32> listed(instanceIDs, instanceIDs + count, kMemTempAlloc);
    FilterLoaded(listed.data(), listed.size());
    for (SInt32 instanceID : listed)
    {
        // Counted before the skip below, so the count reaches the list's length even if nothing is
        // read.
        progress.AdvanceOneObject();
        SerializedFile* file = nullptr;
        FileObjectID identity;
        Object* object = instanceID != 0 ? FindOrProducePendingOfID(instanceID, true, file, identity) : nullptr;
        if (object == nullptr)
            continue;
        ReadPendingObject(*file, identity.fileIndex, identity.pathID, instanceID, *object, true);
        progress.CallCallbacks(object);
    }
    ReadProducedObjects();
}

// Returns true on failure and false on success. Afterwards the objects are pending, and
// instanceIDs runs parallel to the path IDs, with 0 for entries that were skipped as already
// loaded or pending.
bool PersistentManager::ReadFileObjects(const std::string& path, const dynamic_array<SInt64>* pathIDs,
                                        dynamic_array<SInt32>& instanceIDs, bool preallocate, LoadProgress& progress)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, true);
    SerializedFile* file = index >= 0 ? GetSlot(index).file : nullptr;
    if (file == nullptr)
        return true;

    dynamic_array<SInt64> listed(kMemTempAlloc);
    if (pathIDs == nullptr)
    {
        ListFileObjects(path, listed);
        // The total grows only for a list taken from the file; with a caller's list it stays as
        // the caller set it.
        progress.total += float(listed.size());
    }
    else
        listed = *pathIDs;
    instanceIDs.clear();
    instanceIDs.resize(listed.size(), 0);

    if (preallocate)
    {
        // The range's IDs are first + 2 x path ID: every path ID must be one the range can hold.
        const SInt64 lowest = listed.empty() ? 0 : *std::min_element(listed.begin(), listed.end());
        const SInt64 highest = listed.empty() ? 0 : *std::max_element(listed.begin(), listed.end());
        // A negative path ID would give an ID below the range's first one. Both ends are checked
        // before any object is produced, so a refusal leaves nothing pending.
        if (lowest < 0 || !m_Remapper->ReserveRange(index, highest))
        {
            ErrorString(
                FormatString("The file '%s' holds object identifiers that do not fit in instance IDs; it is not "
                             "loaded.",
                             path.c_str()));
            return true;
        }
        // With a first ID of 10002, path IDs 1, 3 and 7 become 10004, 10008 and 10016.
        for (size_t i = 0; i < listed.size(); ++i)
            instanceIDs[i] = SInt32(m_Remapper->GetRangeFirst() + 2 * listed[i]);
    }
    else
    {
        for (size_t i = 0; i < listed.size(); ++i)
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(FileObjectID{index, listed[i]});
        // Entries are zeroed in place rather than removed, so instanceIDs[i] still belongs to
        // listed[i].
        FilterLoaded(instanceIDs.data(), instanceIDs.size());
    }

    for (size_t i = 0; i < listed.size(); ++i)
    {
        progress.AdvanceOneObject();
        const SInt32 instanceID = instanceIDs[i];
        if (instanceID == 0)
            continue;
        Object* object = FindOrProducePending(*file, index, listed[i], instanceID, true);
        if (object == nullptr)
            continue;
        // Objects read into a reserved range are read as non-persistent.
        ReadPendingObject(*file, index, listed[i], instanceID, *object, !preallocate);
        progress.CallCallbacks(object);
    }
    // Must come before ClearRange: the IDs of objects still to be read may resolve only through
    // the range.
    ReadProducedObjects();
    if (preallocate)
        m_Remapper->ClearRange();
    return false;
}

// Returns true on failure, like ReadFileObjects. On success it integrates everything pending, not
// only this file's objects.
bool PersistentManager::LoadFile(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    LoadProgress progress;
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    if (ReadFileObjects(path, nullptr, instanceIDs, false, progress))
        return true;
    PostLoadPending();
    return false;
}

// Repeats until the table is empty, because post-load hooks may load or produce further objects.
void PersistentManager::IntegrateAll()
{
    ScopedMutexLock lock(m_MainMutex);
    for (;;)
    {
        {
            ScopedMutexLock pendingLock(m_PendingMutex);
            if (m_Pending.empty())
                return;
        }
        // PostLoadPending moves every record without checking readComplete, so the reads have to
        // come first.
        ReadProducedObjects();
        PostLoadPending();
    }
}

void PersistentManager::PostLoadPending()
{
    ScopedMutexLock lock(m_MainMutex);
    PostLoadQueue queue(kMemTempAlloc);
    MovePendingToQueue(queue);
    // All objects are registered before the first post-load, so a hook can find the others by ID.
    queue.RegisterAll();
    queue.CheckConsistencyOfLoaded();
    queue.PostLoadPersistent();
}

void PersistentManager::MovePendingToQueue(PostLoadQueue& queue)
{
    ScopedMutexLock lock(m_PendingMutex);
    queue.Reserve(m_Pending.size());
    for (const auto& entry : m_Pending)
        queue.Add(*entry.second.object);
    m_Pending.clear();
}

// Unlisted objects stay pending. An ID that is not pending is skipped, and so is the second of two
// equal IDs, since the first erased the record.
void PersistentManager::MoveListedToQueue(const SInt32* instanceIDs, size_t count, PostLoadQueue& queue)
{
    ScopedMutexLock lock(m_PendingMutex);
    for (size_t i = 0; i < count; ++i)
    {
        auto found = FindPendingRecord(instanceIDs[i]);
        if (found == m_Pending.end())
            continue;
        queue.Add(*found->second.object);
        m_Pending.erase(found);
    }
}

// Appends to the array without clearing it.
void PersistentManager::CollectPendingIDs(dynamic_array<SInt32>& instanceIDs)
{
    ScopedMutexLock lock(m_PendingMutex);
    for (const auto& entry : m_Pending)
        instanceIDs.push_back(entry.first);
}

// The object may still be unread; FindReadPending returns only those whose read is complete.
Object* PersistentManager::FindPending(SInt32 instanceID)
{
    ScopedMutexLock lock(m_PendingMutex);
    auto found = FindPendingRecord(instanceID);
    return found != m_Pending.end() ? found->second.object : nullptr;
}

Object* PersistentManager::FindReadPending(SInt32 instanceID)
{
    ScopedMutexLock lock(m_PendingMutex);
    auto found = FindPendingRecord(instanceID);
    return found != m_Pending.end() && found->second.readComplete ? found->second.object : nullptr;
}

// With 2 loaded and 6 pending, {2, 4, 6} becomes {0, 4, 0}. The registry lock is held for the
// whole loop, hence IDToPointer and not IDToPointerLocked.
void PersistentManager::FilterLoaded(SInt32* instanceIDs, size_t count)
{
    ScopedMutexLock lock(m_PendingMutex);
    ObjectRegistryLock registryLock;
    for (size_t i = 0; i < count; ++i)
    {
        if (instanceIDs[i] != 0 &&
            (FindPendingRecord(instanceIDs[i]) != m_Pending.end() || Object::IDToPointer(instanceIDs[i]) != nullptr))
            instanceIDs[i] = 0;
    }
}
