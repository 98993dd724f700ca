#pragma once
// Image: the maskable graphic that draws a sprite, whole, as a nine-part frame, tiled or filled
// (ImageMeshes). It tells the layout its sprite's size (the minimum size for the sliced and tiled
// kinds), can resize its rect to the sprite's native size, and with a hit alpha threshold below 1
// takes pointer hits only where its sprite is opaque enough. An override sprite is drawn instead
// of the sprite while set.
//   Image* icon = gameObject->AddComponent<Image>();
//   icon->set_sprite(sprite); icon->set_imageKind(ImageKind::Sliced);

#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/UI/Core/Masking.h"
#include "Scripts/UI/Image/ImageMeshes.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct Image : MaskableGraphic, IRaycastLocationFilter::Calls
{
    static constexpr const char kUnreadableLead[] = "Using the alpha hit test needs a readable texture: ";
    static constexpr const char kUnreadableClose[] = " The point is accepted.";

    Sprite* m_Sprite;
    Sprite* m_OverrideSprite;
    ImageKind m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    FillShape m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    std::int32_t m_FillOrigin;
    float m_HitAlphaThreshold;

    void Ctor();

    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    Sprite* get_overrideSprite() { return m_OverrideSprite; }
    void set_overrideSprite(Sprite* value);
    ImageKind get_imageKind() { return m_Type; }
    void set_imageKind(ImageKind value);
    bool get_preserveAspect() { return m_PreserveAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_FillCenter; }
    void set_fillCenter(bool value);
    FillShape get_fillShape() { return m_FillMethod; }
    // Also starts the fill at origin 0 again.
    void set_fillShape(FillShape value);
    float get_fillAmount() { return m_FillAmount; }
    // Clamped to 0..1 first.
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillClockwise; }
    void set_fillClockwise(bool value);
    std::int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(std::int32_t value);
    float get_hitAlphaThreshold() { return m_HitAlphaThreshold; }
    void set_hitAlphaThreshold(float value) { m_HitAlphaThreshold = value; }

    // The override sprite while it lives, else the sprite.
    Sprite* get_activeSprite();
    Texture* get_mainTexture() override;
    bool get_hasBorder();
    // The sprite's pixels per unit (100 without one) over the canvas's reference (100 without one).
    float get_pixelsPerUnit();

    void OnBeforeSerialize() {}
    // Origins outside the shape's range become 0; the amount is clamped to 0..1.
    void OnAfterDeserialize();

    void SnapToNativeSize() override;
    void OnPopulateMesh(VertexHelper* helper) override;

    void ComputeSizesHorizontal() {}
    void ComputeSizesVertical() {}
    float get_minWidth() { return 0.0F; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0F; }
    float get_minHeight() { return 0.0F; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0F; }
    std::int32_t get_sizePriority() { return 0; }

    bool AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera) override;
    // A point from the rect's bottom-left corner in the assigned sprite's pixels (the override
    // sprite's when only that is set).
    Vector2 MapCoordinate(Vector2 local, Rect rect);

    // What the geometry reads of the sprite (not present for none).
    static ImageSpriteData ReadSprite(Sprite* sprite);

private:
    Vector2 Pivot();
    float PreferredSize(std::int32_t axis);
};

// The point where the screen point's ray meets the rect's plane, in the rect's local space; false
// (and (0, 0)) when the ray runs along the plane or away from it. Without a camera the ray starts
// at z -100 and runs along +z.
bool ScreenPointToLocalPointInRect(Transform* rect, Vector2 screenPoint, Camera* camera, Vector2& localPoint);
} // namespace UI
} // namespace OrvexEngine
