#pragma once
// The procedural output cache: materials of loading behaviour 4 or 5 keep their generated outputs
// in a folder of the current disk cache (the caching manager's), named from the material's hash,
// one LZ4-compressed file per output ("<declared UID>.cache", ProceduralCacheFile.h) and an
// "__info" listing the files and the folder's last use, so that the folder takes part in the
// cache's eviction like a bundle does. A computation reads the folder before it runs the kit and
// writes what the kit generated afterwards.
//
// A file is written under a temporary name ("<name>.part"), synced and renamed into place, so that
// a process killed at any moment leaves either the whole file or none, and the next start of the
// cache deletes the partial file it left; every file read back is validated whole
// (ProceduralCacheFile.h) and a damaged one is deleted and its output computed again.
//
// Worker thread, inside a computation: the files of one material are touched only by its own
// computation; the cache's index takes its own lock.

#include "Runtime/Substance/ProceduralMaterialData.h"

#include <map>
#include <set>
#include <string>

namespace ProceduralCache
{
// The material's folder in the current cache, created when missing; empty without a cache root.
std::string GetDirectory(const ProceduralMaterialData& data);
std::string GetFileName(const ProceduralOutputDesc& output);

// Reads every output with a texture into the computed map (replacing what it held) and their
// declared UIDs into loaded; true only when every one was read.
bool ReadAll(ProceduralMaterialData& data, std::map<SInt32, SubstanceOutputTexture>& computed,
             std::set<UInt32>& loaded);
// One output's file: true when it is valid and (unless headerOnly) its pixels were read into
// outputs under the output's texture instance ID. path receives the file's path.
bool Read(const ProceduralMaterialData& data, std::string& path, std::map<SInt32, SubstanceOutputTexture>& outputs,
          const std::string& folder, const ProceduralOutputDesc& output, bool headerOnly);

// Writes the computed outputs that were not read from the cache; marks the data cached (0x10000).
void WriteAll(ProceduralMaterialData& data, const std::map<SInt32, SubstanceOutputTexture>& computed,
              const std::set<UInt32>& loaded);
// True when the file exists for an output already on the device, or was written.
bool Write(const ProceduralMaterialData& data, std::string& path, const std::string& folder,
           const ProceduralOutputDesc& output, const SubstanceOutputTexture& texture);
} // namespace ProceduralCache
