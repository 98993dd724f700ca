#pragma once
// A path resolved through the FileSystem: the path, the handler that owns it, the handler that
// performs its file operations, its open file state and the error code of the last operation.
// Copied by value; a copy is closed (no file state) and has no error code.
//
// A path longer than kMaxPathLength is refused instead of cut: its entry keeps an empty path and
// every operation on it fails with error code 14.

#include "Runtime/Core/Files/FileTypes.h"

#include <string_view>

class FileAccessorHandler;
class FileSystemHandler;
class IFileAdapter;

class FileEntryData
{
public:
    // An empty entry that no handler serves.
    FileEntryData();
    // Copies the path, turns '\' into '/' and lets the FileSystem's claiming handler resolve it.
    explicit FileEntryData(std::string_view path);
    // The same, resolved by the given handler (a handler working on its own children).
    FileEntryData(std::string_view path, FileSystemHandler& handler);
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    const char* GetPath() const { return m_Path; }
    // True when the path was refused for its length.
    bool IsPathTooLong() const { return m_PathTooLong; }

    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    void SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler);

    // The open file state, owned by the accessor handler (a stream of the local file system, an
    // IFile of the in-memory file system and archives); null while closed.
    void* GetFile() const { return m_File; }
    void SetFile(void* file) { m_File = file; }

    int GetErrorCode() const { return m_ErrorCode; }
    void SetErrorCode(int errorCode) { m_ErrorCode = errorCode; }

    // The accessor handler's size of the file; 0 without one.
    UInt64 GetFileLength();

    // Makes this an entry whose file operations go through the adapter (see CreateFileEntryForFile).
    // The entry and its copies share the adapter.
    void SetAdapter(IFileAdapter* adapter);
    // Takes the other's file state along with a copy of it (see LockFileEntry); the other entry no
    // longer holds the state.
    void TakeOpenFileFrom(FileEntryData& other);

private:
    // Copies the path; false (the entry then refuses every operation) when it is too long.
    bool SetPath(std::string_view path);
    void CopyFrom(const FileEntryData& other);
    void Clear();

    char m_Path[kPathBufferSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_File;
    int m_ErrorCode;
    bool m_PathTooLong;
    IFileAdapter* m_Adapter;
};
