// libFuzzer target: the bytes as the header block of an HTTP response (status line, header lines,
// blank line, then body bytes), taken line by line into the response's header fields as the
// transfer takes them, handed to the web request's connection delegate, whose header text the web
// request reads back as its header dictionary; the body is decoded in the charset the
// Content-Type names. Besides the header text parser of the header fields itself. What the web
// request reads must be what the server sent: no header it did not send, each value as sent.
// Seeds: the folder fuzz_http_headers_seeds beside this file; keywords: fuzz_http_headers.dict.
// Run with
//   ./dev fuzz fuzz_http_headers 600
#include "Runtime/Core/Kernel/AsciiCase.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Platform/iPhone/WebConnection/HTTPHeaderRules.h"
#include "Runtime/Platform/iPhone/WebConnection/OrvexWWWConnectionDelegate.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Runtime/Platform/iPhone/WebRequest/WebForm.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace FuzzHTTPHeadersDetail
{
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = ToUpperASCII(c);
    return upper;
}

// Keeps what the delegate reports.
struct Record : IWWWConnectionRecord
{
    bool responded = false;
    int status = 0;
    std::string headerText;
    void OnResponse(int code, unsigned, const char* text) override
    {
        responded = true;
        status = code;
        headerText = text != nullptr ? text : "";
    }
    void OnData(const unsigned char*, unsigned, unsigned) override {}
    void OnBodyDataSent(long long, long long) override {}
    void OnError(int, const char*) override {}
    void OnFinished() override {}
};

// The status code of a status line "HTTP/<version> <three digits>[ <reason>]", or -1.
int StatusCodeOf(std::string_view line)
{
    const size_t space = line.find(' ');
    if (line.substr(0, 5) != "HTTP/" || space == std::string_view::npos || line.size() < space + 4)
        return -1;
    int code = 0;
    for (size_t i = space + 1; i < space + 4; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        code = code * 10 + (line[i] - '0');
    }
    return line.size() == space + 4 || line[space + 4] == ' ' ? code : -1;
}

// The header block as the transfer takes it: the library hands over one line at a time, up to
// and with its LF.
void TakeResponse(std::string_view input)
{
    URLResponse response;
    int status = -1;
    int lines = 0;
    size_t at = 0;
    bool complete = false;
    while (at < input.size() && !complete)
    {
        size_t end = input.find('\n', at);
        end = end == std::string_view::npos ? input.size() : end + 1;
        std::string line(input.substr(at, end - at));
        at = end;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            response = URLResponse();
            response.isHTTP = true;
            status = StatusCodeOf(line);
            lines = 0;
            continue;
        }
        if (line.empty())
        {
            // An interim response; the final one follows.
            if (status >= 100 && status < 200)
                continue;
            complete = true;
            break;
        }
        if (++lines > kURLMaxResponseHeaderLines)
            return; // the transfer fails
        if ((line[0] == ' ' || line[0] == '\t') && !response.headers.Empty())
        {
            response.headers.AppendToLast(" " + TrimHeaderWhiteSpace(line));
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        response.headers.Add(line.substr(0, colon), TrimHeaderWhiteSpace(line.substr(colon + 1)));
    }
    // The library refuses a response without a status line it can read.
    if (!complete || !response.isHTTP || status < 100)
        return;
    response.statusCode = status;

    Record record;
    auto* delegate = new OrvexWWWConnectionDelegate("https://127.0.0.1/fuzz", &record);
    {
        std::shared_ptr<URLConnection> connection = URLConnection::Create(URLRequest(), delegate);
        delegate->DidReceiveResponse(*connection, response);
    }
    delegate->Release();
    if (!record.responded || record.status != status)
        Fault("the response was not reported with its status");

    // The dictionary the web request makes of the text: the status line, and each field under
    // its upper-case name with its value as sent; nothing else.
    const std::map<std::string, std::string> read = ParseHeaderText(record.headerText);
    for (const auto& entry : read)
    {
        if (entry.first == "STATUS")
            continue;
        const std::string* sent = response.headers.Find(entry.first);
        if (sent == nullptr)
            Fault("the header \"" + entry.first + "\" was read, but not sent");
    }
    for (const HTTPHeaderFields::Field& field : response.headers)
    {
        const auto found = read.find(Upper(field.first));
        if (found == read.end())
            Fault("the header \"" + field.first + "\" was sent, but not read");
        if (found->second != field.second)
            Fault("the header \"" + field.first + "\" was sent as \"" + field.second + "\" and read as \"" +
                  found->second + "\"");
    }
    if (const std::string* type = response.headers.Find("Content-Type"))
    {
        std::u16string text;
        DecodeText(input.substr(at), CharsetFromContentType(*type), text);
    }
}

// The fields' own text form: what it parses it writes, and what it writes parses back the same.
void ParseFields(std::string_view input)
{
    HTTPHeaderFields fields;
    fields.Parse(input);
    HTTPHeaderFields again;
    again.Parse(fields.ToText());
    if (again.Size() != fields.Size())
        Fault("the header fields written parse back as another number of fields");
    for (const HTTPHeaderFields::Field& field : fields)
    {
        const std::string* value = again.Find(field.first);
        if (value == nullptr || *value != field.second)
            Fault("the header field \"" + field.first + "\" does not parse back as written");
        IsValidHeaderName(field.first);
        IsValidHeaderValue(field.second);
    }
    URLWithoutUserInfo(std::string(input.substr(0, 256)));
}
} // namespace FuzzHTTPHeadersDetail

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FuzzHTTPHeadersDetail::TakeResponse(input);
    FuzzHTTPHeadersDetail::ParseFields(input);
    return 0;
}
