#pragma once
// The web request over the shell's web connection. The connection holder (WebConnectionIOS)
// receives the connection's reports on the transfer thread and writes them into the handlers,
// the status and the response headers under the request's partial-data lock; aborting and
// destroying the request wait for a report under way, and no report follows them. So never
// cancel or release a request while holding its partial-data lock.

#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"
#include "Runtime/Platform/iPhone/WebConnection/OrvexWWWConnectionDelegate.h"
#include "Runtime/Platform/iPhone/WebRequest/TransferHandlers.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

class iPhoneWWW;

// What the holder writes through: the request's status and response headers.
struct WebRequestStatusLink
{
    StatusHelper* status = nullptr;
    HTTPHeaderFields* headers = nullptr;
};

enum WebConnectionVerb
{
    kWebVerbGET = 0,
    kWebVerbPOST = 1,
    kWebVerbPUT = 2,
    kWebVerbHEAD = 3,
    kWebVerbCustom = 4,
};

class WebConnectionIOS : public IWWWConnectionRecord
{
public:
    // Start refused: the connection was aborted, or the body could not be read.
    static const int kStartRefused = 17;

    WebConnectionIOS() = default;
    ~WebConnectionIOS() override;

    // 0 when started, kStartRefused when refused. Mode -1 arms the completion of the download
    // handler; blocking mode 1 waits until the transfer is over (a redirect then ends it).
    int Start(const char* url, int mode, int verb, const char* customVerb, const WWWHeaders* headers,
              UploadHandler* upload, DownloadHandler* download, WebRequestStatusLink* status, int blockingMode);
    // True when there was a connection to abort.
    bool Abort();
    // Aborts through the connection without marking the holder aborted (teardown).
    void AbortConnection();
    void Wait();
    bool IsDone();
    bool IsAborted() const { return m_Aborted.load(); }
    // Refuses the request before it starts: the error text, and the request is over.
    void Refuse(const std::string& error);

    // The error text (copied under the lock).
    std::string GetErrorText();
    Mutex& GetLock() { return m_Lock; }

    void OnResponse(int status, unsigned expectedLength, const char* headerText) override;
    void OnData(const unsigned char* bytes, unsigned length, unsigned expectedLength) override;
    void OnBodyDataSent(long long totalWritten, long long totalExpected) override;
    void OnError(int code, const char* message) override;
    void OnFinished() override;

private:
    // Ends a transfer whose body the request will not keep, with the reason.
    void RefuseBody(const std::string& reason);

    Mutex m_Lock;
    UploadHandler* m_Upload = nullptr;
    DownloadHandler* m_Download = nullptr;
    WebRequestStatusLink* m_Status = nullptr;
    std::string m_ErrorText;
    OrvexWWWConnectionDelegate* m_Delegate = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_Refused{false};
    bool m_CompletionArmed = false;
};

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW* owner, const void* data, UInt32 length)
        : UploadHandlerRaw(data, length), m_Owner(owner)
    {
    }
    void OnBytesSent(UInt64 count) override;

private:
    iPhoneWWW* m_Owner;
};

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    iPhoneWWWDownloadBuffer(iPhoneWWW* owner, UInt32 maxBodySize) : DownloadHandlerBuffer(maxBodySize), m_Owner(owner)
    {
    }
    // 0 takes the streamed bundle's expected size.
    void ReceiveContentLength(UInt32 length) override;
    UInt32 ReceiveData(const void* bytes, UInt32 length) override;
    void CompleteContent() override;

private:
    // Called under the connection's lock, which also guards the status.
    bool FeedsStream() const;
    iPhoneWWW* m_Owner;
};

class iPhoneWWW : public WWW
{
public:
    // maxBodySize: the most the response body may hold.
    iPhoneWWW(const char* url, const void* postData, SInt32 postLength, const WWWHeaders& headers,
              const WWWBundleRequest& bundle, UInt32 maxBodySize);

    const UInt8* GetData() override { return m_Download->GetData(); }
    const UInt8* GetPartialData() override { return m_Download->GetData(); }
    UInt32 GetSize() override { return m_Download->GetSize(); }
    UInt32 GetPartialSize() override { return m_Download->GetSize(); }
    double GetETA() override { return m_Download->IsComplete() ? 0.0 : m_ETA.load(); }
    void LockPartialData() override { m_Connection.GetLock().Lock(); }
    void UnlockPartialData() override { m_Connection.GetLock().Unlock(); }
    bool Cancel() override { return m_Connection.Abort(); }
    float GetProgress() override { return m_Download->GetProgress(); }
    float GetUploadProgress() override { return m_ResponseStarted.load() ? 1.0f : float(m_UploadProgress.load()); }
    // The transfer's error text; else the streamed bundle's, followed by " URL: " and the URL.
    const char* GetError() override;
    const char* GetUrl() override { return m_URL.c_str(); }
    std::string GetResponseHeaders() override;
    bool IsDownloadComplete() override { return m_Download->IsComplete(); }
    void BlockUntilDone() override;
    int GetType() override { return 1; }
    bool IsDownloadingDone() override;
    UInt32 GetExpectedSize() { return m_Download->GetExpectedSize(); }
    SInt32 GetStatusCode() { return m_StatusHelper.GetStatusCode(); }
    // Bytes the body buffer holds room for.
    size_t GetReservedBytes()
    {
        ScopedMutexLock lock(m_Connection.GetLock());
        return m_Download->GetReserved();
    }

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;
    ~iPhoneWWW() override;

    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    WebRequestStatusLink m_StatusLink;
    std::string m_URL;
    StatusHelper m_StatusHelper;
    HTTPHeaderFields m_ResponseHeaderMap;
    WebConnectionIOS m_Connection;
    double m_StartTime = 0.0;
    std::atomic<double> m_ETA{0.0};
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_ResponseStarted{false};
    std::string m_ErrorForReader;
};
