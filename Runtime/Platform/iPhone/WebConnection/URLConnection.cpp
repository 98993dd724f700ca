#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace URLConnectionDetail
{
// Redirects followed before a transfer fails with kURLErrorHTTPTooManyRedirects.
const int kMaxRedirects = 16;
// Seconds to connect, and seconds without a byte before a transfer times out.
const long kConnectTimeoutSeconds = 60;
const long kStalledTimeoutSeconds = 60;
// Upper bound of a wait for network activity; a cancel wakes the wait at once.
const int kPollMilliseconds = 1000;
const char kShutdownText[] = "The transfer was stopped because the program is shutting down.";

std::once_flag s_CurlInit;
std::mutex s_TrustMutex;
std::string s_TrustedCertificates;
std::atomic<int> s_ActiveConnections{0};

// Seconds the exit path waits for the transfer threads once their transfers are stopped.
const double kExitWaitSeconds = 2.0;

// The shared connection queue: transfers run on worker threads that it starts as transfers wait
// for one, and keeps for later transfers. Shutdown stops every transfer and waits, for a bounded
// time, for the workers to end. The queue is never freed: a worker that outlives the bound still
// uses it.
class ConnectionQueue
{
public:
    static ConnectionQueue& Get()
    {
        static ConnectionQueue* s_Queue = [] {
            ConnectionQueue* queue = new ConnectionQueue();
            s_Existing = queue;
            // Exit stops the transfers instead of waiting for them.
            std::atexit([] { s_Existing.load()->Shutdown(kExitWaitSeconds); });
            return queue;
        }();
        return *s_Queue;
    }
    // The queue, when a transfer ever made it.
    static ConnectionQueue* GetIfCreated() { return s_Existing.load(); }

    void Submit(std::shared_ptr<URLConnection> connection, void (*run)(URLConnection&))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Quit)
        {
            // Shutting down: the transfer ends at once, and its delegate hears so.
            lock.unlock();
            connection->Interrupt();
            run(*connection);
            return;
        }
        m_Pending.push_back({std::move(connection), run});
        if (m_Waiting >= int(m_Pending.size()))
        {
            // Woken after the lock is let go, the worker does not wake only to wait for it. A
            // semaphore, not a condition variable: signalling one never waits for the threads an
            // earlier signal woke to be scheduled, so the submitting thread (often the main
            // thread) never stalls on a busy machine.
            lock.unlock();
            m_Wake.Signal();
            return;
        }
        Thread* thread = new Thread();
        thread->SetName("WWWConnection");
        m_Threads.push_back(thread);
        ++m_LiveWorkers;
        if (!thread->Run(&Worker, this))
        {
            // No thread to run it on: the transfer still runs, on the submitting thread.
            --m_LiveWorkers;
            m_Threads.pop_back();
            delete thread;
            Job job = std::move(m_Pending.back());
            m_Pending.pop_back();
            lock.unlock();
            job.run(*job.connection);
        }
    }

    bool Shutdown(double seconds)
    {
        std::deque<Job> dropped;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
            dropped.swap(m_Pending);
            for (URLConnection* connection : m_Running)
                connection->Interrupt();
            // Every waiting worker wakes and sees the queue stop (a signal left over makes a
            // later wait return at once, and the worker waits again).
            for (int i = 0; i < m_Waiting; ++i)
                m_Wake.Signal();
        }
        // Queued transfers never ran: they end here, on this thread, and tell their delegates so.
        for (Job& job : dropped)
        {
            job.connection->Interrupt();
            job.run(*job.connection);
        }
        dropped.clear();

        std::vector<Thread*> threads;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            const auto deadline =
                std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
            if (!m_Exited.wait_until(lock, deadline, [&] { return m_LiveWorkers == 0; }))
                return false; // the late workers keep their Threads; nothing waits for them
            threads.swap(m_Threads);
            m_Quit = false;
        }
        for (Thread* thread : threads)
        {
            thread->WaitForExit();
            delete thread;
        }
        return true;
    }

private:
    struct Job
    {
        std::shared_ptr<URLConnection> connection;
        void (*run)(URLConnection&);
    };

    static void* Worker(void* userData)
    {
        ConnectionQueue& queue = *static_cast<ConnectionQueue*>(userData);
        std::unique_lock<std::mutex> lock(queue.m_Mutex);
        for (;;)
        {
            while (!queue.m_Quit && queue.m_Pending.empty())
            {
                ++queue.m_Waiting;
                lock.unlock();
                queue.m_Wake.WaitForSignal();
                lock.lock();
                --queue.m_Waiting;
            }
            if (queue.m_Quit)
                break;
            Job job = std::move(queue.m_Pending.front());
            queue.m_Pending.pop_front();
            queue.m_Running.push_back(job.connection.get());
            lock.unlock();
            job.run(*job.connection);
            lock.lock();
            queue.m_Running.erase(std::find(queue.m_Running.begin(), queue.m_Running.end(), job.connection.get()));
            lock.unlock();
            // The last reference may go here, and with it the delegate's: outside the queue's lock.
            job.connection.reset();
            lock.lock();
        }
        --queue.m_LiveWorkers;
        queue.m_Exited.notify_all();
        return nullptr;
    }

    std::mutex m_Mutex;
    // Signalled once per transfer handed to a waiting worker, and once per waiting worker at
    // shutdown.
    Semaphore m_Wake;
    std::condition_variable m_Exited;
    std::deque<Job> m_Pending;
    // Transfers under way; each stays alive while listed (its worker holds it).
    std::vector<URLConnection*> m_Running;
    std::vector<Thread*> m_Threads;
    int m_Waiting = 0;
    int m_LiveWorkers = 0;
    bool m_Quit = false;
    static inline std::atomic<ConnectionQueue*> s_Existing{nullptr};
};

// Stops the transfers when the runtime goes, before the log and memory state they use do (cleanup
// runs in reverse order: this high order runs early).
void ShutdownAtRuntimeCleanup(void*)
{
    ShutdownURLConnections(kExitWaitSeconds);
}
RuntimeInitializeAndCleanup s_ShutdownRegistration(nullptr, &ShutdownAtRuntimeCleanup, 10000);

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The location resolved against the URL it came from; empty when it is not a valid URL.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    std::string resolved;
    CURLU* url = curl_url();
    if (url == nullptr)
        return resolved;
    char* text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        resolved = text;
    curl_free(text);
    curl_url_cleanup(url);
    return resolved;
}

// Scheme, host and port of a URL (the scheme's default port when none is written), lower-cased;
// empty when it does not parse.
std::string OriginOf(const std::string& text)
{
    std::string origin;
    CURLU* url = curl_url();
    if (url == nullptr)
        return origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
    {
        origin = std::string(scheme) + "://" + host + ":" + port;
        for (char& c : origin)
            c = ToLowerASCII(c);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(url);
    return origin;
}

// Request headers that carry the caller's credentials or cookies: sent to the caller's origin only.
bool IsCredentialHeader(const std::string& name)
{
    return StrICmp(name.c_str(), "Authorization") == 0 || StrICmp(name.c_str(), "Proxy-Authorization") == 0 ||
           StrICmp(name.c_str(), "Cookie") == 0 || StrICmp(name.c_str(), "Cookie2") == 0;
}

std::string SchemeOf(const std::string& url)
{
    std::string scheme;
    for (char c : url)
    {
        if (c == ':')
            return scheme;
        scheme += ToLowerASCII(c);
    }
    return std::string();
}

void ErrorForCurlCode(CURLcode code, bool isHTTP, int& error, std::string& description)
{
    switch (code)
    {
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The scheme was checked before the transfer started: for http and https this is a
            // reply that is no HTTP response at all.
            if (isHTTP)
            {
                error = kURLErrorBadServerResponse;
                description = "The server's reply is not an HTTP response.";
            }
            else
            {
                error = kURLErrorUnsupportedURL;
                description = "unsupported URL";
            }
            break;
        case CURLE_URL_MALFORMAT:
            error = kURLErrorBadURL;
            description = "bad URL";
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            error = kURLErrorCannotFindHost;
            description = "A server with the specified hostname could not be found.";
            break;
        case CURLE_COULDNT_CONNECT:
            error = kURLErrorCannotConnectToHost;
            description = "Could not connect to the server.";
            break;
        case CURLE_OPERATION_TIMEDOUT:
            error = kURLErrorTimedOut;
            description = "The request timed out.";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            error = kURLErrorServerCertificateUntrusted;
            description = "The certificate for this server is invalid.";
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
            error = kURLErrorSecureConnectionFailed;
            description = "An SSL error has occurred and a secure connection to the server cannot be made.";
            break;
        case CURLE_FILE_COULDNT_READ_FILE:
            error = kURLErrorFileDoesNotExist;
            description = "The requested URL was not found on this server.";
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            error = kURLErrorBadServerResponse;
            description = "The server returned a response that could not be read.";
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            error = kURLErrorNetworkConnectionLost;
            description = "The network connection was lost.";
            break;
        default:
            error = kURLErrorUnknown;
            description = curl_easy_strerror(code);
            break;
    }
}
} // namespace URLConnectionDetail

const char* LocalizedStringForStatusCode(int statusCode)
{
    switch (statusCode)
    {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Content";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        default: return "Unknown Status";
    }
}

void SetURLConnectionTrustedCertificates(const std::string& pemPath)
{
    std::lock_guard<std::mutex> lock(URLConnectionDetail::s_TrustMutex);
    URLConnectionDetail::s_TrustedCertificates = pemPath;
}

int GetActiveURLConnectionCount()
{
    return URLConnectionDetail::s_ActiveConnections.load();
}

// What the cancel path and the transfer share: the delivery lock (held around every delegate
// call, so that a cancel waits for a call under way) and the multi handle a cancel wakes.
struct URLConnection::Shared
{
    Mutex deliveryLock;
    std::mutex multiLock;
    CURLM* multi = nullptr;
};

class URLConnection::Delivery
{
public:
    explicit Delivery(URLConnection& connection)
        : m_Lock(connection.m_Shared->deliveryLock), m_Allowed(!connection.IsCancelled())
    {
    }
    explicit operator bool() const { return m_Allowed; }

private:
    ScopedMutexLock m_Lock;
    bool m_Allowed;
};

// One hop of a transfer: the request to one URL and what came back.
struct URLConnection::Transfer
{
    enum Outcome
    {
        kCompleted,
        kRedirect,
        kChallenge,
        kStopped,            // cancelled, or a delegate call refused
        kTooManyHeaderLines, // more than kURLMaxResponseHeaderLines
    };

    URLConnection* connection = nullptr;
    CURL* easy = nullptr;
    std::string url;
    bool isHTTP = false;
    URLResponse response;
    bool responseDelivered = false;
    Outcome outcome = kCompleted;
    std::string redirectURL;
    long long lastSent = 0;
    // Header lines of the current response so far.
    int headerLines = 0;

    bool DeliverResponse()
    {
        responseDelivered = true;
        if (!isHTTP)
        {
            curl_off_t length = -1;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            response = URLResponse();
            response.url = url;
            response.expectedContentLength = length;
        }
        Delivery delivery(*connection);
        if (!delivery)
            return false;
        connection->m_Delegate->DidReceiveResponse(*connection, response);
        return !connection->IsCancelled();
    }

    static size_t OnHeader(char* bytes, size_t size, size_t count, void* userData)
    {
        Transfer& self = *static_cast<Transfer*>(userData);
        const size_t length = size * count;
        if (self.connection->IsStopped())
            return 0;
        if (!self.isHTTP)
            return length;
        std::string line(bytes, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            self.response = URLResponse();
            self.response.url = self.url;
            self.response.isHTTP = true;
            self.headerLines = 0;
            return length;
        }
        if (!line.empty())
        {
            if (++self.headerLines > kURLMaxResponseHeaderLines)
            {
                self.outcome = kTooManyHeaderLines;
                return 0;
            }
            if ((line[0] == ' ' || line[0] == '\t') && !self.response.headers.Empty())
            {
                // A folded line continues the previous value.
                self.response.headers.AppendToLast(" " + TrimHeaderWhiteSpace(line));
                return length;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                return length;
            self.response.headers.Add(line.substr(0, colon), TrimHeaderWhiteSpace(line.substr(colon + 1)));
            return length;
        }
        // The blank line: the headers of one response are complete.
        long status = 0;
        curl_easy_getinfo(self.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 100 && status < 200)
            return length; // an interim response; the final one follows
        self.response.statusCode = int(status);
        curl_off_t expected = -1;
        curl_easy_getinfo(self.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        self.response.expectedContentLength = expected;
        const std::string* location = self.response.headers.Find("Location");
        if (URLConnectionDetail::IsRedirectStatus(int(status)) && location != nullptr)
        {
            self.outcome = kRedirect;
            self.redirectURL = URLConnectionDetail::ResolveLocation(self.url, *location);
            return 0; // the redirect's body is not needed
        }
        if (status == 401 && self.response.headers.Find("WWW-Authenticate") != nullptr)
        {
            self.outcome = kChallenge;
            return 0;
        }
        if (!self.DeliverResponse())
        {
            self.outcome = kStopped;
            return 0;
        }
        return length;
    }

    static size_t OnData(char* bytes, size_t size, size_t count, void* userData)
    {
        Transfer& self = *static_cast<Transfer*>(userData);
        const size_t length = size * count;
        if (self.outcome != kCompleted || self.connection->IsStopped())
            return CURL_WRITEFUNC_ERROR;
        if (!self.responseDelivered && !self.DeliverResponse())
        {
            self.outcome = kStopped;
            return CURL_WRITEFUNC_ERROR;
        }
        if (length == 0)
            return 0;
        Delivery delivery(*self.connection);
        if (!delivery)
        {
            self.outcome = kStopped;
            return CURL_WRITEFUNC_ERROR;
        }
        self.connection->m_Delegate->DidReceiveData(*self.connection, reinterpret_cast<const unsigned char*>(bytes),
                                                    length);
        return self.connection->IsStopped() ? CURL_WRITEFUNC_ERROR : length;
    }

    static int OnProgress(void* userData, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        Transfer& self = *static_cast<Transfer*>(userData);
        if (self.connection->IsStopped())
            return 1;
        if (uploaded > self.lastSent)
        {
            self.lastSent = uploaded;
            Delivery delivery(*self.connection);
            if (!delivery)
                return 1;
            self.connection->m_Delegate->DidSendBodyData(*self.connection, uploaded, uploadTotal);
        }
        return self.connection->IsStopped() ? 1 : 0;
    }
};

std::shared_ptr<URLConnection> URLConnection::Create(URLRequest request, IURLConnectionDelegate* delegate)
{
    return std::shared_ptr<URLConnection>(new URLConnection(std::move(request), delegate));
}

URLConnection::URLConnection(URLRequest request, IURLConnectionDelegate* delegate)
    : m_Request(std::move(request)), m_Delegate(delegate), m_Shared(new Shared())
{
    m_Delegate->RetainForConnection();
}

URLConnection::~URLConnection()
{
    m_Delegate->ReleaseFromConnection();
}

void URLConnection::Start()
{
    if (m_Started.exchange(true))
        return;
    std::call_once(URLConnectionDetail::s_CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    ++URLConnectionDetail::s_ActiveConnections;
    URLConnectionDetail::ConnectionQueue::Get().Submit(shared_from_this(), [](URLConnection& connection) {
        connection.Run();
        --URLConnectionDetail::s_ActiveConnections;
    });
}

void URLConnection::Cancel()
{
    m_Cancelled = true;
    {
        std::lock_guard<std::mutex> lock(m_Shared->multiLock);
        if (m_Shared->multi != nullptr)
            curl_multi_wakeup(m_Shared->multi);
    }
    // Waits for a delegate call under way on the transfer thread (or, on that thread, returns).
    ScopedMutexLock wait(m_Shared->deliveryLock);
}

void URLConnection::Interrupt()
{
    m_Interrupted = true;
    std::lock_guard<std::mutex> lock(m_Shared->multiLock);
    if (m_Shared->multi != nullptr)
        curl_multi_wakeup(m_Shared->multi);
}

// One request of the connection as it follows redirects and answers challenges: what it asks for
// now and how it ended. Each step says whether the request goes on with another transfer.
struct URLConnection::Attempt
{
    URLConnection& connection;
    CURL* easy;
    CURLM* multi;
    std::string trusted;
    std::string url;
    std::string method;
    // The caller's headers; those with credentials stay behind when a redirect leaves the origin.
    URLHeaderList headers;
    std::vector<unsigned char> body;
    std::string user = {};
    std::string password = {};
    bool withCredentials = false;
    int redirects = 0;
    int challenges = 0;
    int failCode = 0;
    std::string failText = {};
    bool finished = false;

    // One transfer; true when another follows (a redirect followed, a challenge answered).
    bool TransferOnce();
    // The request's header lines for the library, or null (with valid false) for a header that is
    // not valid.
    curl_slist* HeaderLines(bool& valid) const;
    void Configure(Transfer& transfer, curl_slist* headerLines) const;
    // Runs the transfer until it ends or the connection stops.
    CURLcode Perform() const;
    bool FollowRedirect(const Transfer& transfer);
    bool AnswerChallenge();
    bool Fail(int code, std::string text)
    {
        failCode = code;
        failText = std::move(text);
        return false;
    }
};

curl_slist* URLConnection::Attempt::HeaderLines(bool& valid) const
{
    using namespace URLConnectionDetail;
    curl_slist* headerList = nullptr;
    valid = true;
    for (const auto& header : headers)
    {
        if (StrICmp(header.first.c_str(), "Content-Length") == 0)
            continue;
        if (!IsValidHeaderName(header.first) || !IsValidHeaderValue(header.second))
        {
            valid = false;
            break;
        }
        std::string line = header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
        headerList = curl_slist_append(headerList, line.c_str());
    }
    headerList = curl_slist_append(headerList, "Expect:");
    if (!valid)
    {
        curl_slist_free_all(headerList);
        return nullptr;
    }
    return headerList;
}

void URLConnection::Attempt::Configure(Transfer& transfer, curl_slist* headerLines) const
{
    using namespace URLConnectionDetail;
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, redirects == 0 ? "http,https,file" : "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trusted.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStalledTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerLines);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (withCredentials)
    {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
    }
    if (method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (!body.empty() || method == "POST")
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    else if (method != "GET")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    else
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
}

CURLcode URLConnection::Attempt::Perform() const
{
    using namespace URLConnectionDetail;
    CURLcode result = CURLE_OK;
    curl_multi_add_handle(multi, easy);
    int running = 1;
    while (running > 0 && !connection.IsStopped())
    {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
    {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    if (running > 0)
        result = CURLE_ABORTED_BY_CALLBACK;
    curl_multi_remove_handle(multi, easy);
    return result;
}

bool URLConnection::Attempt::FollowRedirect(const Transfer& transfer)
{
    using namespace URLConnectionDetail;
    if (++redirects > kMaxRedirects)
        return Fail(kURLErrorHTTPTooManyRedirects, "too many HTTP redirects");
    if (transfer.redirectURL.empty())
        return Fail(kURLErrorBadServerResponse, "The server redirected to a location that is not a valid URL.");
    bool follow = false;
    {
        Delivery delivery(connection);
        if (delivery)
            follow = connection.m_Delegate->WillSendRequest(connection, transfer.redirectURL, transfer.response);
    }
    if (!follow || connection.IsStopped())
        return false;
    if (SchemeOf(url) == "https" && SchemeOf(transfer.redirectURL) != "https")
        return Fail(kURLErrorAppTransportSecurityRequiresSecureConnection,
                    "The server redirected a secure request to an address that is not secure; the redirect is not "
                    "followed.");
    if (OriginOf(transfer.redirectURL) != OriginOf(url))
        headers.erase(std::remove_if(headers.begin(), headers.end(),
                                     [](const auto& header) { return IsCredentialHeader(header.first); }),
                      headers.end());
    const int status = transfer.response.statusCode;
    if ((status == 301 || status == 302 || status == 303) && method != "GET" && method != "HEAD")
    {
        method = "GET";
        body.clear();
    }
    url = transfer.redirectURL;
    withCredentials = false;
    challenges = 0;
    return true;
}

bool URLConnection::Attempt::AnswerChallenge()
{
    bool answered = false;
    {
        Delivery delivery(connection);
        if (!delivery)
            return false;
        answered = connection.m_Delegate->AnswerChallenge(connection, url, challenges, user, password);
    }
    if (connection.IsStopped())
        return false;
    if (!answered)
        return Fail(kURLErrorUserCancelledAuthentication,
                    "The server asked for a user name and password that were not given.");
    ++challenges;
    withCredentials = true;
    return true;
}

bool URLConnection::Attempt::TransferOnce()
{
    using namespace URLConnectionDetail;
    Transfer transfer;
    transfer.connection = &connection;
    transfer.easy = easy;
    transfer.url = url;
    const std::string scheme = SchemeOf(url);
    transfer.isHTTP = scheme == "http" || scheme == "https";
    if (!transfer.isHTTP && (scheme != "file" || redirects > 0))
        return Fail(kURLErrorUnsupportedURL, "unsupported URL");

    bool headersValid = true;
    curl_slist* headerLines = HeaderLines(headersValid);
    if (!headersValid)
        return Fail(kURLErrorBadURL, "The request carries a header that is not valid.");
    Configure(transfer, headerLines);
    const CURLcode result = Perform();
    curl_slist_free_all(headerLines);

    if (connection.IsStopped() || transfer.outcome == Transfer::kStopped)
        return false;
    if (transfer.outcome == Transfer::kTooManyHeaderLines)
        return Fail(kURLErrorBadServerResponse,
                    FormatString("The server's response has more than %d header lines.", kURLMaxResponseHeaderLines));
    if (transfer.outcome == Transfer::kRedirect)
        return FollowRedirect(transfer);
    if (transfer.outcome == Transfer::kChallenge)
        return AnswerChallenge();
    if (result != CURLE_OK)
    {
        ErrorForCurlCode(result, transfer.isHTTP, failCode, failText);
        return false;
    }
    if (!transfer.responseDelivered && !transfer.DeliverResponse())
        return false;
    finished = true;
    return false;
}

void URLConnection::Run()
{
    using namespace URLConnectionDetail;
    if (IsCancelled())
        return;
    if (m_Interrupted)
    {
        Delivery delivery(*this);
        if (delivery)
            m_Delegate->DidFail(*this, kURLErrorCancelled, kShutdownText);
        return;
    }

    std::string trusted;
    {
        std::lock_guard<std::mutex> lock(s_TrustMutex);
        trusted = s_TrustedCertificates;
    }

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr)
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        Delivery delivery(*this);
        if (delivery)
            m_Delegate->DidFail(*this, kURLErrorUnknown, "The connection could not be created.");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Shared->multiLock);
        m_Shared->multi = multi;
    }

    Attempt attempt{*this, easy, multi, trusted, m_Request.url, m_Request.method, m_Request.headers, m_Request.body};
    while (attempt.TransferOnce())
    {
    }

    {
        std::lock_guard<std::mutex> lock(m_Shared->multiLock);
        m_Shared->multi = nullptr;
    }
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    Delivery delivery(*this);
    if (!delivery)
        return;
    if (attempt.finished)
        m_Delegate->DidFinishLoading(*this);
    else if (attempt.failCode != 0)
        m_Delegate->DidFail(*this, attempt.failCode, attempt.failText);
    else if (m_Interrupted)
        m_Delegate->DidFail(*this, kURLErrorCancelled, kShutdownText);
}

bool ShutdownURLConnections(double seconds)
{
    URLConnectionDetail::ConnectionQueue* queue = URLConnectionDetail::ConnectionQueue::GetIfCreated();
    return queue == nullptr || queue->Shutdown(seconds);
}

std::string URLWithoutUserInfo(const std::string& url)
{
    // "<scheme>://<user info>@<host>...": the user info ends at the last "@" before the path, the
    // query or the fragment.
    const size_t authority = url.find("://");
    if (authority == std::string::npos)
        return url;
    const size_t begin = authority + 3;
    const size_t end = url.find_first_of("/?#", begin);
    const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < begin)
        return url;
    return url.substr(0, begin) + url.substr(at + 1);
}
