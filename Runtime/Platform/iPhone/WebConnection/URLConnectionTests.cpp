#include "Runtime/Platform/iPhone/WebConnection/OrvexWWWConnectionDelegate.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace URLConnectionTestsDetail
{
// Keeps every report of one transfer: events in order, the body and the header text.
struct TransferRecord : IWWWConnectionRecord
{
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::string body;
    std::string headerText;
    // When set, errors are written straight to the standard output as well (the exit helpers,
    // whose reports come while the process ends).
    bool echoErrors = false;

    void OnResponse(int status, unsigned expected, const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        headerText = text != nullptr ? text : "";
        events.push_back("response " + std::to_string(status) + " " + std::to_string(expected));
    }
    void OnData(const unsigned char* bytes, unsigned length, unsigned) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
        if (events.empty() || events.back() != "data")
            events.push_back("data");
    }
    void OnBodyDataSent(long long, long long) override {}
    void OnError(int code, const char* message) override
    {
        const std::string event = "error " + std::to_string(code) + " " + (message != nullptr ? message : "");
        if (echoErrors)
        {
            const std::string line = event + "\n";
            ssize_t ignored = write(1, line.data(), line.size());
            (void)ignored;
        }
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    void OnFinished() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("finished");
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::string Body() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return body;
    }
    size_t BodySize() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return body.size();
    }
};

void Transfer(TransferRecord& record, const std::string& url, const WWWHeaderDictionary* headers = nullptr)
{
    OrvexWWWConnectionDelegate* delegate = CreateWWWConnectionDelegate(&record, "GET", headers, url.c_str());
    StartWWWConnection(delegate, nullptr, 0, 0);
    WaitForWWWConnection(delegate);
    DestroyWWWConnection(delegate);
}

LoopbackHTTPServer& Loopback()
{
    return LoopbackHTTPServer::Get();
}

struct URLConnectionTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE(Loopback().IsRunning()) << "the loopback server did not start"; }
    LogCapture log;
};

// The transfers the exit helpers leave running, reachable until the very end (the lists are never
// destroyed), so that the leak check at exit keeps quiet about them.
std::vector<TransferRecord*>& s_ExitRecords = *new std::vector<TransferRecord*>();
std::vector<OrvexWWWConnectionDelegate*>& s_ExitDelegates = *new std::vector<OrvexWWWConnectionDelegate*>();
} // namespace URLConnectionTestsDetail

using URLConnectionTestsDetail::Loopback;
using URLConnectionTestsDetail::s_ExitDelegates;
using URLConnectionTestsDetail::s_ExitRecords;
using URLConnectionTestsDetail::Transfer;
using URLConnectionTestsDetail::TransferRecord;
using URLConnectionTestsDetail::URLConnectionTest;

TEST(URLWithoutUserInfo, TakesOutUserAndPasswordAndNothingElse)
{
    const struct
    {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://user:secret@example.org:8443/a?b=c#d", "https://example.org:8443/a?b=c#d"},
        {"http://user@example.org", "http://example.org"},
        {"http://us%40er:p@ss@example.org/x", "http://example.org/x"},
        {"http://example.org/mail@box?to=a@b#c@d", "http://example.org/mail@box?to=a@b#c@d"},
        {"http://example.org?who=me@there", "http://example.org?who=me@there"},
        {"file:///tmp/a@b", "file:///tmp/a@b"},
        {"not a url @ all", "not a url @ all"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, URLWithoutUserInfo(c.url)) << c.url;
}

TEST_F(URLConnectionTest, RedirectsCarryCredentialsWithinTheOriginOnlyAndNeverLeaveTLS)
{
    const ScopedTrustedCertificates trusted(Loopback().CertificatePath());
    const WWWHeaderDictionary headers = {
        {"Authorization", "Bearer token"},
        {"Cookie", "session=1"},
        {"Proxy-Authorization", "Basic cHJveHk="},
        {"X-Plain", "kept"},
    };
    const struct
    {
        const char* name;
        std::string url;
        bool followed;
        bool credentials;
    } cases[] = {
        {"same origin", Loopback().URL("/redirect-to?url=/headers"), true, true},
        {"another port", Loopback().URL("/redirect-to?url=" + Loopback().OtherOriginURL("/headers")), true, false},
        {"plain http up to https",
         Loopback().URL("/redirect-to?url=" + Loopback().SecureURL("/headers") + "&status=307"), true, false},
        {"https down to plain http", Loopback().SecureURL("/redirect-to?url=" + Loopback().URL("/headers")), false,
         false},
        {"https down to plain http at the same port",
         Loopback().SecureURL("/redirect-to?url=http://127.0.0.1:" + Loopback().SecureURL("").substr(18) + "/headers"),
         false, false},
        {"another origin and back",
         Loopback().URL("/redirect-to?url=" + Loopback().OtherOriginURL("/redirect-to?url=") +
                        Loopback().URL("/headers")),
         true, false},
    };
    for (const auto& c : cases)
    {
        TransferRecord record;
        Transfer(record, c.url, &headers);
        if (!c.followed)
        {
            EXPECT_EQ((std::vector<std::string>{"error -1022 The server redirected a secure request to an address "
                                                "that is not secure; the redirect is not followed.",
                                                "finished"}),
                      record.Events())
                << c.name;
            continue;
        }
        const std::string body = record.Body();
        EXPECT_EQ((std::vector<std::string>{"response 200 " + std::to_string(body.size()), "data", "finished"}),
                  record.Events())
            << c.name;
        EXPECT_NE(std::string::npos, body.find("\nX-Plain: kept\n")) << c.name << ":\n" << body;
        for (const char* header :
             {"\nAuthorization: Bearer token\n", "\nCookie: session=1\n", "\nProxy-Authorization: Basic cHJveHk=\n"})
            EXPECT_EQ(c.credentials, body.find(header) != std::string::npos) << c.name << ": " << header << "\n"
                                                                             << body;
    }
}

TEST_F(URLConnectionTest, HostileRepliesEndInErrorsThatSayWhatHappened)
{
    const std::string kLost = "error -1005 The network connection was lost.";
    const struct
    {
        const char* route;
        std::vector<std::string> events; // the first and the last ones
    } cases[] = {
        {"/garbage", {"error -1011 The server's reply is not an HTTP response.", "finished"}},
        {"/header-flood?count=10000",
         {"error -1011 The server's response has more than 1000 header lines.", "finished"}},
        {"/header-flood?count=10000&same=1",
         {"error -1011 The server's response has more than 1000 header lines.", "finished"}},
        {"/header-flood?count=990", {"response 200 5", "finished"}},
        {"/reset?length=100000&send=1000", {"response 200 100000", kLost, "finished"}},
    };
    for (const auto& c : cases)
    {
        TransferRecord record;
        Transfer(record, Loopback().URL(c.route));
        std::vector<std::string> events = record.Events();
        if (events.size() > c.events.size())
            events.erase(events.begin() + 1, events.end() - (c.events.size() - 1)); // the data in between
        EXPECT_EQ(c.events, events) << c.route;
    }

    // Below the limit every field arrives, in order, a repeated name joined into its first field.
    TransferRecord many;
    Transfer(many, Loopback().URL("/header-flood?count=990"));
    EXPECT_NE(std::string::npos, many.headerText.find("\nX-Flood-0: 0\nX-Flood-1: 1\n"));
    EXPECT_NE(std::string::npos, many.headerText.find("\nX-Flood-989: 989\n"));
    TransferRecord repeated;
    Transfer(repeated, Loopback().URL("/header-flood?count=900&same=1"));
    EXPECT_NE(std::string::npos, repeated.headerText.find("\nX-Flood: 0, 1, 2, 3, "));
    EXPECT_NE(std::string::npos, repeated.headerText.find(", 898, 899\n"));
}

// Run by the exit test in a process of its own: starts transfers that never end on their own (a
// body dripping a byte a second, headers that never come, more transfers than threads waiting)
// and ends the process while they run, by returning (runtime cleanup) or by exiting at once.
TEST(URLConnectionExit, DISABLED_EndWithTransfersRunning)
{
    const char* drip = std::getenv("ORVEX_EXIT_DRIP_URL");
    const char* stall = std::getenv("ORVEX_EXIT_STALL_URL");
    ASSERT_TRUE(drip != nullptr && stall != nullptr);
    for (int i = 0; i < 6; ++i)
    {
        TransferRecord* record = new TransferRecord();
        record->echoErrors = true;
        s_ExitRecords.push_back(record);
        s_ExitDelegates.push_back(CreateWWWConnectionDelegate(record, "GET", nullptr, i % 2 == 0 ? drip : stall));
        StartWWWConnection(s_ExitDelegates.back(), nullptr, 0, 0);
    }
    // Under way: the first drip has arrived.
    for (int i = 0; i < 30000 && s_ExitRecords[0]->BodySize() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(s_ExitRecords[0]->BodySize(), 0u);
    std::fflush(nullptr);
    if (std::getenv("ORVEX_EXIT_AT_ONCE") != nullptr)
        std::exit(0);
}

TEST_F(URLConnectionTest, TheProcessEndsWhileTransfersStallAndTheyFailAsStopped)
{
    for (const bool atOnce : {false, true})
    {
        std::vector<std::string> variables = {"ORVEX_EXIT_DRIP_URL=" + Loopback().URL("/drip?interval=1000"),
                                              "ORVEX_EXIT_STALL_URL=" + Loopback().URL("/delay-headers?ms=600000")};
        if (atOnce)
            variables.push_back("ORVEX_EXIT_AT_ONCE=1");
        ChildTestProcess child("URLConnectionExit.DISABLED_EndWithTransfersRunning", variables);
        ASSERT_TRUE(child.Started());
        // Far beyond the bounded wait of the exit: only a hang takes this long.
        ASSERT_TRUE(child.Wait(60)) << "the process did not end:\n" << child.Output();
        EXPECT_EQ(0, child.ExitStatus()) << child.Output();
        const std::string output = child.Output();
        size_t stopped = 0;
        for (size_t at = 0; (at = output.find("error -999 The transfer was stopped because the program is shutting "
                                              "down.\n",
                                              at)) != std::string::npos;
             ++at)
            ++stopped;
        EXPECT_EQ(6u, stopped) << (atOnce ? "exit" : "runtime cleanup") << ":\n" << output;
    }
}
