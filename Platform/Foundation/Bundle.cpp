/*
 * Keeps string settings in one process-wide map, with a mutex held for each lookup, store and
 * removal.
 */
#include "Platform/Foundation/Bundle.h"

#include <map>
#include <mutex>

namespace BundleDetail
{
std::mutex s_Mutex;
std::map<std::string, std::string>& Values()
{
    // Created on first use and not destroyed, so that code running at process exit can still read
    // it.
    static auto* s_Values = new std::map<std::string, std::string>();
    return *s_Values;
}
} // namespace BundleDetail

std::optional<std::string> GetMainBundleInfoValue(const std::string& key)
{
    std::lock_guard<std::mutex> lock(BundleDetail::s_Mutex);
    auto found = BundleDetail::Values().find(key);
    if (found == BundleDetail::Values().end())
        return std::nullopt;
    // A copy, as the entry may change once the lock is gone.
    return found->second;
}

void SetMainBundleInfoValue(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(BundleDetail::s_Mutex);
    BundleDetail::Values()[key] = value;
}

void RemoveMainBundleInfoValue(const std::string& key)
{
    std::lock_guard<std::mutex> lock(BundleDetail::s_Mutex);
    BundleDetail::Values().erase(key);
}
