/*
 * Drives the upload manager frame by frame with reads that the tests complete by hand, so the
 * order and outcome of each read are chosen rather than timed. The fixture tests queue requests,
 * run an update, complete the recorded commands and then check upload order, fences and ring
 * capacity. A time slice of 0 leaves finished textures waiting in the ring, while 1000 ms gives
 * ample time to upload what is ready. The last test uses the process's own manager and a real file
 * instead.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Files/Async/AsyncReadManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace AsyncUploadTestsDetail
{
// Reads are recorded, not started: each test completes them itself, in any order.
std::vector<AsyncReadCommand*> s_Reads;
// The pointers lead into the manager's slots, so an entry is good only until its slot is reused or
// the manager is gone. With this function installed, the manager's destructor does not wait for
// reads.
void RecordRead(AsyncReadCommand& command)
{
    s_Reads.push_back(&command);
}

// A device that records the order of its 2D uploads.
class UploadOrderDevice : public GfxDeviceNull
{
public:
    bool UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int colorSpace) override
    {
        // Recorded before the result is decided, so a failing upload is listed too.
        uploads.push_back(texture);
        // How many bytes hold something other than the texture's own fill value (its ID).
        size_t foreign = 0;
        // Reads the bytes at upload time, when an overlapping reservation would already have done
        // its damage. The counts mean something only for reads completed through Finish, and only
        // for IDs that differ in their low byte.
        for (size_t i = 0; i < dataSize; ++i)
            foreign += data[i] != UInt8(texture) ? 1 : 0;
        foreignBytes.push_back(foreign);
        return !failUploads;
    }
    std::vector<TextureID> uploads;
    std::vector<size_t> foreignBytes;
    bool failUploads = false;
};

struct ManagerFixture : public ::testing::Test
{
    ManagerFixture()
    {
        // The list outlives each fixture, and its old pointers lead into a manager that has been
        // destroyed.
        s_Reads.clear();
        manager.SetReadFunction(&RecordRead);
    }

    AsyncUploadFence Queue(TextureID texture, size_t bytes, const char* name = "tex")
    {
        AsyncUploadRequest* request = manager.GetFreeRequest();
        request->textureID = texture;
        request->width = 4;
        request->height = 4;
        // Only this size matters to the ring; it need not match the 4 by 4 dimensions. No texture
        // services are installed, so the space reserved is this value rounded up to a multiple of
        // 4.
        request->imageSize = bytes;
        request->format = 4;
        // One mip level and dimension 2, which makes 1 + 32768 = 32769.
        request->flags = 1 | (2U << kAsyncUploadDimensionShift);
        request->needsConversion = false;
        request->path = "mem:/textures.resS";
        request->name = name;
        return manager.QueueRequest(request);
    }

    AsyncUploadManager manager;
    UploadOrderDevice device;
};
}

using AsyncUploadTestsDetail::ManagerFixture;

namespace AsyncUploadTestsDetail
{
// Completes a recorded read as the read thread would: the texture's bytes are its ID.
void Finish(AsyncReadCommand& read, bool succeeded)
{
    // The buffer points into the ring, so the fill lands exactly where the manager placed this
    // texture.
    if (succeeded)
        std::memset(read.buffer, int(static_cast<AsyncUploadRequest*>(read.userData)->textureID), read.size);
    read.CompleteInPlace(succeeded);
}
}

TEST_F(ManagerFixture, AFailedReadGivesItsSpaceBackOnlyAfterTheTexturesReadBeforeIt)
{
    using namespace AsyncUploadTestsDetail;
    LogCapture log;
    const size_t kMB = 1048576;
    // 4 MB ring: A and B fill three quarters of it.
    AsyncUploadFence a = Queue(1, 3 * kMB / 2, "A");
    AsyncUploadFence b = Queue(2, 3 * kMB / 2, "B");
    // The slice of 0 matters only later; this update creates the ring and starts both reads,
    // leaving 1 MB free at the end.
    manager.TimeSlicedUpdate(device, 0, 4);
    ASSERT_EQ(2U, s_Reads.size());
    Finish(*s_Reads[0], true);
    Finish(*s_Reads[1], false);
    // A waits in the ready queue (no time to upload); B failed. C does not fit behind B, and A's
    // space is still A's: C must wait instead of landing on A.
    AsyncUploadFence c = Queue(3, 6 * kMB / 5, "C");
    // B's reservation is marked as released but stays behind A's, so the reader remains at 0. C
    // needs about 1.2 MB, finds 1 MB at the tail and nothing at the start, and is deferred.
    manager.TimeSlicedUpdate(device, 0, 4);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(b.request, b.generation));
    ASSERT_EQ(2U, s_Reads.size()) << "C was read over A";

    // Releasing A moves the reader by 1.5 MB twice, to 3 MB, where it meets the writer. The ring
    // is empty, so C wraps to offset 0.
    manager.TimeSlicedUpdate(device, 1000, 4); // uploads A, then A's and B's space is free for C
    ASSERT_EQ(3U, s_Reads.size());
    Finish(*s_Reads[2], true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_EQ((std::vector<TextureID>{1, 3}), device.uploads);
    // Zero foreign bytes for A show that C was not written over it while it waited.
    EXPECT_EQ((std::vector<size_t>{0, 0}), device.foreignBytes);
    for (const AsyncUploadFence& fence : {a, c})
        EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence.request, fence.generation));
    // Every byte went back to the ring: the idle manager frees it.
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_EQ(0U, manager.GetRingCapacity());
}

TEST_F(ManagerFixture, FailedReadsAmongWaitingOnesLeaveTheRingEmptyOnceAllAreDone)
{
    using namespace AsyncUploadTestsDetail;
    LogCapture log;
    const size_t kMB = 1048576;
    // Reads finish in a mixed order and fail at every position; textures still waiting are never
    // overwritten and the ring always drains.
    const std::vector<std::vector<bool>> outcomes = {
        {true, false, true, false, true}, {false, true, true, true, false}, {false, false, true, true, false}};
    for (const std::vector<bool>& succeeds : outcomes)
    {
        // Starts the indices at 0 again for this round; the round before it left no read open.
        s_Reads.clear();
        device.uploads.clear();
        device.foreignBytes.clear();
        std::vector<AsyncUploadFence> fences;
        // The sizes differ by 1000 bytes each, so giving back the wrong reservation's length would
        // shift the reader and show up as foreign bytes or a ring that never empties.
        for (size_t i = 0; i < succeeds.size(); ++i)
            fences.push_back(Queue(TextureID(10 + i), kMB / 2 + i * 1000));
        manager.TimeSlicedUpdate(device, 0, 4);
        ASSERT_EQ(succeeds.size(), s_Reads.size());
        // Completed from last to first, the opposite of the order in which the manager collects
        // them.
        for (size_t i = succeeds.size(); i-- > 0;)
            Finish(*s_Reads[i], succeeds[i]);
        for (int frame = 0; frame < 4; ++frame)
        {
            // New work arrives while the others wait: it must not land on them.
            fences.push_back(Queue(TextureID(20 + frame), kMB));
            // Even frames have no time to upload, so finished textures pile up in the ring; odd
            // frames empty the ready queue.
            manager.TimeSlicedUpdate(device, frame % 2 == 0 ? 0 : 1000, 4);
            // Starts behind the first batch, because its failed reads also have a status other
            // than done and must not be completed again.
            for (size_t i = succeeds.size(); i < s_Reads.size(); ++i)
                if (s_Reads[i]->GetStatus() != kAsyncReadDone)
                    Finish(*s_Reads[i], true);
        }
        // More updates than needed: each may free space, start deferred reads and let them finish,
        // and an update on an idle manager changes nothing.
        for (int frame = 0; frame < 8; ++frame)
        {
            manager.TimeSlicedUpdate(device, 1000, 4);
            for (size_t i = succeeds.size(); i < s_Reads.size(); ++i)
                if (s_Reads[i]->GetStatus() != kAsyncReadDone)
                    Finish(*s_Reads[i], true);
        }
        for (const AsyncUploadFence& fence : fences)
            EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence.request, fence.generation));
        for (size_t foreign : device.foreignBytes)
            EXPECT_EQ(0U, foreign);
        // Reached only if every reservation was given back and every request counted as finished,
        // which also gives the next round a fresh ring.
        EXPECT_EQ(0U, manager.GetRingCapacity());
    }
}

TEST_F(ManagerFixture, ATextureLargerThanTheRingsLimitIsRefusedWithoutGrowingTheRing)
{
    using namespace AsyncUploadTestsDetail;
    const size_t kMB = 1048576;
    const size_t limit = size_t(AsyncUploadManager::kMaxRingMB) * kMB;
    LogCapture log;
    // The size in the message is the plain image size: it is already a multiple of 4 and there is
    // no slack to add.
    log.ExpectError(FormatString("Async texture upload of 'Huge' from mem:/textures.resS refused: it needs %zu bytes, "
                                 "more than the upload buffer's limit of %zu bytes.",
                                 size_t(4000) * kMB, limit));
    // The refused texture sits between two small ones, to show that IssueReads carries on with the
    // queue after it.
    AsyncUploadFence small = Queue(1, 1000);
    AsyncUploadFence huge = Queue(2, 4000 * kMB, "Huge");
    AsyncUploadFence after = Queue(3, 1000);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(huge.request, huge.generation));
    // The refusal comes before the needed size is recorded, so the ring keeps the 4 MB of the
    // setting.
    EXPECT_EQ(4 * kMB, manager.GetRingCapacity());
    ASSERT_EQ(2U, s_Reads.size()) << "only the two small textures are read";
    Finish(*s_Reads[0], true);
    Finish(*s_Reads[1], true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_EQ((std::vector<TextureID>{1, 3}), device.uploads);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(small.request, small.generation));
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(after.request, after.generation));
    // The refusal counted as one read issued and one finished, so the totals come to 3 issued, 3
    // finished and 3 queued, and the manager is idle.
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_EQ(0U, manager.GetRingCapacity()) << "the refused texture does not keep the manager busy";
    EXPECT_EQ(4 * kMB, manager.GetPeakRingSize());
}

TEST_F(ManagerFixture, RequestsBecomeReadyInTheOrderTheirReadsWereIssued)
{
    using AsyncUploadTestsDetail::s_Reads;
    AsyncUploadFence fences[3] = {Queue(1, 100), Queue(2, 100), Queue(3, 100)};
    manager.TimeSlicedUpdate(device, 1000, 4);
    ASSERT_EQ(3U, s_Reads.size());

    // The third read ends first, but its slot lies behind two that are still reading.
    s_Reads[2]->CompleteInPlace(true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_TRUE(device.uploads.empty()); // 3 waits for 1 and 2
    s_Reads[0]->CompleteInPlace(true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    // The walk over the slots now passes the first and stops at the second, which still holds back
    // the third.
    EXPECT_EQ((std::vector<TextureID>{1}), device.uploads);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fences[0].request, fences[0].generation));
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(fences[2].request, fences[2].generation));
    // One of three issued requests has finished, so the ring must stay for the other two.
    EXPECT_NE(0U, manager.GetRingCapacity());
    s_Reads[1]->CompleteInPlace(true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_EQ((std::vector<TextureID>{1, 2, 3}), device.uploads);
    for (const AsyncUploadFence& fence : fences)
        EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence.request, fence.generation));
    // Everything finished and nothing new queued: the ring is freed.
    EXPECT_EQ(0U, manager.GetRingCapacity());
}

TEST_F(ManagerFixture, AnOversizedTextureWaitsUntilIdleThenTheRingGrowsToTheNextPowerOfTwo)
{
    using AsyncUploadTestsDetail::s_Reads;
    const size_t kMB = 1048576;
    Queue(1, 1000);
    AsyncUploadFence big = Queue(2, 5 * kMB);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_EQ(4 * kMB, manager.GetRingCapacity());
    // The 5 MB request exceeds the 4 MB ring, so the manager notes its size and puts it aside.
    ASSERT_EQ(1U, s_Reads.size()); // the big one is deferred

    manager.TimeSlicedUpdate(device, 1000, 4); // the small read is still running: no resize
    EXPECT_EQ(4 * kMB, manager.GetRingCapacity());
    EXPECT_EQ(1U, s_Reads.size());

    s_Reads[0]->CompleteInPlace(true);
    manager.TimeSlicedUpdate(device, 1000, 4); // uploads the small one; idle; grows; reads the big one
    // The ring is made for 5 MB, and its capacity is rounded up from 4 MB to the next power of
    // two.
    EXPECT_EQ(8 * kMB, manager.GetRingCapacity());
    ASSERT_EQ(2U, s_Reads.size());
    EXPECT_EQ(5 * kMB, s_Reads[1]->size);

    s_Reads[1]->CompleteInPlace(true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(big.request, big.generation));
    EXPECT_EQ((std::vector<TextureID>{1, 2}), device.uploads);
}

TEST_F(ManagerFixture, AFailedReadIsReportedWithNameAndPathAndCountsAsFinished)
{
    using AsyncUploadTestsDetail::s_Reads;
    LogCapture log;
    AsyncUploadFence fence = Queue(7, 64, "Grass");
    manager.TimeSlicedUpdate(device, 1000, 4);
    ASSERT_EQ(1U, s_Reads.size());
    s_Reads[0]->CompleteInPlace(false);
    manager.TimeSlicedUpdate(device, 1000, 4);
    // A waiter is released by a failure as well; it cannot tell from the fence that the texture
    // was never uploaded.
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence.request, fence.generation));
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_EQ("async texture load: failed to load Grass from mem:/textures.resS\n", log.ConsoleText());
}

TEST_F(ManagerFixture, AReusedRecordDoesNotConfuseItsWaiters)
{
    using AsyncUploadTestsDetail::s_Reads;
    AsyncUploadFence first = Queue(1, 64);
    EXPECT_EQ(1U, first.generation);
    manager.TimeSlicedUpdate(device, 1000, 4);
    s_Reads[0]->CompleteInPlace(true);
    manager.TimeSlicedUpdate(device, 1000, 4);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(first.request, first.generation));

    AsyncUploadFence second = Queue(2, 64);
    // Relies on the pool being a stack: the record returned last is handed out first.
    EXPECT_EQ(first.request, second.request); // the pool hands the record out again
    // Finishing the first use raised the generation from 1 to 2, so the first fence still reads as
    // done while this one waits.
    EXPECT_EQ(2U, second.generation);
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(second.request, second.generation));
}

TEST_F(ManagerFixture, FailedUploadsAreReportedAndAZeroSliceUploadsNothing)
{
    using AsyncUploadTestsDetail::s_Reads;
    LogCapture log;
    AsyncUploadFence fence = Queue(1, 64);
    manager.TimeSlicedUpdate(device, 0, 4);
    s_Reads[0]->CompleteInPlace(true);
    // Moves the finished read to the ready queue, where it stays because the slice leaves no time.
    manager.TimeSlicedUpdate(device, 0, 4);
    EXPECT_TRUE(device.uploads.empty());
    device.failUploads = true;
    log.ExpectError("AsyncResourceUpload failed.");
    manager.TimeSlicedUpdate(device, 1000, 4);
    // A failed upload still finishes its request, so nobody waits for it forever.
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(fence.request, fence.generation));
}

TEST(AsyncUploadManager, ReadsThroughTheAsynchronousReadManager)
{
    // A real file read on the "AsyncReadManager" thread, waited for by the synchronous upload.
    const std::string path = "/tmp/orvex_async_upload_" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite("RGBA", 1, 4, file);
    std::fclose(file);
    // Has to exist before the request is queued, since this manager keeps its default read
    // function.
    CreateAsyncReadManager();
    {
        RecordingGfxDevice device;
        AsyncUploadManager& manager = GetAsyncUploadManager();
        AsyncUploadRequest* request = manager.GetFreeRequest();
        request->textureID = 9;
        request->width = 1;
        request->height = 1;
        // Matches the four bytes written above, one pixel of four bytes.
        request->imageSize = 4;
        request->format = 4;
        request->flags = 1 | (2U << kAsyncUploadDimensionShift);
        request->needsConversion = false;
        request->path = path.c_str();
        // Set explicitly, like the cleared name below, because a pooled record may carry values
        // from an earlier use.
        request->fileOffset = 0;
        request->name.clear();
        AsyncUploadFence fence = manager.QueueRequest(request);
        EXPECT_TRUE(device.SyncAsyncResourceUpload(0, fence.request, fence.generation, 4));
        EXPECT_EQ(1U, device.GetLiveTextureCount());
    }
    // Comes after the wait for the fence, so the read has ended before its manager goes away.
    DestroyAsyncReadManager();
    std::remove(path.c_str());
}
