#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Platform/Kestro/String.h"

namespace InternalCallsTests
{
using Kestro::ClassOf;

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
    if (name == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("(null)");
    return static_cast<int>(speed) + name->GetLength();
}

// Script-side wrappers of the calls above.
struct Animation : Kestro::Object
{
    std::int32_t SetSpeed(Kestro::String* name, float speed)
    {
        static Kestro::InternalCall<int(Kestro::Object*, Kestro::String*, float)> s_SetSpeed(
            "KestroTests.Animation::SetSpeed(System.String,System.Single)");
        return s_SetSpeed(this, name, speed);
    }
    bool GetEnabled()
    {
        static Kestro::InternalCall<bool(Kestro::Object*)> s_GetEnabled("KestroTests.Animation::get_enabled()");
        return s_GetEnabled(this);
    }
};

KESTRO_CLASS(Animation, Kestro::Object, KestroTest::kTestImage, "KestroTests", "Animation")
{
    c.Method<&Animation::SetSpeed>("SetSpeed");
    c.Method<&Animation::GetEnabled>("get_enabled");
}

class InternalCallsTest : public KestroTest::RuntimeTest
{
};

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
    const Case cases[] = {
        {"OrvexEngine.Animation::Play(System.String,OrvexEngine.PlayMode)", reinterpret_cast<Kestro::InternalCallFunction>(&PlaySecond)},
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
    for (int call = 0; call < 2; ++call)
    {
        Kestro::Invoke(getEnabled, animation, nullptr, &exception);
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ(ClassOf<Kestro::MissingMethodException>(), exception->GetClass());
        EXPECT_EQ("KestroTests.Animation::get_enabled()", exception->GetMessageUTF8());
    }
}
} // namespace InternalCallsTests
