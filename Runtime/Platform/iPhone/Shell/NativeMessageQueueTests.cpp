/*
 * Drives the native message queue from both ends: the tests queue messages for a game object by
 * name, deliver them, and compare what a script receiver recorded. The receiver writes each call
 * as text into one shared list, so order and converted argument types can be checked with plain
 * string comparison. Set-up empties that list and creates the receiving object in a player frame
 * fixture; tear-down empties the global queue, which outlives a test.
 */
#include "Runtime/Platform/iPhone/Shell/NativeMessageQueue.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NativeMessageQueueTests
{
// What the receivers were called with, as texts ("Take 3", "Take [3, 1.5, text]").
std::vector<std::string> s_Received;

// Puts the managed type in front of the value, so a test can tell an integer 3 from a float 3: a
// boxed 3 gives "int 3", a boxed 1.5 gives "float 1.5". Types without a branch here give just
// their class name.
std::string Describe(Kestro::Object* value)
{
    if (value == nullptr)
        return "null";
    ScriptingClassPtr klass = ScriptingObjectGetClass(ScriptingObjectPtr(value));
    const std::string name = ScriptingClassGetName(klass);
    if (name == "Int32")
        return "int " + std::to_string(*static_cast<SInt32*>(ScriptingValueUnbox(ScriptingObjectPtr(value))));
    if (name == "Single")
    {
        char text[32];
        std::snprintf(text, sizeof(text), "float %g",
                      *static_cast<float*>(ScriptingValueUnbox(ScriptingObjectPtr(value))));
        return text;
    }
    if (name == "String")
        return "string " + reinterpret_cast<Kestro::String*>(value)->ToUTF8();
    if (name == "Object[]")
    {
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(value);
        std::string text = "[";
        // Elements go through Describe again, so nested arrays come out as nested brackets and
        // null elements as "null".
        for (SInt32 i = 0; i < ScriptingArrayLength(array); ++i)
            text += (i > 0 ? ", " : "") + Describe(ScriptingArrayGetElement<Kestro::Object*>(array, i));
        return text + "]";
    }
    return name;
}

struct MessageReceiver : OrvexEngine::MonoBehaviour
{
    void Take(Kestro::Object* value) { s_Received.push_back("Take " + Describe(value)); }
    // Queues one more message while the queue is delivered.
    void Requeue()
    {
        // The new message is added while this one is being delivered; the first test expects its
        // "Take int 7" from the same delivery call.
        s_Received.push_back("Requeue");
        QueueScriptMessage(GetNativeMessageQueue(), "Receiver", "Take", ScriptMessageArgument::Int(7));
    }
};

KESTRO_CLASS(MessageReceiver, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "NativeMessageTests", "MessageReceiver")
{
    c.Method<&MessageReceiver::Take>("Take");
    c.Method<&MessageReceiver::Requeue>("Requeue");
}

class NativeMessageQueueTest : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        s_Received.clear();
        CreateMonoScriptForClass(Kestro::ClassOf<MessageReceiver*>());
        ASSERT_NE(nullptr, AddScript<MessageReceiver>(*Make("Receiver")));
    }
    void TearDown() override
    {
        // The queue is global, so a message left behind by a failed test would otherwise reach the
        // next one.
        GetNativeMessageQueue().messages.clear();
        PlayerFrameTest::TearDown();
    }
    static void Queue(const char* object, const char* method, const ScriptMessageArgument& argument)
    {
        QueueScriptMessage(GetNativeMessageQueue(), object, method, argument);
    }
};

TEST_F(NativeMessageQueueTest, MessagesArriveInOrderAndAMissingObjectDoesNotStopTheRest)
{
    typedef ScriptMessageArgument Arg;
    Queue("Nobody", "Take", Arg::Int(1));
    Queue("Receiver", "Take", Arg::Int(3));
    // An argument of a kind the conversion is expected not to know; like the default argument
    // beside it, it must arrive as null.
    Arg unknown;
    unknown.kind = 1;
    Queue("Receiver", "Take",
          Arg::Array(
              {Arg::Int(3), Arg::Float(1.5F), Arg::String("text"), Arg::Array({Arg::String("")}), Arg(), unknown}));
    Queue("Receiver", "Missing", Arg::Int(1));
    Queue("Receiver", "Requeue", Arg());
    // Capture starts before delivery, because the two expected log lines come from delivering, not
    // from queueing.
    LogCapture log;
    DeliverQueuedMessages(GetNativeMessageQueue());
    const std::vector<std::string> expected = {
        "Take int 3",
        "Take [int 3, float 1.5, string text, [string ], null, null]",
        "Requeue",
        "Take int 7",
    };
    EXPECT_EQ(expected, s_Received);
    EXPECT_EQ("SendMessage: object Nobody not found!\n"
              "SendMessage: object Receiver does not have receiver for function Missing!\n",
              log.ConsoleText());
    EXPECT_TRUE(GetNativeMessageQueue().messages.empty());
}

TEST_F(NativeMessageQueueTest, ArraysNestedTooDeeplyArriveAsNullBelowTheLimit)
{
    typedef ScriptMessageArgument Arg;
    Arg argument = Arg::Int(5);
    // Wraps the integer in 11 arrays. The outer 10 arrive as arrays and the 11th becomes null, so
    // the 5 never shows up in the text.
    for (int level = 0; level < 11; ++level)
        argument = Arg::Array({argument});
    Queue("Receiver", "Take", argument);
    DeliverQueuedMessages(GetNativeMessageQueue());
    ASSERT_EQ(1u, s_Received.size());
    // Ten levels convert; the eleventh (the innermost array) and what it holds do not.
    EXPECT_EQ("Take [[[[[[[[[[null]]]]]]]]]]", s_Received[0]);
}
} // namespace NativeMessageQueueTests
