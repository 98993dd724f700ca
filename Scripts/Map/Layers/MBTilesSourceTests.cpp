/*
 * Builds real tile files with the sqlite3 command-line tool and runs MBTilesSource against them,
 * checking metadata, tile lookup, error texts and what is left behind after a failure. The fixture
 * writes image files into a temporary folder, Make assembles a database around them and RunSql
 * hands the script to the tool, so sqlite3 must be on the path. Texture leaks are found by
 * comparing LiveTextures before and after a call, which depends on DestroyingServices deleting at
 * once. The last test needs none of this and feeds byte arrays straight to ReadImageSize.
 */
#include "Scripts/Map/Layers/MBTilesSource.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Scripts/Map/Layers/SqliteDatabase.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/ProcessMemory.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace MBTilesSourceTests
{
// Initialised at namespace scope, so the environment is registered before the tests run.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MBTilesSource;

Kestro::String* Text(const std::string& text)
{
    return Kestro::String::New(text);
}

// Serves both SQL literals and shell words. Nothing is escaped, so the text must not contain a
// single quote.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The hexadecimal text of a PNG's signature and header chunk claiming the size, with no image data.
std::string PNGHeaderHex(std::uint32_t width, std::uint32_t height)
{
    // The text has 58 digits and a terminator, well inside the buffer. They stand for 29 bytes:
    // signature (8), chunk length and type (8) and the 13 header bytes, with no checksum.
    // ReadImageSize needs the first 24.
    char hex[96];
    std::snprintf(hex, sizeof(hex), "89504E470D0A1A0A0000000D49484452%08X%08X0806000000", width, height);
    return hex;
}

// The process's peak resident memory in kilobytes since the last ResetPeakResident.
long PeakResidentKB()
{
    return long(testsupport::ProcessStatusBytes("VmHWM") / 1024);
}

using testsupport::ResetPeakResident;

// Destroys what scripts destroy at once, as the player's scene services do.
class DestroyingServices : public IPlayerSceneServices
{
public:
    // Registers itself for its own lifetime, so the fixture gets it by holding a member.
    DestroyingServices() { SetIPlayerSceneServices(this); }
    ~DestroyingServices() { SetIPlayerSceneServices(nullptr); }
    // The one override with an effect. Without the deletion here a destroyed texture would still
    // be counted by LiveTextures.
    void DestroyObjectChecked(Object* object) override { DestroySingleObject(object); }
    void DestroyObjectsBatched(const SInt32*, size_t) override {}
    void UnloadSceneObjects() override {}
    void SceneLoadHousekeeping() override {}
    void BroadcastMessageToAllGameObjects(const MessageDescriptor&, int) override {}
    void DidLoadScene() override {}
};

// Counts all live textures, whoever made them, so tests compare with an earlier count and not with
// zero.
size_t LiveTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    FindObjectsOfType(ClassID(Texture2D), textures);
    return textures.size();
}

// Tile files made with the sqlite3 command-line tool, as a tile file's maker would.
class MBTilesSourceTest : public TextureTest
{
protected:
    MBTilesSourceTest()
    {
        // A 256 x 256 image with a red top-left pixel, and one whose body is cut off after its header.
        std::vector<UInt8> pixels(256 * 256 * 4, 200);
        dynamic_array<UInt8> png(kMemTempAlloc);
        EXPECT_TRUE(WritePNGToMemory(pixels.data(), 256, 256, 256 * 4, kTexFormatRGBA32, png));
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when sqlite3 reads it.
        std::ofstream(m_Folder.Path("tile.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // 40 bytes keep the signature (8) and the whole header chunk (25) and cut into the next
        // chunk. The size check therefore passes with 256 x 256, and the decoder has to find the
        // damage.
        std::ofstream(m_Folder.Path("cut.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 40);
        std::ofstream(m_Folder.Path("text.bin"), std::ios::binary) << "<html>not an image</html>";
    }

    // Returns the path of a file with one good tile at zoom 1, column 0, row 1. The metadata has
    // no description or attribution entry.
    std::string Make(const std::string& name, const std::string& version, const std::string& extra = "")
    {
        const std::string path = m_Folder.Path(name);
        std::string sql = "CREATE TABLE metadata (name TEXT, value TEXT);"
                          "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                          "tile_data BLOB);"
                          "INSERT INTO metadata VALUES ('name', 'fixture'), ('bounds', '-180.0,-85.0511,180,85.0511'),"
                          "('center', '10.5,20.25,1'), ('minzoom', '0'), ('maxzoom', '3'), ('format', 'png');";
        // An empty version leaves the entry out altogether, which is how the missing-version case
        // is made.
        if (!version.empty())
            sql += "INSERT INTO metadata VALUES ('version', " + Quoted(version) + ");";
        sql += "INSERT INTO tiles VALUES (1, 0, 1, readfile(" + Quoted(m_Folder.Path("tile.png")) + "));";
        // Runs last, so a test can change the rows inserted above as well as add new ones.
        sql += extra;
        RunSql(path, sql);
        return path;
    }

    static void RunSql(const std::string& path, const std::string& sql)
    {
        // The script goes through a file and standard input, so its quotes and line length do not
        // meet the shell.
        const std::string script = path + ".sql";
        std::ofstream(script) << sql;
        const std::string command = "sqlite3 " + Quoted(path) + " < " + Quoted(script);
        // A fatal assertion needs a function returning void and leaves just this function; the
        // caller goes on after a failure.
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }

    // Members are destroyed in reverse order, so the runtime made here outlives the destroying
    // services and the folder.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    DestroyingServices m_Destruction;
    TestTemporaryFolder m_Folder;
};

// Follows one good file from opening to closing: metadata, a tile that exists, one that does not,
// the neighbour steps and a refused empty path.
TEST_F(MBTilesSourceTest, AFileOpensWithItsMetadataAndAnswersTilesByTheirSouthOriginRow)
{
    MBTilesSource* source = MBTilesSource::New();
    source->set_FilePath(Text(Make("good.mbtiles", "1.1")));
    ASSERT_TRUE(source->m_ReadyForTiles);
    // The bounds entry's numbers in file order: west, south, east, north.
    EXPECT_FLOAT_EQ(-180.0f, source->m_Bounds.m_XMin);
    EXPECT_FLOAT_EQ(-85.0511f, source->m_Bounds.m_YMin);
    EXPECT_FLOAT_EQ(180.0f, source->m_Bounds.m_Width);
    EXPECT_FLOAT_EQ(85.0511f, source->m_Bounds.m_Height);
    EXPECT_FLOAT_EQ(20.25f, source->m_Centre.y);
    EXPECT_EQ(0.0f, source->m_MinZoom);
    EXPECT_EQ(3.0f, source->m_MaxZoom);
    EXPECT_TRUE(source->m_TilesetName->Equals("fixture"));
    EXPECT_TRUE(source->m_TilesetText3->Equals("png"));
    // No description row was inserted, so the optional text is null and opening still succeeds.
    EXPECT_EQ(nullptr, source->m_TilesetText1);

    // At zoom 1 the north-west tile, row 0 from the north, is row 1 from the south.
    EXPECT_EQ(1, MBTilesSource::FlipRow(0, 2));
    // Flipping is its own inverse: with two rows, 0 becomes 2 - 0 - 1 = 1 and 1 becomes 0.
    EXPECT_EQ(0, MBTilesSource::FlipRow(1, 2));
    const size_t before = LiveTextures();
    OrvexEngine::Texture2D* image = source->LoadTileTexture(0, MBTilesSource::FlipRow(0, 2), 1, 256);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(256, image->get_width());
    EXPECT_EQ(before + 1, LiveTextures());
    // Destroyed by the test because the returned texture belongs to the caller; the count below
    // would otherwise stay one higher.
    OrvexEngine::Object::DestroyImmediate(image);
    // No such tile: no texture at all.
    EXPECT_EQ(nullptr, source->LoadTileTexture(0, 0, 1, 256));
    EXPECT_EQ(before, LiveTextures());

    // Rows grow northward: +z goes up a row, -z down, and neither leaves the map.
    std::int32_t nX = -1, nY = -1;
    float nOffsetX = 0, nOffsetZ = 0;
    // Side 0 from row 0 of 2: the row becomes 1 and the z offset 5 + 10 = 15.
    EXPECT_TRUE(MBTilesSource::GetNeighbour(0, 0, 5.0f, 5.0f, 2, 2, 0, 10.0f, nX, nY, nOffsetX, nOffsetZ));
    EXPECT_EQ(1, nY);
    EXPECT_EQ(15.0f, nOffsetZ);
    // Row 1 is the last of two, so north is refused; below, row 0 refuses south.
    EXPECT_FALSE(MBTilesSource::GetNeighbour(0, 1, 5.0f, 5.0f, 2, 2, 0, 10.0f, nX, nY, nOffsetX, nOffsetZ));
    EXPECT_FALSE(MBTilesSource::GetNeighbour(0, 0, 5.0f, 5.0f, 2, 2, 1, 10.0f, nX, nY, nOffsetX, nOffsetZ));
    // The row limits play no part in a step along x: from column 0 the answer is true with column
    // -1.
    EXPECT_TRUE(MBTilesSource::GetNeighbour(0, 0, 5.0f, 5.0f, 2, 2, 3, 10.0f, nX, nY, nOffsetX, nOffsetZ));
    EXPECT_EQ(-1, nX);

    // An empty path closes the database and is refused; the path stays stored.
    Kestro::Exception* refused = Kestro::CatchExceptions([source] { source->set_FilePath(Text("")); });
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(), refused->GetClass());
    EXPECT_FALSE(source->m_ReadyForTiles);
    EXPECT_EQ(nullptr, source->m_Database);
    // The setter stores the path before judging it, so the empty text is what remains.
    EXPECT_TRUE(source->get_FilePath()->Equals(""));
}

// Runs each bad file through both ways of opening: the setter, which must raise the right class
// and message, and OpenOrLog, which must log and answer false.
TEST_F(MBTilesSourceTest, FilesThatCannotBeReadAreRefusedNamingTheFile)
{
    const std::string good = Make("good.mbtiles", "1.1");
    const std::string truncated = m_Folder.Path("truncated.mbtiles");
    {
        std::ifstream in(good, std::ios::binary);
        // The first 1000 bytes hold SQLite's 100-byte file header but not all the pages it
        // describes, so the file looks like a database and fails when it is read.
        std::string head(1000, '\0');
        in.read(head.data(), 1000);
        std::ofstream(truncated, std::ios::binary) << head;
    }
    const std::string otherSchema = m_Folder.Path("other.mbtiles");
    RunSql(otherSchema, "CREATE TABLE places (name TEXT);");
    const std::string missing = m_Folder.Path("missing.mbtiles");

    // The message is a beginning, not the whole text, because some cases end in wording that comes
    // from SQLite.
    struct Case
    {
        const char* name;
        std::string path;
        Kestro::Class* error;
        std::string message;
    };
    // The files are made while this table is built. The bounds and centre cases replace an entry
    // of an otherwise good file, so they fail after the version has been accepted.
    const Case cases[] = {
        {"another version", Make("v2.mbtiles", "2.0"), Kestro::ClassOf<Kestro::Exception*>(),
         "The MBTiles file " + m_Folder.Path("v2.mbtiles") + " has the unsupported version 2.0."},
        {"no version", Make("none.mbtiles", ""), Kestro::ClassOf<Kestro::Exception*>(),
         "The MBTiles file " + m_Folder.Path("none.mbtiles") + " has no version entry."},
        {"bad bounds", Make("bounds.mbtiles", "1.1", "UPDATE metadata SET value = '1,2,x,4' WHERE name = 'bounds';"),
         Kestro::ClassOf<Kestro::FormatException*>(),
         "The bounds entry of the MBTiles file " + m_Folder.Path("bounds.mbtiles") +
             " holds 'x', which is not a number."},
        {"short centre", Make("centre.mbtiles", "1.1", "UPDATE metadata SET value = '1,2' WHERE name = 'center';"),
         Kestro::ClassOf<Kestro::IndexOutOfRangeException*>(),
         "The center entry of the MBTiles file " + m_Folder.Path("centre.mbtiles") + " has 2 parts; 3 are needed."},
        {"truncated", truncated, Kestro::ClassOf<OrvexSlippyMap::SqliteError*>(),
         "The MBTiles file " + truncated + " could not be read: "},
        {"another schema", otherSchema, Kestro::ClassOf<OrvexSlippyMap::SqliteError*>(),
         "The MBTiles file " + otherSchema + " could not be read: no such table: metadata"},
        {"missing", missing, Kestro::ClassOf<OrvexSlippyMap::SqliteError*>(),
         "The MBTiles file " + missing + " could not be read: The database file could not be opened: " + missing},
    };
    for (const Case& test : cases)
    {
        MBTilesSource* source = MBTilesSource::New();
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { source->set_FilePath(Text(test.path)); });
        ASSERT_NE(nullptr, raised) << test.name;
        EXPECT_EQ(test.error, raised->GetClass()) << test.name;
        // A find result of 0 means the message starts with the expected text.
        EXPECT_EQ(0u, raised->GetMessageUTF8().find(test.message)) << test.name << ": " << raised->GetMessageUTF8();
        EXPECT_FALSE(source->m_ReadyForTiles) << test.name;

        // The start-up's form logs the failure and goes on without the file.
        LogCapture capture;
        capture.AllowAnyErrors();
        // A fresh source, so nothing from the first attempt can influence the second.
        MBTilesSource* logged = MBTilesSource::New();
        EXPECT_FALSE(logged->OpenOrLog(Text(test.path))) << test.name;
        // Holds for the bounds and centre cases too, where the database was open when parsing
        // failed and OpenOrLog had to close it.
        EXPECT_EQ(nullptr, logged->m_Database);
        ASSERT_FALSE(capture.Entries().empty());
        EXPECT_NE(std::string::npos, capture.Entries().back().message.find(test.path)) << test.name;
    }
    // Checked after both attempts on the missing path: opening read-only must not have created the
    // file.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Each bad tile must raise with its exact reason and leave the texture count unchanged, whether it
// is refused before a texture exists or after.
TEST_F(MBTilesSourceTest, ATileThatIsNoImageLeavesNoTextureBehind)
{
    // The bad tiles lie at zoom 2, row 0, and the column is the number of the case. Column 7 is a
    // JPEG frame header whose bytes 10 00 and 10 00 claim 4096 x 4096, and column 8 is one byte
    // over the limit.
    const std::string extra = "INSERT INTO tiles VALUES (2, 0, 0, readfile(" + Quoted(m_Folder.Path("text.bin")) +
                              "));"
                              "INSERT INTO tiles VALUES (2, 1, 0, readfile(" +
                              Quoted(m_Folder.Path("cut.png")) +
                              "));"
                              "INSERT INTO tiles VALUES (2, 2, 0, 'text, not a blob');"
                              "INSERT INTO tiles VALUES (2, 3, 0, NULL);"
                              // Headers that claim far more than a tile, over a few bytes.
                              "INSERT INTO tiles VALUES (2, 4, 0, X'" +
                              PNGHeaderHex(4096, 4096) +
                              "');"
                              "INSERT INTO tiles VALUES (2, 5, 0, X'" +
                              PNGHeaderHex(65535, 1) +
                              "');"
                              "INSERT INTO tiles VALUES (2, 6, 0, X'" +
                              PNGHeaderHex(1, 65535) +
                              "');"
                              "INSERT INTO tiles VALUES (2, 7, 0, X'FFD8FFC0000B081000100001011100FFD9');"
                              "INSERT INTO tiles VALUES (2, 8, 0, zeroblob(4 * 1024 * 1024 + 1));";
    const std::string path = Make("damaged.mbtiles", "1.1", extra);
    MBTilesSource* source = MBTilesSource::New();
    source->set_FilePath(Text(path));
    const size_t before = LiveTextures();
    struct Case
    {
        std::int32_t column;
        const char* reason;
    };
    // The reasons show which check answers. Column 0 fails on its signature, 1 in the decoder, 2
    // and 3 on the value's type, 4 to 7 on the claimed edges and 8 on its length. For a resolution
    // of 256 the largest edge is 512.
    const Case cases[] = {{0, "is no PNG or JPEG image."},
                          {1, "could not be decoded."},
                          {2, "holds no image data."},
                          {3, "holds no image data."},
                          {4, "claims a size of 4096 x 4096, more than a tile of at most 512 x 512."},
                          {5, "claims a size of 65535 x 1, more than a tile of at most 512 x 512."},
                          {6, "claims a size of 1 x 65535, more than a tile of at most 512 x 512."},
                          {7, "claims a size of 4096 x 4096, more than a tile of at most 512 x 512."},
                          {8, "is 4194305 bytes long; at most 4194304 are read."}};
    for (const Case& test : cases)
    {
        LogCapture capture;
        capture.AllowAnyErrors();
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { source->LoadTileTexture(test.column, 0, 2, 256); });
        ASSERT_NE(nullptr, raised) << test.column;
        // The full text is compared. For column 1 it ends without a detail, so the decoder
        // reported the damage by its answer and not by an exception.
        EXPECT_EQ("The tile 2/" + std::to_string(test.column) + "/0 of the MBTiles file " + path + " " + test.reason,
                  raised->GetMessageUTF8());
        EXPECT_EQ(before, LiveTextures()) << test.column;
    }
    // The good tile still loads after them.
    OrvexEngine::Texture2D* image = source->LoadTileTexture(0, 1, 1, 256);
    ASSERT_NE(nullptr, image);
    OrvexEngine::Object::DestroyImmediate(image);
    source->Close();
}

// A row far beyond the bound is refused from its length: its bytes are never copied out of the
// file, so the peak resident memory stays near that of a normal tile's load.
TEST_F(MBTilesSourceTest, AnOversizedRowIsRefusedWithoutBeingRead)
{
    // The large row sits beside the good tile at zoom 1, so one source loads both and the two
    // peaks can be compared.
    const std::string path =
        Make("huge.mbtiles", "1.1", "INSERT INTO tiles VALUES (1, 1, 1, zeroblob(300 * 1000 * 1000));");
    MBTilesSource* source = MBTilesSource::New();
    source->set_FilePath(Text(path));
    // Resetting here keeps the cost of building and opening the file out of the measurement.
    ResetPeakResident();
    const long before = PeakResidentKB();
    OrvexEngine::Texture2D* image = source->LoadTileTexture(0, 1, 1, 256);
    ASSERT_NE(nullptr, image);
    OrvexEngine::Object::DestroyImmediate(image);
    // The peak of an ordinary load, taken before the second reset, is the yardstick for the
    // refused one.
    const long normal = PeakResidentKB();
    ResetPeakResident();
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { source->LoadTileTexture(1, 1, 1, 256); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("The tile 1/1/1 of the MBTiles file " + path + " is 300000000 bytes long; at most 4194304 are read.",
              raised->GetMessageUTF8());
    // A reading of 0 would mean the figure was not available and the comparison below would prove
    // nothing.
    ASSERT_GT(before, 0) << "the peak resident memory is readable";
    // The margin is 51200 KB. Copying the row would add about 292969 KB, so even a single copy
    // would fail the test.
    EXPECT_LT(PeakResidentKB(), std::max(normal, before) + 50 * 1024);
    source->Close();
}

// A tile file's schema is its maker's: views that compute without end, give rows without end or
// make values of any size are refused within the bounds of a read-only database (not the
// start-up's time and all memory), with the file named.
TEST_F(MBTilesSourceTest, ViewsThatNeverEndOrMakeHugeValuesAreRefusedWithinBounds)
{
    // Recursion without a limit: n counts up from 1 and the query has no end of its own.
    const std::string endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";
    const std::string tiles = "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                              "tile_data BLOB);";
    // Enough metadata for Open to succeed, which moves the failure to the tile query.
    const std::string metadata =
        "CREATE TABLE metadata (name TEXT, value TEXT); INSERT INTO metadata VALUES ('version', '1.1');";
    struct Case
    {
        const char* name;
        std::string sql;
        bool opens; // else the metadata is refused
        const char* reason;
    };
    // The first view gives rows without end. The second gives none, as n is never below 0, so it
    // is work and not output that must be bounded. The third asks for 900000000 bytes, below
    // SQLite's usual limit of 1000000000, so the refusal depends on a lower limit set for the
    // read-only database.
    const Case cases[] = {
        {"endless rows", "CREATE VIEW metadata AS " + endless + "SELECT 'k' || n AS name, 'v' AS value FROM r;" + tiles,
         false, "The result is larger than a read-only database is allowed to give."},
        {"endless work",
         metadata + "CREATE VIEW tiles AS " + endless +
             "SELECT 1 AS zoom_level, 0 AS tile_column, 1 AS tile_row, n AS tile_data FROM r WHERE n < 0;",
         true, "The statement did more work than a read-only database is allowed."},
        {"huge value",
         metadata + "CREATE VIEW tiles AS SELECT 1 AS zoom_level, 0 AS tile_column, 1 AS tile_row, "
                    "zeroblob(900000000) AS tile_data;",
         true, "string or blob too big"},
    };
    for (const Case& test : cases)
    {
        const std::string path = m_Folder.Path(std::string(test.name) + ".mbtiles");
        RunSql(path, test.sql);
        MBTilesSource* source = MBTilesSource::New();
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { source->set_FilePath(Text(path)); });
        if (test.opens)
        {
            ASSERT_EQ(nullptr, raised) << test.name << ": " << raised->GetMessageUTF8();
            // Takes the place of the null from opening, so the checks below serve both kinds of
            // case.
            raised = Kestro::CatchExceptions([&] { source->LoadTileTexture(0, 1, 1, 256); });
        }
        ASSERT_NE(nullptr, raised) << test.name;
        EXPECT_EQ(Kestro::ClassOf<OrvexSlippyMap::SqliteError*>(), raised->GetClass()) << test.name;
        // Searched anywhere in the text, since a tile error names the tile before the file.
        EXPECT_NE(std::string::npos, raised->GetMessageUTF8().find(path)) << raised->GetMessageUTF8();
        EXPECT_NE(std::string::npos, raised->GetMessageUTF8().find(test.reason)) << raised->GetMessageUTF8();
        // Also reached when opening failed and closed the database already; closing again does
        // nothing.
        source->Close();
    }
}

// No fixture is used, because ReadImageSize is static and works on plain bytes without the
// runtime.
TEST(MBTilesImageHeaders, SizesComeFromPNGAndJPEGHeadersOnly)
{
    // Exactly 24 bytes, the least that is accepted. The width bytes 0, 0, 1, 0 give 256 and the
    // height's last byte gives 64.
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                'I',  'H', 'D', 'R', 0,    0,    1,    0,    0, 0, 0, 64};
    // The first segment, at 2 with a length of 4, is skipped to reach the frame header at 8. Its
    // height is at 13 (0, 32, so 32) and its width at 15 (1, 0, so 256).
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 32, 1, 0, 3, 1, 2, 3};
    // The scan marker DA comes before the frame header, so the search stops there although a
    // well-formed header follows.
    const std::uint8_t scanFirst[] = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xC0, 0, 11, 8, 0, 32, 1, 0};
    std::int32_t width = 0, height = 0;
    EXPECT_TRUE(MBTilesSource::ReadImageSize(png, sizeof(png), width, height));
    EXPECT_EQ(256, width);
    EXPECT_EQ(64, height);
    EXPECT_TRUE(MBTilesSource::ReadImageSize(jpeg, sizeof(jpeg), width, height));
    EXPECT_EQ(256, width);
    EXPECT_EQ(32, height);
    // One byte short, the last byte of the height is missing.
    EXPECT_FALSE(MBTilesSource::ReadImageSize(png, sizeof(png) - 1, width, height));
    // Ten bytes end just after the frame marker. After the first segment the position is 8, and 8
    // + 4 is more than 10, so the loop ends without an answer.
    EXPECT_FALSE(MBTilesSource::ReadImageSize(jpeg, 10, width, height));
    EXPECT_FALSE(MBTilesSource::ReadImageSize(scanFirst, sizeof(scanFirst), width, height));
    EXPECT_FALSE(MBTilesSource::ReadImageSize(nullptr, 0, width, height));
}
} // namespace MBTilesSourceTests
