/*
 * Keeps a layer's live tiles matched to the camera's view. RefreshContent takes the view planes
 * and the tile under the map centre; VisitTile spreads from there through GetNeighbour, giving a
 * tile to each visible key that has none and asking the derived layer for its image.
 * ReleaseStaleTiles follows, cancelling and pooling what the view or zoom no longer needs.
 * m_LiveKeys and m_LiveTiles are parallel, so a change in one needs the same change at that index
 * in the other. The template is both the fill's measuring box and the source of clones, so Awake
 * must run before a refresh.
 */
#include "Scripts/Map/Layers/TileLayerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

KESTRO_CLASS(OrvexSlippyMap::NeighbourSide, void, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "NeighbourSide")
{
    using OrvexSlippyMap::NeighbourSide;
    c.Value("PlusZ", NeighbourSide::PlusZ);
    c.Value("MinusZ", NeighbourSide::MinusZ);
    c.Value("PlusX", NeighbourSide::PlusX);
    c.Value("MinusX", NeighbourSide::MinusX);
}

KESTRO_CLASS(OrvexSlippyMap::TileLayerBehaviour, OrvexSlippyMap::LayerBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "TileLayerBehaviour")
{
    using OrvexSlippyMap::TileLayerBehaviour;
    c.Flags(Kestro::kClassAbstract);
    c.Field("m_LiveKeys", &TileLayerBehaviour::m_LiveKeys, Kestro::kFieldPrivate);
    c.Field("m_LiveTiles", &TileLayerBehaviour::m_LiveTiles, Kestro::kFieldPrivate);
    c.Field("m_TilePool", &TileLayerBehaviour::m_TilePool, Kestro::kFieldPrivate);
    c.Field("m_VisitedKeys", &TileLayerBehaviour::m_VisitedKeys, Kestro::kFieldPrivate);
    c.Field("m_ReadyForTiles", &TileLayerBehaviour::m_ReadyForTiles, Kestro::kFieldPrivate);
    c.Field("m_RefreshPending", &TileLayerBehaviour::m_RefreshPending, Kestro::kFieldPrivate);
    c.StaticField("s_TemplateTile", &TileLayerBehaviour::s_TemplateTile, Kestro::kFieldPrivate);
    c.StaticField("s_TemplateUsers", &TileLayerBehaviour::s_TemplateUsers, Kestro::kFieldPrivate);
    c.Constructor<&TileLayerBehaviour::Ctor>();
    c.Method<&TileLayerBehaviour::Awake>("Awake");
    c.Method<&TileLayerBehaviour::Start>("Start");
    c.Method<&TileLayerBehaviour::OnDestroy>("OnDestroy");
}

namespace OrvexSlippyMap
{
TileBehaviour* TileLayerBehaviour::s_TemplateTile = nullptr;
// Raised in Awake and lowered in OnDestroy; the template is destroyed when it falls back to 0.
std::int32_t TileLayerBehaviour::s_TemplateUsers = 0;

namespace TileLayerDetail
{
// Compared with a squared length, so 1e-10 stands for a displacement of 1e-5 world units.
constexpr float kDisplacementEpsilon = 1e-10F;

// Scales a plane to a unit normal, which turns d into a distance: (0, 3, 4, 10) has length 5 and
// becomes (0, 0.6, 0.8, 2). A zero normal is returned unchanged, as it would divide by zero.
OrvexEngine::Vector4 NormalisedPlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length <= 0.0F)
        return {a, b, c, d};
    return {a / length, b / length, c / length, d / length};
}

// The zoom comes first in a key, while the image hooks take it last: "5_3_2" gives z = 5, x = 3, y
// = 2. False unless all three numbers are read.
bool ParseKey(const std::string& key, std::int32_t& z, std::int32_t& x, std::int32_t& y)
{
    return std::sscanf(key.c_str(), "%d_%d_%d", &z, &x, &y) == 3;
}

// A tile key as UTF-16 text in a buffer of its own: the fill compares keys every frame for every
// tile in view, and a script string per comparison would feed the collector a few kilobytes a
// frame (a collection then stalls a frame every second or two of panning).
struct KeyText
{
    // Three 32-bit numbers of at most 11 characters each and two underscores make 35, so any key
    // fits.
    char16_t chars[40];
    std::size_t length = 0;

    KeyText(std::int32_t zoom, std::int32_t column, std::int32_t row)
    {
        char utf8[sizeof(chars)];
        const int written = std::snprintf(utf8, sizeof(utf8), "%d_%d_%d", zoom, column, row);
        length = written > 0 ? std::min(static_cast<std::size_t>(written), sizeof(utf8) - 1) : 0;
        // Digits, minus signs and underscores are ASCII, so each byte widens to one UTF-16 unit.
        for (std::size_t i = 0; i < length; ++i)
            chars[i] = static_cast<char16_t>(utf8[i]);
    }
    // Points into this object, so the view must not outlive the KeyText it came from.
    std::u16string_view View() const { return {chars, length}; }
};

// True once a tile can stand in for the one it replaces: it is drawn, has a texture, and its fade
// is over.
bool Settled(TileBehaviour* tile)
{
    return tile->get_RendererEnabled() && OrvexEngine::Object::op_Implicit(tile->get_Texture()) &&
           !tile->get_IsShowing();
}
} // namespace TileLayerDetail

// A clip-space point is inside when each of x, y and z lies between -w and w. Row 3 plus row 0
// states w + x >= 0, the left plane, and row 3 minus row 0 the right one. As the matrix takes
// world points, the planes come out in world space.
ViewPlanes ViewPlanes::FromMatrix(const OrvexEngine::Matrix4x4& m)
{
    using TileLayerDetail::NormalisedPlane;
    ViewPlanes view;
    // Rows of the matrix combined (left, right, bottom, top, near, far): inward normals.
    view.planes[0] = NormalisedPlane(m.m30 + m.m00, m.m31 + m.m01, m.m32 + m.m02, m.m33 + m.m03);
    view.planes[1] = NormalisedPlane(m.m30 - m.m00, m.m31 - m.m01, m.m32 - m.m02, m.m33 - m.m03);
    view.planes[2] = NormalisedPlane(m.m30 + m.m10, m.m31 + m.m11, m.m32 + m.m12, m.m33 + m.m13);
    view.planes[3] = NormalisedPlane(m.m30 - m.m10, m.m31 - m.m11, m.m32 - m.m12, m.m33 - m.m13);
    view.planes[4] = NormalisedPlane(m.m30 + m.m20, m.m31 + m.m21, m.m32 + m.m22, m.m33 + m.m23);
    view.planes[5] = NormalisedPlane(m.m30 - m.m20, m.m31 - m.m21, m.m32 - m.m22, m.m33 - m.m23);
    return view;
}

// False is certain, true is not: a box beyond a corner of the view can still reach the inner side
// of each plane. With plane (1, 0, 0, 5) and an x extent of 2, a centre at x = -6 gives -1 + 2 = 1
// and passes, while x = -8 gives -3 + 2 = -1 and is rejected.
bool ViewPlanes::Intersects(OrvexEngine::Vector3 centre, OrvexEngine::Vector3 extents) const
{
    for (const OrvexEngine::Vector4& plane : planes)
    {
        // The box's corner furthest along the plane's normal.
        const float distance = plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w;
        const float reach =
            std::fabs(plane.x) * extents.x + std::fabs(plane.y) * extents.y + std::fabs(plane.z) * extents.z;
        if (distance + reach < 0.0F)
            return false;
    }
    return true;
}

// A derived Ctor has to call this first, because the fill and the release use these lists without
// a null test.
void TileLayerBehaviour::Ctor()
{
    m_LiveKeys = Kestro::ListRef<Kestro::String*>::New();
    m_LiveTiles = Kestro::ListRef<TileBehaviour*>::New();
    m_TilePool = Kestro::ListRef<TileBehaviour*>::New();
    m_VisitedKeys = Kestro::ListRef<Kestro::String*>::New();
}

void TileLayerBehaviour::Awake()
{
    // The engine's truth test also fails for a destroyed object, so a template lost that way is
    // made anew.
    if (!Object::op_Implicit(s_TemplateTile))
    {
        s_TemplateTile = TileBehaviour::CreateTileTemplateDefault();
        s_TemplateTile->get_gameObject()->set_hideFlags(OrvexEngine::HideFlags::HideAndDontSave);
        // Clones copy the disabled renderer too, so a new tile draws nothing until its renderer is
        // turned on.
        s_TemplateTile->GetComponent<OrvexEngine::Renderer>()->set_enabled(false);
        // The template only measures where tiles would be: inactive, its collider takes no rays
        // (the map pans by casting rays onto its tiles).
        s_TemplateTile->get_gameObject()->SetActive(false);
    }
    ++s_TemplateUsers;
}

void TileLayerBehaviour::Start()
{
    ScaleTemplate();
}

void TileLayerBehaviour::OnDestroy()
{
    // Lowered before the test, so the last layer sees 0: with two layers the first destroyed
    // leaves 1 and the template stays.
    --s_TemplateUsers;
    if (Object::op_Implicit(s_TemplateTile) && s_TemplateUsers == 0)
    {
        Object::DestroyImmediate(s_TemplateTile->get_gameObject());
        s_TemplateTile = nullptr;
    }
}

// IsVisible reads a tile's size from its scale and clones inherit that scale, so the template has
// to match the map's tile size before each fill.
void TileLayerBehaviour::ScaleTemplate()
{
    if (!Object::op_Implicit(s_TemplateTile) || m_Map == nullptr)
        return;
    const float size = m_Map->get_TileSize();
    OrvexEngine::Transform* transform = s_TemplateTile->get_transform();
    if (transform->get_localScale().x != size)
        transform->set_localScale(OrvexEngine::Vector3{size, 1.0F, size});
}

void TileLayerBehaviour::SetReadyForTiles()
{
    m_ReadyForTiles = true;
    if (m_RefreshPending)
    {
        // Cleared before the call, because RefreshContent sets it again when the map has no camera
        // yet.
        m_RefreshPending = false;
        RefreshContent();
    }
}

// Uses the camera without a test; RefreshContent calls this after checking that there is one.
ViewPlanes TileLayerBehaviour::GetViewPlanes()
{
    OrvexEngine::Camera* camera = m_Map->get_CurrentCamera();
    const OrvexEngine::Matrix4x4 projection = camera->get_projectionMatrix();
    const OrvexEngine::Matrix4x4 view = camera->get_worldToCameraMatrix();
    // The matrix on the right applies first: world to camera, then camera to clip.
    return ViewPlanes::FromMatrix(OrvexEngine::Matrix4x4::op_Multiply(projection, view));
}

// The box is flat and ignores rotation: a scale of 10 gives extents 5, 0, 5. Local scale is taken
// as world size, which holds while the parents are unscaled.
bool TileLayerBehaviour::IsVisible(const ViewPlanes& planes, TileBehaviour* tile)
{
    OrvexEngine::Transform* transform = tile->get_transform();
    const OrvexEngine::Vector3 scale = transform->get_localScale();
    return planes.Intersects(transform->get_position(),
                             OrvexEngine::Vector3{std::fabs(scale.x) * 0.5F, 0.0F, std::fabs(scale.z) * 0.5F});
}

TileBehaviour* TileLayerBehaviour::FindLiveTile(Kestro::String* key)
{
    const std::int32_t index = key != nullptr ? FindLiveIndex(key->GetView()) : -1;
    return index >= 0 ? m_LiveTiles.GetAt(index) : nullptr;
}

// Compares text, not string objects. VisitTile adds a key after this search has missed, so the
// first match is the one wanted.
std::int32_t TileLayerBehaviour::FindLiveIndex(std::u16string_view key)
{
    for (std::int32_t i = 0; i < m_LiveKeys.Count(); ++i)
        if (m_LiveKeys.GetAt(i)->GetView() == key)
            return i;
    return -1;
}

void TileLayerBehaviour::RefreshContent()
{
    ScaleTemplate();
    if (m_Map == nullptr)
        return;
    if (Object::op_Implicit(m_Map->get_CurrentCamera()) && m_ReadyForTiles)
    {
        const ViewPlanes planes = GetViewPlanes();
        // Keys left from the last refresh would stop the fill at its first tile.
        m_VisitedKeys.Clear();
        std::int32_t tilesX = 0, tilesY = 0, tileX = 0, tileY = 0;
        float offsetX = 0.0F, offsetZ = 0.0F;
        GetTilesPerAxis(tilesX, tilesY);
        GetCentreTile(tilesX, tilesY, tileX, tileY, offsetX, offsetZ);
        VisitTile(planes, tileX, tileY, tilesX, tilesY, offsetX, offsetZ);
        // Has to follow the fill. IsTileSettled counts a missing tile as settled, so after a zoom
        // change an earlier release would drop the old tiles before their replacements exist.
        ReleaseStaleTiles(planes, m_Map->get_RoundedZoom());
    }
    else
    {
        m_RefreshPending = true;
    }
    // The map moves its own object while panned and puts it back after the refresh: the tiles
    // carry the displacement until then.
    const OrvexEngine::Vector3 displacement = m_Map->get_transform()->get_position();
    if (OrvexEngine::Vector3::SqrMagnitude(displacement) >= TileLayerDetail::kDisplacementEpsilon)
    {
        // With the map at x = 3, a tile laid at 10 is moved to 13 and is back at 10 once the map
        // returns to 0.
        for (TileBehaviour* tile : m_LiveTiles)
        {
            OrvexEngine::Transform* transform = tile->get_transform();
            transform->set_position(transform->get_position() + displacement);
        }
    }
}

// Depth-first step of the fill. The offsets are the world place of the tile's centre; the branch
// ends when that place is out of view, the key was already visited, or the request took the tile
// away.
void TileLayerBehaviour::VisitTile(const ViewPlanes& planes, std::int32_t tileX, std::int32_t tileY,
                                   std::int32_t tilesX, std::int32_t tilesY, float offsetX, float offsetZ)
{
    OrvexEngine::Transform* templateTransform = s_TemplateTile->get_transform();
    const OrvexEngine::Vector3 templatePosition{offsetX, templateTransform->get_position().y, offsetZ};
    // The one template is moved for each candidate, also by the nested calls below, so its
    // position holds only until the next VisitTile.
    templateTransform->set_position(templatePosition);
    if (!IsVisible(planes, s_TemplateTile))
        return;
    // One world's width of correction is enough, since a step changes the column by one: with 8
    // columns, 8 becomes 0.
    const std::int32_t x = tileX < 0 ? tileX + tilesX : (tileX >= tilesX ? tileX - tilesX : tileX);
    const std::int32_t zoom = m_Map->get_RoundedZoom();
    const TileLayerDetail::KeyText keyText(zoom, x, tileY);
    std::int32_t live = FindLiveIndex(keyText.View());
    if (live < 0)
    {
        Kestro::String* key = TileBehaviour::GetTileKey(zoom, x, tileY);
        TileBehaviour* tile = nullptr;
        if (m_TilePool.Count() == 0)
        {
            // The clone takes place and size from the template, which was just moved here, but
            // also its inactive state, so it has to be activated.
            auto* clone = OrvexEngine::CastTo<OrvexEngine::GameObject>(
                Object::Instantiate(static_cast<Object*>(s_TemplateTile->get_gameObject())));
            tile = clone->GetComponent<TileBehaviour>();
            clone->get_transform()->set_parent(get_transform());
            clone->SetActive(true);
        }
        else
        {
            // Taken from the front while released tiles join at the end, so the tile pooled
            // longest is reused first.
            tile = m_TilePool.GetAt(0);
            m_TilePool.RemoveAt(0);
            const float size = m_Map->get_TileSize();
            // A pooled tile still has the place and scale of its last use; both are set before it
            // is activated.
            tile->get_transform()->set_position(templatePosition);
            tile->get_transform()->set_localScale(OrvexEngine::Vector3{size, 1.0F, size});
            tile->get_gameObject()->SetActive(true);
        }
        // Renamed in both cases, as a pooled tile still bears the name of its former key.
        tile->get_gameObject()->set_name(Kestro::String::New(std::string(kTileNamePrefix) + key->ToUTF8()));
        // Key and tile are listed before the request, so code run from inside the request can
        // already find the tile.
        m_LiveKeys.Add(key);
        m_LiveTiles.Add(tile);
        RequestTileImage(x, tileY, zoom, tile);
        // A request may end at once and a layer may then change its tiles: look again.
        live = FindLiveIndex(keyText.View());
        if (live < 0)
            return;
    }
    // Compares keys, not places: where the view is wider than the world, the fill stops on meeting
    // a column for the second time.
    for (Kestro::String* visited : m_VisitedKeys)
        if (visited->GetView() == keyText.View())
            return;
    // The visited list holds the live tile's own key: no new string for a tile already shown.
    m_VisitedKeys.Add(m_LiveKeys.GetAt(live));
    // The key must be in the visited list before this loop, or two neighbours would call each
    // other without end.
    for (const NeighbourSide side :
         {NeighbourSide::MinusZ, NeighbourSide::PlusZ, NeighbourSide::PlusX, NeighbourSide::MinusX})
    {
        std::int32_t nX = 0, nY = 0;
        float nOffsetX = 0.0F, nOffsetZ = 0.0F;
        // Passes the wrapped column x, so nX is at most one step outside the range, as the wrap
        // above expects.
        if (GetNeighbour(x, tileY, offsetX, offsetZ, tilesX, tilesY, side, nX, nY, nOffsetX, nOffsetZ))
            VisitTile(planes, nX, nY, tilesX, tilesY, nOffsetX, nOffsetZ);
    }
}

// A visible tile of the current zoom stays. One out of view is released. A visible one of another
// zoom stays until the tiles that replace it are settled.
void TileLayerBehaviour::ReleaseStaleTiles(const ViewPlanes& planes, std::int32_t zoom)
{
    // Indices are collected first, so the settled tests still see the full set of live tiles.
    std::vector<std::int32_t> marked;
    for (std::int32_t i = 0; i < m_LiveKeys.Count(); ++i)
    {
        std::int32_t tz = 0, tx = 0, ty = 0;
        if (!TileLayerDetail::ParseKey(m_LiveKeys.GetAt(i)->ToUTF8(), tz, tx, ty))
            continue;
        const bool visible = IsVisible(planes, m_LiveTiles.GetAt(i));
        if (tz == zoom && visible)
            continue;
        // Runs at each refresh for a tile that is kept waiting, so CancelTileImage has to accept
        // repeated calls and tiles whose image has arrived.
        CancelTileImage(tx, ty, tz);
        if (!visible)
        {
            marked.push_back(i);
            continue;
        }
        // Positive for a tile finer than the view's zoom, which waits for its ancestor; negative
        // for a coarser one, which waits for its descendants. Zero cannot get here.
        const std::int32_t d = tz - zoom;
        if ((d >= 1 && IsAncestorSettled(zoom, tz, tx, ty)) || (d <= -1 && AreDescendantsSettled(zoom, tz, tx, ty)))
            marked.push_back(i);
    }
    // Released from the last, so the indices of the others stay valid; pooled in marking order.
    std::vector<TileBehaviour*> released;
    // With 1 and 4 marked, removing 1 first would move the tile at 4 to index 3.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
    {
        TileBehaviour* tile = m_LiveTiles.GetAt(*it);
        tile->ReleaseTexture();
        m_LiveKeys.RemoveAt(*it);
        m_LiveTiles.RemoveAt(*it);
        released.push_back(tile);
    }
    // A pooled tile is inactive: it stays where it was, hidden, and its collider takes no rays.
    for (auto it = released.rbegin(); it != released.rend(); ++it)
    {
        (*it)->get_gameObject()->SetActive(false);
        m_TilePool.Add(*it);
    }
}

// A tile that is not live counts as settled: the fill did not make it, so waiting for it could
// keep the old tile for good.
bool TileLayerBehaviour::IsTileSettled(std::int32_t zoom, std::int32_t x, std::int32_t y)
{
    const std::int32_t live = FindLiveIndex(TileLayerDetail::KeyText(zoom, x, y).View());
    return live < 0 || TileLayerDetail::Settled(m_LiveTiles.GetAt(live));
}

// Each level up halves column and row. For zoom 3, tile 5_21_13 goes to 10, 6 and then 5, 3, so
// 3_5_3 is tested.
bool TileLayerBehaviour::IsAncestorSettled(std::int32_t zoom, std::int32_t tz, std::int32_t x, std::int32_t y)
{
    for (std::int32_t level = tz; level > zoom; --level)
    {
        x /= 2;
        y /= 2;
    }
    return IsTileSettled(zoom, x, y);
}

// Each level down has four children: for zoom 5, tile 4_3_2 tests 5_6_4, 5_7_4, 5_6_5 and 5_7_5.
// The first unsettled one ends the search. It needs tz <= zoom to come to an end, which the
// caller's d <= -1 ensures.
bool TileLayerBehaviour::AreDescendantsSettled(std::int32_t zoom, std::int32_t tz, std::int32_t x, std::int32_t y)
{
    if (tz == zoom)
        return IsTileSettled(zoom, x, y);
    return AreDescendantsSettled(zoom, tz + 1, 2 * x, 2 * y) && AreDescendantsSettled(zoom, tz + 1, 2 * x + 1, 2 * y) &&
           AreDescendantsSettled(zoom, tz + 1, 2 * x, 2 * y + 1) &&
           AreDescendantsSettled(zoom, tz + 1, 2 * x + 1, 2 * y + 1);
}

// Two to the power of the zoom: 8 tiles at zoom 3. The count fits 32 bits up to zoom 30.
void TileLayerBehaviour::GetTilesPerAxis(std::int32_t& tilesX, std::int32_t& tilesY)
{
    const std::int32_t count = static_cast<std::int32_t>(std::pow(2.0F, static_cast<float>(m_Map->get_RoundedZoom())));
    tilesX = count;
    tilesY = count;
}

// Gives the tile under the map centre and the place of that tile's own centre relative to it. With
// tiles of size 10 and the map centre 2 units east and 3 south of the tile's corner, the offsets
// are 5 - 2 = 3 and -5 + 3 = -2.
void TileLayerBehaviour::GetCentreTile(std::int32_t, std::int32_t, std::int32_t& tileX, std::int32_t& tileY,
                                       float& offsetX, float& offsetZ)
{
    const std::int32_t zoom = m_Map->get_RoundedZoom();
    Kestro::ArrayRef<double> centre = m_Map->get_CentreWgs84();
    const std::array<std::int32_t, 2> tile = GeoMath::TileOf(centre.GetAt(0), centre.GetAt(1), zoom);
    const std::array<double, 2> cornerDegrees = GeoMath::NorthWestCornerOf(tile[0], tile[1], zoom);
    Kestro::ArrayRef<double> corner =
        m_Map->get_Wgs84ToMetres()->Transform(NewPair(cornerDegrees[0], cornerDegrees[1]));
    Kestro::ArrayRef<double> centreMetres = m_Map->get_CentreMetres();
    tileX = tile[0];
    tileY = tile[1];
    const float size = m_Map->get_TileSize();
    const float unitsPerMetre = m_Map->get_WorldUnitsPerMetre();
    // Subtracted as doubles and narrowed afterwards: projected metres run into the millions, where
    // a float would lose the fine part.
    offsetX = size * 0.5F - unitsPerMetre * static_cast<float>(centreMetres.GetAt(0) - corner.GetAt(0));
    offsetZ = size * -0.5F - unitsPerMetre * static_cast<float>(centreMetres.GetAt(1) - corner.GetAt(1));
}

// Rows grow southward, so PlusZ is row - 1. Columns are left unwrapped for VisitTile, while the
// offset runs on, which puts a wrapped tile right beside its neighbour.
bool TileLayerBehaviour::GetNeighbour(std::int32_t tileX, std::int32_t tileY, float offsetX, float offsetZ,
                                      std::int32_t, std::int32_t tilesY, NeighbourSide side, std::int32_t& nX,
                                      std::int32_t& nY, float& nOffsetX, float& nOffsetZ)
{
    // The outputs are zero, not unset, when there is no neighbour.
    nX = 0;
    nY = 0;
    nOffsetX = 0.0F;
    nOffsetZ = 0.0F;
    const float size = m_Map->get_TileSize();
    switch (side)
    {
        case NeighbourSide::PlusZ:
            if (tileY <= 0)
                return false;
            nX = tileX, nY = tileY - 1, nOffsetX = offsetX, nOffsetZ = offsetZ + size;
            return true;
        case NeighbourSide::MinusZ:
            if (tileY + 1 >= tilesY)
                return false;
            nX = tileX, nY = tileY + 1, nOffsetX = offsetX, nOffsetZ = offsetZ - size;
            return true;
        case NeighbourSide::PlusX:
            nX = tileX + 1, nY = tileY, nOffsetX = offsetX + size, nOffsetZ = offsetZ;
            return true;
        case NeighbourSide::MinusX:
            nX = tileX - 1, nY = tileY, nOffsetX = offsetX - size, nOffsetZ = offsetZ;
            return true;
    }
    return false;
}
} // namespace OrvexSlippyMap
