#pragma once
// The engine's well-known folders and fresh temporary folders.

#include <string>

// The data folder of the application (the local handler's, normally "<application>/Data").
std::string GetDataFolderPath();
// The data folder joined with "Raw".
std::string GetStreamingAssetsPath();
// The platform's caches folder, created when missing; empty when there is none or it cannot be made.
std::string GetTemporaryCachePath();
// The name of the asset-bundle cache shared between applications: "Shared".
const char* GetSharedCacheFolderName();

// Creates a new directory named base followed directly by the text of a new GUID (no separator is
// added) and answers its path; tries up to attempts times and answers "" when all failed.
std::string CreateTemporaryCacheDirectory(const std::string& base, int attempts);
