#pragma once
// The process entry's work before the application main loop, in this order: the shell's runtime
// (uncaught-exception handler, version flags, console routing), the engine's command line, a
// diagnostic line in the system log, the shell's build options, and SIGPIPE ignored, so that
// writing to a socket whose peer closed answers EPIPE instead of ending the process.
//
//   int main(int argc, char** argv)
//   {
//       PrepareProcess(argc, argv);
//       return ApplicationMain(argc, argv, nullptr, "OrvexAppController");
//   }

#include <string>

void PrepareProcess(int argc, const char* const* argv);

// A switch's value as a whole number from lowest to highest (within an int), or false.
bool ParseSwitchCount(const std::string& text, long lowest, long highest, int& count);
