#include "Runtime/Platform/iPhone/WebRequest/TransferHandlers.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

namespace TransferHandlersDetail
{
std::atomic<UInt32> s_MaxBodySize{256u << 20};
}

UInt32 GetWebRequestMaxBodySize()
{
    return TransferHandlersDetail::s_MaxBodySize.load();
}

void SetWebRequestMaxBodySize(UInt32 bytes)
{
    TransferHandlersDetail::s_MaxBodySize = bytes;
}

void UploadHandler::Release()
{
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

DownloadHandlerBuffer::DownloadHandlerBuffer(UInt32 maxBodySize) : m_Buffer(kMemWebRequest), m_MaxBodySize(maxBodySize)
{
}

DownloadHandlerBuffer::~DownloadHandlerBuffer() = default;

UInt32 DownloadHandlerBuffer::ReceiveData(const void* bytes, UInt32 length)
{
    const size_t size = m_Buffer.size();
    if (length > m_MaxBodySize || size > m_MaxBodySize - length)
        return 0;
    if (size + length > m_Buffer.capacity())
        m_Buffer.reserve(
            std::max<size_t>(size + length, std::min<size_t>(size_t(m_MaxBodySize), m_Buffer.capacity() * 2)));
    m_Buffer.insert(m_Buffer.end(), static_cast<const UInt8*>(bytes), static_cast<const UInt8*>(bytes) + length);
    m_Size = UInt32(m_Buffer.size());
    m_TotalReceived += length;
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(UInt32 length)
{
    m_Expected = length;
    const size_t reserve = std::min<size_t>(std::min(length, m_MaxBodySize), kMaxReservation);
    m_Buffer.reserve(reserve);
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsComplete())
        return 1.0f;
    const UInt32 expected = GetExpectedSize();
    if (expected == 0)
        return 0.5f;
    return std::min(1.0f, float(GetSize()) / float(expected));
}

bool StatusHelper::IsFinal() const
{
    const SInt32 code = GetStatusCode();
    return code != 100 && code != 101 && !IsRedirect();
}

bool StatusHelper::IsRedirect() const
{
    const SInt32 code = GetStatusCode();
    return code >= 300 && code <= 307 && code != 304 && code != 306;
}
