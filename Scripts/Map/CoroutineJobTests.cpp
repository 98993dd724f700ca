#include "Scripts/Map/CoroutineJob.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace CoroutineJobTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::CoroutineJob;
using OrvexSlippyMap::JobEventArgs;
using OrvexSlippyMap::JobTerminationHandler;

// A coroutine that yields nothing a number of times, counting its steps; it fails at the step
// given (0: never).
struct PlainYields : Kestro::Object
{
    std::int32_t m_Yields;
    std::int32_t m_Steps;
    std::int32_t m_FailAt;
    bool MoveNext()
    {
        ++m_Steps;
        if (m_Steps == m_FailAt)
            Kestro::Raise<Kestro::InvalidOperationException>("The step failed.");
        return m_Steps <= m_Yields;
    }
    Kestro::Object* get_Current() { return nullptr; }
    void Reset() {}
};

// Records the end events it hears.
struct EndListener : Kestro::Object
{
    std::int32_t m_Ends;
    bool m_WasKilled;
    Kestro::Object* m_Owner;
    std::int32_t m_EndFrame;
    void OnEnd(Kestro::Object*, JobEventArgs* arguments)
    {
        ++m_Ends;
        m_WasKilled = arguments->get_WasKilled();
        m_Owner = arguments->get_Owner();
    }
};
} // namespace CoroutineJobTests

KESTRO_CLASS(CoroutineJobTests::PlainYields, Kestro::Object, OrvexSlippyMap::kMapImage, "CoroutineJobTests",
             "PlainYields")
{
    using CoroutineJobTests::PlainYields;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Yields", &PlainYields::m_Yields);
    c.Field("m_Steps", &PlainYields::m_Steps);
    c.Field("m_FailAt", &PlainYields::m_FailAt);
    c.Method<&PlainYields::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&PlainYields::get_Current>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&PlainYields::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(CoroutineJobTests::EndListener, Kestro::Object, OrvexSlippyMap::kMapImage, "CoroutineJobTests",
             "EndListener")
{
    using CoroutineJobTests::EndListener;
    c.Field("m_Owner", &EndListener::m_Owner);
}

namespace CoroutineJobTests
{
class Jobs : public MapFrameTest
{
protected:
    template<typename T>
    static T* New()
    {
        return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
    }
    PlainYields* Yields(int count, int failAt = 0)
    {
        PlainYields* routine = New<PlainYields>();
        routine->m_Yields = count;
        routine->m_FailAt = failAt;
        return routine;
    }
    EndListener* Listen(CoroutineJob* job)
    {
        EndListener* listener = New<EndListener>();
        job->AddTerminationHandler(JobTerminationHandler::Bind<&EndListener::OnEnd>(listener));
        return listener;
    }
    // Frames until the listener hears the end (at most the limit); the frame it heard it in.
    int FramesUntilEnd(EndListener* listener, int limit = 20)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            RunFrames(1);
            if (listener->m_Ends > 0)
                return frame;
        }
        return -1;
    }
};

TEST_F(Jobs, PlainYieldsEndInTheFrameAfterTheLastAndTheEventSaysNotKilled)
{
    Kestro::Object* owner = Kestro::String::New("owner");
    CoroutineJob* job = CoroutineJob::New(Yields(3), owner);
    EndListener* listener = Listen(job);
    EXPECT_TRUE(job->get_Running());
    // One frame before the first step, then one per yield: the end comes in the fourth.
    EXPECT_EQ(4, FramesUntilEnd(listener));
    EXPECT_FALSE(listener->m_WasKilled);
    EXPECT_EQ(owner, listener->m_Owner);
    EXPECT_FALSE(job->get_Running());
    RunFrames(3);
    EXPECT_EQ(1, listener->m_Ends);
}

TEST_F(Jobs, PausedJobsWaitAndKilledJobsEndAtTheirNextStep)
{
    PlainYields* routine = Yields(5);
    CoroutineJob* job = CoroutineJob::New(routine, nullptr);
    EndListener* listener = Listen(job);
    RunFrames(1);
    EXPECT_EQ(1, routine->m_Steps);
    job->PauseJob();
    RunFrames(4);
    EXPECT_EQ(1, routine->m_Steps);
    EXPECT_TRUE(job->get_Running());
    job->UnpauseJob();
    RunFrames(1);
    EXPECT_EQ(2, routine->m_Steps);

    // Killing a paused job clears the pause: it ends at its next step, killed, without stepping.
    job->PauseJob();
    job->KillJob();
    EXPECT_FALSE(job->get_Paused());
    EXPECT_EQ(1, FramesUntilEnd(listener));
    EXPECT_TRUE(listener->m_WasKilled);
    EXPECT_EQ(2, routine->m_Steps);

    // A delayed kill of no time takes effect at the next step; removing a handler never added
    // leaves the others.
    CoroutineJob* later = CoroutineJob::New(Yields(100), nullptr);
    EndListener* laterListener = Listen(later);
    later->RemoveTerminationHandler(JobTerminationHandler::Bind<&EndListener::OnEnd>(New<EndListener>()));
    later->KillJobAfter(0.0F);
    EXPECT_EQ(1, FramesUntilEnd(laterListener));
    EXPECT_TRUE(laterListener->m_WasKilled);

    // The same function on the same target counts as the handler added.
    CoroutineJob* quiet = CoroutineJob::New(Yields(1), nullptr);
    EndListener* quietListener = Listen(quiet);
    quiet->RemoveTerminationHandler(JobTerminationHandler::Bind<&EndListener::OnEnd>(quietListener));
    RunFrames(4);
    EXPECT_EQ(0, quietListener->m_Ends);
    EXPECT_FALSE(quiet->get_Running());
}

TEST_F(Jobs, AFailingCoroutineStillEndsItsJobAndChildrenRunOnceAfterTheParent)
{
    CoroutineJob* failing = CoroutineJob::New(Yields(5, 2), nullptr);
    EndListener* listener = Listen(failing);
    {
        LogCapture log;
        log.ExpectError("InvalidOperationException: The step failed.");
        EXPECT_EQ(2, FramesUntilEnd(listener));
    }
    EXPECT_FALSE(listener->m_WasKilled);

    PlainYields* parentRoutine = Yields(1);
    CoroutineJob* parent = CoroutineJob::New(parentRoutine, nullptr, false);
    PlainYields* first = Yields(2);
    PlainYields* second = Yields(2);
    CoroutineJob* firstChild = parent->CreateAndAddChildJob(first);
    parent->CreateAndAddChildJob(second);
    EXPECT_FALSE(firstChild->get_Running());
    EndListener* parentListener = Listen(parent);
    parent->StartJob();
    const int frames = FramesUntilEnd(parentListener, 40);
    EXPECT_GT(frames, 0);
    // Each child's coroutine was advanced by one run loop: 2 yields and the final step each.
    EXPECT_EQ(2, parentRoutine->m_Steps);
    EXPECT_EQ(3, first->m_Steps);
    EXPECT_EQ(3, second->m_Steps);
}
} // namespace CoroutineJobTests
