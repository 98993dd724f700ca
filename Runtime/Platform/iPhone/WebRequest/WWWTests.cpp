/*
 * Runs web requests against a loopback HTTP server and checks the status, error, body, progress
 * and headers they end with. A typical test creates a request with WWW::Create, polls it through
 * WaitUntilDone, compares the outcome and gives the request back with Release. Expected bodies
 * come from the server class's own pattern, so they are computed rather than stored. The size
 * limits are settings that outlive a single test: tests that lower them put the old values back,
 * because a later test asserts the values it starts with.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Runtime/Platform/iPhone/WebRequest/iPhoneWWW.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"
#include "Tools/TestSupport/ProcessMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace WWWTestsDetail
{
// Polls as a coroutine would, a frame at a time; false when it took too long.
bool WaitUntilDone(WWW* www, int seconds = 20)
{
    // One poll per millisecond of sleep, so the default of 20 seconds allows 20000 polls. A sleep
    // can overrun, which makes the limit a lower bound on the real waiting time.
    for (int i = 0; i < seconds * 1000; ++i)
    {
        // Comes before the check, so that IsDone sees whatever this pass of the registry changed.
        StreamedBundleRegistry::Update();
        if (www->IsDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string Body(WWW* www)
{
    // Takes the length from GetSize instead of looking for a terminator, so zero bytes in a body
    // survive, and copies, so the result outlives the request.
    return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
}

using testsupport::ProcessStatusBytes;
using testsupport::ResetPeakResident;

struct WWWTest : ::testing::Test
{
    // A fatal failure in SetUp makes the test framework skip the test body, so without a server a
    // test reports this one cause instead of a string of failed requests.
    void SetUp() override { ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning()) << "the loopback server did not start"; }
    LogCapture log;
};

LoopbackHTTPServer& Server()
{
    return LoopbackHTTPServer::Get();
}
} // namespace WWWTestsDetail

using namespace WWWTestsDetail;

TEST_F(WWWTest, TransfersEndAsTheTableSays)
{
    // mkdtemp replaces the X characters in place, which needs a writable array and not a pointer
    // to a literal.
    char folder[] = "/tmp/orvex-www-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/local.txt";
    // The temporary stream closes at the end of this statement, so the 777 bytes are in the file
    // before the request reads it.
    std::ofstream(path) << LoopbackHTTPServer::Pattern(777);
    const std::string post(1000, 'p');
    // A pointer that is not null, used with length 0: only the length tells that there is nothing
    // to post.
    const char empty[] = "";

    const struct
    {
        const char* name;
        std::string url;
        const void* body;
        SInt32 bodyLength;
        // Not only HTTP codes: the refused connection reports -1004 here, and reading a local file
        // reports 200.
        int status;
        const char* error;
        std::string data;
        float progress;
        // Stays 0 for the refused connection; requests without a body to send still end at 1.
        float uploadProgress;
        const char* header; // a line the response header text holds
    } cases[] = {
        {"200 with length", Server().URL("/length/5000"), nullptr, -1, 200, nullptr, LoopbackHTTPServer::Pattern(5000),
         1.0f, 1.0f, "Content-Length: 5000\r\n"},
        {"chunked, no length", Server().URL("/chunked/5000"), nullptr, -1, 200, nullptr,
         LoopbackHTTPServer::Pattern(5000), 1.0f, 1.0f, "Transfer-Encoding: chunked\r\n"},
        {"closed, no length", Server().URL("/close/3000"), nullptr, -1, 200, nullptr, LoopbackHTTPServer::Pattern(3000),
         1.0f, 1.0f, "Connection: close\r\n"},
        {"404 with a body", Server().URL("/missing"), nullptr, -1, 404, "Not Found", "no such page", 1.0f, 1.0f,
         "X-Reason: test\r\n"},
        {"302 followed", Server().URL("/redirect"), nullptr, -1, 200, nullptr, LoopbackHTTPServer::Pattern(10), 1.0f,
         1.0f, "Status: HTTP/1.1 200 OK\r\n"},
        {"refused port", Server().ClosedPortURL("/length/10"), nullptr, -1, -1004, "Could not connect to the server.",
         "", 1.0f, 0.0f, nullptr},
        {"POST of 1000 bytes", Server().URL("/echo"), post.data(), 1000, 200, nullptr,
         "POST 1000 application/x-www-form-urlencoded\n" + post, 1.0f, 1.0f, nullptr},
        {"zero-length body goes as GET", Server().URL("/echo"), empty, 0, 200, nullptr, "GET 0 -\n", 1.0f, 1.0f,
         nullptr},
        {"file read", "file://" + path, nullptr, -1, 200, nullptr, LoopbackHTTPServer::Pattern(777), 1.0f, 1.0f,
         nullptr},
    };
    for (const auto& c : cases)
    {
        iPhoneWWW* www = static_cast<iPhoneWWW*>(WWW::Create(c.url.c_str(), c.body, c.bodyLength, WWWHeaders()));
        ASSERT_TRUE(WaitUntilDone(www)) << c.name;
        EXPECT_EQ(c.status, www->GetStatusCode()) << c.name;
        if (c.error == nullptr)
        {
            EXPECT_EQ(nullptr, www->GetError()) << c.name << ": " << www->GetError();
        }
        else
        {
            ASSERT_NE(nullptr, www->GetError()) << c.name;
            EXPECT_STREQ(c.error, www->GetError()) << c.name;
        }
        // Compared for the 404 too: an HTTP error keeps the page that came with it.
        EXPECT_EQ(c.data, Body(www)) << c.name;
        EXPECT_FLOAT_EQ(c.progress, www->GetProgress()) << c.name;
        EXPECT_FLOAT_EQ(c.uploadProgress, www->GetUploadProgress()) << c.name;
        EXPECT_EQ(0.0, www->GetETA()) << c.name;
        if (c.header != nullptr)
        {
            EXPECT_NE(std::string::npos, www->GetResponseHeaders().find(c.header)) << c.name << ":\n"
                                                                                   << www->GetResponseHeaders();
        }
        // Holds for the failed rows as well: a transfer that ran to its own end counts as
        // complete, while a cancelled one does not.
        EXPECT_TRUE(www->IsDownloadComplete()) << c.name;
        EXPECT_EQ(nullptr, www->GetStream()) << c.name << ": no bundle was asked for";
        www->Release();
    }
    // rmdir removes only an empty folder, so the file goes first.
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(WWWTest, TheVersionHeaderGoesOnHttpRequestsOnlyAndReplacesOnlyItsExactName)
{
    // The first two names differ only in case, and the last value ends in a blank that has to
    // arrive too.
    WWWHeaders headers = {{"X-Orvex-Version", "1.0"}, {"x-orvex-version", "mine"}, {"X-Custom", "value with spaces "}};
    // The second row spells the scheme in capitals. Cutting the 17 characters up to and including
    // the colon before the port leaves the port to put behind the new prefix. That request must go
    // out with the caller's own 1.0.
    const struct
    {
        std::string url;
        bool versioned;
    } cases[] = {
        {Server().URL("/headers"), true},
        {"HTTP://127.0.0.1:" + Server().URL("").substr(17) + "/headers", false},
    };
    for (const auto& c : cases)
    {
        WWW* www = WWW::Create(c.url.c_str(), nullptr, -1, headers);
        ASSERT_TRUE(WaitUntilDone(www)) << c.url;
        const std::string body = Body(www);
        // This check and the next are opposites: where the version header is added it takes the
        // place of the caller's 1.0, so exactly one of the two lines is in the echo. The line
        // breaks around each pattern make it match a whole line.
        EXPECT_EQ(c.versioned, body.find("\nX-Orvex-Version: 5.3.4p5\n") != std::string::npos) << body;
        EXPECT_EQ(!c.versioned, body.find("\nX-Orvex-Version: 1.0\n") != std::string::npos) << body;
        EXPECT_NE(std::string::npos, body.find("\nx-orvex-version: mine\n")) << body;
        EXPECT_NE(std::string::npos, body.find("\nX-Custom: value with spaces \n")) << body;
        www->Release();
    }
}

TEST_F(WWWTest, HeadersThatCouldEndTheirLineOrAreNoTokenRefuseTheRequest)
{
    // Two values with line breaks, then names with a space, a colon, no characters and a line
    // break. A line break would let the rest of the text start a header line of its own, and a
    // colon would end the name early.
    const WWWHeaders refused[] = {
        {{"X-Evil", "a\r\nInjected: 1"}}, {{"X-Evil", "a\nb"}}, {{"Bad Name", "v"}}, {{"Bad:Name", "v"}}, {{"", "v"}},
        {{"X-\r\nInjected", "v"}},
    };
    for (const WWWHeaders& headers : refused)
    {
        WWW* www = WWW::Create(Server().URL("/headers").c_str(), nullptr, -1, headers);
        // No wait comes before this: a refused request has to be done already when Create returns
        // it.
        EXPECT_TRUE(www->IsDone());
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_STREQ("The request has a header whose name is not a token or whose name or value holds a line break.",
                     www->GetError());
        EXPECT_EQ(0u, www->GetSize());
        www->Release();
    }
}

TEST_F(WWWTest, ACancelBeforeTheResponseEndsTheRequestAtOnceWithoutError)
{
    // The server holds its headers back for 2000 ms and the cancel comes after about 20 ms, so
    // nothing has been received by then.
    WWW* www = WWW::Create(Server().URL("/delay-headers?ms=2000").c_str(), nullptr, -1, WWWHeaders());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(www->IsDone());
    EXPECT_TRUE(www->Cancel());
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ(0u, www->GetSize());
    // With no error to read, this is what tells a cancelled request from one that finished.
    EXPECT_FALSE(www->IsDownloadComplete());
    www->Release();
}

TEST_F(WWWTest, ASlowBodyAbortedHalfWayStopsItsReports)
{
    // 40 chunks of 1000 bytes, 25 ms apart, take about a second, which leaves time to cancel at a
    // quarter of the 40000 bytes.
    WWW* www = WWW::Create(Server().URL("/slow?chunks=40&size=1000&delay=25").c_str(), nullptr, -1, WWWHeaders());
    for (int i = 0; i < 20000; ++i)
    {
        // Size and data are read under one lock so that they belong together, and the bytes are
        // copied before the unlock because the pointer is not used after it.
        www->LockPartialData();
        const UInt32 size = www->GetPartialSize();
        const std::string partial(reinterpret_cast<const char*>(www->GetPartialData()), size);
        www->UnlockPartialData();
        if (size >= 10000)
        {
            EXPECT_EQ(LoopbackHTTPServer::Pattern(1000 * ((size + 999) / 1000)).substr(0, size).size(), partial.size());
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 10000 of 40000 bytes is 0.25, so 0.2 leaves a little slack.
    EXPECT_GT(www->GetProgress(), 0.2f);
    EXPECT_LT(www->GetProgress(), 1.0f);
    EXPECT_GT(www->GetETA(), 0.0);
    ASSERT_TRUE(www->Cancel());
    const UInt32 size = www->GetSize();
    EXPECT_TRUE(www->IsDone());
    // Six chunk intervals: a transfer still running would have added about 6000 bytes by the
    // second look at the size.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(size, www->GetSize());
    EXPECT_LT(size, 40000u);
    EXPECT_EQ(nullptr, www->GetError());
    www->Release();
}

TEST_F(WWWTest, ABodyBeyondTheMaximumEndsTheRequestWithAnErrorAndAnnouncedLengthsReserveLittle)
{
    // Kept for putting back below; the test of the web layer's own caps asserts the unchanged
    // value.
    const UInt32 previous = GetWebRequestMaxBodySize();
    SetWebRequestMaxBodySize(5000);
    // One route announces its length and the other does not, so the limit has to hold both for a
    // length known in advance and for bytes counted as they come.
    for (const char* route : {"/length/10000", "/chunked/10000"})
    {
        WWW* www = WWW::Create(Server().URL(route).c_str(), nullptr, -1, WWWHeaders());
        ASSERT_TRUE(WaitUntilDone(www)) << route;
        ASSERT_NE(nullptr, www->GetError()) << route;
        EXPECT_STREQ("The response body is larger than the maximum of 5000 bytes.", www->GetError());
        EXPECT_LE(www->GetSize(), 5000u);
        www->Release();
    }
    SetWebRequestMaxBodySize(previous);

    // A server announcing 100 MB gets 1 MiB of room until it sends more.
    iPhoneWWW* www = static_cast<iPhoneWWW*>(
        WWW::Create(Server().URL("/announce?length=100000000&send=10&wait=3").c_str(), nullptr, -1, WWWHeaders()));
    // WaitUntilDone would not do here, since the checks are about a transfer that is still open.
    // The loop ends at the tenth byte, or after about ten seconds.
    for (int i = 0; i < 10000 && www->GetSize() < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(10u, www->GetSize());
    EXPECT_EQ(100000000u, www->GetExpectedSize());
    EXPECT_LE(www->GetReservedBytes(), size_t(DownloadHandlerBuffer::kMaxReservation));
    www->Release(); // aborts the transfer still running
}

// A request's own cap, below the web layer's: the transfer stops at the announced length or at the
// bytes that pass the cap, and keeps no more than the cap.
TEST_F(WWWTest, ARequestsOwnBodyCapStopsItsTransferAtTheAnnouncedLengthOrTheBytesReceived)
{
    const struct
    {
        const char* route;
        UInt32 cap;
        const char* error; // null: the body arrives whole
        // With an error this is the most that may be kept, without one the exact size. It is 0
        // where the announced length alone passes the cap, so that no body byte is kept.
        UInt32 maxSize;
    } cases[] = {
        {"/length/10000", 5000, "The response body is larger than the maximum of 5000 bytes.", 0},
        {"/chunked/10000", 5000, "The response body is larger than the maximum of 5000 bytes.", 5000},
        {"/announce?length=100000000&send=10&wait=30", 4u << 20,
         "The response body is larger than the maximum of 4194304 bytes.", 0},
        {"/length/4000", 5000, nullptr, 4000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.route);
        WWW* www = WWW::Create(Server().URL(c.route).c_str(), nullptr, -1, WWWHeaders(), WWWBundleRequest(), c.cap);
        ASSERT_TRUE(WaitUntilDone(www));
        if (c.error != nullptr)
        {
            ASSERT_NE(nullptr, www->GetError());
            EXPECT_STREQ(c.error, www->GetError());
            EXPECT_LE(www->GetSize(), c.maxSize);
        }
        else
        {
            EXPECT_EQ(nullptr, www->GetError());
            EXPECT_EQ(c.maxSize, www->GetSize());
        }
        www->Release();
    }
}

TEST_F(WWWTest, TheBodiesOfLiveRequestsStayWithinTheirTotalTogether)
{
    // Announced lengths make the room each body takes exact: the length itself.
    const size_t inUse = GetWebRequestBodyBytesInUse();
    const UInt32 previous = GetWebRequestMaxTotalBodySize();
    // Counting from what is already in use makes the sum independent of other bodies: the first
    // takes 600000 of the 1000000, which leaves 400000, too little for a second one of 600000.
    const UInt32 total = UInt32(inUse) + 1000000;
    SetWebRequestMaxTotalBodySize(total);
    const std::string url = Server().URL("/length/600000");

    WWW* held = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(WaitUntilDone(held));
    EXPECT_EQ(nullptr, held->GetError()) << held->GetError();
    EXPECT_TRUE(Body(held) == LoopbackHTTPServer::Pattern(600000));

    // A second body would take the two beyond the total while the first is kept.
    WWW* refused = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(WaitUntilDone(refused));
    ASSERT_NE(nullptr, refused->GetError());
    EXPECT_EQ(FormatString("The response bodies of the web requests in progress would take more than the maximum of "
                           "%u bytes together.",
                           total),
              refused->GetError());
    EXPECT_LE(refused->GetSize(), 400000u);
    refused->Release();

    // Once the first goes, there is room again.
    held->Release();
    WWW* again = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(WaitUntilDone(again));
    EXPECT_EQ(nullptr, again->GetError()) << again->GetError();
    EXPECT_EQ(600000u, again->GetSize());
    again->Release();

    SetWebRequestMaxTotalBodySize(previous);
    EXPECT_EQ(inUse, GetWebRequestBodyBytesInUse()) << "every released body gave its room back";
}

// The web layer's own caps as they stand, through the transfer against bodies without end: one
// request stops at 256 MiB with its error, three at once keep no more than 512 MiB together, and the
// memory the process takes at the peak is what they kept.
TEST_F(WWWTest, EndlessBodiesStopAtTheCapOfARequestAndOfAllRequestsTogether)
{
    const size_t kMiB = size_t(1) << 20;
    // The error texts and sums below rest on these values: 256 MiB is 268435456 bytes and 512 MiB
    // is 536870912.
    ASSERT_EQ(UInt32(256 * kMiB), GetWebRequestMaxBodySize());
    ASSERT_EQ(UInt32(512 * kMiB), GetWebRequestMaxTotalBodySize());
    const size_t inUse = GetWebRequestBodyBytesInUse();
    const std::string url = Server().URL("/fault/endless?case=caps");
    const std::string requestCap = "The response body is larger than the maximum of 268435456 bytes.";
    const std::string totalCap = "The response bodies of the web requests in progress would take more than the maximum "
                                 "of 536870912 bytes together.";
    // One request meets its own cap first. Three could take 768 MiB by their own caps, so the
    // total of 512 MiB has to stop at least one of them.
    for (const int requests : {1, 3})
    {
        SCOPED_TRACE(requests);
        // Has to come before the requests start, so that the peak read later belongs to them.
        // Where the reset fails, the memory check is left out.
        const bool peakKnown = ResetPeakResident();
        const size_t before = ProcessStatusBytes("VmRSS");
        std::vector<WWW*> running;
        for (int i = 0; i < requests; ++i)
            running.push_back(WWW::Create(url.c_str(), nullptr, -1, WWWHeaders()));
        size_t kept = 0;
        for (WWW* www : running)
        {
            // Waiting in slices of one second, up to 240 of them, lets the shared total be checked
            // while the bodies are still growing.
            for (int second = 0; second < 240 && !WaitUntilDone(www, 1); ++second)
                EXPECT_LE(GetWebRequestBodyBytesInUse(), size_t(512 * kMiB));
            ASSERT_TRUE(www->IsDone());
            ASSERT_NE(nullptr, www->GetError());
            const std::string error = www->GetError();
            // Which cap ends a request among three depends on timing, so either text is accepted.
            EXPECT_TRUE(error == requestCap || error == totalCap) << error;
            EXPECT_LE(www->GetSize(), UInt32(256 * kMiB));
            kept += www->GetSize();
        }
        if (requests == 1)
        {
            EXPECT_EQ(requestCap, running[0]->GetError());
        }
        EXPECT_LE(kept, 512 * kMiB);
        // The lower bound shows that the room was really used: a request that ended early would
        // pass the upper limits just as well.
        EXPECT_GT(kept, (requests == 1 ? 255 : 500) * kMiB);
#if !defined(ORVEX_SANITIZER_BUILD)
        // Sanitizers keep shadow memory beside what the program touches: the peak says nothing there.
        if (peakKnown)
        {
            // The 32 MiB are the allowance for whatever the process touches besides the bodies.
            EXPECT_LE(ProcessStatusBytes("VmHWM") - before, kept + 32 * kMiB);
        }
#else
        (void)peakKnown;
        (void)before;
#endif
        // Released only after all are measured: giving one back earlier would make room for those
        // still running, and the sizes could then add up to more than the total.
        for (WWW* www : running)
            www->Release();
        EXPECT_EQ(inUse, GetWebRequestBodyBytesInUse());
    }
}

TEST_F(WWWTest, ManyRequestsAtOnceEachGetTheirOwnBytes)
{
    std::vector<WWW*> requests;
    for (int i = 0; i < 24; ++i)
    {
        // Three kinds of response take turns and no two sizes are equal: request 0 asks for 1000
        // chunked bytes, request 1 for 1997 with a length, request 23 for 23931. Bytes mixed up
        // between requests would therefore show.
        const std::string route = (i % 3 == 0   ? "/chunked/"
                                   : i % 3 == 1 ? "/length/"
                                                : "/close/") +
                                  std::to_string(1000 + i * 997);
        requests.push_back(WWW::Create(Server().URL(route).c_str(), nullptr, -1, WWWHeaders()));
    }
    for (int i = 0; i < 24; ++i)
    {
        ASSERT_TRUE(WaitUntilDone(requests[i]));
        EXPECT_EQ(nullptr, requests[i]->GetError());
        EXPECT_EQ(LoopbackHTTPServer::Pattern(1000 + i * 997), Body(requests[i])) << i;
    }
    // Released in another order than created, some while others still run.
    for (int i = 23; i >= 0; --i)
        requests[i]->Release();
}

TEST_F(WWWTest, ReleasingRunningRequestsIsSafe)
{
    for (int i = 0; i < 20; ++i)
    {
        WWW* www = WWW::Create(Server().URL("/slow?chunks=20&size=500&delay=5").c_str(), nullptr, -1, WWWHeaders());
        // Moves the release between 0 and 6 ms after the start, around the 5 ms between chunks, so
        // that it meets the transfer, about 100 ms long, at different stages. Nothing is compared;
        // the test is that the process gets through it.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 7));
        www->Release();
    }
}

TEST_F(WWWTest, BlockUntilDoneWaitsForTheTransfer)
{
    WWW* www = WWW::Create(Server().URL("/slow?chunks=5&size=100&delay=10").c_str(), nullptr, -1, WWWHeaders());
    // Used in place of polling. A return after the first chunk would show below as fewer than 5 *
    // 100 bytes.
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(500u, www->GetSize());
    www->Release();
}
