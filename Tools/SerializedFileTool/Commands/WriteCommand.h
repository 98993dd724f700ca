#pragma once
// orvex-sfile-write: writes a serialized file again in another layout.
//   orvex-sfile-write [--version <5..15>] [--big-endian | --little-endian] [--type-trees | --no-type-trees]
//                     [--engine-version <text>] <input> <output>
// The objects keep their data, path IDs, types, script types and externals. Data of files or
// types without stored trees is laid out with the running engine's trees. Its engine must be
// started (runtime and object model) before it runs.

#include <string>
#include <vector>

// Runs the command with its arguments (without the program name); messages go to output.
// 0 when the file was written, 1 when it could not be, 2 for a usage error.
int RunWriteCommand(const std::vector<std::string>& arguments, std::string& output);
