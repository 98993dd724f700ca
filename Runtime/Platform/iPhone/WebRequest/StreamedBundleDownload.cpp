#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/WriterTemporaryFile.h"
#include "Runtime/Core/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Core/Modules/StreamedBundlePump.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <cstring>
#include <memory>

namespace StreamedBundleDownloadDetail
{
std::atomic<AssetBundleStreamLoadFactory> s_Factory{nullptr};

// The registry: a circular list through a head node. Its mutex lives as long as the program.
Mutex& RegistryMutex()
{
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}
StreamedBundleDownload* s_Head = nullptr;

// Where downloads are stored while they arrive: uncached ones in the temporary folder, for as long
// as their load lives; cached ones beside their cache entry, which they become only once complete.
const char kDownloadPrefix[] = "OrvexBundleDownload-";
const char kDownloadSuffix[] = ".orvex3d";
const char kCachePartialPrefix[] = "download-";
const char kCachePartialSuffix[] = ".partial";

std::string TemporaryFolder()
{
    const std::string folder = GetTemporaryPath();
    return folder.empty() ? std::string("/tmp") : folder;
}

std::string CacheFolder()
{
    const std::string caches = GetCachesPath();
    return caches.empty() ? std::string() : caches + "/OrvexCache";
}

// Stores the arriving archive through the converter (on its worker thread) into a temporary file
// of its own: for a cache location that file takes the location's name once the whole archive is
// stored and checked, and a download that fails or goes unfinished never appears there; without
// one the file goes away with the load.
class ArchiveDownloadLoad : public AssetBundleStreamLoad, private IArchiveStorageConverterListener
{
public:
    ArchiveDownloadLoad() : m_Converter(new ArchiveStorageConverter(this, true)) {}
    ~ArchiveDownloadLoad() override
    {
        // The converter's worker writes the output: stop it before the output goes (with the
        // converter; a temporary that was not committed is removed by its own destructor).
        m_Converter.reset();
    }

    bool Feed(const void* bytes, size_t length) override
    {
        if (m_Failed)
            return false;
        if (m_Converter->Feed(bytes, length) < 0)
            return Refuse(StorageFailureOr("The downloaded data is not a valid asset bundle archive."));
        return true;
    }

    bool FinishFeeding() override
    {
        if (m_Failed)
            return false;
        UInt32 crc = 0;
        // Finish stops the worker: from here on the output is this thread's alone.
        if (!m_Converter->Finish(&crc))
        {
            m_Output.Remove();
            return Refuse(StorageFailureOr("The asset bundle archive is incomplete or damaged."));
        }
        if (m_ExpectedCRC != 0 && crc != 0 && crc != m_ExpectedCRC)
        {
            m_Output.Remove();
            return Refuse(
                FormatString("The asset bundle's CRC %u does not match the expected CRC %u.", crc, m_ExpectedCRC));
        }
        if (!GetCacheLocation().empty())
        {
            if (!m_Output.Commit(GetCacheLocation()))
                return Refuse("The downloaded asset bundle could not be moved into the cache.");
            m_OutputPath = GetCacheLocation();
        }
        return true;
    }

    // The archive's size from its header, once that has arrived.
    UInt64 GetExpectedSize() const override { return m_ArchiveSize.load(); }
    void SetPriority(int priority) override { m_Converter->SetPriority(priority); }
    std::string GetErrorText() const override { return m_ErrorText; }
    const std::string& GetOutputPath() const { return m_OutputPath; }

private:
    bool HeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override
    {
        m_ArchiveSize = reader.GetHeader().totalSize;
        // Either folder may not exist yet (a fresh install, or a system that cleared it).
        const bool cached = !GetCacheLocation().empty();
        const std::string folder = cached ? DeleteLastPathNameComponent(GetCacheLocation()) : TemporaryFolder();
        const bool created = (IsDirectoryCreated(folder) || CreateDirectoryRecursive(folder)) &&
                             (cached ? m_Output.Create(folder + "/" + kCachePartialPrefix, kCachePartialSuffix)
                                     : m_Output.Create(folder + "/" + kDownloadPrefix, kDownloadSuffix));
        if (!created)
        {
            m_StorageFailed = true;
            return false;
        }
        m_OutputPath = m_Output.GetPath();
        return converter.OpenOutput(m_OutputPath.c_str(), kCompressionLz4, 131072);
    }
    bool DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }

    std::string StorageFailureOr(const char* text) const
    {
        return m_StorageFailed.load() ? std::string("No file could be made to store the downloaded asset bundle.")
                                      : std::string(text);
    }

    bool Refuse(const std::string& text)
    {
        if (!m_Failed)
            m_ErrorText = text;
        m_Failed = true;
        return false;
    }

    std::unique_ptr<ArchiveStorageConverter> m_Converter;
    std::atomic<UInt64> m_ArchiveSize{0};
    // Made on the converter's worker when the header arrives; used by the feeding thread once the
    // worker has stopped.
    WriterTemporaryFile m_Output;
    std::atomic<bool> m_StorageFailed{false};
    std::string m_OutputPath;
    bool m_Failed = false;
    std::string m_ErrorText;
};

AssetBundleStreamLoad* CreateLoad(const char* url)
{
    AssetBundleStreamLoadFactory factory = s_Factory.load();
    if (factory != nullptr)
        return factory(url);
    return new ArchiveDownloadLoad();
}

// Cache name of a URL and content hash: the SHA-1 of both. Empty without a caches folder.
std::string CacheNameFor(const char* url, const UInt32 hash[4])
{
    const std::string folder = CacheFolder();
    if (folder.empty())
        return std::string();
    std::string key = url;
    for (int i = 0; i < 4; ++i)
        key += FormatString("%08x", hash[i]);
    return folder + "/" + Sha1HexDigest(key.data(), key.size());
}

// At start-up: downloads that a killed process left behind.
void SweepAtRuntimeStart(void*)
{
    SweepAbandonedBundleDownloads();
}
RuntimeInitializeAndCleanup s_SweepRegistration(&SweepAtRuntimeStart, nullptr);
} // namespace StreamedBundleDownloadDetail

void SetAssetBundleStreamLoadFactory(AssetBundleStreamLoadFactory factory)
{
    StreamedBundleDownloadDetail::s_Factory = factory;
}

int SweepAbandonedBundleDownloads()
{
    using namespace StreamedBundleDownloadDetail;
    int removed = SweepAbandonedTemporaryFiles(TemporaryFolder(), kDownloadPrefix, kDownloadSuffix);
    const std::string cache = CacheFolder();
    if (!cache.empty())
        removed += SweepAbandonedTemporaryFiles(cache, kCachePartialPrefix, kCachePartialSuffix);
    return removed;
}

StreamedBundleDownload::StreamedBundleDownload(const char* url, const UInt32 hash[4], UInt32 crc, bool cacheRequest)
{
    using namespace StreamedBundleDownloadDetail;
    m_Load = CreateLoad(url);
    if (m_Load != nullptr)
        m_Load->SetExpectedHash(hash);
    const std::string cacheName = cacheRequest ? CacheNameFor(url, hash) : std::string();
    if (!cacheName.empty() && m_Load != nullptr)
        m_Load->SetCacheLocation(cacheName);
    if (m_Load != nullptr)
        m_Load->SetExpectedCRC(crc);
    ScopedMutexLock lock(RegistryMutex());
    if (s_Head == nullptr)
        StreamedBundleRegistry::Initialize();
    m_Previous = s_Head->m_Previous;
    m_Next = s_Head;
    s_Head->m_Previous->m_Next = this;
    s_Head->m_Previous = this;
}

StreamedBundleDownload::~StreamedBundleDownload()
{
    delete m_Load;
}

void StreamedBundleDownload::Unlink()
{
    if (m_Previous != nullptr)
    {
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
    }
    m_Previous = m_Next = nullptr;
}

void StreamedBundleDownload::AddRef()
{
    ScopedMutexLock lock(StreamedBundleDownloadDetail::RegistryMutex());
    ++m_References;
}

void StreamedBundleDownload::Release()
{
    {
        ScopedMutexLock lock(StreamedBundleDownloadDetail::RegistryMutex());
        if (--m_References >= 1)
            return;
        Unlink();
    }
    delete this;
}

void StreamedBundleDownload::Feed(const void* bytes, UInt32 length, bool isDone)
{
    if (m_Load == nullptr)
        return;
    m_BytesFed += length;
    // The first error's text stays: the main thread may be reading it.
    if (length > 0 && !m_Load->Feed(bytes, length) && !m_Error.load())
    {
        m_ErrorText = m_Load->GetErrorText();
        m_Error = true;
    }
    if (!m_Error.load() && isDone)
    {
        if (m_Load->FinishFeeding())
            m_HasCacheLocation = !m_Load->GetCacheLocation().empty();
        else
        {
            m_ErrorText = m_Load->GetErrorText();
            m_Error = true;
        }
    }
    if (isDone)
        m_AllData = true;
}

UInt32 StreamedBundleDownload::GetExpectedSize() const
{
    if (m_Load == nullptr)
        return 0;
    const UInt64 size = m_Load->GetExpectedSize();
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : UInt32(size);
}

void StreamedBundleDownload::SetPriority(int priority)
{
    if (m_Load != nullptr)
        m_Load->SetPriority(priority);
}

void StreamedBundleDownload::Finish()
{
    if (m_Error.load() || m_Load == nullptr || !m_AllData.load() || m_Finished.load())
        return;
    if (!m_Load->FinishOnMainThread())
    {
        m_ErrorText = m_Load->GetErrorText();
        m_Error = true;
    }
    m_Finished = true;
    ScopedMutexLock lock(StreamedBundleDownloadDetail::RegistryMutex());
    Unlink();
}

void StreamedBundleDownload::WaitUntilDone()
{
    while (!m_AllData.load())
        Thread::Sleep(0.001);
    Finish();
}

template<typename Visit>
void StreamedBundleRegistry::ForEachStream(Visit visit)
{
    using namespace StreamedBundleDownloadDetail;
    if (s_Head == nullptr)
        return;
    // The successor is taken first: the visit may unlink the stream.
    for (StreamedBundleDownload* stream = s_Head->m_Next; stream != s_Head;)
    {
        StreamedBundleDownload* next = stream->m_Next;
        visit(stream);
        stream = next;
    }
}

void StreamedBundleRegistry::Initialize()
{
    using namespace StreamedBundleDownloadDetail;
    ScopedMutexLock lock(RegistryMutex());
    if (s_Head != nullptr)
        return;
    // The head is a stream without a load, never fed, never finished.
    s_Head = new StreamedBundleDownload();
    s_Head->m_Previous = s_Head->m_Next = s_Head;
    // From now on the player's frames finish the streams that completed.
    SetStreamedBundlePump(&StreamedBundleRegistry::Update);
}

void StreamedBundleRegistry::Cleanup()
{
    using namespace StreamedBundleDownloadDetail;
    ScopedMutexLock lock(RegistryMutex());
    if (s_Head == nullptr)
        return;
    SetStreamedBundlePump(nullptr);
    // The registry holds no references: its streams belong to their requests, which release them.
    ForEachStream([](StreamedBundleDownload* stream) { stream->m_Previous = stream->m_Next = nullptr; });
    s_Head->m_Previous = s_Head->m_Next = nullptr;
    delete s_Head;
    s_Head = nullptr;
}

void StreamedBundleRegistry::Update()
{
    using namespace StreamedBundleDownloadDetail;
    ScopedMutexLock lock(RegistryMutex());
    ForEachStream([](StreamedBundleDownload* stream) { stream->Finish(); });
}

int StreamedBundleRegistry::Count()
{
    using namespace StreamedBundleDownloadDetail;
    ScopedMutexLock lock(RegistryMutex());
    int count = 0;
    ForEachStream([&](StreamedBundleDownload*) { ++count; });
    return count;
}
