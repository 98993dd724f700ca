/*
 * Follows a script's log call from Debug and Logger through the filter and the handler to the
 * engine log. The fixture installs a preprocess callback that stores mode, object and source of
 * central-log entries in s_Seen, while LogCapture collects messages and types, so a test can
 * compare both views. Script exceptions reach the capture but not s_Seen, which is why the two
 * counts can differ. Logger settings, the preprocess callback and the Application handlers outlive
 * a test, so the fixture or the test itself has to put back what it changes.
 */
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Scripts/Engine/Core/Logging.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/Engine/Core/OrvexEngineDebugBindings.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LoggingTests
{
using OrvexEngine::Debug;
using OrvexEngine::Logger;
using OrvexEngine::LogType;

// What the log's preprocess step sees of each entry: mode, object, source.
struct Seen
{
    UInt32 mode;
    int instanceID;
    std::string file;
    int line;
};
// Shared by RecordEntry and the tests. SetUp empties it, and the filter test empties it again
// before each case so that entries of one case do not count for the next.
std::vector<Seen> s_Seen;

// The callback receives no user data, so its findings go out through s_Seen. It leaves the strings
// and the line it gets by reference untouched, so recording an entry does not alter it.
void RecordEntry(const char*, std::string&, std::string&, int, std::string& file, int& line, UInt32 mode,
                 int instanceID)
{
    s_Seen.push_back(Seen{mode, instanceID, file, line});
}

Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}

class ScriptLogging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Seen.clear();
        SetLogPreprocessCallback(&RecordEntry);
    }
    void TearDown() override
    {
        // The process-wide logger goes back to its defaults.
        Logger* logger = DefaultLogger();
        logger->set_logEnabled(true);
        logger->set_filterLogType(LogType::Log);
        SetLogPreprocessCallback(&ScriptingLogPreprocess);
    }
    static Logger* DefaultLogger() { return reinterpret_cast<Logger*>(Debug::get_logger()); }

    // Constructed with the fixture object, so before SetUp, and destroyed after TearDown, which
    // still needs it to fetch the default logger.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};

TEST_F(ScriptLogging, LogTypesMapToModeFlags)
{
    // 0 to 4 are the LogType values in order. 5 and -1 lie outside them and get the same flags as
    // 1, so an unknown number counts as an assert.
    const std::pair<int, UInt32> cases[] = {{0, 0x4100},  {1, 0x204000}, {2, 0x4200},   {3, 0x4400},
                                            {4, 0x24000}, {5, 0x204000}, {-1, 0x204000}};
    for (const auto& [logType, mode] : cases)
        EXPECT_EQ(mode, ScriptLogTypeToMode(logType)) << logType;
}

TEST_F(ScriptLogging, EachDebugCallIsOneEntryOfItsKind)
{
    LogCapture log;
    // The errors this test causes on purpose are announced before the calls that log them; the
    // warning and the plain logs are not.
    log.ExpectError("Tile server unreachable");
    log.ExpectError("ArgumentException: zoom 23 is beyond the map's levels");
    Object* marker = Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault);
    auto* context = static_cast<OrvexEngine::Object*>(GetScriptingWrapper(marker));

    Debug::Log(Text("Tiles loaded"));
    Debug::LogWarningWithContext(Text("Slow download"), context);
    Debug::LogError(Text("Tile server unreachable"));
    Debug::LogException(
        Kestro::Exception::New(Kestro::ClassOf<Kestro::ArgumentException*>(), "zoom 23 is beyond the map's levels"));
    // A null message is logged as the text "Null", and the boxed integer below as its digits.
    Debug::Log(nullptr);
    std::int32_t count = 12;
    Debug::Log(Kestro::Box(Kestro::ClassOf<std::int32_t>(), &count));

    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(6u, entries.size());
    const std::pair<const char*, ::LogType> expected[] = {
        {"Tiles loaded", LogType_Log},
        {"Slow download", LogType_Warning},
        {"Tile server unreachable", LogType_Error},
        {"ArgumentException: zoom 23 is beyond the map's levels", LogType_Exception},
        {"Null", LogType_Log},
        {"12", LogType_Log},
    };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, entries[i].message) << i;
        EXPECT_EQ(expected[i].second, entries[i].type) << i;
    }
    // The entries that go through the central log carry the script mode, the context and the
    // bindings' source; the exception goes through the script-exception logger.
    ASSERT_EQ(5u, s_Seen.size());
    // The exception is entry 3 of the capture and absent here, so the two lists agree in index for
    // 0 to 2 and then shift by one: "Null" is entries[4] but s_Seen[3].
    EXPECT_EQ(0x4400u, s_Seen[0].mode);
    EXPECT_EQ(0, s_Seen[0].instanceID);
    EXPECT_EQ("artifacts/generated/common/runtime/OrvexEngineDebugBindings.gen", s_Seen[0].file);
    EXPECT_EQ(37, s_Seen[0].line);
    EXPECT_EQ(0x4200u, s_Seen[1].mode);
    EXPECT_EQ(marker->GetInstanceID(), s_Seen[1].instanceID);
    EXPECT_EQ(0x4100u, s_Seen[2].mode);
    DestroySingleObject(marker);
}

TEST_F(ScriptLogging, TheFilterDropsLessSevereTypesButNeverExceptions)
{
    Logger* logger = DefaultLogger();
    auto* exception = Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "no fix");
    const LogType types[] = {LogType::Error, LogType::Assert, LogType::Warning, LogType::Log, LogType::Exception};
    struct Case
    {
        LogType filter;
        bool enabled;
        std::vector<int> logged; // the types that reach the log
        bool exceptionLogged;
    };
    // A type passes when its number is not above the filter's, and Exception (4) passes whatever
    // the filter: with Warning (2), the types 0, 1, 2 and 4 get through and Log (3) is dropped.
    // Disabling the logger stops exceptions too.
    const Case cases[] = {
        {LogType::Log, true, {0, 1, 2, 3, 4}, true},
        {LogType::Warning, true, {0, 1, 2, 4}, true},
        {LogType::Error, true, {0, 4}, true},
        {LogType::Log, false, {}, false},
    };
    for (const Case& test : cases)
    {
        logger->set_filterLogType(test.filter);
        logger->set_logEnabled(test.enabled);
        s_Seen.clear();
        LogCapture log;
        for (LogType type : types)
        {
            // Warnings and logs are not errors to announce.
            if (logger->IsLogTypeAllowed(type) && type != LogType::Warning && type != LogType::Log)
                log.ExpectError("type " + std::to_string(int(type)));
            logger->Log(type, Text(("type " + std::to_string(int(type))).c_str()));
        }
        if (test.exceptionLogged)
            log.ExpectError("InvalidOperationException: no fix");
        // This call takes the script-exception path and adds nothing to s_Seen. The 4 in the
        // expected lists comes from Log with LogType::Exception in the loop above.
        logger->LogException(exception, nullptr);
        std::vector<int> logged;
        for (const Seen& seen : s_Seen)
        {
            // Turns each recorded mode back into its type number. The five types have five
            // different modes, so an entry matches at most one of them.
            for (LogType type : types)
            {
                if (seen.mode == ScriptLogTypeToMode(int(type)))
                    logged.push_back(int(type));
            }
        }
        EXPECT_EQ(test.logged, logged) << int(test.filter) << " " << test.enabled;
    }
}

TEST_F(ScriptLogging, FormatsAreCheckedBeforeAnythingIsLogged)
{
    LogCapture log;
    auto arguments = Kestro::ArrayRef<Kestro::Object*>::New(1);
    arguments.SetAt(0, Text("Bern"));
    // The width 6 pads on the left: "Bern" becomes two spaces and "Bern", which with the space
    // after the colon makes the three spaces expected below.
    DefaultLogger()->LogFormat(LogType::Log, nullptr, Text("Location: {0,6}!"), arguments);
    // Index 1 asks for a second argument where the array holds one, so formatting raises before
    // the handler has logged a message.
    Kestro::Exception* raised =
        Kestro::CatchExceptions([&] { DefaultLogger()->LogFormat(LogType::Log, nullptr, Text("{1}"), arguments); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::FormatException*>()));
    // A handler that is gone raises the null-reference error in the caller.
    DefaultLogger()->set_logHandler(nullptr);
    raised = Kestro::CatchExceptions([] { Debug::Log(Text("lost")); });
    // Put back before the assertions, since a failing ASSERT leaves the test at once and TearDown
    // does not restore the handler.
    DefaultLogger()->set_logHandler(reinterpret_cast<OrvexEngine::ILogHandler*>(
        Kestro::Object::New(Kestro::ClassOf<OrvexEngine::DebugLogHandler*>())));
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // The single entry is the first LogFormat call; neither the bad format nor the call without a
    // handler left one.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Location:   Bern!", entries[0].message);
}

TEST_F(ScriptLogging, LogCallbacksRunByThreadAndOnlyWhenSet)
{
    // Static so that the lambdas below can reach it without a capture; cleared because it keeps
    // its contents when the test is repeated in one process.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    using OrvexEngine::Application;
    Application::CallLogCallback(Text("a"), Text("b"), LogType::Log, true);
    EXPECT_TRUE(s_Calls.empty());

    Application::s_LogCallbackHandler =
        OrvexEngine::LogCallback::New([](Kestro::String* text, Kestro::String*, LogType type) {
            s_Calls.push_back("main " + text->ToUTF8() + " " + std::to_string(int(type)));
        });
    Application::s_LogCallbackHandlerThreaded =
        OrvexEngine::LogCallback::New([](Kestro::String* text, Kestro::String* stack, LogType) {
            s_Calls.push_back("any " + text->ToUTF8() + stack->ToUTF8());
        });
    // The last argument decides about the main handler: true runs it and then the threaded one,
    // false runs the threaded one alone. So "x" is recorded twice and "y" once.
    Application::CallLogCallback(Text("x"), Text("@1"), LogType::Warning, true);
    Application::CallLogCallback(Text("y"), Text("@2"), LogType::Error, false);
    // The handlers are static fields, so left set they would still receive messages after this
    // test.
    Application::s_LogCallbackHandler = nullptr;
    Application::s_LogCallbackHandlerThreaded = nullptr;
    EXPECT_EQ((std::vector<std::string>{"main x 2", "any x@1", "any y@2"}), s_Calls);
}
} // namespace LoggingTests
