#pragma once
// Base of the handlers that own every path carrying their prefix ("mem:/", "archive:/") and keep
// an open IFile as each entry's file state. The prefix is kept without its trailing '/'.

#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/IFileEntryOperations.h"

#include <string>

class PrefixedFileSystemHandler : public IFileEntryOperations<FileSystemHandler>
{
public:
    // Paths that contain the prefix anywhere.
    bool ClaimsPath(const char* path) override;
    // The prefix joined with the path.
    std::string ToAbsolute(const char* path) override;
    // Paths that start with the prefix.
    bool IsAbsolute(const char* path) override;
    // The handler serves its entries itself.
    void ResolveEntry(FileEntryData& entry) override;

protected:
    explicit PrefixedFileSystemHandler(const char* prefix);

    // The entry now holds the opened file (created under the label File); answers true.
    bool AttachOpenFile(FileEntryData& entry, IFile* file);
    // Deletes the file the entry holds; false when it holds none.
    bool DeleteEntryFile(FileEntryData& entry);

    std::string m_Prefix;
};
