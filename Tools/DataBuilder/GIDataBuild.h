#pragma once
// The data builder's GI step: a scene's GI description precomputed into the scene's GI folder
// (the kit's system and probe-set files, the chart maps and probe positions) for the GI runtime.
//
//   # one line per system: data hash, GUID, material instance, origin, two edges, clusters
//   system 000102030405060708090a0b0c0d0e0f guid 8081...8f material c0c1...cf origin 0 0 0 u 0 0 4 v 8 0 0 size 4 8
//   # a probe set: data hash, GUID and its probe positions
//   probeset 5e00...00 guid 1e00...00 probes 2
//   probe 1 1 1
//   probe 6 1 2
//
// Counts and sizes are bounded by the kit's limits before anything is built; a malformed line
// fails the build with its line number.

#include <string>

bool BuildGISceneData(const std::string& description, const std::string& folder, std::string& error);
