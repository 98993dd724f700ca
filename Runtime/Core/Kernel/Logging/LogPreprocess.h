#pragma once
// The hook through which the scripting bridge adds script stack traces to log messages.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

// Called by LogEntryToConsole before dispatch with both stack traces empty; it may fill them and
// replace the file and the line. The scripting bridge installs it while the script runtime runs.
typedef void (*LogPreprocessCallback)(const char* message, std::string& stackTraceForHandlers,
                                      std::string& stackTraceForConsole, int errorCode, std::string& file, int& line,
                                      UInt32 mode, int instanceID);
void SetLogPreprocessCallback(LogPreprocessCallback callback);
