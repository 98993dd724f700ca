/*
 * Moves bytes from one writer to one reader through a single buffer that is fixed, growable or, in
 * threaded mode, a ring. A side reserves a range with GetWriteDataPointer or GetReadDataPointer,
 * which moves its private position, and later publishes that position with WriteSubmitData or
 * ReadReleaseData. A cached end keeps requests off the shared atomics until they cross it; the
 * overflow handlers then wrap, wait, grow or report an error. Padding and wraps are not recorded
 * in the stream, so the reader must repeat the writer's sizes and alignments in the same order.
 */
#include "Runtime/Core/Kernel/Threads/StreamRingBuffer.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/SpinWait.h"
#include "Runtime/Core/Kernel/Time/Clock.h"

#include <algorithm>

namespace StreamRingBufferDetail
{
const size_t kDefaultGrowStep = 8192;
const int kDefaultSpinLimit = 10000;
const size_t kBufferAlignment = 64;
const UInt32 kChunkMarker = 1234;

// The mask works only when alignment is a power of two: 13 aligned to 8 gives 20 & ~7 = 16, and 16
// stays 16.
inline size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// The end of the span [0, size] that a side may use, from the other side's published position.
inline size_t ClampToBuffer(SInt64 end, size_t size)
{
    // The end is negative when the other side has not reached this lap: a reader with lapBase 100
    // and a writer published at 80 give -20, so nothing is available.
    return end <= 0 ? 0 : std::min(size_t(end), size);
}

inline double BlockedSecondsSince(UInt64 startTicks)
{
    // Rounded through single precision, as the statistics keep it.
    return double(float(double(TicksToNanoseconds(GetAbsoluteTicks() - startTicks)) * 1e-9));
}
}

StreamRingBuffer::StreamRingBuffer()
    : m_Mode(kModeFixed), m_OwnsBuffer(false), m_Buffer(nullptr), m_Size(0),
      m_GrowStep(StreamRingBufferDetail::kDefaultGrowStep), m_SpinLimit(StreamRingBufferDetail::kDefaultSpinLimit),
      m_ReaderIdleCallback(nullptr), m_ReaderIdleUserData(nullptr), m_PublishedReadPosition(0),
      m_PublishedWritePosition(0), m_Reader(), m_Writer()
{
}

// The delegated constructor gives the members their values first, because Create begins with
// Release, which reads the mode and the ownership flag.
StreamRingBuffer::StreamRingBuffer(Mode mode, size_t size) : StreamRingBuffer()
{
    Create(mode, size);
}

StreamRingBuffer::~StreamRingBuffer()
{
    Release();
}

// With size 0 the buffer stays null, and a growable stream gets its first one from
// HandleWriteOverflow.
void StreamRingBuffer::Create(Mode mode, size_t size)
{
    Release();
    m_Mode = mode;
    if (size != 0)
    {
        m_Buffer =
            static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemUtility, size, StreamRingBufferDetail::kBufferAlignment));
        m_OwnsBuffer = true;
    }
    m_Size = size;
    // The size must be set by now, since it becomes the writer's end.
    ResetPositions();
    if (mode == kModeThreaded)
    {
        for (SideSync& sync : m_Sync)
            sync.semaphore.Create();
    }
}

void StreamRingBuffer::CreateFromMemory(void* buffer, size_t size)
{
    Release();
    m_Mode = kModeFixed;
    m_Buffer = static_cast<UInt8*>(buffer);
    m_Size = size;
    ResetPositions();
    // The memory counts as already written in full, so it can be read at once. Both values must be
    // set after ResetPositions, which clears them.
    m_Reader.end = size;
    m_PublishedWritePosition.store(size);
}

void StreamRingBuffer::ResetForRecording()
{
    ResetPositions();
}

// Rewrites the private state of both sides, so neither may be running. The reader's end becomes 0,
// which sends its first non-empty read to HandleReadOverflow to look at the published position.
void StreamRingBuffer::ResetPositions()
{
    m_Reader = SideState();
    m_Writer = SideState();
    m_Writer.end = m_Size;
    m_PublishedReadPosition.store(0);
    m_PublishedWritePosition.store(0);
}

void StreamRingBuffer::Release()
{
    // A buffer handed to CreateFromMemory belongs to the caller; one made by Create is ours.
    if (m_OwnsBuffer)
        ORVEX_FREE(kMemUtility, m_Buffer);
    // The semaphores exist only in threaded mode, so this loop needs the old mode and must run
    // before m_Mode is reset. Notifications, the idle callback, the grow step and the spin limit
    // are kept.
    for (SideSync& sync : m_Sync)
    {
        if (m_Mode == kModeThreaded)
            sync.semaphore.Destroy();
        sync.waiting.store(0);
        sync.blockedSeconds = 0.0;
    }
    m_Mode = kModeFixed;
    m_OwnsBuffer = false;
    m_Buffer = nullptr;
    m_Size = 0;
    ResetPositions();
}

// For a growable stream this is the number of bytes reserved so far, submitted or not; otherwise
// it is the capacity.
size_t StreamRingBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Size;
}

void StreamRingBuffer::SetReaderWaitNotification(WaitNotification* notification, void* userData)
{
    m_Sync[kReaderSide].notification = notification;
    m_Sync[kReaderSide].notificationData = userData;
}

void StreamRingBuffer::SetWriterWaitNotification(WaitNotification* notification, void* userData)
{
    m_Sync[kWriterSide].notification = notification;
    m_Sync[kWriterSide].notificationData = userData;
}

void StreamRingBuffer::SetReaderIdleCallback(ReaderIdleCallback* callback, void* userData)
{
    m_ReaderIdleCallback = callback;
    m_ReaderIdleUserData = userData;
}

// ---- writer

void* StreamRingBuffer::GetWriteDataPointer(size_t size, size_t alignment)
{
    // The offset is aligned, not the address, so the result is aligned no better than the start of
    // the buffer. At position 13, a request of 8 bytes aligned to 4 gives the range 16 to 24.
    size_t start = StreamRingBufferDetail::AlignUp(m_Writer.position, alignment);
    size_t end = start + size;
    if (end > m_Writer.end && !HandleWriteOverflow(start, end))
        return nullptr;
    m_Writer.position = end;
    return m_Buffer + start;
}

void StreamRingBuffer::WriteSubmitData()
{
    // The published value keeps growing across laps: position 20 in the second lap of a 100-byte
    // ring is 120. It must be stored before Wake, so that the woken reader finds it.
    m_PublishedWritePosition.store(m_Writer.lapBase + m_Writer.position);
    if (m_Mode == kModeThreaded)
        Wake(kReaderSide);
}

bool StreamRingBuffer::HandleWriteOverflow(size_t& start, size_t& end)
{
    switch (m_Mode)
    {
        case kModeThreaded:
            // The wrap comes before the wait, which measures the free room from the new lapBase.
            if (!WrapRequest(m_Writer, start, end))
                return false;
            WaitUntilAvailable(kWriterSide, end);
            return true;
        case kModeGrowable:
        {
            // With size and step both 8192, 100 more bytes give 16384, while 20000 bytes at offset
            // 8000 give 28192. The outer maximum matters when alignment pushes start beyond the
            // old size and the step is small.
            size_t newSize = std::max(m_Size + std::max(m_GrowStep, end - start), end);
            // The buffer may move here, so pointers from earlier GetWriteDataPointer calls must
            // not be used after a later one.
            m_Buffer = static_cast<UInt8*>(
                ORVEX_REALLOC_ALIGNED(kMemUtility, m_Buffer, newSize, StreamRingBufferDetail::kBufferAlignment));
            m_OwnsBuffer = true;
            m_Size = newSize;
            m_Writer.end = newSize;
            return true;
        }
        default:
            ErrorString(FormatString("Stream ring buffer is full: %zu bytes requested at %zu of %zu.", end - start,
                                     start, m_Size));
            return false;
    }
}

// Moves a request that crosses the end of the ring to its start; the side starts a new lap.
bool StreamRingBuffer::WrapRequest(SideState& side, size_t& start, size_t& end)
{
    if (end <= m_Size)
        return true;
    // Such a request would wait forever. It is refused before the side is changed, so its position
    // and lap stay as they were.
    if (end - start > m_Size)
    {
        ErrorString(FormatString("Stream ring buffer request of %zu bytes exceeds its size of %zu bytes.", end - start,
                                 m_Size));
        return false;
    }
    // In a 100-byte ring the range 90 to 110 becomes 0 to 20 and lapBase grows by 100. The last 10
    // bytes are skipped, and the other side skips them too by making the same request.
    end -= start;
    start = 0;
    side.position = 0;
    side.lapBase += m_Size;
    return true;
}

// Writes the length word and then, for each chunk, the padded data and a marker. Ten bytes in
// chunks of 8 with alignment 4 become 4 + (8 + 4) + (4 + 4) = 24 bytes from an aligned position.
// Submitting chunk by chunk lets the reader free room while the rest is still being written.
void StreamRingBuffer::WriteStreamingData(const void* data, UInt32 length, UInt32 chunkSize, UInt32 alignment)
{
    UInt32 granule = std::max<UInt32>(4, alignment);
    chunkSize = StreamingChunkSize(chunkSize, alignment);
    WriteValueType<UInt32>(length, 4);
    const UInt8* source = static_cast<const UInt8*>(data);
    for (UInt32 remaining = length; remaining != 0 && chunkSize != 0;)
    {
        UInt32 chunk = std::min(chunkSize, remaining);
        void* destination = GetWriteDataPointer(StreamRingBufferDetail::AlignUp(chunk, granule), granule);
        if (destination == nullptr)
            return;
        std::memcpy(destination, source, chunk);
        WriteValueType<UInt32>(StreamRingBufferDetail::kChunkMarker, 4);
        WriteSubmitData();
        source += chunk;
        remaining -= chunk;
    }
    // Without a chunk the loop submits nothing, so this publishes the length word of empty data.
    WriteSubmitData();
}

// In a threaded ring a chunk, its alignment padding, its marker and the length word stay within
// half the ring; a larger chunk could leave the writer waiting for room that only its own
// unsubmitted chunk occupies. Both sides compute the same size from the same arguments.
UInt32 StreamRingBuffer::StreamingChunkSize(UInt32 chunkSize, UInt32 alignment) const
{
    if (m_Mode != kModeThreaded)
        return chunkSize;
    UInt32 granule = std::max<UInt32>(4, alignment);
    // The 8 bytes are the length word and one marker. With a half size of 128 and alignment 16 the
    // overhead is 24, and the remaining 104 round down to a limit of 96.
    size_t overhead = 8 + (alignment > 4 ? alignment : 0);
    size_t limit = GetHalfSize() > overhead ? (GetHalfSize() - overhead) & ~size_t(granule - 1) : 0;
    if (limit == 0)
        ErrorString(FormatString("Stream ring buffer of %zu bytes is too small for streaming data.", m_Size));
    return UInt32(std::min<size_t>(chunkSize, limit));
}

// ---- reader

const void* StreamRingBuffer::GetReadDataPointer(size_t size, size_t alignment)
{
    // Mirrors GetWriteDataPointer. The returned bytes stay untouched by a threaded writer only
    // until ReadReleaseData publishes a position beyond them.
    size_t start = StreamRingBufferDetail::AlignUp(m_Reader.position, alignment);
    size_t end = start + size;
    if (end > m_Reader.end && !HandleReadOverflow(start, end))
        return nullptr;
    m_Reader.position = end;
    return m_Buffer + start;
}

void StreamRingBuffer::ReadReleaseData()
{
    m_PublishedReadPosition.store(m_Reader.lapBase + m_Reader.position);
    if (m_Mode == kModeThreaded)
        Wake(kWriterSide);
}

bool StreamRingBuffer::HandleReadOverflow(size_t& start, size_t& end)
{
    if (m_Mode == kModeThreaded)
    {
        if (!WrapRequest(m_Reader, start, end))
            return false;
        WaitUntilAvailable(kReaderSide, end);
        return true;
    }
    // Outside threaded mode nothing waits: the published position is read once, and the read
    // either fits or fails without moving the reader.
    size_t readableEnd =
        StreamRingBufferDetail::ClampToBuffer(SInt64(m_PublishedWritePosition.load() - m_Reader.lapBase), m_Size);
    if (end <= readableEnd)
    {
        m_Reader.end = readableEnd;
        return true;
    }
    ErrorString(FormatString("Stream ring buffer read of %zu bytes at %zu passes the %zu bytes written.", end - start,
                             start, readableEnd));
    return false;
}

void StreamRingBuffer::ReadStreamingData(void* buffer, UInt32 length, UInt32 chunkSize, UInt32 alignment)
{
    UInt32 granule = std::max<UInt32>(4, alignment);
    chunkSize = StreamingChunkSize(chunkSize, alignment);
    // The stored length is skipped, not used; the caller must pass the same length, chunk size and
    // alignment as the writer did.
    ReadValueType<UInt32>(4);
    UInt8* destination = static_cast<UInt8*>(buffer);
    for (UInt32 remaining = length; remaining != 0 && chunkSize != 0;)
    {
        UInt32 chunk = std::min(chunkSize, remaining);
        const void* source = GetReadDataPointer(StreamRingBufferDetail::AlignUp(chunk, granule), granule);
        if (source == nullptr)
            return;
        // A null buffer consumes the data without copying it, which keeps the reader in step with
        // the stream.
        if (destination != nullptr)
        {
            std::memcpy(destination, source, chunk);
            destination += chunk;
        }
        ReadValueType<UInt32>(4);
        ReadReleaseData();
        remaining -= chunk;
    }
}

// ---- blocking and waking (threaded streams)

// Polls until [.., end) is available to the side: the writer may run a whole ring ahead of what
// the reader released, the reader up to what the writer submitted. After the spin limit the side
// announces its wait and blocks on its semaphore; the other side's next publication wakes it.
void StreamRingBuffer::WaitUntilAvailable(Side side, size_t end)
{
    SideState& state = side == kWriterSide ? m_Writer : m_Reader;
    const std::atomic<UInt64>& other = side == kWriterSide ? m_PublishedReadPosition : m_PublishedWritePosition;
    // Added to the other side's position, this gives the usable end in the current lap. In a
    // 100-byte ring with lapBase 100, a writer facing a reader at 30 may use 30 bytes, and a
    // reader facing a writer at 120 may read 20.
    SInt64 base = (side == kWriterSide ? SInt64(m_Size) : 0) - SInt64(state.lapBase);
    SideSync& sync = m_Sync[side];
    Side otherSide = side == kWriterSide ? kReaderSide : kWriterSide;

    UInt64 lastSeen = other.load();
    int spins = 0;
    for (;;)
    {
        UInt64 seen = other.load();
        size_t available = StreamRingBufferDetail::ClampToBuffer(SInt64(seen) + base, m_Size);
        if (end <= available)
        {
            // Caching the limit lets later requests up to it pass without reading the atomic.
            state.end = available;
            return;
        }
        if (++spins < m_SpinLimit)
        {
            lastSeen = seen;
            if (side == kReaderSide && m_ReaderIdleCallback != nullptr)
            {
                // A non-zero result restarts the count, so the reader does not block while the
                // callback keeps returning one.
                if (m_ReaderIdleCallback(m_ReaderIdleUserData) != 0)
                    spins = 0;
                else
                    SpinPause();
            }
            continue;
        }
        spins = 0;
        // The wait is announced before the position is read again, while the other side stores its
        // position before it checks for a waiter. Whichever comes second therefore sees the first,
        // and no wake-up is lost.
        sync.waiting.fetch_add(1);
        // A publication after the last poll found nobody waiting: wake ourselves.
        if (other.load() != lastSeen)
            Wake(side);
        // A sleeping other side is made to poll again before this one goes to sleep.
        Wake(otherSide);
        if (sync.notification != nullptr)
            sync.notification(sync.notificationData, true);
        UInt64 startTicks = GetAbsoluteTicks();
        // A signal is only a reason to look again; the loop still checks that enough has been
        // published.
        sync.semaphore.WaitForSignal();
        sync.blockedSeconds += StreamRingBufferDetail::BlockedSecondsSince(startTicks);
        if (sync.notification != nullptr)
            sync.notification(sync.notificationData, false);
        lastSeen = other.load();
    }
}

// Only a side that announced its wait is signalled, and only once.
void StreamRingBuffer::Wake(Side side)
{
    int expected = 1;
    // The waiting side and the publishing side may both get here for the same wait. The exchange
    // lets one of them signal; a second signal would stay in the semaphore and end the next wait
    // early.
    if (m_Sync[side].waiting.compare_exchange_strong(expected, 0))
        m_Sync[side].semaphore.Signal();
}
