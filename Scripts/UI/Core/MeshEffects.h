#pragma once
// Mesh effects: components beside a graphic that rewrite its geometry after the graphic built it.
// The graphic hands its VertexHelper to every IMeshModifier on its object; BaseMeshEffect finds
// the graphic and marks its vertices dirty whenever the effect is switched on or off or animated,
// so the next rebuild runs with or without it.
//   Shadow: every triangle again underneath, moved by effectDistance and tinted effectColor.
//   Outline: four such copies, one toward each diagonal.
//   PositionAsUV1: the second texture coordinate of each vertex becomes its x and y.
//   shadow->set_effectDistance(Vector2{2, -2});   // stored within +-600, graphic rebuilt

#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/EventSystems/UIElementBehaviour.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct BaseMeshEffect : EventSystems::UIElementBehaviour, IMeshModifier::Calls
{
    // The graphic of the same object, looked up again while missing or destroyed.
    Graphic* m_Graphic;

    Graphic* get_graphic();

    // The mesh through a VertexHelper built from it and filled back into it; the helper is
    // disposed on every path.
    void ModifyMesh(Mesh* mesh) override;
    // Each effect rewrites the helper here (abstract in the script class).
    void ModifyMesh(VertexHelper*) override {}

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;

protected:
    void MarkGraphicVerticesDirty();
};

struct Shadow : BaseMeshEffect
{
    static constexpr float kMaxEffectDistance = 600.0F;

    Color m_EffectColor;
    Vector2 m_EffectDistance;
    bool m_UseGraphicAlpha;

    // Colour (0, 0, 0, 0.5), distance (1, -1), the graphic's alpha used.
    void Ctor();

    Color get_effectColor() { return m_EffectColor; }
    // Stored and the graphic dirtied even when unchanged.
    void set_effectColor(Color value);
    Vector2 get_effectDistance() { return m_EffectDistance; }
    // Each component kept within +-600; an unchanged distance does nothing.
    void set_effectDistance(Vector2 value);
    bool get_useGraphicAlpha() { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool value);

    void ModifyMesh(VertexHelper* helper) override;

    // For each vertex in [start, end): an unchanged copy appended at the end of the list, and the
    // vertex itself moved by (x, y) and given the colour (its alpha times the vertex's own / 255
    // while useGraphicAlpha). The list grows at most once. Returns end.
    std::int32_t ApplyShadowZeroAlloc(Kestro::ListRef<UIVertex> vertices, Color32 color, std::int32_t start,
                                      std::int32_t end, float x, float y);
    std::int32_t ApplyShadow(Kestro::ListRef<UIVertex> vertices, Color32 color, std::int32_t start, std::int32_t end,
                             float x, float y)
    {
        return ApplyShadowZeroAlloc(vertices, color, start, end, x, y);
    }
};

struct Outline : Shadow
{
    // Copies toward (+x, +y), (+x, -y), (-x, +y), (-x, -y), then the graphic's own triangles.
    void ModifyMesh(VertexHelper* helper) override;
};

struct PositionAsUV1 : BaseMeshEffect
{
    void ModifyMesh(VertexHelper* helper) override;
};
} // namespace UI
} // namespace OrvexEngine
