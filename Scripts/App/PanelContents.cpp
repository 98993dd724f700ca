/*
 * Fills the screen's panels with boxes, labels, buttons and input fields built in code, and
 * connects the buttons to the screen's methods. Awake finds the screen on the same object and
 * BuildContents does the rest: canvas scaling, pointer input, one builder per panel that exists,
 * then canvas renderers for what was built. The builders share a few helpers that make a control,
 * attach it to a box and place it by anchors and offsets. Some controls are also handed to the
 * screen or to small panel behaviours, which work with them later.
 */
#include "Scripts/App/PanelContents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Delegate.h"
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/AppPanels.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Text/Fonts.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Controls/StandardControlFactory.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/InputModules.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Layout/RectLayout.h"

namespace OrvexApp
{
namespace PanelContentsDetail
{
using OrvexEngine::Color;
using OrvexEngine::GameObject;
using OrvexEngine::RectTransform;
using OrvexEngine::Vector2;
using OrvexEngine::UI::StandardControlFactory;

// Lengths here are in the canvas's reference units, which the scaler set up in BuildContents fits
// to the real screen.
constexpr float kMargin = 20.0F;
// Also used to place the notice box, so a change here moves that box too.
constexpr float kFallbackBoxHeight = 104.0F;
// The height of buttons and input fields; box heights are computed from it and the margin.
constexpr float kRowHeight = 64.0F;
constexpr std::int32_t kTextSize = 26;
constexpr std::int32_t kControlTextSize = 28;
// Dark boxes with light text over the map; the controls keep the factory's light look.
constexpr Color kBoxColour{0.11F, 0.13F, 0.17F, 0.88F};
constexpr Color kBoxTextColour{0.96F, 0.96F, 0.96F, 1.0F};

Kestro::String* Name(const char* text)
{
    return Kestro::String::New(text);
}

RectTransform* RectOf(GameObject* gameObject)
{
    return OrvexEngine::UI::RectLayout::AsRect(gameObject->get_transform());
}

// Offsets are measured from the anchors, so an inset from the right or top edge is negative: -20
// at an anchor of 1 ends 20 units before that edge.
void Place(GameObject* gameObject, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax)
{
    RectTransform* rect = RectOf(gameObject);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_offsetMin(offsetMin);
    rect->set_offsetMax(offsetMax);
}

// Uses the engine's own test for an object rather than a plain pointer comparison. Callers check
// this before they touch a panel or the screen.
bool Alive(OrvexEngine::Object* object)
{
    return OrvexEngine::Object::op_Implicit(object);
}

// Every graphic at or below the object draws through a canvas renderer of its object: one is added
// where the made object has none.
void AddCanvasRenderers(GameObject* gameObject)
{
    // An object that already has a renderer keeps it, so running this again over the same tree
    // adds nothing.
    if (gameObject->GetComponent<OrvexEngine::UI::Graphic>() != nullptr &&
        gameObject->GetComponent<OrvexEngine::CanvasRenderer>() == nullptr)
        gameObject->AddComponent<OrvexEngine::CanvasRenderer>();
    OrvexEngine::Transform* transform = gameObject->get_transform();
    // The walk goes by child index and not by a component search, so inactive children are covered
    // as well.
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        AddCanvasRenderers(transform->GetChild(i)->get_gameObject());
}
} // namespace PanelContentsDetail

void PanelContentsBehaviour::Awake()
{
    MainUIBehaviour* screen = get_gameObject()->GetComponent<MainUIBehaviour>();
    // Without the screen there are no panels to fill and no methods to connect, so a warning is
    // logged and nothing is built.
    if (!PanelContentsDetail::Alive(screen))
    {
        MainUIBehaviour::LogWarning("The panels' contents need the map screen on their object.");
        return;
    }
    BuildContents(screen);
}

// Meant to run once per object: the scaler, the raycaster and the boxes are added without looking
// for earlier ones. A panel that is not set is passed over and the others are still built.
void PanelContentsBehaviour::BuildContents(MainUIBehaviour* screen)
{
    using namespace PanelContentsDetail;
    GameObject* canvasObject = get_gameObject();
    auto* scaler = canvasObject->AddComponent<OrvexEngine::UI::CanvasScaler>();
    scaler->set_scaleMode(OrvexEngine::UI::CanvasScaleMode::ScaleWithScreen);
    scaler->set_referenceResolution(Vector2{kReferenceWidth, kReferenceHeight});
    scaler->set_screenMatchMode(OrvexEngine::UI::ScreenMatchMode::BlendWidthHeight);
    // A blend of 0.5 weighs width and height equally when the scale is chosen.
    scaler->set_widthHeightBlend(0.5F);
    // Lets the canvas's graphics be hit by the pointer; the buttons and fields below depend on it.
    canvasObject->AddComponent<OrvexEngine::UI::GraphicRaycaster>();

    // An event system that already exists is kept, and a new one with its input module is made
    // only when there is none.
    if (!Alive(OrvexEngine::EventSystems::EventSystem::get_current()))
    {
        GameObject* events = GameObject::New(Name("EventSystem"));
        events->AddComponent<OrvexEngine::EventSystems::EventSystem>();
        events->AddComponent<OrvexEngine::EventSystems::StandaloneInputModule>();
    }

    if (Alive(screen->m_NoticePanel))
        BuildNotice(screen->m_NoticePanel);
    if (Alive(screen->m_FallbackPanel))
        BuildFallback(screen->m_FallbackPanel);
    if (Alive(screen->m_FirstRunPanel))
        BuildFirstRun(screen, screen->m_FirstRunPanel);
    if (Alive(screen->m_RegularPanel))
        BuildRegular(screen, screen->m_RegularPanel);
    if (Alive(screen->m_SubmissionPanel))
        BuildSubmission(screen, screen->m_SubmissionPanel);
    // This has to follow the builders, because it only reaches children that exist by now.
    for (OrvexEngine::Component* panel : {screen->m_NoticePanel, screen->m_FallbackPanel, screen->m_FirstRunPanel,
                                          screen->m_RegularPanel, screen->m_SubmissionPanel})
        if (Alive(panel))
            AddCanvasRenderers(panel->get_gameObject());
}

void PanelContentsBehaviour::BuildNotice(OrvexEngine::Component* panel)
{
    using namespace PanelContentsDetail;
    // Below the fallback box, which an offline start shows at the top for as long as it runs.
    GameObject* box = MakeBox(panel, "NoticeBox", true, kMargin + kFallbackBoxHeight + kMargin, 76.0F);
    // The box spans 20 + 104 + 20 = 144 to 220 units below the top edge, which leaves a margin
    // under the fallback box. MakeLabel aligns to the left, so the centring is set afterwards.
    MakeLabel(box, kNoticeText, Vector2{kMargin, 0.0F}, Vector2{-kMargin, 0.0F})
        ->set_alignment(OrvexEngine::TextAnchor::MiddleCenter);
}

void PanelContentsBehaviour::BuildFallback(OrvexEngine::Component* panel)
{
    using namespace PanelContentsDetail;
    // Spans 20 to 124 units below the top edge.
    GameObject* box = MakeBox(panel, "FallbackBox", true, kMargin, kFallbackBoxHeight);
    MakeLabel(box, kFallbackText, Vector2{kMargin, 0.0F}, Vector2{-kMargin, 0.0F})
        ->set_alignment(OrvexEngine::TextAnchor::MiddleCenter);
}

void PanelContentsBehaviour::BuildFirstRun(MainUIBehaviour* screen, OrvexEngine::Component* panel)
{
    using namespace PanelContentsDetail;
    // The height is 2 * 64 + 3 * 20 + 10 = 198. The input row takes 20 to 84 from the bottom, and
    // the label gets 104 to 188 above it.
    GameObject* box = MakeBox(panel, "FirstRunBox", false, kMargin, 2.0F * kRowHeight + 3.0F * kMargin + 10.0F);
    MakeLabel(box, kFirstRunText, Vector2{kMargin, 2.0F * kMargin + kRowHeight}, Vector2{-kMargin, -kMargin / 2.0F});
    // The right edge stops 2 * 20 + 140 = 180 units short of the box's edge. The button takes the
    // space from 160 to 20, so one margin stays between them.
    m_FirstRunInput = MakeInput(box, "FirstRunInput", kFirstRunHint, Vector2{kMargin, kMargin},
                                Vector2{-(2.0F * kMargin + 140.0F), kMargin + kRowHeight});
    m_FirstRunButton = MakeButton(box, "OkButton", "OK", Vector2{1.0F, 0.0F}, Vector2{1.0F, 0.0F},
                                  Vector2{-(kMargin + 140.0F), kMargin}, Vector2{-kMargin, kMargin + kRowHeight});

    // The chooser sits on the panel's own object and must have its input, button and panel before
    // a click can reach it.
    auto* chooser = GameObjectOf(panel)->AddComponent<FirstRunPanelBehaviour>();
    chooser->m_Input = m_FirstRunInput;
    chooser->m_Behaviour = m_FirstRunButton;
    chooser->m_Panel = panel;
    // The choice is stored, then the screen shows the panel of a start with a choice.
    OrvexEngine::UI::ClickEvent* clicked = m_FirstRunButton->get_onClick();
    clicked->AddListener(Kestro::DelegateRef<void()>::Bind<&FirstRunPanelBehaviour::StoreFirstRunChoice>(chooser));
    clicked->AddListener(Kestro::DelegateRef<void()>::Bind<&MainUIBehaviour::ChoosePanel>(screen));
}

void PanelContentsBehaviour::BuildRegular(MainUIBehaviour* screen, OrvexEngine::Component* panel)
{
    using namespace PanelContentsDetail;
    // The bar is 64 + 2 * 20 = 104 high, which leaves 64 for the buttons between its margins.
    GameObject* bar = MakeBox(panel, "RegularBar", false, kMargin, kRowHeight + 2.0F * kMargin);
    const float half = kMargin / 2.0F;
    // Each button is anchored to one half of the bar. Both stop 10 units from the middle, so the
    // gap between them equals a margin of 20 at any width.
    m_PlacesButton = MakeButton(bar, "PlacesButton", "Places", Vector2{0.0F, 0.0F}, Vector2{0.5F, 1.0F},
                                Vector2{kMargin, kMargin}, Vector2{-half, -kMargin});
    m_OpenSubmissionButton = MakeButton(bar, "SendTextButton", "Send a text", Vector2{0.5F, 0.0F}, Vector2{1.0F, 1.0F},
                                        Vector2{half, kMargin}, Vector2{-kMargin, -kMargin});
    m_PlacesButton->get_onClick()->AddListener(
        Kestro::DelegateRef<void()>::Bind<&MainUIBehaviour::StartPlaceListDownload>(screen));
    m_OpenSubmissionButton->get_onClick()->AddListener(
        Kestro::DelegateRef<void()>::Bind<&MainUIBehaviour::OpenSubmission>(screen));
}

void PanelContentsBehaviour::BuildSubmission(MainUIBehaviour* screen, OrvexEngine::Component* panel)
{
    using namespace PanelContentsDetail;
    // Above the regular bar, which stays shown.
    const float above = 2.0F * kMargin + kRowHeight + 2.0F * kMargin;
    // The bar ends 20 + 104 = 124 units above the bottom edge. This box starts at 144, one margin
    // higher, and ends at 144 + 198 = 342.
    GameObject* box = MakeBox(panel, "SubmissionBox", false, above, 2.0F * kRowHeight + 3.0F * kMargin + 10.0F);
    // The right inset of 2 * 20 + 64 = 104 keeps the text clear of the close button, which covers
    // the strip from 84 to 20 units before the edge.
    MakeLabel(box, kSubmissionText, Vector2{kMargin, 2.0F * kMargin + kRowHeight},
              Vector2{-(2.0F * kMargin + kRowHeight), -kMargin / 2.0F});
    // Both anchors are the top right corner, so the offsets alone give a square of 64 by 64.
    m_CloseButton = MakeButton(box, "CloseButton", "X", Vector2{1.0F, 1.0F}, Vector2{1.0F, 1.0F},
                               Vector2{-(kMargin + kRowHeight), -(kMargin + kRowHeight)}, Vector2{-kMargin, -kMargin});
    m_SubmissionInput = MakeInput(box, "SubmissionInput", kSubmissionHint, Vector2{kMargin, kMargin},
                                  Vector2{-(2.0F * kMargin + 140.0F), kMargin + kRowHeight});
    m_SendButton = MakeButton(box, "SendButton", "Send", Vector2{1.0F, 0.0F}, Vector2{1.0F, 0.0F},
                              Vector2{-(kMargin + 140.0F), kMargin}, Vector2{-kMargin, kMargin + kRowHeight});

    // Opening the submission enables the Send button; sending disables it while the post runs.
    screen->m_SubmissionInput = m_SubmissionInput;
    // The screen gets these references here because the controls do not exist until this builder
    // has run. The form is the whole panel, not just its box.
    screen->m_SubmissionBehaviour = m_SendButton;
    screen->m_SubmissionForm = panel;
    m_SendButton->get_onClick()->AddListener(
        Kestro::DelegateRef<void()>::Bind<&MainUIBehaviour::SubmitLocation>(screen));

    // The behaviour lives on the close button's object, but it is given the Send button and the
    // panel to work on.
    auto* dismiss = GameObjectOf(m_CloseButton)->AddComponent<DismissPanelBehaviour>();
    dismiss->m_Behaviour = m_SendButton;
    dismiss->m_Panel = panel;
    m_CloseButton->get_onClick()->AddListener(
        Kestro::DelegateRef<void()>::Bind<&DismissPanelBehaviour::Dismiss>(dismiss));
}

// Makes the panel fill its parent and adds one coloured box across its width, inset by a margin on
// both sides. The offset is the distance from the top or bottom edge to the nearest side of the
// box, in both cases a positive number.
OrvexEngine::GameObject* PanelContentsBehaviour::MakeBox(OrvexEngine::Component* panel, const char* name, bool top,
                                                         float offset, float height)
{
    using namespace PanelContentsDetail;
    // The panel covers the canvas; only its box takes pointer input, the map stays reachable.
    GameObject* panelObject = panel->get_gameObject();
    // Placement needs a rectangle transform, so a panel with a plain transform is given one first.
    if (OrvexEngine::UI::RectLayout::AsRect(panel->get_transform()) == nullptr)
        panelObject->AddComponent<RectTransform>();
    Place(panelObject, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F}, Vector2{0.0F, 0.0F}, Vector2{0.0F, 0.0F});
    GameObject* box = StandardControlFactory::MakeChild(Name(name), panelObject);
    auto* image = box->AddComponent<OrvexEngine::UI::Image>();
    image->set_color(kBoxColour);
    const float edge = top ? 1.0F : 0.0F;
    // At the top, positions run downwards as negatives: offset 144 and height 76 give -220 to
    // -144. At the bottom, offset 20 and height 104 give 20 to 124.
    const float from = top ? -offset - height : offset;
    Place(box, Vector2{0.0F, edge}, Vector2{1.0F, edge}, Vector2{kMargin, from}, Vector2{-kMargin, from + height});
    return box;
}

// Stretches the label over the whole box, so the two offsets act as its insets. The text is
// returned so that a caller can change the default alignment.
OrvexEngine::UI::Text* PanelContentsBehaviour::MakeLabel(OrvexEngine::GameObject* box, const char* shown,
                                                         OrvexEngine::Vector2 offsetMin, OrvexEngine::Vector2 offsetMax)
{
    using namespace PanelContentsDetail;
    GameObject* label = StandardControlFactory::MakeText(OrvexEngine::UI::StandardControlSprites{});
    StandardControlFactory::AttachTo(label, box);
    Place(label, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F}, offsetMin, offsetMax);
    auto* text = label->GetComponent<OrvexEngine::UI::Text>();
    text->set_text(Name(shown));
    text->set_color(kBoxTextColour);
    text->set_alignment(OrvexEngine::TextAnchor::MiddleLeft);
    UseFont(text, kTextSize);
    return text;
}

// Equal anchors pin the button to a point and the offsets set its size, as for OK and Send.
// Anchors that lie apart let it stretch with the box, as in the regular bar.
OrvexEngine::UI::Button* PanelContentsBehaviour::MakeButton(OrvexEngine::GameObject* box, const char* name,
                                                            const char* label, OrvexEngine::Vector2 anchorMin,
                                                            OrvexEngine::Vector2 anchorMax,
                                                            OrvexEngine::Vector2 offsetMin,
                                                            OrvexEngine::Vector2 offsetMax)
{
    using namespace PanelContentsDetail;
    GameObject* root = StandardControlFactory::MakeButton(OrvexEngine::UI::StandardControlSprites{});
    root->set_name(Name(name));
    StandardControlFactory::AttachTo(root, box);
    Place(root, anchorMin, anchorMax, offsetMin, offsetMax);
    // The label is the button's one child (its panel may be inactive, so no search by activity).
    auto* text = GameObjectOf(root->get_transform()->GetChild(0))->GetComponent<OrvexEngine::UI::Text>();
    // This relies on the factory's button having its label as child 0. The text colour stays as
    // the factory made it, unlike that of MakeLabel.
    text->set_text(Name(label));
    UseFont(text, kControlTextSize);
    return root->GetComponent<OrvexEngine::UI::Button>();
}

// Stretches the field along the bottom edge of the box. Both vertical offsets count from that
// edge, so 20 and 84 make a field 64 high.
OrvexEngine::UI::InputField* PanelContentsBehaviour::MakeInput(OrvexEngine::GameObject* box, const char* name,
                                                               const char* hint, OrvexEngine::Vector2 offsetMin,
                                                               OrvexEngine::Vector2 offsetMax)
{
    using namespace PanelContentsDetail;
    GameObject* root = StandardControlFactory::MakeInputField(OrvexEngine::UI::StandardControlSprites{});
    root->set_name(Name(name));
    StandardControlFactory::AttachTo(root, box);
    Place(root, Vector2{0.0F, 0.0F}, Vector2{1.0F, 0.0F}, offsetMin, offsetMax);
    auto* field = root->GetComponent<OrvexEngine::UI::InputField>();
    OrvexEngine::UI::Text* text = field->get_textView();
    text->set_alignment(OrvexEngine::TextAnchor::MiddleLeft);
    UseFont(text, kControlTextSize);
    // The cast is unchecked and relies on the factory building the hint as a text. The typed text
    // and the hint get the same font, size and alignment, so they line up.
    auto* hintText = static_cast<OrvexEngine::UI::Text*>(field->get_emptyHint());
    hintText->set_text(Name(hint));
    hintText->set_alignment(OrvexEngine::TextAnchor::MiddleLeft);
    UseFont(hintText, kControlTextSize);
    return field;
}

// Every text made here passes through this, so the one font field decides the look of all panels.
void PanelContentsBehaviour::UseFont(OrvexEngine::UI::Text* text, std::int32_t size)
{
    text->set_font(m_Font);
    text->set_fontSize(size);
}
} // namespace OrvexApp

// Registers the behaviour with the runtime under the given names. The strings are separate from
// the C++ names, so renaming a member does not change them.
KESTRO_CLASS(OrvexApp::PanelContentsBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "PanelContentsBehaviour")
{
    using OrvexApp::PanelContentsBehaviour;
    // The only field without flags. The control references below are marked private and not
    // serialized, as BuildContents makes those controls anew.
    c.Field("font", &PanelContentsBehaviour::m_Font);
    c.Field("m_FirstRunInput", &PanelContentsBehaviour::m_FirstRunInput,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_FirstRunButton", &PanelContentsBehaviour::m_FirstRunButton,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_PlacesButton", &PanelContentsBehaviour::m_PlacesButton,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_OpenSubmissionButton", &PanelContentsBehaviour::m_OpenSubmissionButton,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_SubmissionInput", &PanelContentsBehaviour::m_SubmissionInput,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_SendButton", &PanelContentsBehaviour::m_SendButton, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_CloseButton", &PanelContentsBehaviour::m_CloseButton,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Method<&PanelContentsBehaviour::Awake>("Awake");
    c.Method<&PanelContentsBehaviour::BuildContents>("BuildContents");
}
