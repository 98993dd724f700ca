/*
 * Answers the folder and file flag queries by forwarding them to the platform layer; the managed
 * folder is derived from the data folder.
 */
#include "Runtime/Core/Files/LocalFileSystemiPhone.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/PlatformFileFlags.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

std::string LocalFileSystemiPhone::GetApplicationFolder()
{
    return GetBundlePath();
}

std::string LocalFileSystemiPhone::GetApplicationContentsFolder()
{
    // An iOS application bundle is flat, so its contents lie directly in the bundle folder.
    return GetApplicationFolder();
}

std::string LocalFileSystemiPhone::GetDataFolder()
{
    return GetDataPath();
}

std::string LocalFileSystemiPhone::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

std::string LocalFileSystemiPhone::GetTemporaryCacheFolder()
{
    return GetCachesPath();
}

bool LocalFileSystemiPhone::SetFlags(FileEntryData& entry, UInt32 mask, UInt32 value)
{
    // The platform's answer is returned as it is; the entry's error code is not touched.
    return SetPlatformFileFlags(entry.GetPath(), mask, value);
}
