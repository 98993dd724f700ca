#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Platform/Kestro/String.h"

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

struct TraceOnUnwind
{
    ~TraceOnUnwind() { s_Trace += "[unwound]"; }
};

struct Counter : Kestro::Object
{
    std::int32_t m_Count;

    void Ctor() { m_Count = 10; }
    std::int32_t Add(std::int32_t amount, float scale)
    {
        m_Count += static_cast<std::int32_t>(amount * scale);
        return m_Count;
    }
    Kestro::String* Describe(Kestro::String* prefix) const
    {
        return Kestro::String::New(prefix->ToUTF8() + ":" + std::to_string(m_Count));
    }
    void Exchange(std::int32_t& value) { std::swap(value, m_Count); }
    void Name(Kestro::String*& name) const { name = Kestro::String::New("counter"); }
    void Fail(Kestro::String* message)
    {
        TraceOnUnwind guard;
        s_Trace += "[before]";
        Kestro::Raise<Kestro::ArgumentException>(message->ToUTF8());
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
            if (!exception.Is<Kestro::ArgumentException>())
                throw;
            return -1;
        }
        return 0;
    }
    void FailNatively() { throw std::runtime_error("native fault"); }
    bool MoveNext() { return ++m_Count < 12; }

    static Point Midpoint(const Point& a, const Point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
    static void Nothing() {}
};

struct SubCounter : Counter
{
};

struct Unrelated : Kestro::Object
{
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
    c.Method<&Counter::Midpoint>("Midpoint");
    c.Method<&Counter::Nothing>("Nothing");
}
KESTRO_CLASS(SubCounter, Counter, KestroTest::kTestImage, "Invoke", "SubCounter") {}
KESTRO_CLASS(Unrelated, Kestro::Object, KestroTest::kTestImage, "Invoke", "Unrelated") {}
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
        s_Trace.clear();
        m_Counter = static_cast<Counter*>(Kestro::Object::New(ClassOf<Counter>()));
        Kestro::Exception* exception = nullptr;
        Kestro::RunDefaultConstructor(m_Counter, &exception);
        ASSERT_EQ(nullptr, exception);
    }

    Kestro::Method* Find(const char* name) { return ClassOf<Counter>()->FindMethod(name); }

    // Invokes a method of the counter that is expected to raise; answers the exception.
    Kestro::Exception* InvokeRaising(const char* name, void** args)
    {
        Kestro::Exception* exception = nullptr;
        EXPECT_EQ(nullptr, Kestro::Invoke(Find(name), m_Counter, args, &exception));
        return exception;
    }

    Counter* m_Counter = nullptr;
};

TEST_F(InvokeTest, ArgumentsArriveAndValueResultsComeBackBoxed)
{
    EXPECT_EQ(10, m_Counter->m_Count); // the default constructor ran
    std::int32_t amount = 5;
    float scale = 2.0f;
    void* args[] = {&amount, &scale};
    Kestro::Exception* exception = reinterpret_cast<Kestro::Exception*>(1);
    Kestro::Object* result = Kestro::Invoke(Find("Add"), m_Counter, args, &exception);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(ClassOf<std::int32_t>(), result->GetClass());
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

    EXPECT_EQ(nullptr, Kestro::Invoke(Find("Nothing"), nullptr, nullptr, &exception));
    EXPECT_EQ(nullptr, exception);
}

TEST_F(InvokeTest, ByReferenceParametersWriteBack)
{
    Kestro::Method* exchange = Find("Exchange");
    EXPECT_TRUE(exchange->GetParamType(0)->IsByRef());
    std::int32_t value = 3;
    void* args[] = {&value};
    Kestro::Invoke(exchange, m_Counter, args, nullptr);
    EXPECT_EQ(10, value);
    EXPECT_EQ(3, m_Counter->m_Count);

    Kestro::String* name = nullptr;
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
        Kestro::Class* exceptionClass;
        std::string message;
    };
    const Case cases[] = {
        {"Describe", nullptr, ClassOf<Kestro::NullReferenceException>(), "Object reference not set to an instance of an object."},
        {"Describe", Kestro::Object::New(ClassOf<Unrelated>()), ClassOf<Kestro::InvalidCastException>(),
         "Method Invoke.Counter::Describe cannot run on an object of class Invoke.Unrelated."},
        {"FailNatively", m_Counter, ClassOf<Kestro::Exception>(), "A native exception was not handled: native fault"},
    };
    for (const Case& test : cases)
    {
        void* args[] = {Kestro::String::New("x")};
        Kestro::Exception* exception = nullptr;
        EXPECT_EQ(nullptr, Kestro::Invoke(Find(test.method), test.target, args, &exception));
        ASSERT_NE(nullptr, exception) << test.method;
        EXPECT_EQ(test.exceptionClass, exception->GetClass()) << test.method;
        EXPECT_EQ(test.message, exception->GetMessageUTF8()) << test.method;
    }
}

TEST_F(InvokeTest, AnAbstractMethodRunsTheTargetsImplementation)
{
    Kestro::Method* moveNext = ClassOf<Kestro::IEnumerator>()->FindMethod("MoveNext");
    auto* sub = static_cast<Counter*>(Kestro::Object::New(ClassOf<SubCounter>()));
    sub->m_Count = 10;
    Kestro::Exception* exception = nullptr;
    Kestro::Object* first = Kestro::Invoke(moveNext, sub, nullptr, &exception);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(Kestro::UnboxAs<bool>(first));
    EXPECT_FALSE(Kestro::UnboxAs<bool>(Kestro::Invoke(moveNext, sub, nullptr, &exception)));
    EXPECT_EQ(12, sub->m_Count);

    Kestro::Invoke(moveNext, Kestro::Object::New(ClassOf<Unrelated>()), nullptr, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::InvalidCastException>(), exception->GetClass());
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
    EXPECT_EQ(12, Kestro::UnboxAs<std::int32_t>(result));

    // A null value argument passes the default value.
    Kestro::Object* defaults[] = {nullptr, nullptr};
    result = Kestro::InvokeWithObjects(add, m_Counter, defaults, &exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(12, Kestro::UnboxAs<std::int32_t>(result));

    Kestro::Object* tooFew[] = {args[0]};
    Kestro::InvokeWithObjects(add, m_Counter, tooFew, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::TargetParameterCountException>(), exception->GetClass());
    EXPECT_EQ("Parameter count mismatch.", exception->GetMessageUTF8());

    Kestro::Object* wrong[] = {args[1], args[1]};
    Kestro::InvokeWithObjects(add, m_Counter, wrong, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::ArgumentException>(), exception->GetClass());
    EXPECT_EQ("Object of type 'System.Single' cannot be converted to type 'System.Int32'.", exception->GetMessageUTF8());
}

TEST_F(InvokeTest, DefaultConstructorsComeFromTheNearestClassAndReportExceptions)
{
    auto* sub = static_cast<Counter*>(Kestro::Object::New(ClassOf<SubCounter>()));
    EXPECT_EQ(0, sub->m_Count); // allocated without a constructor
    Kestro::Exception* exception = nullptr;
    Kestro::RunDefaultConstructor(sub, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(10, sub->m_Count);

    Kestro::RunDefaultConstructor(Kestro::Object::New(ClassOf<Failing>()), &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::InvalidOperationException>(), exception->GetClass());
}

TEST_F(InvokeTest, CreatingAnAbstractObjectRaises)
{
    Kestro::Exception* exception = Kestro::CatchExceptions([] { Kestro::Object::New(ClassOf<Kestro::Array>()); });
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::InvalidOperationException>(), exception->GetClass());
    EXPECT_EQ("Cannot create an instance of System.Array.", exception->GetMessageUTF8());
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([] { Kestro::Object::New(ClassOf<Point>()); }));
}
} // namespace InvokeTests
