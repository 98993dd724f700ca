/*
 * Couples a heap-allocated entry and accessor with a position kept here, which every read passes
 * to the accessor explicitly. Open creates both objects, and Free drops both after a failed open
 * or a close, so between calls they are either both set or both null. On a closed file the reads
 * give false or 0 and leave the buffer alone.
 */
#include "Runtime/Core/Files/File.h"

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <chrono>
#include <string>
#include <thread>

namespace FileDetail
{
const int kOpenAttempts = 5;
const std::chrono::milliseconds kRetryDelay(200);
}

File::~File()
{
    Close();
}

void File::Free()
{
    ORVEX_DELETE(m_Accessor, kMemResource);
    ORVEX_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
}

bool File::Open(std::string_view path, FilePermission permission, int flags)
{
    Close();
    m_Entry = ORVEX_NEW(FileEntryData, kMemResource)(path);
    m_Accessor = ORVEX_NEW(FileAccessor, kMemResource)();

    // With the retry flag the calling thread can sleep four times 200 ms, 0.8 seconds in all,
    // before the open fails.
    const int attempts = (flags & kFileOpenRetry) != 0 ? FileDetail::kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(FileDetail::kRetryDelay);
        if (m_Accessor->Open(*m_Entry, permission))
            return true;
    }
    // Nothing is open: no close to report.
    Free();
    return false;
}

bool File::Close()
{
    if (m_Entry == nullptr && m_Accessor == nullptr)
        return true;
    bool closed = m_Accessor == nullptr || m_Accessor->Close();
    if (!closed)
        ErrorString(std::string("Closing file ") + m_Entry->GetPath());
    // Comes last because the close needs the accessor and the error message needs the entry's
    // path.
    Free();
    return closed;
}

bool File::Read(void* buffer, UInt64 count)
{
    if (!IsOpen())
        return false;
    UInt64 bytesRead = 0;
    bool ok = m_Accessor->ReadAt(m_Position, count, buffer, &bytesRead);
    // Advances even on a short read: asking for 100 bytes at position 40 and getting 30 leaves 70
    // and answers false.
    m_Position += bytesRead;
    return ok && bytesRead == count;
}

UInt64 File::ReadSome(void* buffer, UInt64 count)
{
    if (!IsOpen())
        return 0;
    UInt64 bytesRead = 0;
    m_Accessor->ReadAt(m_Position, count, buffer, &bytesRead);
    m_Position += bytesRead;
    return bytesRead;
}

UInt64 File::ReadAt(UInt64 position, void* buffer, UInt64 count)
{
    if (!IsOpen())
        return 0;
    UInt64 bytesRead = 0;
    m_Accessor->ReadAt(position, count, buffer, &bytesRead);
    // Set, not added to: 20 bytes read at 100 leave 120, wherever the position was before.
    m_Position = position + bytesRead;
    return bytesRead;
}

UInt64 File::GetFileLength() const
{
    return IsOpen() ? m_Accessor->GetFileLength() : 0;
}
