#pragma once
// MapBehaviour: the single map. It holds the centre (WGS84 degrees and spherical Web Mercator
// metres), the continuous zoom and the rounded zoom that picks tiles (with a hysteresis so that the
// tiles do not flip back and forth around a half step), the sizes derived from the zoom, the camera
// looking straight down at the map and the layers, and once per frame decides what is redrawn: a
// change only marks the map dirty, and layers are refreshed in the first frame without movement.
//
// The world lies on the scene's horizontal plane: x easting, z northing, y up. The map's own object
// stays at the origin between updates; a centre change moves it at once (so tiles follow without a
// refresh) and the next refresh puts it back.
//
//   MapBehaviour* map = MapBehaviour::get_Instance();
//   map->set_CurrentZoom(12);
//   map->set_CentreWgs84(NewPair(longitude, latitude));

#include "Platform/Kestro/Delegate.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Map/CoordinateTransforms.h"
#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/MarkerBehaviour.h"

namespace OrvexSlippyMap
{
struct MapBehaviour;
// The map's GUI callback: draws controls, true when they took the pointer in this event.
using MapGUIDelegate = Kestro::DelegateRef<bool(MapBehaviour*)>;
// The map's input callback, told whether the GUI took the pointer.
using MapInputDelegate = Kestro::DelegateRef<void(MapBehaviour*, bool)>;
// Callbacks run one after the other (either may be null); a GUI chain answers as its last callback.
MapGUIDelegate CombineGuiDelegates(MapGUIDelegate first, MapGUIDelegate second);
MapInputDelegate CombineInputDelegates(MapInputDelegate first, MapInputDelegate second);

struct MapBehaviour : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Camera* m_CurrentCamera;
    bool m_IsDirty;
    Kestro::ArrayRef<double> m_CentreWgs84;
    Kestro::ArrayRef<double> m_CentreMetres;
    float m_CurrentZoom;
    float m_ZoomOutStepThreshold;
    float m_ZoomInStepThreshold;
    float m_MinZoom;
    float m_MaxZoom;
    std::int32_t m_RoundedZoom;
    float m_CurrentTileSize;
    float m_TileSize;
    float m_CurrentMetresPerPixel;
    float m_MetresPerPixel;
    float m_CurrentWorldUnitsPerMetre;
    float m_WorldUnitsPerMetre;
    float m_ScaleDivider;
    float m_TileResolution;
    float m_ScreenScale;
    bool m_UsesLocation;
    bool m_UpdatesCentreWithLocation;
    bool m_UsesOrientation;
    bool m_CameraFollowsOrientation;
    float m_LastCameraHeading;
    bool m_ShowsGUIControls;
    bool m_InputsEnabled;
    Kestro::ListRef<LayerBehaviour*> m_Layers;
    bool m_HasMoved;
    CoordinateTransformationFactory* m_CoordinateTransformationFactory;
    CoordinateSystem* m_WebMercator;
    CoordinateTransformation* m_Wgs84ToWebMercator;
    MathTransform* m_Wgs84ToMetres;
    MathTransform* m_MetresToWgs84;
    Kestro::ListRef<MarkerBehaviour*> m_Markers;
    LocationMarkerBehaviour* m_LocationMarker;
    MarkerBehaviour* m_SelectedMarker;
    MapGUIDelegate m_GuiDelegate;
    MapInputDelegate m_InputDelegate;
    bool m_WasInputInterceptedByGUI;

    static MapBehaviour* s_Instance;
    // The spherical Web Mercator projection on the WGS84 datum, in metres.
    static const char* const kWebMercatorWkt;
    static const float kMinAllowedZoom;
    static const float kMaxAllowedZoom;

    void Ctor();

    // The map of the scene, found or created on first use.
    static MapBehaviour* get_Instance();
    // The clean-up operations: the reference goes, and the map's object goes at once.
    static void ClearInstance();
    void DestroyMapObject();

    OrvexEngine::Camera* get_CurrentCamera() { return m_CurrentCamera; }
    void set_CurrentCamera(OrvexEngine::Camera* camera) { m_CurrentCamera = camera; }
    bool get_IsDirty() { return m_IsDirty; }
    void set_IsDirty(bool dirty) { m_IsDirty = dirty; }
    bool get_HasMoved() { return m_HasMoved; }
    void set_HasMoved(bool moved) { m_HasMoved = moved; }
    bool get_ShowsGUIControls() { return m_ShowsGUIControls; }
    void set_ShowsGUIControls(bool value) { m_ShowsGUIControls = value; }
    bool get_InputsEnabled() { return m_InputsEnabled; }
    void set_InputsEnabled(bool value) { m_InputsEnabled = value; }
    bool get_UpdatesCentreWithLocation() { return m_UpdatesCentreWithLocation; }
    void set_UpdatesCentreWithLocation(bool value) { m_UpdatesCentreWithLocation = value; }
    // Turning location use on starts the location service (when the user allows it), turning it
    // off stops it; the compass follows UsesOrientation.
    bool get_UsesLocation() { return m_UsesLocation; }
    void set_UsesLocation(bool value);
    bool get_UsesOrientation() { return m_UsesOrientation; }
    void set_UsesOrientation(bool value);
    MapGUIDelegate get_GuiDelegate() { return m_GuiDelegate; }
    void set_GuiDelegate(MapGUIDelegate callback) { m_GuiDelegate = callback; }
    MapInputDelegate get_InputDelegate() { return m_InputDelegate; }
    void set_InputDelegate(MapInputDelegate callback) { m_InputDelegate = callback; }
    Kestro::ListRef<MarkerBehaviour*> get_Markers() { return m_Markers; }
    LocationMarkerBehaviour* get_LocationMarker() { return m_LocationMarker; }
    // The marker the user picked last (a click or tap on its picture), null when none is; a marker
    // removed from the map is no longer selected.
    MarkerBehaviour* get_SelectedMarker() { return m_SelectedMarker; }
    void set_SelectedMarker(MarkerBehaviour* marker) { m_SelectedMarker = marker; }
    // The marker of the map (a listed one or the location marker) whose object is the given one or
    // holds it (the marker's picture or a part of it); null when no marker of this map does.
    MarkerBehaviour* MarkerOf(OrvexEngine::GameObject* gameObject);
    bool get_CameraFollowsOrientation() { return m_CameraFollowsOrientation; }
    void set_CameraFollowsOrientation(bool value)
    {
        m_CameraFollowsOrientation = value;
        m_LastCameraHeading = 0.0F;
    }

    // The centre: [0] longitude (easting), [1] latitude (northing). A null array is ignored. The
    // WGS84 setter keeps the array it is given (its longitude brought into [-180, 180] with one
    // correction of 360).
    Kestro::ArrayRef<double> get_CentreWgs84() { return m_CentreWgs84; }
    void set_CentreWgs84(Kestro::ArrayRef<double> centre);
    Kestro::ArrayRef<double> get_CentreMetres() { return m_CentreMetres; }
    void set_CentreMetres(Kestro::ArrayRef<double> centre);

    // A zoom outside [MinZoom, MaxZoom] or equal to the current one changes nothing.
    float get_CurrentZoom() { return m_CurrentZoom; }
    void set_CurrentZoom(float zoom);
    std::int32_t get_RoundedZoom() { return m_RoundedZoom; }
    float get_ZoomOutStepThreshold() { return m_ZoomOutStepThreshold; }
    void set_ZoomOutStepThreshold(float value) { m_ZoomOutStepThreshold = value; }
    float get_ZoomInStepThreshold() { return m_ZoomInStepThreshold; }
    void set_ZoomInStepThreshold(float value) { m_ZoomInStepThreshold = value; }
    // Clamped to [3, 18], and kept on their side of each other.
    float get_MinZoom() { return m_MinZoom; }
    void set_MinZoom(float zoom);
    float get_MaxZoom() { return m_MaxZoom; }
    void set_MaxZoom(float zoom);

    float get_CurrentTileSize() { return m_CurrentTileSize; }
    float get_TileSize() { return m_TileSize; }
    float get_CurrentMetresPerPixel() { return m_CurrentMetresPerPixel; }
    float get_MetresPerPixel() { return m_MetresPerPixel; }
    float get_CurrentWorldUnitsPerMetre() { return m_CurrentWorldUnitsPerMetre; }
    float get_WorldUnitsPerMetre() { return m_WorldUnitsPerMetre; }
    float get_ScaleDivider() { return m_ScaleDivider; }
    float get_TileResolution() { return m_TileResolution; }
    float get_ScreenScale() { return m_ScreenScale; }

    Kestro::ListRef<LayerBehaviour*> get_Layers() { return m_Layers; }
    static Kestro::String* get_WebMercatorWkt();
    CoordinateTransformationFactory* get_CoordinateTransformationFactory() { return m_CoordinateTransformationFactory; }
    CoordinateSystem* get_WebMercator() { return m_WebMercator; }
    CoordinateTransformation* get_Wgs84ToWebMercator() { return m_Wgs84ToWebMercator; }
    MathTransform* get_Wgs84ToMetres() { return m_Wgs84ToMetres; }
    MathTransform* get_MetresToWgs84() { return m_MetresToWgs84; }

    // CurrentZoom += direction x 4 x frame time; then the camera is placed and the map marked
    // moved and dirty.
    void Zoom(float direction);
    // A layer of type T on a new child object named name, with the map's zoom range.
    LayerBehaviour* CreateLayer(Kestro::SystemType* type, Kestro::String* name);
    template<typename T>
    T* CreateLayer(Kestro::String* name)
    {
        return static_cast<T*>(CreateLayer(OrvexEngine::TypeOf<T>(), name));
    }

    // Markers: a new child object named name with a marker component of the type, showing the
    // object given (moved to the marker's origin, or keeping its own offset), at the coordinates;
    // appended to Markers.
    MarkerBehaviour* CreateMarker(Kestro::SystemType* type, Kestro::String* name, Kestro::ArrayRef<double> coordinates,
                                  OrvexEngine::GameObject* shown, bool keepPosition);
    template<typename T>
    T* CreateMarker(Kestro::String* name, Kestro::ArrayRef<double> coordinates, OrvexEngine::GameObject* shown)
    {
        return static_cast<T*>(CreateMarker(OrvexEngine::TypeOf<T>(), name, coordinates, shown, false));
    }
    template<typename T>
    T* CreateMarkerKeepingPosition(Kestro::String* name, Kestro::ArrayRef<double> coordinates,
                                   OrvexEngine::GameObject* shown)
    {
        return static_cast<T*>(CreateMarker(OrvexEngine::TypeOf<T>(), name, coordinates, shown, true));
    }
    // The marker of the device's position (it replaces the previous one, which stays in place):
    // at the last fix when the map uses a running location service, else inactive until it runs.
    LocationMarkerBehaviour* CreateLocationMarker(Kestro::SystemType* type, OrvexEngine::GameObject* shown,
                                                  OrvexEngine::GameObject* orientationMarker);
    template<typename T>
    T* CreateLocationMarker(OrvexEngine::GameObject* shown, OrvexEngine::GameObject* orientationMarker)
    {
        return static_cast<T*>(CreateLocationMarker(OrvexEngine::TypeOf<T>(), shown, orientationMarker));
    }
    // ArgumentNullException for null, ArgumentOutOfRangeException for a marker of another map;
    // otherwise the marker leaves the list and its object is destroyed at once.
    void RemoveMarker(MarkerBehaviour* marker);
    // Back to the location marker's position (when it shows), and following the location again.
    void CentreOnLocation();

    static constexpr const char kLocationMarkerName[] = "LocationMarker";

    // Engine messages.
    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void OnGUI();

    // The camera at the height of the current zoom, looking at the map's origin, its near and far
    // clip planes at these shares of its distance from the origin.
    void PlaceCamera();
    static const float kNearPlaneShare;
    static const float kFarPlaneShare;

private:
    // Moves the centre to the metres, displacing the map object by the world distance; returns
    // the new centre with its easting wrapped into the world.
    Kestro::ArrayRef<double> MoveCentre(Kestro::ArrayRef<double> metres);
    void KeepCentreInsideWorld();
    void UpdateDerivedSizes();
    void RefreshLayers();
    void FollowLocation();
    void FollowHeading();
};
} // namespace OrvexSlippyMap
