/*
 * Checks that a raise in a native binding reaches the script caller as the right class with the
 * right message, and that the binding stops there. Two probe bindings are registered by name, a
 * small script class calls them through internal-call wrappers, and the fixture invokes that class
 * as engine code would, collecting the exception through an out parameter. The last test skips
 * this round trip: it runs the raise functions directly under a catching helper and compares them
 * with a table.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ScriptingExceptionsTests
{
// Set by the statement after the raise in Probe_Fail, so it stays false as long as a raise really
// leaves the binding.
bool s_RanAfterRaise = false;

// A binding: raises for a null or empty name, else answers its length.
std::int32_t Probe_NameLength(Kestro::String* name)
{
    // The null check runs before the argument wrapper is built, so a null name raises with the
    // message "(null)" and never reaches the emptiness test below.
    ManagedStringArg argument(RaiseNullReferenceIfNull(name));
    const std::string text = argument;
    if (text.empty())
        RaiseArgumentException("The name of %s may not be empty.", "the probe");
    return std::int32_t(text.size());
}

std::int32_t Probe_Fail(Kestro::String* message)
{
    // The text goes through "%s", so percent signs in it are not read as format directives. The
    // temporary string lives until the end of the full expression, long enough for the message to
    // be formatted from it.
    RaiseNullReferenceException("%s", ManagedStringArg(message).ToUTF8().c_str());
    s_RanAfterRaise = true;
    return 0;
}

// The script side: each method calls its binding through the internal-call wrapper.
struct Probe : Kestro::Object
{
    static std::int32_t NameLength(Kestro::String* name)
    {
        // The name here carries the parameter list, while SetUp registers the same binding without
        // one. The wrapper is static, so it is built once, on the first call.
        static Kestro::InternalCall<std::int32_t(Kestro::String*)> s_Call(
            "ExceptionTests.Probe::NameLength(System.String)");
        return s_Call(name);
    }
    static std::int32_t Fail(Kestro::String* message)
    {
        static Kestro::InternalCall<std::int32_t(Kestro::String*)> s_Call("ExceptionTests.Probe::Fail(System.String)");
        return s_Call(message);
    }
};

KESTRO_CLASS(Probe, Kestro::Object, MonoTest::kTestImage, "ExceptionTests", "Probe")
{
    c.Method<&Probe::NameLength>("NameLength");
    c.Method<&Probe::Fail>("Fail");
}

class ScriptingExceptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterInternalCall("ExceptionTests.Probe::NameLength", &Probe_NameLength);
        RegisterInternalCall("ExceptionTests.Probe::Fail", &Probe_Fail);
        // The flag is a global that outlives each test, so it is reset here to keep one test's
        // result out of the next.
        s_RanAfterRaise = false;
    }

    // Calls the script method with one string argument (null for nullptr).
    static Kestro::Object* Call(const char* method, const char* argument, Kestro::Exception** exception)
    {
        // Null and "" stay distinct: null passes a null reference, "" a real string of length
        // zero, and the binding answers them with different exceptions.
        Kestro::String* text = argument != nullptr ? Kestro::String::New(argument) : nullptr;
        void* arguments[] = {text};
        return Kestro::Invoke(Kestro::ClassOf<Probe*>()->FindMethod(method), nullptr, arguments, exception);
    }
};

TEST_F(ScriptingExceptions, BindingsRaiseIntoTheScriptCallerAndStopThere)
{
    Kestro::Exception* exception = nullptr;
    // "probe" has five characters, hence the boxed 5.
    Kestro::Object* result = Call("NameLength", "probe", &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(5, Kestro::UnboxAs<std::int32_t>(result));

    Call("NameLength", nullptr, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("NullReferenceException", exception->GetClass()->GetName());
    EXPECT_EQ("(null)", exception->GetMessageUTF8());

    Call("NameLength", "", &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("ArgumentException", exception->GetClass()->GetName());
    EXPECT_EQ("The name of the probe may not be empty.", exception->GetMessageUTF8());

    Call("Fail", "stop", &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("stop", exception->GetMessageUTF8());
    EXPECT_FALSE(s_RanAfterRaise);
}

TEST_F(ScriptingExceptions, LongMessagesAreCutTo5119Characters)
{
    // 6000 is well above the limit, so the cut must happen; the expected text is the first 5119
    // characters.
    const std::string message(6000, 'x');
    Kestro::Exception* exception = nullptr;
    Call("Fail", message.c_str(), &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(message.substr(0, 5119), exception->GetMessageUTF8());
}

TEST_F(ScriptingExceptions, EachRaiseHasItsClassAndMessage)
{
    // Supplies the manager and script image in which RaiseOrvexException looks for its class;
    // without them that row would get System.Exception.
    MonoTest::ScopedMonoManager manager({"OrvexEngine.dll"});
    struct Case
    {
        std::function<void()> raise;
        const char* namespaceName;
        const char* className;
        const char* message;
    };
    // Gives the last row a non-null pointer, which RaiseNullReferenceIfNull must hand back
    // unchanged. That row has no class name, which marks it as expecting no exception.
    int value = 3;
    const Case cases[] = {
        {[] { RaiseNullReferenceException("%d", 1); }, "System", "NullReferenceException", "1"},
        {[] { RaiseArgumentException("bad %s", "argument"); }, "System", "ArgumentException", "bad argument"},
        {[] { RaiseInvalidOperationException("not now"); }, "System", "InvalidOperationException", "not now"},
        {[] { RaiseSecurityException("denied"); }, "System.Security", "SecurityException", "denied"},
        {[] { RaiseOrvexException("texture %s is not readable", "Sky"); }, "OrvexEngine", "OrvexException",
         "texture Sky is not readable"},
        {[] { RaiseNullExceptionForObject(nullptr); }, "System", "NullReferenceException", ""},
        {[] { RaiseNullReferenceIfNull<Kestro::Object>(nullptr); }, "System", "NullReferenceException", "(null)"},
        {[&] { EXPECT_EQ(&value, RaiseNullReferenceIfNull(&value)); }, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        Kestro::Exception* exception = Kestro::CatchExceptions(c.raise);
        if (c.className == nullptr)
        {
            EXPECT_EQ(nullptr, exception);
            continue;
        }
        // Fatal on purpose: the checks below dereference the exception. The class name is printed
        // to show which row failed.
        ASSERT_NE(nullptr, exception) << c.className;
        EXPECT_EQ(c.namespaceName, exception->GetClass()->GetNamespace());
        EXPECT_EQ(c.className, exception->GetClass()->GetName());
        EXPECT_EQ(c.message, exception->GetMessageUTF8());
    }
}
} // namespace ScriptingExceptionsTests
