/*
 * Checks the stored layout of the graphics settings, their reset, the remapping of their
 * references and the warm-up of preloaded collections. One hand-built byte stream with distinct
 * values feeds the layout and reset tests, so a swapped or skipped field shows up as a wrong
 * number. Each test makes its own settings objects through a small owner that destroys them at the
 * end of the scope.
 */
#include "Runtime/Rendering/GraphicsSettings.h"

#include "Runtime/Objects/Serialize/GenerateIDFunctor.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace GraphicsSettingsTests
{
// Initialised with the program's statics, since gtest wants its environments registered before
// RUN_ALL_TESTS.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Owns one settings object for a scope; the destructor also runs when a failed ASSERT leaves the
// test early.
struct Settings
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(ClassID(GraphicsSettings), 0, kMemBaseObject, kCreateObjectDefault));
    ~Settings() { DestroySingleObject(settings); }
    GraphicsSettings* operator->() const { return settings; }
};

// Modes 1, 0, 2 with shaders 11, 12, 13; shaders 21 and 22 always included; collection 31
// preloaded; screen-space shadows on.
StoredBytes DistinctBytes(bool bigEndian)
{
    StoredBytes bytes(bigEndian);
    // Each setting is a 4 byte mode, a 4 byte file ID and an 8 byte path ID. The shader number
    // goes in the file ID with path 0 and is expected back as the instance ID.
    bytes.Int32(1).Int32(11).Value(SInt64(0));
    bytes.Int32(0).Int32(12).Value(SInt64(0));
    bytes.Int32(2).Int32(13).Value(SInt64(0));
    // The leading 2 is the element count, followed by that many references without modes.
    bytes.Int32(2).Int32(21).Value(SInt64(0)).Int32(22).Value(SInt64(0));
    bytes.Int32(1).Int32(31).Value(SInt64(0));
    // The padding mirrors the Align call after the bool in PlatformShaderSettings::Transfer;
    // without it the byte counts compared below would not match.
    bytes.Value(UInt8(1)).Align();
    return bytes;
}

void ExpectDistinctValues(const GraphicsSettings& settings)
{
    const int modes[] = {1, 0, 2};
    for (int kind = 0; kind < GraphicsSettings::kBuiltinShaderKindCount; ++kind)
    {
        EXPECT_EQ(modes[kind], settings.GetBuiltinShaderSetting(kind).m_Mode) << kind;
        // Shaders 11, 12 and 13 follow the order of the kinds, so an accessor that picks the wrong
        // member is caught.
        EXPECT_EQ(11 + kind, settings.GetBuiltinShaderSetting(kind).m_Shader.GetInstanceID()) << kind;
    }
    // ASSERT keeps the indexing below in range. It leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(2u, settings.GetAlwaysIncludedShaders().size());
    EXPECT_EQ(22, settings.GetAlwaysIncludedShaders()[1].GetInstanceID());
    ASSERT_EQ(1u, settings.GetPreloadedShaders().size());
    EXPECT_EQ(31, settings.GetPreloadedShaders()[0].GetInstanceID());
    EXPECT_TRUE(settings.GetUseScreenSpaceShadows());
}

TEST(GraphicsSettingsTest, StoredFormIsTheVersion5Layout)
{
    Settings settings;
    TypeTree tree;
    BuildObjectTypeTree(*settings.settings, tree);
    // Names, types and order come from Transfer, and v5 from its SetVersion call. Renaming, moving
    // or retyping a field there changes this text, and with it the layout of data already stored.
    EXPECT_EQ("Base GraphicsSettings v5 0x8000\n"
              " m_Deferred BuiltinShaderSettings\n"
              "  m_Mode int\n"
              "  m_Shader PPtr<Shader>\n"
              "   m_FileID int 0x1\n"
              "   m_PathID SInt64 0x1\n"
              " m_DeferredReflections BuiltinShaderSettings\n"
              "  m_Mode int\n"
              "  m_Shader PPtr<Shader>\n"
              "   m_FileID int 0x1\n"
              "   m_PathID SInt64 0x1\n"
              " m_LegacyDeferred BuiltinShaderSettings\n"
              "  m_Mode int\n"
              "  m_Shader PPtr<Shader>\n"
              "   m_FileID int 0x1\n"
              "   m_PathID SInt64 0x1\n"
              " m_AlwaysIncludedShaders vector\n"
              "  Array Array\n"
              "   size int\n"
              "   data PPtr<Shader>\n"
              "    m_FileID int 0x1\n"
              "    m_PathID SInt64 0x1\n"
              " m_PreloadedShaders vector\n"
              "  Array Array\n"
              "   size int\n"
              "   data PPtr<ShaderVariantCollection>\n"
              "    m_FileID int 0x1\n"
              "    m_PathID SInt64 0x1\n"
              " m_ShaderSettings PlatformShaderSettings 0x8000\n"
              "  useScreenSpaceShadows bool 0x4000\n",
              DescribeTypeTree(tree));

    Settings native;
    const std::vector<UInt8> bytes = DistinctBytes(false).Bytes();
    // Equal sizes show that the read consumed the whole stream, with nothing left over.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*native.settings, bytes));
    ExpectDistinctValues(*native.settings);
    // Writing the values back must reproduce the input byte for byte, padding included.
    EXPECT_EQ(bytes, WriteObjectBytes(*native.settings));

    Settings swapped;
    const std::vector<UInt8> bigEndian = DistinctBytes(true).Bytes();
    // The same values in big-endian order; this direction is only read, not written back.
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*swapped.settings, bigEndian, kSwapEndianess, true));
    ExpectDistinctValues(*swapped.settings);
}

// Notes every ID it is given and answers with that ID plus 100, so a test can see both the visit
// and whether the answer was stored.
class RecordingRemap : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override
    {
        visits.push_back(instanceID);
        return instanceID + 100;
    }
    std::vector<SInt32> visits;
};

TEST(GraphicsSettingsTest, ResetKeepsReferencesAndRemappingVisitsThemAll)
{
    Settings settings;
    // Loads modes 0 and 2 and shadows on, so that Reset has something to change.
    ReadObjectBytes(*settings.settings, DistinctBytes(false).Bytes());
    // Mode 0 switches deferred reflections off, whatever the shader.
    EXPECT_FALSE(settings->GetBuiltinShaderSetting(GraphicsSettings::kDeferredReflections).IsEnabled());

    settings->Reset();
    for (int kind = 0; kind < GraphicsSettings::kBuiltinShaderKindCount; ++kind)
    {
        EXPECT_EQ(1, settings->GetBuiltinShaderSetting(kind).m_Mode);
        EXPECT_EQ(11 + kind, settings->GetBuiltinShaderSetting(kind).m_Shader.GetInstanceID());
    }
    EXPECT_FALSE(settings->GetUseScreenSpaceShadows());
    EXPECT_EQ(2u, settings->GetAlwaysIncludedShaders().size());

    RecordingRemap remap;
    ObjectRefRemapTransfer transfer(0, remap, true);
    settings->RemapObjectRefs(transfer);
    // The visits follow the order of Transfer: the three settings, then the always included
    // shaders, then the preloaded collections.
    EXPECT_EQ((std::vector<SInt32>{11, 12, 13, 21, 22, 31}), remap.visits);
    // 13 + 100 here and 31 + 100 below show that new IDs are written back both into a single
    // setting and into a list element.
    EXPECT_EQ(113, settings->GetBuiltinShaderSetting(GraphicsSettings::kLegacyDeferred).m_Shader.GetInstanceID());
    EXPECT_EQ(131, settings->GetPreloadedShaders()[0].GetInstanceID());
}

} // namespace GraphicsSettingsTests

namespace GraphicsSettingsTests
{
TEST(GraphicsSettingsTest, PreloadedEntriesThatDoNotResolveArePassedOverSilently)
{
    Settings settings;
    // An empty list is the base case and warms nothing.
    EXPECT_EQ(0, settings->WarmUpPreloadedShaders());
    // An entry naming nothing, one naming an object of another class (the settings themselves),
    // and one naming an instance that does not exist.
    const SInt32 ids[] = {0, settings->GetInstanceID(), 987654};
    for (SInt32 id : ids)
    {
        ShaderVariantCollectionReference entry;
        entry.SetInstanceID(id);
        settings->GetPreloadedShadersForWriting().push_back(entry);
    }
    EXPECT_EQ(0, settings->WarmUpPreloadedShaders());
    // Entries passed over stay in the list; warming up does not prune it.
    EXPECT_EQ(3U, settings->GetPreloadedShaders().size());
}
} // namespace GraphicsSettingsTests
