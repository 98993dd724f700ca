#include "Scripts/App/PromoPopupBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Core/Resources.h"
#include "Scripts/UI/Image/Image.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace OrvexApp
{
namespace
{
std::string PromotionSetting(const char* format, std::int32_t entry)
{
    char key[64];
    std::snprintf(key, sizeof key, format, entry);
    return AppSettings::Get(key);
}

// How many promotions are configured, counting from the first (at most three).
std::int32_t ConfiguredPromotions()
{
    std::int32_t count = 0;
    while (count < PromoPopupBehaviour::kPromotionCount &&
           (!PromotionSetting(AppSettings::kPromotionLinkFormat, count + 1).empty() ||
            !PromotionSetting(AppSettings::kPromotionImageFormat, count + 1).empty()))
        ++count;
    return count;
}

OrvexEngine::RectTransform* PopupRect(OrvexEngine::Transform* transform)
{
    return OrvexEngine::CastTo<OrvexEngine::RectTransform>(transform);
}
} // namespace

bool PromoPopupBehaviour::s_PopupClosed;
OrvexEngine::GameObject* PromoPopupBehaviour::s_SceneObject;

void PromoPopupBehaviour::Ctor()
{
    m_ButtonFactor = 0.07F;
    m_PopupFactor = 0.7F;
    m_Link = Kestro::String::New("");
    m_ImagePath = Kestro::String::New("");
}

void PromoPopupBehaviour::Start()
{
    const std::string name = AppSettings::Get(AppSettings::kPromotionSceneObject);
    if (!name.empty())
        s_SceneObject = OrvexEngine::GameObject::Find(Kestro::String::New(name));
}

void PromoPopupBehaviour::Update()
{
    if (s_PopupClosed)
    {
        get_gameObject()->SetActive(false);
        return;
    }
    if (m_BuildState == kNotBuilt)
    {
        BuildPopup();
        m_BuildState = kBuilt;
    }
    else if (m_BuildState != kBuilt)
    {
        return;
    }
    get_gameObject()->SetActive(true);
    LayoutPopup();
}

void PromoPopupBehaviour::BuildPopup()
{
    PickPromotion();
    OrvexEngine::Sprite* sprite = nullptr;
    if (m_ImagePath->GetLength() > 0)
    {
        Kestro::Object* loaded = OrvexEngine::Resources::Load(m_ImagePath, OrvexEngine::TypeOf<OrvexEngine::Sprite>());
        if (loaded != nullptr && loaded->GetClass()->IsSubclassOf(Kestro::ClassOf<OrvexEngine::Sprite*>()))
            sprite = static_cast<OrvexEngine::Sprite*>(loaded);
    }
    if (auto* image = get_gameObject()->GetComponent<OrvexEngine::UI::Image>())
        image->set_sprite(sprite);
}

void PromoPopupBehaviour::PickPromotion()
{
    const std::int32_t configured = ConfiguredPromotions();
    // One of the configured promotions, each as likely (the first when none is configured).
    const std::int32_t entry = OrvexEngine::Random::Range(1, (configured > 0 ? configured : 1) + 1);
    m_Link = Kestro::String::New(PromotionSetting(AppSettings::kPromotionLinkFormat, entry));
    m_ImagePath = Kestro::String::New(PromotionSetting(AppSettings::kPromotionImageFormat, entry));
    m_LandscapePicture = false;
}

void PromoPopupBehaviour::ComputePopupSize()
{
    m_ScreenWidth = static_cast<float>(OrvexEngine::Screen::get_width());
    m_ScreenHeight = static_cast<float>(OrvexEngine::Screen::get_height());
    const float referenceWidth = m_LandscapePicture ? 960.0F : 640.0F;
    const float referenceHeight = m_LandscapePicture ? 640.0F : 960.0F;
    if (m_ScreenHeight > m_ScreenWidth)
    {
        m_PopupWidth = std::floor(m_ScreenWidth * m_PopupFactor);
        m_PopupHeight = std::floor(referenceHeight * m_PopupWidth / referenceWidth);
    }
    else
    {
        m_PopupHeight = std::floor(m_ScreenHeight * m_PopupFactor);
        m_PopupWidth = std::floor(referenceWidth * m_PopupHeight / referenceHeight);
    }
}

void PromoPopupBehaviour::LayoutPopup()
{
    ComputePopupSize();
    const float side = m_ScreenHeight * m_ButtonFactor;
    PopupRect(get_transform())->set_sizeDelta(OrvexEngine::Vector2{m_PopupWidth, m_PopupHeight});
    OrvexEngine::RectTransform* first = PopupRect(m_CloseButton);
    first->set_sizeDelta(OrvexEngine::Vector2{side, side});
    first->set_anchoredPosition(OrvexEngine::Vector2{side / 2.0F, side / 2.0F});
    OrvexEngine::RectTransform* second = PopupRect(m_LinkButton);
    second->set_sizeDelta(OrvexEngine::Vector2{side, side});
    second->set_anchoredPosition(OrvexEngine::Vector2{-side / 2.0F, side / 2.0F});
}

void PromoPopupBehaviour::ClosePopup()
{
    s_PopupClosed = true;
    get_gameObject()->SetActive(false);
}

void PromoPopupBehaviour::OpenPromotionLink()
{
    if (m_Link != nullptr && m_Link->GetLength() > 0)
        OrvexEngine::Application::OpenURL(m_Link);
}
} // namespace OrvexApp

KESTRO_CLASS(OrvexApp::PromoPopupBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "PromoPopupBehaviour")
{
    using OrvexApp::PromoPopupBehaviour;
    constexpr std::uint16_t kRunTime = Kestro::kFieldPrivate | Kestro::kFieldNotSerialized;
    c.Field("buildState", &PromoPopupBehaviour::m_BuildState, kRunTime);
    c.Field("screenWidth", &PromoPopupBehaviour::m_ScreenWidth, kRunTime);
    c.Field("screenHeight", &PromoPopupBehaviour::m_ScreenHeight, kRunTime);
    c.Field("popupWidth", &PromoPopupBehaviour::m_PopupWidth, kRunTime);
    c.Field("popupHeight", &PromoPopupBehaviour::m_PopupHeight, kRunTime);
    c.Field("buttonFactor", &PromoPopupBehaviour::m_ButtonFactor);
    c.Field("popupFactor", &PromoPopupBehaviour::m_PopupFactor);
    c.Field("link", &PromoPopupBehaviour::m_Link, kRunTime);
    c.Field("imagePath", &PromoPopupBehaviour::m_ImagePath, kRunTime);
    c.Field("landscapePicture", &PromoPopupBehaviour::m_LandscapePicture, kRunTime);
    c.Field("closeButton", &PromoPopupBehaviour::m_CloseButton);
    c.Field("linkButton", &PromoPopupBehaviour::m_LinkButton);
    c.StaticField("popupClosed", &PromoPopupBehaviour::s_PopupClosed, Kestro::kFieldPrivate);
    c.StaticField("sceneObject", &PromoPopupBehaviour::s_SceneObject, Kestro::kFieldPrivate);
    c.Constructor<&PromoPopupBehaviour::Ctor>();
    c.Method<&PromoPopupBehaviour::Start>("Start");
    c.Method<&PromoPopupBehaviour::Update>("Update");
    c.Method<&PromoPopupBehaviour::BuildPopup>("BuildPopup");
    c.Method<&PromoPopupBehaviour::PickPromotion>("PickPromotion");
    c.Method<&PromoPopupBehaviour::ComputePopupSize>("ComputePopupSize");
    c.Method<&PromoPopupBehaviour::LayoutPopup>("LayoutPopup");
    c.Method<&PromoPopupBehaviour::ClosePopup>("ClosePopup");
    c.Method<&PromoPopupBehaviour::OpenPromotionLink>("OpenPromotionLink");
}
