/*
 * Builds map tile objects and fades their images in. A template gets its quad, material and box
 * collider in one call; a texture given to it later goes onto the renderer's material, and the
 * fade restarts from alpha zero at the current time. Update then raises the alpha frame by frame
 * until the duration has passed, and marks the map dirty. Releasing the texture ends the cycle
 * with a hidden tile that can take another image.
 */
#include "Scripts/Map/TileBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

#include <string>

KESTRO_CLASS(OrvexSlippyMap::TileAnchor, void, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace, "TileAnchor")
{
    using OrvexSlippyMap::TileAnchor;
    c.Value("TopLeft", TileAnchor::TopLeft);
    c.Value("TopCentre", TileAnchor::TopCentre);
    c.Value("TopRight", TileAnchor::TopRight);
    c.Value("MiddleLeft", TileAnchor::MiddleLeft);
    c.Value("MiddleCentre", TileAnchor::MiddleCentre);
    c.Value("MiddleRight", TileAnchor::MiddleRight);
    c.Value("BottomLeft", TileAnchor::BottomLeft);
    c.Value("BottomCentre", TileAnchor::BottomCentre);
    c.Value("BottomRight", TileAnchor::BottomRight);
}

KESTRO_CLASS(OrvexSlippyMap::TileBehaviour, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "TileBehaviour")
{
    using OrvexSlippyMap::TileBehaviour;
    c.Field("m_IsShowing", &TileBehaviour::m_IsShowing, Kestro::kFieldPrivate);
    c.Field("m_FadeDuration", &TileBehaviour::m_FadeDuration, Kestro::kFieldPrivate);
    c.Field("m_ShowStartTime", &TileBehaviour::m_ShowStartTime, Kestro::kFieldPrivate);
    c.Field("m_Texture", &TileBehaviour::m_Texture, Kestro::kFieldPrivate);
    c.Field("m_Alpha", &TileBehaviour::m_Alpha, Kestro::kFieldPrivate);
    c.Field("m_Material", &TileBehaviour::m_Material, Kestro::kFieldPrivate);
    c.Field("m_Anchor", &TileBehaviour::m_Anchor, Kestro::kFieldPrivate);
    c.Constructor<&TileBehaviour::Ctor>();
    // Four C++ functions share one registered name, as overloads told apart by their parameters;
    // C++ needs distinct names here so that each address is unambiguous.
    c.Method<&TileBehaviour::CreateTileTemplate>("CreateTileTemplate");
    c.Method<&TileBehaviour::CreateTileTemplateDefault>("CreateTileTemplate");
    c.Method<&TileBehaviour::CreateTileTemplateNamed>("CreateTileTemplate");
    c.Method<&TileBehaviour::CreateTileTemplateAnchored>("CreateTileTemplate");
    c.Method<&TileBehaviour::GetTileKey>("GetTileKey");
    c.Method<&TileBehaviour::SetTexture>("SetTexture");
    c.Method<&TileBehaviour::Show>("Show");
    c.Method<&TileBehaviour::get_IsShowing>("get_IsShowing");
    c.Method<&TileBehaviour::get_FadeDuration>("get_FadeDuration");
    c.Method<&TileBehaviour::set_FadeDuration>("set_FadeDuration");
    c.Method<&TileBehaviour::get_Material>("get_Material");
    c.Method<&TileBehaviour::Update>("Update");
}

namespace OrvexSlippyMap
{
// The anchor names the point of the quad that sits at the origin, so the quad extends away from
// it. TopLeft puts the north-west corner there: x runs from 0 to 1 and z from -1 to 0. Both sides
// are one unit long for any anchor.
TileQuadExtent TileQuadExtentOf(std::int32_t anchor)
{
    switch (static_cast<TileAnchor>(anchor))
    {
        case TileAnchor::TopLeft: return {0.0F, 1.0F, -1.0F, 0.0F};
        case TileAnchor::TopCentre: return {-0.5F, 0.5F, -1.0F, 0.0F};
        case TileAnchor::TopRight: return {-1.0F, 0.0F, -1.0F, 0.0F};
        case TileAnchor::MiddleLeft: return {0.0F, 1.0F, -0.5F, 0.5F};
        case TileAnchor::MiddleRight: return {-1.0F, 0.0F, -0.5F, 0.5F};
        case TileAnchor::BottomLeft: return {0.0F, 1.0F, 0.0F, 1.0F};
        case TileAnchor::BottomCentre: return {-0.5F, 0.5F, 0.0F, 1.0F};
        case TileAnchor::BottomRight: return {-1.0F, 0.0F, 0.0F, 1.0F};
        // Shares the default, so a value outside the enum, such as 9 or -1, gives the centred quad
        // instead of an empty one.
        case TileAnchor::MiddleCentre:
        default: return {-0.5F, 0.5F, -0.5F, 0.5F};
    }
}

void TileBehaviour::Ctor()
{
    // In seconds, the unit of the engine time that Update measures against.
    m_FadeDuration = 0.5F;
    m_Alpha = 1.0F;
    m_Anchor = static_cast<std::int32_t>(TileAnchor::MiddleCentre);
}

TileBehaviour* TileBehaviour::CreateTileTemplate(Kestro::String* name, std::int32_t anchor)
{
    using OrvexEngine::Vector2;
    using OrvexEngine::Vector3;
    OrvexEngine::GameObject* tileObject =
        OrvexEngine::GameObject::New(name != nullptr ? name : Kestro::String::New(kDefaultTemplateName));
    TileBehaviour* tile = tileObject->AddComponent<TileBehaviour>();
    auto* filter = tileObject->AddComponent<OrvexEngine::MeshFilter>();
    auto* renderer = tileObject->AddComponent<OrvexEngine::MeshRenderer>();
    // The stored anchor is normalised while the extent below is taken from the raw argument. Both
    // end at the centre for an unknown value: 9 is stored as 4, and TileQuadExtentOf(9) takes its
    // default case. Change the two together.
    const bool known = anchor >= 0 && anchor <= 8;
    tile->m_Anchor = known ? anchor : static_cast<std::int32_t>(TileAnchor::MiddleCentre);

    // Corners right-top, right-bottom, left-bottom, left-top; u runs along x and v along z.
    const TileQuadExtent extent = TileQuadExtentOf(anchor);
    auto vertices = Kestro::ArrayRef<Vector3>::New(4);
    vertices.SetAt(0, Vector3{extent.maxX, 0.0F, extent.maxZ});
    vertices.SetAt(1, Vector3{extent.maxX, 0.0F, extent.minZ});
    vertices.SetAt(2, Vector3{extent.minX, 0.0F, extent.minZ});
    vertices.SetAt(3, Vector3{extent.minX, 0.0F, extent.maxZ});
    auto normals = Kestro::ArrayRef<Vector3>::New(4);
    auto uv = Kestro::ArrayRef<Vector2>::New(4);
    // In the same corner order as the vertices. The anchor shifts the quad but not its uv, so the
    // image is never cropped or turned by it.
    const Vector2 corners[4] = {{1.0F, 1.0F}, {1.0F, 0.0F}, {0.0F, 0.0F}, {0.0F, 1.0F}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        normals.SetAt(i, Vector3{0.0F, 1.0F, 0.0F});
        uv.SetAt(i, corners[i]);
    }
    // Clockwise seen from above: the front faces the camera looking down on the map.
    auto triangles = Kestro::ArrayRef<std::int32_t>::New(6);
    // Both triangles use the diagonal from corner 0 (right-top) to corner 2 (left-bottom).
    // Reordering the vertices above would change the winding as well.
    const std::int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (std::int32_t i = 0; i < 6; ++i)
        triangles.SetAt(i, indices[i]);
    OrvexEngine::Mesh* quad = OrvexEngine::Mesh::New();
    quad->set_vertices(vertices);
    quad->set_triangles(triangles);
    quad->set_normals(normals);
    quad->set_uv(uv);
    quad->RecalculateBounds();
    filter->set_sharedMesh(quad);

    OrvexEngine::Material* material =
        OrvexEngine::Material::New(OrvexEngine::Shader::Find(Kestro::String::New(kTileShaderName)));
    renderer->set_material(material);
    // Holds the template's material until SetTexture replaces it with the renderer's own instance.
    tile->m_Material = material;

    OrvexEngine::BoxCollider* collider = tileObject->AddComponent<OrvexEngine::BoxCollider>();
    collider->set_size(Vector3{1.0F, kColliderThickness, 1.0F});
    return tile;
}

bool TileBehaviour::get_RendererEnabled()
{
    auto* renderer = GetComponent<OrvexEngine::Renderer>();
    // The object test comes first, so that a missing or destroyed renderer reads as disabled and
    // is not dereferenced.
    return Object::op_Implicit(renderer) && renderer->get_enabled();
}

Kestro::String* TileBehaviour::GetTileKey(std::int32_t zoom, std::int32_t column, std::int32_t row)
{
    // The separators keep keys distinct: column 1, row 11 gives "3_1_11" at zoom 3, and column 11,
    // row 1 gives "3_11_1". Negative numbers keep their sign.
    return Kestro::String::New(std::to_string(zoom) + "_" + std::to_string(column) + "_" + std::to_string(row));
}

// The material is fetched before the image is set, since both the image and the alpha must land on
// this tile's instance. Show comes last and sets alpha to zero within the same call that enables
// the renderer, so the new image does not flash at full strength.
void TileBehaviour::SetTexture(OrvexEngine::Texture2D* texture)
{
    auto* renderer = GetComponent<OrvexEngine::Renderer>();
    // The renderer hands out its own instance, so that each tile fades on its own.
    if (Object::op_Implicit(renderer))
        m_Material = renderer->get_material();
    m_Texture = texture;
    if (Object::op_Implicit(m_Material))
        m_Material->set_mainTexture(texture);
    if (Object::op_Implicit(texture))
    {
        // Clamping stops filtering at the border from blending in texels of the opposite edge,
        // which would show as seams between neighbouring tiles.
        texture->set_wrapMode(OrvexEngine::TextureWrapMode::Clamp);
        texture->set_filterMode(OrvexEngine::FilterMode::Trilinear);
    }
    if (Object::op_Implicit(renderer))
        renderer->set_enabled(true);
    Show();
}

void TileBehaviour::ApplyAlpha(float alpha)
{
    // Recorded even without a material, so get_Alpha still follows the fade.
    m_Alpha = alpha;
    if (!Object::op_Implicit(m_Material))
        return;
    OrvexEngine::Color colour = m_Material->get_color();
    colour.a = alpha;
    m_Material->set_color(colour);
}

// Calling this during a fade restarts it from zero.
void TileBehaviour::Show()
{
    m_IsShowing = true;
    ApplyAlpha(0.0F);
    m_ShowStartTime = OrvexEngine::Time::get_time();
}

// The material lets go of the image before the image is destroyed, so it is not left pointing at a
// dead texture.
void TileBehaviour::ReleaseTexture()
{
    // A tile released before its image came has nothing to clear on its material.
    if (Object::op_Implicit(m_Material) && m_Material->get_mainTexture() != nullptr)
        m_Material->set_mainTexture(nullptr);
    if (Object::op_Implicit(m_Texture))
        Object::DestroyImmediate(m_Texture);
    // Cleared so that a second release finds nothing to destroy.
    m_Texture = nullptr;
    auto* renderer = GetComponent<OrvexEngine::Renderer>();
    if (Object::op_Implicit(renderer))
        renderer->set_enabled(false);
    // Stops a fade that is still running; Update then returns early and does not mark the map
    // dirty for this tile.
    m_IsShowing = false;
}

void TileBehaviour::Update()
{
    if (!m_IsShowing)
        return;
    const float elapsed = OrvexEngine::Time::get_time() - m_ShowStartTime;
    float alpha = 1.0F;
    // The comparison includes equality, so a frame landing exactly on the duration shows alpha 1
    // but leaves the tile showing; the next later frame finishes it. With 0.5 seconds, 0.25
    // elapsed gives 0.5, 0.5 gives 1, and 0.52 takes the other branch, where alpha stays at 1
    // instead of overshooting.
    if (m_FadeDuration >= elapsed)
    {
        alpha = elapsed / m_FadeDuration;
    }
    else
    {
        // Makes this branch run once per fade, so a finished tile does not keep marking the map
        // dirty.
        m_IsShowing = false;
        // The layers may now release the tiles this one replaces.
        MapBehaviour::get_Instance()->set_IsDirty(true);
    }
    ApplyAlpha(alpha);
}
} // namespace OrvexSlippyMap
