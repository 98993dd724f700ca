#include "Runtime/Platform/iPhone/WebConnection/OrvexWWWConnectionDelegate.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace OrvexWWWConnectionDelegateTestsDetail
{
// Keeps every report, as one line each, in order.
struct RecordingRecord : IWWWConnectionRecord
{
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::string headerText;
    bool hadHeaderText = false;
    std::string body;
    long long sent = 0;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    void OnResponse(int status, unsigned expected, const char* text) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hadHeaderText = text != nullptr;
            headerText = text != nullptr ? text : "";
        }
        Add("response " + std::to_string(status) + " " + std::to_string(expected));
    }
    void OnData(const unsigned char* bytes, unsigned length, unsigned) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
        if (events.empty() || events.back() != "data")
            events.push_back("data");
    }
    void OnBodyDataSent(long long written, long long) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent = written;
    }
    void OnError(int code, const char* message) override
    {
        Add("error " + std::to_string(code) + " " + (message ? message : ""));
    }
    void OnFinished() override { Add("finished"); }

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
};

// Runs one transfer to its end and destroys its connection.
void Transfer(RecordingRecord& record, const std::string& url, const char* method = "GET", const std::string& body = "",
              int mode = 0)
{
    OrvexWWWConnectionDelegate* delegate = CreateWWWConnectionDelegate(&record, method, nullptr, url.c_str());
    StartWWWConnection(delegate, body.empty() ? nullptr : body.data(), unsigned(body.size()), mode);
    WaitForWWWConnection(delegate);
    EXPECT_TRUE(IsWWWConnectionDone(delegate));
    DestroyWWWConnection(delegate);
}

struct ConnectionTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning()) << "the loopback server did not start"; }
    LogCapture log;
};
} // namespace OrvexWWWConnectionDelegateTestsDetail

using namespace OrvexWWWConnectionDelegateTestsDetail;

TEST(OrvexWWWConnectionDelegate, CredentialsLeaveTheURLAndEverythingElseStays)
{
    const struct
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    } cases[] = {
        {"https://user:pw@example.org:8443/path/a?x=1&y=2#frag", "https://example.org:8443/path/a?x=1&y=2#frag", "user",
         "pw"},
        {"https://us%40er:p%3Aw@example.org/?q", "https://example.org/?q", "us@er", "p:w"},
        {"http://example.org/plain?a=b", "http://example.org/plain?a=b", "", ""},
        {"https://onlyuser@example.org/x", "https://example.org/x", "onlyuser", ""},
        {"file:///tmp/some%20file", "file:///tmp/some%20file", "", ""},
    };
    for (const auto& c : cases)
    {
        std::string user, password;
        EXPECT_EQ(c.stripped, OrvexWWWConnectionDelegate::ExtractUserPassFromURL(c.url, user, password)) << c.url;
        EXPECT_EQ(c.user, user) << c.url;
        EXPECT_EQ(c.password, password) << c.url;
    }
}

TEST_F(ConnectionTest, AnErrorStatusIsReportedBeforeItsResponseAndItsBodyStillArrives)
{
    OrvexWWWConnectionDelegate::ForgetWarnedHosts();
    RecordingRecord record;
    Transfer(record, LoopbackHTTPServer::Get().URL("/missing"));
    EXPECT_EQ((std::vector<std::string>{"error 404 Not Found", "response 404 12", "data", "finished"}),
              record.Events());
    EXPECT_EQ("no such page", record.Body());
    EXPECT_EQ(0u, record.headerText.find("Status: HTTP/1.1 404 Not Found\n"));
    EXPECT_NE(std::string::npos, record.headerText.find("X-Reason: test\n"));
    EXPECT_EQ("You are using download over http. Currently orvex adds NSAllowsArbitraryLoads to Info.plist to simplify "
              "transition, but it "
              "will be removed soon. Please consider updating to https.\n",
              log.ConsoleText());
}

TEST_F(ConnectionTest, PlainHttpWarnsOncePerHost)
{
    const std::string warning = "You are using download over http. Currently orvex adds NSAllowsArbitraryLoads to "
                                "Info.plist to simplify transition, but it will be removed soon. Please consider "
                                "updating to https.\n";
    OrvexWWWConnectionDelegate::ForgetWarnedHosts();
    const std::string url = LoopbackHTTPServer::Get().URL("/length/3");
    const std::string otherHost = "http://localhost" + url.substr(url.find(':', 5));
    for (const std::string& each : {url, url, otherHost, url, otherHost})
    {
        RecordingRecord record;
        Transfer(record, each);
    }
    EXPECT_EQ(warning + warning, log.ConsoleText());
}

TEST_F(ConnectionTest, ARedirectIsFollowedOrEndsTheTransferWhenHandledManually)
{
    RecordingRecord followed;
    Transfer(followed, LoopbackHTTPServer::Get().URL("/redirect"));
    EXPECT_EQ((std::vector<std::string>{"response 200 10", "data", "finished"}), followed.Events());
    EXPECT_EQ(LoopbackHTTPServer::Pattern(10), followed.Body());

    RecordingRecord manual;
    Transfer(manual, LoopbackHTTPServer::Get().URL("/redirect"), "GET", "", 1);
    EXPECT_EQ((std::vector<std::string>{"response 302 0"}), manual.Events());
    EXPECT_NE(std::string::npos,
              manual.headerText.find("Location: " + LoopbackHTTPServer::Get().URL("/length/10") + "\n"));
    EXPECT_EQ("", manual.Body());
}

TEST_F(ConnectionTest, TransportFailuresReachTheRecordAsErrorThenFinished)
{
    char folder[] = "/tmp/orvex-connection-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/file.bin";
    std::ofstream(path) << "file contents";

    const struct
    {
        std::string url;
        std::vector<std::string> events;
        std::string body;
    } cases[] = {
        {LoopbackHTTPServer::Get().ClosedPortURL("/length/10"),
         {"error -1004 Could not connect to the server.", "finished"},
         ""},
        {"file://" + path, {"response 200 0", "data", "finished"}, "file contents"},
        {"file://" + path + ".missing",
         {"error -1100 The requested URL was not found on this server.", "finished"},
         ""},
        {"ftp://127.0.0.1/x", {"error -1002 unsupported URL", "finished"}, ""},
        {LoopbackHTTPServer::Get().SecureURL("/length/10"),
         {"error -1202 The certificate for this server is invalid.", "finished"},
         ""},
    };
    for (const auto& c : cases)
    {
        RecordingRecord record;
        Transfer(record, c.url);
        EXPECT_EQ(c.events, record.Events()) << c.url;
        EXPECT_EQ(c.body, record.Body()) << c.url;
        if (c.url.compare(0, 5, "file:") == 0 && !c.body.empty())
        {
            EXPECT_FALSE(record.hadHeaderText) << "a file read is not an HTTP response";
        }
    }
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(ConnectionTest, CredentialsAnswerOneChallengeOverTLSOnly)
{
    SetURLConnectionTrustedCertificates(LoopbackHTTPServer::Get().CertificatePath());
    const std::string secure = LoopbackHTTPServer::Get().SecureURL("/basic?a=1&b=2");
    const std::string withCredentials = "https://user:secret@" + secure.substr(8);
    const std::string wrongPassword = "https://user:wrong@" + secure.substr(8);
    const std::string plain = LoopbackHTTPServer::Get().URL("/basic?a=1");
    const std::string plainWithCredentials = "http://user:secret@" + plain.substr(7);

    RecordingRecord answered;
    Transfer(answered, withCredentials);
    EXPECT_EQ((std::vector<std::string>{"response 200 15", "data", "finished"}), answered.Events());
    EXPECT_EQ("welcome a=1&b=2", answered.Body()) << "the query stays in the URL";

    const char* kCancelled = "error -1012 The server asked for a user name and password that were not given.";
    for (const std::string& url : {wrongPassword, plainWithCredentials, secure})
    {
        RecordingRecord refused;
        Transfer(refused, url);
        EXPECT_EQ((std::vector<std::string>{kCancelled, "finished"}), refused.Events()) << url;
        EXPECT_EQ(std::string::npos, log.ConsoleText().find("secret")) << "credentials are never logged";
    }
    SetURLConnectionTrustedCertificates("");
}

TEST_F(ConnectionTest, AnAbortStopsTheReportsAtOnce)
{
    RecordingRecord record;
    OrvexWWWConnectionDelegate* delegate = CreateWWWConnectionDelegate(
        &record, "GET", nullptr, LoopbackHTTPServer::Get().URL("/slow?chunks=100&size=100&delay=20").c_str());
    StartWWWConnection(delegate, nullptr, 0, 0);
    for (int i = 0; i < 10000 && record.Body().size() < 300; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(record.Body().size(), 300u);
    AbortWWWConnection(delegate);
    EXPECT_TRUE(IsWWWConnectionDone(delegate));
    const size_t received = record.Body().size();
    const std::vector<std::string> events = record.Events();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(received, record.Body().size());
    EXPECT_EQ(events, record.Events());
    WaitForWWWConnection(delegate); // over: returns at once
    DestroyWWWConnection(delegate);
}

// A record whose report of the end takes its time, so that an abort or a destruction can come
// while it runs.
struct SlowFinishRecord : RecordingRecord
{
    std::atomic<bool> finishing{false};
    std::atomic<bool> finished{false};
    void OnFinished() override
    {
        finishing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    }
};

TEST_F(ConnectionTest, AnAbortOrDestructionWaitsForTheReportOfTheEndUnderWay)
{
    // The record may go away once either returns: a report still running would use it after that.
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroy" : "abort");
        SlowFinishRecord record;
        OrvexWWWConnectionDelegate* delegate =
            CreateWWWConnectionDelegate(&record, "GET", nullptr, LoopbackHTTPServer::Get().URL("/length/3").c_str());
        StartWWWConnection(delegate, nullptr, 0, 0);
        for (int i = 0; i < 10000 && !record.finishing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(record.finishing);
        if (destroy)
        {
            DestroyWWWConnection(delegate);
            EXPECT_TRUE(record.finished);
        }
        else
        {
            AbortWWWConnection(delegate);
            EXPECT_TRUE(record.finished);
            DestroyWWWConnection(delegate);
        }
    }
}

TEST_F(ConnectionTest, ABodyIsPostedWithItsLengthAndItsProgressReported)
{
    RecordingRecord record;
    const std::string body(1000, 'b');
    Transfer(record, LoopbackHTTPServer::Get().URL("/echo"), "POST", body);
    // Like the platform, a body without a type goes as form data.
    EXPECT_EQ("POST 1000 application/x-www-form-urlencoded\n" + body, record.Body());
    EXPECT_EQ(1000, record.sent);
}
