#include "Platform/Kestro/Exception.h"
#include "Scripts/App/AppImmediateGui.h"
#include "Scripts/App/AppObjects.h"
#include "Scripts/App/AppSettings.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Animation/Animation.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Engine/Web/WebRequests.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/Layers/MBTilesLayerBehaviour.h"
#include "Scripts/Map/Layers/QuadKeyService.h"
#include "Scripts/Map/Layers/QuadKeyTileLayerBehaviour.h"
#include "Scripts/Map/Layers/WMSTileLayerBehaviour.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapInputHandler.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace OrvexApp
{
namespace MapSceneSetupDetail
{
constexpr const char kWebTilesLayerName[] = "StreetMap";
constexpr const char kMapServerLayerName[] = "MapServer";
constexpr const char kQuadKeyLayerName[] = "AerialImagery";
constexpr const char kTileDatabaseLayerName[] = "OfflineMap";
constexpr const char kPathSeparator[] = "/";
constexpr std::int32_t kLandscapeLeft = 3;
constexpr std::int32_t kPlatformIPhone = 8;
constexpr std::int32_t kPlatformAndroid = 11;

std::string Text(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : std::string();
}

// A new layer of the kind, configured by the callback; a layer whose configuration is refused is
// logged and left out, and the set-up goes on with the others.
template<typename Layer, typename Configure>
Layer* CreateConfiguredLayer(OrvexSlippyMap::MapBehaviour* map, const char* name, Configure configure)
{
    Layer* layer = map->CreateLayer<Layer>(Kestro::String::New(name));
    Kestro::Exception* failure = Kestro::CatchExceptions([&] { configure(layer); });
    if (failure == nullptr)
        return layer;
    MainUIBehaviour::LogError(std::string("The layer ") + name + " could not be set up (" + failure->GetMessageUTF8() +
                              "); the map goes on without it.");
    map->get_Layers().Remove(layer);
    OrvexEngine::Object::DestroyImmediate(layer->get_gameObject());
    return nullptr;
}

Kestro::String* Setting(std::string_view key)
{
    return Kestro::String::New(AppSettings::Get(key));
}

// Services are reached over https only (plain http to this machine when the settings allow it), as
// every other service of the application is: a file: or plain http address is refused before the
// layer sends anything.
void RequireServiceUrl(std::string_view key, const char* service)
{
    if (!AppSettings::IsAllowedServiceUrl(AppSettings::Get(key)))
        Kestro::Raise<Kestro::ArgumentException>(std::string("The ") + service + " address is not an https address.");
}
} // namespace MapSceneSetupDetail

void MainUIBehaviour::ApplyGuiScale()
{
    const float width = static_cast<float>(OrvexEngine::Screen::get_width());
    const float height = static_cast<float>(OrvexEngine::Screen::get_height());
    if (OrvexEngine::Screen::get_orientation() == MapSceneSetupDetail::kLandscapeLeft)
    {
        m_GuiScaleX = width / 480.0F;
        m_GuiScaleY = height / 640.0F;
    }
    else
    {
        m_GuiScaleX = height / 480.0F;
        m_GuiScaleY = width / 640.0F;
    }
    m_ToolbarArea = OrvexEngine::Rect{16.0F * m_GuiScaleX, 4.0F * m_GuiScaleX,
                                      width / m_GuiScaleX - 32.0F * m_GuiScaleX, 32.0F * m_GuiScaleY};
}

void MainUIBehaviour::ConfigureMap()
{
    using OrvexSlippyMap::MapBehaviour;
    m_MapBehaviour = MapBehaviour::get_Instance();
    MapBehaviour* map = m_MapBehaviour;
    map->set_CurrentCamera(OrvexEngine::Camera::get_main());
    // The map's GUI pass hands its input callback the GUI's events; a GUI installed already (a
    // test's) stays.
    if (!OrvexSlippyMap::HasImmediateGui())
        InstallAppImmediateGui();
    map->set_InputDelegate(OrvexSlippyMap::CombineInputDelegates(
        map->get_InputDelegate(),
        OrvexSlippyMap::MapInputDelegate::New(&OrvexSlippyMap::MapInputHandler::HandleInput)));
    // The map refuses a zoom outside its limits and would stay at level 0, where no layer draws
    // and no zoom step is taken: a start zoom beyond them starts at the nearest limit.
    map->set_CurrentZoom(std::fmin(std::fmax(s_StartZoom, map->get_MinZoom()), map->get_MaxZoom()));
    map->set_CentreWgs84(OrvexSlippyMap::NewPair(s_CurrentLongitude, s_CurrentLatitude));
    Log("The map is centred on the start position.");
    OrvexEngine::Input::get_location()->get_isEnabledByUser();
    map->set_UsesLocation(true);
    map->set_InputsEnabled(true);
    map->set_ShowsGUIControls(true);
}

void MainUIBehaviour::CreateLayers()
{
    namespace Detail = MapSceneSetupDetail;
    using namespace OrvexSlippyMap;
    MapBehaviour* map = m_MapBehaviour;
    m_LayerList = Kestro::ListRef<LayerBehaviour*>::New();
    m_ActiveLayerIndex = 0;
    // A service whose address (or key) is not set at all is not configured: its layer is left out
    // with a note, and the first layer made is the one shown (the offline map when none is set).
    // A value that is set but refused is an error.
    auto addLayer = [this](LayerBehaviour* layer) {
        if (layer == nullptr)
            return;
        if (m_LayerList.Count() > 0)
            GameObjectOf(layer)->SetActive(false);
        m_LayerList.Add(layer);
    };
    if (AppSettings::Get(AppSettings::kTileServerUrl).empty())
        Log(std::string("No tile server address is set; the layer ") + Detail::kWebTilesLayerName + " is left out.");
    else
        addLayer(Detail::CreateConfiguredLayer<XYZTileLayerBehaviour>(
            map, Detail::kWebTilesLayerName, [](XYZTileLayerBehaviour* created) {
                Detail::RequireServiceUrl(AppSettings::kTileServerUrl, "tile server");
                created->set_BaseUrl(Detail::Setting(AppSettings::kTileServerUrl));
            }));
    if (AppSettings::Get(AppSettings::kWmsUrl).empty())
        Log(std::string("No map server address is set; the layer ") + Detail::kMapServerLayerName + " is left out.");
    else
        addLayer(Detail::CreateConfiguredLayer<WMSTileLayerBehaviour>(
            map, Detail::kMapServerLayerName, [](WMSTileLayerBehaviour* created) {
                Detail::RequireServiceUrl(AppSettings::kWmsUrl, "map server");
                created->set_BaseUrl(Detail::Setting(AppSettings::kWmsUrl));
                created->set_LayerNames(Detail::Setting(AppSettings::kWmsLayers));
            }));
    const char* deploymentKey = std::getenv(QuadKeyService::kServiceKeyVariable);
    if (AppSettings::Get(AppSettings::kQuadKeyServiceKey).empty() && (deploymentKey == nullptr || *deploymentKey == 0))
        Log(std::string("No imagery service key is set; the layer ") + Detail::kQuadKeyLayerName + " is left out.");
    else
        addLayer(Detail::CreateConfiguredLayer<QuadKeyTileLayerBehaviour>(
            map, Detail::kQuadKeyLayerName, [](QuadKeyTileLayerBehaviour* created) {
                // The application's own setting wins over the key the deployment gives every layer.
                const std::string key = AppSettings::Get(AppSettings::kQuadKeyServiceKey);
                created->set_ServiceKey(key.empty() ? created->get_ServiceKey() : Kestro::String::New(key));
            }));
}

void MainUIBehaviour::CreateTileDatabaseLayer()
{
    namespace Detail = MapSceneSetupDetail;
    const std::string path = Detail::Text(m_DatabasePath);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
    {
        LogError(path.empty() ? std::string("The offline map file is missing; the map goes on without it.")
                              : "The offline map file " + path + " is missing; the map goes on without it.");
        return;
    }
    Log("Opening the offline map " + path + ".");
    OrvexSlippyMap::LayerBehaviour* layer = Detail::CreateConfiguredLayer<OrvexSlippyMap::MBTilesLayerBehaviour>(
        m_MapBehaviour, Detail::kTileDatabaseLayerName,
        [&path](OrvexSlippyMap::MBTilesLayerBehaviour* created) { created->set_FilePath(Kestro::String::New(path)); });
    if (layer == nullptr)
        return;
    // Shown when no service layer was made.
    if (m_LayerList.Count() > 0)
        GameObjectOf(layer)->SetActive(false);
    m_LayerList.Add(layer);
}

void MainUIBehaviour::CreateStartMarkers()
{
    BuildMarker(s_CurrentLongitude, s_CurrentLatitude, m_StartMarkerTexture, kStartMarkerQueue, 1.0F / 7.0F,
                OrvexEngine::Vector3{0.0F, 1.0F, 0.0F}, false);
    BuildMarker(s_CurrentLongitude, s_CurrentLatitude, m_LocationMarkerTexture, kPositionMarkerQueue, 0.5F / 7.0F,
                OrvexEngine::Vector3{0.0F, 0.0F, 0.0F}, true);
    PlayLocationAnimation();
    AddRandomDemoMarker();
}

void MainUIBehaviour::ChoosePanel()
{
    const std::int32_t choice = OrvexEngine::PlayerPrefs::GetInt(Kestro::String::New(kFirstRunKey), 0);
    OrvexEngine::Component* panel = choice == 1 || choice == 2 ? m_RegularPanel : m_FirstRunPanel;
    if (!OrvexEngine::Object::op_Implicit(panel))
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
    GameObjectOf(panel)->SetActive(true);
}

bool MapSceneSetupRoutine::MoveNext()
{
    namespace Detail = MapSceneSetupDetail;
    m_Current = nullptr;
    MainUIBehaviour* owner = m_Owner;
    if (m_State == 0)
    {
        ++owner->m_SetupRuns;
        owner->ApplyGuiScale();
        owner->ConfigureMap();
        owner->CreateLayers();
        const std::string file = AppSettings::Get(AppSettings::kMBTilesFile);
        const std::string source = Detail::Text(OrvexEngine::Application::get_streamingAssetsPath()) +
                                   Detail::kPathSeparator + AppSettings::Get(AppSettings::kMBTilesFolder) + file;
        owner->m_DatabasePath = Kestro::String::New(source);
        if (static_cast<std::int32_t>(OrvexEngine::Application::get_platform()) == Detail::kPlatformAndroid)
        {
            // The packaged file is inside the application's archive: copy it to the cache once.
            const std::string cached =
                Detail::Text(OrvexEngine::Application::get_temporaryCachePath()) + Detail::kPathSeparator + file;
            owner->m_DatabasePath = Kestro::String::New(cached);
            std::error_code error;
            if (!std::filesystem::is_regular_file(cached, error))
            {
                MainUIBehaviour::Log("Copying the offline map to " + cached + ".");
                m_Request = static_cast<OrvexEngine::WWW*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::WWW*>()));
                m_Request->Ctor(Kestro::String::New(source));
                m_Current = m_Request;
                m_State = 1;
                return true;
            }
            MainUIBehaviour::Log("The offline map is in the cache at " + cached + ".");
        }
    }
    else if (m_State == 1)
    {
        OrvexEngine::WWW* request = m_Request;
        m_Request = nullptr;
        const std::string cached = Detail::Text(owner->m_DatabasePath);
        if (request->get_error() != nullptr)
        {
            MainUIBehaviour::LogError("The offline map could not be copied: " + request->get_error()->ToUTF8());
            owner->m_DatabasePath = nullptr;
        }
        else
        {
            Kestro::ArrayRef<std::uint8_t> bytes = request->get_bytes();
            std::ofstream out(cached, std::ios::binary | std::ios::trunc);
            if (bytes)
                out.write(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::streamsize>(bytes.Length()));
            if (!out)
            {
                MainUIBehaviour::LogError("The offline map could not be written to the cache.");
                owner->m_DatabasePath = nullptr;
            }
        }
        request->Dispose();
    }
    else
        return false;
    m_State = -1;
    owner->CreateTileDatabaseLayer();
    owner->CreateStartMarkers();
    owner->ChoosePanel();
    // With a place list service set, its places are on the map from the start; the screen's
    // controls load the list again.
    if (!AppSettings::Get(AppSettings::kPlaceListUrl).empty())
        owner->StartPlaceListDownload();
    return false;
}
} // namespace OrvexApp
