#pragma once
// Dropdown: a selectable showing the selected option of a list in a caption. Clicked, it opens a
// list cloned from an inactive template child, one toggle row per option, above everything else on
// a canvas of its own, with a transparent shield below it that closes the list on a click anywhere
// else. The list fades in and out on unscaled time and is destroyed 0.15 s of real time after it
// closes.
//   Dropdown* choice = gameObject->AddComponent<Dropdown>();
//   choice->AppendOptions(labels);                       // a list of strings
//   choice->set_value(2);                                // heard by the changed event

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Scripts/UI/EventSystems/Transitions.h"

#include <cstdint>

namespace OrvexEngine
{
struct Canvas;

namespace UI
{
struct Image;
struct Text;
struct Dropdown;

struct DropdownOption : Kestro::Object
{
    Kestro::String* m_Text;
    Sprite* m_Image;

    static DropdownOption* New(Kestro::String* label, Sprite* icon);
    Kestro::String* get_label() { return m_Text; }
    void set_label(Kestro::String* value) { m_Text = value; }
    Sprite* get_icon() { return m_Image; }
    void set_icon(Sprite* value) { m_Image = value; }
};

struct DropdownOptionList : Kestro::Object
{
    Kestro::ListRef<DropdownOption*> m_Options;

    void Ctor();
    static DropdownOptionList* New();
    Kestro::ListRef<DropdownOption*> get_options() { return m_Options; }
    void set_options(Kestro::ListRef<DropdownOption*> value) { m_Options = value; }
};

struct DropdownChangedEvent : Events::PersistentEventT<std::int32_t>
{
    typedef Kestro::DelegateRef<void(std::int32_t)> Listener;
    static DropdownChangedEvent* New();
};

// On each row of an open list.
struct DropdownRow : MonoBehaviour
{
    Text* m_Text;
    Image* m_Image;
    RectTransform* m_RectTransform;
    Toggle* m_Toggle;

    Text* get_label() { return m_Text; }
    void set_label(Text* value) { m_Text = value; }
    Image* get_icon() { return m_Image; }
    void set_icon(Image* value) { m_Image = value; }
    RectTransform* get_rect() { return m_RectTransform; }
    void set_rect(RectTransform* value) { m_RectTransform = value; }
    Toggle* get_toggle() { return m_Toggle; }
    void set_toggle(Toggle* value) { m_Toggle = value; }
    // Hovering selects the row; cancel closes the dropdown above it.
    void OnPointerEnter(EventSystems::PointerEventInfo* info);
    void OnCancel(EventSystems::SystemEventInfo* info);
};

// The listener of one row's toggle: tells the dropdown which toggle changed.
struct DropdownRowListener : Kestro::Object
{
    Dropdown* m_Dropdown;
    Toggle* m_Toggle;

    void OnValue(bool);
};

// Destroys the closed list once the delay has passed in real time.
struct DropdownListDisposal : Kestro::Object
{
    Dropdown* m_Dropdown;
    float m_Delay;
    float m_End;
    std::int32_t m_Stage;

    bool MoveNext();
    Kestro::Object* get_Current() { return nullptr; }
    // A disposal cannot be rewound (NotSupportedException).
    void Reset();
    void Dispose();
};

struct Dropdown : Selectable
{
    static constexpr float kFadeDuration = 0.15F;
    static constexpr std::int32_t kListSortingOrder = 30000;
    static constexpr const char kTemplateMissing[] = "The dropdown template is not assigned.";
    static constexpr const char kNoRowToggle[] =
        "The dropdown template needs a child with a Toggle component to serve as the row.";
    static constexpr const char kRowParentNotRect[] = "The row toggle's parent in the template needs a RectTransform.";
    static constexpr const char kRowLabelOutside[] = "The row label must be on the row toggle or below it.";
    static constexpr const char kRowIconOutside[] = "The row icon must be on the row toggle or below it.";
    static constexpr const char kListName[] = "Open List";
    static constexpr const char kRowPrefix[] = "Row ";
    static constexpr const char kRowSeparator[] = ": ";
    static constexpr const char kShieldName[] = "Click Shield";

    // Serialized.
    RectTransform* m_ListTemplate;
    Text* m_CaptionLabel;
    Image* m_CaptionIcon;
    Text* m_RowLabel;
    Image* m_RowIcon;
    std::int32_t m_Selected;
    DropdownOptionList* m_OptionList;
    DropdownChangedEvent* m_OnSelectionChanged;

    // Run-time.
    GameObject* m_OpenList;
    GameObject* m_ClickShield;
    Kestro::ListRef<DropdownRow*> m_Rows;
    FloatTransitionRunner* m_FadeRunner;
    bool m_TemplateChecked;

    static DropdownOption* s_EmptyOption;

    void Ctor();
    static DropdownOption* get_emptyOption();

    RectTransform* get_listTemplate() { return m_ListTemplate; }
    void set_listTemplate(RectTransform* value);
    Text* get_captionLabel() { return m_CaptionLabel; }
    void set_captionLabel(Text* value);
    Image* get_captionIcon() { return m_CaptionIcon; }
    void set_captionIcon(Image* value);
    Text* get_rowLabel() { return m_RowLabel; }
    void set_rowLabel(Text* value);
    Image* get_rowIcon() { return m_RowIcon; }
    void set_rowIcon(Image* value);
    Kestro::ListRef<DropdownOption*> get_options() { return m_OptionList->get_options(); }
    void set_options(Kestro::ListRef<DropdownOption*> value);
    DropdownChangedEvent* get_onSelectionChanged() { return m_OnSelectionChanged; }
    void set_onSelectionChanged(DropdownChangedEvent* value) { m_OnSelectionChanged = value; }
    std::int32_t get_value() { return m_Selected; }
    // Clamped to the options; heard only on a change while the player runs.
    void set_value(std::int32_t value);
    bool get_isOpen() { return m_OpenList != nullptr; }

    void AppendOptions(Kestro::ListRef<DropdownOption*> options);
    void AppendOptionLabels(Kestro::ListRef<Kestro::String*> labels);
    void AppendOptionIcons(Kestro::ListRef<Sprite*> icons);
    void RemoveAllOptions();
    void RefreshCaption();
    void Open();
    void Close();

    virtual GameObject* CloneListTemplate(GameObject* listTemplate);
    virtual void DestroyList(GameObject* list);
    virtual DropdownRow* CloneRowTemplate(DropdownRow* rowTemplate);
    virtual void DestroyRow(DropdownRow*) {}
    virtual GameObject* CreateClickShield(OrvexEngine::Canvas* canvas);
    virtual void DestroyClickShield(GameObject* shield);

    bool PrepareTemplate();
    DropdownRow* AddRow(DropdownOption* option, DropdownRow* rowTemplate, Kestro::ListRef<DropdownRow*> rows);
    void OnRowToggled(Toggle* toggle);
    void FadeList(float target, float duration);
    void FadeList(float start, float target, float duration);
    void SetListAlpha(float alpha);
    // The rows and the list destroyed, and no list open.
    void DestroyListNow();

    void OnClick(EventSystems::PointerEventInfo* info);
    void OnSubmit(EventSystems::SystemEventInfo* info);
    void OnCancel(EventSystems::SystemEventInfo* info);
    void Awake() override;
    // Deactivation stops the coroutine that would destroy a fading list: the list and its click
    // shield go here instead, so that the dropdown can open again.
    void OnDisable() override;
};
} // namespace UI
} // namespace OrvexEngine
