/*
 * Checks the settings against byte images built by hand. StoredContents gives one filled-in build,
 * Image turns such contents into the stored layout, and the fixture reads the bytes into a new
 * object and runs PostLoad on it. The tests then look at the getters, or write the object again
 * and compare the bytes with WrittenImage, which differs from the input only in its empty token.
 * The fixture keeps the objects it makes and destroys them after each test.
 */
#include "Runtime/Objects/Managers/BuildSettings.h"

#include "Runtime/Core/Utilities/VersionString.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace BuildSettingsTests
{
// Starts from a default hash and sets only the listed bytes, so {{7, 0x01}, {8, 0x01}} differs
// from the default in two places.
Hash128 MakeHash(std::initializer_list<std::pair<int, UInt8>> bytes)
{
    Hash128 hash;
    for (const auto& [index, value] : bytes)
        hash.bytes[index] = value;
    return hash;
}

// Ordered as two little-endian words: byte 7 outweighs byte 0, byte 8 counts only after them.
const Hash128 kScriptLow = MakeHash({{0, 0x02}});
const Hash128 kScriptMiddle = MakeHash({{7, 0x01}});
const Hash128 kScriptHigh = MakeHash({{7, 0x01}, {8, 0x01}});
// The three class hashes differ from one another, so a lookup that returns a neighbour's entry
// fails. This one also sets the first and the last byte, which shows a hash cut short at either
// end.
const Hash128 kClassHash1 = MakeHash({{0, 0x11}, {15, 0xF1}});
const Hash128 kClassHash4 = MakeHash({{1, 0x44}});
const Hash128 kClassHash114 = MakeHash({{2, 0x72}});

// The fields stand in stored order and are filled by position in the tests, so a field moved here
// has to move in those initializers too.
struct Contents
{
    std::vector<const char*> scenes;
    std::vector<const char*> plugins;
    bool switches[4];
    const char* version;
    const char* authToken;
    std::vector<std::pair<SInt32, Hash128>> classHashes;
    std::vector<std::pair<Hash128, Hash128>> scriptHashes;
    std::vector<SInt32> graphicsAPIs;
};

// Lays the bytes out without using BuildSettings::Transfer. A mistake made alike in reading and
// writing would survive a round trip, but not the comparison with this image.
std::vector<UInt8> Image(const Contents& contents, bool bigEndian = false)
{
    StoredBytes image(bigEndian);
    image.Int32(SInt32(contents.scenes.size()));
    for (const char* scene : contents.scenes)
        image.String(scene);
    image.Int32(SInt32(contents.plugins.size()));
    for (const char* plugin : contents.plugins)
        image.String(plugin);
    image.Raw(contents.switches, 4).Align();
    image.String(contents.version).String(contents.authToken);
    image.Int32(SInt32(contents.classHashes.size()));
    // The class ID goes in as an integer and follows the image's byte order; the hash goes in as
    // 16 raw bytes and is the same in both orders.
    for (const auto& [classID, hash] : contents.classHashes)
        image.Int32(classID).Raw(hash.bytes, 16);
    image.Int32(SInt32(contents.scriptHashes.size()));
    for (const auto& [script, hash] : contents.scriptHashes)
        image.Raw(script.bytes, 16).Raw(hash.bytes, 16);
    image.Int32(SInt32(contents.graphicsAPIs.size()));
    for (SInt32 api : contents.graphicsAPIs)
        image.Int32(api);
    return image.Bytes();
}

Contents StoredContents()
{
    // Three of the four switches differ from the constructor's defaults (true, true, true, false),
    // so a read that leaves them untouched is noticed. Both hash lists are in ascending key order,
    // as the binary search needs.
    return Contents{{"Assets/Scenes/Main.scene", "Assets/Scenes/Map.scene"},
                    {"libMapTiles.so"},
                    {false, true, false, true},
                    "5.3.4p5",
                    "secret-build-token",
                    {{1, kClassHash1}, {4, kClassHash4}, {114, kClassHash114}},
                    {{kScriptLow, kClassHash1}, {kScriptMiddle, kClassHash4}, {kScriptHigh, kClassHash114}},
                    {16, 11}};
}

// What writing the stored contents gives back: everything but the token.
std::vector<UInt8> WrittenImage()
{
    Contents contents = StoredContents();
    contents.authToken = "";
    return Image(contents);
}

// A Hash128 field inside a map's pair, as DescribeTypeTree shows it.
std::string HashNodes(const char* name)
{
    // The leading spaces give the depth in the tree: four for the hash inside the pair, five for
    // its bytes, which run from bytes[0] to bytes[15].
    std::string text = std::string("    ") + name + " Hash128\n";
    for (int i = 0; i < 16; ++i)
        text += "     bytes[" + std::to_string(i) + "] UInt8\n";
    return text;
}

bool ContainsText(const std::vector<UInt8>& bytes, const std::string& text)
{
    // std::search returns the end of the bytes when the text does not occur.
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class BuildSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // TearDown also runs when a failed ASSERT leaves a test early, so the objects are
        // destroyed then too.
        for (BuildSettings* settings : m_Settings)
            DestroySingleObject(settings);
    }

    BuildSettings* NewSettings()
    {
        // The object goes into the list as it is made, so no test has to destroy what it gets from
        // here.
        m_Settings.push_back(static_cast<BuildSettings*>(
            Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault)));
        return m_Settings.back();
    }

    BuildSettings* LoadedSettings(const std::vector<UInt8>& bytes, bool swapped = false)
    {
        BuildSettings* settings = NewSettings();
        // The count must equal the size of the image: a field left out or read twice shows here,
        // even if the values checked later happen to fit.
        EXPECT_EQ(bytes.size(), ReadObjectBytes(*settings, bytes, swapped ? UInt32(kSwapEndianess) : 0u, swapped));
        // Level names and the version number are made only here, so the getters for them need this
        // call.
        settings->PostLoad(kPostLoadFromFile);
        return settings;
    }

    std::vector<BuildSettings*> m_Settings;
};

TEST_F(BuildSettingsTest, DefaultsDescribeAnEmptyDebugBuild)
{
    BuildSettings* settings = NewSettings();
    EXPECT_TRUE(settings->GetEnableDynamicBatching());
    EXPECT_TRUE(settings->GetIsDebugBuild());
    EXPECT_TRUE(settings->GetUsesOnMouseEvents());
    EXPECT_FALSE(settings->GetHasClusterRendering());
    EXPECT_EQ("1.6.0", settings->GetVersion());
    EXPECT_EQ(ParseVersionString("1.6.0"), settings->GetVersionNumber());
    EXPECT_TRUE(settings->GetGraphicsAPIs().empty());

    // No scenes: no level names and no scene paths.
    settings->PostLoad(kPostLoadFromFile);
    EXPECT_TRUE(settings->GetLevelNames().empty());
    // With no scenes the count is 0, so these are an index below the range, the first one past it
    // and one further on.
    for (int index : {-1, 0, 1})
        EXPECT_EQ("", settings->GetScenePathAtIndex(index)) << index;
}

TEST_F(BuildSettingsTest, LoadedDataNamesLevelsAndAnswersHashes)
{
    BuildSettings* settings = LoadedSettings(Image(StoredContents()));
    ASSERT_EQ(2, settings->GetSceneCount());
    EXPECT_EQ("Assets/Scenes/Map.scene", settings->GetScenePathAtIndex(1));
    // Index 2 equals the scene count and is the first one out of range.
    EXPECT_EQ("", settings->GetScenePathAtIndex(2));
    ASSERT_EQ(2u, settings->GetLevelNames().size());
    EXPECT_EQ("level0", settings->GetLevelNames()[0]);
    EXPECT_EQ("level1", settings->GetLevelNames()[1]);
    ASSERT_EQ(1u, settings->GetPreloadedPlugins().size());
    EXPECT_EQ("libMapTiles.so", settings->GetPreloadedPlugins()[0]);

    EXPECT_FALSE(settings->GetEnableDynamicBatching());
    EXPECT_TRUE(settings->GetIsDebugBuild());
    EXPECT_FALSE(settings->GetUsesOnMouseEvents());
    EXPECT_TRUE(settings->GetHasClusterRendering());
    EXPECT_EQ("5.3.4p5", settings->GetVersion());
    // The constructor parsed 1.6.0, so this value shows that PostLoad parsed the loaded text
    // again.
    EXPECT_EQ(0x0534A005u, settings->GetVersionNumber());
    EXPECT_EQ((std::vector<SInt32>{16, 11}),
              std::vector<SInt32>(settings->GetGraphicsAPIs().begin(), settings->GetGraphicsAPIs().end()));

    // The missing IDs try each place a search can end: 0 comes before the first entry, 2 falls
    // between 1 and 4, and 200 runs past the last.
    const std::pair<int, Hash128> classHashes[] = {{1, kClassHash1}, {4, kClassHash4}, {114, kClassHash114},
                                                   {0, Hash128()},   {2, Hash128()},   {200, Hash128()}};
    for (const auto& [classID, hash] : classHashes)
        EXPECT_EQ(hash, settings->GetRuntimeClassHash(classID)) << classID;
    // Both missing scripts have a first word of 0, so they sort before kScriptLow, whose first
    // word is 2, however large their second word is.
    const std::pair<Hash128, Hash128> scriptHashes[] = {{kScriptLow, kClassHash1},
                                                        {kScriptMiddle, kClassHash4},
                                                        {kScriptHigh, kClassHash114},
                                                        {MakeHash({{8, 0x01}}), Hash128()},
                                                        {MakeHash({{15, 0xFF}}), Hash128()}};
    for (const auto& [script, hash] : scriptHashes)
        EXPECT_EQ(hash, settings->GetScriptHash(script));
}

TEST_F(BuildSettingsTest, TheAuthenticationTokenIsNeverWrittenBack)
{
    const std::vector<UInt8> stored = Image(StoredContents());
    // Shows that the input really holds the token; without this, its absence from the output would
    // prove nothing.
    ASSERT_TRUE(ContainsText(stored, "secret-build-token"));
    BuildSettings* settings = LoadedSettings(stored);
    const std::vector<UInt8> written = WriteObjectBytes(*settings);
    EXPECT_EQ(WrittenImage(), written);
    // The shorter text also catches a token that was written only in part.
    EXPECT_FALSE(ContainsText(written, "secret"));
}

TEST_F(BuildSettingsTest, RoundTripsThroughEveryBackend)
{
    const std::vector<UInt8> written = WrittenImage();
    BuildSettings* native = LoadedSettings(written);
    EXPECT_EQ(written, WriteObjectBytes(*native));

    // The big-endian image still carries the token, while the output is compared in native order:
    // one read covers both the swapping and the dropping of the token.
    BuildSettings* swapped = LoadedSettings(Image(StoredContents(), true), true);
    EXPECT_EQ(written, WriteObjectBytes(*swapped));

    TypeTree tree;
    BuildObjectTypeTree(*native, tree);
    // The expected text follows the order of the Transfer calls, so it has to change together with
    // them.
    std::string expected = "Base BuildSettings v2 0x8000\n" + DescribeStringVectorField("scenes") +
                           DescribeStringVectorField("preloadedPlugins") +
                           " enableDynamicBatching bool\n"
                           " isDebugBuild bool\n"
                           " usesOnMouseEvents bool\n"
                           " hasClusterRendering bool 0x4000\n"
                           " m_Version string 0x8000\n"
                           "  Array Array 0x4001\n"
                           "   size int 0x1\n"
                           "   data char 0x1\n"
                           " m_AuthToken string 0x8000\n"
                           "  Array Array 0x4001\n"
                           "   size int 0x1\n"
                           "   data char 0x1\n"
                           " runtimeClassHashes map\n"
                           "  Array Array\n"
                           "   size int\n"
                           "   data pair\n"
                           "    first int\n";
    // A class hash pair has an integer key and one hash; the script pair below has a hash on both
    // sides and needs the sixteen byte nodes twice.
    expected += HashNodes("second");
    expected += " scriptHashes map\n  Array Array\n   size int\n   data pair\n";
    expected += HashNodes("first") + HashNodes("second");
    expected += " m_GraphicsAPIs vector\n  Array Array\n   size int\n   data int\n";
    EXPECT_EQ(expected, DescribeTypeTree(tree));

    BuildSettings* converted = NewSettings();
    // Reads the bytes by means of the tree built above. PostLoad is not needed here, since nothing
    // it derives is written back.
    ReadObjectConverted(*converted, tree, written);
    EXPECT_EQ(written, WriteObjectBytes(*converted));

    // Fields the data lacks keep their defaults.
    BuildSettings* defaults = NewSettings();
    ReadObjectWithoutFields(*defaults);
    // These are the constructor's values: three switches on, cluster rendering off, version 1.6.0
    // and every list empty.
    EXPECT_EQ(Image(Contents{{}, {}, {true, true, true, false}, "1.6.0", "", {}, {}, {}}), WriteObjectBytes(*defaults));
}

TEST_F(BuildSettingsTest, TheTableSlotHoldsTheSettings)
{
    // Holds only while the slot is empty, so a test that fills it has to empty it again.
    EXPECT_EQ(nullptr, GetBuildSettingsIfExists());
    BuildSettings* settings = NewSettings();
    SetManagerInTable(BuildSettings::kManagerTableSlot, settings);
    EXPECT_EQ(settings, &GetBuildSettings());
    EXPECT_EQ(settings, GetBuildSettingsIfExists());
    // Emptied before TearDown destroys the settings; otherwise the table would keep a pointer to a
    // destroyed object.
    SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
}
} // namespace BuildSettingsTests
