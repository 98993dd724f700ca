#pragma once
// System.AppDomain, the script face of the runtime's domain, and its UnhandledException event:
// script code subscribes a handler, and the runtime hands it every exception that no script code
// caught (NotifyUnhandledException), with whether the runtime ends the thread because of it.
//
//   using Handler = Kestro::UnhandledExceptionEventHandler;
//   Kestro::AppDomain::get_CurrentDomain()->add_UnhandledException(Handler::Bind<&Watcher::OnFailure>(this));
//   void Watcher::OnFailure(Kestro::Object* sender, Kestro::UnhandledExceptionEventArgs* e) { ... }

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"

namespace Kestro
{
// System.UnhandledExceptionEventArgs: the exception object and whether the runtime terminates
// the thread that raised it (false when the exception stopped at a boundary that goes on).
struct UnhandledExceptionEventArgs : Object
{
    Object* m_ExceptionObject;
    bool m_IsTerminating;

    void Ctor(Object* exception, bool isTerminating)
    {
        m_ExceptionObject = exception;
        m_IsTerminating = isTerminating;
    }
    Object* get_ExceptionObject() const { return m_ExceptionObject; }
    bool get_IsTerminating() const { return m_IsTerminating; }
};

// System.UnhandledExceptionEventHandler (sender, e).
using UnhandledExceptionEventHandler = DelegateRef<void(Object*, UnhandledExceptionEventArgs*)>;

struct AppDomain : Object
{
    // The domain of the script code; made on first use, never collected.
    static AppDomain* get_CurrentDomain();

    // Handlers are called in the order they were added. Removing takes out the last handler equal
    // to the given one: the same delegate, or one of the same function on the same target (a
    // handler added twice must be removed twice). A null handler is ignored.
    void add_UnhandledException(UnhandledExceptionEventHandler handler);
    void remove_UnhandledException(UnhandledExceptionEventHandler handler);

    ListRef<UnhandledExceptionEventHandler> m_UnhandledException;
};

// Calls every UnhandledException handler of the current domain, on the calling thread, with the
// domain as sender. A handler that raises has the failure logged as an error; the others still
// run. Answers how many handlers ran; 0 without an exception, without handlers and on a thread
// that is not attached (the refusal is logged).
int NotifyUnhandledException(Exception* exception, bool isTerminating);
} // namespace Kestro
