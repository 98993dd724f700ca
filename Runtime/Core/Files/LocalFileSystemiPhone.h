#pragma once
// The local file system as the engine uses it: the POSIX implementation with the application's
// folders and file flags taken from the platform layer.

#include "Runtime/Core/Files/LocalFileSystemPosix.h"

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string GetApplicationFolder() override;
    std::string GetApplicationContentsFolder() override;
    std::string GetDataFolder() override;
    std::string GetManagedFolder() override;
    std::string GetTemporaryCacheFolder() override;
    // Bits 1 and 8 set or clear the file's exclusion from backups (SetPlatformFileFlags).
    bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 value) override;
};
