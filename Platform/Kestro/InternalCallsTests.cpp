/*
 * Checks the registry and its wrappers from both sides: which function a signature text finds,
 * which wrapper types are refused, and whether a wrapper follows later registrations. The native
 * functions give different small numbers, so a result tells which one ran. The methods of
 * Animation hold the wrappers as function-local statics, so a wrapper keeps its resolved function
 * between calls and between tests in one process. For that reason each test registers what it
 * needs before it calls, and the one name that must stay missing is registered nowhere here.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace InternalCallsTests
{
using Kestro::ClassOf;

// The Play functions are compared by address and never called. Their different bodies also matter
// to a linker that folds identical functions, which could otherwise give two of them one address.
int PlayFirst(Kestro::String*)
{
    return 1;
}
int PlaySecond(Kestro::String*)
{
    return 2;
}
int PlayExact(Kestro::String*)
{
    return 3;
}
int StopNative()
{
    return 4;
}

// The native side of a binding that rejects null names.
int SetSpeedNative(Kestro::Object* self, Kestro::String* name, float speed)
{
    // The check comes before GetLength, so a null name leaves as a script exception that the test
    // can recognize by its class and text.
    if (name == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("(null)");
    // Both arguments enter the result, so one that is lost or misplaced on the way shows up: speed
    // 2.0 and "walk" give 2 + 4 = 6.
    return static_cast<int>(speed) + name->GetLength();
}

float HalfNative(float value)
{
    return value / 2;
}

// The two Pace functions share one type, so either can replace the other under a name without the
// wrapper refusing it.
std::int32_t PaceOne()
{
    return 1;
}
std::int32_t PaceTwo()
{
    return 2;
}

// Script-side wrappers of the calls above.
struct Animation : Kestro::Object
{
    std::int32_t SetSpeed(Kestro::String* name, float speed)
    {
        // The first parameter is spelled Kestro::Object*, not Animation*, because the whole
        // function type must equal that of SetSpeedNative; the call below converts "this" to the
        // base pointer.
        static Kestro::InternalCall<int(Kestro::Object*, Kestro::String*, float)> s_SetSpeed(
            "KestroTests.Animation::SetSpeed(System.String,System.Single)");
        return s_SetSpeed(this, name, speed);
    }
    // Declared with the wrong types: the native function takes and returns a float.
    std::int32_t HalfAsInteger(std::int32_t value)
    {
        // The text before the "(" leads to the same registered name as the wrapper in Half, so the
        // lookup succeeds and it is the type comparison that refuses the call.
        static Kestro::InternalCall<std::int32_t(std::int32_t)> s_Half("KestroTests.Animation::Half(System.Int32)");
        return s_Half(value);
    }
    float Half(float value)
    {
        static Kestro::InternalCall<float(float)> s_Half("KestroTests.Animation::Half(System.Single)");
        return s_Half(value);
    }
    // Resolves by its exact text or by the name before the "(", as registered.
    static std::int32_t Pace()
    {
        static Kestro::InternalCall<std::int32_t()> s_Pace("KestroTests.Animation::get_pace()");
        return s_Pace();
    }
    static std::int32_t Stride()
    {
        static Kestro::InternalCall<std::int32_t()> s_Stride("KestroTests.Animation::get_stride()");
        return s_Stride();
    }
    bool GetEnabled()
    {
        // No function is registered for this name, neither with the "()" nor without it, so the
        // wrapper has nothing to keep and looks the name up again at each call.
        static Kestro::InternalCall<bool(Kestro::Object*)> s_GetEnabled("KestroTests.Animation::get_enabled()");
        return s_GetEnabled(this);
    }
};

// Pace and Stride are left out because the test calls them through plain function pointers;
// SetSpeed and get_enabled must be here for FindMethod to find them.
KESTRO_CLASS(Animation, Kestro::Object, KestroTest::kTestImage, "KestroTests", "Animation")
{
    c.Method<&Animation::SetSpeed>("SetSpeed");
    c.Method<&Animation::GetEnabled>("get_enabled");
    c.Method<&Animation::HalfAsInteger>("HalfAsInteger");
    c.Method<&Animation::Half>("Half");
}

class InternalCallsTest : public KestroTest::RuntimeTest
{};

TEST_F(InternalCallsTest, SignaturesResolveByExactTextThenByTheNameBeforeTheParameters)
{
    Kestro::RegisterInternalCall("OrvexEngine.Animation::Play", &PlayFirst);
    Kestro::RegisterInternalCall("OrvexEngine.Animation::Play", &PlaySecond); // the second stays
    Kestro::RegisterInternalCall("OrvexEngine.Animation::Play(System.String)", &PlayExact);
    Kestro::RegisterInternalCall("OrvexEngine.Animation::Stop", &StopNative);

    struct Case
    {
        const char* signature;
        Kestro::InternalCallFunction expected;
    };
    // The two-parameter text has no exact entry and falls back to the bare name, which holds
    // PlaySecond, while "Play(System.String)" has its own entry and must not fall back. "Pla"
    // shows that a mere prefix of a registered name does not match.
    const Case cases[] = {
        {"OrvexEngine.Animation::Play(System.String,OrvexEngine.PlayMode)",
         reinterpret_cast<Kestro::InternalCallFunction>(&PlaySecond)},
        {"OrvexEngine.Animation::Play", reinterpret_cast<Kestro::InternalCallFunction>(&PlaySecond)},
        {"OrvexEngine.Animation::Play(System.String)", reinterpret_cast<Kestro::InternalCallFunction>(&PlayExact)},
        {"OrvexEngine.Animation::Stop()", reinterpret_cast<Kestro::InternalCallFunction>(&StopNative)},
        {"OrvexEngine.Animation::Rewind", nullptr},
        {"OrvexEngine.Animation::Rewind(System.String)", nullptr},
        {"OrvexEngine.Animation::Pla", nullptr},
        {"", nullptr},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.expected, Kestro::ResolveInternalCall(test.signature)) << test.signature;
}

TEST_F(InternalCallsTest, WrappersCallTheirBindingAndRaiseWhenItIsMissing)
{
    Kestro::RegisterInternalCall("KestroTests.Animation::SetSpeed", &SetSpeedNative);
    Kestro::Object* animation = Kestro::Object::New(ClassOf<Animation>());
    Kestro::Method* setSpeed = ClassOf<Animation>()->FindMethod("SetSpeed");

    Kestro::String* name = Kestro::String::New("walk");
    float speed = 2.0f;
    // A reference argument is the object pointer itself, a value argument the address of the
    // value.
    void* args[] = {name, &speed};
    Kestro::Exception* exception = nullptr;
    Kestro::Object* result = Kestro::Invoke(setSpeed, animation, args, &exception);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(6, Kestro::UnboxAs<std::int32_t>(result));

    // A binding's exception reaches the invoker through the wrapper.
    void* nullArgs[] = {nullptr, &speed};
    Kestro::Invoke(setSpeed, animation, nullArgs, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(ClassOf<Kestro::NullReferenceException>(), exception->GetClass());
    EXPECT_EQ("(null)", exception->GetMessageUTF8());

    // No binding: MissingMethodException with the signature text, at every call.
    Kestro::Method* getEnabled = ClassOf<Animation>()->FindMethod("get_enabled");
    // The second round shows that a failed lookup is not kept as a result: the wrapper must raise
    // again rather than call a null function.
    for (int call = 0; call < 2; ++call)
    {
        Kestro::Invoke(getEnabled, animation, nullptr, &exception);
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ(ClassOf<Kestro::MissingMethodException>(), exception->GetClass());
        EXPECT_EQ("KestroTests.Animation::get_enabled()", exception->GetMessageUTF8());
    }
}

TEST_F(InternalCallsTest, AWrapperOfAnotherFunctionTypeIsRefusedAtEveryCall)
{
    Kestro::RegisterInternalCall("KestroTests.Animation::Half", &HalfNative);
    auto* animation = static_cast<Animation*>(Kestro::Object::New(ClassOf<Animation>()));
    for (int call = 0; call < 2; ++call)
    {
        // The method is called directly, without Invoke, so CatchExceptions is what turns the
        // raised exception into a pointer to check.
        Kestro::Exception* exception = Kestro::CatchExceptions([&] { animation->HalfAsInteger(8); });
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ(ClassOf<Kestro::MissingMethodException>(), exception->GetClass());
        EXPECT_EQ("KestroTests.Animation::Half(System.Int32) is called as int (int), but the function registered for "
                  "it is float (float).",
                  exception->GetMessageUTF8());
    }
    // The wrapper of the registered type calls it.
    EXPECT_EQ(4.5f, animation->Half(9.0f));
}

// A stand-in registered over a function that a wrapper has called is called from then on, under
// the name before the "(" or the exact text, while other threads go on calling.
TEST_F(InternalCallsTest, AWrapperCallsTheFunctionRegisteredLastEvenAfterItHasCalledAnother)
{
    struct Case
    {
        const char* registeredAs;
        std::int32_t (*call)();
    };
    // One name is registered without parentheses and the other with them, so the fallback and the
    // exact text are both followed through a replacement.
    const Case cases[] = {
        {"KestroTests.Animation::get_pace", &Animation::Pace},
        {"KestroTests.Animation::get_stride()", &Animation::Stride},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.registeredAs);
        Kestro::RegisterInternalCall(c.registeredAs, &PaceOne);
        EXPECT_EQ(1, c.call());
        Kestro::RegisterInternalCall(c.registeredAs, &PaceTwo);
        EXPECT_EQ(2, c.call());
        // This still raises the registration count, so the next call looks its own name up again
        // and must arrive at the same function.
        Kestro::RegisterInternalCall("KestroTests.Animation::unrelated", &StopNative);
        EXPECT_EQ(2, c.call()) << "another name's registration changes nothing";

        std::atomic<bool> done{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> callers;
        for (int t = 0; t < 2; ++t)
        {
            // The lambda captures the locals by reference, so the threads must be joined before
            // this pass of the loop ends.
            callers.emplace_back([&] {
                while (!done.load())
                {
                    const std::int32_t value = c.call();
                    // A registration may land just before or just after a call, so both numbers
                    // are right here; any other value would mean that something else was called.
                    if (value != 1 && value != 2)
                        wrong.fetch_add(1);
                }
            });
        }
        // The last index is 199, which is odd, so PaceTwo is registered last and the final check
        // expects 2.
        for (int i = 0; i < 200; ++i)
            Kestro::RegisterInternalCall(c.registeredAs, i % 2 == 0 ? &PaceOne : &PaceTwo);
        done.store(true);
        for (std::thread& caller : callers)
            caller.join();
        EXPECT_EQ(0, wrong.load());
        EXPECT_EQ(2, c.call()) << "the last registration holds";
    }
}
} // namespace InternalCallsTests
