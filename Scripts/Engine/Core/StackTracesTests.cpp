/*
 * Exercises managed stack-trace text handling by invoking script methods by name and comparing the
 * strings they hand back. A fixture keeps the script assembly loaded during a test and converts
 * between C strings and managed ones. The tests follow an exception's path: its chain is flattened
 * into a message and a stack text, that text is cleaned line by line, and a terminating exception
 * reaches the log through the unhandled-exception event. Another test checks the engine's own
 * exception type, both constructed directly and raised from native code.
 */
#include "Platform/Kestro/AppDomain.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace StackTracesTests
{
// GoogleTest builds a fresh fixture for each test, so m_Manager is set up again every time. The
// static helpers depend on it although they never name it, and work only while a fixture is alive.
class StackTraceUtility : public ::testing::Test
{
protected:
    // The class lookup is dereferenced at once, so className must exist in OrvexEngine.dll. The
    // method is found by name alone, without a parameter list.
    static Kestro::Method* Method(const char* className, const char* name)
    {
        return GetScriptingClass("OrvexEngine.dll", "OrvexEngine", className)->FindMethod(name);
    }

    static std::string Postprocess(const char* trace, bool strip)
    {
        // A null trace stays a null managed reference instead of becoming an empty string, so the
        // table can test null input separately.
        Kestro::String* text = trace != nullptr ? Kestro::String::New(trace) : nullptr;
        // References go into the argument array as they are, while a value type such as the bool
        // goes in by address.
        void* arguments[] = {text, &strip};
        Kestro::Object* result =
            Kestro::Invoke(Method("StackTraceUtility", "PostprocessStacktrace"), nullptr, arguments, nullptr);
        return static_cast<Kestro::String*>(result)->ToUTF8();
    }

    // Returns the exception the call raised, or null. Both output strings are overwritten on every
    // call, a null managed string becoming an empty one, so a test can reuse the same two
    // variables.
    static Kestro::Exception* Extract(Kestro::Object* exception, std::string& message, std::string& stack)
    {
        Kestro::String* messageText = nullptr;
        Kestro::String* stackText = nullptr;
        // The last two entries are addresses of string references, which lets the managed method
        // fill them in.
        void* arguments[] = {exception, &messageText, &stackText};
        Kestro::Exception* raised = nullptr;
        Kestro::Invoke(Method("StackTraceUtility", "ExtractStringFromExceptionInternal"), nullptr, arguments, &raised);
        message = messageText != nullptr ? messageText->ToUTF8() : "";
        stack = stackText != nullptr ? stackText->ToUTF8() : "";
        return raised;
    }

    // These exceptions are created but not thrown, so they have no frames of their own. That is
    // why the expected stacks hold just line breaks and "Rethrow as" lines.
    static Kestro::Exception* NewException(Kestro::Class* klass, const char* message,
                                           Kestro::Exception* inner = nullptr)
    {
        Kestro::Exception* exception = Kestro::Exception::New(klass, message);
        // The link is written straight into the field, so a chain is built from the innermost
        // exception outwards.
        exception->m_InnerException = inner;
        return exception;
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};

TEST_F(StackTraceUtility, AnExceptionsTextIsTheInnermostMessageWithTheChainAbove)
{
    auto* inner = NewException(Kestro::ClassOf<Kestro::FormatException*>(), "bad coordinate");
    // Three spaces rather than an empty string: whitespace alone must count as no message, which
    // leaves out the colon too.
    auto* middle = NewException(Kestro::ClassOf<Kestro::ArgumentException*>(), "   ", inner);
    auto* outer = NewException(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "places not loaded", middle);
    std::string message;
    std::string stack;
    EXPECT_EQ(nullptr, Extract(outer, message, stack));
    EXPECT_EQ("FormatException: bad coordinate", message);
    // A blank message names the type alone.
    EXPECT_EQ("\nRethrow as ArgumentException\n\nRethrow as InvalidOperationException: places not loaded\n\n", stack);
    // Cleaning drops the blank lines left by the missing frames, so two lines remain, each closed
    // by a line break.
    EXPECT_EQ("Rethrow as ArgumentException\nRethrow as InvalidOperationException: places not loaded\n",
              Postprocess(stack.c_str(), true));

    // Without a chain there is nothing to rethrow, and the empty trace leaves a single line break.
    EXPECT_EQ(nullptr, Extract(inner, message, stack));
    EXPECT_EQ("FormatException: bad coordinate", message);
    EXPECT_EQ("\n", stack);

    Kestro::Exception* raised = Extract(nullptr, message, stack);
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
    // A string is a valid managed object but no exception, so it must be refused in the same way
    // as null.
    raised = Extract(Kestro::String::New("not an exception"), message, stack);
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
}

TEST_F(StackTraceUtility, PostprocessingCleansEachLine)
{
    struct Case
    {
        const char* trace;
        bool strip;
        const char* cleaned;
    };
    // Lines are trimmed, and blank and wrapper lines vanish, so the second row's input shrinks to
    // one line. Each line kept ends in a line break even where the input had none. The logging
    // rows use both values of strip, because those frames go either way.
    const Case cases[] = {
        {nullptr, true, ""},
        {"  Map.Update()  \n\n(wrapper managed)\n", false, "Map.Update()\n"},
        // Stripping stops at the utility's own frames; without it they stay.
        {"Map.Update()\nOrvexEngine.StackTraceUtility:Extract()\nMore()", true, "Map.Update()\n"},
        {"Map.Update()\nOrvexEngine.StackTraceUtility:Extract()", false,
         "Map.Update()\nOrvexEngine.StackTraceUtility:Extract()\n"},
        // Of a run of system frames only the last stays, cut before its file part.
        {"System.A:B() (at a.cs:1)\nSystem.C:D() (at c.cs:2)\nMap.Update()", true, "System.C:D()\nMap.Update()\n"},
        {"System.A:B() (at a.cs:1)\nMap.Update()", false, "System.A:B() (at a.cs:1)\nMap.Update()\n"},
        // The logging machinery's frames go.
        {"OrvexEngine.DebugLogHandler:Internal_Log(LogType)\nOrvexEngine.Logger:Log(Object)\nMap.Update()", false,
         "Map.Update()\n"},
        {"OrvexEngine.Debug:Log(Object)\nMap.Update()", true, "Map.Update()\n"},
        // Tidying: "at ", instruction offsets, file URLs, backslashes, source markers.
        {"at Map.Update() (0x0001f)", false, "Map.Update()\n"},
        {"Map.Update() --> file://C:\\Map\\Map.cs:12", false, "Map.Update() (at C:/Map/Map.cs:12)\n"},
    };
    // EXPECT_EQ carries on after a failure, so one run reports every bad row. The null check is
    // needed because a null char pointer must not be streamed.
    for (const Case& test : cases)
        EXPECT_EQ(test.cleaned, Postprocess(test.trace, test.strip)) << (test.trace ? test.trace : "null");
}

TEST_F(StackTraceUtility, SystemFrameTestTakesStringsOnly)
{
    Kestro::Method* test = Method("StackTraceUtility", "IsSystemStacktraceType");
    // False can mean either a false answer or no result at all, so a failed call shows itself only
    // through raised.
    auto call = [&](Kestro::Object* name, Kestro::Exception** raised) {
        void* arguments[] = {name};
        Kestro::Object* result = Kestro::Invoke(test, nullptr, arguments, raised);
        return result != nullptr && Kestro::UnboxAs<bool>(result);
    };
    Kestro::Exception* raised = nullptr;
    EXPECT_TRUE(call(Kestro::String::New("System.Collections.List:Add()"), &raised));
    EXPECT_FALSE(call(Kestro::String::New("Map.Update()"), &raised));
    call(Kestro::Object::New(Kestro::ClassOf<Kestro::Object*>()), &raised);
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::InvalidCastException*>()));
}

TEST_F(StackTraceUtility, TheEnginesExceptionCarriesItsErrorCode)
{
    Kestro::Class* orvexException = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "OrvexException");
    ASSERT_NE(nullptr, orvexException);
    // Allocation and construction are separate steps here, which lets the constructor run with its
    // own slot for a raised exception.
    Kestro::Object* constructed = Kestro::Object::New(orvexException);
    Kestro::Exception* raised = nullptr;
    Kestro::RunDefaultConstructor(constructed, &raised);
    EXPECT_EQ(nullptr, raised);
    EXPECT_EQ(kOrvexExceptionErrorCode, static_cast<Kestro::Exception*>(constructed)->GetHResult());
    EXPECT_FALSE(static_cast<Kestro::Exception*>(constructed)->GetMessageUTF8().empty());

    raised = Kestro::CatchExceptions([] { RaiseOrvexException("Texture '%s' is not readable.", "tiles"); });
    ASSERT_NE(nullptr, raised);
    // Comparing classes directly is stricter than IsInstanceOf: a derived type would fail.
    EXPECT_EQ(orvexException, raised->GetClass());
    EXPECT_EQ("Texture 'tiles' is not readable.", raised->GetMessageUTF8());
    EXPECT_EQ(kOrvexExceptionErrorCode, raised->GetHResult());
}
} // namespace StackTracesTests

namespace StackTracesTests
{
// The engine's catcher on the runtime's unhandled-exception event: subscribed once however often
// the assemblies load; it leaves the exceptions the invocation boundary logged and forwarded to
// that one entry, and logs the chain of a terminating one, outer first, one error entry each.
TEST_F(StackTraceUtility, TheCatcherLogsTheChainOfATerminatingExceptionOnly)
{
    // Registering twice is deliberate: the count of 1 expected from each notification below must
    // hold all the same.
    Kestro::Invoke(Method("UnhandledExceptionHandler", "RegisterUECatcher"), nullptr, nullptr, nullptr);
    Kestro::Invoke(Method("UnhandledExceptionHandler", "RegisterUECatcher"), nullptr, nullptr, nullptr);
    Kestro::Exception* outer =
        NewException(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "map refresh failed",
                     NewException(Kestro::ClassOf<Kestro::ArgumentException*>(), "tile 12/7 is out of range"));
    {
        // The inner block ends this capture before the next begins. The handler still runs for the
        // non-terminating exception, but must log nothing.
        LogCapture log;
        EXPECT_EQ(1, Kestro::NotifyUnhandledException(outer, false));
        EXPECT_TRUE(log.Entries().empty());
    }
    LogCapture log;
    // The first entry holds the whole chain joined by arrows, the second the inner exception
    // alone.
    log.ExpectError("Unhandled Exception: System.InvalidOperationException: map refresh failed ---> "
                    "System.ArgumentException: tile 12/7 is out of range");
    log.ExpectError("Inner Exception: System.ArgumentException: tile 12/7 is out of range");
    EXPECT_EQ(1, Kestro::NotifyUnhandledException(outer, true));
    // ASSERT stops the test here on a wrong count, before the entries are indexed.
    ASSERT_EQ(2u, log.Entries().size());
    EXPECT_EQ(LogType_Error, log.Entries()[0].type);
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("Unhandled Exception: ")) << log.Entries()[0].message;
}
} // namespace StackTracesTests
