/*
 * Runs ShadowMapCache through insertion, lookup, key listing, clearing and destruction, with
 * made-up map pointers and a callback that logs what is released. The log is shared global state,
 * so it is emptied before each phase that checks it.
 */
#include "Runtime/Lighting/ShadowMapCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace ShadowMapCacheTests
{
std::vector<RenderTexture*> s_Released;

void RecordRelease(RenderTexture* map)
{
    s_Released.push_back(map);
}

RenderTexture* FakeMap(int n)
{
    // Builds distinct addresses such as 0x1000 and 0x2000 that serve purely as identities and must
    // not be dereferenced.
    return reinterpret_cast<RenderTexture*>(static_cast<uintptr_t>(0x1000 * n));
}

TEST(ShadowMapCache, FirstInsertStaysKeysOrderSignedAndClearReleasesOnlyMaps)
{
    s_Released.clear();
    ShadowMapCache cache(&RecordRelease);
    ShadowMapCacheEntry first;
    first.shadowMap = FakeMap(1);
    first.cascadeCount = 1;
    ShadowMapCacheEntry second;
    second.shadowMap = FakeMap(2);
    second.cascadeCount = 4;
    cache.Insert(first, 7);
    cache.Insert(second, 7);
    ASSERT_NE(nullptr, cache.Find(7));
    EXPECT_EQ(FakeMap(1), cache.Find(7)->shadowMap);
    EXPECT_EQ(1, cache.Find(7)->cascadeCount);
    EXPECT_EQ(nullptr, cache.Find(8));

    ShadowMapCacheEntry empty;
    cache.Insert(empty, 3);
    ShadowMapCacheEntry negative;
    negative.shadowMap = FakeMap(3);
    cache.Insert(negative, -5);
    std::vector<SInt32> keys;
    cache.ForEachKey([&keys](SInt32 key) { keys.push_back(key); });
    EXPECT_EQ((std::vector<SInt32>{-5, 3, 7}), keys);

    cache.Clear();
    EXPECT_TRUE(cache.IsEmpty());
    // Maps are released in key order, -5 before 7. The null map under 3 is left out, and so is
    // FakeMap(2), refused because key 7 was taken.
    EXPECT_EQ((std::vector<RenderTexture*>{FakeMap(3), FakeMap(1)}), s_Released);

    // Destroying frees the entries without releasing their maps; a null cache is ignored.
    s_Released.clear();
    ShadowMapCache* owned = ShadowMapCache::Create(&RecordRelease);
    owned->Insert(first, 1);
    ShadowMapCache::Destroy(owned);
    ShadowMapCache::Destroy(nullptr);
    EXPECT_TRUE(s_Released.empty());
}
} // namespace ShadowMapCacheTests
