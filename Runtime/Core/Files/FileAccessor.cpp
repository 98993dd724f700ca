/*
 * Forwards reads, writes, seeks and closes to the handler of the held entry, looking that handler
 * up anew on each call. Without a handler these calls answer false, and Position answers 0.
 * m_Opened records that the entry is still due a close, which Open, AdoptOpenEntry and the
 * destructor carry out before the entry is replaced or lost.
 */
#include "Runtime/Core/Files/FileAccessor.h"

#include "Runtime/Core/Files/FileAccessorHandler.h"

FileAccessor::~FileAccessor()
{
    if (m_Opened)
        Close();
}

bool FileAccessor::Open(const FileEntryData& entry, FilePermission permission)
{
    if (m_Opened)
        Close();
    m_Entry = entry;
    // Set before the handler is tried, so it holds after a failed open too; the next Open, as in a
    // retry, then closes that entry first.
    m_Opened = true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Open(m_Entry, permission);
}

bool FileAccessor::Open(std::string_view path, FilePermission permission)
{
    return Open(FileEntryData(path), permission);
}

bool FileAccessor::Read(UInt64 size, void* buffer, UInt64* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    // Without a handler bytesRead is left unwritten, so a caller that uses the count must set it
    // to 0 beforehand.
    return handler != nullptr && handler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(UInt64 size, const void* data, UInt64* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(SInt64 offset, FileOrigin origin)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

UInt64 FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Position(m_Entry) : 0;
}

bool FileAccessor::SetLength(UInt64 length)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->SetLength(m_Entry, length);
}

UInt64 FileAccessor::GetFileLength()
{
    return m_Entry.GetFileLength();
}

bool FileAccessor::Close()
{
    if (!m_Opened)
        return true;
    // Cleared before the handler runs, so a failed close is reported once and not repeated by the
    // destructor.
    m_Opened = false;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Close(m_Entry);
}

void FileAccessor::AdoptOpenEntry(FileEntryData& entry)
{
    if (m_Opened)
        Close();
    m_Entry.TakeOpenFileFrom(entry);
    // From here this accessor closes the adopted file, although it never called the handler's Open
    // for it.
    m_Opened = true;
}
