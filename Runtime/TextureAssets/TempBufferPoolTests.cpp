/*
 * Exercises the pool both as the shared record behind GetTempBufferPool and as a plain member of a
 * fixture, where each test starts with empty lists and zero counters. The fixture tests borrow
 * through Get, then look at inUse, freeList and the counters directly. Time passes only through
 * ReleaseStale calls or by setting frameCounter, so ages are exact. Instance IDs are noted before
 * a texture may be destroyed, since its pointer cannot be used afterwards.
 */
#include "Runtime/TextureAssets/TempBufferPool.h"

#include "Runtime/TextureAssets/Testing/RenderTargetTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

TEST(TempBufferPool, TheRecordLivesFromCreationToDestruction)
{
    // The shared pointer may have been set by earlier code in the same process, so the test clears
    // it first; the second call shows that destroying nothing is allowed.
    DestroyTempBufferPool();
    EXPECT_EQ(nullptr, GetTempBufferPool());
    DestroyTempBufferPool();
    EXPECT_EQ(nullptr, GetTempBufferPool());

    CreateTempBufferPool();
    TempBufferPool* pool = GetTempBufferPool();
    ASSERT_NE(nullptr, pool);
    EXPECT_TRUE(pool->freeList.empty());
    EXPECT_TRUE(pool->inUse.empty());
    EXPECT_EQ(0, pool->createdTextureCount);
    EXPECT_EQ(0, pool->frameCounter);
    // Entries left in the record are freed with it (the leak checker of the sanitized run sees it).
    pool->inUse.insert(-4);
    // These IDs are made up. Destroying the pool frees the entries without looking up the textures
    // they name.
    pool->freeList.push_back(TempBufferPool::FreeEntry{3, -6});
    DestroyTempBufferPool();
    EXPECT_EQ(nullptr, GetTempBufferPool());
}

namespace TempBufferPoolTestsDetail
{
class TempBufferPoolTest : public RenderTargetTest
{
protected:
    // Runs before the pool member and the base fixture are torn down. Textures a test still holds,
    // or has given back, are destroyed here because the pool's own destruction would leave them
    // alive.
    ~TempBufferPoolTest() override { pool.ReleaseAll(); }

    RenderTexture* Get(int width, int height, UInt32 flags = 0, int antiAliasing = 1)
    {
        return pool.GetTempBuffer(width, height, kDepthFormat24, kRTFormatDefault, flags, kTempBufferSRGBNever,
                                  antiAliasing);
    }
    static bool Alive(SInt32 instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    TempBufferPool pool;
};
} // namespace TempBufferPoolTestsDetail
using TempBufferPoolTestsDetail::TempBufferPoolTest;

TEST_F(TempBufferPoolTest, NewTexturesAreDescribedNamedHiddenAndCreated)
{
    // Asks for sRGB always together with the HDR default, the combination in which the format has
    // to win.
    RenderTexture* texture = pool.GetTempBuffer(128, 64, kDepthFormat16, kRTFormatDefaultHDR, kTempBufferReadableDepth,
                                                kTempBufferSRGBAlways, 2);
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("TempBuffer 1 128x64", texture->GetName());
    EXPECT_EQ(61U, texture->GetHideFlags());
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), texture->GetColorFormat());
    EXPECT_FALSE(texture->GetSRGBReadWrite()); // never for the high-dynamic-range format
    EXPECT_EQ(kDepthFormat16, texture->GetDepthFormat());
    EXPECT_EQ(2, texture->GetAntiAliasing());
    EXPECT_TRUE(texture->GetReadableDepth());
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(1U, pool.inUse.count(texture->GetInstanceID()));

    RenderTexture* cube = Get(32, 32, kTempBufferCube);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    EXPECT_STREQ("TempBuffer 2 32x32", cube->GetName());
}

TEST_F(TempBufferPoolTest, InvalidRequestsAnswerNullWithoutAWord)
{
    // This cube has valid sides, so only the sample count of 3 can refuse it.
    EXPECT_EQ(nullptr, Get(64, 64, kTempBufferCube, 3));
    EXPECT_EQ(nullptr, Get(64, 64, 0, 3));
    EXPECT_EQ(nullptr, Get(64, 64, 0, 16));
    EXPECT_EQ(nullptr, Get(64, 32, kTempBufferCube));
    // The sides are equal, so this one fails only because 48 is not a power of two.
    EXPECT_EQ(nullptr, Get(48, 48, kTempBufferCube));
    EXPECT_EQ(nullptr, Get(-1, -1)); // no camera
    // With a camera present, the next refusal can only come from the cube flag.
    services.SetCamera(64, 64);
    EXPECT_EQ(nullptr, Get(-1, -1, kTempBufferCube));
    // A request is refused before a texture is produced, so the counter has not moved.
    EXPECT_EQ(0, pool.createdTextureCount);
}

TEST_F(TempBufferPoolTest, CameraSizedRequestsTakeBothSidesFromTheCamera)
{
    services.SetCamera(1024, 768);
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The first case halves both sides. In the second, the 0 makes the request camera-sized, so
    // the 256 is ignored and both sides come out full. In the third, each side has its own
    // divisor: 1024 / 1 and 768 / 3 = 256.
    for (const Case& c : {Case{-2, -2, 512, 384}, Case{256, 0, 1024, 768}, Case{-1, -3, 1024, 256}})
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.expectedWidth, texture->GetWidth());
        EXPECT_EQ(c.expectedHeight, texture->GetHeight());
    }
}

TEST_F(TempBufferPoolTest, FreeTexturesAreReusedOldestFirstByTheirWholeDescription)
{
    RenderTexture* first = Get(64, 64);
    RenderTexture* second = Get(64, 64);
    RenderTexture* other = Get(32, 32);
    ASSERT_NE(first, second);
    pool.ReleaseTempBuffer(first);
    pool.ReleaseTempBuffer(second);
    pool.ReleaseTempBuffer(other);
    // Changed after the return, to prove below that reuse resets the sampler.
    first->SetFilterMode(kTexFilterTrilinear);

    // Anything different in the description makes a new texture.
    RenderTexture* readable = Get(64, 64, kTempBufferReadableDepth);
    EXPECT_NE(first, readable);
    EXPECT_NE(second, readable);
    RenderTexture* multisampled = Get(64, 64, 0, 2);
    EXPECT_NE(first, multisampled);
    RenderTexture* shallow = pool.GetTempBuffer(64, 64, kDepthFormat16, kRTFormatDefault, 0, kTempBufferSRGBNever, 1);
    EXPECT_NE(first, shallow);
    EXPECT_NE(second, shallow);

    // Both first and second fit; first was returned earlier, so it is handed out first.
    EXPECT_EQ(first, Get(64, 64));
    // Its sampler starts afresh: bilinear, clamped, no anisotropy.
    EXPECT_EQ(kTexFilterBilinear, first->GetFilterMode());
    EXPECT_EQ(kTexWrapClamp, first->GetWrapMode());
    EXPECT_EQ(0, first->GetAnisoLevel());
    EXPECT_EQ(second, Get(64, 64));
    EXPECT_EQ(other, Get(32, 32));
    EXPECT_TRUE(pool.freeList.empty());

    // Destroyed behind the pool's back: skipped.
    pool.ReleaseTempBuffer(first);
    DestroySingleObject(first);
    RenderTexture* fresh = Get(64, 64);
    EXPECT_TRUE(fresh->IsCreated());
    // The one entry left is the destroyed texture's: the search skipped it without removing it.
    EXPECT_EQ(1U, pool.freeList.size());
}

TEST_F(TempBufferPoolTest, UnusedTexturesDieInThePassThatFirstExceedsTheirAge)
{
    RenderTexture* texture = Get(16, 16);
    const SInt32 id = texture->GetInstanceID();
    pool.ReleaseStale(15); // frame 1
    pool.ReleaseTempBuffer(texture);
    // The texture was returned in frame 1. These passes take the counter from 2 to 16, so its age
    // reaches 15, which still does not exceed the limit.
    for (int pass = 1; pass <= 15; ++pass)
    {
        pool.ReleaseStale(15);
        ASSERT_TRUE(Alive(id)) << "pass " << pass;
    }
    pool.ReleaseStale(15); // the counter is now 17 > 1 + 15
    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(pool.freeList.empty());

    // After a scene load every free texture goes at once; handed-out ones stay.
    RenderTexture* kept = Get(16, 16);
    RenderTexture* given = Get(16, 16);
    pool.ReleaseTempBuffer(given);
    const SInt32 givenID = given->GetInstanceID();
    // The pass advances the counter before measuring, so a texture returned just before it already
    // has age 1, more than the 0 allowed.
    pool.ReleaseStale(0);
    EXPECT_FALSE(Alive(givenID));
    EXPECT_TRUE(Alive(kept->GetInstanceID()));

    // A wrapped counter counts as old.
    pool.ReleaseTempBuffer(kept);
    // The entry was stamped 18 and the pass moves the counter to -4, giving an age of -22. That is
    // below the limit of 15, so only the check for negative ages removes it.
    pool.frameCounter = -5;
    pool.ReleaseStale(15);
    EXPECT_TRUE(pool.freeList.empty());
}

TEST_F(TempBufferPoolTest, ReleasingWhatThePoolDidNotHandOutIsReported)
{
    RenderTexture* texture = Get(16, 16);
    RenderTexture* foreign = pool.GetTempBuffer(16, 16, 0, 0, 0, 1, 1);
    // Taking the ID out of inUse turns a real texture into one the pool does not know.
    pool.inUse.erase(foreign->GetInstanceID());
    {
        LogCapture log;
        log.ExpectError("Attempting to release RenderTexture that were not gotten as a temp buffer");
        log.ExpectError("Attempting to release RenderTexture that were not gotten as a temp buffer");
        pool.ReleaseTempBuffer(foreign);
        pool.ReleaseTempBuffer(texture);
        pool.ReleaseTempBuffer(texture); // twice
        pool.ReleaseTempBuffer(nullptr);
    }
    // Only the first release of texture was accepted; the null release neither logged nor added an
    // entry.
    EXPECT_EQ(1U, pool.freeList.size());
    // The pool lists this texture nowhere, so the fixture's ReleaseAll would not reach it.
    DestroySingleObject(foreign);
}

TEST_F(TempBufferPoolTest, DisposableRequestsDeferCreationAndDiscardOnReuse)
{
    RenderTexture* texture = Get(16, 16, kTempBufferNoCreate);
    EXPECT_FALSE(texture->IsCreated());
    // Made by hand so that the texture has surfaces to discard when it is borrowed again.
    ASSERT_TRUE(texture->Create());
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(texture, Get(16, 16, kTempBufferNoCreate));
    EXPECT_TRUE(texture->GetMemorylessHint());
    // The discard on reuse reaches the device once for colour and once for depth, in that order.
    ASSERT_EQ(2U, device.discarded.size());
    EXPECT_EQ(texture->GetColorSurfaceHandle().object, device.discarded[0]);
    EXPECT_EQ(texture->GetDepthSurfaceHandle().object, device.discarded[1]);
}

TEST_F(TempBufferPoolTest, ReleaseAllDestroysHandedOutAndFreeTextures)
{
    const SInt32 taken = Get(16, 16)->GetInstanceID();
    RenderTexture* free = Get(8, 8);
    const SInt32 freeID = free->GetInstanceID();
    pool.ReleaseTempBuffer(free);
    pool.ReleaseAll();
    EXPECT_FALSE(Alive(taken));
    EXPECT_FALSE(Alive(freeID));
    EXPECT_TRUE(pool.inUse.empty());
    EXPECT_TRUE(pool.freeList.empty());
}
