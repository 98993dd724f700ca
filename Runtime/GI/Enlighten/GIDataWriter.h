#pragma once
// Writes a scene's precomputed GI data into its GI folder, as the readers (GIDataFiles.h) load
// it: the kit's blocks, the directionality image, the chart map (one chart per system) and the
// probe positions. Used by the data builder; false when a file cannot be written.
//
//   WriteGISystemFiles("Data/GI/Level", radiosityHash, precomputed);

#include "Platform/Enlighten/EnlightenPrecompute.h"
#include "Runtime/Core/Hashing/Hash128.h"

#include <string>

bool WriteGISystemFiles(const std::string& folder, const Hash128& radiosityHash,
                        const Enlighten::PrecomputedSystem& system);
bool WriteGIProbeSetFiles(const std::string& folder, const Hash128& dataHash, const Enlighten::RadProbeSetCore& core,
                          const float (*positions)[4], UInt32 count);
