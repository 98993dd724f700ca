// The instance IDs of file objects: identities, references read from and written to files, and
// forgetting objects that were destroyed or made non-persistent.
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Persistent/Remapper.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

// On failure the identity is reset, so its file index is -1 and not a value left from an earlier
// call.
bool PersistentManager::InstanceIDToFileObject(SInt32 instanceID, FileObjectID& identity)
{
    ScopedMutexLock lock(m_MainMutex);
    return m_Remapper->Find(instanceID, identity);
}

// The class comes from the file's own records, so the object need not be loaded. An unknown ID or
// an unavailable file gives -1.
int PersistentManager::GetClassIDOfInstanceID(SInt32 instanceID)
{
    ScopedMutexLock lock(m_MainMutex);
    FileObjectID identity;
    if (!m_Remapper->Find(instanceID, identity))
        return -1;
    SerializedFile* file = GetFileForObject(identity.fileIndex, identity.pathID);
    return file != nullptr ? file->GetClassID(identity.pathID) : -1;
}

// Tells whether the class can be instantiated: it must be registered, have a factory and not be
// abstract. The object's data is not looked at.
bool PersistentManager::IsLoadableInstanceID(SInt32 instanceID)
{
    const int classID = GetClassIDOfInstanceID(instanceID);
    const ClassTypeRecord* record = classID != -1 ? FindClassTypeRecord(classID) : nullptr;
    return record != nullptr && record->factory != nullptr && !record->isAbstract;
}

// Meaningful only during a read: otherwise m_LoadingFileIndex is -1 and every reference becomes 0.
SInt32 PersistentManager::LocalToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    ScopedMutexLock lock(m_MainMutex);
    return LocalToInstanceIDOfFile(m_LoadingFileIndex, identifier);
}

// Takes no lock; the caller holds m_MainMutex. The target gets an instance ID but is not loaded.
SInt32 PersistentManager::LocalToInstanceIDOfFile(int fileIndex, const LocalSerializedObjectIdentifier& identifier)
{
    if (identifier.localIdentifierInFile == 0 || fileIndex < 0)
        return 0;
    // File number 0 is the referring file itself. Other numbers go through that file's own table,
    // and one without an entry gives a negative index and so a null reference.
    const int target = identifier.localSerializedFileIndex == 0
                           ? fileIndex
                           : m_Slots[fileIndex].localToGlobal.Find(identifier.localSerializedFileIndex);
    if (target < 0)
        return 0;
    return m_Remapper->GetOrCreateInstanceID(FileObjectID{target, identifier.localIdentifierInFile});
}

// The reverse of LocalToInstanceID, usable between BeginWritingFile and EndWritingFile. Without a
// file identity, or outside writing, it returns the default identifier.
LocalSerializedObjectIdentifier PersistentManager::InstanceIDToLocal(SInt32 instanceID)
{
    ScopedMutexLock lock(m_MainMutex);
    LocalSerializedObjectIdentifier local;
    FileObjectID identity;
    if (!m_Remapper->Find(instanceID, identity) || m_WritingFileIndex < 0)
        return local;
    SInt32 number = m_WritingNumbers.Find(identity.fileIndex);
    if (number < 0)
    {
        // Numbers of external files start at 1, so the size after the push is the new entry's
        // number: with two externals present, the next gets 3. Recording it makes later references
        // to that file reuse the entry.
        m_WritingExternals->push_back(GetFileReference(identity.fileIndex));
        number = SInt32(m_WritingExternals->size());
        m_WritingNumbers.Set(identity.fileIndex, number);
    }
    local.localSerializedFileIndex = number;
    local.localIdentifierInFile = identity.pathID;
    return local;
}

// With destroyed set, the file also remembers that the object is gone; otherwise only its identity
// is dropped.
void PersistentManager::ForgetObject(SInt32 instanceID, bool destroyed)
{
    // A live object without the persistent bit has no file identity left to forget.
    Object* live = Object::IDToPointerLocked(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    {
        ScopedMutexLock lock(m_MainMutex);
        // Must precede Remove, because it finds the file and path ID through the identity that
        // Remove deletes.
        if (destroyed)
            MarkDestroyedOnDisk(instanceID);
        m_Remapper->Remove(instanceID);
    }
    // An ID whose object is not loaded is forgotten too; it just has no flag to clear.
    if (live != nullptr)
        live->SetIsPersistent(false);
}

void PersistentManager::MarkDestroyedOnDisk(SInt32 instanceID)
{
    FileObjectID identity;
    if (!m_Remapper->Find(instanceID, identity) || identity.fileIndex < 0 ||
        size_t(identity.fileIndex) >= m_Slots.size())
        return;
    FileSlot& slot = m_Slots[identity.fileIndex];
    if (slot.file == nullptr)
        return;
    // The list is created at the first destroyed object, so a null list means that none was
    // recorded. ListFileObjects leaves the recorded path IDs out.
    if (slot.forgotten == nullptr)
        slot.forgotten = ORVEX_NEW(dynamic_array<SInt64>, kMemSerialization)(kMemSerialization);
    slot.forgotten->push_back(identity.pathID);
}

// Returns whether the path is known, not whether any object was forgotten. Passing false keeps an
// unknown path from getting an index.
bool PersistentManager::ForgetFileObjects(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, false);
    if (index < 0)
        return false;
    dynamic_array<SInt32> removed(kMemTempAlloc);
    m_Remapper->RemoveFile(index, removed);
    return true;
}

// Adds to the set without clearing it; an unknown path adds nothing.
void PersistentManager::CollectLoadedObjectsOfFile(const std::string& path, std::set<SInt32>& instanceIDs)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, false);
    if (index >= 0)
        m_Remapper->CollectLoaded(index, instanceIDs);
}

void PersistentManager::RaiseIDFloor()
{
    ScopedMutexLock lock(m_MainMutex);
    m_Remapper->RaiseFloor();
    RaiseRuntimeInstanceIDFloor();
}

// The identity is stored before the persistent flag is set. The object need not be loaded, and
// then only the identity is recorded.
void PersistentManager::MakeObjectPersistent(SInt32 instanceID, const std::string& path, SInt64 pathID)
{
    {
        ScopedMutexLock lock(m_MainMutex);
        m_Remapper->SetInstanceID(instanceID, FileObjectID{GetFileIndex(path, true), pathID});
    }
    if (Object* live = Object::IDToPointerLocked(instanceID))
        live->SetIsPersistent(true);
}

// Must be paired with EndWritingFile on the same thread, because the mutex stays locked in
// between. The externals are kept by pointer and may grow in InstanceIDToLocal, so the vector must
// outlive the pair.
void PersistentManager::BeginWritingFile(const std::string& path, std::vector<ExternalReference>& externals)
{
    // Held until EndWritingFile: no object is read while references are answered for a written file.
    m_MainMutex.Lock();
    m_WritingFileIndex = GetFileIndex(path, true);
    m_WritingExternals = &externals;
    m_WritingNumbers.Clear();
    // The written file is number 0 and externals[k] is k + 1, the numbering
    // LocalToInstanceIDOfFile expects when the file is read back.
    m_WritingNumbers.Set(m_WritingFileIndex, 0);
    for (size_t k = 0; k < externals.size(); ++k)
        m_WritingNumbers.Set(GetFileIndex(externals[k], true), SInt32(k + 1));
}

void PersistentManager::EndWritingFile()
{
    // The state is reset before the mutex is released, so no other thread sees a file as being
    // written.
    m_WritingFileIndex = -1;
    m_WritingExternals = nullptr;
    m_WritingNumbers.Clear();
    m_MainMutex.Unlock();
}
