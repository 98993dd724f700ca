#pragma once
// Which paths a serialized file may name as the files its objects refer to. Files can come from
// downloads, and the persistent manager opens the files they name on first use: a reference may
// only lead to the data folder (a relative path), into a mounted archive ("archive:/...") or to
// the built-in resources. Absolute paths, other schemes and ".." components are refused.

#include <string>
#include <string_view>

bool IsAllowedExternalReferencePath(const std::string& path);

// A relative path without a scheme, a drive or a ".." component (separators of either kind
// count): joined to a folder, it stays inside it.
bool IsPlainRelativePath(std::string_view path);
