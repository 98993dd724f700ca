/*
 * Runs timed changes of a colour or a number and reports the intermediate values through an event.
 * StartTween copies a record into a new TransitionRoutine and hands it to the host as a coroutine;
 * MoveNext adds the frame's time and calls the record's TweenValue, which invokes the listeners. A
 * runner needs Init before StartTween and holds the routine it started last, so that the next
 * start can stop it. The rest instantiates the templates and registers the types with the Kestro
 * runtime.
 */
#include "Scripts/UI/EventSystems/Transitions.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
// The presence of the event is what ValidTarget tests. A copy of the record made afterwards shares
// the same event, so a listener added later to the caller's record also hears the running
// transition.
void ColorTransition::AddChangedListener(ColorTransitionCallback::Listener listener)
{
    if (m_ChangedEvent == nullptr)
        m_ChangedEvent = ColorTransitionCallback::New();
    m_ChangedEvent->AddListener(listener);
}

// Halfway from (1, 0, 0, 1) to (0, 0, 1, 0), All sends (0.5, 0, 0.5, 0.5), Alpha sends (1, 0, 0,
// 0.5) and RGB sends (0.5, 0, 0.5, 1).
void ColorTransition::TweenValue(float fraction)
{
    if (!ValidTarget())
        return;
    Color color = Color::Lerp(m_StartColor, m_TargetColor, fraction);
    if (m_TweenMode == ColorTransitionMode::Alpha)
    {
        color.r = m_StartColor.r;
        color.g = m_StartColor.g;
        color.b = m_StartColor.b;
    }
    else if (m_TweenMode == ColorTransitionMode::RGB)
        color.a = m_StartColor.a;
    m_ChangedEvent->Invoke(color);
}

void FloatTransition::AddChangedListener(FloatTransitionCallback::Listener listener)
{
    if (m_ChangedEvent == nullptr)
        m_ChangedEvent = FloatTransitionCallback::New();
    m_ChangedEvent->AddListener(listener);
}

// Halfway from 0 to 8 sends 4. Without an event there is nobody to tell, so the call returns at
// once.
void FloatTransition::TweenValue(float fraction)
{
    if (!ValidTarget())
        return;
    m_ChangedEvent->Invoke(Mathf::Lerp(m_StartValue, m_TargetValue, fraction));
}

namespace
{
// MoveNext's stages.
constexpr std::int32_t kRoutineNotStarted = 0;
constexpr std::int32_t kRoutineRunning = 1;
constexpr std::int32_t kRoutineEnded = 2;
} // namespace

// Returns true while there is more to come. With a duration of 1 and steps of 0.25 the fractions
// sent are 0.25, 0.5, 0.75 and 1; the call after that sends 1 once more and ends, so listeners get
// the target twice.
template<typename Record>
bool TransitionRoutine<Record>::MoveNext()
{
    if (m_Stage == kRoutineEnded)
        return false;
    if (m_Stage == kRoutineNotStarted)
    {
        // A record without an event ends on the first call instead of using up frames for its
        // whole duration.
        if (!m_Record.ValidTarget())
        {
            m_Stage = kRoutineEnded;
            return false;
        }
        m_Elapsed = 0.0F;
        m_Stage = kRoutineRunning;
    }
    const float duration = m_Record.GetDuration();
    // A duration of 0 does not enter this branch, which also keeps the division below from
    // dividing by zero.
    if (m_Elapsed < duration)
    {
        // Time is added before the value is sent, so the first call can already move off the start
        // value.
        m_Elapsed += m_Record.GetIgnoreTimescale() ? EventSystems::UIEngineCalls::UnscaledDeltaTime()
                                                   : EventSystems::UIEngineCalls::DeltaTime();
        // The last step may overshoot: a duration of 0.75 with steps of 0.5 gives about 1.33 on
        // the second call, which is clamped to 1.
        m_Record.TweenValue(Mathf::Clamp01(m_Elapsed / duration));
        return true;
    }
    // Sent whatever the steps were, so that a transition that runs to its end finishes on the
    // target.
    m_Record.TweenValue(1.0F);
    m_Stage = kRoutineEnded;
    return false;
}

template<typename Record>
void TransitionRoutine<Record>::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("A transition cannot be rewound.");
}

// The host is not set here; until Init supplies one, StartTween only warns.
template<typename Record>
TransitionRunner<Record>* TransitionRunner<Record>::New()
{
    return static_cast<TransitionRunner*>(Kestro::Object::New(Kestro::ClassOf<TransitionRunner*>()));
}

// The record is taken by value, so later changes to the caller's start, target or duration do not
// touch the transition under way; only the event is shared.
template<typename Record>
void TransitionRunner<Record>::StartTween(Record record)
{
    if (!OrvexEngine::Object::op_Implicit(m_Host))
    {
        Debug::LogWarning(Kestro::String::New("The transition runner has no coroutine host: call Init first."));
        return;
    }
    // Stopping comes before the active check, so that a start which jumps straight to the target
    // is not overwritten by later steps of the earlier transition. A routine that ended by itself
    // is still held here until the next start.
    if (m_Running != nullptr)
    {
        m_Host->StopCoroutine(reinterpret_cast<Kestro::IEnumerator*>(m_Running));
        m_Running = nullptr;
    }
    // An inactive object runs no coroutines, so the listeners get the target directly and no
    // routine is made.
    if (!m_Host->get_gameObject()->get_activeInHierarchy())
    {
        record.TweenValue(1.0F);
        return;
    }
    auto* routine =
        static_cast<TransitionRoutine<Record>*>(Kestro::Object::New(Kestro::ClassOf<TransitionRoutine<Record>*>()));
    routine->m_Record = record;
    // Stored before StartCoroutine because that call already runs the first step: a listener that
    // starts another transition from there finds this routine in m_Running.
    m_Running = routine;
    m_Host->StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(routine));
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. A new record type needs a routine and a runner line here and its registration
// below.
template struct TransitionRoutine<ColorTransition>;
template struct TransitionRoutine<FloatTransition>;
template struct TransitionRunner<ColorTransition>;
template struct TransitionRunner<FloatTransition>;
} // namespace UI
} // namespace OrvexEngine

// Puts the tween types into one image and namespace. Base is void for the enum and the records,
// which are not Kestro objects.
#define ORVEX_UI_TWEEN_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_TWEEN_CLASS(OrvexEngine::UI::ColorTransitionMode, void, "ColorTransitionMode")
{
    using OrvexEngine::UI::ColorTransitionMode;
    c.Value("All", ColorTransitionMode::All);
    c.Value("RGB", ColorTransitionMode::RGB);
    c.Value("Alpha", ColorTransitionMode::Alpha);
}

ORVEX_UI_TWEEN_CLASS(OrvexEngine::UI::ColorTransition, void, "ColorTransition")
{
    using OrvexEngine::UI::ColorTransition;
    c.Field("m_ChangedEvent", &ColorTransition::m_ChangedEvent, Kestro::kFieldPrivate);
    c.Field("m_StartColor", &ColorTransition::m_StartColor, Kestro::kFieldPrivate);
    c.Field("m_TargetColor", &ColorTransition::m_TargetColor, Kestro::kFieldPrivate);
    c.Field("m_TweenMode", &ColorTransition::m_TweenMode, Kestro::kFieldPrivate);
    c.Field("m_Duration", &ColorTransition::m_Duration, Kestro::kFieldPrivate);
    c.Field("m_IgnoreTimeScale", &ColorTransition::m_IgnoreTimeScale, Kestro::kFieldPrivate);
    c.Method<&ColorTransition::TweenValue>("TweenValue");
    c.Method<&ColorTransition::AddChangedListener>("AddChangedListener");
    c.Method<&ColorTransition::ValidTarget>("ValidTarget");
    c.Method<&ColorTransition::GetIgnoreTimescale>("GetIgnoreTimescale");
    c.Method<&ColorTransition::GetDuration>("GetDuration");
}

ORVEX_UI_TWEEN_CLASS(OrvexEngine::UI::FloatTransition, void, "FloatTransition")
{
    using OrvexEngine::UI::FloatTransition;
    c.Field("m_ChangedEvent", &FloatTransition::m_ChangedEvent, Kestro::kFieldPrivate);
    c.Field("m_StartValue", &FloatTransition::m_StartValue, Kestro::kFieldPrivate);
    c.Field("m_TargetValue", &FloatTransition::m_TargetValue, Kestro::kFieldPrivate);
    c.Field("m_Duration", &FloatTransition::m_Duration, Kestro::kFieldPrivate);
    c.Field("m_IgnoreTimeScale", &FloatTransition::m_IgnoreTimeScale, Kestro::kFieldPrivate);
    c.Method<&FloatTransition::TweenValue>("TweenValue");
    c.Method<&FloatTransition::AddChangedListener>("AddChangedListener");
    c.Method<&FloatTransition::ValidTarget>("ValidTarget");
    c.Method<&FloatTransition::GetIgnoreTimescale>("GetIgnoreTimescale");
    c.Method<&FloatTransition::GetDuration>("GetDuration");
}

// Registers the routine and the runner of one record type. StartTween hands the routine to the
// host as an IEnumerator, so its class declares that interface here.
#define ORVEX_UI_TWEEN_RUNNER_CLASSES(Record, routineName, runnerName)                                             \
    ORVEX_UI_TWEEN_CLASS(OrvexEngine::UI::TransitionRoutine<OrvexEngine::UI::Record>, Kestro::Object, routineName) \
    {                                                                                                              \
        using Routine = OrvexEngine::UI::TransitionRoutine<OrvexEngine::UI::Record>;                               \
        c.Implements<Kestro::IEnumerator>();                                                                       \
        c.Field("m_Record", &Routine::m_Record, Kestro::kFieldPrivate);                                            \
        c.Field("m_Elapsed", &Routine::m_Elapsed, Kestro::kFieldPrivate);                                          \
        c.Field("m_Stage", &Routine::m_Stage, Kestro::kFieldPrivate);                                              \
        c.Method<&Routine::MoveNext>("MoveNext");                                                                  \
        c.Method<&Routine::get_Current>("get_Current");                                                            \
        c.Method<&Routine::Reset>("Reset");                                                                        \
    }                                                                                                              \
    ORVEX_UI_TWEEN_CLASS(OrvexEngine::UI::TransitionRunner<OrvexEngine::UI::Record>, Kestro::Object, runnerName)   \
    {                                                                                                              \
        using Runner = OrvexEngine::UI::TransitionRunner<OrvexEngine::UI::Record>;                                 \
        c.Field("m_Host", &Runner::m_Host, Kestro::kFieldPrivate);                                                 \
        c.Field("m_Running", &Runner::m_Running, Kestro::kFieldPrivate);                                           \
        c.Method<&Runner::Init>("Init");                                                                           \
        c.Method<&Runner::StartTween>("StartTween");                                                               \
    }

ORVEX_UI_TWEEN_RUNNER_CLASSES(ColorTransition, "ColorTransitionRoutine", "ColorTransitionRunner")
ORVEX_UI_TWEEN_RUNNER_CLASSES(FloatTransition, "FloatTransitionRoutine", "FloatTransitionRunner")
