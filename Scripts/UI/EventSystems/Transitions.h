#pragma once
// Timed transitions of a colour or a number, run frame by frame as a coroutine of a host
// component. A runner belongs to the component that animates and runs one transition at a time:
// starting another stops the one under way (which keeps its last value). A host whose game object
// is inactive gets the target value at once.
//   ColorTransition fade{};
//   fade.m_StartColor = current; fade.m_TargetColor = target; fade.m_Duration = 0.1F;
//   fade.m_IgnoreTimeScale = true;
//   fade.AddChangedListener(ColorTransitionCallback::Listener::Bind<&Graphic::SetCanvasColor>(graphic));
//   m_ColorRunner->StartTween(fade);

#include "Scripts/UI/EventSystems/RuntimeEvents.h"

namespace OrvexEngine
{
namespace UI
{
enum class ColorTransitionMode : std::int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

struct ColorTransition
{
    ColorTransitionCallback* m_ChangedEvent;
    Color m_StartColor;
    Color m_TargetColor;
    ColorTransitionMode m_TweenMode;
    float m_Duration;
    bool m_IgnoreTimeScale;

    // Makes the event when missing.
    void AddChangedListener(ColorTransitionCallback::Listener listener);
    // The colour at the fraction (clamped to [0, 1]) to the listeners; Alpha keeps the start's red,
    // green and blue, RGB the start's alpha. Nothing without listeners.
    void TweenValue(float fraction);
    bool ValidTarget() const { return m_ChangedEvent != nullptr; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
};

struct FloatTransition
{
    FloatTransitionCallback* m_ChangedEvent;
    float m_StartValue;
    float m_TargetValue;
    float m_Duration;
    bool m_IgnoreTimeScale;

    void AddChangedListener(FloatTransitionCallback::Listener listener);
    void TweenValue(float fraction);
    bool ValidTarget() const { return m_ChangedEvent != nullptr; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }
    float GetDuration() const { return m_Duration; }
};

// The coroutine of one transition: a step per frame until the duration has passed, then the
// target. It cannot be rewound (Reset raises NotSupportedException).
template<typename Record>
struct TransitionRoutine : Kestro::Object
{
    Record m_Record;
    float m_Elapsed;
    std::int32_t m_Stage;

    bool MoveNext();
    Kestro::Object* get_Current() { return nullptr; }
    void Reset();
};

template<typename Record>
struct TransitionRunner : Kestro::Object
{
    MonoBehaviour* m_Host;
    TransitionRoutine<Record>* m_Running;

    static TransitionRunner* New();
    void Init(MonoBehaviour* host) { m_Host = host; }
    // A runner without a host logs a warning and does nothing.
    void StartTween(Record record);
};

typedef TransitionRunner<ColorTransition> ColorTransitionRunner;
typedef TransitionRunner<FloatTransition> FloatTransitionRunner;
} // namespace UI
} // namespace OrvexEngine
