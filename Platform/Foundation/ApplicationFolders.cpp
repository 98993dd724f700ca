/*
 * Resolves the five application folders to path text and hands out copies under one mutex. A
 * request looks at the folder's override first, then at the remembered answer, and computes that
 * answer from environment variables on first use. The data folder is the exception: with no path
 * of its own it is derived from the bundle folder again at each call. Functions ending in Locked
 * expect s_Mutex to be held; the two public functions take it.
 */
#include "Platform/Foundation/ApplicationFolders.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace ApplicationFoldersDetail
{
// Must match the number of ApplicationFolder enumerators, whose values index the arrays below.
constexpr int kFolderCount = 5;

std::mutex s_Mutex;
// An unset optional means not computed yet; an empty string is a remembered answer meaning no
// folder.
std::optional<std::string> s_Computed[kFolderCount];
std::string s_Overrides[kFolderCount];

std::string EnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// XDG base folders count only when absolute.
std::string UserFolder(const char* xdgVariable, const char* homeRelative)
{
    std::string xdg = EnvironmentPath(xdgVariable);
    if (!xdg.empty() && xdg[0] == '/')
        return xdg + "/orvex";
    std::string home = EnvironmentPath("HOME");
    if (home.empty())
        return std::string();
    return home + "/" + homeRelative + "/orvex";
}

std::string ExecutableFolder()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    // readlink adds no terminating zero, so the length bounds the text.
    std::string path(buffer, size_t(length));
    size_t slash = path.rfind('/');
    // An executable at /app gives /, not an empty text.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string WithoutTrailingSlashes(std::string path)
{
    // Stops at one character so that / survives; /opt/app// becomes /opt/app.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ComputeLocked(ApplicationFolder folder)
{
    // Listed in enumerator order, since the folder's value picks the variable.
    const char* overrideVariable[kFolderCount] = {"ORVEX_BUNDLE_PATH", "ORVEX_DATA_PATH", "ORVEX_CACHES_PATH",
                                                  "ORVEX_LIBRARY_PATH", "ORVEX_TEMPORARY_PATH"};
    std::string fromEnvironment = EnvironmentPath(overrideVariable[int(folder)]);
    if (!fromEnvironment.empty())
        return fromEnvironment;

    switch (folder)
    {
        case ApplicationFolder::kBundle: return ExecutableFolder();
        case ApplicationFolder::kData: return std::string(); // follows the bundle, see FolderLocked
        case ApplicationFolder::kCaches: return UserFolder("XDG_CACHE_HOME", ".cache");
        case ApplicationFolder::kLibrary: return UserFolder("XDG_DATA_HOME", ".local/share");
        case ApplicationFolder::kTemporary:
        {
            std::string temporary = EnvironmentPath("TMPDIR");
            return temporary.empty() ? std::string("/tmp") : temporary;
        }
    }
    return std::string();
}

std::string FolderLocked(ApplicationFolder folder)
{
    int index = int(folder);
    if (!s_Overrides[index].empty())
        return s_Overrides[index];
    if (!s_Computed[index])
        s_Computed[index] = WithoutTrailingSlashes(ComputeLocked(folder));
    // Without a folder of its own, the data folder follows the bundle, also a moved one.
    if (folder == ApplicationFolder::kData && s_Computed[index]->empty())
    {
        // Calling itself here is why the lock is taken outside: one thread must not lock a
        // std::mutex twice.
        std::string bundle = FolderLocked(ApplicationFolder::kBundle);
        return bundle.empty() ? std::string() : (bundle == "/" ? std::string("/Data") : bundle + "/Data");
    }
    return *s_Computed[index];
}
}

std::string GetApplicationFolderPath(ApplicationFolder folder)
{
    std::lock_guard<std::mutex> lock(ApplicationFoldersDetail::s_Mutex);
    return ApplicationFoldersDetail::FolderLocked(folder);
}

void OverrideApplicationFolderPath(ApplicationFolder folder, const std::string& path)
{
    std::lock_guard<std::mutex> lock(ApplicationFoldersDetail::s_Mutex);
    ApplicationFoldersDetail::s_Overrides[int(folder)] = ApplicationFoldersDetail::WithoutTrailingSlashes(path);
}
