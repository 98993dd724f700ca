/*
 * Runs script-facing WWW, WebForm and WebEscaper calls against a loopback HTTP server and compares
 * the results with exact text or bytes. Small helpers turn C strings into script strings and back,
 * so that expectations can be written as plain literals. A request starts in whichever Ctor
 * variant is called, is polled until done, and is then read for its error, body and headers. Forms
 * are checked twice: once as the body they build, and once as the server echoes it. The last tests
 * cover lifetime: reading too early, disposing, and collection while a transfer is running.
 */
#include "Scripts/Engine/Web/WebRequests.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace WebRequestsTests
{
// The initialiser runs before main, so the environment is registered by the time gtest starts its
// tests.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::HeaderDictionary;
using OrvexEngine::WebForm;

// Null passes through as a null script string, so one table can hold both null and empty text.
Kestro::String* Text(const char* text)
{
    return text != nullptr ? Kestro::String::New(text) : nullptr;
}

// Null becomes the visible marker "(null)", which keeps it apart from an empty string in
// comparisons and failure messages.
std::string UTF8(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : "(null)";
}

// The length is passed explicitly because bodies may contain zero bytes, at which a plain C string
// would stop.
std::string Bytes(Kestro::ArrayRef<std::uint8_t> bytes)
{
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Length()) : "(null)";
}

// Allocates by script class without choosing a constructor. The caller runs the Ctor variant it
// wants next, so a variant that raises can be tested on its own.
template<typename T>
T* New()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

// The transfer begins inside Ctor; there is no separate send call, and the caller goes on to poll.
OrvexEngine::WWW* Get(const std::string& url)
{
    OrvexEngine::WWW* request = New<OrvexEngine::WWW>();
    request->Ctor(Text(url.c_str()));
    return request;
}

WebForm* NewForm()
{
    WebForm* form = New<WebForm>();
    form->Ctor();
    return form;
}

// Polls as a script does once per frame.
bool WaitUntilDone(OrvexEngine::WWW* request)
{
    // A steady clock keeps the limit right when the system time changes. The limit turns a stalled
    // transfer into a failed test instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->get_isDone())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string URL(const char* path)
{
    return LoopbackHTTPServer::Get().URL(path);
}

class ScriptWebRequests : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so this is set up before the test body and torn
    // down after it.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};

TEST_F(ScriptWebRequests, AFormPostsItsFieldsURLEncodedWithTypeAndLength)
{
    WebForm* form = NewForm();
    form->AddTextField(Text("lat"), Text("1.5"));
    form->AddTextField(Text("msg"), Text("hi there"));
    // A space is sent as "+". The text is 20 bytes long: 7 for the first field, 1 for "&" and 12
    // for the second. The echo below reports that number as the Content-Length.
    EXPECT_EQ("lat=1.5&msg=hi+there", Bytes(form->get_body()));
    HeaderDictionary* headers = form->get_headers();
    ASSERT_EQ(1, headers->get_Count());
    EXPECT_EQ("application/x-www-form-urlencoded", UTF8(headers->get_Item(Text("Content-Type"))));

    OrvexEngine::WWW* post = New<OrvexEngine::WWW>();
    post->CtorForm(Text(URL("/echo").c_str()), form);
    // An assertion, not an expectation: reading text from an unfinished request raises, so there
    // is no point in going on.
    ASSERT_TRUE(WaitUntilDone(post));
    EXPECT_EQ(nullptr, post->get_error());
    // The server answers with what it received: method, Content-Length, Content-Type, body.
    EXPECT_EQ("POST 20 application/x-www-form-urlencoded\nlat=1.5&msg=hi+there", UTF8(post->get_text()));
    EXPECT_EQ(1.0F, post->get_uploadProgress());
    post->Dispose();

    // A null form is refused before anything is sent.
    OrvexEngine::WWW* refused = New<OrvexEngine::WWW>();
    // CatchExceptions yields the raised script exception, or null if there was none, hence the
    // null check before its type is examined.
    Kestro::Exception* raised =
        Kestro::CatchExceptions([&] { refused->CtorForm(Text(URL("/echo").c_str()), nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
}

TEST_F(ScriptWebRequests, URLEscapingRoundTripsUTF8)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // A literal "+" has to become %2b because a bare "+" decodes to a space. Hex digits are
    // written in lower case, and ".", "-", "_" and "~" pass unchanged.
    const Case cases[] = {
        {"\xC3\xA9", "%c3%a9"},
        {"hi there", "hi+there"},
        {"", ""},
        {nullptr, nullptr},
        {"a&b=c?d/e%f+g", "a%26b%3dc%3fd%2fe%25f%2bg"},
        {"line\r\nnext", "line%0d%0anext"},
        {"1.5-x_y~z", "1.5-x_y~z"},
    };
    for (const Case& c : cases)
    {
        Kestro::String* escaped = OrvexEngine::WWW::EscapeForURL(Text(c.text));
        EXPECT_EQ(c.escaped != nullptr ? c.escaped : "(null)", UTF8(escaped)) << UTF8(Text(c.text));
        // Decodes what was just produced rather than the table's text, so each row proves a real
        // round trip, null included.
        EXPECT_EQ(c.text != nullptr ? c.text : "(null)", UTF8(OrvexEngine::WWW::UnescapeForURL(escaped)));
    }
    // Upper-case digits decode too; a "%" without two digits stays.
    EXPECT_EQ("\xC3\xA9 %z %4", UTF8(OrvexEngine::WWW::UnescapeForURL(Text("%C3%A9+%z %4"))));
}

TEST_F(ScriptWebRequests, TextIsEscapedInTheGivenEncoding)
{
    // The default encoding is US-ASCII, yet the escape call without an encoding uses UTF-8, as the
    // %c3%a9 in the previous test shows. Passing this one explicitly therefore changes the result
    // for non-ASCII text.
    Kestro::Encoding* ascii = OrvexEngine::WWW::get_DefaultEncoding();
    Kestro::Encoding* utf8 = Kestro::Encoding::get_UTF8();
    EXPECT_EQ("us-ascii", UTF8(ascii->get_WebName()));
    struct Case
    {
        const char* text;
        Kestro::Encoding* encoding;
        const char* url;
        // A space is written as "_" here, so a real "_" must become =5F. "=" and "?" are escaped
        // too, as both have a meaning inside an encoded word. Hex digits are upper case, unlike in
        // the URL form.
        const char* quotedPrintable;
        // Judged on the encoded bytes, not on the text: the accented letter is clean in US-ASCII
        // because it has already become "?". A control character such as a tab makes the text
        // unclean.
        bool sevenBitClean;
    };
    const Case cases[] = {
        {"\xC3\xA9", utf8, "%c3%a9", "=C3=A9", false},
        // US-ASCII has no such letter: it is a "?", which is escaped itself.
        {"\xC3\xA9", ascii, "%3f", "=3F", true},
        {"a b", utf8, "a+b", "a_b", true},
        {"a b", ascii, "a+b", "a_b", true},
        {"k=v?_", ascii, "k%3dv%3f_", "k=3Dv=3F=5F", true},
        {"tab\there", ascii, "tab%09here", "tab=09here", false},
    };
    for (const Case& c : cases)
    {
        const std::string label = std::string(c.text) + " in " + UTF8(c.encoding->get_WebName());
        EXPECT_EQ(c.url, UTF8(OrvexEngine::WWW::EscapeForURL(Text(c.text), c.encoding))) << label;
        // The public WWW call and the underlying escaper must agree, so both are held to the same
        // column.
        EXPECT_EQ(c.url, UTF8(OrvexEngine::WebEscaper::EncodeForURL(Text(c.text), c.encoding))) << label;
        EXPECT_EQ(c.quotedPrintable, UTF8(OrvexEngine::WebEscaper::EncodeQuotedPrintable(Text(c.text), c.encoding)))
            << label;
        EXPECT_EQ(c.sevenBitClean, OrvexEngine::WebEscaper::IsSevenBitClean(Text(c.text), c.encoding)) << label;
    }
    // Without an encoding there is nothing to escape with, but empty and null text stay as they are.
    EXPECT_EQ(nullptr, OrvexEngine::WWW::EscapeForURL(Text("a b"), nullptr));
    EXPECT_EQ(nullptr, OrvexEngine::WWW::UnescapeForURL(Text("a+b"), nullptr));
    EXPECT_EQ("", UTF8(OrvexEngine::WWW::EscapeForURL(Text(""), nullptr)));
    EXPECT_EQ(nullptr, OrvexEngine::WWW::EscapeForURL(nullptr, ascii));
    // Byte E9 is one letter in Latin-1 and comes back as two bytes in UTF-8. The next line decodes
    // the same byte as US-ASCII, where it has no meaning and turns into "?".
    EXPECT_EQ("caf\xC3\xA9", UTF8(OrvexEngine::WWW::UnescapeForURL(Text("caf%e9"), Kestro::Encoding::Find("latin1"))));
    EXPECT_EQ("caf?", UTF8(OrvexEngine::WWW::UnescapeForURL(Text("caf%e9"), ascii)));
    // Unlike EscapeForURL, which answers null for a missing encoding, this call raises.
    Kestro::Exception* raised =
        Kestro::CatchExceptions([&] { OrvexEngine::WebEscaper::EncodeQuotedPrintable(Text("x"), nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
}

TEST_F(ScriptWebRequests, TextFieldsCarryTheirEncoding)
{
    WebForm* form = NewForm();
    form->AddTextField(Text("city"), Text("Z\xC3\xBCrich"));
    form->AddTextField(Text("note"), Text("Z\xC3\xBCrich"), Kestro::Encoding::Find("iso-8859-1"));
    form->AddTextField(Text("plain"), Text("Z\xC3\xBCrich"), OrvexEngine::WWW::get_DefaultEncoding());
    form->AddTextField(Text("none"), nullptr, Kestro::Encoding::get_UTF8());
    // Part types are kept in the order the fields were added, one for each field, whether or not
    // the form ends up as multipart.
    EXPECT_EQ("text/plain; charset=\"utf-8\"", UTF8(form->m_PartTypes.GetAt(0)));
    EXPECT_EQ("text/plain; charset=\"iso-8859-1\"", UTF8(form->m_PartTypes.GetAt(1)));
    EXPECT_EQ("text/plain; charset=\"us-ascii\"", UTF8(form->m_PartTypes.GetAt(2)));
    // The same letter gives %c3%bc in UTF-8, %fc in Latin-1 and %3f, an escaped "?", in US-ASCII.
    // A null value is posted as an empty one.
    EXPECT_EQ("city=Z%c3%bcrich&note=Z%fcrich&plain=Z%3frich&none=", Bytes(form->get_body()));
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { form->AddTextField(Text("x"), Text("y"), nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    // Still the four earlier parts: a refused field must leave no half-added entry behind.
    EXPECT_EQ(4, form->m_PartNames.Count());
}

TEST_F(ScriptWebRequests, FormsDrawTheirOwnBoundariesAndPostFilePartsAsMultipart)
{
    WebForm* first = NewForm();
    WebForm* second = NewForm();
    // The boundary exists as soon as Ctor has run, before a part is added. Being letters and
    // digits, it can stand in a header without escaping.
    const std::string boundary = Bytes(first->m_Boundary);
    ASSERT_EQ(40u, boundary.size());
    EXPECT_NE(boundary, Bytes(second->m_Boundary));
    for (char c : boundary + Bytes(second->m_Boundary))
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;

    // The file parts added below turn the whole form into multipart, so this text travels as raw
    // UTF-8 and not percent-escaped.
    first->AddTextField(Text("note"), Text("\xC3\xA9t\xC3\xA9"));
    // Three awkward bytes: a zero ends a C string, a lone carriage return could be taken for a
    // line end, and FF is not valid UTF-8. They must arrive unchanged.
    Kestro::ArrayRef<std::uint8_t> data = Kestro::ArrayRef<std::uint8_t>::New(3);
    data.SetAt(0, 0);
    data.SetAt(1, '\r');
    data.SetAt(2, 0xFF);
    // Names that are not plain printable ASCII, or that would end their quoted parameter, go as
    // encoded words.
    first->AddBinaryData(Text("tile\"\r\nX-Evil: 1"), data, nullptr, nullptr);
    first->AddBinaryData(Text("photo"), data, Text("caf\xC3\xA9.png"), Text("image/png"));
    // clang-format off
    const std::string expected =
        "--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
        "Content-Disposition: form-data; name=\"note\"\r\n\r\n\xC3\xA9t\xC3\xA9\r\n"
        "--" + boundary + "\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: form-data; name=\"=?utf-8?Q?tile=22=0D=0AX-Evil:_1?=\"; filename=\"file.dat\"\r\n\r\n" +
        std::string("\0\r\xFF", 3) + "\r\n"
        "--" + boundary + "\r\nContent-Type: image/png\r\n"
        "Content-Disposition: form-data; name=\"photo\"; filename=\"=?utf-8?Q?caf=C3=A9.png?=\"\r\n\r\n" +
        std::string("\0\r\xFF", 3) + "\r\n--" + boundary + "--\r\n";
    // clang-format on
    EXPECT_EQ(expected, Bytes(first->get_body()));
    // Line breaks in a content type would end its line in the part's head. Names are encoded in
    // such a case, but a type is refused.
    Kestro::Exception* raised = Kestro::CatchExceptions(
        [&] { first->AddBinaryData(Text("x"), data, nullptr, Text("image/png\r\n\r\nforged")); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
    const std::string type = "multipart/form-data; boundary=\"" + boundary + "\"";
    EXPECT_EQ(type, UTF8(first->get_headers()->get_Item(Text("Content-Type"))));

    OrvexEngine::WWW* post = New<OrvexEngine::WWW>();
    post->CtorForm(Text(URL("/echo").c_str()), first);
    ASSERT_TRUE(WaitUntilDone(post));
    // Compared as bytes, since decoding FF as text would alter it. The expected body was built
    // before the refused part, so a match also shows that the refusal added nothing.
    EXPECT_EQ("POST " + std::to_string(expected.size()) + " " + type + "\n" + expected, Bytes(post->get_bytes()));
}

TEST_F(ScriptWebRequests, ResponsesReadAsErrorBytesTextAndHeaders)
{
    struct Case
    {
        const char* path;
        const char* error;
        const char* text;
        const char* status;
        // The log message expected when the response names a charset the reader does not know, or
        // null where none is expected.
        const char* unsupported;
    };
    // The /charset rows read the same kind of body, "caf" and the byte E9, under different charset
    // names. In the last row %27 is a single quote and %3B a semicolon, so the query adds a second
    // parameter after the charset.
    const Case cases[] = {
        {"/length/12", nullptr, "012345678901", "HTTP/1.1 200 OK", nullptr},
        // HTTP errors are no exceptions: the reason text, and the body that came with it.
        {"/missing", "Not Found", "no such page", "HTTP/1.1 404 Not Found", nullptr},
        {"/charset", nullptr, "caf\xC3\xA9", "HTTP/1.1 200 OK", nullptr},
        // A charset nobody knows is logged and read as UTF-8 (the byte E9 alone is not UTF-8).
        {"/charset?name=klingon", nullptr, "caf\xEF\xBF\xBD", "HTTP/1.1 200 OK", "Unsupported encoding: 'klingon'"},
        {"/charset?name=US-ASCII", nullptr, "caf?", "HTTP/1.1 200 OK", nullptr},
        // The quoted name ends at the ";" of the next parameter: charset='latin1'; format='x'.
        {"/charset?name=latin1%27%3B+format%3D%27x", nullptr, "caf\xC3\xA9", "HTTP/1.1 200 OK", nullptr},
    };
    for (const Case& c : cases)
    {
        // Captured afresh for each row, and before the request is made, so that a message logged
        // while its text is read is included.
        LogCapture log;
        OrvexEngine::WWW* request = Get(URL(c.path));
        ASSERT_TRUE(WaitUntilDone(request)) << c.path;
        EXPECT_EQ(c.error != nullptr ? c.error : "(null)", UTF8(request->get_error())) << c.path;
        EXPECT_EQ(c.text, UTF8(request->get_text())) << c.path;
        EXPECT_EQ(URL(c.path), UTF8(request->get_url()));
        EXPECT_EQ(1.0F, request->get_progress()) << c.path;
        // Response header names are stored in upper case, and the status line is kept under STATUS
        // as though it were a header.
        HeaderDictionary* headers = request->get_responseHeaders();
        EXPECT_EQ(c.status, UTF8(headers->get_Item(Text("STATUS")))) << c.path;
        EXPECT_TRUE(headers->ContainsKey(Text("CONTENT-LENGTH"))) << c.path;
        bool logged = false;
        for (const LogCapture::Entry& entry : log.Entries())
            logged = logged || (c.unsupported != nullptr && entry.message == c.unsupported);
        EXPECT_EQ(c.unsupported != nullptr, logged) << c.path;
        request->Dispose();
    }
}

TEST_F(ScriptWebRequests, AGetWithItsOwnBodyCapEndsWithAnErrorPastItAndRefusesACapBelowOne)
{
    OrvexEngine::WWW* capped = New<OrvexEngine::WWW>();
    // A chunked response does not announce its total size, so the cap has to take effect while
    // data arrives. 10000 bytes against 5000 ends in an error on the request, not in an exception.
    capped->CtorMaxBodySize(Text(URL("/chunked/10000").c_str()), 5000);
    ASSERT_TRUE(WaitUntilDone(capped));
    EXPECT_EQ("The response body is larger than the maximum of 5000 bytes.", UTF8(capped->get_error()));
    capped->Dispose();

    OrvexEngine::WWW* within = New<OrvexEngine::WWW>();
    // The cap is inclusive: a body of exactly 12 bytes passes a cap of 12.
    within->CtorMaxBodySize(Text(URL("/length/12").c_str()), 12);
    ASSERT_TRUE(WaitUntilDone(within));
    EXPECT_EQ("012345678901", UTF8(within->get_text()));
    within->Dispose();

    // Zero does not mean "no limit"; the constructor raises.
    OrvexEngine::WWW* refused = New<OrvexEngine::WWW>();
    Kestro::Exception* raised =
        Kestro::CatchExceptions([&] { refused->CtorMaxBodySize(Text(URL("/length/12").c_str()), 0); });
    EXPECT_NE(nullptr, raised);
}

TEST_F(ScriptWebRequests, HeaderPairsAndHeaderTextFollowTheirRules)
{
    // An odd last element is left out; a repeated name keeps its last value.
    Kestro::ArrayRef<Kestro::String*> pairs = Kestro::ArrayRef<Kestro::String*>::New(5);
    // Names and values alternate, so these five elements make two pairs for the same name and one
    // name without a value.
    const char* const texts[] = {"X-Tile", "1", "X-Tile", "2", "X-Odd"};
    for (int i = 0; i < 5; ++i)
        pairs.SetAt(i, Text(texts[i]));
    OrvexEngine::WWW* request = New<OrvexEngine::WWW>();
    request->InitWWW(Text(URL("/headers").c_str()), nullptr, pairs);
    ASSERT_TRUE(WaitUntilDone(request));
    // The server sends back the request headers as lines. Searching with a line break on both
    // sides matches a whole header, not part of a longer one.
    const std::string sent = UTF8(request->get_text());
    EXPECT_NE(std::string::npos, sent.find("\nX-Tile: 2\n")) << sent;
    EXPECT_EQ(std::string::npos, sent.find("X-Odd")) << sent;
    EXPECT_EQ(std::string::npos, sent.find("X-Tile: 1")) << sent;
    // A header that could start a line of its own refuses the request, whichever way it came.
    HeaderDictionary* injecting = HeaderDictionary::New();
    injecting->set_Item(Text("X-Evil"), Text("a\r\nInjected: 1"));
    OrvexEngine::WWW* refused = New<OrvexEngine::WWW>();
    refused->CtorPostHeaders(Text(URL("/headers").c_str()), nullptr, injecting);
    // Done without polling, because nothing was sent. The refusal is reported through get_error
    // and does not raise, in contrast to a null form.
    EXPECT_TRUE(refused->get_isDone());
    EXPECT_EQ("The request has a header whose name is not a token or whose name or value holds a line break.",
              UTF8(refused->get_error()));
    EXPECT_EQ(0, refused->get_bytes().Length());

    // The text mixes all three line endings. Five lines give three entries: the first line goes
    // under STATUS, the one without a colon is dropped, and the two spellings of X-A merge into
    // one with the last value.
    HeaderDictionary* parsed = OrvexEngine::WWW::ParseHeaderText(
        Text("HTTP/1.1 200 OK\r\ncontent-type: text/plain\nno separator\nX-A: 1\rx-a: 2"));
    ASSERT_EQ(3, parsed->get_Count());
    EXPECT_EQ("HTTP/1.1 200 OK", UTF8(parsed->get_Item(Text("STATUS"))));
    EXPECT_EQ("text/plain", UTF8(parsed->get_Item(Text("CONTENT-TYPE"))));
    EXPECT_EQ("2", UTF8(parsed->get_Item(Text("X-A"))));
    Kestro::Exception* raised = Kestro::CatchExceptions([] { OrvexEngine::WWW::ParseHeaderText(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentNullException*>()));
    // Lookup is case-sensitive. It is the parser that folds names to upper case, so callers must
    // ask for them that way.
    raised = Kestro::CatchExceptions([&] { parsed->get_Item(Text("x-a")); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::KeyNotFoundException*>()));

    // Flattening keeps the dictionary's order.
    HeaderDictionary* headers = HeaderDictionary::New();
    headers->set_Item(Text("B"), Text("1"));
    headers->set_Item(Text("A"), Text("2"));
    // Setting a name again replaces its value but keeps its first place, hence B3A2 and not A2B3.
    headers->set_Item(Text("B"), Text("3"));
    Kestro::ArrayRef<Kestro::String*> flat = OrvexEngine::WWW::FlattenHeaders(headers);
    ASSERT_EQ(4, flat.Length());
    EXPECT_EQ("B3A2", UTF8(flat.GetAt(0)) + UTF8(flat.GetAt(1)) + UTF8(flat.GetAt(2)) + UTF8(flat.GetAt(3)));
    EXPECT_FALSE(OrvexEngine::WWW::FlattenHeaders(nullptr));
}

TEST_F(ScriptWebRequests, UnfinishedAndDisposedRequestsRaise)
{
    // The delayed headers keep the request unfinished while the checks below run.
    OrvexEngine::WWW* request = Get(URL("/delay-headers?ms=3000"));
    EXPECT_FALSE(request->get_isDone());
    EXPECT_EQ(0, request->get_bytes().Length());
    // The unary plus turns each lambda into a function pointer; without it the two would have
    // different types and could not share one list.
    for (auto read :
         {+[](OrvexEngine::WWW* r) { r->get_text(); }, +[](OrvexEngine::WWW* r) { r->get_responseHeaders(); }})
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { read(request); });
        ASSERT_NE(nullptr, raised);
        EXPECT_EQ(kOrvexExceptionErrorCode, raised->GetHResult());
    }
    // Disposing cancels the transfer; a second Dispose is silent, anything else raises.
    const int live = WWW::GetLiveRequestCount();
    request->Dispose();
    // The count falls within Dispose itself, with no queue to run first.
    EXPECT_EQ(live - 1, WWW::GetLiveRequestCount());
    request->Dispose();
    // isDone, bytes and error could be read from the unfinished request above, but after disposal
    // they raise as well.
    for (auto read : {+[](OrvexEngine::WWW* r) { r->get_isDone(); }, +[](OrvexEngine::WWW* r) { r->get_bytes(); },
                      +[](OrvexEngine::WWW* r) { r->get_error(); }, +[](OrvexEngine::WWW* r) { r->get_text(); }})
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { read(request); });
        ASSERT_NE(nullptr, raised);
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
        EXPECT_EQ("WWW class has already been disposed.", raised->GetMessageUTF8());
    }
}

// A request whose script object nobody holds is finalised while its transfer still runs: the
// finaliser hands the release to the main thread, which ends the transfer there.
TEST_F(ScriptWebRequests, RequestsCollectedInFlightAreReleasedOnTheMainThread)
{
    // Counts are compared with this starting value, so requests left by other tests do not matter.
    const int before = WWW::GetLiveRequestCount();
    constexpr int kCount = 8;
    // A separate thread makes the requests so that its stack, with any leftover pointers to them,
    // is gone after the join and cannot keep them alive.
    std::thread maker([] {
        // The runtime has to know a thread before that thread makes script objects.
        ScopedScriptingThreadAttach attach;
        for (int i = 0; i < kCount; ++i)
            Get(URL("/slow?chunks=100&size=10&delay=100"));
    });
    maker.join();
    // Exact, because releases wait in the main thread's queue and that has not been run since the
    // requests were made.
    EXPECT_EQ(before + kCount, WWW::GetLiveRequestCount());
    // The collector is conservative: a stray word may keep one or two alive.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (WWW::GetLiveRequestCount() > before + 2 && std::chrono::steady_clock::now() < deadline)
    {
        // The order matters: collect, give the finaliser time to queue its releases, then run them
        // on this thread. Without the last step the count would not fall.
        Kestro::GCCollect();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RunMainThreadCalls(*GetMainThreadCallQueue());
    }
    EXPECT_LE(WWW::GetLiveRequestCount(), before + 2);
}
} // namespace WebRequestsTests
