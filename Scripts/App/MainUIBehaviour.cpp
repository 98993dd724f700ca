/*
 * Works out the position and zoom the map starts from, then starts the map's set-up. Start returns
 * a LocationStartupRoutine, which asks the device's location service and, when that is off, too
 * slow or failed, starts an IpLocateRoutine and waits for it. Both leave their result in the
 * static position fields, which must be written before StartMapSceneSetup is called. The routines
 * here advance one step per MoveNext: m_State names the step, m_Current holds what is waited for,
 * and -1 means the routine is over. The registrations at the top describe the classes, their
 * fields and their methods to the class system.
 */
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/UI/Core/Text.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Image.h"
#include "Scripts/App/AppNumbers.h"
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/Engine/Animation/Animation.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/Mathf.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/Layers/MBTilesLayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/ServiceUrls.h"

#include <arpa/inet.h>
#include <cmath>
#include <netdb.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

// Registers a routine as a child of AppRoutine. #Type turns the argument into the registered name,
// so renaming the C++ class renames the registered one too.
#define ORVEX_APP_ROUTINE_CLASS(Type) \
    KESTRO_CLASS(OrvexApp::Type, OrvexApp::AppRoutine, OrvexApp::kAppImage, OrvexApp::kAppNamespace, #Type)

// The base registers the fields that the routines share, so a derived routine lists only its own
// fields and its MoveNext.
KESTRO_CLASS(OrvexApp::AppRoutine, Kestro::Object, OrvexApp::kAppImage, OrvexApp::kAppNamespace, "AppRoutine")
{
    using OrvexApp::AppRoutine;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Owner", &AppRoutine::m_Owner, Kestro::kFieldPrivate);
    c.Field("m_Current", &AppRoutine::m_Current, Kestro::kFieldPrivate);
    c.Field("m_State", &AppRoutine::m_State, Kestro::kFieldPrivate);
    c.Method<&AppRoutine::get_Current>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&AppRoutine::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
ORVEX_APP_ROUTINE_CLASS(LocationStartupRoutine)
{
    using OrvexApp::LocationStartupRoutine;
    c.Field("m_Budget", &LocationStartupRoutine::m_Budget, Kestro::kFieldPrivate);
    c.Method<&LocationStartupRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
ORVEX_APP_ROUTINE_CLASS(IpLocateRoutine)
{
    using OrvexApp::IpLocateRoutine;
    // The request lives across many frames between two steps; the collector sees it through this
    // field, which a local variable could not offer.
    c.Field("m_Request", &IpLocateRoutine::m_Request, Kestro::kFieldPrivate);
    c.Field("m_Waited", &IpLocateRoutine::m_Waited, Kestro::kFieldPrivate);
    c.Field("m_Timeout", &IpLocateRoutine::m_Timeout, Kestro::kFieldPrivate);
    c.Method<&IpLocateRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
ORVEX_APP_ROUTINE_CLASS(ShowThenHideRoutine)
{
    using OrvexApp::ShowThenHideRoutine;
    c.Field("m_Seconds", &ShowThenHideRoutine::m_Seconds, Kestro::kFieldPrivate);
    c.Method<&ShowThenHideRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
ORVEX_APP_ROUTINE_CLASS(PlaceListRoutine)
{
    using OrvexApp::PlaceListRoutine;
    c.Field("m_Request", &PlaceListRoutine::m_Request, Kestro::kFieldPrivate);
    c.Field("m_Pending", &PlaceListRoutine::m_Pending, Kestro::kFieldPrivate);
    c.Field("m_NextPending", &PlaceListRoutine::m_NextPending, Kestro::kFieldPrivate);
    c.Field("m_Notice", &PlaceListRoutine::m_Notice, Kestro::kFieldPrivate);
    c.Field("m_Waited", &PlaceListRoutine::m_Waited, Kestro::kFieldPrivate);
    c.Field("m_Timeout", &PlaceListRoutine::m_Timeout, Kestro::kFieldPrivate);
    c.Method<&PlaceListRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
ORVEX_APP_ROUTINE_CLASS(SubmitLocationRoutine)
{
    c.Field("m_Request", &OrvexApp::SubmitLocationRoutine::m_Request, Kestro::kFieldPrivate);
    c.Method<&OrvexApp::SubmitLocationRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
ORVEX_APP_ROUTINE_CLASS(MapSceneSetupRoutine)
{
    c.Field("m_Request", &OrvexApp::MapSceneSetupRoutine::m_Request, Kestro::kFieldPrivate);
    c.Method<&OrvexApp::MapSceneSetupRoutine::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

// Registers no members beyond those of MarkerBehaviour; the class gives such a marker a type that
// can be told from PositionMarkerBehaviour.
KESTRO_CLASS(OrvexApp::PlaceMarkerBehaviour, OrvexSlippyMap::MarkerBehaviour, OrvexApp::kAppImage,
             OrvexApp::kAppNamespace, "PlaceMarkerBehaviour")
{
}
KESTRO_CLASS(OrvexApp::PositionMarkerBehaviour, OrvexSlippyMap::MarkerBehaviour, OrvexApp::kAppImage,
             OrvexApp::kAppNamespace, "PositionMarkerBehaviour")
{
}

// The strings are the registered names, separate from the C++ members, so a member can be renamed
// without changing them. Fields marked kFieldNotSerialized hold state made at run time and are not
// part of the serialized component.
KESTRO_CLASS(OrvexApp::MainUIBehaviour, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "MainUIBehaviour")
{
    using OrvexApp::MainUIBehaviour;
    c.Field("overlayAnimation", &MainUIBehaviour::m_OverlayAnimation);
    c.Field("locationClip", &MainUIBehaviour::m_LocationClip);
    c.Field("fallbackPanel", &MainUIBehaviour::m_FallbackPanel);
    c.Field("firstRunPanel", &MainUIBehaviour::m_FirstRunPanel);
    c.Field("noticePanel", &MainUIBehaviour::m_NoticePanel);
    c.Field("regularPanel", &MainUIBehaviour::m_RegularPanel);
    c.Field("submissionPanel", &MainUIBehaviour::m_SubmissionPanel);
    c.Field("mapBehaviour", &MainUIBehaviour::m_MapBehaviour, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("locationMarkerTexture", &MainUIBehaviour::m_LocationMarkerTexture);
    c.Field("startMarkerTexture", &MainUIBehaviour::m_StartMarkerTexture);
    c.Field("guiScaleX", &MainUIBehaviour::m_GuiScaleX, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("guiScaleY", &MainUIBehaviour::m_GuiScaleY, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("toolbarArea", &MainUIBehaviour::m_ToolbarArea, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("isTilted", &MainUIBehaviour::m_IsTilted, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("tiltAngle", &MainUIBehaviour::m_TiltAngle, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("tiltTarget", &MainUIBehaviour::m_TiltTarget, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("tiltApplied", &MainUIBehaviour::m_TiltApplied, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("tiltDuration", &MainUIBehaviour::m_TiltDuration, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("tiltStartTime", &MainUIBehaviour::m_TiltStartTime, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("layerList", &MainUIBehaviour::m_LayerList, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("activeLayerIndex", &MainUIBehaviour::m_ActiveLayerIndex,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("demoLatitude", &MainUIBehaviour::m_DemoLatitude, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("demoLongitude", &MainUIBehaviour::m_DemoLongitude, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("demoIconPath", &MainUIBehaviour::m_DemoIconPath, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("demoIconTexture", &MainUIBehaviour::m_DemoIconTexture,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("locationAnimation", &MainUIBehaviour::m_LocationAnimation,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("placeMarkers", &MainUIBehaviour::m_PlaceMarkers, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("ipLocateRoutine", &MainUIBehaviour::m_IpLocateRoutine,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("setupRuns", &MainUIBehaviour::m_SetupRuns, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("databasePath", &MainUIBehaviour::m_DatabasePath, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("submissionBehaviour", &MainUIBehaviour::m_SubmissionBehaviour);
    c.Field("submissionInput", &MainUIBehaviour::m_SubmissionInput);
    c.Field("submissionForm", &MainUIBehaviour::m_SubmissionForm);
    c.StaticField("currentLatitude", &MainUIBehaviour::s_CurrentLatitude);
    c.StaticField("currentLongitude", &MainUIBehaviour::s_CurrentLongitude);
    c.StaticField("submitLongitude", &MainUIBehaviour::s_SubmitLongitude);
    c.StaticField("submitLatitude", &MainUIBehaviour::s_SubmitLatitude);
    c.StaticField("startZoom", &MainUIBehaviour::s_StartZoom);
    c.Constructor<&MainUIBehaviour::Ctor>();
    c.Method<&MainUIBehaviour::Start>("Start");
    c.Method<&MainUIBehaviour::Update>("Update");
    c.Method<&MainUIBehaviour::LocationStartup>("LocationStartup");
    c.Method<&MainUIBehaviour::StartMapSceneSetup>("StartMapSceneSetup");
    c.Method<&MainUIBehaviour::MapSceneSetup>("MapSceneSetup");
    c.Method<&MainUIBehaviour::StartIpLocate>("StartIpLocate");
    c.Method<&MainUIBehaviour::IpLocate>("IpLocate");
    c.Method<&MainUIBehaviour::ShowThenHide>("ShowThenHide");
    c.Method<&MainUIBehaviour::ShowOverlayAnimation>("ShowOverlayAnimation");
    c.Method<&MainUIBehaviour::HideOverlayAnimation>("HideOverlayAnimation");
    c.Method<&MainUIBehaviour::PlayLocationAnimation>("PlayLocationAnimation");
    c.Method<&MainUIBehaviour::ReleaseMap>("ReleaseMap");
    c.Method<&MainUIBehaviour::OnDestroy>("OnDestroy");
    c.Method<&MainUIBehaviour::StartPlaceListDownload>("StartPlaceListDownload");
    c.Method<&MainUIBehaviour::PlaceListDownload>("PlaceListDownload");
    c.Method<&MainUIBehaviour::AddPlaceMarker>("AddPlaceMarker");
    c.Method<&MainUIBehaviour::CreatePlaceMarker>("CreatePlaceMarker");
    c.Method<&MainUIBehaviour::AddMarkerAtMapCentre>("AddMarkerAtMapCentre");
    c.Method<&MainUIBehaviour::AddRandomDemoMarker>("AddRandomDemoMarker");
    c.Method<&MainUIBehaviour::RandomIconNumber>("RandomIconNumber");
    c.Method<&MainUIBehaviour::OpenSubmission>("OpenSubmission");
    c.Method<&MainUIBehaviour::SubmitLocation>("SubmitLocation");
    c.Method<&MainUIBehaviour::SubmitLocationPost>("SubmitLocationPost");
    c.Method<&MainUIBehaviour::MapToolbarGUI>("MapToolbarGUI");
    c.Method<&MainUIBehaviour::DrawMapToolbar>("DrawMapToolbar");
}

namespace OrvexApp
{
// The start position is shared by all instances and outlives each of them. The location service's
// fix, the IP locator's reply and the default position are all written here, and whatever was
// written last before the set-up is what the map gets.
double MainUIBehaviour::s_CurrentLatitude = 0.0;
double MainUIBehaviour::s_CurrentLongitude = 0.0;
double MainUIBehaviour::s_SubmitLongitude = 0.0;
double MainUIBehaviour::s_SubmitLatitude = 0.0;
// Starts with the built-in zoom, so that the settings are not read during static initialization;
// ResetPosition and IpLocateRoutine put the configured zoom here later.
float MainUIBehaviour::s_StartZoom = MainUIBehaviour::kDefaultStartZoom;

// Gives the interface reference that StartCoroutine and the callers of the routine factories work
// with. The routine does not advance here.
Kestro::IEnumerator* AsEnumerator(Kestro::Object* routine)
{
    return Kestro::ScriptReference<Kestro::IEnumerator*>::FromObject(routine);
}

namespace MainUIDetail
{
// The configured component of the application's on the main camera's object: added when the
// object lacks one; a name that is no component of the application's is logged and skipped.
void AddCameraComponent()
{
    const std::string name = AppSettings::Get(AppSettings::kCameraComponent);
    OrvexEngine::Camera* camera = OrvexEngine::Camera::get_main();
    // No name or no main camera passes without a warning; only a name that cannot be used is
    // reported.
    if (name.empty() || !OrvexEngine::Object::op_Implicit(camera))
        return;
    // The lookup is confined to the application's own image and namespace. The subclass test then
    // refuses a class that exists there but is no component, such as AppRoutine.
    Kestro::Image* image = Kestro::OpenAssembly(kAppImage);
    Kestro::Class* kind = image != nullptr ? image->FindClass(kAppNamespace, name) : nullptr;
    if (kind == nullptr || !kind->IsSubclassOf(Kestro::ClassOf<OrvexEngine::MonoBehaviour*>()))
    {
        OrvexEngine::Debug::LogWarning(
            Kestro::String::New("The setting cameraComponent names no component of the application: " + name));
        return;
    }
    auto* type = static_cast<Kestro::SystemType*>(kind->GetSystemType());
    OrvexEngine::GameObject* eye = camera->get_gameObject();
    // An object that already carries the component, from the scene or from an earlier start-up,
    // does not get a second one.
    if (!OrvexEngine::Object::op_Implicit(eye->GetComponent(type)))
        eye->AddComponent(type);
}

// Creates a routine at its first step. Only the owner is set: the routines count on m_State,
// m_Waited and the other fields of a new object being zero, and nothing of them runs until
// MoveNext is called.
template<typename T>
T* NewRoutine(MainUIBehaviour* owner)
{
    T* routine = static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
    routine->m_Owner = owner;
    return routine;
}

// A routine puts this in m_Current and returns true to rest for that many seconds before its next
// step.
OrvexEngine::WaitForSeconds* Wait(float seconds)
{
    auto* wait =
        static_cast<OrvexEngine::WaitForSeconds*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WaitForSeconds*>()));
    wait->Ctor(seconds);
    return wait;
}

void SetPanelActive(OrvexEngine::Component* panel, bool active)
{
    // A missing panel raises instead of being passed over as in SetNoticeText, so the step that
    // needed it does not go on.
    if (!OrvexEngine::Object::op_Implicit(panel))
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    GameObjectOf(panel)->SetActive(active);
}

// A member's value as a number: a JSON number, or a decimal text.
bool MemberNumber(const nlohmann::json& object, const char* key, double& value)
{
    const auto member = object.find(key);
    if (member == object.end())
        return false;
    if (member->is_number())
    {
        value = member->get<double>();
        return true;
    }
    // A text such as "51.5" counts when ParseDecimal takes it; other kinds of member, such as true
    // or null, give false.
    return member->is_string() && ParseDecimal(member->get_ref<const std::string&>(), value);
}

// A position a locator may give: a latitude on the globe and a longitude of one turn either way
// (a few services write 0..360). Anything else would put the map's centre where no tile is.
bool IsPlausiblePosition(double latitude, double longitude)
{
    // The limits are inclusive: a latitude of 90 passes and 90.5 does not. A longitude up to 360
    // passes here, and the callers then bring it into -180 to 180.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0 &&
           std::fabs(longitude) <= 360.0;
}
} // namespace MainUIDetail

void MainUIBehaviour::Ctor()
{
    m_ReportedTiles = -1;
    // The tilt values, the icon path and the marker list are registered as not serialized, so what
    // is set here is what a new component starts with.
    m_TiltAngle = 30.0F;
    m_TiltDuration = 0.5F;
    m_DemoIconPath = Kestro::String::New("");
    m_PlaceMarkers = Kestro::ListRef<OrvexSlippyMap::MarkerBehaviour*>::New();
}

// Puts the static fields back by hand, since they keep their values when a component goes away.
// The position becomes 0, 0 rather than the default one, which IpLocateRoutine fills in; the zoom
// comes from the settings at once.
void MainUIBehaviour::ResetPosition()
{
    s_CurrentLatitude = s_CurrentLongitude = 0.0;
    s_SubmitLatitude = s_SubmitLongitude = 0.0;
    s_StartZoom = DefaultStartZoom();
}

// Gives the configured position, with the built-in value standing in for an unset half.
// GetNumberInRange gives nothing for an unset value and for a refused one alike, so the raw text
// is read again to tell them apart. With startLatitude = 95 and startLongitude = 10 the latitude
// is refused and both built-in values are used; with startLatitude unset, 10 is kept beside the
// built-in latitude.
void MainUIBehaviour::DefaultPosition(double& latitude, double& longitude)
{
    const std::optional<double> startLatitude = AppSettings::GetNumberInRange(AppSettings::kStartLatitude, -90.0, 90.0);
    const std::optional<double> startLongitude =
        AppSettings::GetNumberInRange(AppSettings::kStartLongitude, -180.0, 180.0);
    latitude = startLatitude.value_or(kFallbackLatitude);
    longitude = startLongitude.value_or(kFallbackLongitude);
    // A refused half of the position takes the other half with it: the two belong together.
    if ((!startLatitude && !AppSettings::Get(AppSettings::kStartLatitude).empty()) ||
        (!startLongitude && !AppSettings::Get(AppSettings::kStartLongitude).empty()))
    {
        latitude = kFallbackLatitude;
        longitude = kFallbackLongitude;
    }
}

// A zoom outside 0 to 20, such as 25, gives the built-in zoom, just as an unset one does.
float MainUIBehaviour::DefaultStartZoom()
{
    return static_cast<float>(
        AppSettings::GetNumberInRange(AppSettings::kStartZoom, 0.0, 20.0).value_or(kDefaultStartZoom));
}

void MainUIBehaviour::Log(std::string_view text)
{
    OrvexEngine::Debug::Log(Kestro::String::New(std::string(text)));
}

void MainUIBehaviour::LogWarning(std::string_view text)
{
    OrvexEngine::Debug::LogWarning(Kestro::String::New(std::string(text)));
}

void MainUIBehaviour::LogError(std::string_view text)
{
    OrvexEngine::Debug::LogError(Kestro::String::New(std::string(text)));
}

// Sets the random seed before the location routine exists, so the seed is in place before any of
// its steps, then returns that routine without having advanced it.
Kestro::IEnumerator* MainUIBehaviour::Start()
{
    const std::string seed = AppSettings::Get(AppSettings::kRandomSeed);
    if (!seed.empty())
    {
        double value = 0.0;
        // Takes whole numbers from -2147483647 to 2147483647: "42" seeds the draws, "12.5" only
        // warns. The range is tested before the cast because converting a double that does not fit
        // an int32 is undefined behaviour.
        if (ParseDecimal(seed, value) && value == std::floor(value) && std::fabs(value) <= 2147483647.0)
            OrvexEngine::Random::set_seed(static_cast<std::int32_t>(value));
        else
            OrvexEngine::Debug::LogWarning(
                Kestro::String::New("The setting randomSeed is no whole number; the draws start anew."));
    }
    return LocationStartup();
}

Kestro::IEnumerator* MainUIBehaviour::LocationStartup()
{
    return AsEnumerator(MainUIDetail::NewRoutine<LocationStartupRoutine>(this));
}

// Call it once the static position and zoom are final: the set-up reads them once, and a later
// change would not move the start.
void MainUIBehaviour::StartMapSceneSetup()
{
    StartCoroutine(MapSceneSetup());
}

Kestro::IEnumerator* MainUIBehaviour::MapSceneSetup()
{
    return AsEnumerator(MainUIDetail::NewRoutine<MapSceneSetupRoutine>(this));
}

// Keeps the running lookup in m_IpLocateRoutine, which FinishFallback waits on.
// LocationStartupRoutine clears the field when the lookup is over.
OrvexEngine::Coroutine* MainUIBehaviour::StartIpLocate()
{
    m_IpLocateRoutine = StartCoroutine(IpLocate());
    return m_IpLocateRoutine;
}

Kestro::IEnumerator* MainUIBehaviour::IpLocate()
{
    return AsEnumerator(MainUIDetail::NewRoutine<IpLocateRoutine>(this));
}

Kestro::IEnumerator* MainUIBehaviour::ShowThenHide(float seconds)
{
    ShowThenHideRoutine* routine = MainUIDetail::NewRoutine<ShowThenHideRoutine>(this);
    // Set before the first MoveNext, which hands the value to the timed wait.
    routine->m_Seconds = seconds;
    return AsEnumerator(routine);
}

// A missing panel or label is passed over in silence, so a scene without them still starts.
void MainUIBehaviour::SetNoticeText(const char* text)
{
    if (!OrvexEngine::Object::op_Implicit(m_NoticePanel))
        return;
    // LocationStartupRoutine sets the text before ShowThenHide activates the panel, so the label
    // has to be found even while its panel is still inactive.
    auto* label = GameObjectOf(m_NoticePanel)->GetComponentInChildren<OrvexEngine::UI::Text>(true);
    if (OrvexEngine::Object::op_Implicit(label))
        label->set_text(Kestro::String::New(text));
}

// Reads a reply with separate latitude and longitude members, each a number or a decimal text.
// False means that nothing was changed, which lets IpLocateRoutine keep the default position it
// wrote beforehand.
bool MainUIBehaviour::ReadIpLocationReply(std::string_view reply)
{
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is no object and is refused below.
    const nlohmann::json root = nlohmann::json::parse(reply, nullptr, false);
    double latitude = 0.0;
    double longitude = 0.0;
    if (!root.is_object() || !MainUIDetail::MemberNumber(root, kLatitudeMember, latitude) ||
        !MainUIDetail::MemberNumber(root, kLongitudeMember, longitude))
        return false;
    // Some services answer with the two swapped; no latitude lies above 100.
    if (latitude > 100.0)
        std::swap(latitude, longitude);
    // Tested after the swap: a reply with latitude 139.7 and longitude 35.7 has become 35.7 and
    // 139.7 and passes, whereas 139.7 as a latitude would be refused.
    if (!MainUIDetail::IsPlausiblePosition(latitude, longitude))
        return false;
    // Brings the longitude into -180 to 180: 200 becomes -160 and -200 becomes 160. One turn is
    // enough, as the check above allows no more than 360 either way.
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;
    // The shared fields are written only after every check, so a refused reply cannot leave half a
    // position behind.
    s_CurrentLatitude = latitude;
    s_CurrentLongitude = longitude;
    s_StartZoom = kIpStartZoom;
    return true;
}

// Reads a reply that holds both numbers in one text, longitude first: "12.5,41.9" is longitude
// 12.5 and latitude 41.9. The order is taken as given, without the swap of ReadIpLocationReply,
// and the zoom is left as it was.
bool MainUIBehaviour::ReadIpPairReply(std::string_view reply)
{
    const nlohmann::json root = nlohmann::json::parse(reply, nullptr, false);
    if (!root.is_object())
        return false;
    const auto member = root.find(kIpPairMember);
    if (member == root.end() || !member->is_string())
        return false;
    // A reference into the parsed tree, not a copy; the views cut from it below are valid while
    // root lives.
    const std::string& pair = member->get_ref<const std::string&>();
    const std::size_t comma = pair.find(',');
    double longitude = 0.0;
    double latitude = 0.0;
    if (comma == std::string::npos || !ParseDecimal(std::string_view(pair).substr(0, comma), longitude))
        return false;
    const std::string_view rest = std::string_view(pair).substr(comma + 1);
    // Anything from a second comma on is ignored. Without one, find gives npos and substr takes
    // the whole rest.
    if (!ParseDecimal(rest.substr(0, rest.find(',')), latitude) ||
        !MainUIDetail::IsPlausiblePosition(latitude, longitude))
        return false;
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;
    s_CurrentLongitude = longitude;
    s_CurrentLatitude = latitude;
    return true;
}

// Looks up the machine's own host name and returns the last IPv4 or IPv6 address listed for it, as
// text. When the lookup fails or lists none, it raises an IndexOutOfRangeException, so callers
// never get an empty text.
Kestro::String* MainUIBehaviour::GetLocalIpAddress()
{
    // Zero-filled, and gethostname is given one byte less, so the name ends in a null character
    // even when it is cut short.
    char host[256] = {};
    std::string last;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps getaddrinfo from listing the same address once for each
    // type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (gethostname(host, sizeof(host) - 1) == 0 && getaddrinfo(host, nullptr, &hints, &found) == 0)
    {
        for (const addrinfo* address = found; address != nullptr; address = address->ai_next)
        {
            // Sized for the longest IPv6 text, which leaves room for an IPv4 one too.
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw = nullptr;
            if (address->ai_family == AF_INET)
                raw = &reinterpret_cast<const sockaddr_in*>(address->ai_addr)->sin_addr;
            else if (address->ai_family == AF_INET6)
                raw = &reinterpret_cast<const sockaddr_in6*>(address->ai_addr)->sin6_addr;
            if (raw != nullptr && inet_ntop(address->ai_family, raw, text, sizeof(text)) != nullptr)
                last = text;
        }
        // Freed before the raise below, so that the list is released on that path as well.
        freeaddrinfo(found);
    }
    if (last.empty())
        Kestro::Raise<Kestro::IndexOutOfRangeException>("Index was outside the bounds of the array.");
    return Kestro::String::New(last);
}

void MainUIBehaviour::ShowOverlayAnimation()
{
    GameObjectOf(m_OverlayAnimation)->SetActive(true);
    m_OverlayAnimation->Play();
    m_OverlayAnimation->set_wrapMode(OrvexEngine::WrapMode::Loop);
}

// Undoes ShowOverlayAnimation, including its wrap mode, which goes from Loop back to Once.
void MainUIBehaviour::HideOverlayAnimation()
{
    GameObjectOf(m_OverlayAnimation)->SetActive(false);
    m_OverlayAnimation->Stop();
    m_OverlayAnimation->set_wrapMode(OrvexEngine::WrapMode::Once);
}

// Does nothing while the animation or the clip is missing. The clip is chosen by its name, so the
// animation has to know a clip of that name.
void MainUIBehaviour::PlayLocationAnimation()
{
    if (!OrvexEngine::Object::op_Implicit(m_LocationAnimation) || !OrvexEngine::Object::op_Implicit(m_LocationClip))
        return;
    m_LocationAnimation->Play(m_LocationClip->get_name());
    m_LocationAnimation->set_wrapMode(OrvexEngine::WrapMode::Loop);
}

// Drops this script's reference only; the map object itself is not destroyed here.
void MainUIBehaviour::ReleaseMap()
{
    m_MapBehaviour = nullptr;
}

// Closes the files of the MBTiles layers, then lets go of the map. The list may not have been made
// yet, so it is tested first, and the class test guards the static_cast, which checks nothing
// itself.
void MainUIBehaviour::OnDestroy()
{
    // The layer may be gone already (the map's objects go first at shutdown); its file is the
    // script object's and still closes.
    if (m_LayerList)
        for (OrvexSlippyMap::LayerBehaviour* layer : m_LayerList)
            if (layer != nullptr && layer->IsInstanceOf(Kestro::ClassOf<OrvexSlippyMap::MBTilesLayerBehaviour*>()))
                static_cast<OrvexSlippyMap::MBTilesLayerBehaviour*>(layer)->Close();
    ReleaseMap();
}

// A routine runs once and cannot be rewound: to repeat the work, a new one is made by the owner's
// method.
void AppRoutine::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("Specified method is not supported.");
}

// Tries the location service first and the IP locator second. State 0 starts the service or, when
// it is off, goes straight to the fallback; state 2 follows each one-second wait. States 1, 3 and
// 4 follow the notice for a service that was off, timed out or failed, and lead through
// FinishFallback to 5, 6 and 7, where the set-up starts. A break leaves the switch for the status
// check below it, while the other cases return.
bool LocationStartupRoutine::MoveNext()
{
    using OrvexEngine::LocationServiceStatus;
    m_Current = nullptr;
    OrvexEngine::LocationService* location = OrvexEngine::Input::get_location();
    switch (m_State)
    {
        case 0:
            MainUIDetail::AddCameraComponent();
            if (!location->get_isEnabledByUser())
            {
                MainUIBehaviour::Log("Location services are off; asking the IP locator instead.");
                m_Owner->StartIpLocate();
                m_Owner->SetNoticeText(MainUIBehaviour::kLocatingText);
                // The lookup is started first and runs while the notice is shown; this routine
                // goes on when the notice has been hidden.
                m_Current = static_cast<Kestro::Object*>(
                    m_Owner->StartCoroutine(m_Owner->ShowThenHide(MainUIBehaviour::kFallbackNoticeSeconds)));
                m_State = 1;
                return true;
            }
            location->Start();
            m_Budget = MainUIBehaviour::kLocationWaits;
            break;
        case 1: return FinishFallback(5, nullptr);
        // One wait is used up. With a budget of 3 the status is read at most four times, with
        // three one-second waits in between, and the fourth reading finds the budget at 0 and
        // falls back.
        case 2: --m_Budget; break;
        case 3:
            return FinishFallback(6, "The location service gave no fix in time; the map starts from the IP locator's "
                                     "position.");
        case 4: return FinishFallback(7, "The location service failed; the map starts from the IP locator's position.");
        case 5:
        case 6:
        case 7:
            // The IP lookup ended (or gave up): the map starts from whatever position it left.
            m_Owner->m_IpLocateRoutine = nullptr;
            m_Owner->StartMapSceneSetup();
            MainUIDetail::SetPanelActive(m_Owner->m_FallbackPanel, true);
            m_State = -1;
            return false;
        default: return false;
    }

    const LocationServiceStatus status = location->get_status();
    if (status == LocationServiceStatus::Initializing && m_Budget > 0)
    {
        m_Current = MainUIDetail::Wait(1.0F);
        m_State = 2;
        return true;
    }
    if (m_Budget < 1 || status != LocationServiceStatus::Running)
    {
        // Only a running service has a fix; stopped or failed falls back like a time-out.
        m_Owner->StartIpLocate();
        m_Owner->SetNoticeText(MainUIBehaviour::kLocatingText);
        m_Current = static_cast<Kestro::Object*>(
            m_Owner->StartCoroutine(m_Owner->ShowThenHide(MainUIBehaviour::kFallbackNoticeSeconds)));
        // Remembers why the fallback was taken, so that the matching message is logged after the
        // notice: 3 for a time-out, 4 for a service that is not running.
        m_State = m_Budget < 1 ? 3 : 4;
        return true;
    }

    const OrvexEngine::LocationRecord fix = location->get_lastData();
    MainUIBehaviour::Log("The location service has a fix; the map starts from it.");
    double latitude = fix.m_Latitude;
    double longitude = fix.m_Longitude;
    // The same rule as in ReadIpLocationReply: a first number above 100 cannot be a latitude, so
    // the two are exchanged.
    if (latitude > 100.0)
        std::swap(latitude, longitude);
    MainUIBehaviour::s_CurrentLatitude = latitude;
    MainUIBehaviour::s_CurrentLongitude = longitude;
    // Comes after the two assignments above, because the set-up takes the position from those
    // fields.
    m_Owner->StartMapSceneSetup();
    // One fix is all the start needs, so the service does not keep running.
    location->Stop();
    m_State = -1;
    return false;
}

// Logs the reason, if there is one, and moves to the state that starts the map, waiting for the IP
// lookup on the way when one was recorded. Its result is handed back as that of MoveNext.
bool LocationStartupRoutine::FinishFallback(std::int32_t nextState, const char* message)
{
    if (message != nullptr)
        MainUIBehaviour::Log(message);
    m_State = nextState;
    // The set-up reads the position once: wait for the IP lookup (it gives up after its time-out).
    OrvexEngine::Coroutine* lookup = m_Owner->m_IpLocateRoutine;
    if (lookup != nullptr)
    {
        m_Current = static_cast<Kestro::Object*>(lookup);
        return true;
    }
    // With nothing to wait for, the new state is run at once. It is 5, 6 or 7, none of which comes
    // back here, so the call nests only one level deep.
    return MoveNext();
}

// Asks the configured service for a position, looking at the request once per step until it is
// done or the time is up. Each way out leaves a usable position in the static fields: the default
// one, or the one from the reply.
bool IpLocateRoutine::MoveNext()
{
    m_Current = nullptr;
    if (m_State == 0)
    {
        // Written before anything can go wrong, so the early returns and the time-out below need
        // not set a position themselves.
        MainUIBehaviour::DefaultPosition(MainUIBehaviour::s_CurrentLatitude, MainUIBehaviour::s_CurrentLongitude);
        MainUIBehaviour::s_StartZoom = MainUIBehaviour::DefaultStartZoom();
        const std::string url = AppSettings::Get(AppSettings::kIpLocatorUrl);
        if (url.empty())
        {
            MainUIBehaviour::Log("No IP locator address is set; the map starts from the default position.");
            m_State = -1;
            return false;
        }
        if (!AppSettings::IsAllowedServiceUrl(url))
        {
            MainUIBehaviour::LogWarning("The IP locator's address is not set to an https address; the map starts "
                                        "from the default position.");
            m_State = -1;
            return false;
        }
        // An unset, malformed or out-of-range time-out gives the built-in one; 0 is accepted and
        // means giving up at the first look that finds no finished reply.
        m_Timeout = AppSettings::GetNumberInRange(AppSettings::kIpLocatorTimeout, 0.0, AppSettings::kMaxTimeoutSeconds)
                        .value_or(MainUIBehaviour::kDefaultIpLocatorTimeout);
        MainUIBehaviour::Log("Asking the IP locator at " + OrvexSlippyMap::RedactUrl(url) + " for a position.");
        m_Request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
        // A position is a few dozen bytes: a larger reply is refused as it arrives, never held.
        m_Request->CtorMaxBodySize(Kestro::String::New(url), MainUIBehaviour::kIpLocatorMaxBytes);
        m_State = 1;
        // m_Current is still null, so there is nothing particular to wait for and the next step
        // simply looks at the request again.
        return true;
    }
    if (m_State != 1 || m_Request == nullptr)
        return false;
    if (!m_Request->get_isDone())
    {
        // Adds up frame times. With a time-out of 5 and frames of 0.5 seconds, the tenth look
        // without a reply brings the sum to 5, which is no longer below the limit, and the lookup
        // ends.
        m_Waited += OrvexEngine::Time::get_deltaTime();
        if (m_Waited < m_Timeout)
            return true;
        MainUIBehaviour::LogWarning("The IP locator did not answer in time; the map starts from the default "
                                    "position.");
        // Ends the unfinished request, so a late reply can no longer change the position after the
        // map has started.
        m_Request->Dispose();
        m_Request = nullptr;
        m_State = -1;
        return false;
    }
    // The routine is marked as over and gives up its request before the reply is read, so another
    // MoveNext would return false without reading it twice.
    m_State = -1;
    OrvexEngine::WWW* request = m_Request;
    m_Request = nullptr;
    if (request->get_error() != nullptr)
    {
        MainUIBehaviour::DefaultPosition(MainUIBehaviour::s_CurrentLatitude, MainUIBehaviour::s_CurrentLongitude);
        MainUIBehaviour::LogWarning("The IP locator failed (" + request->get_error()->ToUTF8() +
                                    "); the map starts from the default position.");
    }
    else if (Kestro::String* text = request->get_text();
             text == nullptr || !MainUIBehaviour::ReadIpLocationReply(text->ToUTF8()))
        MainUIBehaviour::LogWarning("The IP locator's reply holds no position; the map starts from the default "
                                    "position.");
    else
        MainUIBehaviour::Log("The IP locator gave an approximate position.");
    // Last, because the error and the reply text above are still read from the request.
    request->Dispose();
    return false;
}

// Shows the notice, rests for m_Seconds and hides it again. LocationStartupRoutine waits on this
// routine, so its length is also the shortest time the fallback takes.
bool ShowThenHideRoutine::MoveNext()
{
    m_Current = nullptr;
    if (m_State == 0)
    {
        MainUIDetail::SetPanelActive(m_Owner->m_NoticePanel, true);
        m_Current = MainUIDetail::Wait(m_Seconds);
        m_State = 1;
        return true;
    }
    if (m_State == 1)
    {
        // Set before the panel is touched: if the panel is gone by now and SetPanelActive raises,
        // the routine still counts as over.
        m_State = -1;
        MainUIDetail::SetPanelActive(m_Owner->m_NoticePanel, false);
    }
    return false;
}
} // namespace OrvexApp
