/*
 * Checks the transitions by running them on a TweenHost that records the values and colours it is
 * sent. The fixture fixes the frame times, so the tests can step with Frame and compare the
 * recorded lists exactly. StartTween itself delivers the first step, so a running transition has
 * one value recorded before the first Frame. The last test covers listeners stored in the event,
 * both for a transition and for an event trigger.
 */
#include "Scripts/UI/EventSystems/Transitions.h"

#include "Scripts/UI/EventSystems/EventDispatch.h"
#include "Scripts/UI/EventSystems/EventTrigger.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace TransitionsTests
{
// Initialising this constant calls AddOnce at load time, before gtest starts a test.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color;
using OrvexEngine::GameObject;
using OrvexEngine::UI::ColorTransition;
using OrvexEngine::UI::ColorTransitionCallback;
using OrvexEngine::UI::ColorTransitionMode;
using OrvexEngine::UI::FloatTransition;
using OrvexEngine::UI::FloatTransitionCallback;
using UITestScripts::TweenHost;

// Copies the host's list into a vector, which gtest can compare and print.
std::vector<float> Values(TweenHost* host)
{
    std::vector<float> values;
    for (float value : host->m_Values)
        values.push_back(value);
    return values;
}

class Tweens : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        // Steps exact in binary: a quarter of a second per frame, scaled or not.
        UITestSupport::s_UnscaledDeltaTime = 0.25F;
        // Twice the unscaled step, so the recorded values show which of the two clocks a
        // transition followed.
        UITestSupport::s_DeltaTime = 0.5F;
        m_Host = Add<TweenHost>(Make("host"));
    }

    // Builds a transition that already reports to m_Host. The empty braces matter: they leave the
    // event null, so AddChangedListener makes a new one for each transition.
    FloatTransition Numbers(float from, float to, float duration, bool unscaled = true)
    {
        FloatTransition transition{};
        transition.m_StartValue = from;
        transition.m_TargetValue = to;
        transition.m_Duration = duration;
        transition.m_IgnoreTimeScale = unscaled;
        transition.AddChangedListener(FloatTransitionCallback::Listener::Bind<&TweenHost::OnValue>(m_Host));
        return transition;
    }

    TweenHost* m_Host = nullptr;
};

TEST_F(Tweens, AStepPerFrameUntilTheDurationThenTheTarget)
{
    m_Host->m_FloatRunner->StartTween(Numbers(0.0F, 8.0F, 1.0F));
    // The first step ran inside StartTween: a quarter of the way from 0 to 8 is 2.
    EXPECT_EQ((std::vector<float>{2.0F}), Values(m_Host));
    // One frame more than needed: four frames bring 4, 6, 8 and the closing 8, and the fifth shows
    // that nothing follows.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ((std::vector<float>{2.0F, 4.0F, 6.0F, 8.0F, 8.0F}), Values(m_Host));

    // Scaled time advances by the frame's scaled delta.
    m_Host->m_Values.Clear();
    m_Host->m_FloatRunner->StartTween(Numbers(0.0F, 8.0F, 1.0F, false));
    // With steps of 0.5, StartTween sent 4, this frame sends 8 and the next the closing 8.
    Frame();
    Frame();
    EXPECT_EQ((std::vector<float>{4.0F, 8.0F, 8.0F}), Values(m_Host));

    // Duration 0: the target at once, nothing in between.
    m_Host->m_Values.Clear();
    m_Host->m_FloatRunner->StartTween(Numbers(0.0F, 8.0F, 0.0F));
    // Shows that with a duration of 0 the target is sent once and not repeated on the next frame.
    Frame();
    EXPECT_EQ((std::vector<float>{8.0F}), Values(m_Host));
}

TEST_F(Tweens, ANewTransitionStopsTheOneUnderWayWhereItIs)
{
    m_Host->m_FloatRunner->StartTween(Numbers(0.0F, 8.0F, 1.0F));
    Frame();
    // The first transition has sent 2 and 4 by now. The second sends 125 at once, a quarter of the
    // way along its own range, and neither 6 nor 8 may appear afterwards.
    m_Host->m_FloatRunner->StartTween(Numbers(100.0F, 200.0F, 1.0F));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ((std::vector<float>{2.0F, 4.0F, 125.0F, 150.0F, 175.0F, 200.0F, 200.0F}), Values(m_Host));
}

TEST_F(Tweens, ColourModesKeepTheStartsOtherChannels)
{
    // Start and target differ in red, blue and alpha, so the three modes give three different
    // results.
    struct Case
    {
        ColorTransitionMode mode;
        Color expected;
    };
    const Case cases[] = {
        {ColorTransitionMode::All, {0, 0, 1, 0}},
        {ColorTransitionMode::Alpha, {1, 0, 0, 0}},
        {ColorTransitionMode::RGB, {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        m_Host->m_Colors.Clear();
        ColorTransition fade{};
        fade.m_StartColor = Color{1, 0, 0, 1};
        fade.m_TargetColor = Color{0, 0, 1, 0};
        fade.m_TweenMode = c.mode;
        // With no duration the target arrives within StartTween, so no frame is needed before the
        // check.
        fade.m_Duration = 0.0F;
        fade.AddChangedListener(ColorTransitionCallback::Listener::Bind<&TweenHost::OnColor>(m_Host));
        m_Host->m_ColorRunner->StartTween(fade);
        ASSERT_EQ(1, m_Host->m_Colors.Count());
        const Color color = m_Host->m_Colors.GetAt(0);
        EXPECT_EQ(c.expected.r, color.r);
        EXPECT_EQ(c.expected.g, color.g);
        EXPECT_EQ(c.expected.b, color.b);
        EXPECT_EQ(c.expected.a, color.a);
    }
}

TEST_F(Tweens, AnInactiveHostGetsTheTargetAtOnceAndNoHostOrListenerDoesNothing)
{
    m_Host->get_gameObject()->SetActive(false);
    // No Frame follows, so the 8 can only have been sent by StartTween itself.
    m_Host->m_FloatRunner->StartTween(Numbers(0.0F, 8.0F, 1.0F));
    EXPECT_EQ((std::vector<float>{8.0F}), Values(m_Host));
    m_Host->get_gameObject()->SetActive(true);

    // No listener: the coroutine ends at once.
    m_Host->m_Values.Clear();
    // Without AddChangedListener the event stays null, and ValidTarget fails on the first
    // MoveNext.
    FloatTransition silent{};
    silent.m_Duration = 1.0F;
    m_Host->m_FloatRunner->StartTween(silent);
    Frame();
    EXPECT_TRUE(Values(m_Host).empty());

    // No host: a warning and nothing else.
    LogCapture log;
    // Comes straight from New without Init. The record still reports to m_Host, so an empty list
    // proves that no value was sent.
    OrvexEngine::UI::FloatTransitionRunner::New()->StartTween(Numbers(0.0F, 8.0F, 1.0F));
    EXPECT_TRUE(Values(m_Host).empty());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("The transition runner has no coroutine host: call Init first.", log.Entries()[0].message);
}

// Listeners stored with the scene: a target, a public method by name and a fixed argument or the
// event's own.
OrvexEngine::Events::PersistentListener* AddStored(OrvexEngine::Events::PersistentEventBase* event,
                                                   OrvexEngine::Object* target, const char* method,
                                                   OrvexEngine::Events::ListenerMode mode)
{
    auto* listener = OrvexEngine::Events::PersistentListener::New();
    listener->m_Target = target;
    listener->m_MethodName = Kestro::String::New(method);
    listener->m_Mode = mode;
    event->GetPersistentListeners().Add(listener);
    // The listener went straight into the list, so the event has to be told that its stored calls
    // changed.
    event->MarkPersistentCallsDirty();
    return listener;
}

TEST_F(Tweens, StoredListenersOfTweensAndTriggersRunBeforeTheAddedOnes)
{
    using OrvexEngine::Events::ListenerMode;
    FloatTransition transition = Numbers(0.0F, 8.0F, 1.0F);
    AddStored(transition.m_ChangedEvent, m_Host, "OnValue", ListenerMode::FloatArgument)->m_Arguments->m_FloatArgument =
        -1.0F;
    AddStored(transition.m_ChangedEvent, m_Host, "OnValue", ListenerMode::EventDefined);
    // Called directly, without a runner. Halfway is 4, which the event-defined listener and the
    // added one receive, while the first stored listener gets its fixed -1.
    transition.TweenValue(0.5F);
    EXPECT_EQ((std::vector<float>{-1.0F, 4.0F, 4.0F}), Values(m_Host));

    // A trigger entry's stored listener with its own argument runs on the event of its kind.
    m_Host->m_Values.Clear();
    GameObject* target = Make("target");
    auto* trigger = Add<OrvexEngine::EventSystems::EventTrigger>(target);
    // The entry's kind is left as New sets it, and the test relies on that matching the Click sent
    // below.
    auto* entry = OrvexEngine::EventSystems::TriggerEntry::New();
    AddStored(entry->m_Callback, m_Host, "OnValue", ListenerMode::FloatArgument)->m_Arguments->m_FloatArgument = 3.0F;
    // A method that takes no trigger payload is not an event-defined listener: no call.
    AddStored(entry->m_Callback, m_Host, "OnValue", ListenerMode::EventDefined);
    trigger->get_triggers().Add(entry);
    auto* events = Add<OrvexEngine::EventSystems::EventSystem>(Make("events"));
    EXPECT_TRUE(OrvexEngine::EventSystems::EventDispatch::Execute(
        target, OrvexEngine::EventSystems::PointerEventInfo::New(events),
        OrvexEngine::EventSystems::UIEventKind::Click));
    EXPECT_EQ((std::vector<float>{3.0F}), Values(m_Host));
}
} // namespace TransitionsTests
