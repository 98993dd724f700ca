/*
 * Opens serialized files on demand, tracks them in slots addressed by file index, and explains why
 * one cannot be read. A lookup turns a path into an index, and GetSlot resolves the path, opens
 * the file and registers the files it refers to, which can add slots in turn. The public
 * operations build on that path under the main mutex, which is recursive because they call each
 * other while holding it. Slots outlive their files: unloading empties a slot, and the next use
 * opens the file again under the same index.
 */
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Persistent/ExternalPathRules.h"
#include "Runtime/Objects/Persistent/PathNamePersistentManager.h"
#include "Runtime/Objects/Persistent/Remapper.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"
#include "Runtime/Objects/SerializedFile/SideFileImage.h"

#include <algorithm>

namespace PersistentManagerDetail
{
PersistentManager* s_PersistentManager = nullptr;

// The side files read into memory with a serialized file, by image index ("resS" is read by the
// classes that refer to it).
const char* const kSideFileSuffixes[] = {"resG", "res", "resS"};
// Counts from the front of the suffix list, so the order of the suffixes matters: GetSlot loads
// "resG" as image 0 and "res" as image 1, and leaves the third image null.
constexpr int kSideFilesReadWhole = 2;

// The remap list is sorted and searched with this one comparison; a different order in either
// place would make the binary search miss entries.
bool PathLessIgnoringCase(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return StrICmp(entry.first.c_str(), path.c_str()) < 0;
}
} // namespace PersistentManagerDetail

PersistentManager* GetPersistentManager()
{
    return PersistentManagerDetail::s_PersistentManager;
}

// The manager being replaced is not deleted; whoever installed it still has to do that.
void SetPersistentManager(PersistentManager* manager)
{
    PersistentManagerDetail::s_PersistentManager = manager;
    SetIPersistentManager(manager);
}

void CreatePersistentManager()
{
    SetPersistentManager(ORVEX_NEW(PathNamePersistentManager, kMemManager)());
}

void CleanupPersistentManager()
{
    PersistentManager* manager = GetPersistentManager();
    // Uninstalled before it is deleted, so that nothing reached from the destructor can get at a
    // half-destroyed manager through the global pointer.
    SetPersistentManager(nullptr);
    ORVEX_DELETE(manager, kMemManager);
    DestroyAsyncReadManager();
}

PersistentManager::PersistentManager()
    : m_Slots(kMemDynamicArray), m_LoadingFileIndex(-1), m_WritingFileIndex(-1), m_WritingExternals(nullptr),
      m_Remapper(ORVEX_NEW(Remapper, kMemSerialization)())
{
    // A dense_hash_map needs its empty key before the first insertion and its deleted key before
    // the first erase. Neither value can then serve as an instance ID in the table.
    m_Pending.set_empty_key(kInstanceIDMapEmptyKey);
    m_Pending.set_deleted_key(kInstanceIDMapDeletedKey);
    // The table shrinks when less than a fifth full and grows when more than half full.
    m_Pending.set_resizing_parameters(0.2f, 0.5f);
}

PersistentManager::~PersistentManager()
{
    ScopedMutexLock lock(m_MainMutex);
    for (FileSlot& slot : m_Slots)
        ReleaseSlotFile(slot, true);
    // Objects produced but never integrated are in no map: nothing else frees them.
    for (auto& entry : m_Pending)
        DeleteObjectWithoutCleanup(entry.second.object);
    m_Pending.clear();
    ORVEX_DELETE(m_Remapper, kMemSerialization);
}

int PersistentManager::GetFileIndex(const ExternalReference& reference, bool create)
{
    // Only the path name identifies the file here; the other fields of the reference play no part.
    return GetFileIndex(reference.pathName, create);
}

// Growing the array can move the slots, so a FileSlot reference must not be used after a call that
// may register a path.
void PersistentManager::AddSlot()
{
    m_Slots.emplace_back();
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    auto found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PersistentManagerDetail::PathLessIgnoringCase);
    // The lower bound is merely the first entry not less than the path, so equality has to be
    // tested separately. When it fails, the same position is where a new entry keeps the list
    // sorted.
    const bool present = found != m_PathRemaps.end() && StrICmp(found->first.c_str(), path.c_str()) == 0;
    if (replacement.empty())
    {
        if (present)
            m_PathRemaps.erase(found);
    }
    else if (!present)
        m_PathRemaps.insert(found, std::make_pair(path, replacement));
}

// A replacement is returned exactly as it was given; only a path without a remap is made absolute.
std::string PersistentManager::ResolvePath(const std::string& path) const
{
    auto found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PersistentManagerDetail::PathLessIgnoringCase);
    if (found != m_PathRemaps.end() && StrICmp(found->first.c_str(), path.c_str()) == 0)
        return found->second;
    return PathToAbsolutePath(path);
}

// Returns the slot, opening its file first if needed. A slot whose file is still null means
// failure, and callers must test for it. Failures are not cached: each later call tries again, so
// a file that appears afterwards is picked up.
PersistentManager::FileSlot& PersistentManager::GetSlot(int index)
{
    if (m_Slots[index].file != nullptr)
        return m_Slots[index];
    const std::string path = GetFilePath(index);
    if (path.empty())
        return m_Slots[index];
    const std::string resolved = ResolvePath(path);
    if (!IsFileCreated(resolved))
        return m_Slots[index];

    SideFileImage* images[SerializedFile::kSideFileCount] = {};
    for (int i = 0; i < PersistentManagerDetail::kSideFilesReadWhole; ++i)
    {
        const std::string sidePath = AppendPathNameExtension(resolved, PersistentManagerDetail::kSideFileSuffixes[i]);
        if (IsFileCreated(sidePath))
            images[i] = ReadSideFileImage(sidePath);
    }
    // Tested on the registered path, not the resolved one, because a remap may have replaced the
    // built-in name with an ordinary file path.
    const UInt32 flags = IsBuiltinResourcePath(path) ? UInt32(kSerializedFileBuiltinResources) : 0u;
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    const int result = file->Open(resolved, images, kSerializedFileBlockSize, flags, 0, -1);
    m_Slots[index].openResult = result;
    if (result != kSerializedFileOpened)
    {
        // The error text has to be copied before the release, since it comes from the file object.
        m_Slots[index].openError = file->GetOpenError();
        SerializedFile::Release(file);
        return m_Slots[index];
    }
    // Stored before the numbers are registered, because RegisterFileNumbers takes the file from
    // the slot.
    m_Slots[index].file = file;
    m_Slots[index].openError.clear();
    m_Slots[index].unavailableReported = false;
    RegisterFileNumbers(index);
    // Indexed afresh: registering the externals may have moved the slots.
    return m_Slots[index];
}

// Builds both number maps of a newly opened file. Number 0 is the file itself and externals count
// from 1: if file 5 names files 2 and 7, localToGlobal becomes 0 to 5, 1 to 2 and 2 to 7. The
// external files only get indices here; they are not opened.
void PersistentManager::RegisterFileNumbers(int index)
{
    // Registering a path may add slots: every access goes through the index.
    SerializedFile* file = m_Slots[index].file;
    // Only ever rises, so the mark survives unloading and reopening the file.
    m_Slots[index].highestPathID = std::max(m_Slots[index].highestPathID, file->GetHighestID());
    for (size_t k = 1; k <= file->GetExternalCount(); ++k)
    {
        const ExternalReference& external = file->GetExternal(k - 1);
        if (!IsAllowedExternalReferencePath(external.pathName))
        {
            ErrorString(
                FormatString("The file '%s' refers to the file '%s', which lies outside the data folder and the "
                             "mounted archives. Its references to that file read as null.",
                             file->GetPath().c_str(), external.pathName.c_str()));
            // The refused external still uses up its number, so those after it keep theirs.
            // Looking up the skipped number gives -1.
            continue;
        }
        const int other = GetFileIndex(external, true);
        m_Slots[index].globalToLocal.Set(other, SInt32(k));
        m_Slots[index].localToGlobal.Set(SInt32(k), other);
    }
    // Set after the loop so that 0 wins even if the file lists itself among its externals.
    m_Slots[index].globalToLocal.Set(index, 0);
    m_Slots[index].localToGlobal.Set(0, index);
}

// Leaves the number maps alone; callers that keep the slot in use clear them themselves. With
// freeForgotten off, the list of forgotten objects stays and applies again when the file is
// reopened.
void PersistentManager::ReleaseSlotFile(FileSlot& slot, bool freeForgotten)
{
    if (freeForgotten && slot.forgotten != nullptr)
    {
        ORVEX_DELETE(slot.forgotten, kMemSerialization);
        slot.forgotten = nullptr;
    }
    if (slot.file != nullptr)
        SerializedFile::Release(slot.file);
    slot.file = nullptr;
    slot.externalStream = false;
}

bool PersistentManager::OpenExternalStream(const std::string& pathName, const std::string& filePath, UInt32 flags,
                                           UInt32 startOffset, SInt64 length)
{
    ScopedMutexLock lock(m_MainMutex);
    // The path keeps this index even when the open below fails.
    const int index = GetFileIndex(pathName, true);
    if (m_Slots[index].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(filePath))
        return false;
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    // Unlike GetSlot, this passes no side file images and opens the given file path directly,
    // without consulting the remaps.
    const int result = file->Open(filePath, nullptr, kSerializedFileBlockSize, flags, startOffset, length);
    m_Slots[index].openResult = result;
    if (result != kSerializedFileOpened)
    {
        SerializedFile::Release(file);
        return false;
    }
    m_Slots[index].file = file;
    m_Slots[index].externalStream = true;
    RegisterFileNumbers(index);
    // Taken while main is held, which is the permitted order of the two.
    ScopedMutexLock pathsLock(m_ExternalPathsMutex);
    m_ExternalStreamPaths.insert(PathNamePersistentManager::PathKey(pathName));
    return true;
}

SerializedFile* PersistentManager::GetSerializedFile(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, true);
    return index < 0 ? nullptr : GetSlot(index).file;
}

bool PersistentManager::IsFileOpen(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    // Neither registers the path nor opens the file, so asking has no side effect.
    const int index = GetFileIndex(path, false);
    return index >= 0 && m_Slots[index].file != nullptr;
}

bool PersistentManager::IsExternalStreamPath(const std::string& path)
{
    // Takes only this mutex, so the caller does not wait for a loading thread that holds main
    // across its reads.
    ScopedMutexLock lock(m_ExternalPathsMutex);
    return m_ExternalStreamPaths.count(PathNamePersistentManager::PathKey(path)) != 0;
}

std::string PersistentManager::GetLoadError(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, true);
    if (index < 0)
        return FormatString("Unknown error occurred while loading '%s'.", path.c_str());
    // This attempts the open, so an empty result means the file is usable now, not merely that no
    // earlier error was recorded.
    const FileSlot& slot = GetSlot(index);
    if (slot.file != nullptr)
        return std::string();
    // A path without a file is no readable file either: the message says which file is missing.
    const std::string resolved = ResolvePath(path);
    // Checked before the open result: GetSlot gives up on a missing file without opening it, so
    // the stored result may date from an earlier attempt.
    if (!IsFileCreated(resolved))
        return FormatString("Failed to load '%s' because the file '%s' does not exist.", path.c_str(),
                            resolved.c_str());
    if (slot.openResult == kSerializedFileTooNew)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this version "
                            "of Orvex supports.",
                            path.c_str());
    return FormatString("Unknown error occurred while loading '%s'.", path.c_str());
}

std::string PersistentManager::DescribeLoadError(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, true);
    return index >= 0 ? DescribeLoadErrorOfIndex(index) : GetLoadError(path);
}

std::string PersistentManager::DescribeLoadErrorOfIndex(int index)
{
    // Comes before the slot is looked at, because it retries the open, which can both refresh the
    // slot's result and move the slots.
    std::string error = GetLoadError(GetFilePath(index));
    const FileSlot& slot = m_Slots[index];
    if (!error.empty() && slot.file == nullptr && slot.openResult == kSerializedFileInvalid && !slot.openError.empty())
        error += " Reading it failed: " + slot.openError + ".";
    // The version read, so that a damaged header (whose version is any number) tells itself apart
    // from a file of a newer engine.
    if (!error.empty() && slot.file == nullptr && slot.openResult == kSerializedFileTooNew && !slot.openError.empty())
        error += " Reading it stopped: " + slot.openError + ".";
    return error;
}

bool PersistentManager::LogLoadError(const std::string& path)
{
    ScopedMutexLock lock(m_MainMutex);
    const std::string error = DescribeLoadError(path);
    if (error.empty())
        return false;
    ErrorString(error);
    const int index = GetFileIndex(path, false);
    // Silences ReportUnavailableFile for this file, so that references into it do not repeat the
    // message.
    if (index >= 0)
        m_Slots[index].unavailableReported = true;
    return true;
}

void PersistentManager::ReportUnavailableFile(int index)
{
    // Only a file that cannot be opened: an open file without the object has nothing to report.
    if (index < 0 || size_t(index) >= m_Slots.size() || m_Slots[index].file != nullptr ||
        m_Slots[index].unavailableReported)
        return;
    const std::string error = DescribeLoadErrorOfIndex(index);
    // Describing the error tries the open again; an empty text means that the file has opened
    // after all.
    if (error.empty())
        return;
    m_Slots[index].unavailableReported = true;
    // The referring file is named only when it is another one; with no read in progress the index
    // is -1.
    if (m_LoadingFileIndex >= 0 && m_LoadingFileIndex != index)
        ErrorString(FormatString("%s The references of '%s' into it read as null.", error.c_str(),
                                 GetFilePath(m_LoadingFileIndex).c_str()));
    else
        ErrorString(FormatString("%s References into it read as null.", error.c_str()));
}

SerializedFile* PersistentManager::GetFileForObject(int fileIndex, SInt64 pathID)
{
    ScopedMutexLock lock(m_MainMutex);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Slots.size())
        return nullptr;
    FileSlot& slot = GetSlot(fileIndex);
    if (slot.file == nullptr || !slot.file->HasObject(pathID))
        return nullptr;
    // A forgotten object may still be stored in the file, but it must not be produced again, so it
    // counts as absent.
    if (slot.forgotten != nullptr &&
        std::find(slot.forgotten->begin(), slot.forgotten->end(), pathID) != slot.forgotten->end())
        return nullptr;
    return slot.file;
}

SInt32 PersistentManager::GetInstanceIDOfFileObject(const std::string& path, SInt64 pathID)
{
    ScopedMutexLock lock(m_MainMutex);
    // The ID is handed out without opening the file or checking that it holds such an object.
    return m_Remapper->GetOrCreateInstanceID(FileObjectID{GetFileIndex(path, true), pathID});
}

int PersistentManager::GetClassIDOfFileObject(const std::string& path, SInt64 pathID)
{
    ScopedMutexLock lock(m_MainMutex);
    SerializedFile* file = GetSerializedFile(path);
    return file != nullptr ? file->GetClassID(pathID) : -1;
}

void PersistentManager::ListFileObjects(const std::string& path, dynamic_array<SInt64>& pathIDs)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, true);
    FileSlot& slot = GetSlot(index);
    if (slot.file == nullptr)
        return;
    // Results are appended, so whatever the caller already had in the array must be left out of
    // the filtering below.
    const size_t first = pathIDs.size();
    slot.file->GetLoadableObjectIDs(pathIDs);
    if (slot.forgotten == nullptr || slot.forgotten->empty())
        return;
    const dynamic_array<SInt64>& forgotten = *slot.forgotten;
    // With 9 already in the array, 1, 2 and 3 read from the file and 2 forgotten, the array goes
    // from 9, 1, 2, 3 to 9, 1, 3.
    auto kept = std::remove_if(pathIDs.begin() + first, pathIDs.end(), [&](SInt64 pathID) {
        return std::find(forgotten.begin(), forgotten.end(), pathID) != forgotten.end();
    });
    pathIDs.resize(size_t(kept - pathIDs.begin()));
}

void PersistentManager::ListFileObjectsWithClassIDs(const std::string& path, dynamic_array<SInt64>& pathIDs,
                                                    dynamic_array<int>& classIDs)
{
    ScopedMutexLock lock(m_MainMutex);
    const size_t first = pathIDs.size();
    ListFileObjects(path, pathIDs);
    SerializedFile* file = GetSerializedFile(path);
    // The file can be null only if nothing was listed, and then the loop does not run. Class IDs
    // are appended in step with the path IDs, so the arrays match by position if they were equally
    // long on entry.
    for (size_t i = first; i < pathIDs.size(); ++i)
        classIDs.push_back(file->GetClassID(pathIDs[i]));
}

// Reads into the existing object, which keeps its instance ID and does not pass through the
// pending table. Both post-load steps are therefore called here directly, on the calling thread.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    ScopedMutexLock lock(m_MainMutex);
    FileObjectID identity;
    if (!m_Remapper->Find(object.GetInstanceID(), identity))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", &object);
        return false;
    }
    SerializedFile* file = GetFileForObject(identity.fileIndex, identity.pathID);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", &object);
        return false;
    }
    const TypeTree* storedTree = nullptr;
    bool converted = false;
    ReadFromFile(*file, identity.fileIndex, identity.pathID, object, true, &storedTree, &converted);
    object.PostLoadOnLoadingThread();
    object.PostLoad(kPostLoadFromFile);
    // Reading may have produced referenced objects that are still pending; they are read and
    // integrated before returning.
    IntegrateAll();
    return true;
}

void PersistentManager::UnloadUnusedFiles()
{
    ScopedMutexLock lock(m_MainMutex);
    int released = 0;
    int kept = 0;
    for (FileSlot& slot : m_Slots)
    {
        if (slot.file == nullptr)
            continue;
        // Releasing a file here also frees its forgotten list, so a file with entries in that list
        // stays open; otherwise its forgotten objects could be produced again.
        if (!slot.externalStream && (slot.forgotten == nullptr || slot.forgotten->empty()))
        {
            ReleaseSlotFile(slot, true);
            // The next open rebuilds both maps from the externals the file has by then; old pairs
            // would otherwise linger beside the new ones.
            slot.globalToLocal.Clear();
            slot.localToGlobal.Clear();
            ++released;
        }
        else
            ++kept;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", released, kept);
}

// Closes the file whether or not it is an external stream. With forgetDestroyedObjects on, the
// forgotten list is dropped too, and those objects can be produced again once the file is
// reopened.
void PersistentManager::UnloadFile(const std::string& path, bool forgetDestroyedObjects)
{
    ScopedMutexLock lock(m_MainMutex);
    const int index = GetFileIndex(path, false);
    if (index < 0 || m_Slots[index].file == nullptr)
        return;
    ReleaseSlotFile(m_Slots[index], forgetDestroyedObjects);
    m_Slots[index].globalToLocal.Clear();
    m_Slots[index].localToGlobal.Clear();
    ScopedMutexLock pathsLock(m_ExternalPathsMutex);
    // Has no effect for an ordinary file. After an external stream is unloaded, the next use of
    // its path goes through the remaps and the normal open.
    m_ExternalStreamPaths.erase(PathNamePersistentManager::PathKey(path));
}
