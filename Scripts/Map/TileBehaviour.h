#pragma once
// TileBehaviour: one map tile, a flat unit square in the horizontal plane with a box collider (the
// tile layers test its bounds against the camera's view, the map's input raycast hits it). It
// receives the tile's texture from the downloader or a database layer and fades it in, and builds
// the key under which tile layers file their tiles: zoom, column and row joined by underscores.
//
// The quad's mesh is shared by the template's clones; each tile draws with its renderer's own
// material instance, whose main texture is the tile's image and whose colour alpha is the fade.

#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Textures/Textures.h"

namespace OrvexSlippyMap
{
// Where the template's origin lies on its quad; z grows to the north.
enum class TileAnchor : std::int32_t
{
    TopLeft = 0,
    TopCentre = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCentre = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCentre = 7,
    BottomRight = 8,
};

// The quad's extent in x and z for an anchor value (any other value: the centred quad).
struct TileQuadExtent
{
    float minX, maxX, minZ, maxZ;
};
TileQuadExtent TileQuadExtentOf(std::int32_t anchor);

struct TileBehaviour : OrvexEngine::MonoBehaviour
{
    bool m_IsShowing;
    float m_FadeDuration;
    float m_ShowStartTime;
    // The renderer's own material instance, taken when a texture arrives.
    OrvexEngine::Material* m_Material;
    // The image shown and the fade's alpha, as last given to the material.
    OrvexEngine::Texture2D* m_Texture;
    float m_Alpha;
    std::int32_t m_Anchor;

    void Ctor();

    static constexpr const char kDefaultTemplateName[] = "TileTemplate";
    static constexpr const char kTileShaderName[] = "Map/Tile";
    // The collider's height: rays cast onto the map meet a box that has some thickness, and a
    // hundredth of a tile keeps the hit point on the tile's plane for any practical purpose.
    static constexpr float kColliderThickness = 0.01F;

    // A new tile object: the component, a mesh filter with the anchored unit quad, a mesh renderer
    // drawing it with a new material of the tile shader, and a box collider around the quad.
    static TileBehaviour* CreateTileTemplate(Kestro::String* name, std::int32_t anchor);
    static TileBehaviour* CreateTileTemplateDefault() { return CreateTileTemplate(nullptr, 4); }
    static TileBehaviour* CreateTileTemplateNamed(Kestro::String* name) { return CreateTileTemplate(name, 4); }
    static TileBehaviour* CreateTileTemplateAnchored(std::int32_t anchor)
    {
        return CreateTileTemplate(nullptr, anchor);
    }

    // "zoom_column_row" in decimal.
    static Kestro::String* GetTileKey(std::int32_t zoom, std::int32_t column, std::int32_t row);

    // Shows the image (clamped, trilinear) and starts the fade-in.
    void SetTexture(OrvexEngine::Texture2D* texture);
    void Show();
    bool get_IsShowing() { return m_IsShowing; }
    float get_FadeDuration() { return m_FadeDuration; }
    void set_FadeDuration(float seconds) { m_FadeDuration = seconds; }
    OrvexEngine::Texture2D* get_Texture() { return m_Texture; }
    float get_Alpha() { return m_Alpha; }
    OrvexEngine::Material* get_Material() { return m_Material; }
    // Whether the tile's renderer draws it.
    bool get_RendererEnabled();
    // Lets go of the image (destroyed now) and hides the tile: how released tiles are pooled.
    void ReleaseTexture();

    // Advances the fade.
    void Update();

private:
    // The fade's alpha into the material's colour (red, green and blue kept).
    void ApplyAlpha(float alpha);
};
} // namespace OrvexSlippyMap
