#include "Scripts/UI/Controls/Button.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/UIEngineCalls.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
namespace
{
constexpr std::int32_t kFadeNotStarted = 0;
constexpr std::int32_t kFadeWaiting = 1;
constexpr std::int32_t kFadeFinished = 2;
} // namespace

ClickEvent* ClickEvent::New()
{
    auto* event = static_cast<ClickEvent*>(Kestro::Object::New(Kestro::ClassOf<ClickEvent*>()));
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(0);
    event->Ctor();
    return event;
}

bool SubmitFade::MoveNext()
{
    if (m_Stage == kFadeFinished)
        return false;
    if (m_Stage == kFadeNotStarted)
    {
        m_FadeTime = m_Button->m_Colors.m_FadeDuration;
        m_Elapsed = 0.0F;
        m_Stage = kFadeWaiting;
    }
    if (m_Elapsed < m_FadeTime)
    {
        m_Elapsed += EventSystems::UIEngineCalls::UnscaledDeltaTime();
        return true;
    }
    m_Button->ApplyState(m_Button->get_currentState(), false);
    m_Stage = kFadeFinished;
    return false;
}

void SubmitFade::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("The submit fade cannot be rewound.");
}

void SubmitFade::Dispose()
{
    m_Stage = kFadeFinished;
}

void Button::Ctor()
{
    m_OnClick = ClickEvent::New();
    Selectable::Ctor();
}

void Button::Activate()
{
    if (!IsActiveElement() || !AcceptsInteraction())
        return;
    m_OnClick->Invoke();
}

void Button::OnClick(EventSystems::PointerEventInfo* info)
{
    if (info->get_button() != EventSystems::PointerButton::Left)
        return;
    Activate();
}

void Button::OnSubmit(EventSystems::SystemEventInfo*)
{
    Activate();
    // A listener may have disabled the button or taken its interactability away.
    if (!IsActiveElement() || !AcceptsInteraction())
        return;
    ApplyState(SelectionState::Pressed, false);
    auto* fade = static_cast<SubmitFade*>(Kestro::Object::New(Kestro::ClassOf<SubmitFade*>()));
    fade->m_Button = this;
    StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(fade));
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_UI_BUTTON_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_BUTTON_CLASS(OrvexEngine::UI::ClickEvent, OrvexEngine::Events::PersistentEvent, "ClickEvent")
{
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_BUTTON_CLASS(OrvexEngine::UI::SubmitFade, Kestro::Object, "SubmitFade")
{
    using OrvexEngine::UI::SubmitFade;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Button", &SubmitFade::m_Button, Kestro::kFieldPrivate);
    c.Field("m_FadeTime", &SubmitFade::m_FadeTime, Kestro::kFieldPrivate);
    c.Field("m_Elapsed", &SubmitFade::m_Elapsed, Kestro::kFieldPrivate);
    c.Field("m_Stage", &SubmitFade::m_Stage, Kestro::kFieldPrivate);
    c.Method<&SubmitFade::MoveNext>("MoveNext");
    c.Method<&SubmitFade::get_Current>("get_Current");
    c.Method<&SubmitFade::Reset>("Reset");
    c.Method<&SubmitFade::Dispose>("Dispose");
}

ORVEX_UI_BUTTON_CLASS(OrvexEngine::UI::Button, OrvexEngine::UI::Selectable, "Button")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Button", 30};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Button;
    using namespace OrvexEngine::EventSystems;
    c.Implements<IClickReceiver>();
    c.Implements<ISubmitReceiver>();
    c.Field("m_OnClick", &Button::m_OnClick, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>())
        .AddAttribute(Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(), "onClick");
    c.Constructor<&Button::Ctor>();
    c.Method<&Button::get_onClick>("get_onClick");
    c.Method<&Button::set_onClick>("set_onClick");
    c.Method<&Button::Activate>("Activate");
    c.Method<&Button::OnClick>("OnClick", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Button::OnSubmit>("OnSubmit", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
