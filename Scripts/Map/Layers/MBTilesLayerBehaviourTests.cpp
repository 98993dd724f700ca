/*
 * Runs the MBTiles layer on a real map with database files built for each test. The fixture takes
 * pictures from the tile server, stores them under south-origin rows and returns the file's path.
 * One test compares the shown tiles with the server's pictures and checks the grid's edges; the
 * other checks that a damaged tile or a missing file is reported without stopping the map. A
 * refresh is asked for by marking the map dirty and then running a few frames.
 */
#include "Scripts/Map/Layers/MBTilesLayerBehaviour.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Layers/SqliteDatabase.h"
#include "Scripts/Map/Testing/MapLayerTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace MBTilesLayerBehaviourTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::MBTilesLayerBehaviour;

// Used for SQL literals and for shell arguments alike; the text is not escaped, so it must contain
// no single quote.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A tile file made with the sqlite3 command-line tool: the tiles of zoom 3 around the north-west
// corner of the tile server's tree (columns 0, 1 and 7, rows 0 to 2 from the north), each picture
// stored under its south-origin row, and the given statements after.
class MBTilesLayers : public MapLayerTest
{
protected:
    std::string MakeFile(const std::string& name, const std::string& extra = "")
    {
        // The metadata promises zooms 3 to 5 although only zoom 3 gets tiles, so the limits a test
        // reads back must come from the metadata.
        std::string sql = "CREATE TABLE metadata (name TEXT, value TEXT);"
                          "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                          "tile_data BLOB);"
                          "INSERT INTO metadata VALUES ('name', 'offline'), ('version', '1.1'), "
                          "('bounds', '-180,-85,180,85'), ('center', '0,0,3'), ('minzoom', '3'), ('maxzoom', '5');";
        for (int x : {0, 1, 7})
            for (int northRow = 0; northRow < 3; ++northRow)
            {
                const std::string picture = m_Folder.Path("tile_" + std::to_string(x) + std::to_string(northRow));
                const std::vector<unsigned char> bytes = TileServer::Get().TileBytes(3, x, northRow);
                // The temporary stream is closed at the end of the statement, so the picture is
                // complete on disk before sqlite3 reads it.
                std::ofstream(picture, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                // Zoom 3 has 8 rows, so northern row 0 is stored as row 7. The readfile function
                // belongs to the sqlite3 command-line tool, not to the SQL language.
                sql += "INSERT INTO tiles VALUES (3, " + std::to_string(x) + ", " + std::to_string(7 - northRow) +
                       ", readfile(" + Quoted(picture) + "));";
            }
        // Added last, so that the extra statements can change the rows inserted above.
        sql += extra;
        const std::string path = m_Folder.Path(name);
        std::ofstream(path + ".sql") << sql;
        const std::string command = "sqlite3 " + Quoted(path) + " < " + Quoted(path + ".sql");
        // An EXPECT, because gtest's fatal assertions cannot be used in a function that returns a
        // value.
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return path;
    }
};

TEST_F(MBTilesLayers, TheFilesTilesAreShownUnderTheirSouthOriginRows)
{
    // At zoom 3 this centre falls in column 0 (8 * 10 / 360 is about 0.2) and northern row 0
    // (about 0.6), so the view touches both the date line and the northern edge.
    MapBehaviour* map = MapAt(3.0F, -170.0, 82.0);
    ViewTiles(map, 3.0F);
    auto* layer = map->CreateLayer<MBTilesLayerBehaviour>(Kestro::String::New("Offline"));
    layer->set_FilePath(Kestro::String::New(MakeFile("world.mbtiles")));
    EXPECT_TRUE(layer->m_ReadyForTiles);
    EXPECT_EQ(3.0F, layer->get_MinZoom());
    EXPECT_EQ(5.0F, layer->get_MaxZoom());
    EXPECT_EQ(180.0F, layer->get_Bounds().get_width()); // the east edge, as the file gives it
    EXPECT_EQ("offline", layer->get_TilesetName()->ToUTF8());

    map->set_IsDirty(true);
    RunFrames(3);
    ASSERT_GE(layer->get_LiveTileCount(), 6);
    for (std::int32_t i = 0; i < layer->m_LiveKeys.Count(); ++i)
    {
        const std::string key = layer->m_LiveKeys.GetAt(i)->ToUTF8();
        std::int32_t z = 0, x = 0, row = 0;
        // Keys read zoom_column_row, with the row counted from the south as in the file.
        ParseKey(key, z, x, row);
        const std::int32_t northRow = 7 - row;
        // The fill may reach tiles the file does not hold; those must be live but without a
        // texture.
        if ((x == 0 || x == 1 || x == 7) && northRow <= 2)
            ExpectServerTile(layer->m_LiveTiles.GetAt(i), 3, x, northRow, key);
        else
            EXPECT_EQ(nullptr, layer->m_LiveTiles.GetAt(i)->get_Texture()) << key;
    }
    // The top row of the map is the file's row 7; the fill wraps west to column 7 and never
    // leaves the map northward.
    OrvexSlippyMap::TileBehaviour* top = layer->FindLiveTile(Kestro::String::New("3_0_7"));
    OrvexSlippyMap::TileBehaviour* below = layer->FindLiveTile(Kestro::String::New("3_0_6"));
    ASSERT_NE(nullptr, top);
    ASSERT_NE(nullptr, below);
    // Larger z is further north, so row 7 must lie one tile size above row 6. Unflipped rows would
    // turn the sign of the difference.
    EXPECT_NEAR(map->get_TileSize(), top->get_transform()->get_position().z - below->get_transform()->get_position().z,
                map->get_TileSize() * 1e-3F);
    EXPECT_NE(nullptr, layer->FindLiveTile(Kestro::String::New("3_7_7")));
    // The rows at zoom 3 run from 0 to 7, so row 8 would lie beyond the northern edge.
    EXPECT_EQ(nullptr, layer->FindLiveTile(Kestro::String::New("3_0_8")));

    // An empty path closes the file and is refused.
    Kestro::Exception* refused = Kestro::CatchExceptions([layer] { layer->set_FilePath(Kestro::String::New("")); });
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(), refused->GetClass());
    EXPECT_FALSE(layer->m_ReadyForTiles);
    // The source must have let go of its database as well, not just the layer's flag have changed.
    EXPECT_EQ(nullptr, layer->m_Source->m_Database);
}

TEST_F(MBTilesLayers, ADamagedTileOrFileIsLoggedNamingTheFileAndTheMapGoesOn)
{
    LogCapture capture;
    // The damaged tile is meant to log an error.
    capture.AllowAnyErrors();
    MapBehaviour* map = MapAt(3.0F, -170.0, 82.0);
    ViewTiles(map, 3.0F);
    auto* layer = map->CreateLayer<MBTilesLayerBehaviour>(Kestro::String::New("Offline"));
    // Replaces one stored picture with HTML text, which is neither PNG nor JPEG. Row 7 of column 1
    // is next to the centre tile, so the fill is sure to meet it.
    const std::string path =
        MakeFile("damaged.mbtiles", "UPDATE tiles SET tile_data = CAST('<html>gone</html>' AS BLOB) "
                                    "WHERE tile_column = 1 AND tile_row = 7;");
    layer->set_FilePath(Kestro::String::New(path));
    map->set_IsDirty(true);
    RunFrames(3);
    // The damaged tile stays without texture, logged once; the fill went on past it.
    ASSERT_NE(nullptr, layer->FindLiveTile(Kestro::String::New("3_1_7")));
    EXPECT_EQ(nullptr, layer->FindLiveTile(Kestro::String::New("3_1_7"))->get_Texture());
    // The neighbours to the west, to the south and across the date line have intact pictures.
    for (const char* shown : {"3_0_7", "3_1_6", "3_7_7"})
    {
        ASSERT_NE(nullptr, layer->FindLiveTile(Kestro::String::New(shown))) << shown;
        EXPECT_NE(nullptr, layer->FindLiveTile(Kestro::String::New(shown))->get_Texture()) << shown;
    }
    int logged = 0;
    for (const auto& entry : capture.Entries())
        logged += entry.message.find("The tile 3/1/7 of the MBTiles file " + path) != std::string::npos ? 1 : 0;
    // Exactly one entry after three frames: the failed tile is not requested again in each frame.
    // The message gives the tile as zoom/column/row with the file's own row.
    EXPECT_EQ(1, logged);

    // A file that cannot be read is refused naming it; the layer is closed and draws nothing.
    const std::string missing = m_Folder.Path("missing.mbtiles");
    Kestro::Exception* refused = Kestro::CatchExceptions([&] { layer->set_FilePath(Kestro::String::New(missing)); });
    ASSERT_NE(nullptr, refused);
    // Compares the exact class, so a general argument error would not pass.
    EXPECT_EQ(Kestro::ClassOf<OrvexSlippyMap::SqliteError*>(), refused->GetClass());
    EXPECT_NE(std::string::npos, refused->GetMessageUTF8().find(missing));
    EXPECT_FALSE(layer->m_ReadyForTiles);
    map->set_IsDirty(true);
    RunFrames(3);
    // The refresh is still waiting after three frames, because the closed layer is not ready for
    // tiles.
    EXPECT_TRUE(layer->m_RefreshPending);
}
} // namespace MBTilesLayerBehaviourTests
