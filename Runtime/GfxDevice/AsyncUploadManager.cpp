/*
 * Moves texture pixels from files to the graphics device in small steps, one update per frame. A
 * loading thread fills a pooled record and queues it; IssueReads reserves ring space and starts
 * the read in the next slot, ProcessReadSlots collects finished reads in the same slot order and
 * starts conversions, and TimeSlicedUpdate uploads what is ready and gives the space back. The
 * loading thread meets the update only through atomic queues, stacks and counters and one array
 * behind a mutex; the other state is plain and belongs to the updating thread. The ring is resized
 * only when every issued request has finished.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/AtomicQueue.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>

// The ring of data in flight: reads write at the write offset, uploads release from the read
// offset. When the writer wraps to the start, the end marker remembers where its data ended.
struct AsyncUploadManager::Ring
{
    UInt8* data;
    size_t capacity; // a power of two
    // Equal offsets mean an empty ring while wrapState is 0, and no room while it is 1.
    std::atomic<size_t> readOffset;
    std::atomic<size_t> writeOffset;
    std::atomic<int> wrapState; // 1 while the writer is a lap ahead
    // Holds a meaningful value only while wrapState is 1: the reader stops here, then goes on from
    // offset 0.
    size_t endMarker;
};

namespace AsyncUploadManagerDetail
{
const size_t kMegabyte = 1048576;

// Queue nodes change hands with the queues' own dummy nodes, so they share the queues' label.
AtomicNode* NewNode()
{
    return ORVEX_NEW(AtomicNode, kMemThread)();
}

void DeleteNode(AtomicNode* node)
{
    ORVEX_DELETE(node, kMemThread);
}

void FreeNodes(AtomicStack* stack)
{
    while (AtomicNode* node = stack->Pop())
        DeleteNode(node);
}

// Runs the texture code's conversion of one request.
void ConvertJob(void* userData, UInt32)
{
    // The record must stay out of the pool until the fence is done, since the job works on it and
    // on its bytes in the ring.
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(userData);
    request->convert(*request);
}

AsyncUploadSettingsReader s_SettingsReader = nullptr;
AsyncUploadManager* s_Manager = nullptr;

void CreateManager(void*)
{
    // Both the runtime registration and GetAsyncUploadManager come through here, so a second call
    // must keep the existing manager.
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(AsyncUploadManager, kMemDefault)();
}

void DestroyManager(void*)
{
    ORVEX_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

RuntimeInitializeAndCleanup s_ManagerRegistration(&CreateManager, &DestroyManager, 0);
}

AsyncUploadManager::AsyncUploadManager()
    : m_ReadsIssued(0), m_RequestsFinished(0), m_RequestsQueued(0), m_RingSize(0), m_NeededSize(0),
      m_NextSlotToProcess(0), m_NextSlotToIssue(0), m_PeakRingSize(0), m_Deferred(nullptr), m_Ring(nullptr),
      m_Reservations(kMemGfxDevice), m_ReservationHead(0), m_HeadTicket(0), m_Services(),
      m_Read(&AsyncReadManagerRequest), m_AllRequests(kMemGfxDevice)
{
    using namespace AsyncUploadManagerDetail;
    m_Incoming = CreateAtomicQueue();
    m_Ready = CreateAtomicQueue();
    m_IncomingNodes = CreateAtomicStack();
    m_ReadyNodes = CreateAtomicStack();
    m_RequestPool = CreateAtomicStack();
    for (int i = 0; i < kPooledRecords; ++i)
    {
        // The pools are only a head start: TakeNode and GetFreeRequest allocate when one runs dry,
        // and what they made joins the pool after its first use.
        m_IncomingNodes->Push(NewNode());
        m_ReadyNodes->Push(NewNode());
    }
    for (int i = 0; i < kPooledRecords; ++i)
    {
        AsyncUploadRequest* request = ORVEX_NEW(AsyncUploadRequest, kMemGfxDevice)();
        request->poolNode = NewNode();
        request->poolNode->SetData(0, request);
        m_AllRequests.push_back(request);
        m_RequestPool->Push(request->poolNode);
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    using namespace AsyncUploadManagerDetail;
    // Reads still running write into the ring: let them end first.
    for (Slot& slot : m_Slots)
    {
        // A replaced read function may never have handed the command to the read manager, so there
        // is nothing to wait for there.
        if (slot.request != nullptr && m_Read == &AsyncReadManagerRequest)
            AsyncReadManagerWaitDone(slot.command);
        if (slot.request != nullptr)
            SyncFence(slot.request->conversionFence);
    }
    for (AtomicQueue* queue : {m_Incoming, m_Ready})
    {
        while (AtomicNode* node = queue->Dequeue())
            DeleteNode(node);
    }
    FreeNodes(m_IncomingNodes);
    FreeNodes(m_ReadyNodes);
    // Every record owns its pool node, in the pool or not.
    while (m_RequestPool->Pop() != nullptr)
    {
    }
    // This list, not the pool, finds the records, because some may still sit in a slot, in a queue
    // or with a caller.
    for (AsyncUploadRequest* request : m_AllRequests)
    {
        SyncFence(request->conversionFence);
        DeleteNode(request->poolNode);
        ORVEX_DELETE(request, kMemGfxDevice);
    }
    DestroyAtomicQueue(m_Incoming);
    DestroyAtomicQueue(m_Ready);
    DestroyAtomicStack(m_IncomingNodes);
    DestroyAtomicStack(m_ReadyNodes);
    DestroyAtomicStack(m_RequestPool);
    // Comes after the waits above, because reads and conversion jobs write into this memory.
    FreeRing();
}

AtomicNode* AsyncUploadManager::TakeNode(AtomicStack& pool)
{
    AtomicNode* node = pool.Pop();
    return node != nullptr ? node : AsyncUploadManagerDetail::NewNode();
}

AsyncUploadRequest* AsyncUploadManager::GetFreeRequest()
{
    // A reused record keeps the values its last user set, as FinishRequest clears only the
    // manager's fields; the caller has to set every input again.
    if (AtomicNode* node = m_RequestPool->Pop())
        return static_cast<AsyncUploadRequest*>(node->Data(0));
    AsyncUploadRequest* request = ORVEX_NEW(AsyncUploadRequest, kMemGfxDevice)();
    request->poolNode = AsyncUploadManagerDetail::NewNode();
    request->poolNode->SetData(0, request);
    // The lock covers only the array, which other threads may be growing too; a record taken from
    // the pool is already listed.
    std::lock_guard<std::mutex> lock(m_AllRequestsMutex);
    m_AllRequests.push_back(request);
    return request;
}

AsyncUploadFence AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    // Read before the record is queued. Once queued, the update may finish it and raise the
    // generation, and a fence holding the raised value would wait for the record's next use.
    const UInt32 generation = request->generation.load(std::memory_order_acquire);
    AtomicNode* node = TakeNode(*m_IncomingNodes);
    node->SetData(0, request);
    // Counted before the node becomes visible, so the number of issued reads never runs ahead of
    // the number queued. ResizeRing compares the two to tell whether the manager is idle.
    m_RequestsQueued.fetch_add(1, std::memory_order_acq_rel);
    m_Incoming->Enqueue(node);
    return AsyncUploadFence{request, generation};
}

bool AsyncUploadManager::IsRequestDone(const AsyncUploadRequest* request, UInt32 generation)
{
    // A null request counts as done. The test is for inequality, not order, so it also holds when
    // the counter wraps past its largest value.
    return request == nullptr || request->generation.load(std::memory_order_acquire) != generation;
}

size_t AsyncUploadManager::GetRingCapacity() const
{
    return m_Ring != nullptr ? m_Ring->capacity : 0;
}

void AsyncUploadManager::FinishRequest(AsyncUploadRequest* request)
{
    NotePictureChange("texture upload");
    // Failed, refused and uploaded requests all count here; ResizeRing touches the ring only when
    // this equals m_ReadsIssued.
    m_RequestsFinished += 1;
    // Clear what the manager filled before the record can be reused.
    request->ringData = nullptr;
    request->reservedSize = 0;
    request->ringTicket = 0;
    request->conversionFence.Clear();
    request->conversionScheduled = false;
    // The generation rises before the record enters the pool, so the next user queues it with the
    // new value. With generation 1 in the first fence, the record now holds 2: the first waiter
    // sees it done, and the second waits for 3.
    request->generation.fetch_add(1, std::memory_order_acq_rel);
    m_RequestPool->Push(request->poolNode);
}

void AsyncUploadManager::TimeSlicedUpdate(GfxDevice& device, int timeSliceMS, int bufferSizeMB)
{
    const UInt64 start = GetAbsoluteTicks();
    // Runs first so that a read finished since the last frame can be uploaded in this one. Its
    // time counts against the slice, because the clock has already started.
    ProcessReadSlots();

    const double sliceSeconds = timeSliceMS / 1000.0;
    // The clock is checked between requests, so one long upload may overrun the slice. A slice of
    // 0 uploads nothing, since no elapsed time is below 0.
    while (static_cast<double>(TicksToNanoseconds(GetAbsoluteTicks() - start)) * 1e-9 < sliceSeconds)
    {
        AtomicNode* node = m_Ready->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->Data(0));
        // ProcessReadSlots queues a request only once its fence is done, so no conversion is still
        // running here.
        SyncFence(request->conversionFence);
        // A failed upload is reported but finished like the others; otherwise its waiter would
        // never return and its ring space would stay taken.
        if (!Upload(device, *request))
            ErrorString("AsyncResourceUpload failed.");
        for (AsyncUploadConvertedImage& image : request->converted)
            image = AsyncUploadConvertedImage();
        if (!request->name.empty())
            device.SetTextureName(request->textureID, request->name.c_str());
        // The ticket must be used before FinishRequest resets it to 0 and offers the record to
        // other threads.
        ReleaseReservation(request->ringTicket);
        m_ReadyNodes->Push(node);
        FinishRequest(request);
    }

    // Follows the uploads, which may have finished the last open request, and precedes IssueReads,
    // which needs a ring to reserve from.
    ResizeRing(bufferSizeMB);
    IssueReads();
}

bool AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadRequest& request)
{
    NotePictureChange("texture upload");
    const int dimension = request.GetDimension();
    const int mipCount = request.GetMipCount();
    const int colorSpace = request.GetColorSpace();
    // The installed service receives the usage and upload code separately, while the device's own
    // call receives the raw flags.
    auto upload2D = [&](TextureID texture, const UInt8* data, size_t size, int width, int height, int format) {
        if (m_Services.uploadTexture2D != nullptr)
            return m_Services.uploadTexture2D(device, texture, data, size, width, height, format, mipCount,
                                              request.uploadUsage, request.GetUploadCode(), colorSpace);
        return device.UploadTexture2D(texture, 2, data, size, width, height, format, mipCount, request.flags, 0,
                                      colorSpace);
    };
    if (dimension == 2)
    {
        const bool second = (request.flags & kAsyncUploadHasSecondTexture) != 0;
        if ((request.flags & kAsyncUploadHasConvertedData) == 0)
        {
            bool ok = upload2D(request.textureID, request.ringData, request.imageSize, request.width, request.height,
                               request.format);
            // The call stands before "&& ok" so that the second texture is uploaded even when the
            // first one failed; the result is true only if both succeeded.
            if (second)
                ok = upload2D(request.secondTextureID, request.ringData, request.imageSize, request.width,
                              request.height, request.format) &&
                     ok;
            return ok;
        }
        // Code 6 uploads the second converted image to the main texture; any other code uploads
        // the first.
        const AsyncUploadConvertedImage& first = request.converted[request.GetUploadCode() == 6 ? 1 : 0];
        bool ok = upload2D(request.textureID, first.data, first.size, first.width, first.height, first.format);
        if (second)
        {
            const AsyncUploadConvertedImage& alpha = request.converted[1];
            ok = upload2D(request.secondTextureID, alpha.data, alpha.size, alpha.width, alpha.height, alpha.format) &&
                 ok;
        }
        return ok;
    }
    // A cube's bytes are six equal faces, so a 6144-byte image gives 1024 bytes per face, mips
    // included.
    if (dimension == 4)
        return device.UploadTextureCube(request.textureID, request.ringData, request.imageSize, request.imageSize / 6,
                                        request.width, request.format, mipCount, request.flags, colorSpace);
    return true; // nothing to upload for other dimensions
}

// Walks the slots in the order IssueReads filled them and stops at the first one still reading or
// converting. Later reads that ended early wait behind it, which keeps the ready queue in issue
// order.
void AsyncUploadManager::ProcessReadSlots()
{
    using namespace AsyncUploadManagerDetail;
    for (int handled = 0; handled < kSlotCount; ++handled)
    {
        Slot& slot = m_Slots[m_NextSlotToProcess];
        AsyncUploadRequest* request = slot.request;
        if (request == nullptr)
            return;
        const int status = slot.command.GetStatus();
        if (status == kAsyncReadDone)
        {
            // An unfinished conversion brings the walk back to this slot in the next update;
            // conversionScheduled keeps the job from being started twice.
            if (request->needsConversion && !request->conversionScheduled && m_Services.convertRequestData != nullptr)
            {
                request->convert = m_Services.convertRequestData;
                // Without worker threads the conversion runs right here, within the update.
                if (GetJobQueue() != nullptr && GetJobQueueThreadCount() > 0)
                    ScheduleJob(request->conversionFence, &ConvertJob, request);
                else
                    ConvertJob(request, 0);
                request->conversionScheduled = true;
            }
            if (!IsFenceDone(request->conversionFence))
                return;
            AtomicNode* node = TakeNode(*m_ReadyNodes);
            node->SetData(0, request);
            m_Ready->Enqueue(node);
            // The slot can take a new read from now on, but the bytes stay reserved until the
            // upload, so more requests than slots may hold ring space.
            slot.request = nullptr;
        }
        else if (status == kAsyncReadFailed)
        {
            // Earlier requests may still wait in the ready queue with their data in the ring.
            ReleaseReservation(request->ringTicket);
            SyncFence(request->conversionFence);
            PrintConsole("async texture load: failed to load %s from %s\n", request->name.c_str(),
                         request->path.c_str());
            slot.request = nullptr;
            FinishRequest(request);
        }
        else
        {
            return;
        }
        m_NextSlotToProcess = (m_NextSlotToProcess + 1) % kSlotCount;
    }
}

// Adds the source bytes, the converted images if there are any, and the per-format slack the
// texture code asks for. The caller must have set the converted sizes before queueing.
size_t AsyncUploadManager::SpaceNeeded(const AsyncUploadRequest& request) const
{
    auto slack = [this](int format) {
        return m_Services.bytesPerPixelIfUncompressed != nullptr
                   ? static_cast<size_t>(m_Services.bytesPerPixelIfUncompressed(format))
                   : 0;
    };
    size_t size = request.imageSize + slack(request.format);
    if (request.needsConversion)
    {
        for (const AsyncUploadConvertedImage& image : request.converted)
            size += image.size + slack(image.format);
    }
    // Rounds up to a multiple of 4, so 1258291 becomes 1258292. All reservations being such
    // multiples, each one starts at an offset divisible by 4.
    return (size + 3) & ~size_t(3);
}

void AsyncUploadManager::IssueReads()
{
    if (m_Ring == nullptr)
        return;
    while (true)
    {
        // The request put aside last time goes before the queue, so reads start in the order they
        // were queued.
        AsyncUploadRequest* request = m_Deferred;
        m_Deferred = nullptr;
        AtomicNode* node = nullptr;
        if (request == nullptr)
        {
            node = m_Incoming->Dequeue();
            if (node == nullptr)
                return;
            request = static_cast<AsyncUploadRequest*>(node->Data(0));
            m_IncomingNodes->Push(node);
        }

        Slot& slot = m_Slots[m_NextSlotToIssue];
        const size_t needed = SpaceNeeded(*request);
        // Tested before m_NeededSize is touched, so a refused size cannot make the ring grow.
        if (needed > size_t(kMaxRingMB) * AsyncUploadManagerDetail::kMegabyte)
        {
            RefuseRequest(request, needed);
            continue;
        }
        // Remembers the largest request that reaches the ring's size; ResizeRing grows the ring to
        // it once the issued reads have finished.
        if (needed >= m_RingSize)
            m_NeededSize = std::max(m_NeededSize, needed);
        UInt64 ticket = 0;
        // Space is reserved only if the slot is free; a reservation without a read would never be
        // given back and would block all later ones.
        UInt8* data = slot.request == nullptr ? ReserveRing(needed, ticket) : nullptr;
        if (data == nullptr)
        {
            // One request that finds no room ends the pass, so smaller ones queued behind it wait
            // as well.
            m_Deferred = request;
            return;
        }
        request->ringData = data;
        request->reservedSize = needed;
        request->ringTicket = ticket;
        if (request->needsConversion)
        {
            // The converted images lie directly behind the source bytes: with 1000 source bytes
            // and images of 400 and 100, they start at 1000 and 1400. The slack is left at the
            // end.
            UInt8* after = data + request->imageSize;
            for (AsyncUploadConvertedImage& image : request->converted)
            {
                image.data = after;
                after += image.size;
            }
        }
        slot.request = request;
        slot.command.buffer = data;
        slot.command.size = request->imageSize;
        slot.command.offset = request->fileOffset;
        slot.command.path = request->path;
        slot.command.kind = kAsyncReadBytes;
        slot.command.userData = request;
        m_ReadsIssued += 1;
        m_NextSlotToIssue = (m_NextSlotToIssue + 1) % kSlotCount;
        // The read keeps working on the command inside the slot, so the slot must be filled
        // completely before this call and left alone until ProcessReadSlots clears it.
        m_Read(slot.command);
    }
}

// Counted as a read issued and finished at once, so that the manager still becomes idle.
void AsyncUploadManager::RefuseRequest(AsyncUploadRequest* request, size_t needed)
{
    using namespace AsyncUploadManagerDetail;
    ErrorString(FormatString("Async texture upload of '%s' from %s refused: it needs %zu bytes, more than the upload "
                             "buffer's limit of %zu bytes.",
                             request->name.c_str(), request->path.c_str(), needed, size_t(kMaxRingMB) * kMegabyte));
    m_ReadsIssued += 1;
    FinishRequest(request);
}

void AsyncUploadManager::ResizeRing(int bufferSizeMB)
{
    using namespace AsyncUploadManagerDetail;
    bufferSizeMB = std::clamp(bufferSizeMB, 0, int(kMaxRingMB));
    // An unfinished request may have a read, a job or an upload using the ring's memory.
    if (m_ReadsIssued != m_RequestsFinished)
        return;
    UInt32 expected = m_ReadsIssued;
    // The exchange succeeds only if every queued request has been issued. If the loading thread
    // queued one meanwhile, say 3 queued against 2 issued, it fails and the ring stays. On success
    // all counters restart from 0 together.
    if (m_Deferred == nullptr && m_RequestsQueued.compare_exchange_strong(expected, 0))
    {
        // Idle: nothing queued since the last reads.
        FreeRing();
        m_RingSize = 0;
        m_NeededSize = 0;
        m_ReadsIssued = 0;
        m_RequestsFinished = 0;
        return;
    }
    // A ring larger than this is kept; it shrinks only by being freed when idle. With a setting of
    // 0 the first ring has one byte, and the request that fails to fit sets m_NeededSize for the
    // next update.
    const size_t needed = std::max(static_cast<size_t>(std::max(bufferSizeMB, 0)) * kMegabyte, m_NeededSize);
    if (m_RingSize >= needed && m_Ring != nullptr)
        return;
    FreeRing();
    m_RingSize = needed;
    m_PeakRingSize = std::max(m_PeakRingSize, m_RingSize);
    size_t capacity = 1;
    // A need of 5 MB gives m_RingSize 5 MB but a capacity of 8 MB. As kMaxRingMB is itself a power
    // of two, the capacity cannot pass it.
    while (capacity < needed)
        capacity <<= 1;
    m_Ring = ORVEX_NEW(Ring, kMemGfxDevice)();
    m_Ring->data = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemGfxDevice, capacity, 16));
    m_Ring->capacity = capacity;
    m_Ring->readOffset = 0;
    m_Ring->writeOffset = 0;
    m_Ring->wrapState = 0;
    m_Ring->endMarker = 0;
}

void AsyncUploadManager::FreeRing()
{
    // m_HeadTicket is left alone: tickets go on counting across rings, so an old ticket never
    // matches a reservation in a new one.
    m_Reservations.clear_dealloc();
    m_ReservationHead = 0;
    if (m_Ring == nullptr)
        return;
    ORVEX_FREE(kMemGfxDevice, m_Ring->data);
    ORVEX_DELETE(m_Ring, kMemGfxDevice);
    m_Ring = nullptr;
}

UInt8* AsyncUploadManager::ReserveRing(size_t a, UInt64& ticket)
{
    Ring& ring = *m_Ring;
    const size_t r = ring.readOffset.load();
    const size_t w = ring.writeOffset.load();
    const size_t c = ring.capacity;
    size_t position = w;
    size_t space = 0;
    if (ring.wrapState.load() == 1)
    {
        // One byte stays unused so that the writer does not catch up with the reader here: a gap
        // of 8 bytes accepts 4 but not 8.
        space = w < r ? r - w - 1 : 0;
    }
    else if (w < r)
    {
        space = 0;
    }
    else
    {
        // An empty ring offers its whole length from the start, wherever its offsets stand;
        // otherwise only the part before the reader is free.
        const size_t head = r < w ? r : c;
        // Wraps only when the tail is too short and the start is long enough. In a 4 MB ring with
        // both offsets at 3 MB, 1.2 MB does not fit the 1 MB tail and goes to offset 0; with the
        // reader at 0 it is turned down.
        if (c - w < a && head >= a)
        {
            position = 0;
            space = head;
        }
        else
        {
            space = c - w;
        }
    }
    if (space < a)
        return nullptr;
    size_t newWrite = w;
    // A write at offset 0 of a fresh ring is no wrap; only a writer that had moved on leaves an
    // end marker.
    if (position == 0 && w != 0)
    {
        ring.endMarker = w;
        newWrite = 0;
        ring.wrapState.fetch_add(1);
    }
    ring.writeOffset.store(newWrite + a);
    // The oldest live reservation has m_HeadTicket, so with head ticket 7 and two entries still
    // listed the new one gets 9.
    ticket = m_HeadTicket + (m_Reservations.size() - m_ReservationHead);
    m_Reservations.push_back(Reservation{a, false});
    return ring.data + position;
}

void AsyncUploadManager::ReleaseReservation(UInt64 ticket)
{
    // Ignores tickets already given back or never handed out.
    if (ticket < m_HeadTicket || ticket - m_HeadTicket >= m_Reservations.size() - m_ReservationHead)
        return;
    // With head ticket 10 at index 3, ticket 12 marks index 5. The loop below moves nothing until
    // 10 and 11 are released too.
    m_Reservations[m_ReservationHead + size_t(ticket - m_HeadTicket)].released = true;
    while (m_ReservationHead < m_Reservations.size() && m_Reservations[m_ReservationHead].released)
    {
        ReleaseRing(m_Reservations[m_ReservationHead].size);
        ++m_ReservationHead;
        ++m_HeadTicket;
    }
    // Drop the given-back entries once they are the larger part of the array.
    if (m_ReservationHead == m_Reservations.size())
    {
        m_Reservations.clear();
        m_ReservationHead = 0;
    }
    else if (m_ReservationHead > kSlotCount && m_ReservationHead * 2 > m_Reservations.size())
    {
        m_Reservations.erase(m_Reservations.begin(), m_Reservations.begin() + m_ReservationHead);
        m_ReservationHead = 0;
    }
}

// Knows only a length, not a position, so it must be called once per reservation, oldest first,
// with the exact reserved size.
void AsyncUploadManager::ReleaseRing(size_t m)
{
    if (m_Ring == nullptr || m == 0)
        return;
    Ring& ring = *m_Ring;
    size_t r = ring.readOffset.load();
    const size_t w = ring.writeOffset.load();
    // The reader has used up the old lap, so this release belongs to data at the start. With the
    // end marker and reader at 3 MB, releasing 1258292 bytes puts the reader at 1258292 and ends
    // the wrap.
    if (ring.wrapState.load() == 1 && w > 0 && r >= ring.endMarker)
    {
        ring.wrapState.fetch_sub(1);
        ring.readOffset.store(std::min(m, w));
        return;
    }
    const size_t end = ring.wrapState.load() == 1 ? ring.endMarker : w;
    const size_t available = end > r ? end - r : 0;
    // Held to the written part, so the reader cannot pass the writer or the end marker.
    ring.readOffset.store(r + std::min(m, available));
}

AsyncUploadManager& GetAsyncUploadManager()
{
    // Makes the manager on first use, for callers that come before the runtime registration has
    // run.
    AsyncUploadManagerDetail::CreateManager(nullptr);
    return *AsyncUploadManagerDetail::s_Manager;
}

void SetAsyncUploadSettingsReader(AsyncUploadSettingsReader reader)
{
    AsyncUploadManagerDetail::s_SettingsReader = reader;
}

void GetAsyncUploadSettings(int& timeSliceMS, int& bufferSizeMB)
{
    // Set before the reader is called, so a value the reader leaves untouched keeps its default.
    timeSliceMS = 2;
    bufferSizeMB = 4;
    if (AsyncUploadManagerDetail::s_SettingsReader != nullptr)
        AsyncUploadManagerDetail::s_SettingsReader(&timeSliceMS, &bufferSizeMB);
}

void AsyncUploadTimeSliceUpdate()
{
    GfxDevice* device = GetGfxDevice();
    // Without a device nothing advances: queued requests simply wait.
    if (device == nullptr)
        return;
    int timeSliceMS = 0;
    int bufferSizeMB = 0;
    GetAsyncUploadSettings(timeSliceMS, bufferSizeMB);
    device->AsyncResourceUpload(timeSliceMS, bufferSizeMB);
}
