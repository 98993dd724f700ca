/*
 * Creates web requests and holds the state they share: references, the live count, the error text
 * and the asset-bundle stream. Create answers a cached bundle request without a transfer when the
 * installed probe agrees, and otherwise makes an iPhoneWWW. As bytes arrive, FeedStream tests
 * their start for an archive signature, creates the stream if it finds one, and then passes on the
 * bytes added since its last call. From then on IsDone, GetError and IsCached take the stream into
 * account.
 */
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"
#include "Runtime/Platform/iPhone/WebRequest/iPhoneWWW.h"

#include <cstring>

const char* const kWWWEngineVersion = "5.3.4p5";

namespace WWWDetail
{
// Bytes that always decide the signature test: the longest signature with its NUL.
const UInt32 kSignatureBytes = 13;

bool StartsWithArchiveSignature(const UInt8* data, UInt32 size)
{
    FileEntryData entry;
    // The const_cast only suits the parameter's type: the entry is created and opened with read
    // permission alone.
    CreateMemoryFileEntry(entry, kMemTempAlloc, kFilePermissionRead, const_cast<UInt8*>(data), size, false);
    FileAccessor file;
    if (!file.Open(entry, kFilePermissionRead))
        return false;
    const bool archive = IsBundleArchive(file);
    file.Close();
    return archive;
}
} // namespace WWWDetail

namespace WWWCacheDetail
{
std::atomic<CachedBundleProbe> s_Probe{nullptr};

// A cached bundle request served from the bundle cache: no transfer, its stream finishes from the
// cache entry.
class CachedBundleWWW : public WWW
{
public:
    CachedBundleWWW(const char* url, const WWWBundleRequest& bundle) : WWW(bundle), m_Url(url)
    {
        StreamedBundleDownload* stream = new StreamedBundleDownload(url, bundle.hash, bundle.crc, true);
        // This reference passes to the request through AdoptStream, and the destructor of WWW
        // gives it back.
        stream->AddRef();
        AdoptStream(stream);
        // No bytes and a true end flag tell the stream at once that nothing will arrive.
        stream->Feed(nullptr, 0, true);
    }
    const UInt8* GetData() override { return nullptr; }
    const UInt8* GetPartialData() override { return nullptr; }
    UInt32 GetSize() override { return 0; }
    UInt32 GetPartialSize() override { return 0; }
    double GetETA() override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    bool Cancel() override { return false; }
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 1.0f; }
    const char* GetUrl() override { return m_Url.c_str(); }
    // True together with IsDownloadingDone, so the second half of WWW::IsDone is false and the
    // stream alone decides.
    bool IsDownloadComplete() override { return true; }
    void BlockUntilDone() override { GetStream()->WaitUntilDone(); }
    int GetType() override { return 2; }
    bool IsDownloadingDone() override { return true; }

private:
    std::string m_Url;
};
} // namespace WWWCacheDetail

void SetCachedBundleProbe(CachedBundleProbe probe)
{
    WWWCacheDetail::s_Probe = probe;
}

WWW* WWW::Create(const char* url, const void* postData, SInt32 postLength, const WWWHeaders& headers,
                 const WWWBundleRequest& bundle, UInt32 maxBodySize)
{
    if (url == nullptr)
        url = "";
    // Loaded once, so the pointer tested for null is the one called even if SetCachedBundleProbe
    // runs in between.
    const CachedBundleProbe probe = WWWCacheDetail::s_Probe.load();
    if (bundle.assetBundle && bundle.cacheRequest && probe != nullptr && probe(url, bundle.hash))
        return new WWWCacheDetail::CachedBundleWWW(url, bundle);
    WWWHeaders copy = headers;
    // Four characters cover https as well; a file URL gets no header.
    if (std::strncmp(url, "http", 4) == 0)
        copy["X-Orvex-Version"] = kWWWEngineVersion;
    // A caller can lower the limit but not raise it: with a layer maximum of 256 MiB, 1 MiB stays,
    // while 0 and 512 MiB both give 256 MiB.
    const UInt32 layerMax = GetWebRequestMaxBodySize();
    return new iPhoneWWW(url, postData, postLength, copy, bundle,
                         maxBodySize != 0 && maxBodySize < layerMax ? maxBodySize : layerMax);
}

std::atomic<int> WWW::s_LiveRequests{0};

WWW::WWW(const WWWBundleRequest& bundle) : m_Bundle(bundle)
{
    s_LiveRequests.fetch_add(1);
}

WWW::~WWW()
{
    s_LiveRequests.fetch_sub(1);
    if (StreamedBundleDownload* stream = m_Stream.exchange(nullptr))
        stream->Release();
}

void WWW::Release()
{
    if (m_References.fetch_sub(1) == 1)
        delete this;
}

bool WWW::IsDone()
{
    // Kept in a local because the transfer thread may set m_Stream between two reads.
    StreamedBundleDownload* stream = GetStream();
    if (stream == nullptr)
        return IsDownloadingDone();
    // A transfer that ended without its data (cancelled, refused) leaves the stream waiting.
    return stream->IsDone() || (IsDownloadingDone() && !IsDownloadComplete());
}

const char* WWW::GetError()
{
    // A text already stored wins over the stream's, so the message is built only once.
    if (!m_Error.empty())
        return m_Error.c_str();
    StreamedBundleDownload* stream = GetStream();
    if (stream != nullptr && stream->HasError())
    {
        // Messages are logged: the URL's password stays out of them.
        m_Error = stream->GetErrorText() + " URL: " + URLWithoutUserInfo(GetUrl());
        return m_Error.c_str();
    }
    return nullptr;
}

bool WWW::IsCached()
{
    StreamedBundleDownload* stream = GetStream();
    return stream != nullptr ? stream->HasCacheLocation() : m_Bundle.cacheRequest;
}

void WWW::SetThreadPriority(int priority)
{
    // Stored even without a stream: FeedStream hands it to the one it creates later.
    m_ThreadPriority = priority;
    if (StreamedBundleDownload* stream = GetStream())
        stream->SetPriority(priority);
}

UInt32 WWW::GetStreamExpectedSize()
{
    StreamedBundleDownload* stream = GetStream();
    return stream != nullptr ? stream->GetExpectedSize() : 0;
}

void WWW::FeedStream(bool isDone)
{
    if (!m_Bundle.assetBundle)
        return;
    if (!m_ArchiveTested)
    {
        LockPartialData();
        const UInt8* data = GetPartialData();
        const UInt32 size = GetPartialSize();
        // With 10 bytes and the transfer still running, nothing is decided and the next call tests
        // again; at the end even a short body is tested.
        const bool decided = isDone || size >= WWWDetail::kSignatureBytes;
        const bool archive = decided && WWWDetail::StartsWithArchiveSignature(data, size);
        UnlockPartialData();
        if (!decided)
            return;
        if (archive)
        {
            StreamedBundleDownload* stream =
                new StreamedBundleDownload(GetUrl(), m_Bundle.hash, m_Bundle.crc, m_Bundle.cacheRequest);
            stream->SetPriority(GetThreadPriority());
            stream->AddRef();
            // Published last, since other threads can use the stream as soon as GetStream returns
            // it.
            m_Stream = stream;
        }
        // Set whatever the result: without a signature m_Stream stays null and later calls stop at
        // the null test below.
        m_ArchiveTested = true;
    }
    StreamedBundleDownload* stream = GetStream();
    if (stream == nullptr)
        return;
    LockPartialData();
    const UInt32 size = GetPartialSize();
    // With 1000 bytes fed and 1500 held, 500 go from offset 1000. The end is passed on even
    // without new bytes, or the stream would never learn of it.
    if (size > m_BytesFed || isDone)
        stream->Feed(GetPartialData() + m_BytesFed, size - m_BytesFed, isDone);
    m_BytesFed = size;
    UnlockPartialData();
}
