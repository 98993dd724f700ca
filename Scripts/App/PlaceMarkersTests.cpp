#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/AppEngineSeams.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PlaceMarkersTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;
using OrvexSlippyMap::MarkerBehaviour;

// What the set-up and the markers asked of the engine: icon paths and render queues, in order.
std::vector<std::string> s_IconPaths;
std::vector<int> s_Queues;

OrvexEngine::Texture* RecordIcon(Kestro::String* path)
{
    s_IconPaths.push_back(path->ToUTF8());
    return nullptr;
}
void RecordMaterial(OrvexEngine::GameObject*, OrvexEngine::Texture*, std::int32_t queue)
{
    s_Queues.push_back(queue);
}
const OrvexApp::AppEngineCalls kRecording{&RecordIcon, &RecordMaterial};

using Coordinates = std::vector<std::pair<double, double>>;

bool Logged(const LogCapture& capture, const std::string& message)
{
    for (const LogCapture::Entry& entry : capture.Entries())
        if (entry.message == message)
            return true;
    return false;
}

class PlaceList : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        ASSERT_TRUE(AppServer::Get().IsRunning());
        s_IconPaths.clear();
        s_Queues.clear();
        OrvexApp::SetAppEngineCalls(&kRecording);
        m_UI = MakeUI();
        // Only the place list runs: the start-up stays off.
        m_UI->set_enabled(false);
        m_UI->m_MapBehaviour = OrvexSlippyMap::MapBehaviour::get_Instance();
        m_UI->m_MapBehaviour->set_CurrentZoom(10.0F);
    }
    void TearDown() override
    {
        OrvexApp::SetAppEngineCalls(nullptr);
        AppFrameTest::TearDown();
    }

    // Loads the reply and runs frames until the notice is hidden again.
    void Load(const std::string& reply)
    {
        AppServer::Get().SetReply("places.json", reply);
        Load();
    }
    void Load()
    {
        OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListUrl, AppServer::Get().URL("/reply/places.json"));
        m_UI->StartPlaceListDownload();
        EXPECT_TRUE(IsShown(m_UI->m_NoticePanel)) << "the notice shows while the list loads";
        ASSERT_TRUE(RunFramesUntil([this] { return !IsShown(m_UI->m_NoticePanel); }));
    }
    std::vector<std::pair<double, double>> PlacesShown() const
    {
        std::vector<std::pair<double, double>> places;
        for (MarkerBehaviour* marker : m_UI->m_PlaceMarkers)
            places.emplace_back(marker->get_CoordinatesWgs84().GetAt(0), marker->get_CoordinatesWgs84().GetAt(1));
        return places;
    }

    MainUIBehaviour* m_UI = nullptr;
};

TEST_F(PlaceList, EntriesBecomeMarkersInListOrderWhetherNumbersOrTexts)
{
    const char* replies[] = {
        R"({"places": [{"longitude": 4.83527, "latitude": 45.76487}, {"longitude": -73.5, "latitude": 40.25},
                       {"longitude": 151.2, "latitude": -33.86, "name": "extra"}]})",
        R"({"places": [{"longitude": " 4.83527", "latitude": "45.76487 "}, {"longitude": "-73.5", "latitude": "40.25"},
                       {"longitude": "151.2", "latitude": " -33.86 "}]})",
    };
    for (const char* reply : replies)
    {
        SCOPED_TRACE(reply);
        s_IconPaths.clear();
        s_Queues.clear();
        Load(reply);
        EXPECT_EQ((Coordinates{{4.83527, 45.76487}, {-73.5, 40.25}, {151.2, -33.86}}), PlacesShown());
        ASSERT_EQ(3u, s_IconPaths.size());
        for (const std::string& path : s_IconPaths)
        {
            const std::string prefix = MainUIBehaviour::kIconPathPrefix;
            ASSERT_EQ(prefix, path.substr(0, prefix.size()));
            const int icon = std::stoi(path.substr(prefix.size()));
            EXPECT_TRUE(icon >= 1 && icon <= 7) << path;
        }
        EXPECT_EQ((std::vector<int>{4009, 4009, 4009}), s_Queues);
        EXPECT_EQ(3, m_UI->m_MapBehaviour->get_Markers().Count()) << "a new list replaces the previous markers";
    }
}

TEST_F(PlaceList, BadRepliesAndEntriesAreLoggedAndTheNoticeAlwaysCloses)
{
    Load(R"({"places": [{"longitude": 1, "latitude": 2}]})");
    ASSERT_EQ((Coordinates{{1.0, 2.0}}), PlacesShown());

    struct Case
    {
        const char* name;
        const char* reply; // null: the request fails
        Coordinates expected;
    };
    const Case cases[] = {
        {"entries without usable coordinates are skipped",
         R"({"places": [{"longitude": "east", "latitude": 2}, {"latitude": 2}, {"longitude": 3, "latitude": 4},
                        {"longitude": "5,5", "latitude": 6}, 7, {"longitude": 8, "latitude": 91}]})",
         {{3.0, 4.0}}},
        {"entries with numbers beyond a double or null among good ones",
         R"({"places": [{"longitude": 1e999, "latitude": 2}, {"longitude": 3, "latitude": 4},
                        {"longitude": null, "latitude": 2}, {"longitude": 5, "latitude": -1e999}]})",
         {{3.0, 4.0}}},
        {"no list member", R"({"other": []})", {{3.0, 4.0}}},
        {"empty reply", "", {{3.0, 4.0}}},
        {"failed request", nullptr, {{3.0, 4.0}}},
        {"not JSON", "{\"places\": [", {{3.0, 4.0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.reply != nullptr)
            Load(c.reply);
        else
        {
            OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListUrl, AppServer::Get().URL("/missing"));
            m_UI->StartPlaceListDownload();
            ASSERT_TRUE(RunFramesUntil([this] { return !IsShown(m_UI->m_NoticePanel); }));
        }
        EXPECT_EQ(c.expected, PlacesShown());
        EXPECT_EQ(static_cast<int>(c.expected.size()), m_UI->m_MapBehaviour->get_Markers().Count());
    }
    Load(R"({"places": []})");
    EXPECT_EQ(0, m_UI->m_MapBehaviour->get_Markers().Count()) << "an empty list clears the markers";
}

// A list beyond the bounds: too many places are cut at the count, with a line saying so; a reply
// beyond the byte bound is not read and leaves the markers shown.
TEST_F(PlaceList, ListsBeyondTheBoundsAreCutOrRefusedAndSaySo)
{
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListMaxPlaces, "120");
    std::string reply = R"({"places": [)";
    for (int i = 0; i < 300; ++i)
        reply += (i > 0 ? "," : "") + std::string(R"({"longitude": )") + std::to_string(i % 90) + R"(, "latitude": 1})";
    reply += "]}";
    LogCapture capture;
    Load(reply);
    EXPECT_EQ(120, m_UI->m_PlaceMarkers.Count());
    EXPECT_EQ(120, m_UI->m_MapBehaviour->get_Markers().Count());
    EXPECT_TRUE(Logged(capture, "The place list has 300 places; only the first 120 are shown."));

    // The transfer stops at the bound: the reply is refused as it arrives, never held whole.
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListMaxBytes, std::to_string(reply.size() - 1));
    Load(reply);
    EXPECT_EQ(120, m_UI->m_PlaceMarkers.Count()) << "the markers shown stay";
    EXPECT_TRUE(Logged(capture, "The place list could not be loaded: The response body is larger than the maximum of " +
                                    std::to_string(reply.size() - 1) + " bytes."));
    // A bound beyond what a transfer can hold leaves the transfer's own cap; the reply is read.
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListMaxBytes, "1e12");
    Load(reply);
    EXPECT_EQ(120, m_UI->m_PlaceMarkers.Count());
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListMaxBytes, "");

    // A reply that takes longer than the time-out is given up: the notice says the places could
    // not be loaded and goes, and the markers shown stay.
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListTimeout, "0.5");
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListUrl, AppServer::Get().URL("/slow/20000/places.json"));
    m_UI->StartPlaceListDownload();
    ASSERT_TRUE(RunFramesUntil([this] { return !IsShown(m_UI->m_NoticePanel); }));
    EXPECT_EQ(120, m_UI->m_PlaceMarkers.Count());
    EXPECT_TRUE(Logged(capture, "The place list did not arrive within 0.5 seconds; it is given up."));
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListTimeout, "");

    // A count out of range is warned of, and the default count applies.
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListMaxPlaces, "1e9");
    Load(reply);
    EXPECT_EQ(300, m_UI->m_PlaceMarkers.Count());
    EXPECT_TRUE(Logged(capture, "The setting placeListMaxPlaces = 1e9 is not a number from 0 to 10000000; the "
                                "default is used."));
    OrvexApp::AppSettings::Set(OrvexApp::AppSettings::kPlaceListMaxPlaces, "");
}
} // namespace PlaceMarkersTests

namespace PlaceMarkersTests
{
// With the engine's own calls a marker's quad draws its icon in the marker's queue, each marker
// with a material of its own; an icon the resources do not hold loads as none.
TEST_F(PlaceList, MarkersDrawTheirIconInTheirQueueThroughTheirOwnMaterial)
{
    OrvexApp::SetAppEngineCalls(nullptr);
    EXPECT_EQ(nullptr, OrvexApp::GetAppEngineCalls().LoadTexture(Kestro::String::New("MarkerIcons/none")));
    EXPECT_EQ(nullptr, OrvexApp::GetAppEngineCalls().LoadTexture(nullptr));
    auto* first = OrvexEngine::Texture2D::New(2, 2, OrvexEngine::TextureFormat::ARGB32, false);
    auto* second = OrvexEngine::Texture2D::New(4, 4, OrvexEngine::TextureFormat::ARGB32, false);
    MarkerBehaviour* a = m_UI->CreateDemoMarker(4.8, 45.7, first);
    MarkerBehaviour* b = m_UI->CreateDemoMarker(5.0, 45.9, second);
    OrvexEngine::Material* materials[2] = {};
    OrvexEngine::Texture2D* textures[2] = {first, second};
    int i = 0;
    for (MarkerBehaviour* marker : {a, b})
    {
        ASSERT_NE(nullptr, marker);
        auto* renderer = marker->get_gameObject()->GetComponentInChildren<OrvexEngine::Renderer>();
        ASSERT_NE(nullptr, renderer);
        materials[i] = renderer->get_sharedMaterial();
        ASSERT_NE(nullptr, materials[i]);
        EXPECT_EQ(textures[i], materials[i]->get_mainTexture());
        EXPECT_EQ(MainUIBehaviour::kStartMarkerQueue, materials[i]->get_renderQueue());
        ++i;
    }
    EXPECT_NE(materials[0], materials[1]);
}
} // namespace PlaceMarkersTests
