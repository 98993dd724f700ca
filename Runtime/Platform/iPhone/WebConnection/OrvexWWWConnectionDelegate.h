#pragma once
// The web request's connection: the delegate of one URL connection, and the six functions through
// which the engine creates, starts, polls, waits for, aborts and destroys it. The delegate turns
// the connection's calls into five reports to the engine's connection record and signals when the
// transfer is over.
//
// Every report is made on the transfer thread, one at a time. AbortWWWConnection and
// DestroyWWWConnection wait for a report under way and no report follows them, so the record may
// go away once either has returned. A record must not call them while it holds a lock that its
// own reports take.
//   OrvexWWWConnectionDelegate* d = CreateWWWConnectionDelegate(record, "GET", &headers, url);
//   StartWWWConnection(d, nullptr, 0, 0);
//   while (!IsWWWConnectionDone(d)) ...;      // or WaitForWWWConnection(d)
//   DestroyWWWConnection(d);

#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The engine side of a connection (the web request's connection holder).
class IWWWConnectionRecord
{
public:
    virtual ~IWWWConnectionRecord() = default;
    // headerText: the "Status: HTTP/1.1 <code> <reason>\n" line and a "<name>: <value>\n" line per
    // header field, or null for a response that is not HTTP.
    virtual void OnResponse(int status, unsigned expectedLength, const char* headerText) = 0;
    virtual void OnData(const unsigned char* bytes, unsigned length, unsigned expectedLength) = 0;
    virtual void OnBodyDataSent(long long totalWritten, long long totalExpected) = 0;
    virtual void OnError(int code, const char* message) = 0;
    virtual void OnFinished() = 0;
};

inline void ReportWWWResponse(IWWWConnectionRecord* record, int status, unsigned expectedLength, const char* headerText)
{
    record->OnResponse(status, expectedLength, headerText);
}
inline void ReportWWWData(IWWWConnectionRecord* record, const unsigned char* bytes, unsigned length,
                          unsigned expectedLength)
{
    record->OnData(bytes, length, expectedLength);
}
inline void ReportWWWSentData(IWWWConnectionRecord* record, long long totalWritten, long long totalExpected)
{
    record->OnBodyDataSent(totalWritten, totalExpected);
}
inline void ReportWWWError(IWWWConnectionRecord* record, int code, const char* message)
{
    record->OnError(code, message);
}
inline void ReportWWWFinished(IWWWConnectionRecord* record)
{
    record->OnFinished();
}

// Header name to value, in byte order of the names.
typedef std::map<std::string, std::string> WWWHeaderDictionary;

class OrvexWWWConnectionDelegate : public IURLConnectionDelegate
{
public:
    // A new delegate with one reference (the caller's) for the URL, reporting to the record. A user
    // name and password in the URL are taken out of it (its query stays) and kept for an
    // authentication challenge over TLS.
    OrvexWWWConnectionDelegate(const std::string& url, IWWWConnectionRecord* record);
    ~OrvexWWWConnectionDelegate() override;

    void Retain() { m_References.fetch_add(1); }
    void Release();

    // The URL the request goes to: without user name and password.
    const std::string& GetURL() const { return m_URL; }
    const std::string& GetUser() const { return m_User; }
    const std::string& GetPassword() const { return m_Password; }
    void SetRequest(std::unique_ptr<URLRequest> request);
    URLRequest* GetRequest() { return m_Request.get(); }
    // When set, a redirect ends the transfer with the redirect response (its target in "Location").
    void SetManuallyHandleRedirect(bool value) { m_ManuallyHandleRedirect = value; }
    bool IsDone() const { return !m_HasRequest.load(); }

    void Start(const void* body, unsigned length, int mode);
    void Wait();
    void Abort();
    // Cancels the connection and drops the request, the connection and the condition.
    void Cleanup();

    // The URL without its user name and password; everything else, the query included, stays.
    // Plain-http requests warn once per host (for at most kMaxWarnedHosts hosts); this forgets
    // the hosts warned about, as a new process would.
    static void ForgetWarnedHosts();
    static const size_t kMaxWarnedHosts = 256;
    static std::string ExtractUserPassFromURL(const std::string& url, std::string& user, std::string& password);

    bool WillSendRequest(URLConnection& connection, const std::string& newURL,
                         const URLResponse& redirectResponse) override;
    void DidReceiveResponse(URLConnection& connection, const URLResponse& response) override;
    void DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length) override;
    void DidSendBodyData(URLConnection& connection, long long totalWritten, long long totalExpected) override;
    bool AnswerChallenge(URLConnection& connection, const std::string& url, int previousFailureCount, std::string& user,
                         std::string& password) override;
    void DidFail(URLConnection& connection, int code, const std::string& description) override;
    void DidFinishLoading(URLConnection& connection) override;
    void RetainForConnection() override { Retain(); }
    void ReleaseFromConnection() override { Release(); }

private:
    struct Condition
    {
        std::mutex mutex;
        std::condition_variable signal;
        bool signalled = false;
    };

    void HandleResponse(const URLResponse& response);
    // Ends the transfer for the engine: no request, no condition, waiters released.
    void Complete();
    void CancelConnection();

    std::atomic<int> m_References{1};
    IWWWConnectionRecord* m_Record;
    std::unique_ptr<URLRequest> m_Request;
    std::atomic<bool> m_HasRequest{false};
    std::string m_URL;
    std::string m_Host;
    std::string m_User;
    std::string m_Password;
    std::string m_ResponseHeader;
    bool m_HasResponseHeader = false;
    int m_Status = 0;
    unsigned m_EstimatedLength = 0;
    unsigned m_DataReceived = 0;
    int m_RetryCount = 0;
    std::atomic<bool> m_ShouldAbort{false};
    std::atomic<bool> m_ManuallyHandleRedirect{false};

    // Guards the connection and the condition, which both threads replace.
    std::mutex m_StateMutex;
    std::shared_ptr<URLConnection> m_Connection;
    // The connection whose end is being reported: it is cleared before the report, and a cancel
    // through it still waits for that report.
    std::weak_ptr<URLConnection> m_Finishing;
    std::shared_ptr<Condition> m_Condition;
};

// record, HTTP method, header dictionary or null, URL (UTF-8). The delegate is returned with the
// caller's reference, its request built and its condition made.
OrvexWWWConnectionDelegate* CreateWWWConnectionDelegate(IWWWConnectionRecord* record, const char* method,
                                                        const WWWHeaderDictionary* headers, const char* url);
// A body of a non-zero length becomes the request's body with a "Content-Length" header. Mode 1 also
// makes the delegate end the transfer at a redirect and waits until the transfer is over.
void StartWWWConnection(OrvexWWWConnectionDelegate* delegate, const void* body, unsigned length, int mode);
void WaitForWWWConnection(OrvexWWWConnectionDelegate* delegate);
bool IsWWWConnectionDone(OrvexWWWConnectionDelegate* delegate);
void AbortWWWConnection(OrvexWWWConnectionDelegate* delegate);
void DestroyWWWConnection(OrvexWWWConnectionDelegate* delegate);
