/*
 * Calls a small set of script methods through ScriptingInvocation and checks what arrives, what
 * comes back and what is logged. The script classes are C++ types registered with KESTRO_CLASS in
 * the test image, looked up by name and called with an argument block filled in parameter order.
 * TakeAll leaves its arguments in a static string, while Fail raises a wrapped exception that the
 * tests follow into the log, the caller's exception pointer and the unhandled-exception handlers.
 * The fixture sets up the manager before a test body looks anything up. Worker threads attach
 * themselves first, except where the refusal is what is tested.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Platform/Kestro/AppDomain.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace ScriptingInvocationTests
{
enum class Mode : std::int32_t
{
    Off = 0,
    On = 7,
};

struct Size
{
    float width;
    float height;
};

struct Target : Kestro::Object
{};

// A value larger than the invocation's result slot.
struct Wide
{
    std::int32_t values[6];
};

// The script methods the engine calls in these tests; each records what it received.
struct Callee : Kestro::Object
{
    // Written by TakeAll alone and never cleared, so a test has to read it right after its own
    // call.
    static inline std::string s_Received;

    // Ten parameters are as many as an argument block holds, so one call covers a full block. The
    // order here is the order in which the arguments must be added.
    static void TakeAll(bool flag, std::int32_t number, float ratio, Kestro::String* name, Kestro::Object* object,
                        Size size, Kestro::ArrayRef<std::int32_t> values, Mode mode, std::int64_t big,
                        Kestro::IntPtr pointer)
    {
        // std::to_string prints a float with six decimals, so 0.5 becomes 0.500000. Null
        // references are written as words, and a null array as -1, which keeps it apart from an
        // empty one, written as 0.
        s_Received = std::string(flag ? "true" : "false") + " " + std::to_string(number) + " " + std::to_string(ratio) +
                     " " + (name != nullptr ? name->ToUTF8() : "null") + " " + (object != nullptr ? "object" : "null") +
                     " " + std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                     std::to_string(values ? values.Length() : -1) + " " + std::to_string(std::int32_t(mode)) + " " +
                     std::to_string(big) + " " + std::to_string(reinterpret_cast<std::intptr_t>(pointer.m_Value));
    }
    // The tests that pass the limits of the int range pass 0 as b, so the sum does not overflow.
    static std::int32_t Add(std::int32_t a, std::int32_t b) { return a + b; }
    static bool IsPositive(std::int32_t value) { return value > 0; }
    static Kestro::String* Name() { return Kestro::String::New("callee"); }

    // A failure that wraps another.
    static std::int32_t Fail()
    {
        // This inner text ends up as the log message, while callers and handlers that ask the
        // raised exception for its message get the outer text.
        auto* inner =
            Kestro::Exception::New(Kestro::ClassOf<Kestro::ArgumentException*>(), "tile 12/7 is out of range");
        auto* outer =
            Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "map refresh failed");
        // Linked before the raise, as control does not come back from Raise: the function has a
        // return type but no return statement.
        outer->m_InnerException = inner;
        Kestro::Raise(outer);
    }
    // The comparison is never reached. The method serves to fail with a bool return type, which
    // InvokeReturningBool needs.
    static bool FailBool() { return Fail() != 0; }
    static Kestro::Object* Echo(Kestro::Object* object) { return object; }
    static float Half(std::int32_t value) { return float(value) / 2; }
    static Wide Widen(std::int32_t value) { return Wide{value, value + 1, value + 2, value + 3, value + 4, value + 5}; }
};

struct Generic : Kestro::Object
{
    static void BuildGenericInstance(Kestro::Class&) {}
};
// Has an Add of its own and inherits the rest, so a lookup that starts here shows which level
// answered: Add comes from this class, Name from Callee.
struct Derived : Callee
{
    static std::int32_t Add(std::int32_t a, std::int32_t) { return a; }
};

KESTRO_CLASS(Mode, void, MonoTest::kTestImage, "InvocationTests", "Mode")
{
    c.Value("Off", Mode::Off);
    c.Value("On", Mode::On);
}
KESTRO_CLASS(Size, void, MonoTest::kTestImage, "InvocationTests", "Size") {}
KESTRO_CLASS(Target, Kestro::Object, MonoTest::kTestImage, "InvocationTests", "Target") {}
KESTRO_CLASS(Callee, Kestro::Object, MonoTest::kTestImage, "InvocationTests", "Callee")
{
    // The strings are the names the tests search by, so a method renamed here must be renamed in
    // the lookups too.
    c.Method<&Callee::TakeAll>("TakeAll");
    c.Method<&Callee::Add>("Add");
    c.Method<&Callee::IsPositive>("IsPositive");
    c.Method<&Callee::Name>("Name");
    c.Method<&Callee::Fail>("Fail");
    c.Method<&Callee::FailBool>("FailBool");
    c.Method<&Callee::Echo>("Echo");
    c.Method<&Callee::Half>("Half");
    c.Method<&Callee::Widen>("Widen");
}
KESTRO_CLASS(Wide, void, MonoTest::kTestImage, "InvocationTests", "Wide") {}
// The backtick and digit follow the .NET naming of a generic type with one type parameter. The
// hierarchy test expects this class to be skipped in favour of its parent.
KESTRO_CLASS(Generic, Kestro::Object, MonoTest::kTestImage, "InvocationTests", "Generic`1") {}
KESTRO_CLASS(Derived, Callee, MonoTest::kTestImage, "InvocationTests", "Derived")
{
    c.Method<&Derived::Add>("Add");
}

ScriptingClassPtr CalleeClass()
{
    return Kestro::ClassOf<Callee*>();
}

// What the log shows of one script exception from Fail: the innermost exception as the message,
// the chain as the stack text.
void ExpectOneChainEntry(const LogCapture& log)
{
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // A fatal assertion leaves only this helper, not the calling test. It has to be fatal because
    // the lines after it index the first entry.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(LogType_Exception, entries[0].type);
    EXPECT_EQ("ArgumentException: tile 12/7 is out of range", entries[0].message);
    EXPECT_EQ("Rethrow as InvalidOperationException: map refresh failed\n", entries[0].stackTrace);
}

// GoogleTest builds this fixture anew for each TEST_F, so m_Manager exists before the test body
// starts and is destroyed after the body's locals, among them its invocations and log captures.
class ScriptingInvocationTest : public ::testing::Test
{
protected:
    // The engine assembly first: the test image holds stand-ins of its stack-trace utility.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
};

TEST_F(ScriptingInvocationTest, EveryArgumentKindReachesTheMethodAsItsParameter)
{
    ScriptingInvocation invocation(CalleeClass(), "TakeAll");
    ASSERT_NE(nullptr, invocation.method);
    // Has to live until Invoke is done: the block keeps the address of the struct, as the check of
    // argument 5 below shows.
    Size size{2.5f, 4.0f};
    ScriptingArgumentBlock& arguments = invocation.Arguments();
    arguments.AddBoolean(true);
    arguments.AddInt(-12);
    arguments.AddFloat(0.5f);
    arguments.AddString("Zürich");
    arguments.AddObject(Kestro::Object::New(Kestro::ClassOf<Target*>()));
    arguments.AddStruct(&size);
    arguments.AddArray(Kestro::ArrayRef<std::int32_t>::New(3).Get());
    arguments.AddEnum(std::int32_t(Mode::On));
    // This is -1099511627776, far outside 32 bits, so a value cut down to an int would show in the
    // text.
    arguments.AddInt64(-(SInt64(1) << 40));
    arguments.AddIntPtr(intptr_t(0x1234));
    ASSERT_EQ(10, arguments.GetCount());
    const ScriptingArgumentBlock::ArgumentType expectedTypes[] = {
        ScriptingArgumentBlock::kArgumentBoolean, ScriptingArgumentBlock::kArgumentInt,
        ScriptingArgumentBlock::kArgumentFloat,   ScriptingArgumentBlock::kArgumentString,
        ScriptingArgumentBlock::kArgumentObject,  ScriptingArgumentBlock::kArgumentStruct,
        ScriptingArgumentBlock::kArgumentArray,   ScriptingArgumentBlock::kArgumentEnum,
        ScriptingArgumentBlock::kArgumentInt64,   ScriptingArgumentBlock::kArgumentIntPtr};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expectedTypes[i], arguments.GetType(i)) << i;
    EXPECT_EQ(&size, arguments.GetArguments()[5]);

    ASSERT_TRUE(invocation.CheckArguments());
    ScriptingExceptionPtr exception = nullptr;
    // TakeAll returns nothing, so null is also the result of success; only the exception pointer
    // tells success from failure.
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    EXPECT_EQ(nullptr, exception);
    // The 3 is the length of the array, the 7 is Mode::On, and 4660 is 0x1234 in decimal.
    EXPECT_EQ("true -12 0.500000 Zürich object 2.500000x4.000000 3 7 -1099511627776 4660", Callee::s_Received);

    // An eleventh argument is refused; the ten stay as they were.
    LogCapture log;
    // The expectation is set before the call that logs. The type in the text is the number of
    // kArgumentInt, the kind AddInt records.
    log.ExpectError("A script call takes at most 10 arguments; the one of type 1 was dropped.");
    arguments.AddInt(99);
    EXPECT_EQ(10, arguments.GetCount());

    arguments.Clear();
    EXPECT_EQ(0, arguments.GetCount());
    EXPECT_FALSE(invocation.CheckArguments());
}

TEST_F(ScriptingInvocationTest, CheckedCallsAndCountAdjustmentFollowTheMethodsParameters)
{
    // The field fits is the answer expected of CheckArguments and also decides whether
    // InvokeChecked returns an object; adjustedCount is what remains after
    // AdjustArgumentsToMatchMethod.
    struct Case
    {
        const char* method;
        int added;
        bool fits;
        int adjustedCount;
    };
    const Case cases[] = {
        {"Add", 1, false, 1}, // two parameters: one argument is too few, and the count is never raised
        {"Add", 2, true, 2},
        {"Add", 3, false, 2}, // the extra argument is dropped
        {"Name", 1, false, 0},
    };
    for (const Case& test : cases)
    {
        ScriptingInvocation invocation(CalleeClass(), test.method);
        for (int i = 0; i < test.added; ++i)
            invocation.Arguments().AddInt(20 + i);
        EXPECT_EQ(test.fits, invocation.CheckArguments()) << test.method << " " << test.added;
        // Add and Name both return something and neither throws, so null here can only mean that
        // the call was not made.
        ScriptingObjectPtr checked = invocation.InvokeChecked();
        EXPECT_EQ(test.fits, checked != nullptr) << test.method << " " << test.added;
        // Comes last because it changes the block: Add with three arguments is cut to two, and the
        // checks above would then pass.
        invocation.AdjustArgumentsToMatchMethod();
        EXPECT_EQ(test.adjustedCount, invocation.Arguments().GetCount()) << test.method << " " << test.added;
    }

    // Invoked anyway with too few arguments, the call is refused rather than run on arguments
    // nobody set.
    {
        LogCapture log;
        log.ExpectError("TargetParameterCountException: Parameter count mismatch.");
        ScriptingInvocation tooFew(CalleeClass(), "Add");
        tooFew.Arguments().AddInt(40);
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, tooFew.Invoke(&exception));
        ASSERT_NE(nullptr, exception);
        EXPECT_TRUE(exception->IsInstanceOf(Kestro::ClassOf<Kestro::TargetParameterCountException*>()));
    }

    ScriptingInvocation add(CalleeClass(), "Add");
    add.Arguments().AddInt(40);
    add.Arguments().AddInt(2);
    EXPECT_EQ(42, add.InvokeReturningInt(nullptr));
    ScriptingInvocation positive(CalleeClass(), "IsPositive");
    positive.Arguments().AddInt(3);
    EXPECT_TRUE(positive.InvokeReturningBool(nullptr));
    // A result of another kind reads as false or 0.
    ScriptingInvocation name(CalleeClass(), "Name");
    // The call itself succeeds and returns a string; only the reading of the result falls back to
    // the default.
    EXPECT_FALSE(name.InvokeReturningBool(nullptr));
    EXPECT_EQ(0, name.InvokeReturningInt(nullptr));
}

// Results come back through the record's typed slot, unboxed, whatever the value: across the whole
// int range no steady call allocates.
TEST_F(ScriptingInvocationTest, ValueResultsComeBackUnboxedThroughTheResultSlot)
{
    // One invocation serves all the calls. Clear has to come before each round, or the next two
    // arguments would be added behind the old ones and no longer match Add's two parameters.
    ScriptingInvocation add(CalleeClass(), "Add");
    const std::int32_t values[] = {std::numeric_limits<std::int32_t>::min(), -129, -128, 0, 1023, 1024,
                                   std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t value : values)
    {
        add.Arguments().Clear();
        add.Arguments().AddInt(value);
        add.Arguments().AddInt(0);
        EXPECT_EQ(value, add.InvokeReturningInt(nullptr)) << value;
    }
    // Read after the loop above has already called the method, so that the cost of a first call is
    // not counted.
    const std::uint64_t before = Kestro::GCGetTotalAllocatedBytes();
    // The product stays below 2^32, so it does not wrap, but from i = 501 on it exceeds the int
    // range: 2151778467 becomes -2143188829 in the conversion.
    for (std::uint32_t i = 0; i < 1000; ++i)
    {
        // Steps of about a thousandth of the range, through the negative half too.
        const std::int32_t value = std::int32_t(i * 4294967u);
        add.Arguments().Clear();
        add.Arguments().AddInt(value);
        add.Arguments().AddInt(0);
        EXPECT_EQ(value, add.InvokeReturningInt(nullptr));
    }
    // The match is exact: boxing even one of the thousand results would raise the total.
    EXPECT_EQ(before, Kestro::GCGetTotalAllocatedBytes());

    // What the slot holds, read as each type: a value of at least the type's size only.
    ScriptingInvocation half(CalleeClass(), "Half");
    half.Arguments().AddInt(5);
    ASSERT_TRUE(half.InvokeIntoResultSlot(nullptr));
    float halved = 0;
    EXPECT_TRUE(half.ReadResult(halved));
    EXPECT_EQ(2.5f, halved);
    double tooWide = 0;
    // A double needs 8 bytes and the result is a 4-byte float, so the read is refused.
    EXPECT_FALSE(half.ReadResult(tooWide));
    ScriptingInvocation name(CalleeClass(), "Name");
    ASSERT_TRUE(name.InvokeIntoResultSlot(nullptr));
    EXPECT_FALSE(name.ReadResult(halved));
    // A value larger than the slot keeps its first bytes.
    ScriptingInvocation widen(CalleeClass(), "Widen");
    widen.Arguments().AddInt(7);
    ASSERT_TRUE(widen.InvokeIntoResultSlot(nullptr));
    // Four ints ask for 16 of the 24 bytes of Wide. Widen(7) fills in 7 to 12, so the fourth value
    // read is 7 + 3 = 10.
    std::int32_t firstFour[4] = {};
    EXPECT_TRUE(widen.ReadResult(firstFour));
    EXPECT_EQ(10, firstFour[3]);
    // After an exception the slot reads empty.
    LogCapture log;
    log.ExpectError("ArgumentException: tile 12/7 is out of range");
    ScriptingInvocation failing(CalleeClass(), "Fail");
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(failing.InvokeIntoResultSlot(&exception));
    EXPECT_NE(nullptr, exception);
    std::int32_t untouched = 99;
    EXPECT_FALSE(failing.ReadResult(untouched));
    EXPECT_EQ(99, untouched);
}

// A script's handler of the runtime's unhandled-exception event: "message" per exception it gets.
struct Handlers
{
    // Kept between tests, hence the clear where it is used. Record may append from a worker thread
    // without a lock; that works because the test joins the thread before it reads the list or
    // makes another call.
    static inline std::vector<std::string> s_Seen;
    static void Record(Kestro::Object*, Kestro::UnhandledExceptionEventArgs* e)
    {
        // This is the message of the exception that was raised, with no type name in front, unlike
        // the log entry. The suffix makes a report marked as terminating fail the comparison.
        s_Seen.push_back(static_cast<Kestro::Exception*>(e->get_ExceptionObject())->GetMessageUTF8() +
                         (e->get_IsTerminating() ? " (terminating)" : ""));
    }
    static Kestro::UnhandledExceptionEventHandler Handler()
    {
        return Kestro::UnhandledExceptionEventHandler::New(
            [](Kestro::Object* sender, Kestro::UnhandledExceptionEventArgs* e) { Record(sender, e); });
    }
};

// Every exception the boundary stops is handed to the handlers once, as not terminating, on the
// thread of the call, whether the call logs it or its caller does.
TEST_F(ScriptingInvocationTest, CaughtExceptionsAreForwardedToTheUnhandledExceptionHandlers)
{
    Handlers::s_Seen.clear();
    Kestro::AppDomain::get_CurrentDomain()->add_UnhandledException(Handlers::Handler());
    ScriptingInvocation failing(CalleeClass(), "Fail");
    {
        LogCapture log;
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        failing.InvokeIgnoringException();
        ExpectOneChainEntry(log);
    }
    {
        LogCapture log;
        // Stays off for this invocation from here on; the calls further down build new ones, which
        // log again.
        failing.logException = false;
        failing.InvokeIgnoringException();
        EXPECT_TRUE(log.Entries().empty());
    }
    {
        LogCapture log;
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        // The attach object is declared before the invocation and so outlives it: the thread is
        // detached only when the invocation is gone.
        std::thread worker([] {
            ScopedScriptingThreadAttach attach;
            ScriptingInvocation invocation(CalleeClass(), "FailBool");
            EXPECT_FALSE(invocation.InvokeReturningBool(nullptr));
        });
        worker.join();
    }
    // One message for each of the three calls: the logged one, the one with logging off and the
    // one on the worker.
    EXPECT_EQ(std::vector<std::string>(3, "map refresh failed"), Handlers::s_Seen);

    // With forwarding off the handlers learn nothing; the entry is still written.
    SetScriptingForwardUnhandledExceptions(false);
    {
        LogCapture log;
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        ScriptingInvocation(CalleeClass(), "Fail").InvokeIgnoringException();
    }
    // The setting does not belong to an invocation, so it would stay off for later tests if it
    // were not switched back.
    SetScriptingForwardUnhandledExceptions(true);
    EXPECT_EQ(3u, Handlers::s_Seen.size());
    Kestro::AppDomain::get_CurrentDomain()->remove_UnhandledException(Handlers::Handler());
}

TEST_F(ScriptingInvocationTest, MethodsAreFoundByNameSilentlyOrWithAnError)
{
    LogCapture log;
    // Both ways of naming the method must end in the same handle. A constructor that finds nothing
    // leaves the method null, and the log is checked to be empty before the OrError forms write to
    // it.
    EXPECT_EQ(FindMethodInClass(CalleeClass(), "Add"),
              ScriptingInvocation(MonoTest::kTestImage, "InvocationTests", "Callee", "Add").method);
    EXPECT_EQ(nullptr, ScriptingInvocation(MonoTest::kTestImage, "InvocationTests", "Callee", "Missing").method);
    EXPECT_EQ(nullptr, ScriptingInvocation(MonoTest::kTestImage, "InvocationTests", "Nobody", "Add").method);
    EXPECT_EQ(nullptr, ScriptingInvocation(nullptr, "Add").method);
    EXPECT_TRUE(log.Entries().empty());

    log.ExpectError("Unable to find method Missing in [OrvexEngine.dll]OrvexEngine.Camera");
    log.ExpectError("Unable to find type [OrvexEngine.dll]OrvexEngine.Nothing");
    EXPECT_EQ(nullptr, GetScriptingMethodOrError("OrvexEngine.dll", "OrvexEngine", "Camera", "Missing"));
    EXPECT_EQ(nullptr, GetScriptingClassOrError("OrvexEngine.dll", "OrvexEngine", "Nothing"));
}

TEST_F(ScriptingInvocationTest, HierarchySearchesAndFilters)
{
    ScriptingClassPtr derived = Kestro::ClassOf<Derived*>();
    // Derived and Callee both have an Add; the search must return the nearest, which is the one
    // found with the bases left out.
    EXPECT_EQ(FindMethodInClass(derived, "Add", -1, kScriptingMethodThisClassOnly),
              FindScriptingMethodInHierarchy(derived, "Add", 0));
    EXPECT_EQ(FindMethodInClass(CalleeClass(), "Name"), FindScriptingMethodInHierarchy(derived, "Name", 0));
    EXPECT_EQ(nullptr, FindScriptingMethodInHierarchy(derived, "Name", kScriptingMethodThisClassOnly));
    EXPECT_EQ(nullptr, FindScriptingMethodInHierarchy(nullptr, "Name", 0));

    // Below a class: the class alone, then each base alone, never the stop class.
    EXPECT_EQ(FindMethodInClass(CalleeClass(), "Name"), FindScriptingMethodBelowClass("Name", derived, nullptr));
    // With Callee as the stop class only Derived is searched, and it has no Name. With null, as
    // above, the walk may go on to the root.
    EXPECT_EQ(nullptr, FindScriptingMethodBelowClass("Name", derived, CalleeClass()));
    EXPECT_EQ(FindMethodInClass(derived, "Add", -1, kScriptingMethodThisClassOnly),
              FindScriptingMethodBelowClass("Add", derived, CalleeClass()));

    EXPECT_EQ(derived, GetFirstNonGenericClass(derived, CalleeClass()));
    ScriptingClassPtr generic = Kestro::ClassOf<Generic*>();
    EXPECT_EQ(ScriptingClassGetParent(generic), GetFirstNonGenericClass(generic, nullptr));
    // A class that is itself the stop class is returned even though it is generic.
    EXPECT_EQ(generic, GetFirstNonGenericClass(generic, generic));

    struct Case
    {
        int flags;
        bool isInstance;
        int parameterCount;
        bool passes;
    };
    // The flag in the last row says where to search, not which methods pass, so a static method
    // with three parameters gets through.
    const Case cases[] = {
        {0, true, 2, true},
        {kScriptingMethodStaticOnly, true, 0, false},
        {kScriptingMethodStaticOnly, false, 0, true},
        {kScriptingMethodInstanceOnly, false, 0, false},
        {kScriptingMethodNoParameters, false, 1, false},
        {kScriptingMethodNoParameters | kScriptingMethodInstanceOnly, true, 0, true},
        {kScriptingMethodThisClassOnly, false, 3, true},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.passes, ScriptingMethodMatchesFilter(test.flags, test.isInstance, test.parameterCount))
            << test.flags << " " << test.isInstance << " " << test.parameterCount;
        // The mask restates as a number the three flags that ScriptingMethodFilterIsSet names, so
        // a change to the flag values must be made here as well.
        EXPECT_EQ((test.flags & 7) != 0, ScriptingMethodFilterIsSet(test.flags)) << test.flags;
    }
}

// A script exception stops at the boundary on every thread: one exception entry with the chain,
// null for the caller, and the process goes on.
TEST_F(ScriptingInvocationTest, AThrowingMethodLogsOneEntryWithItsChainOnTheMainThreadAndOnAWorker)
{
    ScriptingInvocation failing(CalleeClass(), "Fail");
    failing.contextInstanceID = 1234;
    {
        LogCapture log;
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, failing.Invoke(&exception));
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ("map refresh failed", exception->GetMessageUTF8());
        ExpectOneChainEntry(log);
    }
    {
        LogCapture log;
        log.ExpectError("ArgumentException: tile 12/7 is out of range");
        std::thread worker([] {
            ScopedScriptingThreadAttach attach;
            // A fatal assertion ends only the lambda, so the join below still takes place.
            ASSERT_TRUE(attach.IsAttached());
            ScriptingInvocation invocation(CalleeClass(), "FailBool");
            ScriptingExceptionPtr exception = nullptr;
            // A call that threw reads as false, so the exception pointer is needed to tell it from
            // a method that returned false.
            EXPECT_FALSE(invocation.InvokeReturningBool(&exception));
            EXPECT_NE(nullptr, exception);
        });
        worker.join();
        ExpectOneChainEntry(log);
        EXPECT_FALSE(log.Entries()[0].mainThread);
    }
    {
        // The caller logs it itself.
        LogCapture log;
        failing.logException = false;
        EXPECT_EQ(nullptr, failing.InvokeIgnoringException());
        // The caller passed no exception pointer, yet the exception can still be found in the
        // invocation's own member.
        EXPECT_NE(nullptr, failing.exception);
        EXPECT_TRUE(log.Entries().empty());
    }
}

// The worker creates no ScopedScriptingThreadAttach, so its call is refused. The caller sees this
// as it sees a failing script: a null result and an exception.
TEST_F(ScriptingInvocationTest, OnAThreadThatIsNotAttachedTheRefusalIsTheOneEntry)
{
    LogCapture log;
    std::thread worker([] {
        ScriptingInvocationNoArgs invocation(FindMethodInClass(CalleeClass(), "Fail"));
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(nullptr, invocation.Invoke(&exception));
        EXPECT_NE(nullptr, exception);
    });
    worker.join();
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(1u, entries.size());
    // Marked as expected after the fact, with the text that came, because the test fixes only one
    // part of it: the full name of the method.
    log.ExpectError(entries[0].message);
    EXPECT_NE(std::string::npos, entries[0].message.find("InvocationTests.Callee::Fail")) << entries[0].message;
}

TEST_F(ScriptingInvocationTest, AnEngineObjectArgumentGoesAsItsWrapper)
{
    ScriptingMethodPtr echo = FindMethodInClass(CalleeClass(), "Echo");
    // The test destroys this object itself, after the last use of the wrapper.
    Object* transform = Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault);
    ScriptingObjectPtr wrapper = InvokeWithObjectArgument(echo, transform);
    ASSERT_NE(nullptr, wrapper);
    // Echo returns the reference it was given, so equality shows that the object went in as the
    // wrapper it caches.
    EXPECT_EQ(transform->GetCachedScriptingObject(), wrapper);
    EXPECT_EQ(nullptr, InvokeWithObjectArgument(echo, nullptr));
    DestroySingleObject(transform);
}
} // namespace ScriptingInvocationTests
