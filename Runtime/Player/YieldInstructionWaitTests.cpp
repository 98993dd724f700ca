#include "Runtime/Mono/YieldInstructionWait.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptRuntimeTestEnvironment.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/PlayerServices/Testing/PlayerFrameFixture.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <gtest/gtest.h>

namespace YieldInstructionWaitTests
{
// A face's yield instruction, standing in: the test decides whether its wait is taken and when it
// is over.
struct Gate : Kestro::Object
{};
KESTRO_CLASS(Gate, Kestro::Object, "OrvexEngine.dll", "YieldInstructionWaitTests", "Gate") {}

class GateWait final : public IYieldInstructionWait
{
public:
    bool Wait(ScriptingObjectPtr, Resume resume, Object* target, void* userData, Cleanup cleanup) override
    {
        ++m_Waits;
        if (!m_Take)
            return false;
        m_Resume = resume;
        m_Target = target;
        m_UserData = userData;
        m_Cleanup = cleanup;
        return true;
    }
    // The instruction is ready: the coroutine goes on, and the wait lets go of it.
    void Open()
    {
        m_Resume(m_Target, m_UserData);
        m_Cleanup(m_UserData);
        m_Resume = nullptr;
    }

    bool m_Take = true;
    int m_Waits = 0;
    Resume m_Resume = nullptr;
    Object* m_Target = nullptr;
    void* m_UserData = nullptr;
    Cleanup m_Cleanup = nullptr;
};
GateWait s_GateWait;
ORVEX_REGISTER_YIELD_INSTRUCTION_WAIT(s_GateWait, "YieldInstructionWaitTests", "Gate");

int s_Steps = 0;

// A coroutine that yields a gate once, then ends.
struct PassGate : Kestro::Object
{
    Kestro::Object* m_Gate;
    std::int32_t m_Step;
    bool MoveNext()
    {
        ++s_Steps;
        return m_Step++ == 0;
    }
    Kestro::Object* get_Current() { return m_Gate; }
    void Reset() {}
};
KESTRO_CLASS(PassGate, Kestro::Object, MonoTest::kTestImage, "YieldInstructionWaitTests", "PassGate")
{
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Gate", &PassGate::m_Gate);
    c.Field("m_Step", &PassGate::m_Step);
    c.Method<&PassGate::MoveNext>("MoveNext");
    c.Method<&PassGate::get_Current>("get_Current");
    c.Method<&PassGate::Reset>("Reset");
}

struct Walker : OrvexEngine::MonoBehaviour
{};
KESTRO_CLASS(Walker, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "YieldInstructionWaitTests", "Walker") {}

class YieldInstructionWait : public PlayerFrameTest
{
protected:
    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        CreateMonoScriptForClass(Kestro::ClassOf<Walker*>());
        s_Steps = 0;
        s_GateWait = GateWait();
    }
};

// A coroutine that yields a face's instruction goes on when the face says so, not with the
// frames; one whose wait the face does not take stays where it is.
TEST_F(YieldInstructionWait, ACoroutineGoesOnWhenTheFaceCallsBackAndNeverWhenTheFaceDeclines)
{
    for (const bool take : {true, false})
    {
        SCOPED_TRACE(take ? "taken" : "declined");
        s_Steps = 0;
        s_GateWait = GateWait();
        s_GateWait.m_Take = take;
        MonoBehaviour* walker = AddScript<Walker>(*Make("Walker"));
        auto* coroutine = static_cast<PassGate*>(Kestro::Object::New(Kestro::ClassOf<PassGate*>()));
        coroutine->m_Gate = Kestro::Object::New(Kestro::ClassOf<Gate*>());
        walker->StartCoroutineEnumerator(reinterpret_cast<ScriptingObjectPtr>(coroutine));
        EXPECT_EQ(1, s_GateWait.m_Waits);
        for (int frame = 0; frame < 3; ++frame)
            PlayerLoop(false, true, nullptr);
        EXPECT_EQ(1, s_Steps);
        if (take)
        {
            EXPECT_EQ(walker, s_GateWait.m_Target);
            s_GateWait.Open();
            EXPECT_EQ(2, s_Steps);
        }
    }
}
} // namespace YieldInstructionWaitTests
