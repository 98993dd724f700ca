#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
bool IsErrorKind(LogType type)
{
    return type == LogType_Error || type == LogType_Assert || type == LogType_Exception;
}
}

// Restores the process-wide log settings that a test changes.
class LogEntryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetStackTraceLogType(StackTraceLogType_ScriptOnly);
        SetLogPreprocessCallback(nullptr);
    }

    LogCapture m_Log;
};

TEST_F(LogEntryTest, ModeFlagsChooseTheHandlerTypeAndTheConsoleLevel)
{
    struct Case
    {
        UInt32 mode;
        LogType type;
        int level;
    } cases[] = {
        {0x4100, LogType_Error, 0},   {0x4400, LogType_Log, 3},        {0x204000, LogType_Assert, 1},
        {0x4200, LogType_Warning, 2}, {0x24000, LogType_Exception, 0}, {0x8011, LogType_Error, 0},
        {0x804, LogType_Error, 3},    {0x1, LogType_Error, 0},         {0x0, LogType_Log, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        m_Log.Clear();
        if (IsErrorKind(c.type))
            m_Log.ExpectError("Foo");
        LogEntryToConsole("Foo", 0, "Bar", 12, c.mode);
        ASSERT_EQ(1u, m_Log.Entries().size());
        EXPECT_EQ(c.type, m_Log.Entries()[0].type);
        EXPECT_TRUE(m_Log.Entries()[0].mainThread);
        ASSERT_EQ(1u, m_Log.ConsoleLines().size());
        EXPECT_EQ(c.level, m_Log.ConsoleLines()[0].level);
    }
}

TEST_F(LogEntryTest, ConsoleLineFormats)
{
    struct Case
    {
        StackTraceLogType stackTraces;
        UInt32 mode;
        int errorCode;
        const char* expected;
    } cases[] = {
        {StackTraceLogType_ScriptOnly, kLog, 0, "Foo\n \n(Filename: Bar Line: 12)\n\n"},
        {StackTraceLogType_ScriptOnly, kLog, 5, "Foo\n \n(Error: 5 Filename: Bar Line: 12)\n\n"},
        {StackTraceLogType_Full, kScriptingLog, 0, "Foo\n \n(Filename: Bar Line: 12)\n\n"},
        {StackTraceLogType_None, kLog, 0, "Foo\n"},
        {StackTraceLogType_None, kLog, 5, "Foo\n \n(Error: 5 Filename: Bar Line: 12)\n\n"},
        {StackTraceLogType_None, kScriptingWarning, 0, "Foo\n \n(Filename: Bar Line: 12)\n\n"},
        {StackTraceLogType_None, kScriptingLog, 0, "Foo\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stack traces " << c.stackTraces << ", mode 0x" << std::hex << c.mode);
        m_Log.Clear();
        SetStackTraceLogType(c.stackTraces);
        LogEntryToConsole("Foo", c.errorCode, "Bar", 12, c.mode);
        EXPECT_EQ(c.expected, m_Log.ConsoleText());
    }
}

TEST_F(LogEntryTest, PreprocessCallbackSuppliesStackTracesAndLocation)
{
    static int s_SeenInstanceID;
    SetLogPreprocessCallback([](const char* message, std::string& forHandlers, std::string& forConsole, int errorCode,
                                std::string& file, int& line, UInt32 mode, int instanceID) {
        forHandlers = "handler trace";
        forConsole = "console trace\n";
        file = "Script.cs";
        line = 7;
        s_SeenInstanceID = instanceID;
    });
    LogEntryToConsole("Foo", 0, "Bar", 12, kScriptingLog, 42);
    EXPECT_EQ(42, s_SeenInstanceID);
    ASSERT_EQ(1u, m_Log.Entries().size());
    EXPECT_EQ("handler trace", m_Log.Entries()[0].stackTrace);
    EXPECT_EQ("Foo\nconsole trace\n \n(Filename: Script.cs Line: 7)\n\n", m_Log.ConsoleText());

    // With stack traces off, what the callback supplied is dropped; its location stays.
    m_Log.Clear();
    SetStackTraceLogType(StackTraceLogType_None);
    LogEntryToConsole("Foo", 0, "Bar", 12, kScriptingWarning);
    EXPECT_EQ("", m_Log.Entries()[0].stackTrace);
    EXPECT_EQ("Foo\n \n(Filename: Script.cs Line: 7)\n\n", m_Log.ConsoleText());
}

TEST_F(LogEntryTest, MessagesLoggedWhileLoggingAreDropped)
{
    static int s_HandlerCalls;
    s_HandlerCalls = 0;
    auto loggingHandler = [](const char*, const char*, LogType, bool) {
        ++s_HandlerCalls;
        LogEntryToConsole("from the handler", 0, "", 0, kLog);
    };
    GetGlobalCallbacks().logHandlers.Register(loggingHandler);
    LogEntryToConsole("Foo", 0, "Bar", 12, kLog);
    GetGlobalCallbacks().logHandlers.Unregister(loggingHandler);
    EXPECT_EQ(1, s_HandlerCalls);
    ASSERT_EQ(1u, m_Log.Entries().size());
    EXPECT_EQ("Foo", m_Log.Entries()[0].message);

    // A preprocess callback that logs must not recurse either.
    m_Log.Clear();
    SetLogPreprocessCallback([](const char*, std::string&, std::string&, int, std::string&, int&, UInt32, int) {
        LogEntryToConsole("from the callback", 0, "", 0, kLog);
    });
    LogEntryToConsole("Foo", 0, "Bar", 12, kLog);
    ASSERT_EQ(1u, m_Log.Entries().size());
    EXPECT_EQ("Foo", m_Log.Entries()[0].message);

    // The log works again afterwards.
    SetLogPreprocessCallback(nullptr);
    LogEntryToConsole("Bar", 0, "Bar", 12, kLog);
    EXPECT_EQ(2u, m_Log.Entries().size());
}

TEST_F(LogEntryTest, TheReentryGuardIsPerThread)
{
    // A main-thread handler that waits for another thread's message: that message must get through.
    auto waitingHandler = [](const char*, const char*, LogType, bool mainThread) {
        if (mainThread)
            std::thread([] { LogEntryToConsole("from a worker", 0, "Bar", 3, kLog); }).join();
    };
    GetGlobalCallbacks().logHandlers.Register(waitingHandler);
    LogEntryToConsole("from main", 0, "Bar", 2, kLog);
    GetGlobalCallbacks().logHandlers.Unregister(waitingHandler);
    std::vector<LogCapture::Entry> entries = m_Log.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("from main", entries[0].message);
    EXPECT_TRUE(entries[0].mainThread);
    EXPECT_EQ("from a worker", entries[1].message);
    EXPECT_FALSE(entries[1].mainThread);
}

TEST_F(LogEntryTest, LogOncePrintsEachTextModeAndInstanceOnce)
{
    ClearLogOnceMessages();
    LogOnce("Foo", kLog, 1);
    LogOnce("Foo", kLog, 1);
    EXPECT_EQ(1u, m_Log.Entries().size());
    EXPECT_EQ("Foo\n \n(Filename:  Line: 0)\n\n", m_Log.ConsoleText());

    LogOnce("Foo", kLog, 2);              // another object
    LogOnce("Foo", kScriptingWarning, 1); // another mode
    LogOnce("Fo", kLog, 1);               // a prefix is another text
    LogOnce("Foo!", kLog, 1);
    EXPECT_EQ(5u, m_Log.Entries().size());

    ClearLogOnceMessages();
    LogOnce("Foo", kLog, 1);
    EXPECT_EQ(6u, m_Log.Entries().size());
    ClearLogOnceMessages();
}

TEST(FormatString, CutsAt10239Characters)
{
    std::string longText(20000, 'x');
    EXPECT_EQ(std::string(10239, 'x'), FormatString("%s", longText.c_str()));
    EXPECT_EQ("7 bananas", FormatString("%d %s", 7, "bananas"));
    EXPECT_EQ("", FormatString("%s", ""));
}

// Run only by CTest (orvex_test_listener_fails_unannounced_errors), which expects this program to
// fail: the shared test main fails a test for an error it did not announce, on whatever thread it
// was logged, and lets an announced one and warnings pass.
TEST(TestListener, DISABLED_FailsATestOnAnErrorItDidNotAnnounce)
{
    WarningString("A warning fails nothing.");
    {
        LogCapture log;
        log.ExpectError("An announced error.");
        ErrorString("An announced error.");
    }
    std::thread([] { ErrorString("An error on another thread."); }).join();
}

// Run only by CTest (orvex_test_listener_fails_errors_outside_tests), which expects this program to
// fail: an error logged outside every test (here in a suite's set-up, before its test starts) fails
// the program even though each test passed.
class TestListenerOutside : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ErrorString("An error before the test started."); }
};

TEST_F(TestListenerOutside, DISABLED_PassesItselfWhileItsSuiteLoggedAnError)
{
    SUCCEED();
}
