/*
 * Checks the request addresses by themselves and then the whole capabilities sequence against a
 * loopback server. The address test needs no frames, since the setters and BuildTileUrl work
 * without a download. The fixture tests write a document into the server's folder, point a service
 * at it and alternate the service's Update with the thread helper's, which delivers the worker's
 * result on the test's thread. They then look at the ready flag, the stored error and the log for
 * a good document, for names that do not match it and for documents that must be refused.
 */
#include "Scripts/Map/Layers/WMSService.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Scripts/Map/Layers/ServiceDocuments.h"
#include "Scripts/Map/Layers/SpatialReferenceTable.h"
#include "Scripts/Map/ThreadHelper.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace WMSServiceTests
{
// Initialised before main, so the environment is registered by the time the tests run.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::ThreadHelper;
using OrvexSlippyMap::WMSService;

Kestro::String* Text(const std::string& text)
{
    return Kestro::String::New(text);
}

// The top layer has a title but no name, so just "a" and "b" can be chosen. Its document type
// declares no entities and has to be accepted, in contrast to the entity case further down. Layer
// "b" leaves out queryable on purpose, to show the value the reader fills in.
constexpr const char kCapabilities[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE WMT_MS_Capabilities SYSTEM "http://127.0.0.1:1/capabilities_1_1_1.dtd">
<WMT_MS_Capabilities version="1.1.1">
  <Service><Name>OGC:WMS</Name><Title>Loopback</Title></Service>
  <Capability>
    <Layer>
      <Title>All</Title>
      <SRS>EPSG:4326</SRS>
      <SRS>EPSG:3857 EPSG:900913</SRS>
      <Layer queryable="1"><Name>a</Name></Layer>
      <Layer><Name>b</Name></Layer>
    </Layer>
  </Capability>
</WMT_MS_Capabilities>
)";

// The query parameters of a map request.
std::map<std::string, std::string> QueryOf(const std::string& url)
{
    std::map<std::string, std::string> parameters;
    // Without a question mark npos + 1 wraps to 0, the loop is skipped and the map stays empty.
    std::size_t start = url.find('?') + 1;
    while (start > 0 && start <= url.size())
    {
        std::size_t end = url.find('&', start);
        const std::string pair = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::size_t equals = pair.find('=');
        // A part without an equals sign is kept with an empty value, and a repeated name keeps its
        // last value.
        parameters[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parameters;
}

TEST(WMSServiceUrls, MapRequestsCarryTheTilesBoxInDegreesAndWholeSizes)
{
    WMSService* service = WMSService::New();
    service->set_BaseUrl(Text("https://maps.test/wms"));
    service->set_LayerNames(Text("a,b"));
    EXPECT_EQ("https://maps.test/wms?SERVICE=WMS&VERSION=1.1.1&REQUEST=GetCapabilities",
              service->CapabilitiesUrl()->ToUTF8());
    // The single tile of zoom 0: its corner is -180, 85.0511, and 256 * 156543.034 metres reach
    // across to 180, -85.0511.
    const std::string url = service->BuildTileUrl(0, 0, 0, 256.0f, 156543.034f)->ToUTF8();
    EXPECT_EQ(0u, url.find("https://maps.test/wms?SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&STYLES=&LAYERS=a,b&SRS="
                           "EPSG:4326&BBOX="))
        << url;
    std::map<std::string, std::string> query = QueryOf(url);
    EXPECT_EQ("256", query["WIDTH"]);
    EXPECT_EQ("256", query["HEIGHT"]);
    EXPECT_EQ("image/png", query["FORMAT"]);
    double box[4] = {0, 0, 0, 0};
    ASSERT_EQ(4, std::sscanf(query["BBOX"].c_str(), "%lf,%lf,%lf,%lf", &box[0], &box[1], &box[2], &box[3]));
    // The tile size is a float, and near 40 million its steps are 4 metres, about 0.00004 degrees.
    // The tolerances leave room for that.
    EXPECT_NEAR(-180.0, box[0], 1e-4);
    EXPECT_NEAR(-85.0511, box[1], 1e-3);
    EXPECT_NEAR(180.0, box[2], 1e-4);
    EXPECT_NEAR(85.0511, box[3], 1e-3);

    // A base already ending in the separator gets no second one, for both requests; a projected
    // system changes the SRS text but never the box, which stays in degrees.
    service->set_BaseUrl(Text("https://maps.test/wms?"));
    EXPECT_EQ("https://maps.test/wms?SERVICE=WMS&VERSION=1.1.1&REQUEST=GetCapabilities",
              service->CapabilitiesUrl()->ToUTF8());
    service->set_Srs(OrvexSlippyMap::CoordinateSystem::FromDefinition(Text("EPSG:3857")));
    EXPECT_EQ("EPSG:3857", service->get_SrsName()->ToUTF8());
    // The north-east tile of zoom 1: the corner lies at longitude 0, and 256 * 78271.517, about
    // 20037508 metres, leads south to the equator and east to 180.
    const std::string tile = service->BuildTileUrl(1, 0, 1, 256.0f, 78271.517f)->ToUTF8();
    EXPECT_EQ(0u, tile.find("https://maps.test/wms?SERVICE=WMS")) << tile;
    query = QueryOf(tile);
    EXPECT_EQ("EPSG:3857", query["SRS"]);
    ASSERT_EQ(4, std::sscanf(query["BBOX"].c_str(), "%lf,%lf,%lf,%lf", &box[0], &box[1], &box[2], &box[3]));
    EXPECT_NEAR(0.0, box[0], 1e-4);
    EXPECT_NEAR(0.0, box[1], 1e-4);
    EXPECT_NEAR(180.0, box[2], 1e-4);

    // The setters' refusals.
    EXPECT_EQ(Kestro::ClassOf<Kestro::Exception*>(),
              Kestro::CatchExceptions([service] { service->set_BaseUrl(Text("")); })->GetClass());
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentNullException*>(),
              Kestro::CatchExceptions([service] { service->set_BaseUrl(nullptr); })->GetClass());
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(),
              Kestro::CatchExceptions([service] { service->set_BaseUrl(Text("file:///etc/passwd")); })->GetClass());
    // The three refused calls must have left the last accepted address in place.
    EXPECT_EQ("https://maps.test/wms?", service->get_BaseUrl()->ToUTF8());
}

// A thread helper on a game object, as the engine adds script components, and the loopback
// server's folder for the documents it serves.
class WMSServiceTest : public ::testing::Test
{
protected:
    // The helper must exist before a service reaches its parsing step, because Update takes the
    // dispatcher from ThreadHelper. The server's certificate is made trusted here since Serve
    // hands out secure addresses.
    void SetUp() override
    {
        m_Holder = NewTestGameObject("Helper");
        MonoBehaviour* script = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        script->SetScriptClass(Kestro::ClassOf<ThreadHelper*>());
        m_Holder->AddComponentInternal(*script);
        m_Helper = ThreadHelper::get_Instance();
        SetURLConnectionTrustedCertificates(LoopbackHTTPServer::Get().CertificatePath());
    }
    void TearDown() override
    {
        // OnDestroy is called while the component still exists, so before the hierarchy goes. The
        // static instance outlasts the fixture and is cleared so that no pointer to the destroyed
        // helper is left for the next test.
        m_Helper->OnDestroy();
        DestroyTestHierarchy(m_Holder);
        ThreadHelper::s_Instance = nullptr;
        SetURLConnectionTrustedCertificates("");
    }

    // The address of a document of the loopback server; the capabilities query joins its query.
    std::string Serve(const std::string& name, const std::string& content)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its address is used.
        std::ofstream(LoopbackHTTPServer::Get().RootFolder() + "/" + name, std::ios::binary) << content;
        // The last parameter is left open to absorb what CapabilitiesUrl appends: the address
        // continues as "&request=?SERVICE=WMS&VERSION=1.1.1...", and the name parameter stays
        // intact.
        return LoopbackHTTPServer::Get().SecureURL("/file?name=" + name + "&request=");
    }

    // Frames of the map's update and the helper's drain, until the service settles (bounded).
    bool RunFrames(WMSService* service)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do
        {
            service->Update();
            // Runs what the worker dispatched. Without it CompleteReading would not be called and
            // the request would stay held until the deadline.
            m_Helper->Update();
            // Settled means ready, or a picked-up change with no request left, which is how a
            // download error, a refusal and a failed check all end. A true result therefore does
            // not mean success; the tests check the ready flag themselves.
            if (service->m_ReadyForTiles || (!service->m_ServerChanged && service->m_CapabilitiesRequest == nullptr))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the script
    // classes are available to both.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", "OrvexSlippyMap.dll"};
    Orvex::GameObject* m_Holder = nullptr;
    ThreadHelper* m_Helper = nullptr;
};

TEST_F(WMSServiceTest, CapabilitiesReadOnAHelperThreadMakeTheServiceReady)
{
    WMSService* service = WMSService::New();
    std::int32_t refreshes = 0;
    std::int32_t* counter = &refreshes;
    service->m_OnReady = Kestro::DelegateRef<void()>::New([counter] { ++*counter; });
    service->set_LayerNames(Text("a,b")); // before capabilities: never refused at once
    service->set_BaseUrl(Text(Serve("caps.xml", kCapabilities)));
    // Asked for before the service is ready. BecomeReady runs m_OnReady only for a waiting
    // refresh, so the count below would otherwise stay 0.
    service->RequestRefresh();
    ASSERT_TRUE(RunFrames(service));
    ASSERT_TRUE(service->m_ReadyForTiles) << (service->m_LastError ? service->m_LastError->ToUTF8() : "");
    EXPECT_EQ(1, refreshes);
    EXPECT_FALSE(service->m_RefreshPending);
    EXPECT_FALSE(service->m_ParsingCapabilities);
    ASSERT_NE(nullptr, service->get_Capabilities());
    OrvexSlippyMap::Layer* top = service->get_Capabilities()->m_Capability->m_Layer;
    // Index 1 is layer "b", whose element has no queryable attribute; the reader is expected to
    // supply "0".
    EXPECT_EQ("0", top->m_Layer.GetAt(1)->m_Queryable->ToUTF8());

    // With capabilities present the setters check at once: a space after the comma is part of
    // the second name.
    Kestro::Exception* refused = Kestro::CatchExceptions([service] { service->set_LayerNames(Text("a, b")); });
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ("The WMS server has no layer named ' b'.", refused->GetMessageUTF8());
}

TEST_F(WMSServiceTest, AFailedCheckAfterReadingIsLoggedAndLeavesTheServiceNotReady)
{
    WMSService* service = WMSService::New();
    // Accepted for now, as there are no capabilities to compare with. The refusal comes from
    // CompleteReading, which stores and logs it instead of raising.
    service->set_LayerNames(Text("a, b"));
    service->set_BaseUrl(Text(Serve("caps.xml", kCapabilities)));
    {
        LogCapture capture;
        // The failed check writes an error to the log, which is expected here.
        capture.AllowAnyErrors();
        ASSERT_TRUE(RunFrames(service));
        EXPECT_FALSE(service->m_ReadyForTiles);
        EXPECT_FALSE(service->m_ParsingCapabilities);
        // The released request and the stored error are what let the corrected names below take
        // effect at once.
        EXPECT_EQ(nullptr, service->m_CapabilitiesRequest);
        ASSERT_NE(nullptr, service->m_LastError);
        EXPECT_EQ("The WMS server has no layer named ' b'.", service->m_LastError->ToUTF8());
        ASSERT_FALSE(capture.Entries().empty());
        EXPECT_NE(std::string::npos, capture.Entries().back().message.find("no layer named ' b'"));
    }
    // Corrected names make it ready without another request.
    service->set_LayerNames(Text("a,b"));
    // No frame has run since the correction, so the readiness can come only from set_LayerNames
    // checking the record already held.
    EXPECT_TRUE(service->m_ReadyForTiles);
}

TEST_F(WMSServiceTest, HostileCapabilitiesAreRefusedAndTheServiceStaysNotReady)
{
    // Each entity repeats the one before it many times, so the expanded title would grow by
    // multiplication at every level. The expected reason names the declarations, which shows that
    // the refusal does not depend on expanding them.
    const std::string bomb = R"(<?xml version="1.0"?>
<!DOCTYPE WMT_MS_Capabilities [
  <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
  <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
  <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
  <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
]>
<WMT_MS_Capabilities><Capability><Layer><Title>&d;&d;&d;&d;&d;&d;</Title></Layer></Capability></WMT_MS_Capabilities>)";
    const std::string huge = LoopbackHTTPServer::Get().RootFolder() + "/huge.xml";
    Serve("huge.xml", "<WMT_MS_Capabilities>");
    // Extends the short file to 104857600 bytes, well above the limit of 16777216, without writing
    // the content out.
    std::filesystem::resize_file(huge, 100u * 1024u * 1024u);
    struct Case
    {
        const char* name;
        std::string url;
        std::string reason;
    };
    // Building the table writes the small documents. The 100 MB case forms its address directly,
    // because another Serve call would overwrite the enlarged file. The cases take different ways
    // out: the size limit ends as a request error, the error report is found in Update before
    // parsing, and the entity and namespace refusals come back from the worker. The error report
    // also lacks its closing root tag, so a parser would have complained about something else.
    const Case cases[] = {
        {"entity expansion", Serve("bomb.xml", bomb),
         "The capabilities document declares entities in its document type; it is refused."},
        // The transfer stops at the announced length: the document is never held.
        {"100 MB", LoopbackHTTPServer::Get().SecureURL("/file?name=huge.xml&request="),
         "The response body is larger than the maximum of 16777216 bytes."},
        {"another namespace",
         Serve("ns.xml",
               "<WMT_MS_Capabilities xmlns=\"http://www.opengis.net/wms\"><Capability/></WMT_MS_Capabilities>"),
         "The capabilities document's root element is WMT_MS_Capabilities in the namespace "
         "'http://www.opengis.net/wms', not WMT_MS_Capabilities in the namespace ''."},
        {"an error report", Serve("error.xml", "<ServiceExceptionReport><ServiceException>no</ServiceException>"),
         "The server answered with an error report."},
    };
    for (const Case& test : cases)
    {
        // A capture for each case, so that an entry logged by an earlier one cannot satisfy the
        // check at the end.
        LogCapture capture;
        capture.AllowAnyErrors();
        WMSService* service = WMSService::New();
        service->set_BaseUrl(Text(test.url));
        ASSERT_TRUE(RunFrames(service)) << test.name;
        EXPECT_FALSE(service->m_ReadyForTiles) << test.name;
        EXPECT_EQ(nullptr, service->get_Capabilities()) << test.name;
        ASSERT_NE(nullptr, service->m_LastError) << test.name;
        // The whole text is compared, so a document refused for a different reason fails the test.
        EXPECT_EQ(test.reason, service->m_LastError->ToUTF8()) << test.name;
        EXPECT_FALSE(capture.Entries().empty()) << test.name;
    }
    // Just the enlarged file is removed; the small documents stay in the server's folder.
    std::filesystem::remove(huge);
}
} // namespace WMSServiceTests
