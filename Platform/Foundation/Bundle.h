#pragma once
// The information values of the application's main bundle: build-time settings read by the shell
// by key ("UILaunchStoryboardName", "Orvex_LoadingActivityIndicatorStyle", ...). The values live in
// the process; the application sets them at start, and a key nobody set is absent.

#include <optional>
#include <string>

std::optional<std::string> GetMainBundleInfoValue(const std::string& key);
void SetMainBundleInfoValue(const std::string& key, const std::string& value);
void RemoveMainBundleInfoValue(const std::string& key);
