#pragma once
// orvex-databuild: makes the player's data folder from data description files.
//   orvex-databuild --output <data folder> [--no-archive] [--raw <folder>]... <description file or folder>...
// Returns the exit code: 0 built, 1 the description or the output failed (the problem, with its
// file and line, is appended to errors), 2 wrong usage. The object model must be started.

#include <string>
#include <vector>

int RunDataBuildCommand(const std::vector<std::string>& arguments, std::string& output, std::string& errors);
