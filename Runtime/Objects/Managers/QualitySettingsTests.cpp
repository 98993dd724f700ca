/*
 * Checks that quality levels are filled, clamped, chosen, pushed to their owners and stored as
 * expected, including data in older layouts. The fixture creates the settings objects and destroys
 * them after each test, while small fakes stand in for the preferences and the push targets for as
 * long as a test holds them. Level data is mostly changed in place or patched in the serialized
 * bytes, then run through CheckConsistency or PostLoad and read back. For older data, layout
 * structs write the former fields under the same type names, and the converting reader loads them
 * into a current object. Tests that count calls or log entries start each case with an empty
 * record.
 */
#include "Runtime/Objects/Managers/QualitySettings.h"

#include "Runtime/Objects/Managers/IPlayerPreferences.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace QualitySettingsTests
{
// Integer preferences only; everything else reads as absent.
class TestPreferences : public IPlayerPreferences
{
public:
    // Installs the fake for exactly the lifetime of this object. As a local of a test body it is
    // uninstalled before TearDown runs, so no pointer to a dead object stays behind for the next
    // test.
    TestPreferences() { SetIPlayerPreferences(this); }
    ~TestPreferences() { SetIPlayerPreferences(nullptr); }
    int GetInt(const char* key, int defaultValue) override
    {
        // A missing key yields the caller's default, which is how a test lets the stored index win
        // over the preference.
        auto found = values.find(key);
        return found == values.end() ? defaultValue : found->second;
    }
    std::map<std::string, int> values;
};

// Records what a level pushes.
class TestTargets : public IQualitySettingsTargets
{
public:
    TestTargets() { SetIQualitySettingsTargets(this); }
    ~TestTargets() { SetIQualitySettingsTargets(nullptr); }
    void SetAnisotropicFilteringMode(int mode) override { calls.push_back("anisotropic " + std::to_string(mode)); }
    void SetGlobalMipLimit(int limit) override { calls.push_back("mip limit " + std::to_string(limit)); }
    // The bias is scaled by ten and cut to an integer so that the text is stable to compare: 2.0
    // becomes "lod bias 20".
    void SetLODBias(float bias) override { calls.push_back("lod bias " + std::to_string(int(bias * 10))); }
    void SetMaximumLODLevel(int level) override { calls.push_back("maximum lod " + std::to_string(level)); }
    // Recorded like the other calls, so its place in the list counts: the test for expensive
    // changes looks for it as the last entry.
    void ReapplyResolution() override { calls.push_back("reapply resolution"); }
    std::vector<std::string> calls;
};

// How data stored by versions 3 and lower looks: levels as six named sub-objects.
struct NamedLevelsLayout
{
    int version = 3;
    // Differs from the mobile default below on purpose: a read that yields index 1 can only have
    // taken the mobile value, not this one.
    int current = 0;
    // Only two of the six levels are written. Whatever the others hold after reading has to come
    // from the built-in levels.
    QualitySetting fastest;
    QualitySetting good;
    int mobile = 1;

    static const char* GetTypeString() { return "QualitySettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(fastest, "Fastest");
        transfer.Transfer(good, "Good");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
    }
};

// A level as version 1 stored it: an on/off vertical sync after the fields.
struct SwitchSyncLevel
{
    QualitySetting level;
    bool syncToVBL = true;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order matters: the level's own Transfer declares version 2, and the call after it
        // sets the version back to 1. The other way round the data would be marked as version 2,
        // and the reader would skip the switch, which it looks for only up to version 1.
        level.Transfer(transfer);
        transfer.SetVersion(1);
        transfer.Transfer(syncToVBL, "syncToVBL");
        transfer.Align();
    }
};

// Version 4: the levels as now, and a default level per platform.
struct Version4Layout
{
    QualitySettings::Levels levels{kMemTempAlloc};
    int mobile = 1;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Stored as 4 while the mobile default is 1, so the index after reading tells which of the
        // two fields was used.
        int current = 4;
        int stripped = 0;
        transfer.SetVersion(4);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

// A list of levels of version 1.
struct Version1Layout
{
    SwitchSyncLevel level;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The settings carry the current version 5 and only the level inside is old. That isolates
        // the conversion of a single level from the conversion of the settings as a whole.
        transfer.SetVersion(5);
        // The array holds SwitchSyncLevel records under the field name of the real list. Their
        // type string is "QualitySetting", so the reader meets them as ordinary levels of an older
        // version.
        dynamic_array<SwitchSyncLevel> levels(kMemTempAlloc);
        levels.push_back(level);
        transfer.Transfer(levels, "m_QualitySettings");
    }
};

// Keeps every settings object a test creates in one list and destroys them in TearDown, so
// pointers from NewSettings and ReadLayout stay valid for the whole test body and must not be
// destroyed there.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (QualitySettings* settings : m_Settings)
            DestroySingleObject(settings);
    }

    QualitySettings* NewSettings(bool defaults = true)
    {
        // The object enters the list before it is filled, so TearDown owns it from the start.
        // Without defaults it has no levels, the state before loading.
        m_Settings.push_back(static_cast<QualitySettings*>(
            Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault)));
        if (defaults)
            m_Settings.back()->InitializeDefaults();
        return m_Settings.back();
    }

    // Settings read from data through the converting reader, as a file without the current
    // layout is read.
    template<typename Layout>
    QualitySettings* ReadLayout(Layout& layout)
    {
        // The type tree and the bytes both come from the layout's Transfer, so the tree describes
        // exactly what was written. A layout must therefore transfer the same fields on both
        // passes.
        TypeTree tree;
        BuildValueTree(layout, tree);
        const std::vector<UInt8> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { layout.Transfer(transfer); });
        // The target starts with six built-in levels and index 5. A shorter list or another index
        // afterwards shows that the data, not the starting state, decided the result.
        QualitySettings* settings = NewSettings();
        ReadObjectConverted(*settings, tree, bytes);
        return settings;
    }

    std::vector<QualitySettings*> m_Settings;
};

std::vector<std::string> LevelNames(const QualitySettings& settings)
{
    std::vector<std::string> names;
    for (const QualitySetting& level : settings.GetLevels())
        names.push_back(level.name.c_str());
    return names;
}

TEST_F(QualitySettingsTest, DefaultsAreTheSixBuiltinLevelsWithFantasticInUse)
{
    QualitySettings* settings = NewSettings();
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              LevelNames(*settings));
    EXPECT_EQ(5, settings->GetCurrentIndex());
    const QualitySetting& good = settings->GetLevels()[3];
    EXPECT_EQ(2, good.pixelLightCount);
    EXPECT_EQ(40.0F, good.shadowDistance);
    EXPECT_EQ(1, good.vSyncCount);
    EXPECT_FALSE(good.softParticles);
    EXPECT_TRUE(good.billboardsFaceCameraPosition);
    EXPECT_EQ(256, good.particleRaycastBudget);
    const QualitySetting& fantastic = settings->GetCurrent();
    EXPECT_EQ(4, fantastic.shadowCascades);
    EXPECT_EQ(2.0F, fantastic.lodBias);
    EXPECT_EQ(1, fantastic.shadowProjection);
    EXPECT_EQ(Vector3f(1.0F / 15.0F, 0.2F, 7.0F / 15.0F), fantastic.shadowCascade4Split);

    // Before any level exists readers see a new record.
    QualitySettings* empty = NewSettings(false);
    EXPECT_EQ("Fastest", empty->GetCurrent().name);
}

TEST_F(QualitySettingsTest, AnEmptyListBecomesOneGoodLevel)
{
    TestPreferences preferences;
    // Index 4 would be valid in the built-in list, but the list here ends up with one level, so
    // the preference has to be clamped to 0.
    preferences.values[QualitySettings::kQualityPreferenceKey] = 4;
    // Either CheckConsistency or PostLoad may be the first to meet the empty list. When both run,
    // the second must find the level already there and not add another.
    for (bool checkFirst : {false, true})
    {
        QualitySettings* settings = NewSettings(false);
        if (checkFirst)
            settings->CheckConsistency();
        settings->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(std::vector<std::string>{"Good"}, LevelNames(*settings));
        EXPECT_EQ(0, settings->GetCurrentIndex());
        EXPECT_EQ(40.0F, settings->GetCurrentShadowDistance());
    }
}

TEST_F(QualitySettingsTest, LevelsAreKeptInTheirRanges)
{
    QualitySettings* settings = NewSettings();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The lambdas capture nothing so that they convert to plain function pointers. That is why the
    // NaN reaches them as a parameter; cases that don't need it leave the parameter unnamed.
    struct Case
    {
        const char* name;
        void (*change)(QualitySetting&, float);
        bool (*holds)(const QualitySetting&);
    };
    // A value between two permitted ones drops to the lower: 3 cascades become 2, and an
    // antialiasing of 5 becomes 4. Values beyond an end take that end, such as 16 samples becoming
    // 8 and 0 blend weights becoming 1. NaN in the float fields tested here becomes 0.
    const Case kCases[] = {
        {"cascades 3", [](QualitySetting& l, float) { l.shadowCascades = 3; },
         [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"cascades 9", [](QualitySetting& l, float) { l.shadowCascades = 9; },
         [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"antialiasing 1", [](QualitySetting& l, float) { l.antiAliasing = 1; },
         [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"antialiasing 3", [](QualitySetting& l, float) { l.antiAliasing = 3; },
         [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"antialiasing 5", [](QualitySetting& l, float) { l.antiAliasing = 5; },
         [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"antialiasing 16", [](QualitySetting& l, float) { l.antiAliasing = 16; },
         [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"blend weights 3", [](QualitySetting& l, float) { l.blendWeights = 3; },
         [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"blend weights 0", [](QualitySetting& l, float) { l.blendWeights = 0; },
         [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"texture quality 12", [](QualitySetting& l, float) { l.textureQuality = 12; },
         [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"lod bias -1", [](QualitySetting& l, float) { l.lodBias = -1.0F; },
         [](const QualitySetting& l) { return l.lodBias == 0.0F; }},
        {"lod bias NaN", [](QualitySetting& l, float nan) { l.lodBias = nan; },
         [](const QualitySetting& l) { return l.lodBias == 0.0F; }},
        {"shadow distance -5", [](QualitySetting& l, float) { l.shadowDistance = -5.0F; },
         [](const QualitySetting& l) { return l.shadowDistance == 0.0F; }},
        {"near offset NaN", [](QualitySetting& l, float nan) { l.shadowNearPlaneOffset = nan; },
         [](const QualitySetting& l) { return l.shadowNearPlaneOffset == 0.0F; }},
        {"lights -2", [](QualitySetting& l, float) { l.pixelLightCount = -2; },
         [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows 7", [](QualitySetting& l, float) { l.shadows = 7; },
         [](const QualitySetting& l) { return l.shadows == 2; }},
        {"vsync 3", [](QualitySetting& l, float) { l.vSyncCount = 3; },
         [](const QualitySetting& l) { return l.vSyncCount == 2; }},
        {"maximum lod 9", [](QualitySetting& l, float) { l.maximumLODLevel = 9; },
         [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        {"projection -1", [](QualitySetting& l, float) { l.shadowProjection = -1; },
         [](const QualitySetting& l) { return l.shadowProjection == 0; }},
    };
    for (const Case& c : kCases)
    {
        // Refilling the list undoes the previous case. The reference to the level is taken only
        // afterwards, because filling the array again may move its elements.
        settings->InitializeDefaults();
        QualitySetting& level = const_cast<QualitySetting&>(settings->GetLevels()[2]);
        c.change(level, kNaN);
        settings->CheckConsistency();
        EXPECT_TRUE(c.holds(settings->GetLevels()[2])) << c.name;
    }

    // The setter clamps by itself: no CheckConsistency runs between the write and the read.
    settings->SetCurrentShadowDistance(-5.0F);
    EXPECT_EQ(0.0F, settings->GetCurrentShadowDistance());
    settings->SetCurrentShadowDistance(33.0F);
    EXPECT_EQ(33.0F, settings->GetCurrentShadowDistance());
}

// The cascades' split fractions of the shadow distance that are not a number, below 0 or above 1,
// or out of order would leave a cascade without depth, and the sun's shadow would vanish without a
// word: they load as fractions in [0, 1] in increasing order (a value not a number as its default),
// and one warning names every level that changed. Consistent splits load as stored, silently.
TEST_F(QualitySettingsTest, CascadeSplitsLoadAsIncreasingFractionsWithOneWarning)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // A new record supplies the fallback splits, so the expected values for NaN follow the
    // defaults in the header.
    const QualitySetting defaults;
    struct Case
    {
        const char* name;
        float split2;
        Vector3f split4;
        float loaded2;
        Vector3f loaded4;
    };
    // Each four-way split is first limited to [0, 1] and then raised to at least the one before
    // it. (0.5, 0.2, 0.1) gives 0.5 three times. (-1, 2, 0.5) is limited to (0, 1, 0.5), and the
    // last then rises to 1. Equal neighbours are accepted. A NaN in x becomes 1/15, which is below
    // 0.3, so y and z stay.
    const Case cases[] = {
        {"consistent", 0.25F, Vector3f(0.1F, 0.3F, 0.6F), 0.25F, Vector3f(0.1F, 0.3F, 0.6F)},
        {"two-way split negative", -0.5F, Vector3f(0.1F, 0.3F, 0.6F), 0.0F, Vector3f(0.1F, 0.3F, 0.6F)},
        {"two-way split above 1", 1.5F, Vector3f(0.1F, 0.3F, 0.6F), 1.0F, Vector3f(0.1F, 0.3F, 0.6F)},
        {"two-way split not a number", kNaN, Vector3f(0.1F, 0.3F, 0.6F), defaults.shadowCascade2Split,
         Vector3f(0.1F, 0.3F, 0.6F)},
        {"four-way splits out of order", 0.25F, Vector3f(0.5F, 0.2F, 0.1F), 0.25F, Vector3f(0.5F, 0.5F, 0.5F)},
        {"four-way splits out of range", 0.25F, Vector3f(-1.0F, 2.0F, 0.5F), 0.25F, Vector3f(0.0F, 1.0F, 1.0F)},
        {"four-way split not a number", 0.25F, Vector3f(kNaN, 0.3F, 0.6F), 0.25F,
         Vector3f(defaults.shadowCascade4Split.x, 0.3F, 0.6F)},
    };
    QualitySettings* settings = NewSettings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings->InitializeDefaults();
        QualitySetting& level = const_cast<QualitySetting&>(settings->GetLevels()[3]);
        level.shadowCascade2Split = c.split2;
        level.shadowCascade4Split = c.split4;
        // Created anew for each case, after the level has been changed, so that it counts only
        // what CheckConsistency logs.
        LogCapture log;
        settings->CheckConsistency();
        const QualitySetting& loaded = settings->GetLevels()[3];
        EXPECT_EQ(c.loaded2, loaded.shadowCascade2Split);
        EXPECT_EQ(c.loaded4, loaded.shadowCascade4Split);
        // The case name doubles as the flag for "nothing changes"; renaming the first case means
        // changing this string too.
        const bool changed = std::string(c.name) != "consistent";
        // An assertion that ends the test, because the first entry is read right after it.
        ASSERT_EQ(changed ? 1U : 0U, log.Entries().size());
        if (changed)
        {
            EXPECT_NE(std::string::npos, log.Entries()[0].message.find("\"Good\"")) << log.Entries()[0].message;
        }
    }

    // Two levels out of order: one warning that names both.
    settings->InitializeDefaults();
    const_cast<QualitySetting&>(settings->GetLevels()[1]).shadowCascade2Split = kNaN;
    const_cast<QualitySetting&>(settings->GetLevels()[4]).shadowCascade4Split = Vector3f(0.6F, 0.3F, 0.1F);
    LogCapture log;
    settings->CheckConsistency();
    ASSERT_EQ(1U, log.Entries().size());
    const std::string message = log.Entries()[0].message;
    // The quotes are part of the search: without the closing one, "Fast" would also be found
    // inside "Fastest".
    EXPECT_NE(std::string::npos, message.find("\"Fast\"")) << message;
    EXPECT_NE(std::string::npos, message.find("\"Beautiful\"")) << message;
    EXPECT_EQ(std::string::npos, message.find("\"Good\"")) << message;
}

TEST_F(QualitySettingsTest, ThePreferenceChoosesTheLevelWithinTheList)
{
    TestPreferences preferences;
    struct Case
    {
        bool stored;
        int preference;
        int storedIndex;
        int expected;
    };
    // In order: 9 is clamped to the last index 5, -3 to 0, and 1 wins over the stored 2. Without a
    // preference the stored 2 stays, and a stored 40 is clamped to 5.
    const Case kCases[] = {{true, 9, 2, 5}, {true, -3, 2, 0}, {true, 1, 2, 1}, {false, 0, 2, 2}, {false, 0, 40, 5}};
    for (const Case& c : kCases)
    {
        preferences.values.clear();
        if (c.stored)
            preferences.values[QualitySettings::kQualityPreferenceKey] = c.preference;
        QualitySettings* settings = NewSettings();
        // The stored index is the first field.
        StoredBytes index;
        index.Int32(c.storedIndex);
        std::vector<UInt8> bytes = WriteObjectBytes(*settings);
        // The class has no setter for the index, so the test overwrites it at the front of the
        // serialized bytes. The length doesn't change and the six levels behind it stay intact,
        // which lets even 40 reach PostLoad.
        std::copy(index.Bytes().begin(), index.Bytes().end(), bytes.begin());
        ReadObjectBytes(*settings, bytes);
        settings->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(c.expected, settings->GetCurrentIndex()) << c.preference << " " << c.storedIndex;
    }
}

TEST_F(QualitySettingsTest, ApplyingALevelPushesTexturesAndLevelOfDetail)
{
    TestTargets targets;
    QualitySettings* settings = NewSettings();
    // The stripped level 3 is expected both in the pushed calls and as the applied level, so it
    // takes part in the result and is not just stored.
    settings->SetStrippedMaximumLODLevel(3);
    settings->PostLoad(kPostLoadFromFile);
    // The order of the calls is checked as well. Loading is not an expensive change, so no
    // "reapply resolution" may follow.
    EXPECT_EQ((std::vector<std::string>{"anisotropic 2", "mip limit 0", "lod bias 20", "maximum lod 3"}),
              targets.calls);
    EXPECT_EQ(3, settings->GetAppliedMaximumLODLevel());

    // Expensive: the resolution again only when antialiasing or vertical sync differ.
    struct Case
    {
        int previous;
        bool expensive;
        bool reapplied;
    };
    // The level in use is 5 throughout. Level 4 has the same antialiasing and vertical sync, so
    // nothing is re-applied; levels 3 and 0 differ, but only an expensive call acts on that. The
    // indices -1 and 6 lie just outside the six levels, so there is no previous level to compare
    // with.
    const Case kCases[] = {{4, true, false},  {3, true, true},   {0, true, true},
                           {3, false, false}, {-1, true, false}, {6, true, false}};
    for (const Case& c : kCases)
    {
        // Without this, the last entry could be left over from the previous case. The list is
        // never empty when it is read below, since applying a level pushes its texture settings
        // each time.
        targets.calls.clear();
        settings->ApplySettings(c.previous, c.expensive);
        EXPECT_EQ(c.reapplied, targets.calls.back() == "reapply resolution") << c.previous;
    }
}

TEST_F(QualitySettingsTest, LevelsRoundTripThroughEveryBackend)
{
    QualitySettings* settings = NewSettings();
    const std::vector<UInt8> written = WriteObjectBytes(*settings);
    // The current index, six levels, the stripped level.
    StoredBytes start;
    // Index 5, then the count 6, then the first level field by field: name, no lights, no shadows,
    // resolution 0, projection 1, one cascade, distance 15. Reordering the transfers of these
    // fields breaks this prefix and with it the reading of stored data.
    start.Int32(5).Int32(6).String("Fastest").Int32(0).Int32(0).Int32(0).Int32(1).Int32(1).Value(15.0F);
    // Guards the next line, which copies that many bytes from the front of the written data.
    ASSERT_LT(start.Bytes().size(), written.size());
    EXPECT_EQ(start.Bytes(), std::vector<UInt8>(written.begin(), written.begin() + start.Bytes().size()));

    // Starts without levels, so equal bytes after the read can only come from the data.
    QualitySettings* copy = NewSettings(false);
    EXPECT_EQ(written.size(), ReadObjectBytes(*copy, written));
    EXPECT_EQ(written, WriteObjectBytes(*copy));

    TypeTree tree;
    BuildObjectTypeTree(*settings, tree);
    const std::string description = DescribeTypeTree(tree);
    // The leading line break and spaces pin each field's depth in the tree. The two level fields
    // followed by Align show 0x4800 where a plain one has 0x800, and softVegetation shows the
    // extra low bit of its own flags. Moving an Align call or changing a flag fails here.
    for (const char* line : {"Base QualitySettings v5 0x8000\n", "\n m_CurrentQuality int 0x800\n",
                             "\n   data QualitySetting v2 0x8800\n", "\n    shadowCascade4Split Vector3f 0x200800\n",
                             "\n    softVegetation bool 0x801\n", "\n    billboardsFaceCameraPosition bool 0x4800\n",
                             "\n    asyncUploadBufferSize int 0x4800\n", "\n m_StrippedMaximumLODLevel int\n"})
        EXPECT_NE(std::string::npos, description.find(line)) << line << description;
}

TEST_F(QualitySettingsTest, FormerVersionsAreReadIntoTheCurrentLayout)
{
    // Version 4: six levels get the built-in names; the level in use is the mobile default.
    QualitySettings* source = NewSettings();
    Version4Layout version4;
    version4.levels.assign(source->GetLevels().begin(), source->GetLevels().end());
    // Names unlike the built-in ones show that a list of six is renamed on reading, while the 7
    // lights set below show that the other fields are kept.
    const char* kStoredNames[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i)
        version4.levels[i].name = kStoredNames[i];
    version4.levels[4].pixelLightCount = 7;
    QualitySettings* read = ReadLayout(version4);
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}),
              LevelNames(*read));
    EXPECT_EQ(1, read->GetCurrentIndex());
    EXPECT_EQ(7, read->GetLevels()[4].pixelLightCount);
    // Not six levels: the stored names stay.
    version4.levels.resize(2);
    read = ReadLayout(version4);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), LevelNames(*read));

    // Versions 3 and 2: named sub-objects over the built-in levels; version 2 also had no shadow
    // projection.
    for (int version : {3, 2})
    {
        // A fresh layout per version, so each pass starts from the same two levels.
        NamedLevelsLayout named;
        named.version = version;
        named.good.pixelLightCount = 9;
        named.fastest.shadowDistance = 5.0F;
        named.fastest.name = "ignored";
        read = ReadLayout(named);
        ASSERT_EQ(6u, read->GetLevels().size());
        EXPECT_EQ(9, read->GetLevels()[3].pixelLightCount) << version;
        EXPECT_EQ(5.0F, read->GetLevels()[0].shadowDistance);
        // "Beautiful" is not in the data, so its 70 is the built-in distance. The changed
        // "Fastest" and "Good" must land at indices 0 and 3 without touching it.
        EXPECT_EQ(70.0F, read->GetLevels()[4].shadowDistance);
        // The last level isn't stored either, so its projection of 0 for version 2 is set by the
        // conversion and reaches levels that the data doesn't mention.
        EXPECT_EQ(version == 2 ? 0 : 1, read->GetLevels()[5].shadowProjection);
        EXPECT_EQ(1, read->GetCurrentIndex());
    }

    // A level of version 1 turns its vertical-sync switch into a count.
    for (bool sync : {true, false})
    {
        Version1Layout version1;
        version1.level.syncToVBL = sync;
        // The data holds a count of 2 next to the switch. Reading must end with 1 or 0, which
        // proves that the switch replaces the count instead of merely filling a gap.
        version1.level.level.vSyncCount = 2;
        read = ReadLayout(version1);
        ASSERT_EQ(1u, read->GetLevels().size());
        EXPECT_EQ(sync ? 1 : 0, read->GetLevels()[0].vSyncCount);
    }
}
} // namespace QualitySettingsTests
