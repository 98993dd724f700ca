/*
 * Binds a path to the handlers that serve it and keeps the two in step while entries are built,
 * copied and cleared. A new path goes through SetPath: an accepted one is resolved by a handler, a
 * refused one is bound to a handler that fails its operations. Copies are resolved again and start
 * closed. Clear gives up the handler's and the adapter's hold on an entry, so it runs before
 * assignment or SetAdapter fills the entry anew.
 */
#include "Runtime/Core/Files/FileEntryData.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/IFileAdapter.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <cstring>

namespace FileEntryDataDetail
{
// Serves the entries of paths longer than an entry holds: every operation fails with error code
// 14, so that no caller ever acts on a shortened path that names another file.
class RefusedPathHandler final : public FileSystemHandler
{
public:
    bool Open(FileEntryData& entry, FilePermission) override { return Refuse(entry); }
    bool ReadAt(FileEntryData& entry, UInt64, UInt64, void*, UInt64* bytesRead) override
    {
        return Refuse(entry, bytesRead);
    }
    bool Read(FileEntryData& entry, UInt64, void*, UInt64* bytesRead) override { return Refuse(entry, bytesRead); }
    bool WriteAt(FileEntryData& entry, UInt64, UInt64, const void*, UInt64* bytesWritten) override
    {
        return Refuse(entry, bytesWritten);
    }
    bool Write(FileEntryData& entry, UInt64, const void*, UInt64* bytesWritten) override
    {
        return Refuse(entry, bytesWritten);
    }
    bool Close(FileEntryData& entry) override { return Refuse(entry); }
    bool Seek(FileEntryData& entry, SInt64, FileOrigin) override { return Refuse(entry); }
    // The comma expression records the error, drops the false from Refuse and answers 0 as the
    // position.
    UInt64 Position(FileEntryData& entry) override { return Refuse(entry), 0; }
    bool SetLength(FileEntryData& entry, UInt64) override { return Refuse(entry); }
    UInt64 Size(FileEntryData& entry) override { return Refuse(entry), 0; }

    // Claims no path, because entries reach this handler through SetPath or as copies of a refused
    // entry, not through a lookup.
    bool ClaimsPath(const char*) override { return false; }
    std::string ToAbsolute(const char* path) override { return path; }
    bool IsAbsolute(const char*) override { return false; }
    void ResolveEntry(FileEntryData& entry) override { entry.SetHandlers(this, this); }
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() const override { return "RefusedPath"; }

    bool IsDirectory(FileEntryData& entry) override { return Refuse(entry); }
    bool IsSymbolicLink(FileEntryData& entry) override { return Refuse(entry); }
    DateTime GetModificationTime(FileEntryData& entry) override { return Refuse(entry), DateTime(); }
    bool IsInUse(FileEntryData& entry) override { return Refuse(entry); }
    bool SetFlags(FileEntryData& entry, UInt32, UInt32) override { return Refuse(entry); }
    bool CreateFile(FileEntryData& entry) override { return Refuse(entry); }
    bool CreateDirectory(FileEntryData& entry) override { return Refuse(entry); }
    bool Delete(FileEntryData& entry, bool) override { return Refuse(entry); }
    bool ResolveLink(FileEntryData& entry, FileEntryData&) override { return Refuse(entry); }
    bool Lock(FileEntryData& entry, FileLockMode) override { return Refuse(entry); }
    bool Copy(FileEntryData& from, FileEntryData&) override { return Refuse(from); }
    bool Move(FileEntryData& from, FileEntryData&) override { return Refuse(from); }
    bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>&, bool, UInt32) override
    {
        return Refuse(entry);
    }
    bool Exists(FileEntryData& entry) override { return Refuse(entry); }

private:
    static bool Refuse(FileEntryData& entry, UInt64* count = nullptr)
    {
        // The count is zeroed so that a caller that looks only at the byte count does not take its
        // buffer as filled.
        if (count != nullptr)
            *count = 0;
        entry.SetErrorCode(kFileErrorFailed);
        return false;
    }
};

RefusedPathHandler s_RefusedPathHandler;
}

FileEntryData::FileEntryData()
    : m_Handler(nullptr), m_AccessorHandler(nullptr), m_File(nullptr), m_ErrorCode(kFileErrorNone),
      m_PathTooLong(false), m_Adapter(nullptr)
{
    m_Path[0] = 0;
}

FileEntryData::FileEntryData(std::string_view path) : FileEntryData()
{
    // After a refusal the refusing handler is already in place; looking up the now empty path
    // would replace it.
    if (SetPath(path))
    {
        FileSystemHandler* handler = GetFileSystem().FindHandler(m_Path);
        if (handler != nullptr)
            handler->ResolveEntry(*this);
    }
}

FileEntryData::FileEntryData(std::string_view path, FileSystemHandler& handler) : FileEntryData()
{
    if (SetPath(path))
        handler.ResolveEntry(*this);
}

FileEntryData::FileEntryData(const FileEntryData& other) : FileEntryData()
{
    CopyFrom(other);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    // Assigning an entry to itself must do nothing, since Clear would drop the handlers and
    // adapter that CopyFrom is about to read.
    if (this != &other)
    {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

FileEntryData::~FileEntryData()
{
    Clear();
}

bool FileEntryData::SetPath(std::string_view path)
{
    // Exactly kMaxPathLength characters still pass. A zero character inside the path is refused as
    // well: the stored C string would end there and name another file.
    if (path.size() > kMaxPathLength || path.find('\0') != std::string_view::npos)
    {
        m_Path[0] = 0;
        m_PathTooLong = true;
        FileEntryDataDetail::s_RefusedPathHandler.ResolveEntry(*this);
        m_ErrorCode = kFileErrorFailed;
        return false;
    }
    // A string_view need not end in a zero, so exactly its characters are copied and the
    // terminator is added by hand.
    std::memcpy(m_Path, path.data(), path.size());
    m_Path[path.size()] = 0;
    NormalizeSeparators(m_Path);
    return true;
}

// Expects a new or just cleared entry: the pointers are overwritten without releasing what they
// held.
void FileEntryData::CopyFrom(const FileEntryData& other)
{
    std::memcpy(m_Path, other.m_Path, kPathBufferSize);
    m_Path[kPathBufferSize - 1] = 0;
    m_PathTooLong = other.m_PathTooLong;
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_File = nullptr;
    m_ErrorCode = kFileErrorNone;
    if (other.m_Adapter != nullptr)
    {
        // Each entry sharing the adapter holds its own reference, which its Clear gives back.
        other.m_Adapter->Retain();
        m_Adapter = other.m_Adapter;
    }
    // The handler sets up the copy as it would a new entry. An adapter's entry has no handler, so
    // there the copied accessor handler stays in use.
    if (m_Handler != nullptr)
        m_Handler->ResolveEntry(*this);
}

void FileEntryData::Clear()
{
    // The handler is told first, while the entry still has its path and file state.
    if (m_Handler != nullptr)
        m_Handler->ReleaseEntry(*this);
    if (m_Adapter != nullptr)
        m_Adapter->Release();
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_File = nullptr;
    m_Adapter = nullptr;
}

void FileEntryData::SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler)
{
    m_Handler = handler;
    m_AccessorHandler = accessorHandler;
}

UInt64 FileEntryData::GetFileLength()
{
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

void FileEntryData::SetAdapter(IFileAdapter* adapter)
{
    // Retained before Clear: when the entry already holds this adapter, Clear could otherwise
    // release its last reference.
    if (adapter != nullptr)
        adapter->Retain();
    Clear();
    m_Adapter = adapter;
    m_AccessorHandler = adapter;
}

void FileEntryData::TakeOpenFileFrom(FileEntryData& other)
{
    // Without this check the last line would throw away the entry's own file state.
    if (this == &other)
        return;
    *this = other;
    m_File = other.m_File;
    other.m_File = nullptr;
}
