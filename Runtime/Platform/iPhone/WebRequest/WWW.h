#pragma once
// A web request: one HTTP(S) or file transfer, started at creation and polled from the main
// thread. The object is reference-counted: the creator holds the first reference; audio streaming
// and coroutine waits take their own. WWW holds what every platform shares and declares the
// transfer operations; iPhoneWWW implements them over the shell's web connection.
//
//   WWW* www = WWW::Create("https://example.org/tile.png", nullptr, -1, WWWHeaders());
//   ... each frame: if (www->IsDone()) { www->GetError(), www->GetData(), www->GetSize() }
//   www->Release();
//
// Threads: create, query, cancel and release on one thread (the main thread); the transfer thread
// writes the response. GetData and GetPartialData point into a buffer that grows while the
// transfer runs: read it between LockPartialData and UnlockPartialData, or once IsDone is true.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <map>
#include <string>

class Object;
class StreamedBundleDownload;

// Request header name to value; names compare byte by byte (case-sensitively).
typedef std::map<std::string, std::string> WWWHeaders;

// What a caller asks of a download that may carry an asset bundle.
struct WWWBundleRequest
{
    // Feed the bytes to the asset-bundle loader while they arrive (when they carry an archive).
    bool assetBundle = false;
    // Store the bundle in the bundle cache under the content hash.
    bool cacheRequest = false;
    // The bundle's content hash: the first 16 bytes of the SHA-256 of the bundle file as served,
    // as four big-endian words. The object model's loader refuses a bundle without one, or whose
    // bytes do not match it.
    UInt32 hash[4] = {0, 0, 0, 0};
    UInt32 crc = 0;
};

// Whether a cached bundle request for the URL and content hash can be served from the bundle cache
// without any transfer; installed by the bundle loader that keeps such a cache (null: never).
typedef bool (*CachedBundleProbe)(const char* url, const UInt32 hash[4]);
void SetCachedBundleProbe(CachedBundleProbe probe);

// The engine version every http(s) request announces in "X-Orvex-Version".
extern const char* const kWWWEngineVersion;

class WWW
{
public:
    // url: UTF-8. postLength -1 (or a null postData) means no body; a body of at least one byte
    // makes a POST. A URL beginning with "http" gets "X-Orvex-Version", replacing a header of
    // exactly that name. The transfer starts at once; the request comes with one reference.
    // maxBodySize bounds this request's response body (0, or more than the web layer's maximum
    // body size: that maximum): the transfer stops with an error as soon as the announced length
    // or the bytes received pass it.
    static WWW* Create(const char* url, const void* postData, SInt32 postLength, const WWWHeaders& headers,
                       const WWWBundleRequest& bundle = WWWBundleRequest(), UInt32 maxBodySize = 0);

    void Retain() { m_References.fetch_add(1); }
    // The last release destroys the request (a transfer still running is aborted first).
    void Release();

    virtual const UInt8* GetData() = 0;
    virtual const UInt8* GetPartialData() = 0;
    virtual UInt32 GetSize() = 0;
    virtual UInt32 GetPartialSize() = 0;
    // Estimated seconds left.
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // Stops the transfer: true when one was running.
    virtual bool Cancel() = 0;
    // With a streamed bundle, the stream's state (or a transfer that ended without its data);
    // else IsDownloadingDone.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text, or null. Valid until the next call on this thread.
    virtual const char* GetError();
    virtual void SetError(const std::string& error) { m_Error = error; }
    virtual const char* GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool IsDownloadComplete() = 0;
    // Waits on the calling thread until the transfer has finished.
    virtual void BlockUntilDone() = 0;
    // 1: the data may be read.
    virtual int GetSecurityPolicy() { return 1; }
    // 1 an ordinary download (2 is kept for cached downloads, which nothing creates).
    virtual int GetType() = 0;
    virtual StreamedBundleDownload* GetStream() { return m_Stream.load(); }
    virtual bool IsCached();
    virtual int GetThreadPriority() { return m_ThreadPriority.load(); }
    virtual void SetThreadPriority(int priority);
    virtual void* GetAudioClip() { return m_AudioClip; }
    virtual void SetAudioClip(void* clip) { m_AudioClip = clip; }
    // The transfer itself has ended.
    virtual bool IsDownloadingDone() = 0;

    // The expected size the streamed bundle reports, 0 without one.
    UInt32 GetStreamExpectedSize();

    // Requests created and not yet destroyed, in the whole process.
    static int GetLiveRequestCount() { return s_LiveRequests.load(); }

    // Calls callback(target, userData) on the main thread, from the delayed-call passes of the
    // frame (after Update and after LateUpdate, never in the pass that registered it), once the
    // request is done; then cleanup(userData) when one is given. The wait holds its own reference,
    // so the request outlives its creator's release until then. When the target object is
    // destroyed first, or the delayed calls are cleared, only the cleanup runs. Main thread only.
    typedef void (*DoneCallback)(Object* target, void* userData);
    typedef void (*DoneCleanup)(void* userData);
    static void CallWhenDone(WWW* request, DoneCallback callback, Object* target, void* userData, DoneCleanup cleanup);

protected:
    WWW(const WWWBundleRequest& bundle);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Makes the stream the request's (it holds the reference given).
    void AdoptStream(StreamedBundleDownload* stream) { m_Stream = stream; }

    // On the transfer thread, after each chunk and once at the end: when the caller asked for an
    // asset bundle and the data starts with an archive signature, feeds the new bytes to the
    // bundle stream. The signature test waits for enough bytes to decide (or the end).
    void FeedStream(bool isDone);

    std::string m_ResponseHeaders;

private:
    std::atomic<StreamedBundleDownload*> m_Stream{nullptr};
    bool m_ArchiveTested = false;
    UInt32 m_BytesFed = 0;
    void* m_AudioClip = nullptr;
    std::string m_Error;
    WWWBundleRequest m_Bundle;
    std::atomic<int> m_ThreadPriority{2};
    std::atomic<int> m_References{1};
    static std::atomic<int> s_LiveRequests;
};
