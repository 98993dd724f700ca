/*
 * Exercises DelegateRef from creation to collection: calls through bound methods and lambdas, the
 * exceptions for misuse, entry from the engine through Invoke, combining and removing, and an
 * AppDomain event built on the same delegates. Small script classes serve as targets, captures and
 * logs, so a test reads what a delegate did from the state it left in them. The lifetime tests
 * build their objects on a thread that ends first, leave a single strong handle, then collect and
 * allocate before calling the delegates. Observers share one static list, which has to be cleared
 * before each step that reads it.
 */
#include "Platform/Kestro/AppDomain.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Platform/Kestro/Thread.h"
#include "Tools/TestSupport/LogCapture.h"

#include <string>
#include <thread>
#include <vector>

namespace DelegateTests
{
using Kestro::ClassOf;
using Kestro::DelegateRef;

// Serves as a bound target, as a captured reference and, in the combination tests, as the log that
// handlers append to.
struct Label : Kestro::Object
{
    Kestro::String* m_Text;
    std::int32_t m_Clicks;

    // Returns the running total, so one result shows both that the call reached this object and
    // that the argument arrived.
    std::int32_t Click(std::int32_t times)
    {
        m_Clicks += times;
        return m_Clicks;
    }
    // Writes through a reference to the caller's pointer; if the delegate passed a copy along the
    // way, the caller's variable would stay null.
    void Rename(Kestro::String*& text) { text = m_Text; }
};

// A script object that keeps its callbacks in a managed list, as dispatchers do.
struct Dispatcher : Kestro::Object
{
    Kestro::ListRef<DelegateRef<std::string()>> m_Handlers;

    // Creates the list, so it has to run before AddHandler or RunAll; the tests call
    // RunDefaultConstructor right after Object::New for this.
    void Ctor() { m_Handlers = Kestro::ListRef<DelegateRef<std::string()>>::New(); }
    std::string RunAll()
    {
        std::string text;
        // Handlers may return std::string although they may not capture one: the restriction is on
        // what is stored in the delegate, not on its signature.
        for (DelegateRef<std::string()> handler : m_Handlers)
            text += handler() + ";";
        return text;
    }
    // Reached by the engine with a delegate as an object argument.
    void AddHandler(DelegateRef<std::string()> handler) { m_Handlers.Add(handler); }
};

// Click and Rename are not registered here, because Bind takes the member pointer at compile time
// and needs no lookup by name.
KESTRO_CLASS(Label, Kestro::Object, KestroTest::kTestImage, "Delegates", "Label")
{
    c.Field("m_Text", &Label::m_Text);
    c.Field("m_Clicks", &Label::m_Clicks);
}
KESTRO_CLASS(Dispatcher, Kestro::Object, KestroTest::kTestImage, "Delegates", "Dispatcher")
{
    c.Field("m_Handlers", &Dispatcher::m_Handlers);
    c.Constructor<&Dispatcher::Ctor>();
    // Registered because the engine test finds this method by name and calls it through Invoke.
    c.Method<&Dispatcher::AddHandler>("AddHandler");
}

Label* NewLabel(const char* text)
{
    auto* label = static_cast<Label*>(Kestro::Object::New(ClassOf<Label>()));
    label->m_Text = Kestro::String::New(text);
    return label;
}

class DelegateTest : public KestroTest::RuntimeTest
{};

TEST_F(DelegateTest, BoundMethodsAndLambdasRunWithTheirArguments)
{
    Label* label = NewLabel("ok");
    auto click = DelegateRef<std::int32_t(std::int32_t)>::Bind<&Label::Click>(label);
    EXPECT_EQ(2, click(2));
    // The total carries over from the call before: 2 + 3 is 5.
    EXPECT_EQ(5, click(3));
    // m_Target is the reference through which the delegate keeps the label alive.
    EXPECT_EQ(label, click.Get()->m_Target);
    EXPECT_EQ(ClassOf<Kestro::Callable*>(), click.Get()->GetClass());
    EXPECT_TRUE(click.Get()->IsInstanceOf(ClassOf<Kestro::MulticastDelegate*>()));

    std::int32_t step = 10;
    // Both the label reference and step are copied into the delegate. The call with 2 adds 2 * 10
    // to the 5 already counted, which gives 25.
    auto clickMore = DelegateRef<std::int32_t(std::int32_t)>::New(
        [label, step](std::int32_t times) { return label->Click(times * step); });
    EXPECT_EQ(25, clickMore(2));

    // The signature's argument type is itself a reference, so this covers forwarding through
    // operator() and RunBound without a copy.
    auto rename = DelegateRef<void(Kestro::String*&)>::Bind<&Label::Rename>(label);
    Kestro::String* text = nullptr;
    rename(text);
    EXPECT_EQ(label->m_Text, text);

    // A lambda without captures needs no room for them.
    auto constant = DelegateRef<float()>::New([] { return 1.5f; });
    // An empty class still has a sizeof of at least 1, so New passes 0 for it explicitly.
    EXPECT_EQ(0u, constant.Get()->GetClosureSize());
    EXPECT_EQ(1.5f, constant());
}

TEST_F(DelegateTest, NullDelegatesTargetsAndWrongSignaturesRaise)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so each case has to be a lambda without captures.
        void (*run)();
        Kestro::Class* exceptionClass;
        std::string message;
    };
    // The first case raises at the call, the second in Bind, the last two in FromObject. A
    // delegate of another signature passes the class check and fails on the signature; the string
    // already fails on the class, before it could be cast to Callable.
    const Case cases[] = {
        {"a null delegate", [] { DelegateRef<void()>()(); }, ClassOf<Kestro::NullReferenceException>(),
         "Object reference not set to an instance of an object."},
        {"a null target",
         [] { DelegateRef<std::int32_t(std::int32_t)>::Bind<&Label::Click>(static_cast<Label*>(nullptr)); },
         ClassOf<Kestro::ArgumentNullException>(), "target"},
        {"another signature",
         [] { DelegateRef<void()>::FromObject(DelegateRef<float()>::New([] { return 1.0f; }).Get()); },
         ClassOf<Kestro::InvalidCastException>(),
         "An object of class Kestro.Callable is not a delegate of the signature void ()."},
        {"not a delegate", [] { DelegateRef<void()>::FromObject(Kestro::String::New("x")); },
         ClassOf<Kestro::InvalidCastException>(),
         "An object of class System.String is not a delegate of the signature void ()."},
    };
    for (const Case& test : cases)
    {
        Kestro::Exception* exception = Kestro::CatchExceptions(test.run);
        ASSERT_NE(nullptr, exception) << test.name;
        EXPECT_EQ(test.exceptionClass, exception->GetClass()) << test.name;
        EXPECT_EQ(test.message, exception->GetMessageUTF8()) << test.name;
    }
    // Null is not a failed cast: it comes back as a null delegate.
    EXPECT_FALSE(DelegateRef<void()>::FromObject(nullptr));
}

TEST_F(DelegateTest, TheEngineHandsDelegatesToScriptMethodsCheckedBySignature)
{
    auto* dispatcher = static_cast<Dispatcher*>(Kestro::Object::New(ClassOf<Dispatcher>()));
    Kestro::RunDefaultConstructor(dispatcher, nullptr);
    Kestro::Method* addHandler = ClassOf<Dispatcher>()->FindMethod("AddHandler");
    // The parameter is declared as MulticastDelegate, which says nothing about the signature.
    // FromObject has to check that when the argument is converted.
    EXPECT_EQ(ClassOf<Kestro::MulticastDelegate*>(), addHandler->GetParamType(0)->GetClass());

    void* args[] = {DelegateRef<std::string()>::New([] { return std::string("engine"); }).Get()};
    // Invoke reports a raised exception through this pointer, so it is still null after a call
    // that succeeds.
    Kestro::Exception* exception = nullptr;
    Kestro::Invoke(addHandler, dispatcher, args, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ("engine;", dispatcher->RunAll());

    void* wrongArgs[] = {DelegateRef<void()>::New([] {}).Get()};
    Kestro::Invoke(addHandler, dispatcher, wrongArgs, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::InvalidCastException>(), exception->GetClass());
    // The count is still 1, so the mismatched delegate was refused before the body of AddHandler
    // could add it.
    EXPECT_EQ(1, dispatcher->m_Handlers.Count());
}

TEST_F(DelegateTest, WhatALambdaCapturedStaysAliveWhileTheDelegateIsHeld)
{
    // The dispatcher is the only root; the labels and strings are referenced only by captures.
    Kestro::GCHandle root = 0;
    // Holds handles, not object pointers, so the vector itself keeps no label alive.
    std::vector<Kestro::GCHandle> watched;
    // The objects are made on a thread that has ended before the first collection, so its locals
    // cannot be what keeps them reachable.
    std::thread([&] {
        Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
        auto* dispatcher = static_cast<Dispatcher*>(Kestro::Object::New(ClassOf<Dispatcher>()));
        Kestro::RunDefaultConstructor(dispatcher, nullptr);
        root = Kestro::GCHandleNew(dispatcher, Kestro::kGCHandleStrong);
        for (int i = 0; i < 20; ++i)
        {
            Label* label = NewLabel(("label " + std::to_string(i)).c_str());
            auto suffix = Kestro::ArrayRef<Kestro::String*>::New(1);
            suffix.SetAt(0, Kestro::String::New("!"));
            // A weak handle does not keep its label alive, so a target that is still there later
            // shows that the capture did.
            watched.push_back(Kestro::GCHandleNew(label, Kestro::kGCHandleWeak));
            dispatcher->m_Handlers.Add(DelegateRef<std::string()>::New(
                [label, suffix] { return label->m_Text->ToUTF8() + suffix.GetAt(0)->ToUTF8(); }));
        }
    }).join();
    // Allocating after each collection gives freed memory a chance to be reused; a label freed too
    // early could then read "churn" instead of its own text.
    for (int round = 0; round < 3; ++round)
    {
        Kestro::GCCollect();
        for (int i = 0; i < 2000; ++i)
            NewLabel("churn");
    }
    auto* dispatcher = static_cast<Dispatcher*>(Kestro::GCHandleGetTarget(root));
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "label " + std::to_string(i) + "!;";
    EXPECT_EQ(expected, dispatcher->RunAll());
    for (Kestro::GCHandle handle : watched)
    {
        EXPECT_NE(nullptr, Kestro::GCHandleGetTarget(handle));
        Kestro::GCHandleFree(handle);
    }
    Kestro::GCHandleFree(root);
}

// A label that writes what each handler saw into its text, "a1 b1 a2 " and so on.
std::string RunAndRead(Label* log, DelegateRef<std::int32_t(std::int32_t)> handlers, std::int32_t argument)
{
    // Starts from an empty log so that each run is read alone; null handlers are skipped and leave
    // it empty.
    log->m_Text = Kestro::String::New("");
    if (handlers)
        handlers(argument);
    return log->m_Text->ToUTF8();
}

TEST_F(DelegateTest, CombinedDelegatesRunEveryPartInOrderAndAnswerWithTheLast)
{
    using Handler = DelegateRef<std::int32_t(std::int32_t)>;
    Label* log = NewLabel("");
    // The name is captured as a native pointer, which is allowed and stays valid because the
    // callers pass string literals.
    auto part = [log](const char* name) {
        return Handler::New([log, name](std::int32_t value) {
            log->m_Text = Kestro::String::New(log->m_Text->ToUTF8() + name + std::to_string(value) + " ");
            // The result depends on the part's name as well as the argument, so it tells which
            // part answered.
            return value * static_cast<std::int32_t>(name[0]);
        });
    };
    Handler a = part("a");
    Handler b = part("b");
    Handler c = part("c");

    EXPECT_FALSE(Handler::Combine(nullptr, nullptr));
    // Comparison with == is by object identity, so these lines require a itself back, not an equal
    // copy.
    EXPECT_EQ(a, Handler::Combine(a, nullptr));
    EXPECT_EQ(a, Handler::Combine(nullptr, a));

    Handler ab = Handler::Combine(a, b);
    Handler abca = Handler::Combine(Handler::Combine(ab, c), a); // a combination's parts are flattened
    EXPECT_EQ(2, ab.GetInvocationCount());
    EXPECT_EQ(4, abca.GetInvocationCount());
    EXPECT_EQ("a1 b1 c1 a1 ", RunAndRead(log, abca, 1));
    EXPECT_EQ(3 * 'a', abca(3));                 // the last part's answer
    EXPECT_EQ("a1 b1 ", RunAndRead(log, ab, 1)); // combining made new delegates: ab is unchanged
    // The parts are a, b, c, a, so index 3 holds the very object that was combined, not a copy of
    // it.
    EXPECT_EQ(a, abca.GetInvocationAt(3));

    // Another signature cannot join.
    Kestro::Exception* exception = Kestro::CatchExceptions(
        [&] { DelegateRef<void()>::Combine(DelegateRef<void()>::New([] {}), DelegateRef<void()>()); });
    // One side is null, so Combine returns the other and has nothing to compare.
    EXPECT_EQ(nullptr, exception);
    // DelegateRef::Combine accepts one signature at compile time, so a mismatch has to go through
    // CombineCallables. The null entry is not called, since the signatures are refused first.
    exception = Kestro::CatchExceptions(
        [&] { Kestro::CombineCallables(a.Get(), DelegateRef<void()>::New([] {}).Get(), nullptr); });
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::ArgumentException>(), exception->GetClass());

    // A part that raises ends the call.
    Handler failing =
        Handler::New([](std::int32_t) -> std::int32_t { Kestro::Raise<Kestro::InvalidOperationException>("stop"); });
    Handler withFailure = Handler::Combine(Handler::Combine(a, failing), b);
    exception = Kestro::CatchExceptions([&] { RunAndRead(log, withFailure, 7); });
    ASSERT_NE(nullptr, exception);
    // The part before the failure has written "a7 " and b has not run. The log is read directly
    // because the exception left RunAndRead before it could return the text.
    EXPECT_EQ("a7 ", log->m_Text->ToUTF8());
}

TEST_F(DelegateTest, RemovingTakesOutTheLastEqualRunOfParts)
{
    using Handler = DelegateRef<std::int32_t(std::int32_t)>;
    Label* log = NewLabel("");
    Label* other = NewLabel("");
    // Each call makes a new delegate object, so a match between two of them has to come from their
    // entry and target.
    auto bound = [](Label* target) { return Handler::Bind<&Label::Click>(target); };
    // x and y capture the same label, so their captured bytes are equal and it is the entry that
    // tells them apart.
    Handler x = Handler::New([log](std::int32_t) {
        log->m_Text = Kestro::String::New(log->m_Text->ToUTF8() + "x ");
        return 0;
    });
    Handler y = Handler::New([log](std::int32_t) {
        log->m_Text = Kestro::String::New(log->m_Text->ToUTF8() + "y ");
        return 0;
    });
    Handler clickLog = bound(log);

    struct Case
    {
        const char* name;
        Handler source;
        Handler removed;
        std::int32_t count;
        // Holds what x and y write. Click changes a counter and not the text, so a remaining bound
        // part shows in count alone.
        const char* runs;
    };
    Handler xyx = Handler::Combine(Handler::Combine(x, y), x);
    Handler xyClick = Handler::Combine(Handler::Combine(x, y), clickLog);
    // For x y x, removing x takes index 2 and leaves two parts; removing y x matches indexes 1 and
    // 2 and leaves one. Removing x x finds no match, because the two x parts are not next to each
    // other.
    const Case cases[] = {
        {"the last of two equal parts", xyx, x, 2, "x y "},
        {"a run of parts", xyx, Handler::Combine(y, x), 1, "x "},
        {"a run out of order is not there", xyx, Handler::Combine(x, x), 3, "x y x "},
        // Another delegate of the same function and target counts as the same handler.
        {"an equal bound delegate", xyClick, bound(log), 2, "x y "},
        {"a bound delegate on another target", xyClick, bound(other), 3, "x y "},
        {"nothing", xyx, Handler(), 3, "x y x "},
        {"the only part", x, x, 0, ""},
    };
    for (const Case& test : cases)
    {
        const Handler left = Handler::Remove(test.source, test.removed);
        EXPECT_EQ(test.count, left.GetInvocationCount()) << test.name;
        EXPECT_EQ(test.runs, RunAndRead(log, left, 1)) << test.name;
    }
    EXPECT_EQ(y, Handler::Remove(Handler::Combine(x, y), x)); // one part left is that part itself
    EXPECT_FALSE(Handler::Remove(Handler(), x));
    // Equals compares what the delegates run; == would be false here, since bound(log) is a new
    // object.
    EXPECT_TRUE(bound(log).Equals(clickLog));
    EXPECT_FALSE(bound(other).Equals(clickLog));
}

TEST_F(DelegateTest, ACombinationKeepsItsPartsAndTheirCapturesAlive)
{
    Kestro::GCHandle root = 0;
    std::thread([&] {
        Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
        DelegateRef<std::string()> all;
        for (int i = 0; i < 20; ++i)
        {
            Label* label = NewLabel(("part " + std::to_string(i)).c_str());
            // The first round combines null with a part and gets that part back. Each later round
            // makes a new combination, and the last one holds all 20 parts.
            all = DelegateRef<std::string()>::Combine(
                all, DelegateRef<std::string()>::New([label] { return label->m_Text->ToUTF8(); }));
        }
        // The labels are reachable only from here: from the combination to its parts array, to
        // each part, to the captured pointer.
        root = Kestro::GCHandleNew(all.Get(), Kestro::kGCHandleStrong);
    }).join();
    for (int round = 0; round < 3; ++round)
    {
        Kestro::GCCollect();
        for (int i = 0; i < 2000; ++i)
            NewLabel("churn");
    }
    // The handle returns a plain Object; FromObject checks the signature and restores the typed
    // reference.
    auto all = DelegateRef<std::string()>::FromObject(Kestro::GCHandleGetTarget(root));
    ASSERT_EQ(20, all.GetInvocationCount());
    // Calling the combination returns the last part's answer alone, so each part is called
    // separately to check its label.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ("part " + std::to_string(i), all.GetInvocationAt(i)());
    EXPECT_EQ("part 19", all());
    Kestro::GCHandleFree(root);
}
} // namespace DelegateTests

namespace DelegateTests
{
// Records what the unhandled-exception handlers receive, in order ("A:tile lost", "B:tile lost
// (terminating)"); Fail raises from inside a handler.
struct Observer : Kestro::Object
{
    // Shared by all observers, so it records the order across targets. It holds native strings and
    // is not a script field.
    static inline std::vector<std::string> s_Received;
    Kestro::String* m_Name;

    void Record(Kestro::Object* sender, Kestro::UnhandledExceptionEventArgs* e)
    {
        EXPECT_EQ(Kestro::AppDomain::get_CurrentDomain(), sender);
        // The cast relies on the test passing an Exception to NotifyUnhandledException.
        s_Received.push_back(m_Name->ToUTF8() + ":" +
                             static_cast<Kestro::Exception*>(e->get_ExceptionObject())->GetMessageUTF8() +
                             (e->get_IsTerminating() ? " (terminating)" : ""));
    }
    // Has the same parameters as Record, so either can be bound on any observer; the removal
    // checks use this to vary method and target separately.
    void Fail(Kestro::Object*, Kestro::UnhandledExceptionEventArgs*)
    {
        Kestro::Raise<Kestro::InvalidOperationException>("the observer broke");
    }
};
KESTRO_CLASS(Observer, Kestro::Object, KestroTest::kTestImage, "Delegates", "Observer")
{
    c.Field("m_Name", &Observer::m_Name);
}

Observer* NewObserver(const char* name)
{
    auto* observer = static_cast<Observer*>(Kestro::Object::New(ClassOf<Observer*>()));
    observer->m_Name = Kestro::String::New(name);
    return observer;
}

TEST_F(DelegateTest, UnhandledExceptionHandlersRunInOrderAndAreRemovedByEquality)
{
    using Handler = Kestro::UnhandledExceptionEventHandler;
    Observer::s_Received.clear();
    Kestro::AppDomain* domain = Kestro::AppDomain::get_CurrentDomain();
    ASSERT_EQ(domain, Kestro::AppDomain::get_CurrentDomain());
    Observer* a = NewObserver("A");
    Observer* b = NewObserver("B");
    Observer* broken = NewObserver("broken");
    domain->add_UnhandledException(Handler::Bind<&Observer::Record>(a));
    domain->add_UnhandledException(Handler::Bind<&Observer::Fail>(broken));
    domain->add_UnhandledException(Handler::Bind<&Observer::Record>(b));
    domain->add_UnhandledException(Handler::Bind<&Observer::Record>(b));
    // Adding null changes nothing: the handlers stay A, broken, B, B.
    domain->add_UnhandledException(nullptr);
    // Created but not raised; the test hands it to NotifyUnhandledException itself.
    Kestro::Exception* lost = Kestro::Exception::New(ClassOf<Kestro::InvalidOperationException*>(), "tile lost");
    {
        // A handler that raises is reported; the ones after it still run.
        LogCapture log;
        log.ExpectError("An unhandled-exception handler raised System.InvalidOperationException: the observer broke");
        // The count includes the handler that raised, so it is 4 while three entries are recorded.
        EXPECT_EQ(4, Kestro::NotifyUnhandledException(lost, true));
    }
    EXPECT_EQ((std::vector<std::string>{"A:tile lost (terminating)", "B:tile lost (terminating)",
                                        "B:tile lost (terminating)"}),
              Observer::s_Received);

    // A delegate of the same method on the same target removes one subscription; another target's
    // or another method's removes nothing.
    Observer::s_Received.clear();
    // Takes out the last B. The next two calls match no target and method pair, and the fourth
    // takes out broken, which leaves A and B.
    domain->remove_UnhandledException(Handler::Bind<&Observer::Record>(b));
    domain->remove_UnhandledException(Handler::Bind<&Observer::Record>(broken));
    domain->remove_UnhandledException(Handler::Bind<&Observer::Fail>(a));
    domain->remove_UnhandledException(Handler::Bind<&Observer::Fail>(broken));
    EXPECT_EQ(2, Kestro::NotifyUnhandledException(lost, false));
    EXPECT_EQ((std::vector<std::string>{"A:tile lost", "B:tile lost"}), Observer::s_Received);

    // On another attached thread the handlers run there; on one that is not attached nothing runs.
    Observer::s_Received.clear();
    std::thread worker([lost] {
        Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
        EXPECT_EQ(2, Kestro::NotifyUnhandledException(lost, false));
    });
    // The join has to come before the list is read, because the worker's handlers write to it.
    worker.join();
    EXPECT_EQ(2u, Observer::s_Received.size());
    {
        LogCapture log;
        std::thread unattached([lost] { EXPECT_EQ(0, Kestro::NotifyUnhandledException(lost, false)); });
        unattached.join();
        // An assertion that stops the test, because the next line indexes the first entry.
        ASSERT_EQ(1u, log.Entries().size());
        // Expects the entry by its own text, so the test requires one message without fixing its
        // wording.
        log.ExpectError(log.Entries()[0].message);
    }
    // Takes the remaining two handlers off the domain, so that notifying finds none, and a null
    // exception also gives 0.
    domain->remove_UnhandledException(Handler::Bind<&Observer::Record>(a));
    domain->remove_UnhandledException(Handler::Bind<&Observer::Record>(b));
    EXPECT_EQ(0, Kestro::NotifyUnhandledException(lost, false));
    EXPECT_EQ(0, Kestro::NotifyUnhandledException(nullptr, false));
}
} // namespace DelegateTests
