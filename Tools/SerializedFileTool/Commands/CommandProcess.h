#pragma once
// The process around a serialized-file command: the engine's runtime and object model are started,
// the command runs with the program's arguments, its text goes to standard output and its result
// is the exit code.

#include <string>
#include <vector>

typedef int (*SerializedFileCommand)(const std::vector<std::string>& arguments, std::string& output);

int RunSerializedFileCommandMain(int argc, char** argv, SerializedFileCommand command);
