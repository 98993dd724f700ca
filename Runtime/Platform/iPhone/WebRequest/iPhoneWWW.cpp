#include "Runtime/Platform/iPhone/WebRequest/iPhoneWWW.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"
#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"

#include <algorithm>
#include <vector>

namespace iPhoneWWWDetail
{
bool IsRedirectBodyStatus(int code)
{
    return code >= 300 && code <= 307 && code != 304 && code != 306;
}

// Seconds left at the rate observed since the start; 0 when nothing is left to come.
double EstimateDownloadSecondsLeft(UInt32 held, UInt32 announced, double startTime)
{
    double elapsed = GetRealtimeSeconds() - startTime;
    if (!(elapsed >= 0.1))
        elapsed = 0.1;
    const double remaining = announced > held ? double(announced - held) : 0.0;
    if (remaining == 0.0 || held == 0)
        return 0.0;
    return remaining / (double(held) / elapsed);
}
} // namespace iPhoneWWWDetail

WebConnectionIOS::~WebConnectionIOS()
{
    if (m_Delegate != nullptr)
        DestroyWWWConnection(m_Delegate);
}

int WebConnectionIOS::Start(const char* url, int mode, int verb, const char* customVerb, const WWWHeaders* headers,
                            UploadHandler* upload, DownloadHandler* download, WebRequestStatusLink* status,
                            int blockingMode)
{
    if (m_Aborted)
        return kStartRefused;
    const char* verbText = "unknown";
    switch (verb)
    {
        case kWebVerbGET: verbText = "GET"; break;
        case kWebVerbPOST: verbText = "POST"; break;
        case kWebVerbPUT: verbText = "PUT"; break;
        case kWebVerbHEAD: verbText = "HEAD"; break;
        case kWebVerbCustom: verbText = customVerb != nullptr ? customVerb : ""; break;
        default: break;
    }
    m_Upload = upload;
    m_Download = download;
    m_Status = status;
    m_CompletionArmed = mode == -1 && download != nullptr;
    m_Delegate = CreateWWWConnectionDelegate(this, verbText, headers, url);

    std::vector<UInt8> body;
    if (upload != nullptr)
    {
        const UInt32 remaining = upload->GetRemaining();
        body.resize(remaining);
        UInt32 read = 0;
        while (read < remaining)
        {
            const SInt32 count = upload->Read(body.data() + read, 1, remaining - read);
            if (count < 0)
                return kStartRefused;
            if (count == 0)
                break;
            read += UInt32(count);
        }
        body.resize(read);
    }
    StartWWWConnection(m_Delegate, body.empty() ? nullptr : body.data(), unsigned(body.size()), blockingMode);
    return 0;
}

bool WebConnectionIOS::Abort()
{
    if (m_Delegate == nullptr)
        return false;
    AbortWWWConnection(m_Delegate);
    m_Aborted = true;
    return true;
}

void WebConnectionIOS::AbortConnection()
{
    if (m_Delegate != nullptr)
        AbortWWWConnection(m_Delegate);
}

void WebConnectionIOS::Wait()
{
    if (m_Delegate != nullptr)
        WaitForWWWConnection(m_Delegate);
}

bool WebConnectionIOS::IsDone()
{
    return m_Delegate == nullptr || IsWWWConnectionDone(m_Delegate);
}

void WebConnectionIOS::Refuse(const std::string& error)
{
    ScopedMutexLock lock(m_Lock);
    m_ErrorText = error;
    m_Aborted = true;
}

std::string WebConnectionIOS::GetErrorText()
{
    ScopedMutexLock lock(m_Lock);
    return m_ErrorText;
}

void WebConnectionIOS::RefuseBody(const std::string& reason)
{
    m_ErrorText = reason;
    m_Aborted = true;
    // From inside the report: the connection stops, and no report follows this one.
    AbortWWWConnection(m_Delegate);
}

void WebConnectionIOS::OnResponse(int status, unsigned expectedLength, const char* headerText)
{
    ScopedMutexLock lock(m_Lock);
    if (m_Status != nullptr)
    {
        m_Status->status->SetStatusCode(status);
        if (headerText != nullptr)
            m_Status->headers->Parse(headerText);
    }
    if (expectedLength != 0 && m_Download != nullptr)
    {
        // The request's own cap: a body announced beyond it is never received.
        const UInt32 maxBodySize = std::min(m_Download->GetMaxBodySize(), GetWebRequestMaxBodySize());
        if (expectedLength > maxBodySize && !iPhoneWWWDetail::IsRedirectBodyStatus(status))
            RefuseBody(FormatString("The response body is larger than the maximum of %u bytes.", maxBodySize));
        else
            m_Download->ReceiveContentLength(expectedLength);
    }
}

void WebConnectionIOS::OnError(int code, const char* message)
{
    ScopedMutexLock lock(m_Lock);
    if (m_Status != nullptr)
        m_Status->status->SetStatusCode(code);
    if (message != nullptr)
        m_ErrorText = message;
}

void WebConnectionIOS::OnData(const unsigned char* bytes, unsigned length, unsigned expectedLength)
{
    if (m_Aborted)
        return;
    ScopedMutexLock lock(m_Lock);
    const int code = m_Status != nullptr ? m_Status->status->GetStatusCode() : -1;
    if (iPhoneWWWDetail::IsRedirectBodyStatus(code) || m_Download == nullptr)
        return;
    m_Download->ReceiveContentLength(expectedLength);
    if (m_Download->ReceiveData(bytes, length) < length)
        RefuseBody(m_Download->GetRefusalText());
}

void WebConnectionIOS::OnBodyDataSent(long long totalWritten, long long)
{
    if (m_Upload != nullptr && totalWritten >= 0)
        m_Upload->OnBytesSent(UInt64(totalWritten));
}

void WebConnectionIOS::OnFinished()
{
    ScopedMutexLock lock(m_Lock);
    if (m_CompletionArmed && m_Download != nullptr)
    {
        m_CompletionArmed = false;
        m_Download->CompleteContent();
    }
    m_Download = nullptr;
}

void iPhoneWWWUploadHandler::OnBytesSent(UInt64 count)
{
    const UInt32 length = GetLength();
    m_Owner->m_UploadProgress = length == 0 ? 1.0 : double(float(count) / float(length));
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(UInt32 length)
{
    if (length == 0)
        length = m_Owner->GetStreamExpectedSize();
    DownloadHandlerBuffer::ReceiveContentLength(length);
}

UInt32 iPhoneWWWDownloadBuffer::ReceiveData(const void* bytes, UInt32 length)
{
    m_Owner->m_ResponseStarted = true;
    const UInt32 accepted = DownloadHandlerBuffer::ReceiveData(bytes, length);
    if (accepted < length)
        return accepted;
    m_Owner->m_ETA = iPhoneWWWDetail::EstimateDownloadSecondsLeft(GetSize(), GetExpectedSize(), m_Owner->m_StartTime);
    if (FeedsStream())
        m_Owner->FeedStream(false);
    return accepted;
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    if (FeedsStream())
        m_Owner->FeedStream(true);
    DownloadHandlerBuffer::CompleteContent();
}

bool iPhoneWWWDownloadBuffer::FeedsStream() const
{
    // The body of an error status is the server's page, kept as the body: were it a bundle, it
    // would load (and be cached) behind a request that reports the error, and the bundle stay
    // loaded with nobody to unload it.
    return m_Owner->GetStatusCode() < 400;
}

iPhoneWWW::iPhoneWWW(const char* url, const void* postData, SInt32 postLength, const WWWHeaders& headers,
                     const WWWBundleRequest& bundle, UInt32 maxBodySize)
    : WWW(bundle)
{
    m_StatusLink.status = &m_StatusHelper;
    m_StatusLink.headers = &m_ResponseHeaderMap;
    m_StartTime = GetRealtimeSeconds();
    if (postData != nullptr && postLength > 0)
        m_Upload = ORVEX_NEW(iPhoneWWWUploadHandler, kMemWebRequest)(this, postData, UInt32(postLength));
    m_URL = url;
    m_Download = ORVEX_NEW(iPhoneWWWDownloadBuffer, kMemWebRequest)(this, maxBodySize);

    // A header that could end its line early or is no token would let a caller's text be read as
    // more of the request: such a request is refused before anything is sent.
    for (const auto& header : headers)
    {
        if (!IsValidHeaderName(header.first) || !IsValidHeaderValue(header.second))
        {
            m_Connection.Refuse(
                "The request has a header whose name is not a token or whose name or value holds a line break.");
            return;
        }
    }
    WWWHeaders copy = headers;
    m_Connection.Start(m_URL.c_str(), -1, m_Upload != nullptr ? kWebVerbPOST : kWebVerbGET, "", &copy, m_Upload,
                       m_Download, &m_StatusLink, 0);
}

iPhoneWWW::~iPhoneWWW()
{
    // After this no report runs, so the handlers can go.
    m_Connection.AbortConnection();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
}

const char* iPhoneWWW::GetError()
{
    m_ErrorForReader = m_Connection.GetErrorText();
    if (!m_ErrorForReader.empty())
        return m_ErrorForReader.c_str();
    // A bundle that failed to load is an error too, not a finished download without a bundle.
    return WWW::GetError();
}

std::string iPhoneWWW::GetResponseHeaders()
{
    ScopedMutexLock lock(m_Connection.GetLock());
    return m_ResponseHeaderMap.ToText();
}

void iPhoneWWW::BlockUntilDone()
{
    m_Connection.Wait();
    StreamedBundleDownload* stream = GetStream();
    if (stream != nullptr && IsDownloadComplete())
        stream->WaitUntilDone();
}

bool iPhoneWWW::IsDownloadingDone()
{
    if (m_Connection.IsAborted())
        return true;
    return m_Connection.IsDone() && m_Download->IsComplete();
}
