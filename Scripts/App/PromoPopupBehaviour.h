#pragma once
// PromoPopupBehaviour: the application's own promotion, on a UI object with an Image. Each frame
// it shows the popup sized to the screen (0.7 of the screen's width in portrait, of its height in
// landscape, keeping the picture's 640 x 960 proportions) with its two buttons, each a square of
// 0.07 of the screen's height, in the popup's corners; once closed it stays hidden for the rest of
// the run. The promotions (link and picture) are settings, "promotion<n>Link" and
// "promotion<n>Image"; the link button opens the link in the system browser.

#include "Scripts/Engine/Core/Behaviours.h"

#include <cstdint>

namespace OrvexApp
{
struct PromoPopupBehaviour : OrvexEngine::MonoBehaviour
{
    static constexpr std::int32_t kPromotionCount = 3;
    static constexpr std::int32_t kNotBuilt = 0;
    static constexpr std::int32_t kBuilt = 1;

    std::int32_t m_BuildState;
    float m_ScreenWidth;
    float m_ScreenHeight;
    float m_PopupWidth;
    float m_PopupHeight;
    float m_ButtonFactor;
    float m_PopupFactor;
    Kestro::String* m_Link;
    Kestro::String* m_ImagePath;
    bool m_LandscapePicture;
    // The two buttons: the first sits at the lower left corner, the second at the lower right.
    OrvexEngine::Transform* m_CloseButton;
    OrvexEngine::Transform* m_LinkButton;

    // Set when the user closes the popup; it holds for the rest of the run.
    static bool s_PopupClosed;
    // The scene object named by the promotionSceneObject setting, found at start.
    static OrvexEngine::GameObject* s_SceneObject;

    void Ctor();
    void Start();
    void Update();
    void BuildPopup();
    void PickPromotion();
    void ComputePopupSize();
    void LayoutPopup();
    void ClosePopup();
    void OpenPromotionLink();
};
} // namespace OrvexApp
