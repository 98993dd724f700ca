#pragma once
// Loading an asset bundle. The stream phase (AssetBundleLoadFromStreamAsyncOperation) feeds the
// bytes of a downloaded archive, as they arrive, into an archive converter that writes a directly
// readable "__data" into a fresh folder: an in-memory folder under "mem:/", or a temporary folder
// that is moved into the disk cache when the download finishes. The finished file is opened and
// its CRC-32 compared with the expected value. The integration phase (IntegrateMainThread, run by
// the preload manager on the main thread) mounts the archive under "archive:/", loads its
// serialized files, checks them against this runtime and produces and registers the AssetBundle.
//
// Every failure is a result code; the first one set wins. Threads: FeedData and FinishData run on
// the thread that delivers the download (the converter may call back from its own thread); the
// result code and bundle are atomic, the message is under the operation's mutex.

#include "Runtime/Core/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Objects/Loading/PreloadManagerOperation.h"

#include <atomic>
#include <string>
#include <vector>

class ArchiveStorageReader;
class AssetBundle;

enum AssetBundleLoadResult
{
    kAssetBundleLoadNone = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCRC = 2,
    kAssetBundleLoadCacheFailure = 3,
    kAssetBundleLoadNotABundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailure = 8,
    kAssetBundleLoadDecompressFailure = 9,
};

// The folder below "archive:/" of an archive whose first node has the path: the path itself for
// "CustomAssetBundle..." and "CAB...", the short name for "BuildPlayer...", else none.
std::string GetArchiveMountDirectory(const std::string& nodePath);
std::string GetArchiveMountPoint(const std::string& nodePath);
bool IsSerializedFileNodeName(const std::string& nodeName);

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    explicit AssetBundleLoadFromAsyncOperation(const std::string& name);

    void SetResult(int code, const char* message = nullptr);
    int GetResult() const { return m_ResultCode.load(); }
    std::string GetResultMessage() const;
    // The produced bundle's instance ID, 0 until published.
    SInt32 GetResultBundle() const { return m_ResultBundle.load(); }
    // 0 usable, -1 failed, 1 not usable (an old layout, or blocks compressed as one stream).
    int OpenArchive(const std::string& path, UInt64 start);
    // A bundle already in the disk cache under the key: opens its archive (CRC-checked), locks
    // the entry and marks it used now. False when there is no whole entry or it cannot be read.
    bool OpenCachedEntry(const std::string& key);
    void SetExpectedCRC(UInt32 crc) { m_ExpectedCRC = crc; }
    UInt32 GetExpectedCRC() const { return m_ExpectedCRC; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetDataPath() const { return m_DataPath; }
    bool IsDataCached() const { return m_DataIsCached; }

    void Perform() override {}
    void IntegrateMainThread() override;

protected:
    ~AssetBundleLoadFromAsyncOperation() override;
    void ReleaseArchive();
    bool CheckCRC();
    bool Integrate();
    bool ProduceBundle(const std::vector<std::string>& files);

    std::string m_DataPath;
    bool m_DataIsCached;
    ArchiveStorageReader* m_Archive;
    std::atomic<SInt32> m_ResultBundle;
    UInt32 m_ExpectedCRC;
    std::atomic<int> m_ResultCode;
    std::string m_ResultMessage;
    mutable Mutex m_Mutex;
    std::string m_Name;
    bool m_CompatibilityChecks;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& name);

    bool FeedData(const void* bytes, size_t count);
    bool FinishData();
    // The cache entry's folder name; empty for no caching.
    void SetCacheKey(const std::string& key) { m_CacheKey = key; }
    const std::string& GetCacheKey() const { return m_CacheKey; }
    void SetConverterOnOwnThread(bool threaded) { m_ConverterThreaded = threaded; }
    float GetProgress() const override;
    void SetPriority(int priority) override;
    UInt64 GetDataSize() const;

protected:
    ~AssetBundleLoadFromStreamAsyncOperation() override;

private:
    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool ChooseCacheTarget(ArchiveStorageConverter& converter);
    bool MoveIntoCache();
    void CloseLockFile();

    // Made and deleted on the thread that feeds the data; the main thread's progress, size and
    // priority read it under the lock.
    ArchiveStorageConverter* m_Converter;
    mutable Mutex m_ConverterLock;
    FileAccessor m_LockFile;
    bool m_LockFileOpen;
    std::string m_CacheKey;
    bool m_ConverterThreaded;
};
