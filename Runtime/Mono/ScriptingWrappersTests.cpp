/*
 * Tests wrappers of engine objects, wrappers of plain native records, and the internal calls that
 * lead from script methods back to native code. The fixture registers two native functions; small
 * script classes call them, so a test passes through script invocation, name lookup and the step
 * from wrapper to native object. Record wrappers are also followed to their end, where a finaliser
 * queues the record and the main thread deletes it. Shared counters show how far each record has
 * got and on which thread it was released.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ScriptingWrappersTests
{
// A record the engine owns and a script class holds (not an engine object).
struct Route
{
    int stops;
    // Zero means that no wrapper has been made yet; GetOrCreateHandleTrackedWrapper reads this
    // field and replaces it.
    ScriptingGCHandle wrapperHandle;
};

// Finalize raises s_HandedOver on the finaliser thread and ReleaseRoute raises the other two, so
// all three are atomic. The test that uses them resets them first.
std::atomic<int> s_Released{0};
std::atomic<int> s_ReleasedOffMainThread{0};
std::atomic<int> s_HandedOver{0};

void ReleaseRoute(void* record)
{
    // Counts a release on the wrong thread separately instead of failing here, so that the test
    // can check it afterwards.
    if (!CurrentThreadIsMainThread())
        ++s_ReleasedOffMainThread;
    ++s_Released;
    ORVEX_DELETE(static_cast<Route*>(record), kMemDefault);
}

// The native side of the test's internal calls.
Kestro::Object* Transform_GetChild(Kestro::Object* self, std::int32_t index)
{
    // Turns the wrapper into its engine object before the index is looked at, so a null or dead
    // wrapper raises its own error whatever the index is.
    Transform* transform = ScriptingReference<Transform>::GetNative(self);
    // Valid indices run from 0 to the child count minus one: with one child, 0 is answered and 1
    // raises.
    if (index < 0 || index >= transform->GetChildCount())
        RaiseOrvexException("Transform child out of bounds");
    return GetScriptingWrapper(&transform->GetChild(index));
}

std::int32_t RouteScript_GetStops(Kestro::Object* self)
{
    return ScriptingObjectGetNativeRecord<Route>(self)->stops;
}

// The script side: each method calls its internal call through the wrapper pattern.
struct Calls : Kestro::Object
{
    static Kestro::Object* GetChild(Kestro::Object* self, std::int32_t index)
    {
        // The call names the full signature, parameter list included, while the fixture registers
        // the function without that list; the lookup has to bring the two together.
        static Kestro::InternalCall<Kestro::Object*(Kestro::Object*, std::int32_t)> s_Call(
            "BindingTests.Transform::GetChild(System.Int32)");
        return s_Call(self, index);
    }
    static void Unbound(Kestro::Object* self)
    {
        // No test registers a function under this name, so the call must fail each time it is
        // made.
        static Kestro::InternalCall<void(Kestro::Object*)> s_Call("BindingTests.Transform::get_hasChanged()");
        s_Call(self);
    }
};

// Inherits the record's address field from ScriptingRecordWrapper, which lets the generic record
// functions work on it.
struct RouteScript : ScriptingRecordWrapper
{
    std::int32_t GetStops()
    {
        static Kestro::InternalCall<std::int32_t(Kestro::Object*)> s_Call("BindingTests.RouteScript::GetStops()");
        return s_Call(this);
    }
    // Taking the record also clears the field, so a record that was already taken is not released
    // a second time. The release itself is left to the main thread, since this runs on the
    // finaliser thread.
    void Finalize()
    {
        if (void* record = TakeNativeRecord(this))
        {
            ReleaseNativeRecordOnMainThread(&ReleaseRoute, record);
            // Counted after the queueing, so each record in the count is already waiting in the
            // main thread's queue. The finaliser test relies on this order.
            ++s_HandedOver;
        }
    }
};

KESTRO_CLASS(Calls, Kestro::Object, MonoTest::kTestImage, "BindingTests", "Calls")
{
    c.Method<&Calls::GetChild>("GetChild");
    c.Method<&Calls::Unbound>("Unbound");
}
KESTRO_CLASS(RouteScript, Kestro::Object, MonoTest::kTestImage, "BindingTests", "RouteScript")
{
    // Makes the inherited native field known to the script class under its script name.
    c.Field("m_NativeRecord", &RouteScript::m_NativeRecord, Kestro::kFieldPrivate);
    c.Method<&RouteScript::GetStops>("GetStops");
    c.Finalizer<&RouteScript::Finalize>();
}

// The caller owns the result and has to destroy it with DestroySingleObject.
Transform* NewTransform()
{
    return static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
}

// Calls the script method with the arguments; answers the exception it raised (null when none).
Kestro::Exception* CallScript(const char* method, Kestro::Object* self, std::int32_t index, Kestro::Object** result)
{
    // The object reference is passed directly and the integer by address. Unbound takes only self,
    // so the second entry is surplus there.
    void* arguments[] = {self, &index};
    Kestro::Exception* exception = nullptr;
    Kestro::Object* returned =
        Kestro::Invoke(Kestro::ClassOf<Calls*>()->FindMethod(method), nullptr, arguments, &exception);
    if (result != nullptr)
        *result = returned;
    return exception;
}

void ExpectException(Kestro::Exception* exception, const char* className, const std::string& message)
{
    // A failed assertion leaves just this helper, which keeps the lines below from using a null
    // exception; the calling test goes on.
    ASSERT_NE(nullptr, exception) << message;
    EXPECT_STREQ(className, exception->GetClass()->GetName().c_str()) << message;
    EXPECT_EQ(message, exception->GetMessageUTF8());
}

class EngineObjectWrappers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered again for each test, under names without a parameter list.
        RegisterInternalCall("BindingTests.Transform::GetChild", &Transform_GetChild);
        RegisterInternalCall("BindingTests.RouteScript::GetStops", &RouteScript_GetStops);
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
};

TEST_F(EngineObjectWrappers, AnObjectHasOneWrapperOfItsNearestBoundScriptClass)
{
    Transform* transform = NewTransform();
    // Animation serves as a class without a script class of its own, and MonoBehaviour as the one
    // whose wrapper is not made on demand.
    Object* animation = Object::Produce(ClassID(Animation), 0, kMemBaseObject, kCreateObjectDefault);
    Object* behaviour = Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault);

    ScriptingObjectPtr wrapper = GetScriptingWrapper(transform);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(wrapper, GetScriptingWrapper(transform));
    EXPECT_STREQ("Transform", ScriptingClassGetName(ScriptingObjectGetClass(wrapper)));
    EXPECT_EQ(transform->GetInstanceID(), ScriptingObjectGetInstanceID(wrapper));
    EXPECT_EQ(transform, ScriptingObjectGetCachedPtr(wrapper));
    // No script class of its own: the nearest bound base's.
    EXPECT_STREQ("Behaviour", ScriptingClassGetName(ScriptingObjectGetClass(GetScriptingWrapper(animation))));
    // A script component's wrapper is its script instance, which only the component makes.
    EXPECT_EQ(nullptr, GetScriptingWrapper(behaviour));
    EXPECT_EQ(nullptr, GetScriptingWrapper(nullptr));

    // A script object made by a script constructor binds once; the second one stays unbound.
    Object* other = Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault);
    // Both objects are made unbound, as a script constructor would leave them: instance ID 0 and
    // no native address.
    ScriptingObjectPtr constructed = ScriptingObjectNew(ScriptingObjectGetClass(wrapper));
    ScriptingObjectPtr late = ScriptingObjectNew(ScriptingObjectGetClass(wrapper));
    EXPECT_EQ(constructed, BindScriptingWrapper(constructed, other));
    EXPECT_EQ(constructed, BindScriptingWrapper(late, other));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(late));
    // The losing object is turned away before its fields are written, so it still has its initial
    // values.
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(late));

    EXPECT_EQ(nullptr, ScriptingWrapperForInstanceID(0, 0));
    EXPECT_EQ(wrapper, ScriptingWrapperForInstanceID(transform->GetInstanceID(), 0));
    // The loading-thread form of the lookup must find the same object and therefore the same
    // wrapper.
    EXPECT_EQ(wrapper, ScriptingWrapperForInstanceID(transform->GetInstanceID(), kLoadByInstanceID));
    EXPECT_EQ(nullptr, ScriptingWrapperForInstanceID(-987654, 0));

    // Once the object is destroyed its wrapper is dead.
    DestroySingleObject(transform);
    // The script object itself is still there; what destruction clears is its address field.
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
    DestroySingleObject(other);
    DestroySingleObject(animation);
    DestroySingleObject(behaviour);
}

TEST_F(EngineObjectWrappers, ThreadsWrappingOneObjectAtOnceEndWithOneWrapper)
{
    // The race is a matter of timing, so it is repeated with a fresh, still unwrapped object in
    // each round.
    for (int round = 0; round < 20; ++round)
    {
        Transform* transform = NewTransform();
        std::atomic<bool> go{false};
        ScriptingObjectPtr seen[2] = {};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i)
        {
            threads[i] = std::thread([&, i] {
                // Making a wrapper allocates a script object, which needs a thread attached to the
                // runtime.
                ScopedScriptingThreadAttach attach;
                // Spins without yielding so that both threads leave the loop almost together and
                // may each find no wrapper.
                while (!go.load())
                {
                }
                seen[i] = GetScriptingWrapper(transform);
                // Kept where the collector sees it until the main thread has compared.
                ScriptingGCHandle keep = ScriptingGCHandleNew(seen[i]);
                EXPECT_EQ(seen[i], transform->GetCachedScriptingObject());
                ScriptingGCHandleFree(keep);
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        // Whichever thread bound first, both must have received that wrapper, and it must be the
        // one the object keeps.
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(seen[0], transform->GetCachedScriptingObject());
        DestroySingleObject(transform);
    }
}

TEST_F(EngineObjectWrappers, BindingsResolveByTheirNameAndRaiseForMissingFunctionsAndDeadObjects)
{
    Transform* parent = NewTransform();
    Transform* child = NewTransform();
    // Gives the parent exactly one child, which makes index 0 valid and index 1 the first one out
    // of range.
    child->SetParent(parent, Transform::kWorldValuesStay);
    Kestro::Object* self = GetScriptingWrapper(parent);

    // Registered under the name alone, found by the full signature text.
    EXPECT_NE(nullptr, Kestro::ResolveInternalCall("BindingTests.Transform::GetChild(System.Int32)"));
    // Receives the returned script object; the calls that are expected to raise pass null instead.
    Kestro::Object* result = nullptr;
    EXPECT_EQ(nullptr, CallScript("GetChild", self, 0, &result));
    // The native function answers through GetScriptingWrapper, so the script side receives the
    // very wrapper that the native side sees.
    EXPECT_EQ(GetScriptingWrapper(child), result);
    ExpectException(CallScript("GetChild", self, 1, nullptr), "OrvexException", "Transform child out of bounds");

    // Nothing registered: the exact signature text, at every call.
    for (int call = 0; call < 2; ++call)
        ExpectException(CallScript("Unbound", self, 0, nullptr), "MissingMethodException",
                        "BindingTests.Transform::get_hasChanged()");

    // A null reference and a dead wrapper: an empty null-reference error, before the engine is touched.
    ExpectException(CallScript("GetChild", nullptr, 0, nullptr), "NullReferenceException", "");
    // Detached first, so that the child is no longer part of the parent when the parent is
    // destroyed, and can be destroyed by itself at the end.
    child->SetParent(nullptr, Transform::kWorldValuesStay);
    DestroySingleObject(parent);
    // The same wrapper worked above; with its engine object gone it raises the same empty error as
    // a null reference.
    ExpectException(CallScript("GetChild", self, 0, nullptr), "NullReferenceException", "");
    DestroySingleObject(child);
}

TEST_F(EngineObjectWrappers, RecordClassesReachTheirRecordAndAWrapperFollowsItsRecord)
{
    ScriptingClassPtr routeClass = Kestro::ClassOf<RouteScript*>();
    Route* route = ORVEX_NEW(Route, kMemDefault)();
    route->stops = 6;
    // A null record is answered before the handle is touched, so the next call still starts
    // without a wrapper.
    EXPECT_EQ(nullptr, GetOrCreateHandleTrackedWrapper(nullptr, route->wrapperHandle, routeClass));
    auto* wrapper = static_cast<RouteScript*>(GetOrCreateHandleTrackedWrapper(route, route->wrapperHandle, routeClass));
    ASSERT_NE(nullptr, wrapper);
    EXPECT_NE(0u, route->wrapperHandle);
    // While the first wrapper lives, the weak handle leads back to it and no second one is made.
    EXPECT_EQ(wrapper, GetOrCreateHandleTrackedWrapper(route, route->wrapperHandle, routeClass));
    EXPECT_EQ(6, wrapper->GetStops());

    // Released: every call raises "GetRef".
    EXPECT_EQ(route, TakeNativeRecord(wrapper));
    // The wrapper no longer holds an address, so the error comes up before the stops field is
    // read.
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { wrapper->GetStops(); });
    ExpectException(raised, "NullReferenceException", "GetRef");
    // The handle is stored inside the record and has to be freed before the record is deleted. The
    // wrapper's address was taken above, so its finaliser finds null and does not release the
    // record again.
    ScriptingGCHandleFree(route->wrapperHandle);
    ORVEX_DELETE(route, kMemDefault);
}

// Finalisers run on the finaliser thread; the records they hold are released on the main thread.
TEST_F(EngineObjectWrappers, FinalisersHandTheirRecordsToTheMainThread)
{
    s_Released = 0;
    s_ReleasedOffMainThread = 0;
    s_HandedOver = 0;
    constexpr int kCount = 10;
    // Makes the wrappers on a thread that ends at once, so no references to them remain on the
    // main thread's stack, where a conservative scan could find them.
    std::thread maker([] {
        ScopedScriptingThreadAttach attach;
        for (int i = 0; i < kCount; ++i)
        {
            auto* route = static_cast<RouteScript*>(ScriptingObjectNew(Kestro::ClassOf<RouteScript*>()));
            // Each wrapper gets a record of its own, which from here on is reachable only through
            // this field.
            route->m_NativeRecord.m_Value = ORVEX_NEW(Route, kMemDefault)();
        }
    });
    maker.join();
    // The collector is conservative: a stray word may keep one or two alive.
    constexpr int kExpected = kCount - 2;
    // Eight of the ten wrappers are enough to go on, and the deadline keeps the loop from running
    // for ever if fewer are finalised.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s_HandedOver < kExpected && std::chrono::steady_clock::now() < deadline)
    {
        // Finalisers run on their own thread some time after a collection, so the loop collects
        // again and then pauses to let them work.
        ScriptingGCCollect();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(s_HandedOver.load(), kExpected);
    // Although at least eight records are queued, none may be deleted before the main thread runs
    // its calls.
    EXPECT_EQ(0, s_Released.load());

    // Finalisers still running may hand over more meanwhile.
    const int handedOver = s_HandedOver;
    RunMainThreadCalls(*GetMainThreadCallQueue());
    EXPECT_GE(s_Released.load(), handedOver);
    // All the deletions must have taken place inside RunMainThreadCalls, on this thread.
    EXPECT_EQ(0, s_ReleasedOffMainThread.load());
}
} // namespace ScriptingWrappersTests
