#include "Runtime/Core/Kernel/Startup/CallbackArray.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

void callback_array_detail::ReportCallbackArrayFull()
{
    LogEntryToConsole("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kError | kFatal);
}
