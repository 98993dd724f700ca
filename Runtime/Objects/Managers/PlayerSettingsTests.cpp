/*
 * Checks the player settings against records built by hand, byte by byte. Image turns a Stored
 * into the bytes of a record, the fixture reads them into a new object, and the tests then look at
 * the getters, at the bytes written back and at the global state the settings drive. The manager
 * slot, the cursor state, the device query and the colour space capability reader are shared by
 * the whole process, so whatever a test installs there has to be taken out again before the next
 * one runs.
 */
#include "Runtime/Objects/Managers/PlayerSettings.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Objects/Managers/CursorState.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PlayerSettingsTests
{
// The fields a test changes; every other field is stored at its default.
struct Stored
{
    // 4 is kAutoRotation, so the four autorotation flags decide which way the screen may turn.
    int orientation = 4;
    const char* productName = "";
    SInt32 cursor = 0;
    int renderingPath = 1;
    int colorSpace = 0;
    bool portraitUpsideDown = true;
    bool landscapeLeft = true;
    bool submitAnalytics = true;
    const char* bundleIdentifier = "com.Company.ProductName";
    std::vector<SInt32> preloaded;
    const char* cloudProjectId = "";
    bool cloudEnabled = false;
};

// The stored record written out field by field in its order, with the padding after the fields
// that align.
std::vector<UInt8> Image(const Stored& s, bool bigEndian = false)
{
    // The byte order affects only how values are laid down; the sequence of fields and padding is
    // the same for both, which lets one function serve the swapped read as well.
    StoredBytes b(bigEndian);
    // One byte per flag, handing back the builder so that Align can be chained where the record
    // pads.
    auto flag = [&b](bool value) -> StoredBytes& { return b.Value(UInt8(value ? 1 : 0)); };
    flag(false).Align();                            // AndroidProfiler
    b.Int32(s.orientation).Int32(2);                // defaultScreenOrientation, targetDevice
    flag(false).Align();                            // useOnDemandResources
    b.Int32(60).String("").String(s.productName);   // accelerometerFrequency, companyName, productName
    b.Reference(s.cursor).Value(0.0F).Value(0.0F);  // defaultCursor, cursorHotspot
    flag(true).Align();                             // m_ShowOrvexSplashScreen
    b.Reference(0);                                 // m_VirtualRealitySplashScreen
    b.Int32(1024).Int32(768).Int32(960).Int32(600); // default screen sizes
    b.Int32(s.renderingPath).Int32(1).Int32(s.colorSpace);
    flag(true);
    flag(false);
    flag(false).Align();                     // m_MTRendering, m_MobileMTRendering, m_Stereoscopic3D
    b.Int32(-1).Int32(-1).Int32(0).Int32(1); // activity indicators, background, dialog
    flag(true);                              // iosAllowHTTPDownload
    flag(true);
    flag(s.portraitUpsideDown);
    flag(true);
    flag(s.landscapeLeft);
    flag(true);
    flag(true);
    // Eight one-byte flags make up this run, so it already ends on a multiple of four and Align
    // adds nothing. It still marks a field that aligns: one more flag in the run would bring in
    // three bytes of padding.
    flag(false).Align(); // useOSAutorotation, 32-bit buffer, no depth
    flag(true);
    flag(true);
    flag(false);
    flag(false); // full screen, native, background, single screen
    flag(false);
    flag(false);
    flag(s.submitAnalytics); // music, recording, submitAnalytics
    flag(true);
    flag(false);
    flag(false);
    flag(false); // player log, collision, single instance, resizable
    flag(false);
    flag(false);                // app store validation, gpu skinning
    for (int i = 0; i < 6; ++i) // five console flags, visibleInBackground
        flag(false);
    flag(true).Align();                            // allowFullscreenSwitch
    b.Int32(2).Int32(1).Int32(1).Value(UInt32(0)); // fullscreen modes, xboxSpeechDB
    // Each of these three flags is aligned by itself and so takes four bytes, unlike the packed
    // run of five that follows.
    flag(false).Align();
    flag(false).Align();
    flag(false).Align();
    flag(false);
    flag(true);
    flag(false);
    flag(false);
    // Five flags in this run, so three bytes of padding come before the next integer.
    flag(false).Align();
    b.Int32(0).Reference(0).Int32(0).Int32(0); // xboxOneResolution, ps3 splash, memory, power
    flag(true).Align();                        // psp2AcquireBGM
    b.Int32(0).Int32(1);
    flag(false);
    flag(false);
    flag(false);
    flag(false);
    flag(false);
    flag(true).Align();
    b.Int32(0);                 // wiiUControllerCount
    for (int i = 0; i < 5; ++i) // m_SupportedAspectRatios
        flag(true);
    // This Align belongs to AspectRatios, which pads after its own five flags: five bytes become
    // eight before the string starts.
    b.Align().String(s.bundleIdentifier).String("1.0");
    // The array is its element count followed by one reference per element, so {6, 8} is stored as
    // 2 and then two references.
    b.Int32(SInt32(s.preloaded.size()));
    for (SInt32 asset : s.preloaded)
        b.Reference(asset);
    flag(false);
    flag(false);
    flag(false).Align(); // two metro flags, kinect reservation
    flag(false).Align(); // virtualRealitySupported
    b.String(s.cloudProjectId).String("").String("");
    flag(s.cloudEnabled); // no padding after the last byte
    return b.Bytes();
}

// Keeps the objects a test makes and clears the global hooks after it, so a test that stops at a
// failed ASSERT still leaves nothing behind in them.
class PlayerSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The slot is emptied before the objects go, since it may point at one of them and would
        // otherwise be left dangling.
        SetManagerInTable(PlayerSettings::kManagerTableSlot, nullptr);
        for (PlayerSettings* settings : m_Settings)
            DestroySingleObject(settings);
        SetGraphicsDeviceQuery(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }

    // The object is remembered in m_Settings and destroyed by TearDown; tests must not destroy it
    // themselves.
    PlayerSettings* NewSettings()
    {
        m_Settings.push_back(static_cast<PlayerSettings*>(
            Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault)));
        return m_Settings.back();
    }

    PlayerSettings* Read(const Stored& stored)
    {
        PlayerSettings* settings = NewSettings();
        const std::vector<UInt8> bytes = Image(stored);
        // The reader has to consume the whole image. A field too many or too few, or padding in
        // the wrong place, shows up here as a different count.
        EXPECT_EQ(bytes.size(), ReadObjectBytes(*settings, bytes));
        return settings;
    }

    std::vector<PlayerSettings*> m_Settings;
};

TEST_F(PlayerSettingsTest, EveryFieldIsReadAndWrittenInItsOrderDownToTheLastByte)
{
    // Defaults: every field, the six without a stated default among them, has a defined value.
    EXPECT_EQ(Image(Stored()), WriteObjectBytes(*NewSettings()));

    Stored stored;
    // Values that differ from the defaults, so that a field which is skipped or read from the
    // wrong place cannot pass by chance.
    stored.orientation = 1;
    stored.productName = "Map";
    stored.cursor = 42;
    stored.renderingPath = 2;
    stored.colorSpace = 1;
    stored.landscapeLeft = false;
    stored.submitAnalytics = false;
    stored.bundleIdentifier = "com.example.map";
    stored.preloaded = {6, 8};
    stored.cloudProjectId = "cloud";
    stored.cloudEnabled = true;
    const std::vector<UInt8> bytes = Image(stored);
    // The record ends on the single byte of cloudEnabled. A size that is no multiple of four
    // proves that the image has no padding after it, and the byte counts compared below then hold
    // the reader and writer to the same end.
    ASSERT_NE(0u, bytes.size() % 4);
    EXPECT_EQ(1, bytes.back());

    for (bool swapped : {false, true})
    {
        PlayerSettings* settings = NewSettings();
        EXPECT_EQ(bytes.size(),
                  ReadObjectBytes(*settings, Image(stored, swapped), swapped ? UInt32(kSwapEndianess) : 0u, swapped));
        // Compared with the unswapped bytes in both rounds: the order of the data read must leave
        // no trace in the object.
        EXPECT_EQ(bytes, WriteObjectBytes(*settings));
        EXPECT_EQ(1, settings->GetDefaultScreenOrientation());
        EXPECT_EQ("Map", settings->GetProductName());
        EXPECT_EQ(42, settings->GetDefaultCursor());
        EXPECT_EQ(2, settings->GetRenderingPath());
        EXPECT_FALSE(settings->GetSubmitAnalytics());
        EXPECT_EQ("com.example.map", settings->GetBundleIdentifier());
        ASSERT_EQ(2u, settings->GetPreloadedAssets().size());
        EXPECT_EQ(8, settings->GetPreloadedAssets()[1].GetInstanceID());
        EXPECT_EQ("cloud", settings->GetCloudProjectId());
        EXPECT_TRUE(settings->IsOrientationAllowed(PlayerSettings::kPortraitUpsideDown));
        EXPECT_FALSE(settings->IsOrientationAllowed(PlayerSettings::kLandscapeLeft));
    }

    TypeTree tree;
    BuildObjectTypeTree(*NewSettings(), tree);
    const std::string description = DescribeTypeTree(tree);
    // The leading spaces give the depth in the tree: one for a field of the settings, two for a
    // flag inside the aspect ratios, three for the elements of the array. cloudEnabled is listed
    // without flags because nothing aligns after it.
    for (const char* line : {"\n defaultCursor PPtr<Texture2D>\n", "\n m_SupportedAspectRatios AspectRatios 0x8000\n",
                             "\n  4:3 bool\n", "\n preloadedAssets vector\n", "\n   data PPtr<Object>\n",
                             "\n xboxSpeechDB unsigned int\n", "\n cloudEnabled bool\n"})
        EXPECT_NE(std::string::npos, description.find(line)) << line << description;
    const std::string start = "Base PlayerSettings 0x8000\n AndroidProfiler bool 0x4000\n";
    EXPECT_EQ(start, description.substr(0, start.size()));
}

TEST_F(PlayerSettingsTest, DataUnderFormerNamesFillsTheCurrentFields)
{
    // A hand-made tree with just two fields, both under former names, as the description of the
    // data to convert.
    TypeTree stored;
    stored.SetTypeName(stored.Root(), "PlayerSettings");
    stored.SetFieldName(stored.Root(), "Base");
    TypeTreeIterator statistics = stored.AddChildNode(stored.Root());
    stored.SetTypeName(statistics, "bool");
    stored.SetFieldName(statistics, "enableHWStatistics");
    stored.GetNode(statistics.GetIndex()).m_ByteSize = 1;
    // Tells the reader to skip the three bytes of padding after the flag. Without it the width
    // would be read from offset 1 instead of 4.
    stored.GetNode(statistics.GetIndex()).m_MetaFlag = kAlignAfterMetaFlag;
    TypeTreeIterator width = stored.AddChildNode(stored.Root());
    stored.SetTypeName(width, "int");
    stored.SetFieldName(width, "defaultWebScreenWidth");
    stored.GetNode(width.GetIndex()).m_ByteSize = 4;

    PlayerSettings* settings = NewSettings();
    ReadObjectConverted(*settings, stored, StoredBytes().Value(UInt8(0)).Align().Int32(320).Bytes());
    // The default is true, so false can only have come from the stored enableHWStatistics byte.
    EXPECT_FALSE(settings->GetSubmitAnalytics());
    // Fields the data lacks keep their values.
    EXPECT_EQ(1024, settings->GetDefaultScreenWidth());
    // defaultScreenWidthWeb follows the two default sizes: 960 became 320.
    const std::vector<UInt8> written = WriteObjectBytes(*settings);
    // The web sizes have no getter, so the width is looked for in the written bytes, together with
    // its three neighbours to make the match unambiguous.
    const std::vector<UInt8> sizes = StoredBytes().Int32(1024).Int32(768).Int32(320).Int32(600).Bytes();
    EXPECT_NE(written.end(), std::search(written.begin(), written.end(), sizes.begin(), sizes.end()));
}

TEST_F(PlayerSettingsTest, RangesOrientationsAndColourSpace)
{
    Stored stored;
    stored.renderingPath = 7;
    stored.colorSpace = -1;
    PlayerSettings* settings = Read(stored);
    settings->CheckConsistency();
    // 7 is brought down to the upper bound of 3, and the colour space of -1 up to 0.
    EXPECT_EQ(3, settings->GetRenderingPath());
    EXPECT_EQ(0, settings->GetActiveColorSpace());

    {
        LogCapture log;
        log.ExpectError("orientation out of range");
        log.ExpectError("orientation out of range");
        // 4 is a valid default orientation but not a direction that can be asked about, so it is
        // refused like -1, with one logged error for each call.
        EXPECT_FALSE(settings->IsOrientationAllowed(4));
        EXPECT_FALSE(settings->IsOrientationAllowed(-1));
    }

    // Linear only where the graphics capabilities allow it.
    stored = Stored();
    stored.colorSpace = 1;
    settings = Read(stored);
    // No capability reader is installed yet, which counts as linear not being allowed even though
    // the settings store 1.
    EXPECT_EQ(0, settings->GetDesiredColorSpace());
    SetGraphicsColorSpaceCapabilityReader([] { return true; });
    EXPECT_EQ(1, settings->GetDesiredColorSpace());
    // GetActiveColorSpace finds the settings through the manager table, so they must be in their
    // slot first.
    SetManagerInTable(PlayerSettings::kManagerTableSlot, settings);
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());
    SetGraphicsColorSpaceCapabilityReader(nullptr);
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
}

TEST_F(PlayerSettingsTest, TheDefaultCursorIsInstalledWithAGraphicsDevice)
{
    Stored stored;
    stored.cursor = 77;
    PlayerSettings* settings = Read(stored);
    struct Case
    {
        int mode;
        bool device;
        bool installed;
    };
    // Modes 1 and 2 install the cursor, 3 and 4 do not even with a device, and the last row shows
    // that mode 1 alone is not enough.
    const Case kCases[] = {{1, true, true}, {2, true, true}, {3, true, false}, {4, true, false}, {1, false, false}};
    for (const Case& c : kCases)
    {
        // Starts each case from an untouched state; otherwise the 77 left by the second case would
        // still be there in the third, which expects 0.
        GetCursorState() = CursorState();
        if (c.device)
            SetGraphicsDeviceQuery([] { return true; });
        else
            SetGraphicsDeviceQuery(nullptr);
        settings->PostLoad(c.mode);
        EXPECT_EQ(c.installed ? 77 : 0, GetCursorState().textureInstanceID) << c.mode << c.device;
        EXPECT_EQ(c.installed, GetCursorState().changed);
    }

    // At graphics start-up, the loaded settings' cursor, device or not.
    GetCursorState() = CursorState();
    SetGraphicsDeviceQuery(nullptr);
    // With nothing in the manager slot the call must simply do nothing.
    PlayerSettings::ApplyDefaultCursor();
    EXPECT_EQ(0, GetCursorState().textureInstanceID);
    SetManagerInTable(PlayerSettings::kManagerTableSlot, settings);
    PlayerSettings::ApplyDefaultCursor();
    EXPECT_EQ(77, GetCursorState().textureInstanceID);
    EXPECT_EQ(0, GetCursorState().mode);
    // TearDown does not reset the cursor state, so the test does it here.
    GetCursorState() = CursorState();
}
} // namespace PlayerSettingsTests
