#include "Scripts/UI/Controls/StandardControlFactory.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Scrollbar.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Scripts/UI/Core/Masking.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Layout/RectLayout.h"

namespace OrvexEngine
{
namespace UI
{
namespace
{
Kestro::String* FactoryName(const char* literal)
{
    return Kestro::String::New(literal);
}

RectTransform* FactoryRect(GameObject* gameObject)
{
    return RectLayout::AsRect(gameObject->get_transform());
}

// An image with the sprite, sliced or not, in the colour.
Image* AddFactoryImage(GameObject* gameObject, Sprite* sprite, bool sliced, Color color)
{
    Image* image = gameObject->AddComponent<Image>();
    image->set_sprite(sprite);
    if (sliced)
        image->set_imageKind(ImageKind::Sliced);
    image->set_color(color);
    return image;
}

Text* AddFactoryText(GameObject* gameObject, const char* shown)
{
    Text* text = gameObject->AddComponent<Text>();
    if (shown != nullptr)
        text->set_text(FactoryName(shown));
    StandardControlFactory::ApplyTextDefaults(text);
    return text;
}

void SetAnchors(RectTransform* rect, Vector2 anchorMin, Vector2 anchorMax)
{
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

// Anchored over the whole parent with no margin.
void Stretch(RectTransform* rect)
{
    SetAnchors(rect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F});
    rect->set_sizeDelta(Vector2{0.0F, 0.0F});
}

// Stretched over the parent with the lower-left and upper-right offsets.
void StretchInset(RectTransform* rect, Vector2 lowerLeft, Vector2 upperRight)
{
    SetAnchors(rect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F});
    rect->set_offsetMin(lowerLeft);
    rect->set_offsetMax(upperRight);
}

// A made scrollbar turned to run bottom to top and pinned to the parent's right edge.
void PinVerticalBar(Scrollbar* bar)
{
    bar->ChangeDirection(ScrollbarDirection::BottomToTop, true);
    RectTransform* rect = FactoryRect(bar->get_gameObject());
    SetAnchors(rect, Vector2{1.0F, 0.0F}, Vector2{1.0F, 1.0F});
    rect->set_pivot(Vector2{1.0F, 1.0F});
    rect->set_sizeDelta(Vector2{rect->get_sizeDelta().x, 0.0F});
}
} // namespace

Vector2 StandardControlFactory::s_WideSize{160.0F, 30.0F};
Vector2 StandardControlFactory::s_NarrowSize{160.0F, 20.0F};
Vector2 StandardControlFactory::s_PictureSize{100.0F, 100.0F};
Color StandardControlFactory::s_ControlTint{1.0F, 1.0F, 1.0F, 1.0F};
Color StandardControlFactory::s_PanelTint{1.0F, 1.0F, 1.0F, 0.392F};
Color StandardControlFactory::s_TextTint{50.0F / 255.0F, 50.0F / 255.0F, 50.0F / 255.0F, 1.0F};

GameObject* StandardControlFactory::MakeRoot(Kestro::String* name, Vector2 size)
{
    GameObject* root = GameObject::New(name);
    RectTransform* rect = root->AddComponent<RectTransform>();
    if (rect == nullptr)
        rect = FactoryRect(root);
    rect->set_sizeDelta(size);
    return root;
}

GameObject* StandardControlFactory::MakeChild(Kestro::String* name, GameObject* parent)
{
    GameObject* child = GameObject::New(name);
    child->AddComponent<RectTransform>();
    AttachTo(child, parent);
    return child;
}

void StandardControlFactory::AttachTo(GameObject* child, GameObject* parent)
{
    if (parent == nullptr || !OrvexEngine::Object::op_Implicit(parent))
        return;
    child->get_transform()->SetParent(parent->get_transform(), false);
    SetLayerDeep(child, parent->get_layer());
}

void StandardControlFactory::SetLayerDeep(GameObject* gameObject, std::int32_t layer)
{
    gameObject->set_layer(layer);
    Transform* transform = gameObject->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerDeep(transform->GetChild(i)->get_gameObject(), layer);
}

void StandardControlFactory::ApplyTextDefaults(Text* text)
{
    text->set_color(s_TextTint);
}

GameObject* StandardControlFactory::MakePanel(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kPanelName), s_WideSize);
    RectTransform* rect = FactoryRect(root);
    SetAnchors(rect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F});
    rect->set_anchoredPosition(Vector2{0.0F, 0.0F});
    rect->set_sizeDelta(Vector2{0.0F, 0.0F});
    AddFactoryImage(root, sprites.m_Background, true, s_PanelTint);
    return root;
}

GameObject* StandardControlFactory::MakeButton(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kButtonName), s_WideSize);
    AddFactoryImage(root, sprites.m_Standard, true, s_ControlTint);
    // The button finds the image beside it as its state graphic when it wakes.
    root->AddComponent<Button>();

    GameObject* label = MakeChild(FactoryName(kTextName), root);
    Text* text = AddFactoryText(label, kButtonName);
    text->set_alignment(TextAnchor::MiddleCenter);
    Stretch(FactoryRect(label));
    return root;
}

GameObject* StandardControlFactory::MakeText(StandardControlSprites)
{
    GameObject* root = MakeRoot(FactoryName(kTextName), s_WideSize);
    AddFactoryText(root, kSampleText);
    return root;
}

GameObject* StandardControlFactory::MakeImage(StandardControlSprites)
{
    GameObject* root = MakeRoot(FactoryName(kImageName), s_PictureSize);
    root->AddComponent<Image>();
    return root;
}

GameObject* StandardControlFactory::MakeRawImage(StandardControlSprites)
{
    GameObject* root = MakeRoot(FactoryName(kRawImageName), s_PictureSize);
    root->AddComponent<RawImage>();
    return root;
}

GameObject* StandardControlFactory::MakeSlider(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kSliderName), s_NarrowSize);
    GameObject* background = MakeChild(FactoryName(kBackgroundName), root);
    GameObject* fillZone = MakeChild(FactoryName(kFillZoneName), root);
    GameObject* fill = MakeChild(FactoryName(kFillName), fillZone);
    GameObject* handleZone = MakeChild(FactoryName(kHandleZoneName), root);
    GameObject* handle = MakeChild(FactoryName(kHandleName), handleZone);

    AddFactoryImage(background, sprites.m_Background, true, s_ControlTint);
    RectTransform* backgroundRect = FactoryRect(background);
    SetAnchors(backgroundRect, Vector2{0.0F, 0.25F}, Vector2{1.0F, 0.75F});
    backgroundRect->set_sizeDelta(Vector2{0.0F, 0.0F});

    RectTransform* fillZoneRect = FactoryRect(fillZone);
    SetAnchors(fillZoneRect, Vector2{0.0F, 0.25F}, Vector2{1.0F, 0.75F});
    fillZoneRect->set_anchoredPosition(Vector2{-5.0F, 0.0F});
    fillZoneRect->set_sizeDelta(Vector2{-20.0F, 0.0F});

    AddFactoryImage(fill, sprites.m_Standard, true, s_ControlTint);
    FactoryRect(fill)->set_sizeDelta(Vector2{10.0F, 0.0F});

    RectTransform* handleZoneRect = FactoryRect(handleZone);
    handleZoneRect->set_sizeDelta(Vector2{-20.0F, 0.0F});
    SetAnchors(handleZoneRect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F});

    Image* knob = AddFactoryImage(handle, sprites.m_Knob, false, s_ControlTint);
    FactoryRect(handle)->set_sizeDelta(Vector2{20.0F, 0.0F});

    Slider* slider = root->AddComponent<Slider>();
    slider->set_fillRect(FactoryRect(fill));
    slider->set_handleRect(FactoryRect(handle));
    slider->set_stateGraphic(knob);
    slider->set_direction(SliderDirection::LeftToRight);
    return root;
}

GameObject* StandardControlFactory::MakeScrollbar(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kScrollbarName), s_NarrowSize);
    AddFactoryImage(root, sprites.m_Background, true, s_ControlTint);
    GameObject* slideZone = MakeChild(FactoryName(kSlideZoneName), root);
    RectTransform* slideZoneRect = FactoryRect(slideZone);
    slideZoneRect->set_sizeDelta(Vector2{-20.0F, -20.0F});
    SetAnchors(slideZoneRect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F});
    GameObject* handle = MakeChild(FactoryName(kHandleName), slideZone);
    Image* handleImage = AddFactoryImage(handle, sprites.m_Standard, true, s_ControlTint);
    FactoryRect(handle)->set_sizeDelta(Vector2{20.0F, 20.0F});

    Scrollbar* bar = root->AddComponent<Scrollbar>();
    bar->set_handle(FactoryRect(handle));
    bar->set_stateGraphic(handleImage);
    return root;
}

GameObject* StandardControlFactory::MakeToggle(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kToggleName), s_NarrowSize);
    Toggle* toggle = root->AddComponent<Toggle>();
    toggle->set_isOn(true);
    GameObject* background = MakeChild(FactoryName(kBackgroundName), root);
    GameObject* check = MakeChild(FactoryName(kCheckName), background);
    GameObject* label = MakeChild(FactoryName(kLabelName), root);

    Image* box = AddFactoryImage(background, sprites.m_Standard, true, s_ControlTint);
    RectTransform* boxRect = FactoryRect(background);
    SetAnchors(boxRect, Vector2{0.0F, 1.0F}, Vector2{0.0F, 1.0F});
    boxRect->set_anchoredPosition(Vector2{10.0F, -10.0F});
    boxRect->set_sizeDelta(Vector2{20.0F, 20.0F});

    Image* mark = check->AddComponent<Image>();
    mark->set_sprite(sprites.m_Checkmark);
    RectTransform* markRect = FactoryRect(check);
    SetAnchors(markRect, Vector2{0.5F, 0.5F}, Vector2{0.5F, 0.5F});
    markRect->set_anchoredPosition(Vector2{0.0F, 0.0F});
    markRect->set_sizeDelta(Vector2{20.0F, 20.0F});

    AddFactoryText(label, kToggleName);
    StretchInset(FactoryRect(label), Vector2{23.0F, 1.0F}, Vector2{-5.0F, -2.0F});

    toggle->set_graphic(mark);
    toggle->set_stateGraphic(box);
    return root;
}

GameObject* StandardControlFactory::MakeInputField(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kInputFieldName), s_WideSize);
    AddFactoryImage(root, sprites.m_InputField, true, s_ControlTint);
    InputField* field = root->AddComponent<InputField>();
    GameObject* hint = MakeChild(FactoryName(kHintName), root);
    GameObject* label = MakeChild(FactoryName(kTextName), root);

    Text* text = AddFactoryText(label, "");
    text->set_richText(false);
    StretchInset(FactoryRect(label), Vector2{10.0F, 6.0F}, Vector2{-10.0F, -7.0F});

    Text* hintText = AddFactoryText(hint, kHintText);
    hintText->set_fontStyle(FontStyle::Italic);
    Color faded = text->get_color();
    faded.a *= 0.5F;
    hintText->set_color(faded);
    StretchInset(FactoryRect(hint), Vector2{10.0F, 6.0F}, Vector2{-10.0F, -7.0F});

    field->set_textView(text);
    field->set_emptyHint(hintText);
    return root;
}

GameObject* StandardControlFactory::MakeDropdown(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kDropdownName), s_WideSize);
    GameObject* label = MakeChild(FactoryName(kLabelName), root);
    GameObject* arrow = MakeChild(FactoryName(kArrowName), root);
    GameObject* listTemplate = MakeChild(FactoryName(kListTemplateName), root);
    GameObject* view = MakeChild(FactoryName(kListViewName), listTemplate);
    GameObject* content = MakeChild(FactoryName(kListContentName), view);
    GameObject* row = MakeChild(FactoryName(kRowName), content);
    GameObject* rowBackground = MakeChild(FactoryName(kRowBackgroundName), row);
    GameObject* rowCheck = MakeChild(FactoryName(kRowCheckName), row);
    GameObject* rowLabel = MakeChild(FactoryName(kRowLabelName), row);
    GameObject* barObject = MakeScrollbar(sprites);
    barObject->set_name(FactoryName(kListBarName));
    AttachTo(barObject, listTemplate);

    Scrollbar* bar = barObject->GetComponent<Scrollbar>();
    PinVerticalBar(bar);

    Text* rowText = AddFactoryText(rowLabel, nullptr);
    rowText->set_alignment(TextAnchor::MiddleLeft);

    Image* rowBackgroundImage = rowBackground->AddComponent<Image>();
    rowBackgroundImage->set_color(Color{245.0F / 255.0F, 245.0F / 255.0F, 245.0F / 255.0F, 1.0F});

    Image* rowCheckImage = rowCheck->AddComponent<Image>();
    rowCheckImage->set_sprite(sprites.m_Checkmark);

    Toggle* rowToggle = row->AddComponent<Toggle>();
    rowToggle->set_stateGraphic(rowBackgroundImage);
    rowToggle->set_graphic(rowCheckImage);
    rowToggle->set_isOn(true);

    AddFactoryImage(listTemplate, sprites.m_Standard, true, s_ControlTint);
    ScrollRect* scroll = listTemplate->AddComponent<ScrollRect>();
    scroll->set_content(FactoryRect(content));
    scroll->set_viewport(FactoryRect(view));
    scroll->set_scrollHorizontally(false);
    scroll->set_movement(ScrollMovement::Clamped);
    scroll->set_verticalBar(bar);
    scroll->set_verticalBarVisibility(ScrollbarVisibility::AutoHideAndExpand);
    scroll->set_verticalBarSpacing(-3.0F);

    Mask* mask = view->AddComponent<Mask>();
    mask->set_drawMaskGraphic(false);
    Image* maskImage = view->AddComponent<Image>();
    maskImage->set_sprite(sprites.m_Mask);
    maskImage->set_imageKind(ImageKind::Sliced);

    Text* caption = AddFactoryText(label, nullptr);
    caption->set_alignment(TextAnchor::MiddleLeft);

    Image* arrowImage = arrow->AddComponent<Image>();
    arrowImage->set_sprite(sprites.m_DropdownArrow);

    Image* rootImage = AddFactoryImage(root, sprites.m_Standard, true, s_ControlTint);
    Dropdown* dropdown = root->AddComponent<Dropdown>();
    dropdown->set_stateGraphic(rootImage);
    dropdown->set_listTemplate(FactoryRect(listTemplate));
    dropdown->set_captionLabel(caption);
    dropdown->set_rowLabel(rowText);

    rowText->set_text(FactoryName(kFirstOption));
    auto options = Kestro::ListRef<DropdownOption*>::New();
    options.Add(DropdownOption::New(FactoryName(kFirstOption), nullptr));
    options.Add(DropdownOption::New(FactoryName(kSecondOption), nullptr));
    options.Add(DropdownOption::New(FactoryName(kThirdOption), nullptr));
    dropdown->AppendOptions(options);
    dropdown->RefreshCaption();

    StretchInset(FactoryRect(label), Vector2{10.0F, 6.0F}, Vector2{-25.0F, -7.0F});

    RectTransform* arrowRect = FactoryRect(arrow);
    SetAnchors(arrowRect, Vector2{1.0F, 0.5F}, Vector2{1.0F, 0.5F});
    arrowRect->set_sizeDelta(Vector2{20.0F, 20.0F});
    arrowRect->set_anchoredPosition(Vector2{-15.0F, 0.0F});

    RectTransform* templateRect = FactoryRect(listTemplate);
    SetAnchors(templateRect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 0.0F});
    templateRect->set_pivot(Vector2{0.5F, 1.0F});
    templateRect->set_anchoredPosition(Vector2{0.0F, 2.0F});
    templateRect->set_sizeDelta(Vector2{0.0F, 150.0F});

    RectTransform* viewRect = FactoryRect(view);
    SetAnchors(viewRect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 1.0F});
    viewRect->set_sizeDelta(Vector2{-18.0F, 0.0F});
    viewRect->set_pivot(Vector2{0.0F, 1.0F});

    RectTransform* contentRect = FactoryRect(content);
    SetAnchors(contentRect, Vector2{0.0F, 1.0F}, Vector2{1.0F, 1.0F});
    contentRect->set_pivot(Vector2{0.5F, 1.0F});
    contentRect->set_anchoredPosition(Vector2{0.0F, 0.0F});
    contentRect->set_sizeDelta(Vector2{0.0F, 28.0F});

    RectTransform* rowRect = FactoryRect(row);
    SetAnchors(rowRect, Vector2{0.0F, 0.5F}, Vector2{1.0F, 0.5F});
    rowRect->set_sizeDelta(Vector2{0.0F, 20.0F});

    Stretch(FactoryRect(rowBackground));

    RectTransform* rowCheckRect = FactoryRect(rowCheck);
    SetAnchors(rowCheckRect, Vector2{0.0F, 0.5F}, Vector2{0.0F, 0.5F});
    rowCheckRect->set_sizeDelta(Vector2{20.0F, 20.0F});
    rowCheckRect->set_anchoredPosition(Vector2{10.0F, 0.0F});

    StretchInset(FactoryRect(rowLabel), Vector2{20.0F, 1.0F}, Vector2{-10.0F, -2.0F});

    listTemplate->SetActive(false);
    return root;
}

GameObject* StandardControlFactory::MakeScrollView(StandardControlSprites sprites)
{
    GameObject* root = MakeRoot(FactoryName(kScrollViewName), Vector2{200.0F, 200.0F});
    GameObject* view = MakeChild(FactoryName(kViewName), root);
    GameObject* content = MakeChild(FactoryName(kContentName), view);
    GameObject* horizontalObject = MakeScrollbar(sprites);
    horizontalObject->set_name(FactoryName(kHorizontalBarName));
    AttachTo(horizontalObject, root);
    GameObject* verticalObject = MakeScrollbar(sprites);
    verticalObject->set_name(FactoryName(kVerticalBarName));
    AttachTo(verticalObject, root);

    RectTransform* horizontalRect = FactoryRect(horizontalObject);
    SetAnchors(horizontalRect, Vector2{0.0F, 0.0F}, Vector2{1.0F, 0.0F});
    horizontalRect->set_pivot(Vector2{0.0F, 0.0F});
    horizontalRect->set_sizeDelta(Vector2{0.0F, horizontalRect->get_sizeDelta().y});

    Scrollbar* vertical = verticalObject->GetComponent<Scrollbar>();
    PinVerticalBar(vertical);

    Mask* mask = view->AddComponent<Mask>();
    mask->set_drawMaskGraphic(false);
    Image* maskImage = view->AddComponent<Image>();
    maskImage->set_sprite(sprites.m_Mask);
    maskImage->set_imageKind(ImageKind::Sliced);
    RectTransform* viewRect = FactoryRect(view);
    Stretch(viewRect);
    viewRect->set_pivot(Vector2{0.0F, 1.0F});

    RectTransform* contentRect = FactoryRect(content);
    SetAnchors(contentRect, Vector2{0.0F, 1.0F}, Vector2{1.0F, 1.0F});
    contentRect->set_sizeDelta(Vector2{0.0F, 300.0F});
    contentRect->set_pivot(Vector2{0.0F, 1.0F});

    ScrollRect* scroll = root->AddComponent<ScrollRect>();
    scroll->set_content(contentRect);
    scroll->set_viewport(viewRect);
    scroll->set_horizontalBar(horizontalObject->GetComponent<Scrollbar>());
    scroll->set_verticalBar(vertical);
    scroll->set_horizontalBarVisibility(ScrollbarVisibility::AutoHideAndExpand);
    scroll->set_verticalBarVisibility(ScrollbarVisibility::AutoHideAndExpand);
    scroll->set_horizontalBarSpacing(-3.0F);
    scroll->set_verticalBarSpacing(-3.0F);
    AddFactoryImage(root, sprites.m_Background, true, s_PanelTint);
    return root;
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::StandardControlSprites, void, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "StandardControlSprites")
{
    using OrvexEngine::UI::StandardControlSprites;
    c.Field("m_Standard", &StandardControlSprites::m_Standard);
    c.Field("m_Background", &StandardControlSprites::m_Background);
    c.Field("m_InputField", &StandardControlSprites::m_InputField);
    c.Field("m_Knob", &StandardControlSprites::m_Knob);
    c.Field("m_Checkmark", &StandardControlSprites::m_Checkmark);
    c.Field("m_DropdownArrow", &StandardControlSprites::m_DropdownArrow);
    c.Field("m_Mask", &StandardControlSprites::m_Mask);
    c.Method<&StandardControlSprites::get_standard>("get_standard");
    c.Method<&StandardControlSprites::set_standard>("set_standard");
    c.Method<&StandardControlSprites::get_background>("get_background");
    c.Method<&StandardControlSprites::set_background>("set_background");
    c.Method<&StandardControlSprites::get_inputField>("get_inputField");
    c.Method<&StandardControlSprites::set_inputField>("set_inputField");
    c.Method<&StandardControlSprites::get_knob>("get_knob");
    c.Method<&StandardControlSprites::set_knob>("set_knob");
    c.Method<&StandardControlSprites::get_checkmark>("get_checkmark");
    c.Method<&StandardControlSprites::set_checkmark>("set_checkmark");
    c.Method<&StandardControlSprites::get_dropdownArrow>("get_dropdownArrow");
    c.Method<&StandardControlSprites::set_dropdownArrow>("set_dropdownArrow");
    c.Method<&StandardControlSprites::get_mask>("get_mask");
    c.Method<&StandardControlSprites::set_mask>("set_mask");
}

KESTRO_CLASS(OrvexEngine::UI::StandardControlFactory, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "StandardControlFactory")
{
    using OrvexEngine::UI::StandardControlFactory;
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_WideSize", &StandardControlFactory::s_WideSize, Kestro::kFieldPrivate);
    c.StaticField("s_NarrowSize", &StandardControlFactory::s_NarrowSize, Kestro::kFieldPrivate);
    c.StaticField("s_PictureSize", &StandardControlFactory::s_PictureSize, Kestro::kFieldPrivate);
    c.StaticField("s_ControlTint", &StandardControlFactory::s_ControlTint, Kestro::kFieldPrivate);
    c.StaticField("s_PanelTint", &StandardControlFactory::s_PanelTint, Kestro::kFieldPrivate);
    c.StaticField("s_TextTint", &StandardControlFactory::s_TextTint, Kestro::kFieldPrivate);
    c.Method<&StandardControlFactory::MakePanel>("MakePanel");
    c.Method<&StandardControlFactory::MakeButton>("MakeButton");
    c.Method<&StandardControlFactory::MakeText>("MakeText");
    c.Method<&StandardControlFactory::MakeImage>("MakeImage");
    c.Method<&StandardControlFactory::MakeRawImage>("MakeRawImage");
    c.Method<&StandardControlFactory::MakeSlider>("MakeSlider");
    c.Method<&StandardControlFactory::MakeScrollbar>("MakeScrollbar");
    c.Method<&StandardControlFactory::MakeToggle>("MakeToggle");
    c.Method<&StandardControlFactory::MakeInputField>("MakeInputField");
    c.Method<&StandardControlFactory::MakeDropdown>("MakeDropdown");
    c.Method<&StandardControlFactory::MakeScrollView>("MakeScrollView");
    c.Method<&StandardControlFactory::MakeRoot>("MakeRoot", Kestro::kMethodPrivate);
    c.Method<&StandardControlFactory::MakeChild>("MakeChild", Kestro::kMethodPrivate);
    c.Method<&StandardControlFactory::AttachTo>("AttachTo");
    c.Method<&StandardControlFactory::SetLayerDeep>("SetLayerDeep", Kestro::kMethodPrivate);
    c.Method<&StandardControlFactory::ApplyTextDefaults>("ApplyTextDefaults", Kestro::kMethodPrivate);
}
