/*
 * Runs methods of small script classes through Invoke, InvokeForValue, InvokeWithObjects and
 * RunDefaultConstructor, and checks results, written-back arguments and the exceptions that come
 * out. The fixture gives each test a new Counter whose constructor has set the count to 10, and
 * most expected numbers follow from that start. Methods change the count as they run, so the order
 * of the invokes within a test matters. The other classes stand for one case each: a value type, a
 * subclass, a class outside the hierarchy, a second enumerator and a constructor that raises.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <stdexcept>
#include <string>

namespace InvokeTests
{
using Kestro::ClassOf;

struct Point
{
    float x;
    float y;
};

// Counts how far a raising function got and which destructors ran while it unwound.
std::string s_Trace;

// An instance on the stack records that its scope was left, whether by a return or by an
// exception.
struct TraceOnUnwind
{
    ~TraceOnUnwind() { s_Trace += "[unwound]"; }
};

struct Counter : Kestro::Object
{
    std::int32_t m_Count;

    // Object::New does not run this; the count of a new object stays 0 until RunDefaultConstructor
    // is called.
    void Ctor() { m_Count = 10; }
    std::int32_t Add(std::int32_t amount, float scale)
    {
        // The product is computed as a float and cut to an integer before it is added: 5 and 2.0
        // add 10, 4 and 0.5 add 2.
        m_Count += static_cast<std::int32_t>(amount * scale);
        return m_Count;
    }
    Kestro::String* Describe(Kestro::String* prefix) const
    {
        return Kestro::String::New(prefix->ToUTF8() + ":" + std::to_string(m_Count));
    }
    // The caller's variable receives the old count and the counter takes the caller's value, so
    // one call shows that the parameter is both read and written.
    void Exchange(std::int32_t& value) { std::swap(value, m_Count); }
    // Here the method replaces the caller's pointer, so its argument is the address of a variable
    // that holds a string, not a string.
    void Name(Kestro::String*& name) const { name = Kestro::String::New("counter"); }
    void Fail(Kestro::String* message)
    {
        TraceOnUnwind guard;
        s_Trace += "[before]";
        Kestro::Raise<Kestro::ArgumentException>(message->ToUTF8());
        // Raise does not return, so this text in the trace would mean that execution went on after
        // it.
        s_Trace += "[after]";
    }
    // Catches the argument errors of Fail and lets every other exception through.
    std::int32_t FailAndRecover(Kestro::String* message)
    {
        try
        {
            Fail(message);
        }
        catch (const Kestro::ScriptException& exception)
        {
            // The bare throw passes on the same exception object, so the invoker still sees its
            // original class and message.
            if (!exception.Is<Kestro::ArgumentException>())
                throw;
            return -1;
        }
        return 0;
    }
    // This is no script exception; it checks that a plain C++ exception is turned into one at the
    // invoke boundary and does not escape through it.
    void FailNatively() { throw std::runtime_error("native fault"); }
    // The count goes up before the comparison: from 10 the first call reaches 11 and answers true,
    // the second reaches 12 and answers false.
    bool MoveNext() { return ++m_Count < 12; }
    std::int32_t Get() const { return m_Count; }
    float Half() const { return m_Count / 2.0f; }
    Counter* Self() { return this; }

    // Static, so it is invoked with a null target; its struct parameters receive the addresses of
    // the caller's points.
    static Point Midpoint(const Point& a, const Point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
    static void Nothing() {}
};

// It adds nothing of its own, so its constructor and its MoveNext have to be found in Counter.
struct SubCounter : Counter
{};

struct Unrelated : Kestro::Object
{};

// Another implementation of the enumerator interface.
struct Countdown : Kestro::Object
{
    std::int32_t m_Left;
    // Counts down where Counter counts up, so the two implementations can be told apart: from 2 it
    // answers true at 1 and false at 0.
    bool MoveNext() { return --m_Left > 0; }
};

struct Failing : Kestro::Object
{
    void Ctor() { Kestro::Raise<Kestro::InvalidOperationException>("no"); }
};

KESTRO_CLASS(Point, void, KestroTest::kTestImage, "Invoke", "Point")
{
    c.Field("x", &Point::x);
    c.Field("y", &Point::y);
}
KESTRO_CLASS(Counter, Kestro::Object, KestroTest::kTestImage, "Invoke", "Counter")
{
    // This makes a Counter a valid target for the interface's abstract MoveNext; the method bound
    // below under the same name is what then runs.
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Count", &Counter::m_Count);
    c.Constructor<&Counter::Ctor>();
    c.Method<&Counter::Add>("Add");
    c.Method<&Counter::Describe>("Describe");
    c.Method<&Counter::Exchange>("Exchange");
    c.Method<&Counter::Name>("Name");
    c.Method<&Counter::Fail>("Fail");
    c.Method<&Counter::FailAndRecover>("FailAndRecover");
    c.Method<&Counter::FailNatively>("FailNatively");
    c.Method<&Counter::MoveNext>("MoveNext");
    c.Method<&Counter::Get>("Get");
    c.Method<&Counter::Half>("Half");
    c.Method<&Counter::Self>("Self");
    c.Method<&Counter::Midpoint>("Midpoint");
    c.Method<&Counter::Nothing>("Nothing");
}
KESTRO_CLASS(SubCounter, Counter, KestroTest::kTestImage, "Invoke", "SubCounter") {}
KESTRO_CLASS(Unrelated, Kestro::Object, KestroTest::kTestImage, "Invoke", "Unrelated") {}
KESTRO_CLASS(Countdown, Kestro::Object, KestroTest::kTestImage, "Invoke", "Countdown")
{
    c.Implements<Kestro::IEnumerator>();
    c.Method<&Countdown::MoveNext>("MoveNext");
}
KESTRO_CLASS(Failing, Kestro::Object, KestroTest::kTestImage, "Invoke", "Failing")
{
    c.Constructor<&Failing::Ctor>();
}

class InvokeTest : public KestroTest::RuntimeTest
{
protected:
    void SetUp() override
    {
        KestroTest::RuntimeTest::SetUp();
        // The trace is a global that outlives a test, so text from an earlier one has to be
        // dropped first.
        s_Trace.clear();
        // Allocation and construction are separate steps, and the handle is taken between them so
        // that the object is already held while its constructor runs.
        m_Counter = static_cast<Counter*>(Kestro::Object::New(ClassOf<Counter>()));
        // The fixture lives in the C++ heap, which the collector does not scan.
        m_CounterHandle = Kestro::GCHandleNew(m_Counter, Kestro::kGCHandleStrong);
        Kestro::Exception* exception = nullptr;
        Kestro::RunDefaultConstructor(m_Counter, &exception);
        ASSERT_EQ(nullptr, exception);
    }
    // A strong handle holds its object until it is freed, so the one taken in SetUp has to be
    // given back after each test.
    void TearDown() override { Kestro::GCHandleFree(m_CounterHandle); }

    Kestro::Method* Find(const char* name) { return ClassOf<Counter>()->FindMethod(name); }

    // Invokes a method of the counter that is expected to raise; answers the exception.
    Kestro::Exception* InvokeRaising(const char* name, void** args)
    {
        Kestro::Exception* exception = nullptr;
        // A null result alone proves no failure, since void methods also give null; callers
        // therefore check the returned exception too.
        EXPECT_EQ(nullptr, Kestro::Invoke(Find(name), m_Counter, args, &exception));
        return exception;
    }

    Counter* m_Counter = nullptr;
    Kestro::GCHandle m_CounterHandle = 0;
};

TEST_F(InvokeTest, ArgumentsArriveAndValueResultsComeBackBoxed)
{
    EXPECT_EQ(10, m_Counter->m_Count); // the default constructor ran
    std::int32_t amount = 5;
    float scale = 2.0f;
    void* args[] = {&amount, &scale};
    // Starts as a pointer that is not null, so the check after the call proves that Invoke clears
    // it on success and does not merely leave it alone.
    Kestro::Exception* exception = reinterpret_cast<Kestro::Exception*>(1);
    Kestro::Object* result = Kestro::Invoke(Find("Add"), m_Counter, args, &exception);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(ClassOf<std::int32_t>(), result->GetClass());
    // The constructor's 10 plus 5 * 2.0 gives 20, both in the box and in the object.
    EXPECT_EQ(20, Kestro::UnboxAs<std::int32_t>(result));
    EXPECT_EQ(20, m_Counter->m_Count);

    void* describeArgs[] = {Kestro::String::New("count")};
    auto* text = static_cast<Kestro::String*>(Kestro::Invoke(Find("Describe"), m_Counter, describeArgs, &exception));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("count:20", text->ToUTF8());

    Point a{1, 2}, b{3, 6};
    void* pointArgs[] = {&a, &b};
    Kestro::Object* midpoint = Kestro::Invoke(Find("Midpoint"), nullptr, pointArgs, &exception);
    ASSERT_NE(nullptr, midpoint);
    EXPECT_EQ(ClassOf<Point>(), midpoint->GetClass());
    EXPECT_EQ(2.0f, Kestro::UnboxAs<Point>(midpoint).x);
    EXPECT_EQ(4.0f, Kestro::UnboxAs<Point>(midpoint).y);

    // A void method without parameters may be given a null argument block, and its null result
    // comes with no exception.
    EXPECT_EQ(nullptr, Kestro::Invoke(Find("Nothing"), nullptr, nullptr, &exception));
    EXPECT_EQ(nullptr, exception);
}

TEST_F(InvokeTest, ByReferenceParametersWriteBack)
{
    Kestro::Method* exchange = Find("Exchange");
    EXPECT_TRUE(exchange->GetParamType(0)->IsByRef());
    std::int32_t value = 3;
    void* args[] = {&value};
    // A null exception pointer is allowed; the caller then learns nothing of a raised exception
    // except through the effects checked below.
    Kestro::Invoke(exchange, m_Counter, args, nullptr);
    EXPECT_EQ(10, value);
    EXPECT_EQ(3, m_Counter->m_Count);

    Kestro::String* name = nullptr;
    // The extra address matters: Describe takes the string pointer itself, whereas this parameter
    // is a reference to the pointer.
    void* nameArgs[] = {&name};
    Kestro::Invoke(Find("Name"), m_Counter, nameArgs, nullptr);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ("counter", name->ToUTF8());
}

TEST_F(InvokeTest, ARaisedExceptionLeavesTheNativeFunctionAtOnce)
{
    void* args[] = {Kestro::String::New("bad value")};
    Kestro::Exception* exception = InvokeRaising("Fail", args);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::ArgumentException>(), exception->GetClass());
    EXPECT_EQ("bad value", exception->GetMessageUTF8());
    // Nothing after the raise ran; the function's locals were destroyed on the way out.
    EXPECT_EQ("[before][unwound]", s_Trace);

    // A script-level catch takes the exceptions it asks for.
    Kestro::Exception* none = nullptr;
    // The same argument block serves again because Fail only reads the message. The exception is
    // caught inside the method, so the invoke counts as a success and returns a boxed -1.
    Kestro::Object* recovered = Kestro::Invoke(Find("FailAndRecover"), m_Counter, args, &none);
    EXPECT_EQ(nullptr, none);
    ASSERT_NE(nullptr, recovered);
    EXPECT_EQ(-1, Kestro::UnboxAs<std::int32_t>(recovered));
}

TEST_F(InvokeTest, InvocationFaultsBecomeScriptExceptions)
{
    struct Case
    {
        const char* method;
        Kestro::Object* target;
        // False passes null in place of the argument block, which is not the same as a block that
        // holds a null argument.
        bool withArguments;
        Kestro::Class* exceptionClass;
        std::string message;
    };
    // Each row has a single fault. Midpoint is static, so its null target is allowed and only the
    // absent block is refused; FailNatively takes no parameters, so the block it is given is not
    // read.
    const Case cases[] = {
        {"Describe", nullptr, true, ClassOf<Kestro::NullReferenceException>(),
         "Object reference not set to an instance of an object."},
        {"Describe", Kestro::Object::New(ClassOf<Unrelated>()), true, ClassOf<Kestro::InvalidCastException>(),
         "Method Invoke.Counter::Describe cannot run on an object of class Invoke.Unrelated."},
        {"FailNatively", m_Counter, true, ClassOf<Kestro::Exception>(),
         "A native exception was not handled: native fault"},
        // A method with parameters invoked without an argument block.
        {"Describe", m_Counter, false, ClassOf<Kestro::TargetParameterCountException>(), "Parameter count mismatch."},
        {"Midpoint", nullptr, false, ClassOf<Kestro::TargetParameterCountException>(), "Parameter count mismatch."},
    };
    for (const Case& test : cases)
    {
        void* args[] = {Kestro::String::New("x")};
        Kestro::Exception* exception = nullptr;
        EXPECT_EQ(nullptr,
                  Kestro::Invoke(Find(test.method), test.target, test.withArguments ? args : nullptr, &exception));
        ASSERT_NE(nullptr, exception) << test.method;
        EXPECT_EQ(test.exceptionClass, exception->GetClass()) << test.method;
        EXPECT_EQ(test.message, exception->GetMessageUTF8()) << test.method;
    }
}

TEST_F(InvokeTest, AnAbstractMethodRunsTheTargetsImplementation)
{
    Kestro::Method* moveNext = ClassOf<Kestro::IEnumerator>()->FindMethod("MoveNext");
    // No constructor runs for this object, so its count is set by hand to the value that makes
    // MoveNext answer true once and then false.
    auto* sub = static_cast<Counter*>(Kestro::Object::New(ClassOf<SubCounter>()));
    sub->m_Count = 10;
    Kestro::Exception* exception = nullptr;
    Kestro::Object* first = Kestro::Invoke(moveNext, sub, nullptr, &exception);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(Kestro::UnboxAs<bool>(first));
    EXPECT_FALSE(Kestro::UnboxAs<bool>(Kestro::Invoke(moveNext, sub, nullptr, &exception)));
    EXPECT_EQ(12, sub->m_Count);

    // Each class runs its own implementation, resolved once and kept.
    auto* countdown = static_cast<Countdown*>(Kestro::Object::New(ClassOf<Countdown>()));
    countdown->m_Left = 2;
    // The two objects take turns on one interface method and must give opposite answers, so an
    // implementation kept for one class and used for the other would show. In the first pass the
    // countdown reaches 1 (true) while the counter goes from 12 to 13 (false); in the second the
    // countdown reaches 0 (false) while the counter goes from 10 to 11 (true).
    for (bool expected : {true, false})
    {
        EXPECT_EQ(expected, Kestro::UnboxAs<bool>(Kestro::Invoke(moveNext, countdown, nullptr, &exception)));
        EXPECT_EQ(!expected, Kestro::UnboxAs<bool>(Kestro::Invoke(moveNext, sub, nullptr, &exception)));
        // Without this reset the counter would stay past 12 and answer false in the second pass
        // too.
        sub->m_Count = 10;
    }
    // An object that is not an enumerator stays refused at every call.
    for (int call = 0; call < 2; ++call)
    {
        // The first call has the class look the method up, and the second must get the same
        // refusal from what the class has kept.
        Kestro::Invoke(moveNext, Kestro::Object::New(ClassOf<Unrelated>()), nullptr, &exception);
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ(ClassOf<Kestro::InvalidCastException>(), exception->GetClass());
    }
}

TEST_F(InvokeTest, ValueResultsAllocateNothingFromSharedBoxesOrIntoTheCallersStorage)
{
    Kestro::Method* moveNext = ClassOf<Kestro::IEnumerator>()->FindMethod("MoveNext");
    Kestro::Method* get = Find("Get");
    m_Counter->m_Count = 5;
    Kestro::Object* five = Kestro::Invoke(get, m_Counter, nullptr, nullptr);
    // Compares the pointers, not the numbers: equal small values come back as one object.
    EXPECT_EQ(five, Kestro::Invoke(get, m_Counter, nullptr, nullptr)); // the same shared box
    EXPECT_EQ(5, Kestro::UnboxAs<std::int32_t>(five));
    EXPECT_EQ(Kestro::BoxBoolean(true), Kestro::Invoke(moveNext, m_Counter, nullptr, nullptr));

    // Steady state: value results and interface calls allocate nothing in the script heap.
    float half = 0;
    std::uint64_t before = Kestro::GCGetTotalAllocatedBytes();
    for (int i = 0; i < 1000; ++i)
    {
        // The remainder keeps the count between 0 and 499, values for which no new box is made.
        // Half gives a float, so it goes through InvokeForValue and is written straight into the
        // local variable.
        m_Counter->m_Count = i % 500;
        Kestro::Invoke(get, m_Counter, nullptr, nullptr);
        Kestro::Invoke(moveNext, m_Counter, nullptr, nullptr);
        ASSERT_TRUE(Kestro::InvokeForValue(Find("Half"), m_Counter, nullptr, &half, nullptr));
    }
    EXPECT_EQ(before, Kestro::GCGetTotalAllocatedBytes());
    // The last pass sets 999 % 500 = 499, MoveNext raises it to 500, and half of that is 250.
    EXPECT_EQ(250.0f, half);

    // Outside the shared range a value gets its own box; a reference result can be stored too.
    m_Counter->m_Count = 5000;
    Kestro::Object* large = Kestro::Invoke(get, m_Counter, nullptr, nullptr);
    // The first box is still held in a local while the second is made, so different pointers mean
    // two separate boxes.
    EXPECT_NE(large, Kestro::Invoke(get, m_Counter, nullptr, nullptr));
    EXPECT_EQ(5000, Kestro::UnboxAs<std::int32_t>(large));
    Kestro::Object* self = nullptr;
    // For a reference result the stored value is the object pointer, so the storage has to be a
    // pointer variable and not an object.
    EXPECT_TRUE(Kestro::InvokeForValue(Find("Self"), m_Counter, nullptr, &self, nullptr));
    EXPECT_EQ(m_Counter, self);

    // After an exception nothing is stored.
    half = -1;
    Kestro::Exception* exception = nullptr;
    // The null target is refused before Half runs, so the -1 put into the variable beforehand must
    // still be there.
    EXPECT_FALSE(Kestro::InvokeForValue(Find("Half"), nullptr, nullptr, &half, &exception));
    EXPECT_EQ(ClassOf<Kestro::NullReferenceException>(), exception->GetClass());
    EXPECT_EQ(-1.0f, half);
}

TEST_F(InvokeTest, ASharedBoxPassedByReferenceIsNeverWritten)
{
    Kestro::Object* three = Kestro::BoxInt32(3);
    Kestro::Object* args[] = {three};
    Kestro::Exception* exception = nullptr;
    // InvokeWithObjects copies a shared box before it passes its data by reference. Exchange
    // therefore reads 3 from the copy and writes the old count, 10, into the copy, which is then
    // dropped.
    Kestro::InvokeWithObjects(Find("Exchange"), m_Counter, args, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(3, m_Counter->m_Count);
    EXPECT_EQ(3, Kestro::UnboxAs<std::int32_t>(three));
    // Boxing 3 again gives the same object, so a write into it would have changed the number for
    // everyone who boxes a 3.
    EXPECT_EQ(three, Kestro::BoxInt32(3));

    // A box of the caller's own receives what the method wrote.
    std::int32_t seven = 7;
    // Box makes a separate object here, so its data is passed directly and the write stays visible
    // to the caller: the box ends with the old count 3 and the counter with 7.
    Kestro::Object* own[] = {Kestro::Box(ClassOf<std::int32_t>(), &seven)};
    Kestro::InvokeWithObjects(Find("Exchange"), m_Counter, own, &exception);
    EXPECT_EQ(3, Kestro::UnboxAs<std::int32_t>(own[0]));
    EXPECT_EQ(7, m_Counter->m_Count);
}

TEST_F(InvokeTest, ObjectArgumentsAreConvertedToTheParameterTypes)
{
    Kestro::Method* add = Find("Add");
    std::int32_t amount = 4;
    float scale = 0.5f;
    Kestro::Object* args[] = {Kestro::Box(ClassOf<std::int32_t>(), &amount), Kestro::Box(ClassOf<float>(), &scale)};
    Kestro::Exception* exception = nullptr;
    Kestro::Object* result = Kestro::InvokeWithObjects(add, m_Counter, args, &exception);
    ASSERT_NE(nullptr, result);
    // The count goes from 10 to 12, because 4 * 0.5 adds 2.
    EXPECT_EQ(12, Kestro::UnboxAs<std::int32_t>(result));

    // A null value argument passes the default value.
    Kestro::Object* defaults[] = {nullptr, nullptr};
    // Both parameters become zero, so nothing is added and the count stays at 12.
    result = Kestro::InvokeWithObjects(add, m_Counter, defaults, &exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(12, Kestro::UnboxAs<std::int32_t>(result));

    Kestro::Object* tooFew[] = {args[0]};
    Kestro::InvokeWithObjects(add, m_Counter, tooFew, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::TargetParameterCountException>(), exception->GetClass());
    EXPECT_EQ("Parameter count mismatch.", exception->GetMessageUTF8());

    // The boxed float stands in both places, and the first parameter already refuses it: classes
    // must match, and no number is converted to another type. The arguments are converted before
    // the method is called, so the counter is not touched.
    Kestro::Object* wrong[] = {args[1], args[1]};
    Kestro::InvokeWithObjects(add, m_Counter, wrong, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::ArgumentException>(), exception->GetClass());
    EXPECT_EQ("Object of type 'System.Single' cannot be converted to type 'System.Int32'.",
              exception->GetMessageUTF8());
}

TEST_F(InvokeTest, DefaultConstructorsComeFromTheNearestClassAndReportExceptions)
{
    auto* sub = static_cast<Counter*>(Kestro::Object::New(ClassOf<SubCounter>()));
    EXPECT_EQ(0, sub->m_Count); // allocated without a constructor
    Kestro::Exception* exception = nullptr;
    // SubCounter has no constructor of its own, so the one of Counter runs on it and sets the
    // count to 10.
    Kestro::RunDefaultConstructor(sub, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(10, sub->m_Count);

    // The exception does not leave as a C++ exception; it is stored in the pointer, which the call
    // clears first.
    Kestro::RunDefaultConstructor(Kestro::Object::New(ClassOf<Failing>()), &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::InvalidOperationException>(), exception->GetClass());
}

TEST_F(InvokeTest, CreatingAnAbstractObjectRaises)
{
    // Object::New is called directly and not through Invoke, so CatchExceptions has to receive
    // what it raises.
    Kestro::Exception* exception = Kestro::CatchExceptions([] { Kestro::Object::New(ClassOf<Kestro::Array>()); });
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::InvalidOperationException>(), exception->GetClass());
    EXPECT_EQ("Cannot create an instance of System.Array.", exception->GetMessageUTF8());
    // A value type can be created as an object, and null from CatchExceptions means that nothing
    // was raised.
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([] { Kestro::Object::New(ClassOf<Point>()); }));
}
} // namespace InvokeTests
