#pragma once
// Where the pixels of a texture whose data names a side file are read from. The path comes from
// the data, which may come from a download, so it is resolved only inside what carried the
// object: the same asset-bundle archive ("archive:/<name>/..."), or, for the player's own files,
// beside the serialized file the object came from. Absolute paths, other schemes, ".."
// components and another archive's paths are refused.
//
//   ResolveStreamDataPath("CAB-1.resS", "archive:/CAB-1/CAB-1")      -> "archive:/CAB-1/CAB-1.resS"
//   ResolveStreamDataPath("/etc/passwd", "archive:/CAB-1/CAB-1")     -> ""

#include <string>

// The path to read: inside the carrier's archive, or in the carrier file's folder (a relative
// folder is resolved by the file system against the data folder); empty when refused or empty.
std::string ResolveStreamDataPath(const std::string& streamPath, const std::string& carrierPath);
