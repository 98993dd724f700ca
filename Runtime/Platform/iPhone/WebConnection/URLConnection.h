#pragma once
// The platform URL connection: one transfer of a request over libcurl (http, https, file), run on a
// worker thread of the shared connection queue, reporting to its delegate in order on that thread.
//
// - TLS always verifies the peer and the host name against the system's CA store.
// - Redirects (301, 302, 303, 307, 308 with a Location) are offered to the delegate, which follows
//   them or ends the transfer; the body of a followed redirect is never delivered. A redirect from
//   https to anything else is not followed (the transfer fails), and the credential and cookie
//   headers the caller set are not sent on once a redirect leaves the origin (scheme, host, port).
// - A response of more than kURLMaxResponseHeaderLines header lines fails the transfer.
// - A 401 with a WWW-Authenticate header is a challenge: the delegate answers it with a user and
//   password (sent as Basic, on that hop only) or declines, which fails the transfer.
// - Cancel is final: once it returns no delegate call runs or will run, also when it is called
//   from inside a delegate call.
// - At runtime cleanup and at process exit every transfer still queued or running is stopped (its
//   delegate fails it with kURLErrorCancelled) and the wait for the transfer threads is bounded.
//   auto connection = URLConnection::Create(request, delegate);
//   connection->Start();    // later, on another thread: delegate calls
//   connection->Cancel();

#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> URLHeaderList;

struct URLRequest
{
    std::string method = "GET";
    std::string url;
    // Sent in this order; "Content-Length" is taken from the body instead.
    URLHeaderList headers;
    std::vector<unsigned char> body;
};

struct URLResponse
{
    std::string url;
    // HTTP responses only: http and https. A file read is a plain response (status 200, no headers).
    bool isHTTP = false;
    int statusCode = 200;
    // -1 when the length is not known.
    long long expectedContentLength = -1;
    // In the order the server sent them; a name sent twice holds both values ("<first>, <second>").
    HTTPHeaderFields headers;
};

class URLConnection;

class IURLConnectionDelegate
{
public:
    virtual ~IURLConnectionDelegate() = default;
    // A redirect to newURL. True follows it; false ends the transfer without further calls.
    virtual bool WillSendRequest(URLConnection& connection, const std::string& newURL,
                                 const URLResponse& redirectResponse) = 0;
    virtual void DidReceiveResponse(URLConnection& connection, const URLResponse& response) = 0;
    virtual void DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length) = 0;
    virtual void DidSendBodyData(URLConnection& connection, long long totalWritten, long long totalExpected) = 0;
    // An authentication challenge of the server at url. True with a user and password retries the
    // hop with them; false fails the transfer with kURLErrorUserCancelledAuthentication.
    virtual bool AnswerChallenge(URLConnection& connection, const std::string& url, int previousFailureCount,
                                 std::string& user, std::string& password) = 0;
    virtual void DidFail(URLConnection& connection, int code, const std::string& description) = 0;
    virtual void DidFinishLoading(URLConnection& connection) = 0;
    // A connection keeps its delegate from its creation to its destruction.
    virtual void RetainForConnection() {}
    virtual void ReleaseFromConnection() {}
};

// Error codes of failed transfers, as the platform numbers them.
enum URLErrorCode
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorFileDoesNotExist = -1100,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
};

// The reason phrase of an HTTP status code ("Not Found"); "Unknown Status" for codes without one.
const char* LocalizedStringForStatusCode(int statusCode);

// More header lines than this in one response fail the transfer with kURLErrorBadServerResponse.
const int kURLMaxResponseHeaderLines = 1000;

class URLConnection : public std::enable_shared_from_this<URLConnection>
{
public:
    // The connection keeps the delegate (RetainForConnection) until it is destroyed.
    static std::shared_ptr<URLConnection> Create(URLRequest request, IURLConnectionDelegate* delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Queues the transfer; a second call does nothing.
    void Start();
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(); }
    // Stops the transfer without waiting for a delegate call under way; the delegate is told with
    // DidFail(kURLErrorCancelled) unless Cancel came first. For shutdown.
    void Interrupt();

    const URLRequest& GetRequest() const { return m_Request; }

private:
    struct Transfer;
    struct Attempt;
    URLConnection(URLRequest request, IURLConnectionDelegate* delegate);
    void Run();
    bool IsStopped() const { return m_Cancelled.load() || m_Interrupted.load(); }
    // Holds the delivery lock for one delegate call; false when cancelled (nothing may be called).
    class Delivery;

    URLRequest m_Request;
    IURLConnectionDelegate* m_Delegate;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_Cancelled{false};
    std::atomic<bool> m_Interrupted{false};
    struct Shared;
    std::unique_ptr<Shared> m_Shared;
};

// Replaces the trusted certificate authorities by the ones in a PEM file (empty: the system's CA
// store again). Verification itself always stays on; tests trust a certificate they made.
void SetURLConnectionTrustedCertificates(const std::string& pemPath);

// Trusts the authorities of a PEM file for as long as it lives, then the system's store again: a
// test that fails half way still leaves the default for the tests after it.
class ScopedTrustedCertificates
{
public:
    explicit ScopedTrustedCertificates(const std::string& pemPath) { SetURLConnectionTrustedCertificates(pemPath); }
    ~ScopedTrustedCertificates() { SetURLConnectionTrustedCertificates(""); }
    ScopedTrustedCertificates(const ScopedTrustedCertificates&) = delete;
    ScopedTrustedCertificates& operator=(const ScopedTrustedCertificates&) = delete;
};

// Connections still queued or running (tests wait for their transfers to wind down).
int GetActiveURLConnectionCount();

// Stops every queued and running transfer (Interrupt) and waits at most `seconds` for the transfer
// threads to end; true when they all did. Transfers started afterwards run as before. Runtime
// cleanup and process exit call it; a thread that does not end in time is left behind, never
// waited for.
bool ShutdownURLConnections(double seconds);

// The URL without the user name and password of its authority ("https://u:p@host/x" gives
// "https://host/x"); everything else stays. For every message that shows a URL.
std::string URLWithoutUserInfo(const std::string& url);
