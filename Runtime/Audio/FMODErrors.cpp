/*
 * Formats a failed mixer call and its result text into one console error, then returns to the
 * caller.
 */
#include "Runtime/Audio/FMODErrors.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

void LogFMODCallFailure(const char* file, int line, const char* call, FMOD_RESULT result)
{
    LogEntryToConsole(
        FormatString("%s(%d) : Error executing %s (%s)", file, line, call, FMOD_ErrorString(result)).c_str(), 0, file,
        line, kError, 0);
}
