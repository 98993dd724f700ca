#pragma once
// MainUIBehaviour: the application's component on the map screen. Its Start finds the user's
// position (the location service for up to 20 one-second waits, else the IP locator, else a fixed
// position) and then sets up the map: the GUI scale, the map's camera, input and centre, the four
// layers (only the first shown), the start, position and demo markers, and the first-run or the
// regular panel. It also loads the place list into markers and draws the map's toolbar with tilt.
//
// Its position (currentLatitude, currentLongitude, startZoom) is class-wide: the location start-up
// writes it and the set-up reads it. No position reaches the log.
//
//   scene: a game object with MainUIBehaviour, its panels, textures and clip set in the scene
//   ui->StartPlaceListDownload();            // a public operation the scene's controls name

#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Map/MarkerBehaviour.h"

#include <string>
#include <string_view>

namespace OrvexEngine
{
struct Animation;
struct AnimationClip;
struct Texture;
struct WWW;
namespace UI
{
struct InputField;
}
} // namespace OrvexEngine

namespace OrvexSlippyMap
{
struct LayerBehaviour;
struct MapBehaviour;
} // namespace OrvexSlippyMap

namespace OrvexApp
{
constexpr const char kAppImage[] = "OrvexApp.dll";
constexpr const char kAppNamespace[] = "OrvexApp";

struct MainUIBehaviour : OrvexEngine::MonoBehaviour
{
    // Scene references.
    OrvexEngine::Animation* m_OverlayAnimation;
    OrvexEngine::AnimationClip* m_LocationClip;
    OrvexEngine::Component* m_FallbackPanel;
    OrvexEngine::Component* m_FirstRunPanel;
    OrvexEngine::Component* m_NoticePanel;
    OrvexEngine::Component* m_RegularPanel;
    OrvexEngine::Component* m_SubmissionPanel;
    OrvexSlippyMap::MapBehaviour* m_MapBehaviour;
    OrvexEngine::Texture* m_LocationMarkerTexture;
    OrvexEngine::Texture* m_StartMarkerTexture;
    float m_GuiScaleX;
    float m_GuiScaleY;
    OrvexEngine::Rect m_ToolbarArea;
    bool m_IsTilted;
    float m_TiltAngle;
    float m_TiltTarget;
    float m_TiltApplied;
    float m_TiltDuration;
    float m_TiltStartTime;
    Kestro::ListRef<OrvexSlippyMap::LayerBehaviour*> m_LayerList;
    std::int32_t m_ActiveLayerIndex;
    double m_DemoLatitude;
    double m_DemoLongitude;
    Kestro::String* m_DemoIconPath;
    OrvexEngine::Texture* m_DemoIconTexture;
    OrvexEngine::Animation* m_LocationAnimation;
    // The markers of the last place list loaded; a new list replaces them.
    Kestro::ListRef<OrvexSlippyMap::MarkerBehaviour*> m_PlaceMarkers;
    // The running IP lookup, which the start-up waits for before it sets up the map.
    OrvexEngine::Coroutine* m_IpLocateRoutine;
    std::int32_t m_SetupRuns;
    // Where the set-up found the offline map file (null when it has none).
    Kestro::String* m_DatabasePath;
    // How many tiles the shown layer showed when that was last logged (-1: not yet).
    std::int32_t m_ReportedTiles;
    // The text submission's scene references.
    OrvexEngine::Behaviour* m_SubmissionBehaviour;
    OrvexEngine::UI::InputField* m_SubmissionInput;
    OrvexEngine::Component* m_SubmissionForm;

    static double s_CurrentLatitude;
    static double s_CurrentLongitude;
    static double s_SubmitLongitude;
    static double s_SubmitLatitude;
    static float s_StartZoom;

    static constexpr double kFallbackLatitude = 45.76487;
    static constexpr double kFallbackLongitude = 4.83527;
    static constexpr float kDefaultStartZoom = 16.0F;
    static constexpr float kIpStartZoom = 6.8F;
    // The default position: the settings' start position when they hold one on the globe, else
    // the built-in fallback; the zoom likewise.
    static void DefaultPosition(double& latitude, double& longitude);
    static float DefaultStartZoom();
    static constexpr std::int32_t kLocationWaits = 20;
    static constexpr float kFallbackNoticeSeconds = 3.1415F;
    static constexpr float kEmptyListNoticeSeconds = 0.4415F;
    static constexpr float kListNoticeSeconds = 2.4415F;
    // A failure's message stays long enough to be read.
    static constexpr float kFailureNoticeSeconds = 3.1415F;
    static constexpr const char kLocatingText[] = "Looking for your position\u2026";
    static constexpr const char kLoadingPlacesText[] = "Loading places\u2026";
    static constexpr const char kPlacesFailedText[] = "The places could not be loaded.";
    static constexpr const char kNoPlacesText[] = "No places were found.";
    static constexpr const char kSubmissionFailedText[] = "Your text could not be sent. Try again later.";
    // The place list's bounds: the reply's bytes and the markers made from it (settings
    // "placeListMaxBytes" and "placeListMaxPlaces"), and the markers made per frame.
    static constexpr double kDefaultPlaceListMaxBytes = 8.0 * 1024 * 1024;
    static constexpr double kDefaultPlaceListMaxPlaces = 1000;
    static constexpr std::int32_t kPlaceMarkersPerFrame = 50;
    static constexpr double kDefaultIpLocatorTimeout = 10.0;
    // How long the place list may take to arrive (setting "placeListTimeoutSeconds"): a server
    // that trickles its reply would otherwise keep the loading notice up for good.
    static constexpr double kDefaultPlaceListTimeout = 30.0;
    // The largest IP locator reply read.
    static constexpr std::int32_t kIpLocatorMaxBytes = 64 * 1024;
    static constexpr std::int32_t kPositionMarkerQueue = 4000;
    static constexpr std::int32_t kStartMarkerQueue = 4001;
    static constexpr std::int32_t kPlaceMarkerQueue = 4009;
    static constexpr const char kFirstRunKey[] = "firstRunChoice";
    static constexpr const char kIconPathPrefix[] = "MarkerIcons/icon";
    static constexpr const char kCentreIconNumber[] = "1";
    static constexpr const char kPlaceListMember[] = "places";
    static constexpr const char kLongitudeMember[] = "longitude";
    static constexpr const char kLatitudeMember[] = "latitude";
    static constexpr const char kIpPairMember[] = "loc";

    void Ctor();

    // The class-wide position back to its start values (a new run of the application).
    static void ResetPosition();

    // Start-up.
    Kestro::IEnumerator* Start();
    Kestro::IEnumerator* LocationStartup();
    void StartMapSceneSetup();
    Kestro::IEnumerator* MapSceneSetup();
    OrvexEngine::Coroutine* StartIpLocate();
    Kestro::IEnumerator* IpLocate();
    Kestro::IEnumerator* ShowThenHide(float seconds);
    // The notice panel's text: what is under way, or what failed (the panel shows one at a time).
    void SetNoticeText(const char* text);
    // The IP locator's JSON reply into the class-wide position (latitude and longitude members,
    // numbers or decimal texts; swapped when the latitude is above 100) at zoom 6.8. False, and
    // nothing changed, for a reply that is no such object or whose position is off the globe
    // (latitude beyond 90 degrees, longitude beyond one turn, not finite); a longitude between
    // 180 and 360 degrees either way is brought into -180..180.
    static bool ReadIpLocationReply(std::string_view reply);
    // The reply form with one "longitude,latitude" member; false, nothing changed, when it has none
    // or its position is off the globe (as above).
    static bool ReadIpPairReply(std::string_view reply);
    // The text form of the last address the lookup of this device's own host name gives (IPv4
    // dotted, IPv6 colon form), trimmed; nothing in the application calls it. Raises
    // IndexOutOfRangeException when the lookup gives no address.
    static Kestro::String* GetLocalIpAddress();

    // Panels and animations.
    void ShowOverlayAnimation();
    void HideOverlayAnimation();
    void PlayLocationAnimation();
    void ReleaseMap();
    // The screen goes: the offline map file its layer holds open is closed at once (not when the
    // collector finds the layer), and the map is released.
    void OnDestroy();

    // Place markers.
    void StartPlaceListDownload();
    Kestro::IEnumerator* PlaceListDownload();
    OrvexSlippyMap::MarkerBehaviour* AddPlaceMarker(double longitude, double latitude, Kestro::String* iconNumber);
    OrvexSlippyMap::MarkerBehaviour* CreatePlaceMarker(double longitude, double latitude,
                                                       OrvexEngine::Texture* texture);
    OrvexSlippyMap::MarkerBehaviour* AddMarkerAtMapCentre();
    OrvexSlippyMap::MarkerBehaviour* AddRandomDemoMarker();
    OrvexSlippyMap::MarkerBehaviour* CreateRandomDemoMarker(double longitude, double latitude);
    OrvexSlippyMap::MarkerBehaviour* CreateDemoMarker(double longitude, double latitude, OrvexEngine::Texture* texture);
    static Kestro::String* RandomIconNumber();
    // Builds one marker: a centred quad showing the texture in the render queue, scaled, turned
    // to the camera about the axis, handed to the map.
    OrvexSlippyMap::MarkerBehaviour* BuildMarker(double longitude, double latitude, OrvexEngine::Texture* texture,
                                                 std::int32_t renderQueue, float scale, OrvexEngine::Vector3 axis,
                                                 bool positionMarker);

    // Text submission: opening stores the map's centre; sending posts the trimmed text with that
    // position. A post that succeeds puts a marker at the stored position and hides the form; one
    // that fails keeps the form and its text, shows the notice and logs a warning.
    void OpenSubmission();
    void SubmitLocation();
    Kestro::IEnumerator* SubmitLocationPost();

    // Toolbar and tilt.
    bool MapToolbarGUI(OrvexSlippyMap::MapBehaviour* map);
    bool DrawMapToolbar(OrvexSlippyMap::MapBehaviour* map) { return MapToolbarGUI(map); }
    void Update();
    // Once every tile the shown layer placed has its image, logs the layer's name and how many
    // tiles it shows ("The layer OfflineMap shows 12 tiles."), again only when that number changes.
    void ReportShownTiles();
    // The layer button's label: the active layer's name with the zoom-range suffix.
    Kestro::String* LayerButtonLabel(OrvexSlippyMap::MapBehaviour* map);

    // Set-up steps, public for the set-up coroutine.
    void ApplyGuiScale();
    void ConfigureMap();
    void CreateLayers();
    void CreateTileDatabaseLayer();
    void CreateStartMarkers();
    void ChoosePanel();

    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
};

// A routine object as the enumerator the engine runs.
Kestro::IEnumerator* AsEnumerator(Kestro::Object* routine);

// A coroutine written as its steps: MoveNext runs the next one. Each routine keeps its component.
struct AppRoutine : Kestro::Object
{
    MainUIBehaviour* m_Owner;
    Kestro::Object* m_Current;
    std::int32_t m_State;

    Kestro::Object* get_Current() { return m_Current; }
    // Like the script language's iterators, a routine cannot start over.
    void Reset();
};

struct LocationStartupRoutine : AppRoutine
{
    std::int32_t m_Budget;
    bool MoveNext();
    // After the fallback notice: waits for the IP lookup, then sets up.
    bool FinishFallback(std::int32_t nextState, const char* message);
};

struct IpLocateRoutine : AppRoutine
{
    OrvexEngine::WWW* m_Request;
    double m_Waited;
    double m_Timeout;
    bool MoveNext();
};

struct ShowThenHideRoutine : AppRoutine
{
    float m_Seconds;
    bool MoveNext();
};

struct PlaceListRoutine : AppRoutine
{
    OrvexEngine::WWW* m_Request;
    // The places still to become markers (longitude, latitude pairs) and the next one; a few are
    // made per frame so that a long list does not stop the frames.
    Kestro::ArrayRef<double> m_Pending;
    std::int32_t m_NextPending;
    float m_Notice;
    // The seconds the request has been waited for, and how long it may take.
    double m_Waited;
    double m_Timeout;
    bool MoveNext();
    // Reads the reply: the previous list's markers go and the places wait in m_Pending. Raises
    // FormatException, leaving the markers shown, for a reply without a list.
    void ReadReply(Kestro::String* reply);
    // Makes the next few markers; false once every place has its marker.
    bool MakeMarkers();
};

struct SubmitLocationRoutine : AppRoutine
{
    OrvexEngine::WWW* m_Request;
    bool MoveNext();
};

struct MapSceneSetupRoutine : AppRoutine
{
    // The copy of the offline map into the cache (Android).
    OrvexEngine::WWW* m_Request;
    bool MoveNext();
};

// The marker kinds of the application: one for every place (start, demo, listed and centre
// markers) and one for the position marker.
struct PlaceMarkerBehaviour : OrvexSlippyMap::MarkerBehaviour
{};
struct PositionMarkerBehaviour : OrvexSlippyMap::MarkerBehaviour
{};
} // namespace OrvexApp
