/*
 * Gets the application's base folders from the local file system handler and builds or creates
 * further folders from them. The two functions that may create a directory report failure with an
 * empty string, so callers must test for that before appending a name.
 */
#include "Runtime/Core/Files/ApplicationFolderPaths.h"

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/LocalFileSystemHandler.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Utilities/GUID.h"

std::string GetDataFolderPath()
{
    return GetFileSystem().GetLocalHandler()->GetDataFolder();
}

std::string GetStreamingAssetsPath()
{
    return AppendPathName(GetDataFolderPath(), "Raw");
}

std::string GetTemporaryCachePath()
{
    std::string caches = GetFileSystem().GetLocalHandler()->GetTemporaryCacheFolder();
    // Evaluated left to right: an empty path is returned before any directory call, and creation
    // is tried only when the directory is missing.
    if (caches.empty() || IsDirectoryCreated(caches) || CreateDirectoryRecursive(caches))
        return caches;
    return std::string();
}

const char* GetSharedCacheFolderName()
{
    return "Shared";
}

std::string CreateTemporaryCacheDirectory(const std::string& base, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        std::string candidate = base + GUIDToString(GenerateGUID());
        FileEntryData entry(candidate);
        FileSystemHandler* handler = entry.GetHandler();
        // No handler ends the search at once, without a warning; the remaining attempts are not
        // used.
        if (handler == nullptr)
            return std::string();
        if (handler->Exists(entry))
        {
            WarningString(FormatString("Temporary cache directory '%s' exists", candidate.c_str()));
            continue;
        }
        if (!handler->CreateDirectory(entry))
        {
            WarningString(FormatString("Failed to create temporary cache directory '%s'", candidate.c_str()));
            continue;
        }
        return candidate;
    }
    // Also reached without any try when attempts is zero or negative.
    return std::string();
}
