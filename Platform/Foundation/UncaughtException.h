#pragma once
// Exceptions that nobody caught. When a C++ exception leaves a thread's outermost frame, the
// installed handler receives it as a platform exception (its type's name, its message and the
// call stack where it was thrown); then the process aborts. The handler must not return into the
// code that threw: it logs, hands on to a handler it kept, and returns.

#include <string>
#include <vector>

struct PlatformException
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};

typedef void (*UncaughtExceptionHandler)(const PlatformException& exception);

// The handler installed now (null when none).
UncaughtExceptionHandler GetUncaughtExceptionHandler();
// Installs the handler (null removes it). The first installation hooks the process's termination
// path.
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);

// The exception being handled on this thread, as a platform exception: the demangled type name
// ("unknown exception" when the runtime does not know it), the message of a std::exception (else
// empty) and the current call stack.
PlatformException DescribeCurrentException();
