#pragma once
// The handler of the device's own file system, with the folders only it can answer. The FileSystem
// holds one (a LocalFileSystemiPhone) as its local and, by default, its default handler.

#include "Runtime/Core/Files/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    // The application's own folder (the platform's bundle folder).
    virtual std::string GetApplicationFolder() = 0;
    virtual std::string GetApplicationContentsFolder() = 0;
    // The data folder ("Data" in the contents folder unless the platform moved it).
    virtual std::string GetDataFolder() = 0;
    // The data folder joined with "Managed".
    virtual std::string GetManagedFolder() = 0;
    // The user's caches folder; empty when the platform has none.
    virtual std::string GetTemporaryCacheFolder() = 0;
    // $HOME/.config/orvex3d, created (0700) when missing.
    virtual std::string GetUserConfigFolder() = 0;
    virtual std::string GetLastErrorDescription() = 0;
    // Bytes available to the user on the volume of the path.
    virtual bool GetFreeDiskSpace(const char* path, UInt64& bytes) = 0;
};
