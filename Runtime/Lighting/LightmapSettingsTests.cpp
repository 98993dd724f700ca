// The lightmap settings: appending and removing scenes' lightmaps with the renderer shifts of
// additive loads and unloads, the stored form with its former versions, and the decode vectors.
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace LightmapSettingsTests
{
// The initializer runs during static initialization, because GoogleTest has to know its
// environments before the tests start. The pointer itself is never read.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Makes a settings object with instance id 0 that is in no manager slot. InitializeDefaults has to
// follow Produce: the tests below count on the defaults, for example a lightmaps mode of 1. The
// caller owns the result and destroys it with DestroySingleObject.
LightmapSettings* NewLightmapSettings()
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->InitializeDefaults();
    return settings;
}

// The entries carry no textures. The tests look at list sizes, ranges and indices, so thousands of
// entries can be made without a single texture asset.
dynamic_array<LightmapData> Lightmaps(size_t count)
{
    return dynamic_array<LightmapData>(count, LightmapData(), kMemTempAlloc);
}

// A manager of its own in slot 25 for the test; the slot's earlier content comes back afterwards.
class LightmapSettingsTest : public ::testing::Test
{
protected:
    // The earlier slot content has to be read here, before the constructor body overwrites the
    // slot.
    LightmapSettingsTest() : previous(PeekManagerTable(LightmapSettings::kManagerTableSlot))
    {
        settings = NewLightmapSettings();
        // The scene callbacks are static and get no manager, so this slot is how they reach the
        // object under test.
        SetManagerInTable(LightmapSettings::kManagerTableSlot, settings);
    }
    ~LightmapSettingsTest() override
    {
        // The slot is restored before the settings are destroyed, so the table never points at a
        // dead object.
        SetManagerInTable(LightmapSettings::kManagerTableSlot, previous);
        DestroySingleObject(settings);
        for (Object* object : objects)
            DestroySingleObject(object);
        for (Orvex::GameObject* gameObject : gameObjects)
            DestroyTestHierarchy(gameObject);
    }

    // A renderer of a loaded scene with the two indices.
    MeshRenderer& AddLoadedRenderer(UInt16 staticIndex, UInt16 dynamicIndex)
    {
        Orvex::GameObject* gameObject = NewTestGameObject("Loaded", true, false);
        // Only the game object is recorded for clean-up. The renderer becomes its component and
        // must not go into the objects list as well, or it would be destroyed twice.
        gameObjects.push_back(gameObject);
        auto* renderer =
            static_cast<MeshRenderer*>(Object::Produce(ClassID(MeshRenderer), 0, kMemBaseObject, kCreateObjectDefault));
        renderer->InitializeDefaults();
        gameObject->AddComponentInternal(*renderer);
        renderer->SetLightmapIndex(staticIndex);
        renderer->SetLightmapIndexDynamic(dynamicIndex);
        return *renderer;
    }

    // Builds the manager that an additively loaded scene brings along. It stays out of the manager
    // slot and reaches the merge only through the load queue. The fixture destroys it at the end,
    // so the merge has to leave it alive.
    LightmapSettings* NewLoadedSettings(size_t lightmapCount)
    {
        LightmapSettings* loaded = NewLightmapSettings();
        objects.push_back(loaded);
        dynamic_array<LightmapData> lightmaps = Lightmaps(lightmapCount);
        loaded->SetLightmaps(lightmaps.data(), lightmaps.size());
        return loaded;
    }

    // Owned by whoever filled the slot before the test; the fixture only puts it back.
    Object* previous;
    LightmapSettings* settings;
    // Destroyed one by one in the destructor. Objects attached to a game object do not belong
    // here.
    std::vector<Object*> objects;
    std::vector<Orvex::GameObject*> gameObjects;
};

TEST_F(LightmapSettingsTest, AppendsUpToTheLimitAndRefusesBeyondIt)
{
    // 65532 + 1 fills the list to exactly 65533 entries, which is still allowed. One more would
    // make 65534 and has to be refused.
    EXPECT_TRUE(settings->AppendLightmaps(1, Lightmaps(65532)));
    EXPECT_TRUE(settings->AppendLightmaps(2, Lightmaps(1)));
    EXPECT_EQ(65533U, settings->GetLightmaps().size());
    {
        LogCapture log;
        log.ExpectError("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. ");
        EXPECT_FALSE(settings->AppendLightmaps(3, Lightmaps(1)));
    }
    // A refused append must leave no trace: the list, the two ranges and the texture cache, with
    // its one entry per lightmap, stay as the second append left them.
    EXPECT_EQ(65533U, settings->GetLightmaps().size());
    EXPECT_EQ(2U, settings->GetLightmapRanges().size());
    EXPECT_EQ(65533U, settings->GetLightmapTextureCache().size());
    // Nothing resolves: every cached id is the black texture's.
    EXPECT_EQ(UInt32(GetBlackTextureID()), settings->GetLightmapTextureCache()[100].lightmap);
}

TEST_F(LightmapSettingsTest, ScenesKeepTheirRangesAndUnloadsShiftTheRenderersAfterThem)
{
    EXPECT_TRUE(settings->AppendLightmaps(11, Lightmaps(2)));
    EXPECT_TRUE(settings->AppendLightmaps(12, Lightmaps(3)));
    // An empty list records no range.
    EXPECT_TRUE(settings->AppendLightmaps(14, Lightmaps(0)));
    EXPECT_TRUE(settings->AppendLightmaps(13, Lightmaps(4)));
    // This is a reference to the live ranges, so the checks after the unloads below see the
    // updated values without fetching them again.
    const SceneDataRanges& ranges = settings->GetLightmapRanges();
    ASSERT_EQ(3U, ranges.size());
    // Each row is scene handle, first index and count. Every range starts where the one before it
    // ends: 0 + 2 = 2, then 2 + 3 = 5.
    const SInt32 expected[3][3] = {{11, 0, 2}, {12, 2, 3}, {13, 5, 4}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i][0], ranges[i].sceneHandle);
        EXPECT_EQ(expected[i][1], ranges[i].first);
        EXPECT_EQ(expected[i][2], ranges[i].count);
    }

    // Scene 12 holds indices 2 to 4, so removing it moves every index from 5 up by -3: 7 becomes
    // 4, 5 becomes 2 and 0xFFFD becomes 0xFFFA. Index 5 tests the boundary, being the first one
    // after the removed range. Index 1 lies before the range, and 0xFFFE and 0xFFFF are reserved,
    // so these three stay.
    const UInt16 before[] = {7, 1, 5, 0xFFFD, 0xFFFE, 0xFFFF};
    const UInt16 after[] = {4, 1, 2, 0xFFFA, 0xFFFE, 0xFFFF};
    std::vector<std::unique_ptr<TestBoxRenderer>> renderers;
    for (UInt16 index : before)
    {
        renderers.push_back(std::make_unique<TestBoxRenderer>());
        renderers.back()->SetLightmapIndex(index);
        // The unload callback is given only a scene handle, so it can shift only renderers that
        // are registered in the renderer scene.
        renderers.back()->handle = GetRendererScene().AddRenderer(*renderers.back());
    }

    // The scene that brought nothing changes nothing.
    LightmapSettings::SceneUnloadedCallback(14);
    EXPECT_EQ(7, renderers[0]->GetLightmapIndex());

    LightmapSettings::SceneUnloadedCallback(12);
    // Scene 13 is now the second range. Its start moved from 5 to 2 while its count stayed 4, and
    // the list shrank from 9 entries to 6.
    ASSERT_EQ(2U, ranges.size());
    EXPECT_EQ(2, ranges[1].first);
    EXPECT_EQ(4, ranges[1].count);
    EXPECT_EQ(6U, settings->GetLightmaps().size());
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(after[i], renderers[i]->GetLightmapIndex()) << "renderer " << i;

    // The last-loaded scene leaves nothing behind it to shift.
    const SceneRangeShift last = settings->RemoveSceneLightmaps(13);
    // Scene 13 held indices 2 to 5 at the end of the list. No later range exists, so the result is
    // the "nothing to shift" pair, although its four lightmaps are still removed.
    EXPECT_EQ(-1, last.firstAfter);
    EXPECT_EQ(0, last.delta);
    EXPECT_EQ(2U, settings->GetLightmaps().size());

    // The renderers are unregistered before the vector destroys them, so the global renderer scene
    // keeps none of them into the next test.
    for (auto it = renderers.rbegin(); it != renderers.rend(); ++it)
        GetRendererScene().RemoveRenderer((*it)->handle);
}

TEST_F(LightmapSettingsTest, AdditiveLoadShiftsOnlyTheLoadedRenderers)
{
    EXPECT_TRUE(settings->AppendLightmaps(1, Lightmaps(3)));
    // The dynamic half shifts by the number of system atlases the current manager already has,
    // here 2. The static half shifts by its 3 lightmaps.
    settings->GetEnlightenSceneMapping().GetSystemAtlases().resize(2);

    LightmapSettings* loaded = NewLoadedSettings(2);
    MeshRenderer& first = AddLoadedRenderer(0, 0);
    // Tests the edge of the reserved values. Static 0xFFFE must not move, while dynamic 0xFFFD
    // lies just below them and does: 0xFFFD + 2 = 0xFFFF, which means no lightmap.
    MeshRenderer& none = AddLoadedRenderer(0xFFFE, 0xFFFD);
    MeshRenderer& off = AddLoadedRenderer(0xFFFF, 0xFFFF);
    // This renderer is left out of the queue below on purpose. It stands for one that was already
    // loaded, whose indices refer to the current manager's own lightmaps.
    MeshRenderer& resident = AddLoadedRenderer(1, 1);

    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(first);
    queue.Add(none);
    queue.Add(off);
    // Load mode 1 takes the merge path. The single-load test further down passes 0, which makes
    // the whole content one scene's range instead.
    LightmapSettings::SceneLoadedCallback(2, queue, 1);

    EXPECT_EQ(3, first.GetLightmapIndex());
    EXPECT_EQ(2, first.GetLightmapIndexDynamic());
    EXPECT_EQ(0xFFFE, none.GetLightmapIndex());
    EXPECT_EQ(0xFFFF, none.GetLightmapIndexDynamic());
    EXPECT_EQ(0xFFFF, off.GetLightmapIndex());
    EXPECT_EQ(0xFFFF, off.GetLightmapIndexDynamic());
    // A renderer outside the loaded lists keeps its indices.
    EXPECT_EQ(1, resident.GetLightmapIndex());
    EXPECT_EQ(1, resident.GetLightmapIndexDynamic());
    // The current manager now has its own 3 lightmaps followed by the 2 loaded ones, so the new
    // range starts at 3, the same amount by which the renderer's static index moved.
    EXPECT_EQ(5U, settings->GetLightmaps().size());
    ASSERT_EQ(2U, settings->GetLightmapRanges().size());
    EXPECT_EQ(3, settings->GetLightmapRanges()[1].first);
}

// A refused append leaves the loaded renderers without a lightmap: shifted, they would point past
// the list, unshifted at another scene's lightmaps.
TEST_F(LightmapSettingsTest, RefusedAdditiveLightmapsLeaveTheLoadedRenderersWithoutALightmap)
{
    // This leaves room for one more lightmap. The loaded scene brings two, and 65532 + 2 = 65534
    // is over the limit.
    EXPECT_TRUE(settings->AppendLightmaps(1, Lightmaps(65532)));
    LightmapSettings* loaded = NewLoadedSettings(2);
    MeshRenderer& lit = AddLoadedRenderer(1, 0xFFFF);
    MeshRenderer& unlit = AddLoadedRenderer(0xFFFE, 0xFFFF);
    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(lit);
    queue.Add(unlit);
    {
        LogCapture log;
        log.ExpectError("Can't append 2 lightmaps, since that would exceed the 65533 lightmaps limit. ");
        LightmapSettings::SceneLoadedCallback(2, queue, 5);
    }
    // The lit renderer is set to 0xFFFF. The other one had no lightmap to lose, so its 0xFFFE is
    // kept and not rewritten.
    EXPECT_EQ(0xFFFF, lit.GetLightmapIndex());
    EXPECT_EQ(0xFFFE, unlit.GetLightmapIndex());
    // The append is all or nothing: the one free entry is not filled with the first of the two
    // lightmaps, and the scene gets no range.
    EXPECT_EQ(65532U, settings->GetLightmaps().size());
    EXPECT_EQ(1U, settings->GetLightmapRanges().size());
}

TEST_F(LightmapSettingsTest, AdditiveSceneWarnsOfAnotherModeAndBringsItsLightProbes)
{
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(ClassID(LightProbes), 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(probes);
    // One position is enough for HasLightProbes, but no tetrahedra are built from it. That lets
    // the checks below tell the two queries apart.
    probes->GetPositions().push_back(Vector3f::zero);

    // No lightmaps and no GI systems: the probes are still taken.
    LightmapSettings* withProbes = NewLoadedSettings(0);
    withProbes->SetLightProbes(probes);
    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*withProbes);
    EXPECT_FALSE(settings->HasLightProbes());
    LightmapSettings::SceneLoadedCallback(2, queue, 1);
    EXPECT_EQ(probes->GetInstanceID(), settings->GetLightProbesInstanceID());
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_FALSE(settings->HasLightProbeTetrahedra());

    LightmapSettings* otherMode = NewLoadedSettings(1);
    otherMode->SetLightmapsMode(2);
    // A new queue is needed, because the first one still lists the manager that was merged
    // already.
    PostLoadQueue second(kMemTempAlloc);
    second.Add(*otherMode);
    {
        LogCapture log;
        LightmapSettings::SceneLoadedCallback(3, second, 1);
        // An ASSERT, since the next check reads entry 0. Exactly one message is expected, so the
        // merge may log nothing besides the mode warning.
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_EQ("The loaded level has a different lightmaps mode than the current one. Current: 1. Loaded: 2. "
                  "Will use: 1.",
                  log.Entries()[0].message);
    }
    // The current manager's mode wins: the loaded mode 2 is reported but not taken over.
    EXPECT_EQ(1, settings->GetLightmapsMode());
    // Its asset without probes leaves the current ones.
    EXPECT_EQ(probes->GetInstanceID(), settings->GetLightProbesInstanceID());
}

TEST_F(LightmapSettingsTest, SingleLoadMakesTheSceneTheOnlyRange)
{
    settings->AppendLightmaps(1, Lightmaps(2));
    settings->AppendLightmaps(2, Lightmaps(1));
    // The systems are put in directly, so no scene range covers them yet. The callback has to
    // create that range as well as replace the lightmap ranges.
    settings->GetEnlightenSceneMapping().GetSystems().resize(4);
    PostLoadQueue queue(kMemTempAlloc);
    // With mode 0 the callback works on the manager already in the slot, so the queue can be
    // empty. The ranges of scenes 1 and 2 are replaced by one for scene 9 that covers all 2 + 1 =
    // 3 lightmaps.
    LightmapSettings::SceneLoadedCallback(9, queue, 0);
    ASSERT_EQ(1U, settings->GetLightmapRanges().size());
    EXPECT_EQ(9, settings->GetLightmapRanges()[0].sceneHandle);
    EXPECT_EQ(3, settings->GetLightmapRanges()[0].count);
    ASSERT_EQ(1U, settings->GetEnlightenSceneMapping().GetSceneRanges().size());
    EXPECT_EQ(4, settings->GetEnlightenSceneMapping().GetSceneRanges()[0].count);
}

// The reader is installed as a plain function pointer and cannot carry state, so the test passes
// it the wanted color space through this variable.
SInt32 s_ColorSpace = kGammaColorSpace;
bool ReadColorSpace(SInt32* colorSpace)
{
    *colorSpace = s_ColorSpace;
    return true;
}

TEST_F(LightmapSettingsTest, DecodeVectors)
{
    // Checked before the color space readers are installed below, so it does not depend on them.
    EXPECT_EQ(ComputeHDRDecodeVector(0, false), settings->GetLightmapDecodeValues());
    // The first component is 5 in both color spaces. The second is 1 / 2.2 = 0.4545 in gamma space
    // and 1 in linear space.
    const struct
    {
        SInt32 colorSpace;
        Vector4f expected;
    } cases[] = {{kGammaColorSpace, Vector4f(5.0F, 0.45454547F, 0.0F, 0.0F)},
                 {kLinearColorSpace, Vector4f(5.0F, 1.0F, 0.0F, 0.0F)}};
    for (const auto& c : cases)
    {
        s_ColorSpace = c.colorSpace;
        SetGraphicsColorSpaceCapabilityReader([] { return true; });
        SetPlayerSettingsColorSpaceReader(&ReadColorSpace);
        EXPECT_EQ(c.expected, settings->GetDynamicLightmapDecodeValues()) << c.colorSpace;
        // Both readers are global and have to be cleared, or later tests would see this color
        // space. The check above is an EXPECT, which does not return on failure, so these calls
        // are still reached.
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
    }
}

// The stored layouts of earlier versions, written by the project's own writer: version 1 had no
// lightmaps mode and GI settings with the dynamic-environment flag; version 2 the present GI
// settings without the mode's present meaning.
struct FormerGISettings
{
    // The present GISettings reads this flag only from data of version 1 or lower, which is why
    // the struct below sets version 1. It uses the present type's name, so that the stored tree
    // looks like an older layout of the same type.
    bool dynamicEnvironment = false;
    static const char* GetTypeString() { return "GISettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        transfer.Align();
    }
};

struct FormerLightmapSettings
{
    // Selects both the version number that is stored and the GI layout that goes with it. It has
    // to be set before the tree and the bytes are made.
    int version = 1;
    // Stored as 0 in both versions. The tests expect 1 after reading, so that value has to come
    // from the conversion and not from the data.
    SInt32 lightmapsMode = 0;
    FormerGISettings formerGI;
    GISettings gi;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        if (version == 1)
            transfer.Transfer(formerGI, "m_GISettings");
        else
            transfer.Transfer(gi, "m_GISettings");
    }
};

// Sends a former layout through the converting reader. The type tree and the bytes have to
// describe the same layout, so both are made from the same object with the same version.
void ReadFormer(LightmapSettings& settings, FormerLightmapSettings& stored)
{
    TypeTree tree;
    BuildValueTree(stored, tree);
    std::vector<UInt8> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { stored.Transfer(transfer); });
    ReadObjectConverted(settings, tree, bytes);
}

TEST_F(LightmapSettingsTest, FormerVersionsAreBroughtUpToDate)
{
    FormerLightmapSettings version2;
    version2.version = 2;
    // Version 2 data must keep its realtime flag: only versions up to 1 have it switched off.
    // Environment mode 2 also survives, because this GI block is stored with its own present
    // version.
    version2.gi.m_EnableRealtimeLightmaps = true;
    version2.gi.m_EnvironmentLightingMode = 2;
    ReadFormer(*settings, version2);
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_TRUE(settings->GetGISettings().m_EnableRealtimeLightmaps);
    EXPECT_EQ(2U, settings->GetGISettings().m_EnvironmentLightingMode);

    FormerLightmapSettings version1;
    version1.formerGI.dynamicEnvironment = false;
    // The same settings object is read into again, so it still holds realtime lightmaps on and
    // environment mode 2 from the version 2 data. The conversion has to replace both: realtime
    // goes off, and the cleared flag gives mode 1.
    ReadFormer(*settings, version1);
    EXPECT_EQ(1, settings->GetLightmapsMode());
    EXPECT_TRUE(settings->GetGISettings().m_EnableBakedLightmaps);
    EXPECT_FALSE(settings->GetGISettings().m_EnableRealtimeLightmaps);
    EXPECT_EQ(1U, settings->GetGISettings().m_EnvironmentLightingMode);

    version1.formerGI.dynamicEnvironment = true;
    ReadFormer(*settings, version1);
    EXPECT_EQ(0U, settings->GetGISettings().m_EnvironmentLightingMode);
}

TEST_F(LightmapSettingsTest, CurrentVersionRoundTripsThroughEveryReader)
{
    // The values differ from the defaults (mode 1, scale 1.0, realtime on), so a field that a
    // reader skips shows up as a failed check.
    settings->SetLightmapsMode(2);
    settings->GetGISettings().m_IndirectOutputScale = 0.5F;
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    settings->AppendLightmaps(1, Lightmaps(3));
    EnlightenSystemInformation system;
    system.rendererSize = 2;
    // A single byte inside the hash is set, so a hash that is read from a shifted position would
    // be noticed.
    system.inputSystemHash.bytes[3] = 7;
    settings->GetEnlightenSceneMapping().GetSystems().push_back(system);
    EnlightenRendererInformation renderer;
    renderer.renderer.SetInstanceID(0);
    renderer.systemId = 0;
    settings->GetEnlightenSceneMapping().GetRenderers().push_back(renderer);

    const std::vector<UInt8> bytes = WriteObjectBytes(*settings);
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree);
    // Pass 0 reads the bytes directly, pass 1 goes through the converting reader with the type
    // tree. The tree has the present version, so none of the upgrades may run: mode 2 must not
    // turn into 1.
    for (int reader = 0; reader < 2; ++reader)
    {
        LightmapSettings* copy = NewLightmapSettings();
        // The number of bytes read has to equal the number written, which shows that the reader
        // neither stopped early nor ran past the end.
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes));
        else
            EXPECT_EQ(bytes.size(), ReadObjectConverted(*copy, tree, bytes));
        EXPECT_EQ(2, copy->GetLightmapsMode()) << reader;
        EXPECT_EQ(0.5F, copy->GetGISettings().m_IndirectOutputScale);
        EXPECT_FALSE(copy->GetGISettings().m_EnableRealtimeLightmaps);
        EXPECT_EQ(3U, copy->GetLightmaps().size());
        ASSERT_EQ(1U, copy->GetEnlightenSceneMapping().GetSystems().size());
        EXPECT_EQ(7, copy->GetEnlightenSceneMapping().GetSystems()[0].inputSystemHash.bytes[3]);
        EXPECT_EQ(2U, copy->GetEnlightenSceneMapping().GetSystems()[0].rendererSize);
        EXPECT_NE(nullptr, copy->GetEnlightenSceneMapping().GetRendererInformation(0));
        DestroySingleObject(copy);
    }
}
} // namespace LightmapSettingsTests
