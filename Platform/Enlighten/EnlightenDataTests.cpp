/*
 * Checks that the kit's blocks and images survive being written and read back, and that damaged
 * ones come back as null or as an empty image. A small valid system core serves both as the
 * round-trip sample and as the starting point of each damaged variant. Streams are rewound to
 * position 0 between writing and reading.
 */
#include "Platform/Enlighten/EnlightenData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Distinct values give distinct GUIDs, and since D is the complement of A the result is never all
// zero, even for value 0.
Geo::GeoGuid GuidOf(uint32_t value)
{
    Geo::GeoGuid guid;
    guid.A = value;
    guid.D = ~value;
    return guid;
}

// Builds a core the reader accepts, with two clusters. The caller owns it and releases it with
// DeleteBlock.
Enlighten::RadSystemCore* MakeCore()
{
    Enlighten::RadSystemCore* core = Enlighten::NewBlock<Enlighten::RadSystemCore>();
    core->guid = GuidOf(7);
    core->outputWidth = 2;
    core->outputHeight = 1;
    core->albedoWidth = 4;
    core->albedoHeight = 2;
    core->clusterCount = 2;
    core->outputClusters.Resize(2);
    core->outputClusters[0] = 0;
    core->outputClusters[1] = 1;
    core->albedoClusters.Resize(8);
    // Texels 0 to 3, the first row, go to cluster 0, texels 4 to 6 to cluster 1, and texel 7 to
    // none, so the -1 case is covered too.
    for (int i = 0; i < 8; ++i)
        core->albedoClusters[i] = i < 4 ? 0 : (i == 7 ? -1 : 1);
    core->sourceSystems.PushBack(core->guid);
    core->sourceSystems.PushBack(GuidOf(9));
    core->formFactors.PushBack({0, 0, 1, 0.25F});
    // Source cluster 3 is past this core's own two clusters, yet valid: it belongs to source
    // system 1, whose cluster count this core does not hold.
    core->formFactors.PushBack({1, 1, 3, 0.5F});
    return core;
}

std::vector<uint8_t> Bytes(const Geo::MemoryStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

TEST(EnlightenData, SystemCoreWrittenThenReadIsTheSameBlock)
{
    Enlighten::RadSystemCore* core = MakeCore();
    Geo::MemoryStream written;
    ASSERT_TRUE(Enlighten::WriteRadSystemCore(written, *core));
    written.SetPosition(0);
    Enlighten::RadSystemCore* read = Enlighten::ReadRadSystemCore(written, 4);
    ASSERT_NE(nullptr, read);
    Geo::MemoryStream again;
    ASSERT_TRUE(Enlighten::WriteRadSystemCore(again, *read));
    // Comparing the bytes of a second write covers every written field at once, without listing
    // them here.
    EXPECT_EQ(Bytes(written), Bytes(again));
    int width = 0, height = 0;
    EXPECT_TRUE(Enlighten::GetTextureSize(read, 1, width, height));
    EXPECT_EQ(4, width);
    EXPECT_EQ(2, height);
    EXPECT_FALSE(Enlighten::GetTextureSize(read, 2, width, height));
    Enlighten::DeleteBlock(read);
    Enlighten::DeleteBlock(core);
}

// Every prefix of a valid block, and blocks whose indices or counts are out of range, read as null.
TEST(EnlightenData, DamagedSystemCoresAreRefused)
{
    Enlighten::RadSystemCore* core = MakeCore();
    Geo::MemoryStream written;
    ASSERT_TRUE(Enlighten::WriteRadSystemCore(written, *core));
    for (size_t length = 0; length < written.GetSize(); ++length)
    {
        Geo::MemoryStream cut(written.GetData(), length);
        EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(cut, 4)) << length;
    }
    struct Damage
    {
        const char* what;
        void (*apply)(Enlighten::RadSystemCore&);
    };
    // Each entry breaks one rule of an otherwise valid core. With two clusters and two source
    // systems the valid indices are 0 and 1, so 2 is the first bad one.
    const Damage damages[] = {
        {"cluster index past the clusters", [](Enlighten::RadSystemCore& c) { c.outputClusters[1] = 2; }},
        {"albedo index below -1", [](Enlighten::RadSystemCore& c) { c.albedoClusters[0] = -2; }},
        {"unknown source system", [](Enlighten::RadSystemCore& c) { c.formFactors[0].sourceSystem = 2; }},
        {"factor above 1", [](Enlighten::RadSystemCore& c) { c.formFactors[1].factor = 1.5F; }},
        {"first source is not the system", [](Enlighten::RadSystemCore& c) { c.sourceSystems[0] = GuidOf(1); }},
    };
    for (const Damage& damage : damages)
    {
        Enlighten::RadSystemCore* bad = MakeCore();
        damage.apply(*bad);
        Geo::MemoryStream stream;
        // The writer has to accept the bad core, so that the null below comes from the reader's
        // checks.
        ASSERT_TRUE(Enlighten::WriteRadSystemCore(stream, *bad));
        stream.SetPosition(0);
        EXPECT_EQ(nullptr, Enlighten::ReadRadSystemCore(stream, 4)) << damage.what;
        Enlighten::DeleteBlock(bad);
    }
    Enlighten::DeleteBlock(core);
}

// A count far beyond the data that follows fails without reserving storage for it.
TEST(EnlightenData, HugeCountsFailWithoutAllocatingForThem)
{
    struct CountingAllocator : Geo::AnsiAllocator
    {
        size_t largest = 0;
        void* Allocate(size_t size, size_t alignment, const char* file, int line, const char* tag) override
        {
            largest = size > largest ? size : largest;
            return AnsiAllocator::Allocate(size, alignment, file, line, tag);
        }
    } allocator;
    Geo::MemoryStream stream;
    // Magic, version 1, four GUID words, a count of 0 and a count of 65536 with no entries behind
    // it.
    const uint32_t header[] = {0x4d574143u /* "CAWM" */, 1, 0, 0, 0, 0, 0, Enlighten::kMaxClusters};
    stream.Write(header, 4, 8);
    stream.SetPosition(0);
    Geo::SetMemoryAllocator(&allocator);
    EXPECT_EQ(nullptr, Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream, 1));
    Geo::SetMemoryAllocator(nullptr);
    // 65536 four-byte entries would take 262144 bytes, so reserving the whole count up front would
    // break this bound.
    EXPECT_LT(allocator.largest, size_t(70000));
}

TEST(EnlightenData, ImageLoadsWhatItSaved)
{
    Geo::GeoRGBXTexture* image = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(image->Resize(3, 2));
    for (int i = 0; i < 24; ++i)
        image->GetPixels()[i] = uint8_t(i * 10);
    Geo::MemoryStream stream;
    ASSERT_TRUE(image->Save(stream));
    Geo::GeoRGBXTexture* loaded = Geo::GeoRGBXTexture::Create();
    stream.SetPosition(0);
    ASSERT_TRUE(loaded->Load(stream, -1));
    EXPECT_EQ(3, loaded->GetWidth());
    EXPECT_EQ(2, loaded->GetHeight());
    EXPECT_EQ(0, std::memcmp(image->GetPixels(), loaded->GetPixels(), 24));
    // The target still holds the 3x2 image, so a width of 0 after this load shows that a failure
    // also clears the old contents.
    Geo::MemoryStream cut(stream.GetData(), stream.GetSize() - 1);
    EXPECT_FALSE(loaded->Load(cut, -1));
    EXPECT_EQ(0, loaded->GetWidth());
    loaded->Release();
    image->Release();
}
}
