#include "Runtime/Substance/SubstanceSystem.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Substance/ProceduralGraph.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Substance/ProceduralCache.h"
#include "Runtime/Substance/ProceduralCacheFile.h"

#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <thread>

struct SubstanceSystemAccess
{
    static void Append(SubstanceSystem& system, UInt32 kind)
    {
        SubstanceCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = kind;
        system.AppendCommand(system.m_QueueA, command);
    }
    static std::vector<UInt32> KindsInA(const SubstanceSystem& system)
    {
        std::vector<UInt32> kinds;
        for (size_t i = 0; i < system.m_QueueA.Count(); ++i)
            kinds.push_back(system.m_QueueA.Data()[i].kind);
        return kinds;
    }
};

namespace
{
using namespace procedural;

class FakeTexture final : public ISubstanceTexture
{
public:
    void UploadGeneratedData(const SubstanceOutputTexture& output) override
    {
        pixels.assign(output.pixels, output.pixels + output.size);
        mipCount = output.mipCount;
        ++uploads;
    }
    std::vector<UInt8> pixels;
    UInt32 mipCount = 0;
    int uploads = 0;
};

class FakeMaterial final : public ISubstanceMaterial
{
public:
    FakeMaterial(SInt32 instanceID, SubstancePackageData* package, const std::string& prototype)
    {
        m_InstanceID = instanceID;
        data.instanceID = instanceID;
        data.SetPackage(package);
        data.prototypeName = prototype;
    }
    ~FakeMaterial()
    {
        if (data.linked)
            data.linked->Release();
        data.linked = nullptr;
    }
    void FillSnapshot(ProceduralMaterialData& snapshot) override
    {
        data.flags = m_Flags;
        snapshot = data;
    }
    void ApplyData(const ProceduralMaterialData& snapshot) override
    {
        data = snapshot;
        m_Flags = data.flags;
        m_Linked = data.linked;
        for (ProceduralOutputDesc& output : data.outputs)
            output.present = true;
    }
    void UpdateAnimatedTime(float) override {}
    void CheckNotFrozen(const char*) override {}
    void FreeInputImages() override {}
    const char* GetName() const override { return "fake"; }

    ProceduralMaterialData data;
};

// The null device with fences that count, and the fences it was asked to wait on.
class FenceDevice final : public GfxDeviceNull
{
public:
    UInt32 InsertCPUFence() override { return ++inserted; }
    void WaitOnCPUFence(UInt32 fence) override { waited.push_back(fence); }
    UInt32 inserted = 0;
    std::vector<UInt32> waited;
};

class FakeHost final : public ISubstanceHost
{
public:
    ISubstanceMaterial* FindMaterial(SInt32 id, bool) override
    {
        auto found = materials.find(id);
        return found == materials.end() ? nullptr : found->second;
    }
    ISubstanceTexture* FindTexture(SInt32 id, bool) override
    {
        auto found = textures.find(id);
        return found == textures.end() ? nullptr : found->second;
    }
    // Every texture is one colour, the instance ID's low byte in its red channel.
    SubstanceImageCopy CopyTextureToImage(SInt32 id, const RasterView& image) override
    {
        if (id == 0)
            return SubstanceImageCopy::kNoTexture;
        RasterView::Clear(image, ColorRGBA32(UInt8(id), 0, 0, 255), kClearColorAndAlpha);
        return SubstanceImageCopy::kCopied;
    }
    bool IsWorldPlaying() override { return false; }
    float GetGameTime() override { return 0.0f; }

    std::map<SInt32, ISubstanceMaterial*> materials;
    std::map<SInt32, ISubstanceTexture*> textures;
};

// A checker (8 cells) through a colour mix bound to "mixColour" (output 201) and a uniform bound to
// "tint" (output 202), and a blend of black toward a colour by "amount", an int2 input (output 203).
Graph TestGraph()
{
    Graph graph;
    graph.inputs.push_back({101, kInputFloat4, "mixColour", {1.0f, 0.0f, 0.0f, 1.0f}});
    graph.inputs.push_back({102, kInputFloat4, "tint", {0.0f, 0.0f, 1.0f, 1.0f}});
    graph.inputs.push_back({103, kInputInt2, "amount", {0, 0, 0, 0}});
    GraphNode checker;
    checker.kind = NodeKind::kChecker;
    checker.params[0] = 8;
    checker.params[4] = checker.params[5] = checker.params[6] = checker.params[7] = 1.0f;
    GraphNode mix;
    mix.kind = NodeKind::kMix;
    mix.sourceA = 0;
    mix.params[4] = 0.25f;
    mix.boundInput = 1;
    GraphNode tint;
    tint.kind = NodeKind::kUniform;
    tint.boundInput = 2;
    GraphNode colour;
    colour.kind = NodeKind::kUniform;
    colour.params[0] = 0.25f;
    colour.params[3] = 1.0f;
    GraphNode blend;
    blend.kind = NodeKind::kBlend;
    blend.sourceB = 3;
    blend.boundInput = 3;
    graph.nodes = {checker, mix, tint, colour, blend};
    graph.outputs = {{201, 1, 4, 4}, {202, 2, 4, 4}, {203, 4, 2, 2}};
    return graph;
}

class SubstanceSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Package.assembly = WriteGraph(TestGraph());
        m_System = std::make_unique<SubstanceSystem>(m_Host, 0, false);
    }
    void TearDown() override
    {
        m_System.reset();
        m_Materials.clear();
    }

    FakeMaterial& AddMaterial(SInt32 id, const std::string& prototype = "checker", UInt32 flags = 0)
    {
        auto material = std::make_unique<FakeMaterial>(id, &m_Package, prototype);
        material->Flags() = flags | kProceduralRegenerateAll;
        const Graph graph = TestGraph();
        for (size_t i = 0; i < graph.inputs.size(); ++i)
        {
            SubstanceInput input;
            input.name = graph.inputs[i].name;
            input.declaredUid = graph.inputs[i].uid;
            input.internalType = graph.inputs[i].type;
            input.flags = kSubstanceInputMustApply;
            std::memcpy(input.value, graph.inputs[i].value, sizeof(input.value));
            for (size_t o = 0; o < graph.outputs.size(); ++o)
                if (OutputDependsOnInput(graph, UInt32(o), UInt32(i)))
                    input.alteredTexturesUID.insert(graph.outputs[o].uid);
            material->data.inputs.push_back(input);
        }
        for (size_t o = 0; o < graph.outputs.size(); ++o)
        {
            ProceduralOutputDesc output;
            output.declaredUid = graph.outputs[o].uid;
            output.textureInstanceID = id * 10 + SInt32(o) + 1;
            output.mipmaps = 1;
            material->data.outputs.push_back(output);
            auto texture = std::make_unique<FakeTexture>();
            m_Host.textures[output.textureInstanceID] = texture.get();
            m_Textures[output.textureInstanceID] = std::move(texture);
        }
        m_Host.materials[id] = material.get();
        m_Materials.push_back(std::move(material));
        return *m_Materials.back();
    }

    FakeTexture& Texture(SInt32 id) { return *m_Textures.at(id); }

    // Runs frames, with the worker's batch after each, until the system is idle.
    void Pump()
    {
        for (int frame = 0; frame < 50 && m_System->IsProcessing(); ++frame)
        {
            m_System->Update(false);
            m_System->RunWorkerBatch();
        }
        ASSERT_FALSE(m_System->IsProcessing());
    }

    void Request(FakeMaterial& material)
    {
        material.IncrementOutstandingRequests();
        m_System->QueueSubstance(material, 0);
    }

    FenceDevice m_Device;
    ScopedCurrentGfxDevice m_CurrentDevice{&m_Device};
    FakeHost m_Host;
    SubstancePackageData m_Package;
    std::unique_ptr<SubstanceSystem> m_System;
    std::vector<std::unique_ptr<FakeMaterial>> m_Materials;
    std::map<SInt32, std::unique_ptr<FakeTexture>> m_Textures;
};

substance::HandleStatistics Statistics(FakeMaterial& material)
{
    substance::HandleStatistics statistics = {};
    substance::HandleGetStatistics(material.GetLinkedData()->engineHandle, &statistics);
    return statistics;
}

TEST_F(SubstanceSystemTest, LinksComputesAndUploadsTheNodeMaths)
{
    EXPECT_EQ(m_System.get(), GetSubstanceSystem());
    EXPECT_EQ(m_System.get(), GetIProceduralMaterials());
    FakeMaterial& material = AddMaterial(1);
    Request(material);
    Pump();
    ASSERT_NE(nullptr, material.GetLinkedData());
    EXPECT_EQ(0, material.GetOutstandingRequests());
    EXPECT_EQ(0, material.GetLinkedData()->integrationCount.load());
    EXPECT_FALSE(material.Flags() & kProceduralAwaitingFirstIntegration);
    // Texel (16, 0) lies in an odd cell (2 cells of 16 x 16 texels... 8 cells of 2 texels here).
    const FakeTexture& mix = Texture(11);
    ASSERT_EQ(16u * 16u * 4u, mix.pixels.size());
    EXPECT_EQ(UInt8(std::lround(0.25f * 255)), mix.pixels[0]);
    EXPECT_EQ(255, mix.pixels[2 * 4 + 0]);
    EXPECT_EQ(UInt8(std::lround(0.75f * 255)), mix.pixels[2 * 4 + 1]);
    EXPECT_EQ(1, Texture(12).uploads);
    EXPECT_EQ(1, Texture(13).uploads);
}

TEST_F(SubstanceSystemTest, AnInputChangeRegeneratesOnlyItsOutputsAndReadableRegeneratesAll)
{
    FakeMaterial& material = AddMaterial(1);
    Request(material);
    Pump();

    // The int2 input (1.7, 2.2) reaches the kit as (1, 2): the blend goes exactly to its colour.
    material.data.inputs[2].value[0] = 1.7f;
    material.data.inputs[2].value[1] = 2.2f;
    material.data.inputs[2].flags |= kSubstanceInputValueChanged;
    Request(material);
    Pump();
    EXPECT_EQ(1, Texture(11).uploads);
    EXPECT_EQ(1, Texture(12).uploads);
    EXPECT_EQ(2, Texture(13).uploads);
    EXPECT_EQ(UInt8(std::lround(0.25f * 255)), Texture(13).pixels[0]);

    material.data.inputs[1].value[1] = 1.0f;
    material.data.inputs[1].flags |= kSubstanceInputValueChanged;
    Request(material);
    Pump();
    EXPECT_EQ(1, Texture(11).uploads);
    EXPECT_EQ(2, Texture(12).uploads);
    EXPECT_EQ(255, Texture(12).pixels[1]);

    // Nothing changed: the kit hears "nothing to compute" and the request still comes down.
    Request(material);
    Pump();
    EXPECT_EQ(UInt32(substance::kControlNothingToCompute), Statistics(material).lastControl);
    EXPECT_EQ(0, material.GetOutstandingRequests());
    EXPECT_EQ(2, Texture(12).uploads);

    material.Flags() |= kProceduralReadable;
    Request(material);
    Pump();
    EXPECT_EQ(2, Texture(11).uploads);
    EXPECT_EQ(3, Texture(12).uploads);
    EXPECT_EQ(3, Texture(13).uploads);
    EXPECT_EQ(UInt32(substance::kControlComputationDone), Statistics(material).lastControl);
}

TEST_F(SubstanceSystemTest, TwoComputeRequestsBeforeTheWorkerTakesTheQueueMakeOneCommand)
{
    FakeMaterial& material = AddMaterial(1);
    Request(material);
    Pump();
    const SInt32 pending = m_System->GetPendingCommands();
    Request(material);
    Request(material);
    const std::vector<UInt32> kinds = SubstanceSystemAccess::KindsInA(*m_System);
    EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), 6u));
    EXPECT_EQ(pending + 1, m_System->GetPendingCommands());
    EXPECT_EQ(1, material.GetOutstandingRequests());
    Pump();
    EXPECT_EQ(0, material.GetOutstandingRequests());
}

TEST_F(SubstanceSystemTest, BatchesOfMoreThan42CommandsFreeTheirBuffer)
{
    Pump();
    for (int count : {42, 43})
    {
        // Kind 4 does nothing and kinds above 14 are ignored; each still counts down.
        for (int i = 0; i < count; ++i)
            SubstanceSystemAccess::Append(*m_System, i % 2 ? 4u : 15u + UInt32(i));
        EXPECT_EQ(count, m_System->GetPendingCommands());
        m_System->Update(false);
        m_System->RunWorkerBatch();
        EXPECT_EQ(0, m_System->GetPendingCommands());
        EXPECT_EQ(0u, m_System->GetQueueB().Count());
        if (count == 42)
            EXPECT_EQ(64u, m_System->GetQueueB().Capacity());
        else
            EXPECT_EQ(0u, m_System->GetQueueB().Capacity());
    }
}

TEST_F(SubstanceSystemTest, AMaterialDestroyedBeforeIntegrationHasItsOutputsDiscarded)
{
    FakeMaterial& material = AddMaterial(1);
    Request(material);
    // Link, then hand back and compute: the results wait in queue R.
    for (int frame = 0; frame < 2; ++frame)
    {
        m_System->Update(false);
        m_System->RunWorkerBatch();
    }
    EXPECT_EQ(0, m_System->GetOutputsPending());
    m_Host.materials.erase(1);
    m_System->Update(false);
    EXPECT_EQ(0, m_System->GetOutputsPending());
    const std::vector<UInt32> kinds = SubstanceSystemAccess::KindsInA(*m_System);
    EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), 13u));
    EXPECT_EQ(0, Texture(11).uploads);
    EXPECT_EQ(1, m_System->GetFenceCount());
    Pump();
    EXPECT_EQ(0, m_System->GetFenceCount());
    EXPECT_EQ(std::vector<UInt32>{m_Device.inserted}, m_Device.waited);
}

TEST_F(SubstanceSystemTest, MaterialsOfOnePackageShareOnePushUnlessTheirPrototypesMatch)
{
    FakeMaterial& first = AddMaterial(1, "a");
    FakeMaterial& second = AddMaterial(2, "b");
    FakeMaterial& third = AddMaterial(3, "a");
    for (FakeMaterial* material : {&first, &second, &third})
        Request(*material);
    Pump();
    ASSERT_NE(nullptr, first.GetLinkedData());
    EXPECT_EQ(first.GetLinkedData(), second.GetLinkedData());
    EXPECT_EQ(first.GetLinkedData(), third.GetLinkedData());
    // "b" reused the assembly "a" pushed: its inputs keep their UIDs. The second "a" pushed it
    // again, and its inputs were renumbered.
    EXPECT_EQ(first.data.inputs[0].declaredUid, second.data.inputs[0].uid);
    EXPECT_NE(third.data.inputs[0].declaredUid, third.data.inputs[0].uid);
    EXPECT_EQ(1, Texture(31).uploads);
    EXPECT_EQ(Texture(11).pixels, Texture(31).pixels);
}

TEST_F(SubstanceSystemTest, AMaterialSharingThroughThePackageReusesItsStoredBytes)
{
    FakeMaterial& first = AddMaterial(1, "a", kProceduralSharePackageData);
    Request(first);
    Pump();
    ASSERT_TRUE(m_Package.HasLinkedData("a"));
    EXPECT_EQ(m_Package.GetLinkedData("a"), first.GetLinkedData()->linkedData);
    EXPECT_TRUE(first.GetLinkedData()->storedInPackage);

    FakeMaterial& second = AddMaterial(2, "a", kProceduralSharePackageData);
    Request(second);
    Pump();
    EXPECT_NE(first.GetLinkedData(), second.GetLinkedData());
    EXPECT_EQ(m_Package.GetLinkedData("a"), second.GetLinkedData()->linkedData);
    EXPECT_EQ(Texture(11).pixels, Texture(21).pixels);
}

TEST_F(SubstanceSystemTest, UsageFourInARGBTakesItsChannelsInSlotsOneToThreeThenZero)
{
    FakeMaterial& material = AddMaterial(1);
    material.data.outputs[0].usageMode = 4;
    material.data.outputs[0].textureFormat = 5;
    Request(material);
    Pump();
    // Texel 0 of the mix: (0.25, 0, 0, 1) -> A in slot 0, R, 1 - G, B in slots 1 to 3.
    const std::vector<UInt8>& pixels = Texture(11).pixels;
    const UInt8 expected[4] = {255, UInt8(std::lround(0.25f * 255)), 255, 0};
    EXPECT_EQ(0, std::memcmp(expected, pixels.data(), 4));
}

TEST(SubstanceBudgets, ProcessorBytesAndLevels)
{
    struct
    {
        SInt32 mode;
        int processors;
        int firstOne; // index of the first byte 1, 32 for none
    } cases[] = {{1, 4, 1}, {1, 1, 1}, {2, 6, 3}, {2, 1, 1}, {2, 0, 1}, {0, 6, 32}, {3, 8, 32}};
    for (const auto& c : cases)
    {
        UInt8 bytes[32];
        SubstanceProcessorBytes(c.mode, c.processors, bytes);
        for (int j = 0; j < 32; ++j)
            EXPECT_EQ(j >= c.firstOne ? 1 : 9, bytes[j]) << c.mode << " " << c.processors << " " << j;
    }
    const UInt64 levels[] = {67108864, 134217728, 268435456, 0, 1, 1};
    for (SInt32 level = 0; level < 6; ++level)
        EXPECT_EQ(levels[level], SubstanceBudgetForLevel(level)) << level;
}

TEST_F(SubstanceSystemTest, TheActiveBudgetGoesToTheComputingHandle)
{
    FakeMaterial& material = AddMaterial(1);
    m_System->SetProcessorCountForTests(6);
    Request(material);
    Pump();
    // A material that does not generate on demand has its budget released after its first
    // computation: the idle level 4 gives 1 byte.
    EXPECT_EQ(1u, Statistics(material).resources.memoryBudget);
    // A computation activates its handle's budget: level 2, then level 4 (1, taken as 64 MiB).
    for (auto [level, budget] : {std::pair<SInt32, UInt64>{2, UInt64(256) << 20}, {4, UInt64(64) << 20}})
    {
        material.GetLinkedData()->activeBudgetLevel = level;
        material.data.inputs[0].flags |= kSubstanceInputValueChanged;
        Request(material);
        Pump();
        EXPECT_EQ(budget, Statistics(material).resources.memoryBudget) << level;
    }
    m_System->QueueSubstance(material, 1);
    Pump();
    EXPECT_EQ(1u, Statistics(material).resources.memoryBudget);
    EXPECT_EQ(9, Statistics(material).resources.processors[0]);
}
} // namespace

namespace
{
// The same work on the system's own worker thread: WaitForAll pumps the main thread's side.
TEST_F(SubstanceSystemTest, TheWorkerThreadLinksAndComputesWhileTheMainThreadWaits)
{
    m_System.reset();
    m_System = std::make_unique<SubstanceSystem>(m_Host, 0, true);
    FakeMaterial& first = AddMaterial(1, "a");
    FakeMaterial& second = AddMaterial(2, "b");
    Request(first);
    Request(second);
    float progress = 0.0f;
    SubstanceProgress record = {&progress, 0.5f, 0.0f, 0.0f};
    m_System->WaitForAll(&record);
    EXPECT_FALSE(m_System->IsProcessing());
    EXPECT_EQ(1, Texture(11).uploads);
    EXPECT_EQ(Texture(11).pixels, Texture(21).pixels);
    EXPECT_EQ(0, first.GetOutstandingRequests());
    EXPECT_EQ(0, second.GetOutstandingRequests());
    // Nothing was waiting in the link list when the wait began: the total stays 0 and the
    // progress reads 1.
    EXPECT_EQ(1.0f, progress);
}
} // namespace

namespace
{
// A size above 32 bits is printed whole.
TEST(SubstanceSystemMemory, AFailedKitAllocationNamesItsSize)
{
#if defined(ORVEX_SANITIZER_BUILD)
    GTEST_SKIP() << "the sanitizer's allocator stops the process on a request it cannot serve";
#endif
    LogCapture log;
    log.AllowAnyErrors();
    const size_t size = size_t(1) << 62;
    EXPECT_EQ(nullptr, SubstanceSystem::OnMalloc(size, 16));
    bool found = false;
    for (const LogCapture::Entry& entry : log.Entries())
        found = found || entry.message == "Could not allocate 4611686018427387904 bytes in OnMalloc (SubstanceSystem)";
    EXPECT_TRUE(found);
}
} // namespace

namespace
{
// A material whose package cannot be pushed fails alone; the others of the run are linked.
TEST_F(SubstanceSystemTest, AFailingMaterialLeavesTheRestOfTheRunLinked)
{
    SubstancePackageData damaged;
    damaged.assembly = {'O', 'X', 'P', 'G', 9};
    FakeMaterial& good = AddMaterial(1, "a");
    FakeMaterial& bad = AddMaterial(2, "a");
    bad.data.SetPackage(&damaged);
    FakeMaterial& orphan = AddMaterial(3, "a");
    orphan.data.SetPackage(nullptr);
    LogCapture log;
    log.ExpectError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
    log.ExpectError("Failed to initialize substance linker");
    for (FakeMaterial* material : {&good, &bad, &orphan})
        Request(*material);
    Pump();
    EXPECT_NE(nullptr, good.GetLinkedData());
    EXPECT_EQ(1, Texture(11).uploads);
    for (FakeMaterial* material : {&bad, &orphan})
    {
        EXPECT_TRUE(material->Flags() & kProceduralFailed);
        EXPECT_EQ(nullptr, material->GetLinkedData());
        // Later requests return at once.
        m_System->QueueSubstance(*material, 0);
        EXPECT_FALSE(m_System->IsProcessing());
    }
    // The damaged package goes with the test; the material lets go of it first.
    bad.data.SetPackage(nullptr);
}
} // namespace

namespace
{
// A cache root of the test's own: the Library folder lives in the test's temporary folder.
class ProceduralCacheTest : public SubstanceSystemTest
{
protected:
    void SetUp() override
    {
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path("Library"));
        GetCachingManager().Initialize();
        GetCachingManager().GetCurrentCache().WaitForIndex();
        SubstanceSystemTest::SetUp();
    }
    void TearDown() override
    {
        SubstanceSystemTest::TearDown();
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, std::string());
    }

    FakeMaterial& AddCachedMaterial(SInt32 id)
    {
        FakeMaterial& material = AddMaterial(id);
        material.data.loadingBehavior = 4;
        material.data.hash.bytes[0] = 1;
        material.data.hash.bytes[1] = 200;
        return material;
    }
    std::string Folder()
    {
        return GetCachingManager().GetCurrentCache().GetPath("12000" + std::string(13, '0'), false);
    }
    std::vector<std::string> InfoNames(SInt32* time = nullptr)
    {
        std::vector<std::string> names;
        Cache::ReadEntryInfo(Folder(), time, &names);
        std::sort(names.begin(), names.end());
        return names;
    }

    TestTemporaryFolder m_Folder;
};

TEST_F(ProceduralCacheTest, GeneratedOutputsAreWrittenAndAReloadReadsThemWithoutTheKit)
{
    FakeMaterial& material = AddCachedMaterial(1);
    Request(material);
    Pump();
    EXPECT_TRUE(material.Flags() & kProceduralOutputsCached);
    EXPECT_EQ((std::vector<std::string>{"201.cache", "202.cache", "203.cache"}), InfoNames());
    std::string file;
    ASSERT_TRUE(ReadStringFromFile(&file, AppendPathName(Folder(), "201.cache")));
    ASSERT_GT(file.size(), kProceduralCacheHeaderSize);
    EXPECT_EQ(std::string("\x01\x0D\x00\xF0", 4), file.substr(0, 4));
    std::map<SInt32, std::vector<UInt8>> generated;
    for (SInt32 id : {11, 12, 13})
        generated[id] = Texture(id).pixels;

    // As after a reload: everything must be applied and regenerated, nothing is on the device; the
    // folder was last used long ago.
    Cache::WriteEntryInfo(Folder(), InfoNames(), 1000);
    for (SubstanceInput& input : material.data.inputs)
        input.flags |= kSubstanceInputMustApply;
    for (ProceduralOutputDesc& output : material.data.outputs)
        output.present = false;
    material.Flags() |= kProceduralRegenerateAll;
    const substance::HandleStatistics before = Statistics(material);
    Request(material);
    Pump();
    const substance::HandleStatistics after = Statistics(material);
    EXPECT_EQ(before.valuesSet, after.valuesSet);
    EXPECT_EQ(before.outputPushes, after.outputPushes);
    EXPECT_EQ(before.outputsGenerated, after.outputsGenerated);
    for (SInt32 id : {11, 12, 13})
    {
        EXPECT_EQ(2, Texture(id).uploads) << id;
        EXPECT_EQ(generated[id], Texture(id).pixels) << id;
    }
    for (const SubstanceInput& input : material.data.inputs)
        EXPECT_FALSE(input.flags & kSubstanceInputMustApply) << input.name;
    SInt32 time = 0;
    InfoNames(&time);
    EXPECT_GT(time, 1000);
}

TEST_F(ProceduralCacheTest, DamagedFilesAreDeletedAndTheirOutputsComputed)
{
    FakeMaterial& material = AddCachedMaterial(1);
    Request(material);
    Pump();
    const std::vector<UInt8> tint = Texture(12).pixels;
    const std::vector<UInt8> blend = Texture(13).pixels;
    // 202: one byte short of its compressed size. 203: an uncompressed size that is not the mip
    // chain of its 2 x 2 header (the reader would upload the chain from the smaller buffer).
    std::string file;
    ASSERT_TRUE(ReadStringFromFile(&file, AppendPathName(Folder(), "202.cache")));
    file.pop_back();
    ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), AppendPathName(Folder(), "202.cache")));
    ASSERT_TRUE(ReadStringFromFile(&file, AppendPathName(Folder(), "203.cache")));
    const UInt32 wrong = 4;
    std::memcpy(&file[16], &wrong, 4);
    ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), AppendPathName(Folder(), "203.cache")));

    for (ProceduralOutputDesc& output : material.data.outputs)
        output.present = false;
    material.Flags() |= kProceduralRegenerateAll;
    const substance::HandleStatistics before = Statistics(material);
    Request(material);
    Pump();
    EXPECT_EQ(before.outputsGenerated + 2, Statistics(material).outputsGenerated);
    EXPECT_EQ(tint, Texture(12).pixels);
    EXPECT_EQ(blend, Texture(13).pixels);
    EXPECT_EQ(2, Texture(11).uploads);
    EXPECT_FALSE(IsFileCreated(AppendPathName(Folder(), "202.cache")));
    EXPECT_FALSE(IsFileCreated(AppendPathName(Folder(), "203.cache")));
    EXPECT_EQ(std::vector<std::string>{"201.cache"}, InfoNames());
}

// A header whose mip count is more than the chain of its size (here 9 for 16 x 16, whose whole
// chain of 5 levels the file holds) is a damaged file: deleted, and the output computed again
// rather than handed to an upload that takes the count as it is.
TEST_F(ProceduralCacheTest, AMipCountBeyondTheChainIsADamagedFile)
{
    FakeMaterial& material = AddCachedMaterial(1);
    material.data.outputs[0].mipmaps = 0;
    Request(material);
    Pump();
    ASSERT_EQ(5u, Texture(11).mipCount);
    const std::vector<UInt8> generated = Texture(11).pixels;
    const std::string path = AppendPathName(Folder(), "201.cache");
    std::string file;
    ASSERT_TRUE(ReadStringFromFile(&file, path));
    file[10] = 9;
    ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), path));

    for (ProceduralOutputDesc& output : material.data.outputs)
        output.present = false;
    material.Flags() |= kProceduralRegenerateAll;
    const substance::HandleStatistics before = Statistics(material);
    Request(material);
    Pump();
    EXPECT_EQ(before.outputsGenerated + 1, Statistics(material).outputsGenerated);
    EXPECT_EQ(5u, Texture(11).mipCount);
    EXPECT_EQ(generated, Texture(11).pixels);
    EXPECT_FALSE(IsFileCreated(path));
    EXPECT_EQ((std::vector<std::string>{"202.cache", "203.cache"}), InfoNames());
}

// A partial file a killed writer left beside a material's files is deleted when the cache starts
// again; the listed files stay, and so does a listed file whose name happens to end the same way.
TEST_F(ProceduralCacheTest, TheNextStartOfTheCacheDeletesLeftoverPartialFiles)
{
    FakeMaterial& material = AddCachedMaterial(1);
    Request(material);
    Pump();
    const std::string folder = Folder();
    ASSERT_TRUE(WriteBytesToFile("torn", 4, AppendPathName(folder, "201.cache.part")));
    ASSERT_TRUE(WriteBytesToFile("kept", 4, AppendPathName(folder, "listed.part")));
    std::vector<std::string> names = InfoNames();
    names.push_back("listed.part");
    Cache::WriteEntryInfo(folder, names);

    GetCachingManager().Initialize();
    GetCachingManager().GetCurrentCache().WaitForIndex();
    EXPECT_FALSE(IsFileCreated(AppendPathName(folder, "201.cache.part")));
    EXPECT_TRUE(IsFileCreated(AppendPathName(folder, "listed.part")));
    for (const char* name : {"201.cache", "202.cache", "203.cache"})
        EXPECT_TRUE(IsFileCreated(AppendPathName(folder, name))) << name;
}

TEST_F(ProceduralCacheTest, AChangedInputKeepsTheCacheOutOfUse)
{
    FakeMaterial& material = AddCachedMaterial(1);
    material.Flags() |= kProceduralInputsChangedSinceCached;
    Request(material);
    Pump();
    EXPECT_FALSE(IsDirectoryCreated(Folder()) && !InfoNames().empty());
    EXPECT_FALSE(material.Flags() & kProceduralOutputsCached);
    EXPECT_EQ(1, Texture(11).uploads);
}

// The pixels of write n of the kill test: every byte follows from n, which the first four hold.
SubstanceOutputTexture KillTestOutput(UInt32 n)
{
    const size_t size = ProceduralMipChainSize(64, 64, 0);
    UInt8* pixels = static_cast<UInt8*>(SubstanceSystem::OnMalloc(size, 16));
    // Noise, so that the compressed file is about as long as the pixels and a write takes a while.
    UInt32 state = n * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        pixels[i] = UInt8(state >> 24);
    }
    std::memcpy(pixels, &n, 4);
    return {pixels, size, 64, 64, 0, 0};
}

ProceduralMaterialData KillTestMaterial(UInt32 declaredUid)
{
    ProceduralMaterialData data;
    data.loadingBehavior = 4;
    data.hash.bytes[0] = 7;
    ProceduralOutputDesc output;
    output.declaredUid = declaredUid;
    output.textureInstanceID = 1;
    data.outputs.push_back(output);
    return data;
}

// Run by the kill test in a child process: writes the cache files of eight outputs over and over
// until it is killed. It makes the file ORVEX_PROCEDURAL_KILL_WRITING names once its first write is
// done.
TEST(ProceduralCacheKillHelper, DISABLED_WritesCacheFilesUntilKilled)
{
    GetCachingManager().GetCurrentCache().WaitForIndex();
    const UInt32 first = UInt32(std::atoi(std::getenv("ORVEX_PROCEDURAL_KILL_FIRST")));
    for (UInt32 n = first;; ++n)
    {
        ProceduralMaterialData data = KillTestMaterial(n % 8);
        std::map<SInt32, SubstanceOutputTexture> computed = {{1, KillTestOutput(n)}};
        ProceduralCache::WriteAll(data, computed, {});
        SubstanceSystem::OnFree(computed[1].pixels);
        if (n == first)
            std::ofstream(std::getenv("ORVEX_PROCEDURAL_KILL_WRITING"));
    }
}

TEST_F(ProceduralCacheTest, AWriterKilledAtAnyPointNeverLeavesATornFile)
{
    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> pause(0, 80);
    const std::string folder = ProceduralCache::GetDirectory(KillTestMaterial(0));
    int filesRead = 0;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        const std::string writing = m_Folder.Path("writing" + std::to_string(round));
        ChildTestProcess child("ProceduralCacheKillHelper.DISABLED_WritesCacheFilesUntilKilled",
                               {"ORVEX_LIBRARY_PATH=" + m_Folder.Path("Library"),
                                "ORVEX_PROCEDURAL_KILL_FIRST=" + std::to_string(round * 100000),
                                "ORVEX_PROCEDURAL_KILL_WRITING=" + writing});
        ASSERT_TRUE(child.Started());
        // A random point of compressing, writing or renaming, once the first write is done; every
        // fourth round, of starting as well.
        if (round % 4 != 0)
        {
            ASSERT_TRUE(child.WaitForFile(writing, 60)) << child.Output();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + pause(random)));
        child.Kill(SIGKILL);
        ASSERT_TRUE(child.Wait(60));
        ASSERT_EQ(SIGKILL, child.TerminatingSignal()) << child.Output();

        // The next start of the cache deletes the partial file the kill may have left.
        GetCachingManager().Initialize();
        GetCachingManager().GetCurrentCache().WaitForIndex();
        std::set<std::string> files;
        GetFolderContentsAtPath(folder, 0, files);
        for (const std::string& file : files)
            EXPECT_EQ(std::string::npos, file.find(".part")) << file;

        // Every file under a cache name reads back whole, listed in the "__info" or not.
        for (UInt32 uid = 0; uid < 8; ++uid)
        {
            const ProceduralMaterialData data = KillTestMaterial(uid);
            std::string path;
            if (!IsFileCreated(AppendPathName(folder, ProceduralCache::GetFileName(data.outputs[0]))))
                continue;
            std::map<SInt32, SubstanceOutputTexture> outputs;
            ASSERT_TRUE(ProceduralCache::Read(data, path, outputs, folder, data.outputs[0], false)) << path;
            UInt32 n = 0;
            std::memcpy(&n, outputs[1].pixels, 4);
            SubstanceOutputTexture expected = KillTestOutput(n);
            EXPECT_EQ(n % 8, uid);
            EXPECT_EQ(expected.size, outputs[1].size);
            EXPECT_EQ(0, std::memcmp(expected.pixels, outputs[1].pixels, expected.size)) << path;
            SubstanceSystem::OnFree(expected.pixels);
            SubstanceSystem::OnFree(outputs[1].pixels);
            ++filesRead;
        }
    }
    // The child got far enough, often enough, to leave files behind.
    EXPECT_GT(filesRead, 0);
}
} // namespace
