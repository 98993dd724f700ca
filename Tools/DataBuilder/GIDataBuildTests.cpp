/*
 * Tests the GI step from description text to files. One test runs the whole data build command on
 * a small scene, loads each block with the runtime's readers, serializes it again and compares the
 * result with the file's bytes. Another feeds in malformed descriptions and checks the start of
 * each message and that no output appears. The last builds every seed description of the fuzz
 * target in the memory file system and clears the folder after each.
 */
#include "Tools/DataBuilder/GIDataBuild.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"
#include "Tools/DataBuilder/DataBuildCommand.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace GIDataBuildTestsDetail
{
// Two systems in one atlas (a floor and a wall beside it) and one probe set of two probes.
const char* const kFixtureScene =
    "# the GI fixture scene\n"
    "system 10000000000000000000000000000000 guid 80000000000000000000000000000000 material "
    "c0000000000000000000000000000000 origin 0 0 0 u 0 0 4 v 8 0 0 size 4 8\n"
    "system 20000000000000000000000000000000 guid 81000000000000000000000000000000 material "
    "c1000000000000000000000000000000 origin 0 0 0 u 0 4 0 v 0 0 4 size 4 4\n"
    "probeset 5e000000000000000000000000000000 guid 1e000000000000000000000000000000 probes 2\n"
    "probe 1 1 1\n"
    "probe 6 1 2\n";

// The fixture's hashes are zero after their first byte, so that byte alone identifies one:
// Hash(0x5e) stands for the text "5e" followed by thirty zeros.
Hash128 Hash(UInt8 first)
{
    Hash128 hash;
    hash.bytes[0] = first;
    return hash;
}

// Uses EXPECT because a gtest ASSERT returns without a value and so can't be used in a function
// that returns one. A file that can't be read fails the test here, with its path in the message.
std::vector<UInt8> FileBytes(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, path)) << path;
    return std::vector<UInt8>(text.begin(), text.end());
}

std::vector<UInt8> StreamBytes(const Geo::MemoryStream& stream)
{
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetSize());
}
} // namespace GIDataBuildTestsDetail
using namespace GIDataBuildTestsDetail;

// The builder's GI folder reads back through the runtime's readers, each block as written.
TEST(GIDataBuild, TheFixtureSceneReadsBackByteForByte)
{
    TestTemporaryFolder temporary;
    const std::string description = temporary.Path() + "/Level.gi";
    ASSERT_TRUE(WriteBytesToFile(kFixtureScene, std::strlen(kFixtureScene), description));
    std::string output, errors;
    // Goes through the command instead of calling BuildGISceneData, so the choice of output folder
    // is covered too: Level.gi ends up in Data/GI/Level.
    ASSERT_EQ(0, RunDataBuildCommand({"--output", temporary.Path() + "/Data", "--gi", description}, output, errors))
        << errors;
    const std::string folder = temporary.Path() + "/Data/GI/Level";
    // 0x10 is the floor and 0x20 the wall, by the first byte of their data hashes.
    for (UInt8 id : {0x10, 0x20})
    {
        const Hash128 hash = Hash(id);
        Enlighten::InputWorkspace* workspace = nullptr;
        Enlighten::VisibilityData* visibility = nullptr;
        Enlighten::RadSystemCore* core = nullptr;
        Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
        Geo::GeoRGBXTexture* image = nullptr;
        GIDataImage* chart = nullptr;
        // The reads are ASSERTs because the pointers they fill are dereferenced below; going on
        // after a failed read would use a null pointer.
        ASSERT_TRUE(ReadGIInputWorkspace(&workspace, folder, hash, -1));
        ASSERT_TRUE(ReadGIVisibilityData(&visibility, folder, hash, -1));
        ASSERT_TRUE(ReadGIRadiosityCore(&core, folder, hash, -1));
        ASSERT_TRUE(ReadGIClusterAlbedoData(&materials, folder, hash, -1));
        ASSERT_TRUE(ReadGIDirectionalityImage(&image, folder, hash, -1));
        ASSERT_TRUE(ReadGIChartMap(&chart, folder, hash, -1));
        // Each block is written again from its loaded form. Equal bytes show that reader and
        // writer agree on the whole layout, which comparing a few fields would not.
        Geo::MemoryStream iws, vis, rsc, caw, rgb;
        Enlighten::WriteInputWorkspace(iws, *workspace);
        Enlighten::WriteVisibilityData(vis, *visibility);
        Enlighten::WriteRadSystemCore(rsc, *core);
        Enlighten::WriteClusterAlbedoWorkspaceMaterialData(caw, *materials);
        image->Save(rgb);
        EXPECT_EQ(FileBytes(folder + "/" + BuildGIDataFileName(hash, "iws.neo")), StreamBytes(iws));
        EXPECT_EQ(FileBytes(folder + "/" + BuildGIDataFileName(hash, "vis")), StreamBytes(vis));
        EXPECT_EQ(FileBytes(folder + "/" + BuildGIDataFileName(hash, "rsc.neo")), StreamBytes(rsc));
        EXPECT_EQ(FileBytes(folder + "/" + BuildGIDataFileName(hash, "caw")), StreamBytes(caw));
        EXPECT_EQ(FileBytes(folder + "/" + BuildGIDataFileName(hash, "rgb")), StreamBytes(rgb));
        // The chart map is not compared byte by byte; its width has to agree with the core's
        // albedo width.
        EXPECT_EQ(core->albedoWidth, chart->width);
        // The floor and the wall see each other: both have factors from the other system.
        bool fromOther = false;
        for (size_t f = 0; f < core->formFactors.Size(); ++f)
            fromOther = fromOther || core->formFactors[f].sourceSystem == 1;
        EXPECT_TRUE(fromOther);
        // The blocks belong to the test once read, and each kind has its own way of being freed:
        // the chart its delete function, the image Release, the kit's blocks DeleteBlock.
        DeleteGIDataImage(chart);
        image->Release();
        Enlighten::DeleteBlock(materials);
        Enlighten::DeleteBlock(core);
        Enlighten::DeleteBlock(visibility);
        Enlighten::DeleteBlock(workspace);
    }
    Enlighten::RadProbeSetCore* probes = nullptr;
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(ReadGIProbeSetCore(&probes, folder, Hash(0x5e), -1));
    ASSERT_TRUE(ReadGIProbePositions(&positions, folder, Hash(0x5e), -1));
    Geo::MemoryStream rpc;
    Enlighten::WriteRadProbeSetCore(rpc, *probes);
    EXPECT_EQ(FileBytes(folder + "/" + BuildGIDataFileName(Hash(0x5e), "rpc.neo")), StreamBytes(rpc));
    ASSERT_EQ(2u, positions->positions.size());
    // The second probe line is "probe 6 1 2", so its x is 6; this also shows that the probes keep
    // their order.
    EXPECT_EQ(6.0F, positions->positions[1].value[0]);
    DeleteProbeSetPositions(positions);
    Enlighten::DeleteBlock(probes);
}

TEST(GIDataBuild, MalformedDescriptionsNameTheirLine)
{
    // Each case reaches a different check: a hash of two digits instead of 32, a size of 4096 by
    // 4096, two systems of 1600 clusters that exceed the limit only together, a probe without a
    // probe set, a probe count above 65536 and an unknown first word. The second case starts with
    // a comment line to show that such lines are counted.
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"system 10 guid", "GI description line 1: a system is"},
        {"# ok\nsystem 10000000000000000000000000000000 guid 80000000000000000000000000000000 material "
         "c0000000000000000000000000000000 origin 0 0 0 u 0 0 4 v 8 0 0 size 4096 4096\n",
         "GI description line 2: the system's size is beyond the GI limits."},
        {"system 10000000000000000000000000000000 guid 80000000000000000000000000000000 material "
         "c0000000000000000000000000000000 origin 0 0 0 u 0 0 4 v 8 0 0 size 40 40\n"
         "system 20000000000000000000000000000000 guid 81000000000000000000000000000000 material "
         "c1000000000000000000000000000000 origin 0 0 0 u 0 4 0 v 0 0 4 size 40 40\n",
         "GI description: the scene has more than 2048 clusters."},
        {"probe 1 2 3", "GI description line 1: a probe is"},
        {"probeset 5e000000000000000000000000000000 guid 1e000000000000000000000000000000 probes 99999999",
         "GI description line 1: a probe set is"},
        {"lamp 1", "GI description line 1: unknown line 'lamp'."},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(BuildGISceneData(c.text, "mem:/gi_build_never", error)) << c.text;
        // Position 0 means the error starts with the expected text; what follows it may change
        // without breaking the test.
        EXPECT_EQ(0u, error.find(c.message)) << error;
    }
    // Every case has to fail before the writing stage, so the folder they all name must not exist
    // afterwards.
    EXPECT_FALSE(IsFileCreated("mem:/gi_build_never"));
}

// The seeds of the description fuzz target are whole descriptions that build.
TEST(GIDataBuild, FuzzSeedsBuild)
{
    // Counts the seeds because an empty folder would otherwise pass without checking anything.
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVEX_GI_DESCRIPTION_SEEDS))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        EXPECT_TRUE(BuildGISceneData(text, "mem:/gi_build_seed", error)) << entry.path() << ": " << error;
        // All seeds share one folder, so it is removed to keep one seed's files from being there
        // when the next is built.
        DeleteFileOrDirectory("mem:/gi_build_seed");
        ++seeds;
    }
    EXPECT_GE(seeds, 1);
}
