#pragma once
// orvex-inspect: prints what serialized files and the serialized files inside bundle archives hold.
//   orvex-inspect [--no-type-trees] [--no-objects] [--object <path ID>] <file>...
// Its engine must be started (runtime and object model) before it runs.

#include <string>
#include <vector>

// Runs the command with its arguments (without the program name): the text goes to output.
// 0 when every file could be read, 1 when one could not, 2 for a usage error.
int RunInspectCommand(const std::vector<std::string>& arguments, std::string& output);
// The same, printing to standard output as it goes (output stays empty): the tool's own way, so
// that inspecting a large file needs no memory for all of its text.
int RunInspectCommandPrinting(const std::vector<std::string>& arguments, std::string& output);
