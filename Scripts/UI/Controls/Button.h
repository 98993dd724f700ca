#pragma once
// Button: a selectable that raises its click event when clicked with the primary pointer button or
// submitted from the keyboard; a submit also shows the pressed look for one fade duration.
//   Button* ok = gameObject->AddComponent<Button>();
//   ok->get_onClick()->AddListener(Kestro::DelegateRef<void()>::Bind<&Dialog::Close>(dialog));

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/Selectable.h"

namespace OrvexEngine
{
namespace UI
{
struct ClickEvent : Events::PersistentEvent
{
    static ClickEvent* New();
};

struct Button;

// Shows the pressed look for the button's fade duration (unscaled time), then the button's state.
struct SubmitFade : Kestro::Object
{
    Button* m_Button;
    float m_FadeTime;
    float m_Elapsed;
    std::int32_t m_Stage;

    bool MoveNext();
    Kestro::Object* get_Current() { return nullptr; }
    // A fade cannot be rewound (NotSupportedException).
    void Reset();
    void Dispose();
};

struct Button : Selectable
{
    ClickEvent* m_OnClick;

    void Ctor();
    ClickEvent* get_onClick() { return m_OnClick; }
    void set_onClick(ClickEvent* value) { m_OnClick = value; }
    // Runs the listeners when the button is active and accepts interaction.
    void Activate();
    void OnClick(EventSystems::PointerEventInfo* info);
    void OnSubmit(EventSystems::SystemEventInfo* info);
};
} // namespace UI
} // namespace OrvexEngine
