#pragma once
// Which paths a serialized file may name as the files its objects refer to. Files can come from
// downloads, and the persistent manager opens the files they name on first use: a reference may
// only lead to the data folder (a relative path), into a mounted archive ("archive:/...") or to
// the built-in resources. Absolute paths, other schemes and ".." components are refused.

#include <string>

bool IsAllowedExternalReferencePath(const std::string& path);
