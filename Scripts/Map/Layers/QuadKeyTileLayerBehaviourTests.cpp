/*
 * Runs the quadkey layer end to end against a loopback https server that plays both the imagery
 * service and the tile host. The fixture writes a picture and a metadata document into the
 * server's folder, and the tests point a layer's service host at that document. One test checks
 * that a layer without a key stays idle, the other that a configured key leads to textured tiles
 * whose addresses carry the right quadkeys.
 */
#include "Scripts/Map/Layers/QuadKeyTileLayerBehaviour.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Scripts/Map/Layers/QuadKeyTileMath.h"
#include "Scripts/Map/Testing/MapLayerTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace QuadKeyTileLayerBehaviourTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::QuadKeyTileLayerBehaviour;

// The imagery service is the loopback https server's file route: the metadata names a template
// whose tiles are one picture of the tile server's tree, addressed by quadkey.
class QuadKeyLayers : public MapLayerTest
{
protected:
    void SetUp() override
    {
        MapLayerTest::SetUp();
        // A key left in the environment of the machine would reach each new layer and spoil the
        // test that runs without one.
        unsetenv(OrvexSlippyMap::QuadKeyService::kServiceKeyVariable);
        SetURLConnectionTrustedCertificates(LoopbackHTTPServer::Get().CertificatePath());
        const std::string root = LoopbackHTTPServer::Get().RootFolder();
        const std::vector<unsigned char> picture = TileServer::Get().TileBytes(1, 1, 1);
        std::ofstream(root + "/quad.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
        // The ampersands are written as XML entities because this address becomes element text;
        // the parser turns them back, so the template read by the layer has plain ones.
        const std::string imageUrl = LoopbackHTTPServer::Get().SecureURL("/file?name=quad.png&amp;q={quadkey}") +
                                     "&amp;s={subdomain}&amp;c={culture}";
        std::ofstream(root + "/imagery.xml")
            << "<Response xmlns=\"" << OrvexSlippyMap::QuadKeyService::kDefaultNamespace
            << "\"><ResourceSets><ResourceSet><Resources><ImageryMetadata><ImageUrl>" << imageUrl
            << "</ImageUrl></ImageryMetadata></Resources></ResourceSet>"
               "</ResourceSets></Response>";
    }
    void TearDown() override
    {
        SetURLConnectionTrustedCertificates("");
        MapLayerTest::TearDown();
    }

    // The metadata request of a host "127.0.0.1:port/file?name=imagery.xml&set=" lands on the file.
    static Kestro::String* ServiceHost()
    {
        // The scheme is cut off, since the layer takes a host. The open "set=" parameter at the
        // end takes up whatever the service appends, so the file name before it stays intact.
        const std::string url = LoopbackHTTPServer::Get().SecureURL("/file?name=imagery.xml&set=");
        return Kestro::String::New(url.substr(url.find("://") + 3));
    }
};

TEST_F(QuadKeyLayers, WithoutAKeyTheLayerNeverAsksForMetadataNorDrawsTiles)
{
    MapBehaviour* map = MapAt(3.0F, 10.0, 10.0);
    auto* layer = map->CreateLayer<QuadKeyTileLayerBehaviour>(Kestro::String::New("Aerial"));
    layer->set_ServiceHost(ServiceHost());
    RunFrames(5);
    EXPECT_EQ(nullptr, layer->m_Service->m_MetadataRequest);
    EXPECT_FALSE(layer->m_ReadyForTiles);
    EXPECT_EQ(0, layer->get_LiveTileCount());
    // The refresh asked for at creation is still waiting, not dropped, so it can run once a key is
    // set.
    EXPECT_TRUE(layer->m_RefreshPending);
}

TEST_F(QuadKeyLayers, TheTemplateReadFromTheMetadataAddressesEachTileByItsQuadKey)
{
    // The key comes from the deployment's configuration.
    setenv(OrvexSlippyMap::QuadKeyService::kServiceKeyVariable, "k3y", 1);
    MapBehaviour* map = MapAt(3.0F, 10.0, 10.0);
    ViewTiles(map, 2.0F);
    auto* layer = map->CreateLayer<QuadKeyTileLayerBehaviour>(Kestro::String::New("Aerial"));
    // The key is read in the layer's constructor, so the variable can go as soon as the layer
    // exists.
    unsetenv(OrvexSlippyMap::QuadKeyService::kServiceKeyVariable);
    EXPECT_EQ("k3y", layer->get_ServiceKey()->ToUTF8());
    layer->set_ServiceHost(ServiceHost());
    // Metadata and tiles arrive over several frames, so the test polls until the tiles have their
    // textures.
    ASSERT_TRUE(RunFramesUntil([layer] { return AllTextured(layer); }));
    ASSERT_NE(nullptr, layer->get_BaseUrl());
    EXPECT_NE(std::string::npos, layer->get_BaseUrl()->ToUTF8().find("&c=en-US")) << layer->get_BaseUrl()->ToUTF8();

    OrvexSlippyMap::TileDownloaderBehaviour* downloader = OrvexSlippyMap::TileDownloaderBehaviour::get_Instance();
    // Stored tiles are looked up below, so writes still under way have to finish first.
    downloader->FlushWrites();
    for (std::int32_t i = 0; i < layer->m_LiveKeys.Count(); ++i)
    {
        const std::string key = layer->m_LiveKeys.GetAt(i)->ToUTF8();
        std::int32_t z = 0, x = 0, y = 0;
        ParseKey(key, z, x, y);
        // Whatever the quadkey, the server answers with the one picture taken from tile 1/1/1, so
        // that is the picture expected for each key.
        ExpectServerTile(layer->m_LiveTiles.GetAt(i), 1, 1, 1, key);
        Kestro::String* url = layer->BuildTileUrl(x, y, z);
        const std::string quadKey = OrvexSlippyMap::QuadKeyTileMath::TileXYToQuadKeyText(x, y, z);
        EXPECT_NE(std::string::npos, url->ToUTF8().find("&q=" + quadKey + "&s=t0&")) << url->ToUTF8();
        EXPECT_NE(nullptr, downloader->FindStored(url)) << key;
    }
    // The key belongs to the metadata request; tile addresses must not repeat it.
    EXPECT_EQ(std::string::npos, layer->BuildTileUrl(3, 5, 3)->ToUTF8().find("k3y"));
    EXPECT_NE(std::string::npos, layer->BuildTileUrl(3, 5, 3)->ToUTF8().find("&q=213&"));
}
} // namespace QuadKeyTileLayerBehaviourTests
