/*
 * Gives the defaults for operations a handler may leave out, most of them ending in Unsupported,
 * which sets the error code and answers false. Copy and Move report through the source entry and
 * leave the destination alone.
 */
#include "Runtime/Core/Files/FileSystemHandler.h"

#include "Runtime/Core/Files/FileEntryData.h"

#include <cstring>

bool FileSystemHandler::Fail(FileEntryData& entry, int errorCode)
{
    entry.SetErrorCode(errorCode);
    return false;
}

bool FileSystemHandler::ParentDirectory(const char*, std::string&)
{
    return false;
}

const char* FileSystemHandler::FileName(const char* path)
{
    // A backslash counts only when the path has no '/': "a/b\c" gives "b\c", while "a\b" gives
    // "b". A path ending in '/' gives an empty name. The result points into the argument and lives
    // as long as it.
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

bool FileSystemHandler::IsSymbolicLink(FileEntryData& entry)
{
    return Unsupported(entry);
}

DateTime FileSystemHandler::GetModificationTime(FileEntryData& entry)
{
    Unsupported(entry);
    return DateTime();
}

bool FileSystemHandler::IsInUse(FileEntryData& entry)
{
    return Unsupported(entry);
}

bool FileSystemHandler::SetFlags(FileEntryData&, UInt32, UInt32)
{
    return false;
}

bool FileSystemHandler::CreateFile(FileEntryData&)
{
    return false;
}

bool FileSystemHandler::ResolveLink(FileEntryData& entry, FileEntryData&)
{
    return Unsupported(entry);
}

bool FileSystemHandler::Copy(FileEntryData& from, FileEntryData&)
{
    return Unsupported(from);
}

bool FileSystemHandler::Move(FileEntryData& from, FileEntryData&)
{
    return Unsupported(from);
}

bool FileSystemHandler::IsSameFile(FileEntryData& a, FileEntryData& b)
{
    auto absolute = [this](const char* path) { return IsAbsolute(path) ? std::string(path) : ToAbsolute(path); };
    // Compares absolute paths as text, so a handler with links or case-insensitive names must
    // override this.
    return Exists(a) && Exists(b) && absolute(a.GetPath()) == absolute(b.GetPath());
}
