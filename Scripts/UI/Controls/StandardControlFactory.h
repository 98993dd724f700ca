#pragma once
// StandardControlFactory: builds the standard controls as trees of new game objects, entirely in
// code: panel, button, text, image, raw image, slider, scrollbar, toggle, input field, dropdown and
// scroll view.
// Each maker returns the new control's root, unparented; every object it makes carries a rect
// transform, and an object attached to a parent takes the parent's layer, its children with it.
//   StandardControlSprites sprites{};  sprites.m_Standard = rounded;  sprites.m_Checkmark = tick;
//   GameObject* choice = StandardControlFactory::MakeDropdown(sprites);
//   StandardControlFactory::AttachTo(choice, canvasObject);

#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/VectorMath.h"
#include "Scripts/Engine/Renderers/Renderers.h"

namespace OrvexEngine
{
struct RectTransform;

namespace UI
{
struct Text;

// The sprites the made controls show; any may be none (the image then shows none).
struct StandardControlSprites
{
    Sprite* m_Standard;   // the common sliced control background
    Sprite* m_Background; // panels, tracks and scroll backgrounds
    Sprite* m_InputField; // the input field's background
    Sprite* m_Knob;       // the slider's handle
    Sprite* m_Checkmark;  // the toggle's and the dropdown row's check mark
    Sprite* m_DropdownArrow;
    Sprite* m_Mask; // the viewport mask of the scroll view and of the dropdown's list

    Sprite* get_standard() { return m_Standard; }
    void set_standard(Sprite* value) { m_Standard = value; }
    Sprite* get_background() { return m_Background; }
    void set_background(Sprite* value) { m_Background = value; }
    Sprite* get_inputField() { return m_InputField; }
    void set_inputField(Sprite* value) { m_InputField = value; }
    Sprite* get_knob() { return m_Knob; }
    void set_knob(Sprite* value) { m_Knob = value; }
    Sprite* get_checkmark() { return m_Checkmark; }
    void set_checkmark(Sprite* value) { m_Checkmark = value; }
    Sprite* get_dropdownArrow() { return m_DropdownArrow; }
    void set_dropdownArrow(Sprite* value) { m_DropdownArrow = value; }
    Sprite* get_mask() { return m_Mask; }
    void set_mask(Sprite* value) { m_Mask = value; }
};

struct StandardControlFactory : Kestro::Object
{
    static Vector2 s_WideSize;    // roots of panel, button, text, input field and dropdown
    static Vector2 s_NarrowSize;  // roots of slider, scrollbar and toggle
    static Vector2 s_PictureSize; // roots of image and raw image
    static Color s_ControlTint;   // backgrounds and handles of controls
    static Color s_PanelTint;     // panel and scroll view backgrounds
    static Color s_TextTint;      // every text

    // Object names, one per role.
    static constexpr const char kPanelName[] = "Panel";
    static constexpr const char kButtonName[] = "Button";
    static constexpr const char kTextName[] = "Text";
    static constexpr const char kSampleText[] = "Sample text";
    static constexpr const char kImageName[] = "Image";
    static constexpr const char kRawImageName[] = "Raw Image";
    static constexpr const char kSliderName[] = "Slider";
    static constexpr const char kBackgroundName[] = "Background";
    static constexpr const char kFillZoneName[] = "Fill Zone";
    static constexpr const char kFillName[] = "Fill";
    static constexpr const char kHandleZoneName[] = "Handle Zone";
    static constexpr const char kHandleName[] = "Handle";
    static constexpr const char kScrollbarName[] = "Scrollbar";
    static constexpr const char kSlideZoneName[] = "Slide Zone";
    static constexpr const char kToggleName[] = "Toggle";
    static constexpr const char kCheckName[] = "Check";
    static constexpr const char kLabelName[] = "Label";
    static constexpr const char kInputFieldName[] = "Input Field";
    static constexpr const char kHintName[] = "Hint";
    static constexpr const char kHintText[] = "Type here...";
    static constexpr const char kDropdownName[] = "Dropdown";
    static constexpr const char kArrowName[] = "Arrow";
    static constexpr const char kListTemplateName[] = "List Template";
    static constexpr const char kListViewName[] = "List View";
    static constexpr const char kListContentName[] = "List Content";
    static constexpr const char kRowName[] = "Row";
    static constexpr const char kRowBackgroundName[] = "Row Background";
    static constexpr const char kRowCheckName[] = "Row Check";
    static constexpr const char kRowLabelName[] = "Row Label";
    static constexpr const char kListBarName[] = "List Bar";
    static constexpr const char kFirstOption[] = "First choice";
    static constexpr const char kSecondOption[] = "Second choice";
    static constexpr const char kThirdOption[] = "Third choice";
    static constexpr const char kScrollViewName[] = "Scroll View";
    static constexpr const char kViewName[] = "View";
    static constexpr const char kContentName[] = "Content";
    static constexpr const char kHorizontalBarName[] = "Horizontal Bar";
    static constexpr const char kVerticalBarName[] = "Vertical Bar";

    static GameObject* MakePanel(StandardControlSprites sprites);
    static GameObject* MakeButton(StandardControlSprites sprites);
    static GameObject* MakeText(StandardControlSprites sprites);
    static GameObject* MakeImage(StandardControlSprites sprites);
    static GameObject* MakeRawImage(StandardControlSprites sprites);
    static GameObject* MakeSlider(StandardControlSprites sprites);
    static GameObject* MakeScrollbar(StandardControlSprites sprites);
    static GameObject* MakeToggle(StandardControlSprites sprites);
    static GameObject* MakeInputField(StandardControlSprites sprites);
    static GameObject* MakeDropdown(StandardControlSprites sprites);
    static GameObject* MakeScrollView(StandardControlSprites sprites);

    // A new object of the name with a rect transform of the size (its size delta).
    static GameObject* MakeRoot(Kestro::String* name, Vector2 size);
    // A new object of the name with a rect transform, attached to the parent.
    static GameObject* MakeChild(Kestro::String* name, GameObject* parent);
    // Re-parents the child under the parent without keeping its world placement and gives it and
    // everything below it the parent's layer; nothing without a parent.
    static void AttachTo(GameObject* child, GameObject* parent);
    // The layer for the object and every object below it, depth first.
    static void SetLayerDeep(GameObject* gameObject, std::int32_t layer);
    static void ApplyTextDefaults(Text* text);
};
} // namespace UI
} // namespace OrvexEngine
