/*
 * Carries one web request from creation to its end, between engine calls on one side and
 * connection callbacks on the other. Create strips the credentials from the URL and builds the
 * request, Start hands it to a URLConnection, and the callbacks pass the response, data and errors
 * on to the record. Complete marks the request done and wakes the waiters, after any report the
 * callback makes. The connection and condition are shared between threads, so they are copied or
 * moved out under m_StateMutex and used after it is released. Destroy cancels first, then drops
 * the caller's reference.
 */
#include "Runtime/Platform/iPhone/WebConnection/OrvexWWWConnectionDelegate.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <curl/curl.h>

#include <climits>
#include <mutex>
#include <set>

namespace OrvexWWWConnectionDelegateDetail
{
// A part of a parsed URL, or empty.
std::string URLPart(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    // A missing part, such as a URL without a user, makes curl_url_get fail and leaves the result
    // empty. The text belongs to libcurl, so it is copied before it is freed; curl_free accepts
    // null.
    std::string result;
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) == CURLUE_OK && text != nullptr)
        result = text;
    curl_free(text);
    return result;
}

// Scheme and host of a URL, lower-cased; false when it does not parse.
bool SchemeAndHost(const std::string& text, std::string& scheme, std::string& host)
{
    CURLU* url = curl_url();
    if (url == nullptr)
        return false;
    // The flag lets schemes parse that this libcurl cannot transfer itself. On failure the two
    // outputs are left untouched.
    const bool parsed = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    if (parsed)
    {
        scheme = URLPart(url, CURLUPART_SCHEME);
        host = URLPart(url, CURLUPART_HOST);
        for (char& c : scheme)
            c = ToLowerASCII(c);
        for (char& c : host)
            c = ToLowerASCII(c);
    }
    curl_url_cleanup(url);
    return parsed;
}

// The request the default request provider makes: the URL, the method and every header.
std::unique_ptr<URLRequest> AllocRequestForHTTPMethod(const char* method, const std::string& url,
                                                      const WWWHeaderDictionary* headers)
{
    std::unique_ptr<URLRequest> request(new URLRequest());
    request->method = method;
    request->url = url;
    if (headers != nullptr)
    {
        for (const auto& header : *headers)
            request->headers.emplace_back(header.first, header.second);
    }
    return request;
}

// The hosts already warned about plain http: a map soak makes thousands of requests to one host.
std::mutex s_WarnedHostsLock;
std::set<std::string>* s_WarnedHosts = nullptr;

// True once for each host. With kMaxWarnedHosts names stored, a new host gets false and is not
// added, so the set stops growing at 256.
bool FirstPlainRequestTo(const std::string& host)
{
    std::lock_guard<std::mutex> lock(s_WarnedHostsLock);
    if (s_WarnedHosts == nullptr)
        s_WarnedHosts = new std::set<std::string>();
    if (s_WarnedHosts->size() >= OrvexWWWConnectionDelegate::kMaxWarnedHosts)
        return false;
    return s_WarnedHosts->insert(host).second;
}
} // namespace OrvexWWWConnectionDelegateDetail

void OrvexWWWConnectionDelegate::ForgetWarnedHosts()
{
    using namespace OrvexWWWConnectionDelegateDetail;
    std::lock_guard<std::mutex> lock(s_WarnedHostsLock);
    if (s_WarnedHosts != nullptr)
        s_WarnedHosts->clear();
}

OrvexWWWConnectionDelegate::OrvexWWWConnectionDelegate(const std::string& url, IWWWConnectionRecord* record)
    : m_Record(record)
{
    // The credentials come out first, so m_URL and the host taken from it are free of them. m_Host
    // is kept lower-cased, as AnswerChallenge compares it. A URL that does not parse leaves the
    // scheme empty and gives no warning.
    m_URL = ExtractUserPassFromURL(url, m_User, m_Password);
    std::string scheme;
    OrvexWWWConnectionDelegateDetail::SchemeAndHost(m_URL, scheme, m_Host);
    if (scheme == "http" && OrvexWWWConnectionDelegateDetail::FirstPlainRequestTo(m_Host))
        PrintConsole(
            "You are using download over http. Currently orvex adds NSAllowsArbitraryLoads to Info.plist to simplify "
            "transition, but it will be removed soon. Please consider updating to https.\n");
}

OrvexWWWConnectionDelegate::~OrvexWWWConnectionDelegate() = default;

void OrvexWWWConnectionDelegate::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The delegate must not be touched after this call.
    if (m_References.fetch_sub(1) == 1)
        delete this;
}

std::string OrvexWWWConnectionDelegate::ExtractUserPassFromURL(const std::string& text, std::string& user,
                                                               std::string& password)
{
    using OrvexWWWConnectionDelegateDetail::URLPart;
    // Cleared up front, so that the early return and a failed parse leave no old credentials in
    // the outputs.
    user.clear();
    password.clear();
    CURLU* url = curl_url();
    if (url == nullptr)
        return text;
    std::string result = text;
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        // Decoded, because the URL holds them percent-encoded: "p%40ss" becomes "p@ss".
        user = URLPart(url, CURLUPART_USER, CURLU_URLDECODE);
        password = URLPart(url, CURLUPART_PASSWORD, CURLU_URLDECODE);
        // Only a URL with credentials is rebuilt from its parts; any other comes back exactly as
        // given, since libcurl may write it differently. Setting a part to null removes it, so
        // "user:pw@" goes while host, path and query stay.
        if (!user.empty() || !password.empty())
        {
            curl_url_set(url, CURLUPART_USER, nullptr, 0);
            curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
            result = URLPart(url, CURLUPART_URL);
        }
    }
    curl_url_cleanup(url);
    return result;
}

void OrvexWWWConnectionDelegate::SetRequest(std::unique_ptr<URLRequest> request)
{
    m_Request = std::move(request);
    m_HasRequest = m_Request != nullptr;
    std::lock_guard<std::mutex> lock(m_StateMutex);
    // Each request gets a new condition, made before the start, so that a Wait at any time after
    // this has something to wait on.
    m_Condition = std::make_shared<Condition>();
}

void OrvexWWWConnectionDelegate::Start(const void* body, unsigned length, int mode)
{
    // Without a request, or after an abort, nothing starts and mode 1 does not wait.
    if (m_Request == nullptr || m_ShouldAbort)
        return;
    if (body != nullptr && length != 0)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(body);
        // The bytes are copied, so this method needs the caller's buffer only until it returns.
        m_Request->body.assign(bytes, bytes + length);
        bool replaced = false;
        // A length the caller gave, in any letter case, is overwritten so that it agrees with the
        // body and no second one is added.
        for (auto& header : m_Request->headers)
        {
            if (StrICmp(header.first.c_str(), "Content-Length") == 0)
            {
                header.second = std::to_string(length);
                replaced = true;
            }
        }
        if (!replaced)
            m_Request->headers.emplace_back("Content-Length", std::to_string(length));
    }
    // Set before the connection starts, since the transfer thread reads it at the first redirect.
    if (mode == 1)
        m_ManuallyHandleRedirect = true;
    std::shared_ptr<URLConnection> connection = URLConnection::Create(*m_Request, this);
    {
        // Stored before the start, so a cancel during the first callback already finds the
        // connection. The start itself is outside the lock, which the callbacks take too.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Connection = connection;
    }
    connection->Start();
    if (mode == 1)
        Wait();
}

void OrvexWWWConnectionDelegate::Wait()
{
    // The local copy keeps the mutex and the signal alive while this thread sleeps, as Complete
    // takes the member away. No condition means that the transfer is over or no request was set.
    std::shared_ptr<Condition> condition;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        condition = m_Condition;
    }
    if (condition == nullptr)
        return;
    std::unique_lock<std::mutex> lock(condition->mutex);
    // The test covers both a wake-up without a signal and a signal given before the wait began.
    condition->signal.wait(lock, [&] { return condition->signalled; });
}

void OrvexWWWConnectionDelegate::Complete()
{
    std::shared_ptr<Condition> condition;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_HasRequest = false;
        // Moving the condition out leaves the member null, so a second Complete, say from Abort
        // after a callback, signals nothing. The request flag is cleared first: a woken thread
        // already finds IsDone true.
        condition = std::move(m_Condition);
    }
    if (condition == nullptr)
        return;
    // The flag changes under the condition's own mutex; otherwise a waiter between its test and
    // its sleep could miss the signal.
    std::lock_guard<std::mutex> lock(condition->mutex);
    condition->signalled = true;
    condition->signal.notify_all();
}

void OrvexWWWConnectionDelegate::CancelConnection()
{
    std::shared_ptr<URLConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        // While the end is being reported m_Connection is already empty, and the weak pointer
        // still leads to the connection. Cancel is called after the lock is released: it waits for
        // a report under way, and that callback needs m_StateMutex in Complete.
        connection = m_Connection != nullptr ? m_Connection : m_Finishing.lock();
    }
    if (connection != nullptr)
        connection->Cancel();
}

void OrvexWWWConnectionDelegate::Abort()
{
    // The cancel waits for a report under way; none follows it.
    CancelConnection();
    // Keeps a later Start from doing anything. Complete then releases a thread in Wait, as the
    // cancelled connection will not report its end.
    m_ShouldAbort = true;
    Complete();
}

void OrvexWWWConnectionDelegate::Cleanup()
{
    // First of all, so that no report is running while the members below are dropped.
    CancelConnection();
    std::shared_ptr<URLConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Condition.reset();
        connection = std::move(m_Connection);
        m_Finishing.reset();
    }
    m_HasRequest = false;
    m_Request.reset();
    // The connection may hold the last reference but ours to this delegate: drop it last.
    connection.reset();
}

bool OrvexWWWConnectionDelegate::WillSendRequest(URLConnection& connection, const std::string& newURL,
                                                 const URLResponse& redirectResponse)
{
    if (m_ShouldAbort)
    {
        Complete();
        connection.Cancel();
        return false;
    }
    if (!m_ManuallyHandleRedirect)
        return true;
    // A copy, because the response passed in is const. Set replaces a Location in any letter case,
    // so the engine reads one target, the new URL.
    URLResponse response = redirectResponse;
    response.headers.Set("Location", newURL);
    HandleResponse(response);
    // Called after the response is reported, so a thread released from Wait finds the redirect
    // already with the record.
    Complete();
    connection.Cancel();
    return false;
}

void OrvexWWWConnectionDelegate::DidReceiveResponse(URLConnection&, const URLResponse& response)
{
    HandleResponse(response);
}

void OrvexWWWConnectionDelegate::HandleResponse(const URLResponse& response)
{
    if (m_ShouldAbort)
    {
        Complete();
        CancelConnection();
        return;
    }
    // A response that is not HTTP has no status code and counts as a success.
    m_Status = 200;
    if (response.isHTTP)
    {
        m_Status = response.statusCode;
        std::string text;
        text.reserve(1024);
        // The protocol text is fixed, and the fields follow in the order they arrived. They hold
        // no line ends, so each one takes exactly one line.
        text += "Status: HTTP/1.1 " + std::to_string(m_Status) + " " + LocalizedStringForStatusCode(m_Status) + "\n";
        for (const auto& header : response.headers)
            text += header.first + ": " + header.second + "\n";
        m_ResponseHeader = std::move(text);
        m_HasResponseHeader = true;
        // A redirect's length describes its own body, not the target's, so it is reported as 0,
        // like an unknown length. Lengths too big for 32 bits are capped: 5000000000 becomes
        // 4294967295.
        const bool redirect = m_Status >= 300 && m_Status <= 399;
        if (response.expectedContentLength > 0 && !redirect)
            m_EstimatedLength =
                response.expectedContentLength > UINT_MAX ? UINT_MAX : unsigned(response.expectedContentLength);
        else
            m_EstimatedLength = 0;
        m_DataReceived = 0;
        // The error is reported ahead of the response and does not end the transfer here; the body
        // of an error page can still arrive as data.
        if (m_Status >= 400)
            ReportWWWError(m_Record, m_Status, LocalizedStringForStatusCode(m_Status));
    }
    ReportWWWResponse(m_Record, m_Status, m_EstimatedLength, m_HasResponseHeader ? m_ResponseHeader.c_str() : nullptr);
}

void OrvexWWWConnectionDelegate::DidReceiveData(URLConnection& connection, const unsigned char* bytes, size_t length)
{
    if (m_ShouldAbort)
    {
        Complete();
        connection.Cancel();
        return;
    }
    // Chunks reach the record in pieces a 32-bit length can carry.
    while (length > 0)
    {
        // At most 1 GiB a piece: a chunk of 2.5 GiB is reported as 1, 1 and 0.5 GiB. The abort
        // flag is read again after each piece, so the rest is dropped once it is set.
        const unsigned piece = length > 0x40000000u ? 0x40000000u : unsigned(length);
        m_DataReceived += piece;
        ReportWWWData(m_Record, bytes, piece, m_EstimatedLength);
        bytes += piece;
        length -= piece;
        if (m_ShouldAbort)
            return;
    }
}

void OrvexWWWConnectionDelegate::DidSendBodyData(URLConnection&, long long totalWritten, long long totalExpected)
{
    ReportWWWSentData(m_Record, totalWritten, totalExpected);
}

bool OrvexWWWConnectionDelegate::AnswerChallenge(URLConnection&, const std::string& url, int, std::string& user,
                                                 std::string& password)
{
    // The server's certificate is always checked by the connection itself; no challenge here
    // accepts one it refused.
    if (m_RetryCount++ >= 1)
        return false;
    // Only the first challenge gets this far, so refused credentials are not sent again. The count
    // covers the delegate's whole life, and a challenge turned down below has used it up too.
    if (m_User.empty() || m_Password.empty())
        return false;
    // Credentials travel only over TLS, and only to the host they were given for.
    std::string scheme, host;
    // Both hosts are lower-cased, so letter case does not matter. After a redirect from one host
    // to another, the second host gets no credentials.
    if (!OrvexWWWConnectionDelegateDetail::SchemeAndHost(url, scheme, host) || scheme != "https" || host != m_Host)
        return false;
    user = m_User;
    password = m_Password;
    return true;
}

void OrvexWWWConnectionDelegate::DidFail(URLConnection&, int code, const std::string& description)
{
    // The error comes before the finish, and Complete last, so a waiter wakes only when both
    // reports are made.
    ReportWWWError(m_Record, code, description.c_str());
    ReportWWWFinished(m_Record);
    Complete();
}

void OrvexWWWConnectionDelegate::DidFinishLoading(URLConnection&)
{
    // The delegate gives up its strong reference here, while this local one keeps the connection
    // alive to the end of the method, so that m_Finishing can still be locked during the report.
    std::shared_ptr<URLConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        connection = std::move(m_Connection);
        m_Finishing = connection;
    }
    ReportWWWFinished(m_Record);
    Complete();
}

OrvexWWWConnectionDelegate* CreateWWWConnectionDelegate(IWWWConnectionRecord* record, const char* method,
                                                        const WWWHeaderDictionary* headers, const char* url)
{
    // A null URL is taken as an empty one. The request below is built from GetURL, not from the
    // argument, so the credentials do not travel in its URL.
    OrvexWWWConnectionDelegate* delegate = new OrvexWWWConnectionDelegate(url != nullptr ? url : "", record);
    delegate->SetRequest(
        OrvexWWWConnectionDelegateDetail::AllocRequestForHTTPMethod(method, delegate->GetURL(), headers));
    return delegate;
}

void StartWWWConnection(OrvexWWWConnectionDelegate* delegate, const void* body, unsigned length, int mode)
{
    delegate->Start(body, length, mode);
}

void WaitForWWWConnection(OrvexWWWConnectionDelegate* delegate)
{
    delegate->Wait();
}

bool IsWWWConnectionDone(OrvexWWWConnectionDelegate* delegate)
{
    return delegate->IsDone();
}

void AbortWWWConnection(OrvexWWWConnectionDelegate* delegate)
{
    delegate->Abort();
}

void DestroyWWWConnection(OrvexWWWConnectionDelegate* delegate)
{
    // Release comes second because it may delete the delegate. If the connection still holds a
    // reference the delegate lives on until that is released, but the caller's pointer is no
    // longer to be used.
    delegate->Cleanup();
    delegate->Release();
}
