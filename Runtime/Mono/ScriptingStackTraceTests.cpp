#include "Runtime/Mono/ScriptingStackTrace.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace ScriptingStackTraceTests
{
// A stack-trace utility of the test image that stands in for the engine's when the test image is
// loaded first: each method does what the test asks of it.
struct Utility : Kestro::Object
{
    // The script methods are static, so their behaviour is steered through static fields; SetUp
    // puts this text and the three raise switches back to their defaults.
    static inline std::string s_Trace;
    static inline bool s_ExtractRaises = false;
    static inline bool s_PostprocessRaises = false;
    static inline bool s_ExceptionExtractionRaises = false;
    // Atomic because a postprocessor used from several threads might call SetProjectFolder more
    // than once at the same time, and the count has to reveal that.
    static inline std::atomic<int> s_ProjectFolderCalls{0};
    static inline std::string s_ProjectFolder;

    // A form with a parameter, declared first: the hook calls without arguments and must not pick it.
    static Kestro::String* ExtractStackTraceOfFrame(std::int32_t) { return Kestro::String::New("the wrong form"); }
    static Kestro::String* ExtractStackTrace()
    {
        if (s_ExtractRaises)
            Kestro::Raise<Kestro::InvalidOperationException>("no stack");
        return Kestro::String::New(s_Trace);
    }
    // The prefix makes the strip argument visible in the result: "trace" with strip set comes back
    // as "stripped:trace", with strip unset as "kept:trace".
    static Kestro::String* PostprocessStacktrace(Kestro::String* trace, bool strip)
    {
        if (s_PostprocessRaises)
            Kestro::Raise<Kestro::InvalidOperationException>("no postprocessing");
        return Kestro::String::New(std::string(strip ? "stripped:" : "kept:") + trace->ToUTF8());
    }
    // Raises before it writes either reference, so a failed call hands nothing back. Otherwise an
    // exception with the text "bad value" yields "message of bad value" and a fixed trace.
    static void ExtractStringFromExceptionInternal(Kestro::Object* exception, Kestro::String*& message,
                                                   Kestro::String*& stackTrace)
    {
        if (s_ExceptionExtractionRaises)
            Kestro::Raise<Kestro::InvalidOperationException>("no extraction");
        message = Kestro::String::New("message of " + static_cast<Kestro::Exception*>(exception)->GetMessageUTF8());
        stackTrace = Kestro::String::New("at Probe.Run()");
    }
    static void SetProjectFolder(Kestro::String* folder)
    {
        ++s_ProjectFolderCalls;
        s_ProjectFolder = folder->ToUTF8();
        // Gives other threads a chance to reach the postprocessor while the once-only call is
        // still in progress.
        std::this_thread::yield();
    }
};

KESTRO_CLASS(Utility, Kestro::Object, MonoTest::kTestImage, "OrvexEngine", "StackTraceUtility")
{
    // Both forms are registered under one script name and differ only in their parameter count, so
    // the hook finds the right one only by asking for zero parameters.
    c.Method<&Utility::ExtractStackTraceOfFrame>("ExtractStackTrace");
    c.Method<&Utility::ExtractStackTrace>("ExtractStackTrace");
    c.Method<&Utility::PostprocessStacktrace>("PostprocessStacktrace");
    c.Method<&Utility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.Method<&Utility::SetProjectFolder>("SetProjectFolder");
}

struct Thrower : Kestro::Object
{
    static void Throw() { Kestro::Raise<Kestro::ArgumentException>("bad value"); }
    static std::int32_t Answer() { return 42; }
};

KESTRO_CLASS(Thrower, Kestro::Object, MonoTest::kTestImage, "StackTraceTests", "Thrower")
{
    c.Method<&Thrower::Throw>("Throw");
    c.Method<&Thrower::Answer>("Answer");
}

class StackTraces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Utility::s_Trace = "at Probe.Run()";
        Utility::s_ExtractRaises = false;
        Utility::s_PostprocessRaises = false;
        Utility::s_ExceptionExtractionRaises = false;
        Utility::s_ProjectFolderCalls = 0;
    }

    struct Traces
    {
        std::string forHandlers;
        std::string forConsole;
    };
    static Traces Preprocess(UInt32 mode)
    {
        Traces traces;
        std::string file = "Map.cpp";
        int line = 12;
        ScriptingLogPreprocess("message", traces.forHandlers, traces.forConsole, 0, file, line, mode, 0);
        return traces;
    }

    MonoTest::ScopedMonoManager m_Manager{MonoTest::kTestImage, "OrvexEngine.dll"};
};

TEST_F(StackTraces, TheHookAddsTheScriptStackWithFileAndLineUnlessTheMessageComesFromScript)
{
    Traces traces = Preprocess(kLog);
    EXPECT_EQ("at Probe.Run()\n[Map.cpp line 12]", traces.forConsole);
    // The position suffix is inside the text given to postprocessing, which is why the prefix
    // stands before the whole of it.
    EXPECT_EQ("stripped:at Probe.Run()\n[Map.cpp line 12]", traces.forHandlers);

    traces = Preprocess(kScriptingOrigin | kLog);
    EXPECT_EQ("at Probe.Run()", traces.forConsole);
    EXPECT_EQ("stripped:at Probe.Run()", traces.forHandlers);

    traces = Preprocess(kDontExtractStacktrace | kLog);
    EXPECT_EQ("", traces.forConsole);
    EXPECT_EQ("", traces.forHandlers);

    Utility::s_Trace.clear();
    traces = Preprocess(kLog);
    EXPECT_EQ("", traces.forConsole);
    EXPECT_EQ("", traces.forHandlers);
}

TEST_F(StackTraces, TheHookSkipsThreadsThatAreNotAttached)
{
    Traces traces;
    // A plain std::thread is not attached to the script runtime; the first assertion makes sure of
    // this before the hook is tried.
    std::thread([&] {
        ASSERT_EQ(nullptr, Kestro::ThreadCurrent());
        traces = Preprocess(kLog);
    }).join();
    EXPECT_EQ("", traces.forConsole);
}

TEST_F(StackTraces, TheLogCarriesTheTracesOnceTheAssembliesAreLoaded)
{
    LogCapture log;
    LogString("with a trace");
    // Must stay directly below the LogString call, because it derives that call's line number by
    // subtracting one from its own.
    const int logLine = __LINE__ - 1;
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("stripped:at Probe.Run()\n[Runtime/Mono/ScriptingStackTraceTests.cpp line " + std::to_string(logLine) +
                  "]",
              log.Entries()[0].stackTrace);
}

TEST_F(StackTraces, FailuresOfTheScriptSideArePrintedAndLeaveTheTracesAsTheyWere)
{
    LogCapture log;
    Utility::s_ExtractRaises = true;
    Traces traces = Preprocess(kLog);
    EXPECT_EQ("", traces.forConsole);
    EXPECT_EQ("Failed to extract kestro stacktrace from Log message\n", log.ConsoleText());

    // Clears the first failure's text so that the next comparison sees the postprocessing message
    // alone.
    log.Clear();
    Utility::s_PostprocessRaises = true;
    // A non-empty start value tells "left untouched" apart from "set to empty".
    std::string output = "before";
    ApplyStackTracePostprocessing("trace", output);
    EXPECT_EQ("before", output);
    EXPECT_EQ("Failed to postprocess stacktrace\n", log.ConsoleText());
}

TEST_F(StackTraces, TheProjectFolderIsSetOnceWhateverTheNumberOfThreads)
{
    // A postprocessor of its own, with an unused flag: the process-wide one may already have
    // handed over the folder in an earlier test.
    StackTracePostprocessor postprocessor;
    std::atomic<bool> go{false};
    std::string outputs[4];
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
    {
        threads[i] = std::thread([&, i] {
            // Apply creates script strings and invokes script methods, so each thread attaches
            // itself first.
            Kestro::ScopedThreadAttach attach(ScriptingGetRootDomain());
            while (!go)
                std::this_thread::yield();
            postprocessor.Apply("trace", outputs[i]);
        });
    }
    // Releases the waiting threads together, so that their first Apply calls are likely to
    // overlap.
    go = true;
    // The counter, the folder and the outputs are read only after all four threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, Utility::s_ProjectFolderCalls);
    EXPECT_EQ("KESTROTOBEIMPLEMENTED", Utility::s_ProjectFolder);
    for (const std::string& output : outputs)
        EXPECT_EQ("stripped:trace", output);
}

TEST_F(StackTraces, ExceptionStringsComeFromTheScriptSide)
{
    Kestro::Exception* exception = Kestro::CatchExceptions([] { Thrower::Throw(); });
    ScriptingExceptionInfo info;
    ExtractExceptionStrings(exception, info);
    EXPECT_EQ("message of bad value", info.message);
    EXPECT_EQ("at Probe.Run()", info.stackTrace);
    EXPECT_EQ("stripped:at Probe.Run()", info.processedStackTrace);
    EXPECT_EQ(0, info.errorNumber);
    EXPECT_EQ("currently not available on kestro", info.file);
    EXPECT_EQ(-1, info.line);

    LogCapture log;
    log.ExpectError("Couldn't extract exception string from exception (another exception of class "
                    "'InvalidOperationException' was thrown while processing the stack trace)");
    // Now the extraction itself raises. The error names the second exception's class, and the
    // record keeps its "kept" message and empty file, so the fixed values are not written either.
    Utility::s_ExceptionExtractionRaises = true;
    ScriptingExceptionInfo unchanged;
    unchanged.message = "kept";
    ExtractExceptionStrings(exception, unchanged);
    EXPECT_EQ("kept", unchanged.message);
    EXPECT_EQ("", unchanged.file);
}

// The invocation boundary: a script exception is logged with the context object and goes no further.
TEST_F(StackTraces, InvocationsLogScriptExceptionsWithTheirContextAndAnswerNull)
{
    ScriptingInvocationNoArgs invocation(FindMethodInClass(Kestro::ClassOf<Thrower*>(), "Throw"));
    invocation.contextInstanceID = -12;
    ScriptingExceptionPtr exception = nullptr;
    {
        // This capture ends with the block, before the second one below begins, so each invocation
        // is judged by its own entries.
        LogCapture log;
        log.ExpectError("message of bad value");
        EXPECT_EQ(nullptr, invocation.Invoke(&exception));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(LogType_Exception, log.Entries()[0].type);
        EXPECT_EQ("stripped:at Probe.Run()", log.Entries()[0].stackTrace);
    }
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(exception, invocation.exception);
    EXPECT_EQ("bad value", exception->GetMessageUTF8());

    LogCapture quiet;
    // With logging off, the failed call still answers null but leaves no entry; a null out pointer
    // is accepted as well.
    invocation.logException = false;
    EXPECT_EQ(nullptr, invocation.Invoke(nullptr));
    EXPECT_TRUE(quiet.Entries().empty());

    ScriptingInvocationNoArgs answer(FindMethodInClass(Kestro::ClassOf<Thrower*>(), "Answer"));
    // The variable still holds the earlier exception here, so the null expected next shows that a
    // successful call resets it.
    ScriptingObjectPtr result = answer.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(nullptr, answer.exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(42, *static_cast<std::int32_t*>(ScriptingValueUnbox(result)));
}

TEST(StackTraceLogPrefix, APrefixGoesBeforeTheMessage)
{
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    Kestro::Exception* exception = Kestro::CatchExceptions([] { Thrower::Throw(); });
    LogCapture log;
    log.ExpectError("ArgumentException: bad value");
    log.ExpectError("While loading: ArgumentException: bad value");
    LogScriptingException(exception, 0, "");
    LogScriptingException(exception, 0, "While loading: ");
}
} // namespace ScriptingStackTraceTests
