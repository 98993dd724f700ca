#pragma once
// The application's folders, as the platform answers them. Each is computed once, on first use,
// from the environment (so a test or a packaged install can move it) and XDG-style defaults:
//
//   folder      override variable      default
//   bundle      ORVEX_BUNDLE_PATH      the folder of the running executable
//   data        ORVEX_DATA_PATH        <bundle>/Data
//   caches      ORVEX_CACHES_PATH      $XDG_CACHE_HOME/orvex, else $HOME/.cache/orvex
//   Library     ORVEX_LIBRARY_PATH     $XDG_DATA_HOME/orvex, else $HOME/.local/share/orvex
//   temporary   ORVEX_TEMPORARY_PATH   $TMPDIR, else /tmp
//
// An empty answer means the platform has no such folder (for example no HOME for the caches).
// Nothing here creates folders; the callers do when they need them.

#include <string>

enum class ApplicationFolder
{
    kBundle,
    kData,
    kCaches,
    kLibrary,
    kTemporary,
};

std::string GetApplicationFolderPath(ApplicationFolder folder);

// Replaces a folder's answer from now on (start-up code and tests); an empty path goes back to the
// computed default.
void OverrideApplicationFolderPath(ApplicationFolder folder, const std::string& path);

// The names the engine asks by.
inline std::string GetBundlePath()
{
    return GetApplicationFolderPath(ApplicationFolder::kBundle);
}
inline std::string GetDataPath()
{
    return GetApplicationFolderPath(ApplicationFolder::kData);
}
inline std::string GetCachesPath()
{
    return GetApplicationFolderPath(ApplicationFolder::kCaches);
}
inline std::string GetApplicationLibraryPath()
{
    return GetApplicationFolderPath(ApplicationFolder::kLibrary);
}
inline std::string GetTemporaryPath()
{
    return GetApplicationFolderPath(ApplicationFolder::kTemporary);
}
