/*
 * Hooks std::terminate so that an uncaught exception is described and given to the installed
 * handler before the process ends. Setting the first non-null handler puts OnTerminate in place
 * and keeps the terminate handler found there, which runs afterwards.
 */
#include "Platform/Foundation/UncaughtException.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace UncaughtExceptionDetail
{
std::atomic<UncaughtExceptionHandler> s_Handler{nullptr};
std::atomic<bool> s_Hooked{false};
std::terminate_handler s_PreviousTerminate = nullptr;

std::string Demangle(const char* name)
{
    int status = 0;
    // The runtime allocates the result with malloc, hence free as the deleter. A name it cannot
    // demangle is returned as it is.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

std::vector<std::string> CallStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::vector<std::string> symbols;
    // backtrace_symbols returns one block for all the strings, so a single free releases them. If
    // it fails, each frame still gets an entry, "?".
    std::unique_ptr<char*, void (*)(void*)> names(backtrace_symbols(frames, count), std::free);
    for (int i = 0; i < count; ++i)
        symbols.emplace_back(names ? names.get()[i] : "?");
    return symbols;
}

[[noreturn]] void OnTerminate()
{
    UncaughtExceptionHandler handler = s_Handler.load();
    // Terminate can also be reached with no exception, for instance by destroying a joinable
    // thread; the handler is then skipped.
    if (handler != nullptr && std::current_exception() != nullptr)
        handler(DescribeCurrentException());
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    std::abort();
}
} // namespace UncaughtExceptionDetail

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return UncaughtExceptionDetail::s_Handler.load();
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    using namespace UncaughtExceptionDetail;
    s_Handler.store(handler);
    // Hooked once only: a second time, OnTerminate would be saved as its own predecessor and call
    // itself without end. A null handler leaves the hook in place, and OnTerminate passes straight
    // on.
    if (handler != nullptr && !s_Hooked.exchange(true))
        s_PreviousTerminate = std::set_terminate(&OnTerminate);
}

PlatformException DescribeCurrentException()
{
    PlatformException description;
    description.callStackSymbols = UncaughtExceptionDetail::CallStack();
    std::exception_ptr current = std::current_exception();
    if (current == nullptr)
        return description;
    std::type_info* type = abi::__cxa_current_exception_type();
    description.name = type != nullptr ? UncaughtExceptionDetail::Demangle(type->name()) : "unknown exception";
    try
    {
        // An exception_ptr gives no access to its object, so it is thrown again and caught right
        // here to read the message.
        std::rethrow_exception(current);
    }
    catch (const std::exception& e)
    {
        description.reason = e.what();
    }
    catch (...)
    {
        // Not a standard exception: it has a type but no message.
    }
    return description;
}
