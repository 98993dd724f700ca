#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/GI/Testing/GIDataFixtures.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GIDataFilesTestsDetail
{
Hash128 SequenceHash()
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = UInt8(i);
    return hash;
}

struct GIDataFilesTest : ::testing::Test
{
    const std::string folder = "mem:/gi_files/GI/Level";
    ~GIDataFilesTest() override { DeleteFileOrDirectory("mem:/gi_files"); }

    void WriteRaw(const char* suffix, const std::vector<UInt8>& bytes)
    {
        GIDataFixtures::WriteFile(folder, SequenceHash(), suffix, bytes);
    }

    template<typename... Words>
    static std::vector<UInt8> Ints(Words... words)
    {
        std::vector<UInt8> bytes;
        for (SInt32 word : {SInt32(words)...})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(UInt8(UInt32(word) >> (8 * i)));
        return bytes;
    }
};

// Counts the reads that reach the file.
struct CountingFileSystem : MemoryFileSystem
{
    CountingFileSystem() : MemoryFileSystem("counting:") {}
    bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override
    {
        ++reads;
        return MemoryFileSystem::ReadAt(entry, position, size, buffer, bytesRead);
    }
    int reads = 0;
};
} // namespace GIDataFilesTestsDetail
using GIDataFilesTestsDetail::CountingFileSystem;
using GIDataFilesTestsDetail::GIDataFilesTest;
using GIDataFilesTestsDetail::SequenceHash;

TEST(GIDataFileNames, NameHashAndPlatformTag)
{
    EXPECT_EQ("00/000102030405060708090a0b0c0d0e0f.vis", BuildGIDataFileName(SequenceHash(), "vis"));
    EXPECT_EQ("00/000102030405060708090a0b0c0d0e0f.iws.neo", BuildGIDataFileName(SequenceHash(), "iws.neo"));
    const struct
    {
        int platform;
        const char* name;
    } platforms[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "ps3"}, {4, "nil"}, {5, "neo"}, {-1, "neo"}, {7, "nil"}};
    for (const auto& p : platforms)
        EXPECT_STREQ(p.name, GetGIDataPlatformName(p.platform)) << p.platform;
}

TEST_F(GIDataFilesTest, AMissingFileLogsItsRelativeNameAndLeavesTheResultAlone)
{
    LogCapture log;
    log.ExpectError("Failed opening GI file: '00/000102030405060708090a0b0c0d0e0f.vis'.\n");
    Enlighten::VisibilityData* untouched = reinterpret_cast<Enlighten::VisibilityData*>(&log);
    EXPECT_FALSE(ReadGIVisibilityData(&untouched, folder, SequenceHash(), -1));
    EXPECT_EQ(reinterpret_cast<Enlighten::VisibilityData*>(&log), untouched);
}

// Data under "archive:/" is looked for again in "Lightmaps" two levels up; other folders get no
// second try.
TEST_F(GIDataFilesTest, ArchiveFoldersRetryInLightmaps)
{
    struct ArchiveFileSystem : MemoryFileSystem
    {
        ArchiveFileSystem() : MemoryFileSystem("archive:") {}
    } archive;
    GetFileSystem().MountHandler(&archive);
    const GIDataFixtures::SystemFiles system = GIDataFixtures::MakeSystem(3, 2, 2);
    GIDataFixtures::WriteFile("archive:/x/y/Lightmaps", SequenceHash(), "vis", system.files[1].second);
    Enlighten::VisibilityData* data = nullptr;
    EXPECT_TRUE(ReadGIVisibilityData(&data, "archive:/x/y/GI/L", SequenceHash(), -1));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(4u, data->visibility.Size());
    Enlighten::DeleteBlock(data);
    {
        LogCapture log;
        log.ExpectError("Failed opening GI file: '00/000102030405060708090a0b0c0d0e0f.vis'.\n");
        GIDataFixtures::WriteFile("mem:/gi_files/x/y/Lightmaps", SequenceHash(), "vis", system.files[1].second);
        data = nullptr;
        EXPECT_FALSE(ReadGIVisibilityData(&data, "mem:/gi_files/x/y/GI/L", SequenceHash(), -1));
    }
    GetFileSystem().UnmountHandler(&archive);
}

// The chart map: sizes are checked before anything is allocated, in 64 bits, against the file.
TEST_F(GIDataFilesTest, ChartMapsReadOrFailByTheirSizes)
{
    std::vector<UInt8> twoByTwo = Ints(2, 2, 1, 2, 3, 4);
    const struct
    {
        const char* what;
        std::vector<UInt8> bytes;
        bool read;
    } cases[] = {
        {"0 x 0 and nothing else", Ints(0, 0), true},
        {"0 x 5", Ints(0, 5), true},
        {"2 x 2 with four texels", twoByTwo, true},
        {"2 x 2 with three texels", Ints(2, 2, 1, 2, 3), false},
        {"two negative sides", Ints(-2, -3), false},
        {"one negative side and zero", Ints(-1, 0), false},
        {"a product beyond 32 bits", Ints(0x7fffffff, 0x7fffffff, 1), false},
        {"a size past the file", Ints(1000, 1000, 1, 2), false},
        {"no height", Ints(4), false},
    };
    for (const auto& c : cases)
    {
        WriteRaw("ecm", c.bytes);
        LogCapture log;
        if (!c.read)
            log.ExpectError("Failed reading from: '00/000102030405060708090a0b0c0d0e0f.ecm'.\n");
        GIDataImage* image = nullptr;
        EXPECT_EQ(c.read, ReadGIChartMap(&image, folder, SequenceHash(), -1)) << c.what;
        EXPECT_EQ(c.read, image != nullptr) << c.what;
        if (image != nullptr && image->width == 2)
        {
            EXPECT_EQ(2, image->height);
            EXPECT_EQ(4, image->pixels[3]);
        }
        else if (image != nullptr)
        {
            EXPECT_EQ(nullptr, image->pixels) << c.what;
        }
        DeleteGIDataImage(image);
    }
}

TEST_F(GIDataFilesTest, ProbePositionsReadOrFailByTheirCount)
{
    const struct
    {
        const char* what;
        std::vector<UInt8> bytes;
        int count;
    } cases[] = {
        {"count 0", Ints(0), 0},
        {"two positions", Ints(2, 1, 2, 3, 4, 5, 6, 7, 8), 2},
        {"two positions, one short", Ints(2, 1, 2, 3, 4, 5, 6, 7), -1},
        {"a huge count", Ints(-1, 1, 2, 3, 4), -1},
        {"nothing", {}, -1},
    };
    for (const auto& c : cases)
    {
        WriteRaw("pos", c.bytes);
        LogCapture log;
        if (c.count < 0)
            log.ExpectError("Failed reading from: '00/000102030405060708090a0b0c0d0e0f.pos'.\n");
        ProbeSetPositions* positions = nullptr;
        EXPECT_EQ(c.count >= 0, ReadGIProbePositions(&positions, folder, SequenceHash(), -1)) << c.what;
        if (c.count >= 0)
        {
            ASSERT_NE(nullptr, positions) << c.what;
            EXPECT_EQ(size_t(c.count), positions->positions.size());
        }
        else
            EXPECT_EQ(nullptr, positions) << c.what;
        DeleteProbeSetPositions(positions);
    }
}

// Every part the data builder writes reads back as the same bytes; a cut file is refused.
TEST_F(GIDataFilesTest, SystemPartsReadBackAsWritten)
{
    const GIDataFixtures::SystemFiles system = GIDataFixtures::MakeSystem(5, 3, 2);
    GIDataFixtures::WriteSystem(folder, system);
    const Hash128 hash = system.radiosityHash;

    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::VisibilityData* visibility = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
    Geo::GeoRGBXTexture* image = nullptr;
    ASSERT_TRUE(ReadGIInputWorkspace(&workspace, folder, hash, -1));
    ASSERT_TRUE(ReadGIVisibilityData(&visibility, folder, hash, -1));
    ASSERT_TRUE(ReadGIRadiosityCore(&core, folder, hash, -1));
    ASSERT_TRUE(ReadGIClusterAlbedoData(&materials, folder, hash, -1));
    ASSERT_TRUE(ReadGIDirectionalityImage(&image, folder, hash, -1));
    Geo::MemoryStream iws, vis, rsc, caw, rgb;
    Enlighten::WriteInputWorkspace(iws, *workspace);
    Enlighten::WriteVisibilityData(vis, *visibility);
    Enlighten::WriteRadSystemCore(rsc, *core);
    Enlighten::WriteClusterAlbedoWorkspaceMaterialData(caw, *materials);
    image->Save(rgb);
    EXPECT_EQ(system.files[0].second, GIDataFixtures::Bytes(iws));
    EXPECT_EQ(system.files[1].second, GIDataFixtures::Bytes(vis));
    EXPECT_EQ(system.files[2].second, GIDataFixtures::Bytes(rsc));
    EXPECT_EQ(system.files[3].second, GIDataFixtures::Bytes(caw));
    EXPECT_EQ(system.files[4].second, GIDataFixtures::Bytes(rgb));
    EXPECT_EQ(HashToGuid(system.guid), core->guid);
    image->Release();
    Enlighten::DeleteBlock(materials);
    Enlighten::DeleteBlock(core);
    Enlighten::DeleteBlock(visibility);
    Enlighten::DeleteBlock(workspace);

    std::vector<UInt8> cut = system.files[2].second;
    cut.pop_back();
    GIDataFixtures::WriteFile(folder, hash, "rsc.neo", cut);
    LogCapture log;
    log.ExpectError("Failed reading from: '" + BuildGIDataFileName(hash, "rsc.neo") + "'.\n");
    core = reinterpret_cast<Enlighten::RadSystemCore*>(&log);
    EXPECT_FALSE(ReadGIRadiosityCore(&core, folder, hash, -1));
    EXPECT_EQ(nullptr, core);
}

// Small reads inside one 4096-byte page cost one file read; a read across a page boundary goes
// straight to the file; a read past the end leaves the stream not ok.
TEST(OrvexGeoStream, PagesServeSmallReadsAndLongReadsGoStraightToTheFile)
{
    CountingFileSystem files;
    GetFileSystem().MountHandler(&files);
    std::vector<UInt8> bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8(i * 7);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "counting:/data"));
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open("counting:/data", kFilePermissionRead));
        OrvexGeoStream stream(file);
        files.reads = 0;
        UInt8 small[16];
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(1u, stream.Read(small, 16, 1));
        EXPECT_EQ(1, files.reads);
        EXPECT_EQ(bytes[1599], small[15]);

        stream.SetPosition(4000);
        UInt8 straddling[200];
        files.reads = 0;
        ASSERT_EQ(200u, stream.Read(straddling, 1, 200));
        EXPECT_EQ(1, files.reads);
        EXPECT_EQ(bytes[4199], straddling[199]);
        EXPECT_EQ(4200u, stream.GetPosition());
        EXPECT_TRUE(stream.IsOk());

        stream.SetPosition(9990);
        UInt8 tail[4 * 8];
        EXPECT_EQ(2u, stream.Read(tail, 4, 8));
        EXPECT_FALSE(stream.IsOk());
        file.Close();
    }
    GetFileSystem().UnmountHandler(&files);
}
