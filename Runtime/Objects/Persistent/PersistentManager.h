#pragma once
// PersistentManager: the one owner of what the player reads from serialized files.
//
// Files: every path gets a file index (case-insensitively, see PathNamePersistentManager); a file
// is opened on first use and stays open until it is unloaded. Instance IDs: objects of files get
// positive even IDs, kept in a two-way map with their (file index, path ID) identity even before
// they are loaded (Remapper). Loading: an object is produced by class ID, read, and kept in the
// pending table until it is integrated: registered in the instance-ID map and post-loaded in the
// post-load queue's order.
//   PersistentManager& manager = *GetPersistentManager();
//   manager.LoadFile("globalgamemanagers.assets");       // read and integrate a whole file
//   Object* object = manager.LoadObject(instanceID);     // what a PPtr dereference ends in
//
// Three recursive mutexes: main (files, paths, file numbers, the remapper, every object read),
// pending (the pending table) and external paths. They are taken main before pending, pending
// before the object-registry mutex, and main before external paths; nothing takes main while it
// holds pending. The loading thread holds main across its reads, so reads never overlap.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/BaseClasses/InstanceIDToObjectMap.h"
#include "Runtime/Objects/Persistent/FileNumberMap.h"
#include "Runtime/Objects/Persistent/FileObjectID.h"
#include "Runtime/Objects/SerializedFile/SerializedFileTypes.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class PostLoadQueue;
class Remapper;
class SerializedFile;
class TypeTree;
struct LoadProgress;

// One object between production and integration.
struct PendingObject
{
    SInt32 instanceID = 0;
    const TypeTree* storedTypeTree = nullptr; // owned by the object's file
    Object* object = nullptr;                 // not yet in the instance-ID map
    bool converted = false;                   // the data went through the converting read
    bool readComplete = false;
    bool loadRequested = false; // false for objects only produced as references
};

class PersistentManager : public IPersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The file registry. Indices are never reused or removed while the manager lives.
    virtual int GetFileIndex(const ExternalReference& reference, bool create);
    // -1 when the path has no index and create is off.
    virtual int GetFileIndex(const std::string& path, bool create) = 0;
    virtual std::string GetFilePath(int index) = 0;
    // The path with type 0 and a zero GUID.
    virtual ExternalReference GetFileReference(int index) = 0;

    // Files.
    // Reads the path's file from the replacement instead (start-up points the built-in resource
    // paths at their files); an empty replacement removes the path's remap, an existing one stays.
    void SetPathRemap(const std::string& path, const std::string& replacement);
    // Opens a serialized file lying elsewhere (inside a mounted archive, say) under a path name;
    // it is never released by UnloadUnusedFiles.
    bool OpenExternalStream(const std::string& pathName, const std::string& filePath, UInt32 flags, UInt32 startOffset,
                            SInt64 length);
    // The opened file of the path (an index is made and the file opened when needed), or null.
    SerializedFile* GetSerializedFile(const std::string& path);
    bool IsFileOpen(const std::string& path);
    bool IsExternalStreamPath(const std::string& path);
    // Why the path's file cannot be loaded (it is too new, damaged or absent); empty when it is
    // open or opens now.
    std::string GetLoadError(const std::string& path);
    // The same with what was wrong with a damaged file ("... Reading it failed: it is empty.").
    std::string DescribeLoadError(const std::string& path);
    // Logs DescribeLoadError as an error when there is one (false otherwise). References into the
    // file then read as null without a message of their own.
    bool LogLoadError(const std::string& path);
    // The opened file that can produce the object, or null (also for forgotten objects).
    SerializedFile* GetFileForObject(int fileIndex, SInt64 pathID);
    SInt32 GetInstanceIDOfFileObject(const std::string& path, SInt64 pathID);
    // The class ID the file stores for the object, -1 when the file or object is not available.
    int GetClassIDOfFileObject(const std::string& path, SInt64 pathID);
    // The file's loadable objects minus the forgotten ones.
    void ListFileObjects(const std::string& path, dynamic_array<SInt64>& pathIDs);
    void ListFileObjectsWithClassIDs(const std::string& path, dynamic_array<SInt64>& pathIDs,
                                     dynamic_array<int>& classIDs);
    // Reads the object's data again from its file and post-loads it.
    bool ReloadFromDisk(Object& object);
    // Releases every open file that is not an external stream and has no forgotten objects.
    void UnloadUnusedFiles();
    void UnloadFile(const std::string& path, bool forgetDestroyedObjects);
    void Lock() { m_MainMutex.Lock(); }
    void Unlock() { m_MainMutex.Unlock(); }

    // Instance IDs of file objects.
    bool InstanceIDToFileObject(SInt32 instanceID, FileObjectID& identity);
    int GetClassIDOfInstanceID(SInt32 instanceID) override;
    bool IsLoadableInstanceID(SInt32 instanceID) override;
    SInt32 LocalToInstanceID(const LocalSerializedObjectIdentifier& identifier) override;
    LocalSerializedObjectIdentifier InstanceIDToLocal(SInt32 instanceID) override;
    std::string DescribeObjectBeingRead() override;
    void ForgetObject(SInt32 instanceID, bool destroyed) override;
    // Drops the IDs of every object of the file; false when the path has no index.
    bool ForgetFileObjects(const std::string& path);
    void CollectLoadedObjectsOfFile(const std::string& path, std::set<SInt32>& instanceIDs);
    // Graphics start-up: later file objects get IDs from 10002 on, runtime objects from -10000 down.
    void RaiseIDFloor();

    // Writing files (see IPersistentManager).
    void MakeObjectPersistent(SInt32 instanceID, const std::string& path, SInt64 pathID) override;
    void BeginWritingFile(const std::string& path, std::vector<ExternalReference>& externals) override;
    void EndWritingFile() override;

    // Loading.
    Object* LoadObject(SInt32 instanceID) override;
    // Produces and reads the object without integrating it.
    Object* ReadObjectOnly(SInt32 instanceID);
    Object* GetOrProduceObject(SInt32 instanceID) override;
    // Reads the listed objects and leaves them pending (the loading thread's list reads).
    void ReadObjectList(const SInt32* instanceIDs, size_t count, LoadProgress& progress);
    // Reads the file's loadable objects (pathIDs null) or the listed ones and leaves them pending;
    // instanceIDs receives their IDs. With preallocation the IDs come from a reserved range and
    // the objects are not persistent (scenes). True on failure.
    bool ReadFileObjects(const std::string& path, const dynamic_array<SInt64>* pathIDs,
                         dynamic_array<SInt32>& instanceIDs, bool preallocate, LoadProgress& progress);
    // Reads and integrates every object of the file. True on failure.
    bool LoadFile(const std::string& path);
    // Reads whatever was only produced and integrates everything pending, until nothing is.
    void IntegrateAll();
    void PostLoadPending();
    // Integrates one pending object whose data has been read: it leaves the pending table, enters
    // the instance-ID map and is post-loaded (mode 3); null when the ID is not pending or its read
    // is not complete. Takes only the pending mutex (loading operations integrate early objects
    // with it on the main thread while the loading thread reads).
    Object* TakeReadObject(SInt32 instanceID);
    // TakeReadObject for the main thread's time-sliced integration, which never waits for the
    // loading thread: false, integrating nothing, while the loading thread holds the pending
    // table; true otherwise (also when the ID was no longer pending).
    bool TryTakeReadObject(SInt32 instanceID);
    // Hands the listed pending objects to the caller's queue and forgets them.
    void MoveListedToQueue(const SInt32* instanceIDs, size_t count, PostLoadQueue& queue);
    void CollectPendingIDs(dynamic_array<SInt32>& instanceIDs);
    Object* FindPending(SInt32 instanceID) override;
    // The pending object when its data has been read.
    Object* FindReadPending(SInt32 instanceID);
    // Sets to 0 every listed ID that is pending or loaded.
    void FilterLoaded(SInt32* instanceIDs, size_t count);

protected:
    // Adds the slot of a new index; the registry calls it for every index it creates.
    void AddSlot();
    Mutex& GetMainMutex() { return m_MainMutex; }

private:
    struct FileSlot
    {
        SerializedFile* file = nullptr;
        SInt64 highestPathID = 0;
        dynamic_array<SInt64>* forgotten = nullptr;
        SInt32 openResult = kSerializedFileOpened;
        // What the last failed open found wrong, and whether references into the file have been
        // told that it cannot be loaded (both cleared when it opens).
        std::string openError;
        bool unavailableReported = false;
        bool externalStream = false;
        // File indices to the numbers this file uses for them, and back.
        FileNumberMap globalToLocal;
        FileNumberMap localToGlobal;
    };
    typedef google::dense_hash_map<SInt32, PendingObject, InstanceIDHash, std::equal_to<SInt32>,
                                   LabelledAllocator<std::pair<const SInt32, PendingObject>, kMemSerialization>>
        PendingTable;

    // Files.
    FileSlot& GetSlot(int index);
    void RegisterFileNumbers(int index);
    void ReleaseSlotFile(FileSlot& slot, bool freeForgotten);
    std::string ResolvePath(const std::string& path) const;
    std::string DescribeLoadErrorOfIndex(int index);
    // The first time a reference leads into a file that cannot be loaded: logs why, naming the
    // file being read when there is one.
    void ReportUnavailableFile(int index);

    // Instance IDs.
    SInt32 LocalToInstanceIDOfFile(int fileIndex, const LocalSerializedObjectIdentifier& identifier);
    void MarkDestroyedOnDisk(SInt32 instanceID);

    // Loading.
    // The pending object of the ID, else a newly produced one entered as pending; null when it
    // cannot be produced.
    Object* FindOrProducePending(SerializedFile& file, int fileIndex, SInt64 pathID, SInt32 instanceID,
                                 bool loadRequested);
    // The same for the ID of a file object: null when it is none or its file cannot produce it.
    // The file and the object's identity come out.
    Object* FindOrProducePendingOfID(SInt32 instanceID, bool loadRequested, SerializedFile*& file,
                                     FileObjectID& identity);
    Object* ProduceObject(SerializedFile& file, int fileIndex, SInt64 pathID, SInt32 instanceID);
    // Reads the object's data with the file as the loading file.
    void ReadFromFile(SerializedFile& file, int fileIndex, SInt64 pathID, Object& object, bool persistent,
                      const TypeTree** storedTree, bool* converted);
    // The data of the pending object is read: its loading-thread hook runs and the record is complete.
    void MarkRead(SInt32 instanceID, Object& object, const TypeTree* storedTree, bool converted);
    // ReadFromFile, then MarkRead.
    void ReadPendingObject(SerializedFile& file, int fileIndex, SInt64 pathID, SInt32 instanceID, Object& object,
                           bool persistent);
    void ReadProducedObjects();
    void MovePendingToQueue(PostLoadQueue& queue);
    // The record of the ID; end() for the IDs the table reserves as markers.
    PendingTable::iterator FindPendingRecord(SInt32 instanceID);
    // With the pending mutex held: integrates the object when it is pending and read, releases the
    // mutex, then post-loads it. Null when nothing was integrated.
    Object* IntegrateReadObjectAndUnlock(SInt32 instanceID);

    Mutex m_MainMutex;
    Mutex m_PendingMutex;
    Mutex m_ExternalPathsMutex;

    dynamic_array<FileSlot> m_Slots;
    // (path, replacement), sorted case-insensitively by path.
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    // Lower-cased path names of the external streams.
    std::set<std::string> m_ExternalStreamPaths;
    SInt32 m_LoadingFileIndex;
    // The file being written: its index, its externals and the numbers it uses for other files.
    SInt32 m_WritingFileIndex;
    std::vector<ExternalReference>* m_WritingExternals;
    FileNumberMap m_WritingNumbers;
    Remapper* m_Remapper;
    PendingTable m_Pending;
};

// The process's manager: created in the player's start-up without graphics, deleted at shutdown.
PersistentManager* GetPersistentManager();
// Makes a PathNamePersistentManager the process's manager and the object model's.
void CreatePersistentManager();
// Deletes it (every open file is released), then stops the asynchronous read manager.
void CleanupPersistentManager();
// Installs a manager as the process's and the object model's (null uninstalls); for owners that
// create their own, such as tests and tools.
void SetPersistentManager(PersistentManager* manager);
