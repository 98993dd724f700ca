#pragma once
// A web request whose caller asked for an asset bundle feeds the received bytes to a bundle stream
// load while they arrive. Every live stream is in one registry that the player loop updates once a
// frame (StreamedBundleRegistry::Update) to finish the streams whose last byte has arrived.
//
// Threads: the stream is fed on the transfer thread and finished on the main thread; its flags are
// atomic. The registry mutex guards the list and every stream's reference count.

#include "Runtime/Core/Hashing/SHA1.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <string>

// The loader a stream feeds: the object model's asset-bundle stream load, or by default the
// archive storage below. Feed and FinishFeeding run on the transfer thread.
class AssetBundleStreamLoad
{
public:
    virtual ~AssetBundleStreamLoad() = default;
    virtual void SetCacheLocation(const std::string& path) { m_CacheLocation = path; }
    const std::string& GetCacheLocation() const { return m_CacheLocation; }
    virtual void SetExpectedCRC(UInt32 crc) { m_ExpectedCRC = crc; }
    // The bundle's content hash the caller gave; set before the cache location.
    virtual void SetExpectedHash(const UInt32 hash[4])
    {
        for (int i = 0; i < 4; ++i)
            m_ExpectedHash[i] = hash[i];
    }
    // False when the bytes are refused; GetErrorText says why. A refusal is final.
    virtual bool Feed(const void* bytes, size_t length) = 0;
    // All bytes are in: false when the bundle is not complete and valid.
    virtual bool FinishFeeding() = 0;
    // The bundle's total size once its header is read, else 0.
    virtual UInt64 GetExpectedSize() const = 0;
    virtual void SetPriority(int priority) = 0;
    virtual std::string GetErrorText() const = 0;
    // On the main thread once every byte is in and fed without error: the loader's integration
    // (mounting, loading). False when it failed; GetErrorText then says why.
    virtual bool FinishOnMainThread() { return true; }

protected:
    std::string m_CacheLocation;
    UInt32 m_ExpectedCRC = 0;
    UInt32 m_ExpectedHash[4] = {0, 0, 0, 0};
};

typedef AssetBundleStreamLoad* (*AssetBundleStreamLoadFactory)(const char* url);
// The object model installs its bundle loader here; null goes back to the default, which stores
// the archive through the archive converter into a temporary file of its own: a cached download's
// becomes the cache entry once the whole archive is stored and checked (a failed one is removed),
// an uncached download's goes away with the load.
void SetAssetBundleStreamLoadFactory(AssetBundleStreamLoadFactory factory);

// Removes the stored downloads that killed processes left in the temporary folder and beside the
// cache entries (those of live downloads stay). Runtime start-up calls it; answers how many went.
int SweepAbandonedBundleDownloads();

class StreamedBundleDownload
{
public:
    // Created with no reference; the request takes the first. Registers itself.
    StreamedBundleDownload(const char* url, const UInt32 hash[4], UInt32 crc, bool cacheRequest);

    void AddRef();
    // The last release unlinks and destroys the stream.
    void Release();

    // Counts the bytes and hands them to the load; with isDone, finishes the feeding.
    void Feed(const void* bytes, UInt32 length, bool isDone);
    // An error, or all data in and finished.
    bool IsDone() const { return m_Error.load() || (m_AllData.load() && m_Finished.load()); }
    bool HasError() const { return m_Error.load(); }
    // Read once IsDone is true.
    const std::string& GetErrorText() const { return m_ErrorText; }
    bool HasCacheLocation() const { return m_HasCacheLocation.load(); }
    UInt32 GetExpectedSize() const;
    UInt32 GetBytesFed() const { return m_BytesFed.load(); }
    void SetPriority(int priority);
    // Once all data is in without error: finished, and out of the registry.
    void Finish();
    // Waits (1 ms naps) until all data is in, then finishes.
    void WaitUntilDone();
    AssetBundleStreamLoad* GetLoad() const { return m_Load; }

private:
    friend class StreamedBundleRegistry;
    // The registry's head node.
    StreamedBundleDownload() = default;
    ~StreamedBundleDownload();
    void Unlink();

    StreamedBundleDownload* m_Previous = nullptr;
    StreamedBundleDownload* m_Next = nullptr;
    int m_References = 0;
    std::atomic<UInt32> m_BytesFed{0};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_AllData{false};
    std::atomic<bool> m_Error{false};
    std::atomic<bool> m_HasCacheLocation{false};
    std::string m_ErrorText;
    AssetBundleStreamLoad* m_Load = nullptr;
};

class StreamedBundleRegistry
{
public:
    // Runtime start-up and cleanup. Cleanup releases the registry's view of the streams: it only
    // unlinks them; their owners (the requests) still release them.
    static void Initialize();
    static void Cleanup();
    // Once a frame on the main thread: finishes every registered stream whose data is all in.
    static void Update();
    static int Count();

private:
    // Under the registry mutex.
    template<typename Visit>
    static void ForEachStream(Visit visit);
};
