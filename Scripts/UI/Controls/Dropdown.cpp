#include "Scripts/UI/Controls/Dropdown.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/EventSystems/EventSystem.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Layout/RectLayout.h"

#include <string>

namespace OrvexEngine
{
namespace UI
{
namespace
{
constexpr std::int32_t kDisposalWaiting = 1;
constexpr std::int32_t kDisposalFinished = 2;

bool DropdownPartAlive(Object* object)
{
    return object != nullptr && Object::op_Implicit(object);
}

// Real time keeps running while game time is paused.
float RealTimeSinceStartup()
{
    static Kestro::InternalCall<float()> s_RealTime("OrvexEngine.Time::get_realtimeSinceStartup()");
    return s_RealTime();
}

template<typename T>
T* EnsureComponent(GameObject* gameObject)
{
    T* found = gameObject->GetComponent<T>();
    return DropdownPartAlive(found) ? found : gameObject->AddComponent<T>();
}

// Whether the transform is t or lies below it.
bool IsInTree(Transform* transform, Transform* root)
{
    return DropdownPartAlive(transform) && (Object::op_Equality(transform, root) || transform->IsChildOf(root));
}
} // namespace

DropdownOption* Dropdown::s_EmptyOption;

DropdownOption* DropdownOption::New(Kestro::String* label, Sprite* icon)
{
    auto* option = static_cast<DropdownOption*>(Kestro::Object::New(Kestro::ClassOf<DropdownOption*>()));
    option->m_Text = label;
    option->m_Image = icon;
    return option;
}

void DropdownOptionList::Ctor()
{
    m_Options = Kestro::ListRef<DropdownOption*>::New();
}

DropdownOptionList* DropdownOptionList::New()
{
    auto* list = static_cast<DropdownOptionList*>(Kestro::Object::New(Kestro::ClassOf<DropdownOptionList*>()));
    list->Ctor();
    return list;
}

DropdownChangedEvent* DropdownChangedEvent::New()
{
    auto* event = static_cast<DropdownChangedEvent*>(Kestro::Object::New(Kestro::ClassOf<DropdownChangedEvent*>()));
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}

void DropdownRow::OnPointerEnter(EventSystems::PointerEventInfo*)
{
    EventSystems::EventSystem* events = EventSystems::EventSystem::get_current();
    if (DropdownPartAlive(events))
        events->SetSelection(get_gameObject());
}

void DropdownRow::OnCancel(EventSystems::SystemEventInfo*)
{
    Kestro::ArrayRef<Dropdown*> above = get_gameObject()->GetComponentsInParent<Dropdown>(false);
    if (above.Length() > 0 && DropdownPartAlive(above.GetAt(0)))
        above.GetAt(0)->Close();
}

void DropdownRowListener::OnValue(bool)
{
    m_Dropdown->OnRowToggled(m_Toggle);
}

bool DropdownListDisposal::MoveNext()
{
    if (m_Stage == kDisposalFinished)
        return false;
    if (m_Stage != kDisposalWaiting)
    {
        m_End = RealTimeSinceStartup() + m_Delay;
        m_Stage = kDisposalWaiting;
    }
    if (RealTimeSinceStartup() < m_End)
        return true;
    m_Dropdown->DestroyListNow();
    m_Stage = kDisposalFinished;
    return false;
}

void DropdownListDisposal::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("The list disposal cannot be rewound.");
}

void DropdownListDisposal::Dispose()
{
    m_Stage = kDisposalFinished;
}

void Dropdown::Ctor()
{
    m_OptionList = DropdownOptionList::New();
    m_OnSelectionChanged = DropdownChangedEvent::New();
    m_Rows = Kestro::ListRef<DropdownRow*>::New();
    Selectable::Ctor();
}

DropdownOption* Dropdown::get_emptyOption()
{
    if (s_EmptyOption == nullptr)
        s_EmptyOption = DropdownOption::New(nullptr, nullptr);
    return s_EmptyOption;
}

void Dropdown::set_listTemplate(RectTransform* value)
{
    m_ListTemplate = value;
    RefreshCaption();
}

void Dropdown::set_captionLabel(Text* value)
{
    m_CaptionLabel = value;
    RefreshCaption();
}

void Dropdown::set_captionIcon(Image* value)
{
    m_CaptionIcon = value;
    RefreshCaption();
}

void Dropdown::set_rowLabel(Text* value)
{
    m_RowLabel = value;
    RefreshCaption();
}

void Dropdown::set_rowIcon(Image* value)
{
    m_RowIcon = value;
    RefreshCaption();
}

void Dropdown::set_options(Kestro::ListRef<DropdownOption*> value)
{
    m_OptionList->set_options(value);
    RefreshCaption();
}

void Dropdown::set_value(std::int32_t value)
{
    const std::int32_t count = get_options().Count();
    if (Application::get_isPlaying() && (value == m_Selected || count == 0))
        return;
    m_Selected = value < 0 ? 0 : (value > count - 1 ? count - 1 : value);
    if (m_Selected < 0)
        m_Selected = 0;
    RefreshCaption();
    m_OnSelectionChanged->Invoke(m_Selected);
}

void Dropdown::AppendOptions(Kestro::ListRef<DropdownOption*> options)
{
    for (std::int32_t i = 0; i < options.Count(); ++i)
        get_options().Add(options.GetAt(i));
    RefreshCaption();
}

void Dropdown::AppendOptionLabels(Kestro::ListRef<Kestro::String*> labels)
{
    for (std::int32_t i = 0; i < labels.Count(); ++i)
        get_options().Add(DropdownOption::New(labels.GetAt(i), nullptr));
    RefreshCaption();
}

void Dropdown::AppendOptionIcons(Kestro::ListRef<Sprite*> icons)
{
    for (std::int32_t i = 0; i < icons.Count(); ++i)
        get_options().Add(DropdownOption::New(nullptr, icons.GetAt(i)));
    RefreshCaption();
}

void Dropdown::RemoveAllOptions()
{
    get_options().Clear();
    RefreshCaption();
}

void Dropdown::RefreshCaption()
{
    DropdownOption* option = get_emptyOption();
    const std::int32_t count = get_options().Count();
    if (count > 0)
        option = get_options().GetAt(m_Selected < 0 ? 0 : (m_Selected > count - 1 ? count - 1 : m_Selected));
    if (DropdownPartAlive(m_CaptionLabel))
        m_CaptionLabel->set_text(option->m_Text != nullptr ? option->m_Text : Kestro::String::New(""));
    if (DropdownPartAlive(m_CaptionIcon))
    {
        m_CaptionIcon->set_sprite(option->m_Image);
        m_CaptionIcon->set_enabled(DropdownPartAlive(m_CaptionIcon->get_sprite()));
    }
}

void Dropdown::OnDisable()
{
    if (m_OpenList != nullptr)
        DestroyListNow();
    if (m_ClickShield != nullptr)
    {
        DestroyClickShield(m_ClickShield);
        m_ClickShield = nullptr;
    }
    Selectable::OnDisable();
}

void Dropdown::Awake()
{
    Selectable::Awake();
    m_FadeRunner = FloatTransitionRunner::New();
    m_FadeRunner->Init(this);
    if (DropdownPartAlive(m_CaptionIcon))
        m_CaptionIcon->set_enabled(DropdownPartAlive(m_CaptionIcon->get_sprite()));
    if (DropdownPartAlive(m_ListTemplate))
        m_ListTemplate->get_gameObject()->SetActive(false);
}

bool Dropdown::PrepareTemplate()
{
    m_TemplateChecked = false;
    if (!DropdownPartAlive(m_ListTemplate))
    {
        Debug::LogErrorWithContext(Kestro::String::New(kTemplateMissing), this);
        return false;
    }
    GameObject* templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(true);
    Toggle* toggle = templateObject->GetComponentInChildren<Toggle>();
    m_TemplateChecked = true;
    const char* failure = nullptr;
    if (!DropdownPartAlive(toggle) || Object::op_Equality(toggle->get_transform(), m_ListTemplate))
        failure = kNoRowToggle;
    else if (RectLayout::AsRect(toggle->get_transform()->get_parent()) == nullptr)
        failure = kRowParentNotRect;
    else if (DropdownPartAlive(m_RowLabel) && !IsInTree(m_RowLabel->get_transform(), toggle->get_transform()))
        failure = kRowLabelOutside;
    else if (DropdownPartAlive(m_RowIcon) && !IsInTree(m_RowIcon->get_transform(), toggle->get_transform()))
        failure = kRowIconOutside;
    if (failure != nullptr)
    {
        m_TemplateChecked = false;
        Debug::LogErrorWithContext(Kestro::String::New(failure), m_ListTemplate);
        templateObject->SetActive(false);
        return false;
    }
    DropdownRow* row = toggle->get_gameObject()->AddComponent<DropdownRow>();
    row->m_Text = m_RowLabel;
    row->m_Image = m_RowIcon;
    row->m_Toggle = toggle;
    row->m_RectTransform = RectLayout::AsRect(toggle->get_transform());
    if (row->m_RectTransform == nullptr)
        Kestro::Raise<Kestro::InvalidCastException>("Specified cast is not valid.");
    OrvexEngine::Canvas* canvas = EnsureComponent<OrvexEngine::Canvas>(templateObject);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    EnsureComponent<GraphicRaycaster>(templateObject);
    EnsureComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    m_TemplateChecked = true;
    return true;
}

void Dropdown::Open()
{
    if (!IsActiveElement() || !AcceptsInteraction() || m_OpenList != nullptr)
        return;
    if (!m_TemplateChecked && !PrepareTemplate())
        return;
    Kestro::ArrayRef<OrvexEngine::Canvas*> canvases =
        get_gameObject()->GetComponentsInParent<OrvexEngine::Canvas>(false);
    if (canvases.Length() == 0)
        return;
    OrvexEngine::Canvas* canvas = canvases.GetAt(0);

    GameObject* templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(true);
    m_OpenList = CloneListTemplate(templateObject);
    m_OpenList->set_name(Kestro::String::New(kListName));
    m_OpenList->SetActive(true);
    RectTransform* listRect = RectLayout::AsRect(m_OpenList->get_transform());
    listRect->SetParent(m_ListTemplate->get_parent(), false);

    DropdownRow* rowTemplate = m_OpenList->GetComponentInChildren<DropdownRow>();
    RectTransform* content = RectLayout::AsRect(rowTemplate->m_RectTransform->get_parent());
    rowTemplate->get_gameObject()->SetActive(true);

    const Rect contentRect = content->get_rect();
    const Rect rowRect = rowTemplate->m_RectTransform->get_rect();
    const Vector2 rowLocal = rowTemplate->m_RectTransform->get_localPosition();
    const Vector2 offsetMin = rowRect.get_min() - contentRect.get_min() + rowLocal;
    const Vector2 offsetMax = rowRect.get_max() - contentRect.get_max() + rowLocal;
    const Vector2 rowSize = rowRect.get_size();

    m_Rows.Clear();
    Toggle* previous = nullptr;
    for (std::int32_t i = 0; i < get_options().Count(); ++i)
    {
        DropdownRow* row = AddRow(get_options().GetAt(i), rowTemplate, m_Rows);
        if (row == nullptr)
            continue;
        Toggle* toggle = row->m_Toggle;
        toggle->set_isOn(i == m_Selected);
        auto* listener =
            static_cast<DropdownRowListener*>(Kestro::Object::New(Kestro::ClassOf<DropdownRowListener*>()));
        listener->m_Dropdown = this;
        listener->m_Toggle = toggle;
        toggle->get_onValueChanged()->AddListener(ToggleEvent::Listener::Bind<&DropdownRowListener::OnValue>(listener));
        if (toggle->get_isOn())
            toggle->Focus();
        if (previous != nullptr)
        {
            NavigationSettings before = previous->get_navigation();
            NavigationSettings after = toggle->get_navigation();
            before.m_Mode = NavigationMode::Manual;
            after.m_Mode = NavigationMode::Manual;
            before.m_SelectOnDown = toggle;
            before.m_SelectOnRight = toggle;
            after.m_SelectOnLeft = previous;
            after.m_SelectOnUp = previous;
            previous->set_navigation(before);
            toggle->set_navigation(after);
        }
        previous = toggle;
    }

    Vector2 contentSize = content->get_sizeDelta();
    contentSize.y = rowSize.y * static_cast<float>(m_Rows.Count()) + offsetMin.y - offsetMax.y;
    content->set_sizeDelta(contentSize);
    const float extra = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0F)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extra;
        listRect->set_sizeDelta(listSize);
    }

    // A list that would leave the canvas is mirrored to the other side of the control.
    Kestro::ArrayRef<Vector3> corners = Kestro::ArrayRef<Vector3>::New(4);
    listRect->GetWorldCorners(corners);
    RectTransform* canvasRect = RectLayout::AsRect(canvas->get_transform());
    const Rect canvasBounds = canvasRect->get_rect();
    const Matrix4x4 toCanvas = canvasRect->get_worldToLocalMatrix();
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (std::int32_t i = 0; i < 4; ++i)
        {
            const Vector3 corner = toCanvas.MultiplyPoint3x4(corners.GetAt(i));
            const float at = axis == 0 ? corner.x : corner.y;
            const float low = axis == 0 ? canvasBounds.get_xMin() : canvasBounds.get_yMin();
            const float high = axis == 0 ? canvasBounds.get_xMax() : canvasBounds.get_yMax();
            if (at < low || at > high)
            {
                outside = true;
                break;
            }
        }
        if (outside)
            RectTransformUtility::FlipLayoutOnAxis(listRect, axis, false, false);
    }

    const std::int32_t rows = m_Rows.Count();
    for (std::int32_t i = 0; i < rows; ++i)
    {
        RectTransform* rect = m_Rows.GetAt(i)->m_RectTransform;
        rect->set_anchorMin(Vector2{rect->get_anchorMin().x, 0.0F});
        rect->set_anchorMax(Vector2{rect->get_anchorMax().x, 0.0F});
        const float y = offsetMin.y + rowSize.y * static_cast<float>(rows - 1 - i) + rowSize.y * rect->get_pivot().y;
        rect->set_anchoredPosition(Vector2{rect->get_anchoredPosition().x, y});
        rect->set_sizeDelta(Vector2{rect->get_sizeDelta().x, rowSize.y});
    }

    FadeList(0.0F, 1.0F, kFadeDuration);
    templateObject->SetActive(false);
    rowTemplate->get_gameObject()->SetActive(false);
    m_ClickShield = CreateClickShield(canvas);
}

DropdownRow* Dropdown::AddRow(DropdownOption* option, DropdownRow* rowTemplate, Kestro::ListRef<DropdownRow*> rows)
{
    DropdownRow* row = CloneRowTemplate(rowTemplate);
    if (row == nullptr)
        return nullptr;
    row->m_RectTransform->SetParent(rowTemplate->m_RectTransform->get_parent(), false);
    row->get_gameObject()->SetActive(true);
    std::string name = std::string(kRowPrefix) + std::to_string(rows.Count());
    if (option->m_Text != nullptr)
        name += kRowSeparator + option->m_Text->ToUTF8();
    row->get_gameObject()->set_name(Kestro::String::New(name));
    if (DropdownPartAlive(row->m_Toggle))
        row->m_Toggle->set_isOn(false);
    if (DropdownPartAlive(row->m_Text))
        row->m_Text->set_text(option->m_Text);
    if (DropdownPartAlive(row->m_Image))
    {
        row->m_Image->set_sprite(option->m_Image);
        row->m_Image->set_enabled(DropdownPartAlive(row->m_Image->get_sprite()));
    }
    rows.Add(row);
    return row;
}

GameObject* Dropdown::CloneListTemplate(GameObject* listTemplate)
{
    return Object::Instantiate<GameObject>(listTemplate);
}

void Dropdown::DestroyList(GameObject* list)
{
    Object::Destroy(list);
}

DropdownRow* Dropdown::CloneRowTemplate(DropdownRow* rowTemplate)
{
    return Object::Instantiate<DropdownRow>(rowTemplate);
}

GameObject* Dropdown::CreateClickShield(OrvexEngine::Canvas* canvas)
{
    GameObject* shield = GameObject::New(Kestro::String::New(kShieldName));
    RectTransform* rect = shield->AddComponent<RectTransform>();
    if (rect == nullptr)
        rect = RectLayout::AsRect(shield->get_transform());
    rect->SetParent(canvas->get_transform(), false);
    rect->set_anchorMin(Vector2{0.0F, 0.0F});
    rect->set_anchorMax(Vector2{1.0F, 1.0F});
    rect->set_sizeDelta(Vector2{0.0F, 0.0F});
    OrvexEngine::Canvas* shieldCanvas = shield->AddComponent<OrvexEngine::Canvas>();
    shieldCanvas->set_overrideSorting(true);
    OrvexEngine::Canvas* listCanvas = m_OpenList->GetComponent<OrvexEngine::Canvas>();
    shieldCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    shieldCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    shield->AddComponent<GraphicRaycaster>();
    shield->AddComponent<Image>()->set_color(Color{0.0F, 0.0F, 0.0F, 0.0F});
    shield->AddComponent<Button>()->get_onClick()->AddListener(
        Kestro::DelegateRef<void()>::Bind<&Dropdown::Close>(this));
    return shield;
}

void Dropdown::DestroyClickShield(GameObject* shield)
{
    Object::Destroy(shield);
}

void Dropdown::Close()
{
    if (m_OpenList != nullptr)
    {
        FadeList(0.0F, kFadeDuration);
        if (IsActiveElement())
        {
            auto* disposal =
                static_cast<DropdownListDisposal*>(Kestro::Object::New(Kestro::ClassOf<DropdownListDisposal*>()));
            disposal->m_Dropdown = this;
            disposal->m_Delay = kFadeDuration;
            StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(disposal));
        }
        else
        {
            // No coroutine runs on an inactive dropdown: the list goes at once, so that it can
            // open again.
            DestroyListNow();
        }
    }
    if (m_ClickShield != nullptr)
    {
        DestroyClickShield(m_ClickShield);
        m_ClickShield = nullptr;
    }
    Focus();
}

void Dropdown::DestroyListNow()
{
    for (std::int32_t i = 0; i < m_Rows.Count(); ++i)
        if (DropdownPartAlive(m_Rows.GetAt(i)))
            DestroyRow(m_Rows.GetAt(i));
    m_Rows.Clear();
    if (DropdownPartAlive(m_OpenList))
        DestroyList(m_OpenList);
    m_OpenList = nullptr;
}

void Dropdown::OnRowToggled(Toggle* toggle)
{
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    Transform* row = toggle->get_transform();
    Transform* parent = row->get_parent();
    std::int32_t index = -1;
    for (std::int32_t i = 0; DropdownPartAlive(parent) && i < parent->get_childCount(); ++i)
        if (Object::op_Equality(parent->GetChild(i), row))
        {
            index = i - 1;
            break;
        }
    if (index < 0)
        return;
    set_value(index);
    Close();
}

void Dropdown::FadeList(float target, float duration)
{
    if (!DropdownPartAlive(m_OpenList))
        return;
    CanvasGroup* group = m_OpenList->GetComponent<CanvasGroup>();
    FadeList(DropdownPartAlive(group) ? group->get_alpha() : 1.0F, target, duration);
}

void Dropdown::FadeList(float start, float target, float duration)
{
    if (start == target)
        return;
    FloatTransition fade{};
    fade.m_Duration = duration;
    fade.m_StartValue = start;
    fade.m_TargetValue = target;
    fade.m_IgnoreTimeScale = true;
    fade.AddChangedListener(FloatTransitionCallback::Listener::Bind<&Dropdown::SetListAlpha>(this));
    if (m_FadeRunner == nullptr)
    {
        m_FadeRunner = FloatTransitionRunner::New();
        m_FadeRunner->Init(this);
    }
    m_FadeRunner->StartTween(fade);
}

void Dropdown::SetListAlpha(float alpha)
{
    if (!DropdownPartAlive(m_OpenList))
        return;
    CanvasGroup* group = m_OpenList->GetComponent<CanvasGroup>();
    if (DropdownPartAlive(group))
        group->set_alpha(alpha);
}

void Dropdown::OnClick(EventSystems::PointerEventInfo* info)
{
    if (info->get_button() != EventSystems::PointerButton::Left)
        return;
    Open();
}

void Dropdown::OnSubmit(EventSystems::SystemEventInfo*)
{
    Open();
}

void Dropdown::OnCancel(EventSystems::SystemEventInfo*)
{
    Close();
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_UI_DROPDOWN_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::DropdownOption, Kestro::Object, "DropdownOption")
{
    using OrvexEngine::UI::DropdownOption;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Text", &DropdownOption::m_Text, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Image", &DropdownOption::m_Image, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Method<&DropdownOption::get_label>("get_label");
    c.Method<&DropdownOption::set_label>("set_label");
    c.Method<&DropdownOption::get_icon>("get_icon");
    c.Method<&DropdownOption::set_icon>("set_icon");
}

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::DropdownOptionList, Kestro::Object, "DropdownOptionList")
{
    using OrvexEngine::UI::DropdownOptionList;
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Options", &DropdownOptionList::m_Options, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>());
    c.Constructor<&DropdownOptionList::Ctor>();
    c.Method<&DropdownOptionList::get_options>("get_options");
    c.Method<&DropdownOptionList::set_options>("set_options");
}

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::DropdownChangedEvent, OrvexEngine::Events::PersistentEventT<std::int32_t>,
                        "DropdownChangedEvent")
{
    c.Flags(Kestro::kClassSerializable);
}

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::DropdownRow, OrvexEngine::MonoBehaviour, "DropdownRow")
{
    using OrvexEngine::UI::DropdownRow;
    using namespace OrvexEngine::EventSystems;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Implements<IPointerEnterReceiver>();
    c.Implements<ICancelReceiver>();
    c.Field("m_Text", &DropdownRow::m_Text, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Image", &DropdownRow::m_Image, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_RectTransform", &DropdownRow::m_RectTransform, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Toggle", &DropdownRow::m_Toggle, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Method<&DropdownRow::get_label>("get_label");
    c.Method<&DropdownRow::set_label>("set_label");
    c.Method<&DropdownRow::get_icon>("get_icon");
    c.Method<&DropdownRow::set_icon>("set_icon");
    c.Method<&DropdownRow::get_rect>("get_rect");
    c.Method<&DropdownRow::set_rect>("set_rect");
    c.Method<&DropdownRow::get_toggle>("get_toggle");
    c.Method<&DropdownRow::set_toggle>("set_toggle");
    c.Method<&DropdownRow::OnPointerEnter>("OnPointerEnter", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&DropdownRow::OnCancel>("OnCancel", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::DropdownRowListener, Kestro::Object, "DropdownRowListener")
{
    using OrvexEngine::UI::DropdownRowListener;
    c.Field("m_Dropdown", &DropdownRowListener::m_Dropdown, Kestro::kFieldPrivate);
    c.Field("m_Toggle", &DropdownRowListener::m_Toggle, Kestro::kFieldPrivate);
    c.Method<&DropdownRowListener::OnValue>("OnValue");
}

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::DropdownListDisposal, Kestro::Object, "DropdownListDisposal")
{
    using OrvexEngine::UI::DropdownListDisposal;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Dropdown", &DropdownListDisposal::m_Dropdown, Kestro::kFieldPrivate);
    c.Field("m_Delay", &DropdownListDisposal::m_Delay, Kestro::kFieldPrivate);
    c.Field("m_End", &DropdownListDisposal::m_End, Kestro::kFieldPrivate);
    c.Field("m_Stage", &DropdownListDisposal::m_Stage, Kestro::kFieldPrivate);
    c.Method<&DropdownListDisposal::MoveNext>("MoveNext");
    c.Method<&DropdownListDisposal::get_Current>("get_Current");
    c.Method<&DropdownListDisposal::Reset>("Reset");
    c.Method<&DropdownListDisposal::Dispose>("Dispose");
}

ORVEX_UI_DROPDOWN_CLASS(OrvexEngine::UI::Dropdown, OrvexEngine::UI::Selectable, "Dropdown")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Dropdown", 35};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Dropdown;
    using namespace OrvexEngine::EventSystems;
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    constexpr std::uint16_t kOverridable = Kestro::kMethodFamily | Kestro::kMethodVirtual;
    auto* serialized = Kestro::ClassOf<OrvexEngine::SerializeField*>();
    c.Implements<IClickReceiver>();
    c.Implements<ISubmitReceiver>();
    c.Implements<ICancelReceiver>();
    c.Field("m_ListTemplate", &Dropdown::m_ListTemplate, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_CaptionLabel", &Dropdown::m_CaptionLabel, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_CaptionIcon", &Dropdown::m_CaptionIcon, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_RowLabel", &Dropdown::m_RowLabel, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_RowIcon", &Dropdown::m_RowIcon, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_Selected", &Dropdown::m_Selected, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_OptionList", &Dropdown::m_OptionList, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_OnSelectionChanged", &Dropdown::m_OnSelectionChanged, Kestro::kFieldPrivate).AddAttribute(serialized);
    c.Field("m_OpenList", &Dropdown::m_OpenList, Kestro::kFieldPrivate);
    c.Field("m_ClickShield", &Dropdown::m_ClickShield, Kestro::kFieldPrivate);
    c.Field("m_Rows", &Dropdown::m_Rows, Kestro::kFieldPrivate);
    c.Field("m_FadeRunner", &Dropdown::m_FadeRunner, Kestro::kFieldPrivate);
    c.Field("m_TemplateChecked", &Dropdown::m_TemplateChecked, Kestro::kFieldPrivate);
    c.StaticField("s_EmptyOption", &Dropdown::s_EmptyOption, Kestro::kFieldPrivate);
    c.Constructor<&Dropdown::Ctor>();
    c.Method<&Dropdown::get_listTemplate>("get_listTemplate");
    c.Method<&Dropdown::set_listTemplate>("set_listTemplate");
    c.Method<&Dropdown::get_captionLabel>("get_captionLabel");
    c.Method<&Dropdown::set_captionLabel>("set_captionLabel");
    c.Method<&Dropdown::get_captionIcon>("get_captionIcon");
    c.Method<&Dropdown::set_captionIcon>("set_captionIcon");
    c.Method<&Dropdown::get_rowLabel>("get_rowLabel");
    c.Method<&Dropdown::set_rowLabel>("set_rowLabel");
    c.Method<&Dropdown::get_rowIcon>("get_rowIcon");
    c.Method<&Dropdown::set_rowIcon>("set_rowIcon");
    c.Method<&Dropdown::get_options>("get_options");
    c.Method<&Dropdown::set_options>("set_options");
    c.Method<&Dropdown::get_onSelectionChanged>("get_onSelectionChanged");
    c.Method<&Dropdown::set_onSelectionChanged>("set_onSelectionChanged");
    c.Method<&Dropdown::get_value>("get_value");
    c.Method<&Dropdown::set_value>("set_value");
    c.Method<&Dropdown::AppendOptions>("AppendOptions");
    c.Method<&Dropdown::AppendOptionLabels>("AppendOptions");
    c.Method<&Dropdown::AppendOptionIcons>("AppendOptions");
    c.Method<&Dropdown::RemoveAllOptions>("RemoveAllOptions");
    c.Method<&Dropdown::RefreshCaption>("RefreshCaption");
    c.Method<&Dropdown::Open>("Open");
    c.Method<&Dropdown::Close>("Close");
    c.Method<&Dropdown::CloneListTemplate>("CloneListTemplate", kOverridable);
    c.Method<&Dropdown::DestroyList>("DestroyList", kOverridable);
    c.Method<&Dropdown::CloneRowTemplate>("CloneRowTemplate", kOverridable);
    c.Method<&Dropdown::DestroyRow>("DestroyRow", kOverridable);
    c.Method<&Dropdown::CreateClickShield>("CreateClickShield", kOverridable);
    c.Method<&Dropdown::DestroyClickShield>("DestroyClickShield", kOverridable);
    c.Method<&Dropdown::OnClick>("OnClick", kVirtual);
    c.Method<&Dropdown::OnSubmit>("OnSubmit", kVirtual);
    c.Method<&Dropdown::OnCancel>("OnCancel", kVirtual);
}
