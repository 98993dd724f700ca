#pragma once
// The file operations of handlers whose entries hold an open IFile as their file state (the
// in-memory file system, IFile adapters): each forwards to that IFile, failing without one.
// The state must be stored as an IFile pointer.

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/IFile.h"

template<typename Handler>
class IFileEntryOperations : public Handler
{
public:
    bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
    }

    bool Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr && file->Read(size, buffer, bytesRead);
    }

    bool WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
    }

    bool Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr && file->Write(size, data, bytesWritten);
    }

    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr && file->Seek(offset, origin);
    }

    UInt64 Position(FileEntryData& entry) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr ? file->Position() : 0;
    }

    bool SetLength(FileEntryData& entry, UInt64 length) override
    {
        IFile* file = FileOf(entry);
        return file != nullptr && file->SetLength(length);
    }

protected:
    static IFile* FileOf(const FileEntryData& entry) { return static_cast<IFile*>(entry.GetFile()); }
};
