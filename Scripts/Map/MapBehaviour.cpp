/*
 * Holds a map's centre, zoom and derived sizes, and redraws its layers and markers when these
 * change. The centre setters and Zoom change state and mark m_IsDirty; Update does the redrawing
 * later in one pass, and waits while m_HasMoved tells of movement. Until then the map's transform
 * slides by each change of centre, and the redraw puts it back at the origin. The centre is kept
 * both in degrees and in metres, and each setter updates the two together. Awake builds the
 * transformations between them, so it has to run before a centre is set.
 */
#include "Scripts/Map/MapBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/MapImage.h"
#include "Scripts/Map/TileDownloaderBehaviour.h"

#include <cmath>
#include <string>

KESTRO_CLASS(OrvexSlippyMap::MapBehaviour, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "MapBehaviour")
{
    using OrvexSlippyMap::MapBehaviour;
    c.Field("m_CurrentCamera", &MapBehaviour::m_CurrentCamera, Kestro::kFieldPrivate);
    c.Field("m_IsDirty", &MapBehaviour::m_IsDirty, Kestro::kFieldPrivate);
    c.Field("m_CentreWgs84", &MapBehaviour::m_CentreWgs84, Kestro::kFieldPrivate);
    c.Field("m_CentreMetres", &MapBehaviour::m_CentreMetres, Kestro::kFieldPrivate);
    c.Field("m_CurrentZoom", &MapBehaviour::m_CurrentZoom, Kestro::kFieldPrivate);
    c.Field("m_ZoomOutStepThreshold", &MapBehaviour::m_ZoomOutStepThreshold, Kestro::kFieldPrivate);
    c.Field("m_ZoomInStepThreshold", &MapBehaviour::m_ZoomInStepThreshold, Kestro::kFieldPrivate);
    c.Field("m_MinZoom", &MapBehaviour::m_MinZoom, Kestro::kFieldPrivate);
    c.Field("m_MaxZoom", &MapBehaviour::m_MaxZoom, Kestro::kFieldPrivate);
    c.Field("m_RoundedZoom", &MapBehaviour::m_RoundedZoom, Kestro::kFieldPrivate);
    c.Field("m_CurrentTileSize", &MapBehaviour::m_CurrentTileSize, Kestro::kFieldPrivate);
    c.Field("m_TileSize", &MapBehaviour::m_TileSize, Kestro::kFieldPrivate);
    c.Field("m_CurrentMetresPerPixel", &MapBehaviour::m_CurrentMetresPerPixel, Kestro::kFieldPrivate);
    c.Field("m_MetresPerPixel", &MapBehaviour::m_MetresPerPixel, Kestro::kFieldPrivate);
    c.Field("m_CurrentWorldUnitsPerMetre", &MapBehaviour::m_CurrentWorldUnitsPerMetre, Kestro::kFieldPrivate);
    c.Field("m_WorldUnitsPerMetre", &MapBehaviour::m_WorldUnitsPerMetre, Kestro::kFieldPrivate);
    c.Field("m_ScaleDivider", &MapBehaviour::m_ScaleDivider, Kestro::kFieldPrivate);
    c.Field("m_TileResolution", &MapBehaviour::m_TileResolution, Kestro::kFieldPrivate);
    c.Field("m_ScreenScale", &MapBehaviour::m_ScreenScale, Kestro::kFieldPrivate);
    c.Field("m_UsesLocation", &MapBehaviour::m_UsesLocation, Kestro::kFieldPrivate);
    c.Field("m_UpdatesCentreWithLocation", &MapBehaviour::m_UpdatesCentreWithLocation, Kestro::kFieldPrivate);
    c.Field("m_UsesOrientation", &MapBehaviour::m_UsesOrientation, Kestro::kFieldPrivate);
    c.Field("m_CameraFollowsOrientation", &MapBehaviour::m_CameraFollowsOrientation, Kestro::kFieldPrivate);
    c.Field("m_LastCameraHeading", &MapBehaviour::m_LastCameraHeading, Kestro::kFieldPrivate);
    c.Field("m_ShowsGUIControls", &MapBehaviour::m_ShowsGUIControls, Kestro::kFieldPrivate);
    c.Field("m_InputsEnabled", &MapBehaviour::m_InputsEnabled, Kestro::kFieldPrivate);
    c.Field("m_Layers", &MapBehaviour::m_Layers, Kestro::kFieldPrivate);
    c.Field("m_HasMoved", &MapBehaviour::m_HasMoved, Kestro::kFieldPrivate);
    c.Field("m_CoordinateTransformationFactory", &MapBehaviour::m_CoordinateTransformationFactory,
            Kestro::kFieldPrivate);
    c.Field("m_WebMercator", &MapBehaviour::m_WebMercator, Kestro::kFieldPrivate);
    c.Field("m_Wgs84ToWebMercator", &MapBehaviour::m_Wgs84ToWebMercator, Kestro::kFieldPrivate);
    c.Field("m_Wgs84ToMetres", &MapBehaviour::m_Wgs84ToMetres, Kestro::kFieldPrivate);
    c.Field("m_MetresToWgs84", &MapBehaviour::m_MetresToWgs84, Kestro::kFieldPrivate);
    c.Field("m_Markers", &MapBehaviour::m_Markers, Kestro::kFieldPrivate);
    c.Field("m_LocationMarker", &MapBehaviour::m_LocationMarker, Kestro::kFieldPrivate);
    c.Field("m_SelectedMarker", &MapBehaviour::m_SelectedMarker, Kestro::kFieldPrivate);
    c.Field("m_GuiDelegate", &MapBehaviour::m_GuiDelegate, Kestro::kFieldPrivate);
    c.Field("m_InputDelegate", &MapBehaviour::m_InputDelegate, Kestro::kFieldPrivate);
    c.Field("m_WasInputInterceptedByGUI", &MapBehaviour::m_WasInputInterceptedByGUI, Kestro::kFieldPrivate);
    c.StaticField("s_Instance", &MapBehaviour::s_Instance, Kestro::kFieldPrivate);
    c.Constructor<&MapBehaviour::Ctor>();
    c.Method<&MapBehaviour::get_Instance>("get_Instance");
    c.Method<&MapBehaviour::ClearInstance>("ClearInstance");
    c.Method<&MapBehaviour::DestroyMapObject>("DestroyMapObject");
    c.Method<&MapBehaviour::get_CurrentCamera>("get_CurrentCamera");
    c.Method<&MapBehaviour::set_CurrentCamera>("set_CurrentCamera");
    c.Method<&MapBehaviour::get_IsDirty>("get_IsDirty");
    c.Method<&MapBehaviour::set_IsDirty>("set_IsDirty");
    c.Method<&MapBehaviour::get_HasMoved>("get_HasMoved");
    c.Method<&MapBehaviour::set_HasMoved>("set_HasMoved");
    c.Method<&MapBehaviour::get_CentreWgs84>("get_CentreWgs84");
    c.Method<&MapBehaviour::set_CentreWgs84>("set_CentreWgs84");
    c.Method<&MapBehaviour::get_CentreMetres>("get_CentreMetres");
    c.Method<&MapBehaviour::set_CentreMetres>("set_CentreMetres");
    c.Method<&MapBehaviour::get_CurrentZoom>("get_CurrentZoom");
    c.Method<&MapBehaviour::set_CurrentZoom>("set_CurrentZoom");
    c.Method<&MapBehaviour::get_RoundedZoom>("get_RoundedZoom");
    c.Method<&MapBehaviour::get_MinZoom>("get_MinZoom");
    c.Method<&MapBehaviour::set_MinZoom>("set_MinZoom");
    c.Method<&MapBehaviour::get_MaxZoom>("get_MaxZoom");
    c.Method<&MapBehaviour::set_MaxZoom>("set_MaxZoom");
    c.Method<&MapBehaviour::get_TileSize>("get_TileSize");
    c.Method<&MapBehaviour::get_WorldUnitsPerMetre>("get_WorldUnitsPerMetre");
    c.Method<&MapBehaviour::get_WebMercatorWkt>("get_WebMercatorWkt");
    c.Method<&MapBehaviour::Zoom>("Zoom");
    c.Method<&MapBehaviour::Awake>("Awake");
    c.Method<&MapBehaviour::Start>("Start");
    c.Method<&MapBehaviour::Update>("Update");
    c.Method<&MapBehaviour::OnDestroy>("OnDestroy");
    c.Method<&MapBehaviour::OnGUI>("OnGUI");
    c.Method<&MapBehaviour::get_UsesLocation>("get_UsesLocation");
    c.Method<&MapBehaviour::set_UsesLocation>("set_UsesLocation");
    c.Method<&MapBehaviour::get_UsesOrientation>("get_UsesOrientation");
    c.Method<&MapBehaviour::set_UsesOrientation>("set_UsesOrientation");
    c.Method<&MapBehaviour::get_Markers>("get_Markers");
    c.Method<&MapBehaviour::RemoveMarker>("RemoveMarker");
    c.Method<&MapBehaviour::MarkerOf>("MarkerOf");
    c.Method<&MapBehaviour::CentreOnLocation>("CentreOnLocation");
}

namespace OrvexSlippyMap
{
// May still point to a destroyed map, which is why get_Instance tests it with op_Implicit and not
// against null.
MapBehaviour* MapBehaviour::s_Instance = nullptr;
// Outer limits for every map: set_MinZoom and set_MaxZoom clamp to them, so a request for 25 gives
// 18.
const float MapBehaviour::kMinAllowedZoom = 3.0F;
const float MapBehaviour::kMaxAllowedZoom = 18.0F;
// The clip planes as shares of the camera's distance from the map: at distance 50 the near plane
// lies at 0.5 and the far one at 500.
const float MapBehaviour::kNearPlaneShare = 0.01F;
const float MapBehaviour::kFarPlaneShare = 10.0F;
// Awake parses this text and refuses it unless it gives a projected system. Its unit is the metre,
// on which m_CentreMetres and the sizes per metre depend.
const char* const MapBehaviour::kWebMercatorWkt =
    "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
    "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Mercator_1SP\"],PARAMETER[\"central_meridian\",0],"
    "PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH],"
    "EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
    "+nadgrids=@null +wktext +no_defs\"],AUTHORITY[\"EPSG\",\"3857\"]]";

namespace MapBehaviourDetail
{
// Platform values of the touch devices, whose screens set the camera's height factor.
constexpr std::int32_t kIPhonePlayer = 8;
constexpr std::int32_t kAndroidPlayer = 11;
// A screen orientation, not a platform; Start and FollowHeading both compare with it.
constexpr std::int32_t kLandscapeLeft = 3;
// Compared with a squared length, so it stands for a distance of 0.00001 units from the origin.
constexpr float kOriginEpsilon = 1e-10F;

bool IsActiveAndEnabled(OrvexEngine::Behaviour* behaviour)
{
    // The object test comes first because the other two calls need an object that is neither null
    // nor destroyed.
    return OrvexEngine::Object::op_Implicit(behaviour) && behaviour->get_gameObject()->get_activeInHierarchy() &&
           behaviour->get_enabled();
}
} // namespace MapBehaviourDetail

void MapBehaviour::Ctor()
{
    // Two separate arrays, since the centre setters write into the arrays they work on.
    m_CentreWgs84 = NewPair(0.0, 0.0);
    m_CentreMetres = NewPair(0.0, 0.0);
    m_ZoomOutStepThreshold = 0.8F;
    m_ZoomInStepThreshold = 0.2F;
    m_MinZoom = kMinAllowedZoom;
    m_MaxZoom = kMaxAllowedZoom;
    m_ScaleDivider = 20000.0F;
    m_TileResolution = 256.0F;
    m_ScreenScale = 1.0F;
    // On from the start, but without effect until m_UsesLocation is set as well.
    m_UpdatesCentreWithLocation = true;
    m_Layers = Kestro::ListRef<LayerBehaviour*>::New();
    m_Markers = Kestro::ListRef<MarkerBehaviour*>::New();
}

MapBehaviour* MapBehaviour::get_Instance()
{
    // A destroyed map counts as missing here. A map already in the scene is preferred, and a new
    // object is made when the search finds none, so the caller gets a map either way.
    if (!Object::op_Implicit(s_Instance))
    {
        s_Instance = Object::FindObjectOfType<MapBehaviour>();
        if (!Object::op_Implicit(s_Instance))
            s_Instance = OrvexEngine::GameObject::New(Kestro::String::New("Map"))->AddComponent<MapBehaviour>();
    }
    return s_Instance;
}

void MapBehaviour::ClearInstance()
{
    // Drops the reference and leaves the object alone; the next get_Instance searches again.
    s_Instance = nullptr;
}

void MapBehaviour::DestroyMapObject()
{
    Object::DestroyImmediate(get_gameObject());
}

Kestro::String* MapBehaviour::get_WebMercatorWkt()
{
    return Kestro::String::New(kWebMercatorWkt);
}

void MapBehaviour::Awake()
{
    m_WebMercator = CoordinateSystem::FromWkt(get_WebMercatorWkt());
    // Stops here because the code below takes the transformed values as metres.
    if (!m_WebMercator->get_IsProjected())
        Kestro::Raise<Kestro::InvalidCastException>("The Web Mercator text is no projected coordinate system.");
    m_CoordinateTransformationFactory = CoordinateTransformationFactory::New();
    // The direction matters: degrees go in, longitude first, and metres come out, easting first.
    m_Wgs84ToWebMercator =
        m_CoordinateTransformationFactory->CreateFromCoordinateSystems(CoordinateSystem::get_Wgs84(), m_WebMercator);
    m_Wgs84ToMetres = m_Wgs84ToWebMercator->get_MathTransform();
    // Derived from the same transformation, so both centre setters convert along one path,
    // forwards and backwards.
    m_MetresToWgs84 = m_Wgs84ToMetres->Inverse();
}

void MapBehaviour::Start()
{
    using namespace MapBehaviourDetail;
    const std::int32_t platform = static_cast<std::int32_t>(OrvexEngine::Application::get_platform());
    if (platform == kIPhonePlayer || platform == kAndroidPlayer)
    {
        // In landscape left the width counts, otherwise the height. A width of 960 pixels gives a
        // factor of 2, the same as the fixed value for other platforms.
        const std::int32_t pixels = OrvexEngine::Screen::get_orientation() == kLandscapeLeft
                                        ? OrvexEngine::Screen::get_width()
                                        : OrvexEngine::Screen::get_height();
        m_ScreenScale = static_cast<float>(pixels) / 480.0F;
    }
    else
    {
        m_ScreenScale = 2.0F;
    }
    // Turns the camera to look straight down before Zoom places it: PlaceCamera divides by the
    // vertical part of the view direction, which must not be zero.
    if (Object::op_Implicit(m_CurrentCamera))
        m_CurrentCamera->get_transform()->set_rotation(OrvexEngine::Quaternion::Euler(90.0F, 0.0F, 0.0F));
    // A direction of 0 leaves the zoom as it is, so set_CurrentZoom returns early and computes no
    // sizes. The call is here to place the camera and to mark the map for its first refresh.
    Zoom(0.0F);
}

void MapBehaviour::OnDestroy()
{
    // Another map may be the current instance by now; its reference must stay.
    if (s_Instance == this)
        ClearInstance();
}

void MapBehaviour::set_MinZoom(float zoom)
{
    if (zoom < kMinAllowedZoom || zoom > kMaxAllowedZoom)
        zoom = std::fmin(std::fmax(zoom, kMinAllowedZoom), kMaxAllowedZoom);
    m_MinZoom = zoom;
    // The lower limit gives way to the upper one: with a maximum of 10, a minimum of 12 is stored
    // as 10. To raise both, set the maximum first.
    if (m_MinZoom > m_MaxZoom)
        m_MinZoom = m_MaxZoom;
}

void MapBehaviour::set_MaxZoom(float zoom)
{
    if (zoom < kMinAllowedZoom || zoom > kMaxAllowedZoom)
        zoom = std::fmin(std::fmax(zoom, kMinAllowedZoom), kMaxAllowedZoom);
    m_MaxZoom = zoom;
    // The mirror case: with a minimum of 5, a maximum of 4 is stored as 5, so to lower both the
    // minimum goes first. Neither setter touches the current zoom or the limits of layers already
    // created.
    if (m_MaxZoom < m_MinZoom)
        m_MaxZoom = m_MinZoom;
}

void MapBehaviour::set_CurrentZoom(float zoom)
{
    // A zoom out of range is dropped, not clamped: at 17.9 with a maximum of 18, a step of 0.2
    // leaves 17.9.
    if (zoom < m_MinZoom || zoom > m_MaxZoom || zoom == m_CurrentZoom)
        return;
    m_CurrentZoom = zoom;
    // Single precision throughout: 10.2 - 10 is slightly below 0.2.
    const float d = zoom - static_cast<float>(m_RoundedZoom);
    // The two thresholds leave a gap that keeps the level from flickering. From level 5, a zoom of
    // 5.25 is 0.25 above and gives 6. Back at 5.25 from above it is 0.75 below 6 and stays; at 5.1
    // it is 0.9 below and returns to 5.
    if (d > 0.0F && d >= m_ZoomInStepThreshold)
        m_RoundedZoom = static_cast<std::int32_t>(std::ceil(zoom));
    else if (d < 0.0F && d <= -m_ZoomOutStepThreshold)
        m_RoundedZoom = static_cast<std::int32_t>(std::floor(zoom));
    // Has to come before the centre check, which works with the metres per pixel of the new zoom.
    UpdateDerivedSizes();
    KeepCentreInsideWorld();
}

void MapBehaviour::UpdateDerivedSizes()
{
    const float rounded = static_cast<float>(m_RoundedZoom);
    // Sizes come in pairs: the "Current" ones follow the exact zoom, the others the rounded level.
    // All are taken at latitude 0, so they do not depend on the centre.
    m_CurrentTileSize = GeoMath::ZoomToScale(m_CurrentZoom, 0.0F, m_TileResolution, 72.0F) / m_ScaleDivider;
    m_TileSize = GeoMath::ZoomToScale(rounded, 0.0F, m_TileResolution, 72.0F) / m_ScaleDivider;
    m_CurrentMetresPerPixel = GeoMath::GetMetresPerPixel(0.0F, m_CurrentZoom);
    m_MetresPerPixel = GeoMath::GetMetresPerPixel(0.0F, rounded);
    // World size of a tile divided by the metres it spans: 256 pixels of 2 metres span 512 metres,
    // so a tile of 0.1 units gives 0.1 / 512 units per metre.
    m_CurrentWorldUnitsPerMetre = m_CurrentTileSize / (m_CurrentMetresPerPixel * m_TileResolution);
    m_WorldUnitsPerMetre = m_TileSize / (m_MetresPerPixel * m_TileResolution);
}

void MapBehaviour::Zoom(float direction)
{
    // A direction of 1 adds four levels a second whatever the frame rate: a frame of 0.05 seconds
    // adds 0.2.
    set_CurrentZoom(m_CurrentZoom + direction * 4.0F * OrvexEngine::Time::get_deltaTime());
    PlaceCamera();
    // Set even when the zoom was refused. With both flags up, the next Update pauses downloads and
    // leaves the refresh to a later frame without movement.
    m_HasMoved = true;
    m_IsDirty = true;
}

void MapBehaviour::PlaceCamera()
{
    if (!Object::op_Implicit(m_CurrentCamera))
        return;
    // Worked out from the zoom itself, because m_CurrentTileSize is not computed when
    // set_CurrentZoom returns early, as it does from Start.
    const float height =
        m_ScreenScale * (GeoMath::ZoomToScale(m_CurrentZoom, 0.0F, m_TileResolution, 72.0F) / m_ScaleDivider);
    OrvexEngine::Transform* transform = m_CurrentCamera->get_transform();
    const OrvexEngine::Vector3 forward = transform->get_forward();
    // Puts the camera at the wanted height on the line through the origin along its view, so it
    // keeps aiming at the origin when tilted. With a view direction of (0, -0.6, 0.8) and height 3
    // it stands at (0, 3, -4), a distance of 5.
    transform->set_position(
        OrvexEngine::Vector3{forward.x * height / forward.y, height, forward.z * height / forward.y});
    // The camera's distance from the map halves at every level, from thousands of units at the
    // widest zoom to a fraction of one at the deepest: fixed clip planes lost the whole map behind
    // the far plane below level 6 and in front of the near one above level 17. The planes keep the
    // map, tilted or not, between them at every zoom.
    const float distance = height / std::fabs(forward.y);
    // A level view has no vertical part and gives an infinite distance; the clip planes then stay
    // as they were.
    if (std::isfinite(distance) && distance > 0.0F)
    {
        m_CurrentCamera->set_nearClipPlane(distance * kNearPlaneShare);
        m_CurrentCamera->set_farClipPlane(distance * kFarPlaneShare);
    }
}

void MapBehaviour::set_CentreWgs84(Kestro::ArrayRef<double> centre)
{
    if (!centre)
        return;
    // Changes the caller's array, which is then kept as the centre, so the caller should hand over
    // an array of its own making. One turn is taken off or added: 190 becomes -170.
    double& longitude = centre.Data()[0];
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;
    m_CentreWgs84 = centre;
    // MoveCentre reads the old m_CentreMetres to find the shift, so the field may be replaced only
    // after it returns.
    m_CentreMetres = MoveCentre(m_Wgs84ToMetres->Transform(centre));
    // No position is logged: the centre follows the user's location.
    KeepCentreInsideWorld();
    m_IsDirty = true;
}

void MapBehaviour::set_CentreMetres(Kestro::ArrayRef<double> centre)
{
    if (!centre)
        return;
    m_CentreMetres = MoveCentre(centre);
    // Computed from the metres after MoveCentre has wrapped them, so that both forms name the same
    // point.
    m_CentreWgs84 = m_MetresToWgs84->Transform(m_CentreMetres);
    KeepCentreInsideWorld();
    m_IsDirty = true;
}

Kestro::ArrayRef<double> MapBehaviour::MoveCentre(Kestro::ArrayRef<double> metres)
{
    const double oldEasting = m_CentreMetres ? m_CentreMetres.GetAt(0) : 0.0;
    const double oldNorthing = m_CentreMetres ? m_CentreMetres.GetAt(1) : 0.0;
    // The map slides against the centre: moving the centre 100 metres east at 0.01 units per metre
    // shifts the map by -1 in x. Taken before the wrap below, so metres just past the edge give a
    // short slide and not one across the whole world.
    const float dx = static_cast<float>(m_WorldUnitsPerMetre * (oldEasting - metres.GetAt(0)));
    const float dz = static_cast<float>((oldNorthing - metres.GetAt(1)) * m_WorldUnitsPerMetre);
    OrvexEngine::Transform* transform = get_transform();
    transform->set_position(transform->get_position() + OrvexEngine::Vector3{dx, 0.0F, dz});
    // Wraps the easting in the array passed in, which is also the array returned; the northing is
    // left to KeepCentreInsideWorld.
    double& easting = metres.Data()[0];
    if (easting > GeoMath::HalfEarthCircumference)
        easting -= GeoMath::EarthCircumference;
    else if (easting < -GeoMath::HalfEarthCircumference)
        easting += GeoMath::EarthCircumference;
    return metres;
}

void MapBehaviour::KeepCentreInsideWorld()
{
    // Without a camera there is no view height to keep inside the world, so the centre is left
    // alone.
    if (!Object::op_Implicit(m_CurrentCamera) || !m_CentreMetres)
        return;
    const float half = std::floor(static_cast<float>(m_CurrentCamera->get_pixelHeight()) * 0.5F);
    // Half the view's height in metres: 600 pixels of 1000 metres each give 300 times 1000, so the
    // centre has to stay 300000 metres away from the northern and southern edges.
    const double margin = m_CurrentMetresPerPixel * half;
    const double northing = m_CentreMetres.GetAt(1);
    const double limit = GeoMath::HalfEarthCircumference;
    double wanted = northing;
    if (northing + margin > limit)
        wanted = limit - margin;
    else if (northing - margin < -limit)
        wanted = margin - limit;
    if (wanted == northing)
        return;
    // Goes through the setter so that the degrees and the map's position follow the corrected
    // northing.
    set_CentreMetres(NewPair(m_CentreMetres.GetAt(0), wanted));
}

LayerBehaviour* MapBehaviour::CreateLayer(Kestro::SystemType* type, Kestro::String* name)
{
    OrvexEngine::GameObject* layerObject = OrvexEngine::GameObject::New(name);
    OrvexEngine::Transform* layerTransform = layerObject->get_transform();
    // Layers hang below the map's transform, so the slide in MoveCentre carries them along until
    // the next refresh.
    layerTransform->set_parent(get_transform());
    layerTransform->set_localPosition(OrvexEngine::Vector3::get_zero());
    LayerBehaviour* layer = OrvexEngine::CastTo<LayerBehaviour>(layerObject->AddComponent(type));
    // A type that is no layer ends here, before it can enter m_Layers.
    if (layer == nullptr)
        Kestro::Raise<Kestro::ArgumentException>("The layer type could not be added.");
    // The layer needs its map before its first refresh, since it reads sizes from it. It gets the
    // zoom limits the map has now; later changes to the map's limits are not passed on.
    layer->set_Map(this);
    layer->set_MinZoom(m_MinZoom);
    layer->set_MaxZoom(m_MaxZoom);
    m_Layers.Add(layer);
    m_IsDirty = true;
    return layer;
}

void MapBehaviour::Update()
{
    using namespace MapBehaviourDetail;
    // Both run before the flags are read, so a new position or heading is drawn in this same
    // frame.
    FollowLocation();
    FollowHeading();
    TileDownloaderBehaviour* downloader = TileDownloaderBehaviour::get_Instance();
    // New tiles would soon be out of view during a movement, so downloads rest until a frame
    // without one.
    if (m_HasMoved)
        downloader->PauseAll();
    else
        downloader->UnpauseAll();

    // Waits for a frame without movement. After Zoom, the first Update clears m_HasMoved and
    // returns with m_IsDirty still set; the next one refreshes, unless Zoom has been called again.
    if (!m_IsDirty || m_HasMoved)
    {
        m_HasMoved = false;
        return;
    }
    // Cleared before the work, so a change marked during the refresh is kept for the next frame.
    m_IsDirty = false;
    // The location marker is not in m_Markers, so the loop below would miss it.
    if (Object::op_Implicit(m_LocationMarker) && m_LocationMarker->get_gameObject()->get_activeSelf())
        m_LocationMarker->UpdateMarker();
    RefreshLayers();
    for (MarkerBehaviour* marker : m_Markers)
    {
        if (IsActiveAndEnabled(marker))
            marker->UpdateMarker();
    }
    // Takes back the slide gathered by MoveCentre since the last refresh. PlaceCamera aims at the
    // origin, so the map has to lie there again.
    OrvexEngine::Transform* transform = get_transform();
    if (OrvexEngine::Vector3::SqrMagnitude(transform->get_position()) >= kOriginEpsilon)
        transform->set_position(OrvexEngine::Vector3::get_zero());
    m_HasMoved = false;
}

void MapBehaviour::RefreshLayers()
{
    using namespace MapBehaviourDetail;
    for (LayerBehaviour* layer : m_Layers)
    {
        // Compares the exact zoom, not the rounded level: a layer with a minimum of 5 is skipped
        // at 4.9. The negated form also skips a layer when a value is not a number.
        if (!IsActiveAndEnabled(layer) || !(layer->get_MinZoom() <= m_CurrentZoom) ||
            !(m_CurrentZoom <= layer->get_MaxZoom()))
            continue;
        // One layer's failure does not keep the others (or the next frames) from being drawn.
        if (Kestro::Exception* raised = Kestro::CatchExceptions([layer] { layer->RefreshContent(); }))
            OrvexEngine::Debug::LogExceptionWithContext(raised, layer);
    }
}

namespace MapBehaviourDetail
{
constexpr std::int32_t kPortrait = 1;

bool IsOnEarth(float longitude, float latitude)
{
    // Both ends belong to the range, and a value that is not a number fails it.
    return longitude >= -180.0F && longitude <= 180.0F && latitude >= -90.0F && latitude <= 90.0F;
}

// Starts or stops the location service for a change of use, when the user allows location use.
void ApplyLocationUse(bool use)
{
    OrvexEngine::LocationService* location = OrvexEngine::Input::get_location();
    // Without the user's permission the service is neither started nor stopped, though the caller
    // has already stored the wish.
    if (!location->get_isEnabledByUser())
        return;
    const OrvexEngine::LocationServiceStatus status = location->get_status();
    // Starts from rest or after a failure, so a service already starting or running is not started
    // twice; stopping also covers one that is still starting.
    if (use &&
        (status == OrvexEngine::LocationServiceStatus::Stopped || status == OrvexEngine::LocationServiceStatus::Failed))
        location->Start(10.0F, 10.0F);
    else if (!use && (status == OrvexEngine::LocationServiceStatus::Initializing ||
                      status == OrvexEngine::LocationServiceStatus::Running))
        location->Stop();
}

void WarnOffEarth(const OrvexEngine::LocationRecord&, OrvexEngine::LocationServiceStatus status)
{
    // The fix itself stays out of the log: it is the user's position.
    OrvexEngine::Debug::LogWarning(
        Kestro::String::New("The location service gave a position off the map; it is not used (status " +
                            std::to_string(static_cast<int>(status)) + ")."));
}
} // namespace MapBehaviourDetail

MapGUIDelegate CombineGuiDelegates(MapGUIDelegate first, MapGUIDelegate second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    // Both run in order, but the second one's answer is what counts, as with multicast delegates:
    // true followed by false gives false.
    return MapGUIDelegate::New([first, second](MapBehaviour* map) {
        first(map);
        return second(map);
    });
}

MapInputDelegate CombineInputDelegates(MapInputDelegate first, MapInputDelegate second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    // Both get the same flag, so the second cannot tell whether the first used the input.
    return MapInputDelegate::New([first, second](MapBehaviour* map, bool intercepted) {
        first(map, intercepted);
        second(map, intercepted);
    });
}

void MapBehaviour::set_UsesLocation(bool value)
{
    // An unchanged value must not start or stop the service again.
    if (value == m_UsesLocation)
        return;
    m_UsesLocation = value;
    MapBehaviourDetail::ApplyLocationUse(value);
}

void MapBehaviour::set_UsesOrientation(bool value)
{
    if (value == m_UsesOrientation)
        return;
    m_UsesOrientation = value;
    // A true heading needs the device's position, so orientation uses the location service too.
    // While location is in use itself, the service is left alone and turning orientation off does
    // not stop it.
    if (!m_UsesLocation)
        MapBehaviourDetail::ApplyLocationUse(value);
    OrvexEngine::Input::get_compass()->set_enabled(value);
}

void MapBehaviour::FollowLocation()
{
    using namespace MapBehaviourDetail;
    if (!m_UsesLocation)
        return;
    OrvexEngine::LocationService* location = OrvexEngine::Input::get_location();
    const OrvexEngine::LocationServiceStatus status = location->get_status();
    // In any other state there is no current position to follow.
    if (status != OrvexEngine::LocationServiceStatus::Running)
        return;
    if (m_UpdatesCentreWithLocation)
    {
        const OrvexEngine::LocationRecord fix = location->get_lastData();
        const float longitude = fix.get_longitude();
        const float latitude = fix.get_latitude();
        if (IsOnEarth(longitude, latitude))
        {
            // Without this test every frame would mark the map dirty, even while the device stands
            // still.
            if (m_CentreWgs84.GetAt(0) != longitude || m_CentreWgs84.GetAt(1) != latitude)
                set_CentreWgs84(NewPair(longitude, latitude));
        }
        else
        {
            WarnOffEarth(fix, status);
        }
    }
    // Kept apart from the centre, so the marker follows the device even when the map does not.
    if (Object::op_Implicit(m_LocationMarker))
    {
        // CreateLocationMarker hides the marker while the service is not running; this shows it
        // again.
        if (!m_LocationMarker->get_gameObject()->get_activeSelf())
            m_LocationMarker->get_gameObject()->SetActive(true);
        const OrvexEngine::LocationRecord fix = location->get_lastData();
        if (IsOnEarth(fix.get_longitude(), fix.get_latitude()))
            m_LocationMarker->set_CoordinatesWgs84(NewPair(fix.get_longitude(), fix.get_latitude()));
        else
            WarnOffEarth(fix, status);
    }
}

void MapBehaviour::FollowHeading()
{
    using namespace MapBehaviourDetail;
    if (!m_UsesOrientation)
        return;
    const std::int32_t orientation = OrvexEngine::Screen::get_orientation();
    const float trueHeading = OrvexEngine::Input::get_compass()->get_trueHeading();
    // The sign depends on how the device is held: a true heading of 90 gives -90 in portrait and
    // 90 in landscape left. Other orientations give 0.
    const float heading = orientation == kPortrait ? -trueHeading : orientation == kLandscapeLeft ? trueHeading : 0.0F;
    if (m_CameraFollowsOrientation && Object::op_Implicit(m_CurrentCamera))
    {
        OrvexEngine::Transform* camera = m_CurrentCamera->get_transform();
        const OrvexEngine::Vector3 origin = OrvexEngine::Vector3::get_zero();
        const OrvexEngine::Vector3 up = OrvexEngine::Vector3::get_up();
        // Zero stands for no turn made yet, so the first heading is taken over in one go.
        if (m_LastCameraHeading == 0.0F)
        {
            camera->RotateAround(origin, up, heading);
            m_LastCameraHeading = heading;
        }
        else
        {
            // Turns by a share of the angle that is left: 20 degrees in a frame of 0.05 seconds
            // give 1 degree, so the turn slows as it nears the heading.
            const float step = OrvexEngine::Time::get_deltaTime() * (heading - m_LastCameraHeading);
            if (step > 0.01F)
            {
                camera->RotateAround(origin, up, step);
                // Must grow by exactly the angle turned: RotateAround is relative, and this field
                // is the one record of how far the camera has turned.
                m_LastCameraHeading += step;
            }
            else
            {
                camera->RotateAround(origin, up, heading - m_LastCameraHeading);
                m_LastCameraHeading = heading;
            }
        }
        m_IsDirty = true;
    }
    // Set as an absolute rotation, so unlike the camera it needs no memory of the last heading.
    if (Object::op_Implicit(m_LocationMarker) && Object::op_Implicit(m_LocationMarker->get_OrientationMarker()))
        m_LocationMarker->get_OrientationMarker()->set_rotation(
            OrvexEngine::Quaternion::AngleAxis(heading, OrvexEngine::Vector3::get_up()));
}

void MapBehaviour::OnGUI()
{
    const ImmediateGui& gui = GetImmediateGui();
    // Runs before the input delegate, which gets the answer and can leave alone a click the
    // controls have used.
    if (m_ShowsGUIControls && m_GuiDelegate)
        m_WasInputInterceptedByGUI = m_GuiDelegate(this);
    switch (gui.CurrentEventType())
    {
        // Input goes out for mouse events and for repaints, which come even when the mouse is
        // still; other events end in the default case.
        case GuiEventType::Repaint:
        case GuiEventType::MouseDown:
        case GuiEventType::MouseDrag:
        case GuiEventType::MouseMove:
        case GuiEventType::MouseUp:
            if (m_InputsEnabled && m_InputDelegate)
                m_InputDelegate(this, m_WasInputInterceptedByGUI);
            break;
        default: break;
    }
}

void MapBehaviour::CentreOnLocation()
{
    // A hidden marker has no position to go to, so the centre stays, but following is switched on
    // either way.
    if (Object::op_Implicit(m_LocationMarker) && m_LocationMarker->get_gameObject()->get_activeSelf())
        set_CentreWgs84(m_LocationMarker->get_CoordinatesWgs84());
    m_UpdatesCentreWithLocation = true;
}

MarkerBehaviour* MapBehaviour::CreateMarker(Kestro::SystemType* type, Kestro::String* name,
                                            Kestro::ArrayRef<double> coordinates, OrvexEngine::GameObject* shown,
                                            bool keepPosition)
{
    OrvexEngine::GameObject* markerObject = OrvexEngine::GameObject::New(name);
    OrvexEngine::Transform* markerTransform = markerObject->get_transform();
    markerTransform->set_parent(get_transform());
    OrvexEngine::Transform* shownTransform = shown->get_transform();
    // The shown object hangs below the marker and the marker below the map; MarkerOf climbs this
    // chain to find the marker again.
    shownTransform->set_parent(markerTransform);
    // By default the shown object is moved onto the marker's own point; with keepPosition it stays
    // where it is.
    if (!keepPosition)
        shownTransform->set_localPosition(OrvexEngine::Vector3::get_zero());
    MarkerBehaviour* marker = OrvexEngine::CastTo<MarkerBehaviour>(markerObject->AddComponent(type));
    // A type that is no marker is refused before it can enter m_Markers.
    if (marker == nullptr)
        Kestro::Raise<Kestro::ArgumentException>("The marker type could not be added.");
    marker->set_Map(this);
    marker->set_CoordinatesWgs84(coordinates);
    m_Markers.Add(marker);
    m_IsDirty = true;
    return marker;
}

LocationMarkerBehaviour* MapBehaviour::CreateLocationMarker(Kestro::SystemType* type, OrvexEngine::GameObject* shown,
                                                            OrvexEngine::GameObject* orientationMarker)
{
    OrvexEngine::GameObject* markerObject = OrvexEngine::GameObject::New(Kestro::String::New(kLocationMarkerName));
    OrvexEngine::Transform* markerTransform = markerObject->get_transform();
    markerTransform->set_parent(get_transform());
    LocationMarkerBehaviour* marker = OrvexEngine::CastTo<LocationMarkerBehaviour>(markerObject->AddComponent(type));
    if (marker == nullptr)
        Kestro::Raise<Kestro::ArgumentException>("The location marker type could not be added.");
    OrvexEngine::Transform* shownTransform = shown->get_transform();
    shownTransform->set_parent(markerTransform);
    shownTransform->set_localPosition(OrvexEngine::Vector3::get_zero());
    if (Object::op_Implicit(orientationMarker))
        marker->set_OrientationMarker(orientationMarker->get_transform());
    marker->set_Map(this);
    OrvexEngine::LocationService* location = OrvexEngine::Input::get_location();
    // With a running service the marker starts at the last position; otherwise it stays hidden
    // until FollowLocation shows it.
    if (m_UsesLocation && location->get_status() == OrvexEngine::LocationServiceStatus::Running)
    {
        const OrvexEngine::LocationRecord fix = location->get_lastData();
        marker->set_CoordinatesWgs84(NewPair(fix.get_longitude(), fix.get_latitude()));
    }
    else
    {
        markerObject->SetActive(false);
    }
    // Kept in its own field and not in m_Markers, so RemoveMarker refuses it while MarkerOf still
    // finds it.
    m_LocationMarker = marker;
    m_IsDirty = true;
    return marker;
}

void MapBehaviour::RemoveMarker(MarkerBehaviour* marker)
{
    if (marker == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("marker");
    // A marker of another map is refused here, before anything is destroyed.
    if (m_Markers.IndexOf(marker) < 0)
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>("marker");
    // Leaves the list and the selection before the object is destroyed, so neither keeps a
    // destroyed marker.
    m_Markers.Remove(marker);
    if (m_SelectedMarker == marker)
        m_SelectedMarker = nullptr;
    Object::DestroyImmediate(marker->get_gameObject());
}

MarkerBehaviour* MapBehaviour::MarkerOf(OrvexEngine::GameObject* gameObject)
{
    if (!Object::op_Implicit(gameObject))
        return nullptr;
    // Climbs from the object towards the root, so a hit on any part of a shown model leads to its
    // marker.
    for (OrvexEngine::Transform* at = gameObject->get_transform(); Object::op_Implicit(at); at = at->get_parent())
    {
        MarkerBehaviour* marker = at->get_gameObject()->GetComponent<MarkerBehaviour>();
        // A marker belonging to another map is passed over and the climb goes on.
        if (Object::op_Implicit(marker) && (m_Markers.IndexOf(marker) >= 0 || marker == m_LocationMarker))
            return marker;
        // Markers hang below the map, so nothing above its transform can be one of them.
        if (at == get_transform())
            break;
    }
    return nullptr;
}
} // namespace OrvexSlippyMap
