/*
 * Checks the addresses the service builds, the values it refuses, the redaction of logged
 * addresses and the whole metadata round trip. The address tests call the service directly and set
 * m_BaseUrl by hand, so they need no network. The fixture tests write a reply file, point the
 * proxy at a loopback server that delivers it and run frames by hand until the service settles.
 * Each frame updates the service and then the thread helper, as the result of the helper thread
 * comes back through its dispatcher.
 */
#include "Scripts/Map/Layers/QuadKeyService.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Scripts/Map/ServiceUrls.h"
#include "Scripts/Map/ThreadHelper.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace QuadKeyServiceTests
{
// A namespace-scope constant is initialised before the tests run, which registers the environment
// in time.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::QuadKeyService;
using OrvexSlippyMap::ThreadHelper;

Kestro::String* Text(const std::string& text)
{
    return Kestro::String::New(text);
}

// Null gets a visible text of its own, so a comparison tells it from the empty text and a failure
// message shows which one came.
std::string UTF8(Kestro::String* text)
{
    return text != nullptr ? text->ToUTF8() : "(null)";
}

TEST(QuadKeyServiceUrls, TileAndMetadataAddressesUseHttpsAndTheProxyAsConfigured)
{
    QuadKeyService* service = QuadKeyService::New();
    // Without a key no request is ever made.
    EXPECT_EQ(nullptr, service->MetadataUrl());
    // Host and imagery set keep their defaults, so the expected address shows those defaults
    // together with this key.
    service->set_ServiceKey(Text("s3cret"));
    EXPECT_EQ("https://imagery.invalid/metadata/aerial?output=xml&key=s3cret", UTF8(service->MetadataUrl()));

    EXPECT_EQ(nullptr, service->BuildTileUrl(3, 5, 3));
    // Setting the template directly stands in for a finished metadata reading.
    service->m_BaseUrl = Text("https://{subdomain}.tiles.test/a{quadkey}.jpeg?g=1");
    // x = 3 is 011 and y = 5 is 101, which pair up from the highest bit as 2, 1 and 3.
    EXPECT_EQ("https://t0.tiles.test/a213.jpeg?g=1", UTF8(service->BuildTileUrl(3, 5, 3)));
    // Zoom 0 has a single tile and no quadkey digits, so the placeholder vanishes.
    EXPECT_EQ("https://t0.tiles.test/a.jpeg?g=1", UTF8(service->BuildTileUrl(0, 0, 0)));

    // A proxy gets the scheme and slash it lacks, and is used unchanged when it has them.
    for (const char* proxy : {"proxy.test/route", "https://proxy.test/route/"})
    {
        service->set_ProxyUrl(Text(proxy));
        // Tile (0, 0) at zoom 1 has the quadkey "0". The tile address is escaped as a whole, with
        // lower-case hex digits, while the proxy's own '&' and '=' stay plain.
        EXPECT_EQ("https://proxy.test/route/tile?key=s3cret&url=https%3a%2f%2ft0.tiles.test%2fa0.jpeg%3fg%3d1",
                  UTF8(service->BuildTileUrl(0, 0, 1)))
            << proxy;
        // A position of 0 means the address starts with this text; what follows is left open.
        EXPECT_EQ(0u, UTF8(service->MetadataUrl()).find("https://proxy.test/route/metadata?url=https%3a%2f%2f"));
    }

    // Where the key would travel in clear, or the host hides a scheme or user, it is refused.
    struct Refusal
    {
        const char* name;
        std::function<void()> set;
    };
    const Refusal refusals[] = {
        {"plain http proxy", [service] { service->set_ProxyUrl(Text("http://proxy.test/")); }},
        {"host with a scheme", [service] { service->set_ServiceHost(Text("http://imagery.test")); }},
        {"host with a user", [service] { service->set_ServiceHost(Text("me:pw@imagery.test")); }},
        {"empty key", [service] { service->set_ServiceKey(Text("")); }},
        {"empty imagery set", [service] { service->set_ImagerySet(Text("")); }},
    };
    for (const Refusal& refusal : refusals)
    {
        // CatchExceptions gives null when nothing was raised, so the assertion below fails for a
        // value that was wrongly accepted.
        Kestro::Exception* raised = Kestro::CatchExceptions(refusal.set);
        ASSERT_NE(nullptr, raised) << refusal.name;
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>())) << refusal.name;
    }
    // The proxy from the last loop pass and the first key are still there: a refused value does
    // not overwrite the stored one.
    EXPECT_EQ("https://proxy.test/route/", UTF8(service->get_ProxyUrl()));
    EXPECT_EQ("s3cret", UTF8(service->get_ServiceKey()));
}

TEST(QuadKeyServiceUrls, SecretsNeverReachALoggedAddress)
{
    struct Case
    {
        const char* url;
        const char* redacted;
    };
    // The cases cover parameter names in other letter case, a fragment that must survive, user
    // information before the host, a key inside an escaped nested address, and texts that have to
    // come back unchanged.
    const Case cases[] = {
        {"https://imagery.test/m/aerial?output=xml&key=s3cret",
         "https://imagery.test/m/aerial?output=xml&key=REDACTED"},
        {"https://p.test/tile?KEY=a&url=x&Token=b#frag", "https://p.test/tile?KEY=REDACTED&url=x&Token=REDACTED#frag"},
        {"https://user:pw@host.test/path?a=1", "https://REDACTED@host.test/path?a=1"},
        {"https://host.test/plain", "https://host.test/plain"},
        {"https://p.test/m?u=https%3a%2f%2fi.test%2fm%3fo%3dxml%26key%3ds3cret%26z%3d1",
         "https://p.test/m?u=https%3a%2f%2fi.test%2fm%3fo%3dxml%26key%3dREDACTED%26z%3d1"},
        {"not an address", "not an address"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.redacted, OrvexSlippyMap::RedactUrl(test.url)) << test.url;

    // The key comes from the deployment's configuration.
    setenv(QuadKeyService::kServiceKeyVariable, "from-deployment", 1);
    EXPECT_EQ("from-deployment", UTF8(QuadKeyService::ServiceKeyFromConfiguration()));
    // The variable belongs to the whole process, so it is removed again; that also sets up the
    // check of the unset case.
    unsetenv(QuadKeyService::kServiceKeyVariable);
    EXPECT_EQ("", UTF8(QuadKeyService::ServiceKeyFromConfiguration()));
}

// Gives each test a live ThreadHelper on a game object and a loopback https server, so that Update
// can run its full path with real threads and a real download.
class QuadKeyServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Holder = NewTestGameObject("Helper");
        MonoBehaviour* script = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        script->SetScriptClass(Kestro::ClassOf<ThreadHelper*>());
        m_Holder->AddComponentInternal(*script);
        m_Helper = ThreadHelper::get_Instance();
        // The service insists on https, so the client has to accept the loopback server's own
        // certificate.
        SetURLConnectionTrustedCertificates(LoopbackHTTPServer::Get().CertificatePath());
    }
    // The static instance is cleared by hand because its object has just been destroyed; the next
    // test would otherwise start with a dangling pointer. The certificate setting is process-wide
    // and is reset as well.
    void TearDown() override
    {
        m_Helper->OnDestroy();
        DestroyTestHierarchy(m_Holder);
        ThreadHelper::s_Instance = nullptr;
        SetURLConnectionTrustedCertificates("");
    }

    // A service whose metadata request reaches the loopback server's document: the proxy is the
    // server's file route.
    QuadKeyService* ServiceFor(const std::string& name, const std::string& reply)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before any request can ask for it.
        std::ofstream(LoopbackHTTPServer::Get().RootFolder() + "/" + name, std::ios::binary) << reply;
        QuadKeyService* service = QuadKeyService::New();
        service->m_MetadataNamespace = Text("urn:test:imagery");
        // The service appends "/metadata?url=..." to the proxy address. Ending it with "route="
        // makes that text the value of a parameter, while "name" still selects the file.
        service->set_ProxyUrl(Text(LoopbackHTTPServer::Get().SecureURL("/file?name=" + name + "&route=")));
        // This also raises m_KeyChanged, which makes the first Update start the request.
        service->set_ServiceKey(Text("s3cret"));
        return service;
    }

    // Returns true once the service has settled, whether or not it succeeded, and false after 60
    // seconds. Callers therefore check m_ReadyForTiles themselves.
    bool RunFrames(QuadKeyService* service)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do
        {
            service->Update();
            m_Helper->Update();
            // The second condition catches a request that was dropped after an error. It cannot
            // hold too early, since the first Update lowers m_KeyChanged and creates the request
            // in the same call.
            if (service->m_ReadyForTiles || (!service->m_KeyChanged && service->m_MetadataRequest == nullptr))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so the managed
    // classes exist for as long as the fixture uses them.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", "OrvexSlippyMap.dll"};
    Orvex::GameObject* m_Holder = nullptr;
    ThreadHelper* m_Helper = nullptr;
};

TEST_F(QuadKeyServiceTest, TheTemplateIsReadOnAHelperThreadAndPublishedOnTheMainThread)
{
    // The reply names plain http and carries all three placeholders, so one reading shows both the
    // change of scheme and which placeholders are left for later.
    QuadKeyService* service = ServiceFor("meta.xml", R"(<Response xmlns="urn:test:imagery">
  <ResourceSets><ResourceSet><Resources><ImageryMetadata>
    <ImageUrl>http://{subdomain}.tiles.test/a{quadkey}.jpeg?c={culture}</ImageUrl>
  </ImageryMetadata></Resources></ResourceSet></ResourceSets></Response>)");
    ASSERT_TRUE(RunFrames(service));
    ASSERT_TRUE(service->m_ReadyForTiles);
    EXPECT_FALSE(service->m_ParsingMetadata);
    // The culture is filled in, and the tiles come over https.
    EXPECT_EQ("https://{subdomain}.tiles.test/a{quadkey}.jpeg?c=en-US", UTF8(service->m_BaseUrl));
}

TEST_F(QuadKeyServiceTest, AReplyWithoutImageryIsLoggedAndTheServiceGoesOnWithoutATemplate)
{
    // The namespace is the expected one and the document is well formed, so the refusal comes from
    // the empty list in TemplateOf, not from the parser.
    QuadKeyService* service =
        ServiceFor("empty.xml", R"(<Response xmlns="urn:test:imagery"><ResourceSets/></Response>)");
    LogCapture capture;
    // The service is meant to log an error here, which the capture has to tolerate.
    capture.AllowAnyErrors();
    ASSERT_TRUE(RunFrames(service));
    // A refused reply still counts as completed, unlike a failed download, which leaves the
    // service not ready.
    EXPECT_TRUE(service->m_ReadyForTiles);
    EXPECT_EQ(nullptr, service->m_BaseUrl);
    EXPECT_EQ(nullptr, service->BuildTileUrl(0, 0, 1));
    ASSERT_FALSE(capture.Entries().empty());
    const std::string logged = capture.Entries().back().message;
    // The text was raised on the helper thread, so finding it here shows that the message made its
    // way through CompleteReading to the log.
    EXPECT_NE(std::string::npos, logged.find("lists no imagery")) << logged;
    // The key never reaches the log.
    EXPECT_EQ(std::string::npos, logged.find("s3cret")) << logged;
}
} // namespace QuadKeyServiceTests
