#include "Runtime/GfxDeviceMetal/MetalTexturePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(MetalTextureRecordPool, ABlockHoldsTwoHundredFiftyFiveRecordsAndAFreedOneIsTheNextGiven)
{
    MetalTextureRecordPool pool;
    std::vector<MetalTextureRecord*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(1U, pool.GetBlockCount());
    EXPECT_EQ(0U, pool.GetFreeCount());
    // Records follow one another in index order.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(records[0]) + 254 * sizeof(MetalTextureRecord),
              reinterpret_cast<unsigned char*>(records[254]));

    // The 255th record freed is the one given again; the block stays the only one.
    pool.Release(records[254]);
    EXPECT_EQ(records[254], pool.Allocate());
    EXPECT_EQ(1U, pool.GetBlockCount());

    // A 256th record starts a second block, which records come from while it has free ones; then
    // the first block's freed records are given again, the last freed first.
    MetalTextureRecord* second = pool.Allocate();
    EXPECT_EQ(2U, pool.GetBlockCount());
    EXPECT_EQ(254U, pool.GetFreeCount());
    pool.Release(records[7]);
    pool.Release(records[3]);
    for (int i = 0; i < 254; ++i)
        EXPECT_NE(records[3], pool.Allocate()) << i;
    EXPECT_EQ(records[3], pool.Allocate());
    EXPECT_EQ(records[7], pool.Allocate());
    EXPECT_EQ(0U, pool.GetFreeCount());
    EXPECT_EQ(2U, pool.GetBlockCount());
    pool.Release(second);
    EXPECT_EQ(second, pool.Allocate());

    // A record of no block is ignored.
    MetalTextureRecord outside;
    const size_t free = pool.GetFreeCount();
    pool.Release(&outside);
    EXPECT_EQ(free, pool.GetFreeCount());
}

TEST(MetalTextureRecordPool, AGivenRecordStartsEmptyAndAReleasedOneLetsItsTextureGo)
{
    MetalTextureRecordPool pool;
    MetalTextureRecord* record = pool.Allocate();
    EXPECT_EQ(nullptr, record->texture);
    EXPECT_EQ(0, record->sampler.filterMode);
    record->sampler.filterMode = 2;
    std::shared_ptr<MTLTexture> texture;
    if (std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice())
    {
        MTLTextureDescriptor descriptor;
        texture = device->newTexture(descriptor);
        record->texture = texture;
        EXPECT_EQ(2, texture.use_count());
    }
    pool.Release(record);
    if (texture != nullptr)
    {
        EXPECT_EQ(1, texture.use_count());
    }
    MetalTextureRecord* again = pool.Allocate();
    ASSERT_EQ(record, again);
    EXPECT_EQ(0, again->sampler.filterMode) << "the record is made anew";
}

TEST(MetalTextureTable, IdsGetOneRecordEachUntilErased)
{
    const size_t freeBefore = MetalTextureRecordPool::Get().GetFreeCount();
    MetalTextureTable table;
    EXPECT_EQ(nullptr, table.Find(5));
    MetalTextureRecord& record = table.Get(5);
    EXPECT_EQ(&record, &table.Get(5));
    EXPECT_EQ(&record, table.Find(5));
    table.Get(6);
    table.Erase(5);
    EXPECT_EQ(nullptr, table.Find(5));
    table.Erase(5);
    table.Clear();
    EXPECT_EQ(nullptr, table.Find(6));
    EXPECT_LE(freeBefore, MetalTextureRecordPool::Get().GetFreeCount()) << "every record went back";
}
} // namespace
