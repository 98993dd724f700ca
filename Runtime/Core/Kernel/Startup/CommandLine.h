#pragma once
// The process's command line, stored once at launch, and the switches the engine reads from it:
// "-batchmode", "-automated", "-runNativeTests" and "-stackTraceLogType None|ScriptOnly|Full".
// Switch names compare without regard to ASCII case; "-debugallocator" is accepted and ignored.

#include <string>
#include <vector>

// Keeps the arguments (argv[0], the program, is not an argument) and reads the switches. The
// vector must outlive every later query; the process's own argv does.
void ParseCommandLine(int argc, const char* const* argv);

// True when some argument is "-" followed by the name.
bool HasCommandLineArgument(const char* name);

// The arguments after the first "-name", up to the next argument that starts with '-'.
std::vector<std::string> GetValuesForArgument(const char* name);

// The values after every "-name" in turn (a switch given more than once: "-set a=1 -set b=2").
std::vector<std::string> GetValuesForEveryArgument(const char* name);

// The first of those values, or an empty text.
std::string GetFirstValueForArgument(const char* name);

// False when "-batchmode" or "-automated" was given.
bool IsInteractiveSession();
bool IsRunningNativeTests();
