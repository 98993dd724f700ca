/*
 * Moves request bodies out and response bodies in, and keeps a process-wide count of the room that
 * response buffers hold. An upload handler reads from its own copy through a position that Read
 * advances. A download buffer checks its own maximum first, has Grow take room from the shared
 * total, and only then copies the bytes and publishes the new size. CompleteContent and the
 * destructor give room back, so m_Counted has to match what the buffer took from the total.
 */
#include "Runtime/Platform/iPhone/WebRequest/TransferHandlers.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

namespace TransferHandlersDetail
{
std::atomic<UInt32> s_MaxBodySize{256u << 20};
std::atomic<UInt32> s_MaxTotalBodySize{512u << 20};
std::atomic<size_t> s_BodyBytesInUse{0};

// Counts bytes into the total unless they would take it beyond the maximum.
bool TakeFromTotal(size_t bytes)
{
    // Loaded once: a failed exchange puts the current value into inUse, so the limit is tested
    // again with what other threads have added.
    size_t inUse = s_BodyBytesInUse.load();
    do
    {
        // Subtracting on the right avoids a sum that could overflow, and testing bytes first keeps
        // the subtraction from wrapping. With a maximum of 100 and 70 in use, 30 more pass and 31
        // fail.
        if (bytes > s_MaxTotalBodySize.load() || inUse > s_MaxTotalBodySize.load() - bytes)
            return false;
    } while (!s_BodyBytesInUse.compare_exchange_weak(inUse, inUse + bytes));
    return true;
}

void ReturnToTotal(size_t bytes)
{
    s_BodyBytesInUse -= bytes;
}

size_t RoundUp(size_t bytes, size_t step)
{
    // With a step of 65536, 1 gives 65536, 65536 stays as it is and 65537 gives 131072; 0 stays 0.
    return (bytes + step - 1) / step * step;
}
} // namespace TransferHandlersDetail

UInt32 GetWebRequestMaxBodySize()
{
    return TransferHandlersDetail::s_MaxBodySize.load();
}

void SetWebRequestMaxBodySize(UInt32 bytes)
{
    TransferHandlersDetail::s_MaxBodySize = bytes;
}

UInt32 GetWebRequestMaxTotalBodySize()
{
    return TransferHandlersDetail::s_MaxTotalBodySize.load();
}

void SetWebRequestMaxTotalBodySize(UInt32 bytes)
{
    TransferHandlersDetail::s_MaxTotalBodySize = bytes;
}

size_t GetWebRequestBodyBytesInUse()
{
    return TransferHandlersDetail::s_BodyBytesInUse.load();
}

void UploadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so only the thread that took it from 1
    // to 0 deletes.
    if (m_References.fetch_sub(1) == 1)
        ORVEX_DELETE(this, kMemWebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const void* data, UInt32 length)
{
    if (data != nullptr && length != 0)
    {
        m_Data = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemWebRequest, length, 16));
        std::memcpy(m_Data, data, length);
        m_Length = length;
    }
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        ORVEX_FREE(kMemWebRequest, m_Data);
    m_Data = nullptr;
    m_Length = 0;
    m_Position = 0;
}

SInt32 UploadHandlerRaw::Read(void* destination, UInt32 elementSize, UInt32 count)
{
    if (m_Data == nullptr || m_Length == 0)
        return -1;
    if (m_Position >= m_Length)
        return 0;
    // Formed in 64 bits: 65536 elements of 65536 bytes would wrap to 0 in 32 bits and look like
    // the end of the body.
    const UInt64 wanted = UInt64(elementSize) * count;
    const UInt32 copied = UInt32(std::min<UInt64>(wanted, m_Length - m_Position));
    std::memcpy(destination, m_Data + m_Position, copied);
    m_Position += copied;
    return SInt32(copied);
}

float UploadHandlerRaw::GetProgress() const
{
    return m_Length == 0 ? 1.0f : float(m_Position) / float(m_Length);
}

void DownloadHandler::Release()
{
    if (m_References.fetch_sub(1) == 1)
        ORVEX_DELETE(this, kMemWebRequest);
}

DownloadHandlerBuffer::DownloadHandlerBuffer(UInt32 maxBodySize) : m_MaxBodySize(maxBodySize) {}

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    if (m_Data != nullptr)
        munmap(m_Data, m_Mapped);
    TransferHandlersDetail::ReturnToTotal(m_Counted);
}

bool DownloadHandlerBuffer::Grow(size_t capacity)
{
    using TransferHandlersDetail::RoundUp;
    // Both sides are rounded, so a maximum of 30 bytes still gets one whole step. ReceiveData
    // enforces the exact maximum.
    capacity = std::min(RoundUp(capacity, kGrowthStep), RoundUp(size_t(m_MaxBodySize), kGrowthStep));
    if (capacity <= m_Counted)
        return true;
    // The mapping is made once and kept even when the total then refuses the room, so a later call
    // goes straight to the counting.
    if (m_Data == nullptr && m_MaxBodySize != 0)
    {
        // Address space only: the kernel gives a page memory when a byte is first written to it.
        const size_t mapped = RoundUp(size_t(m_MaxBodySize), kGrowthStep);
        void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (data == MAP_FAILED)
            return false;
        m_Data = static_cast<UInt8*>(data);
        m_Mapped = mapped;
    }
    // The bytes stay where they are: only the new room is counted.
    if (!TransferHandlersDetail::TakeFromTotal(capacity - m_Counted))
        return false;
    m_Counted = capacity;
    return true;
}

std::string DownloadHandlerBuffer::GetRefusalText() const
{
    switch (m_Refusal)
    {
        case kRefusedBodySize:
            return FormatString("The response body is larger than the maximum of %u bytes.", m_MaxBodySize);
        case kRefusedTotal:
            return FormatString("The response bodies of the web requests in progress would take more than the maximum "
                                "of %u bytes together.",
                                GetWebRequestMaxTotalBodySize());
        default: return std::string();
    }
}

UInt32 DownloadHandlerBuffer::ReceiveData(const void* bytes, UInt32 length)
{
    const size_t size = m_Size.load();
    // A chunk that does not fit is refused whole, never cut: with a maximum of 30 and 25 bytes
    // held, 6 are refused and 5 still fit.
    if (length > m_MaxBodySize || size > m_MaxBodySize - length)
    {
        m_Refusal = kRefusedBodySize;
        return 0;
    }
    if (length == 0)
        return 0;
    if (size + length > m_Counted && !Grow(size + length))
    {
        m_Refusal = kRefusedTotal;
        return 0;
    }
    std::memcpy(m_Data + size, bytes, length);
    // Stored after the copy, so a thread that sees the new size finds its bytes already written.
    m_Size = UInt32(size + length);
    m_TotalReceived += length;
    return length;
}

void DownloadHandlerBuffer::CompleteContent()
{
    // Room counted ahead of bytes that never came goes back to the total; its pages were never
    // touched, so they hold no memory.
    const size_t needed = TransferHandlersDetail::RoundUp(size_t(m_Size.load()), kGrowthStep);
    // With 25 bytes held and 1 MiB counted, needed is 65536 and 983040 bytes go back.
    if (needed < m_Counted)
    {
        TransferHandlersDetail::ReturnToTotal(m_Counted - needed);
        m_Counted = needed;
    }
    DownloadHandler::CompleteContent();
}

void DownloadHandlerBuffer::ReceiveContentLength(UInt32 length)
{
    m_Expected = length;
    const size_t reserve = std::min<size_t>(std::min(length, m_MaxBodySize), kMaxReservation);
    // Room ahead of the bytes is a hint: without it the bytes still get theirs as they arrive.
    Grow(reserve);
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsComplete())
        return 1.0f;
    const UInt32 expected = GetExpectedSize();
    if (expected == 0)
        return 0.5f;
    // Capped because more bytes can arrive than were announced.
    return std::min(1.0f, float(GetSize()) / float(expected));
}

bool StatusHelper::IsFinal() const
{
    const SInt32 code = GetStatusCode();
    // 304 and 306 come out final because IsRedirect leaves them out.
    return code != 100 && code != 101 && !IsRedirect();
}

bool StatusHelper::IsRedirect() const
{
    const SInt32 code = GetStatusCode();
    return code >= 300 && code <= 307 && code != 304 && code != 306;
}
