#include "Platform/Kestro/AppDomain.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <mutex>

namespace Kestro
{
namespace app_domain_detail
{
// Guards the domain's creation and its list of handlers, which any thread may change.
std::mutex s_Mutex;
// Uncollectable: the domain and its list stay for the life of the process.
AppDomain* s_CurrentDomain = nullptr;

AppDomain* GetOrCreateLocked()
{
    if (s_CurrentDomain == nullptr)
    {
        Class* klass = ClassOf<AppDomain*>();
        auto* domain =
            static_cast<AppDomain*>(AllocateObject(klass, klass->GetInstanceSize(), ObjectMemory::kUncollectable));
        if (domain == nullptr)
            Raise(GetOutOfMemoryException());
        domain->m_UnhandledException = ListRef<UnhandledExceptionEventHandler>::New();
        s_CurrentDomain = domain;
    }
    return s_CurrentDomain;
}

// The same delegate, or a delegate of the same function on the same target with no captures of
// its own (two Bind calls, or two captureless lambdas of one place).
bool SameHandler(Callable* a, Callable* b)
{
    if (a == b)
        return true;
    return a != nullptr && b != nullptr && a->m_Entry == b->m_Entry && a->m_Target == b->m_Target &&
           a->m_Signature != nullptr && b->m_Signature != nullptr && *a->m_Signature == *b->m_Signature &&
           a->GetClosureSize() == 0 && b->GetClosureSize() == 0;
}
} // namespace app_domain_detail

AppDomain* AppDomain::get_CurrentDomain()
{
    std::lock_guard<std::mutex> lock(app_domain_detail::s_Mutex);
    return app_domain_detail::GetOrCreateLocked();
}

void AppDomain::add_UnhandledException(UnhandledExceptionEventHandler handler)
{
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(app_domain_detail::s_Mutex);
    m_UnhandledException.Add(handler);
}

void AppDomain::remove_UnhandledException(UnhandledExceptionEventHandler handler)
{
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(app_domain_detail::s_Mutex);
    for (std::int32_t i = m_UnhandledException.Count() - 1; i >= 0; --i)
    {
        if (app_domain_detail::SameHandler(m_UnhandledException.GetAt(i).Get(), handler.Get()))
        {
            m_UnhandledException.RemoveAt(i);
            return;
        }
    }
}

int NotifyUnhandledException(Exception* exception, bool isTerminating)
{
    if (exception == nullptr || !CheckThreadAttached("Notifying the unhandled-exception handlers"))
        return 0;
    AppDomain* domain;
    ArrayRef<UnhandledExceptionEventHandler> handlers;
    {
        // The handlers of this moment: one may add or remove handlers while they run.
        std::lock_guard<std::mutex> lock(app_domain_detail::s_Mutex);
        domain = app_domain_detail::s_CurrentDomain;
        if (domain == nullptr || domain->m_UnhandledException.Count() == 0)
            return 0;
        const std::int32_t count = domain->m_UnhandledException.Count();
        handlers = ArrayRef<UnhandledExceptionEventHandler>::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            handlers.SetAt(i, domain->m_UnhandledException.GetAt(i));
    }
    auto* arguments = static_cast<UnhandledExceptionEventArgs*>(Object::New(ClassOf<UnhandledExceptionEventArgs*>()));
    arguments->Ctor(exception, isTerminating);
    int ran = 0;
    for (std::int32_t i = 0; i < handlers.Length(); ++i)
    {
        UnhandledExceptionEventHandler handler = handlers.GetAt(i);
        ++ran;
        if (Exception* raised = CatchExceptions([&] { handler(domain, arguments); }))
        {
            ErrorString(FormatString("An unhandled-exception handler raised %s: %s",
                                     raised->GetClass()->GetFullName().c_str(), raised->GetMessageUTF8().c_str()));
        }
    }
    return ran;
}

KESTRO_CLASS(UnhandledExceptionEventArgs, Object, kCoreLibraryName, "System", "UnhandledExceptionEventArgs")
{
    c.Flags(kClassPublic | kClassSerializable);
    c.Field("_exception", &UnhandledExceptionEventArgs::m_ExceptionObject, kFieldPrivate);
    c.Field("_isTerminating", &UnhandledExceptionEventArgs::m_IsTerminating, kFieldPrivate);
    c.Constructor<&UnhandledExceptionEventArgs::Ctor>();
    c.Method<&UnhandledExceptionEventArgs::get_ExceptionObject>("get_ExceptionObject");
    c.Method<&UnhandledExceptionEventArgs::get_IsTerminating>("get_IsTerminating");
}

KESTRO_CLASS(AppDomain, Object, kCoreLibraryName, "System", "AppDomain")
{
    c.Flags(kClassPublic | kClassSealed);
    c.Field("UnhandledException", &AppDomain::m_UnhandledException, kFieldPrivate);
    c.Method<&AppDomain::get_CurrentDomain>("get_CurrentDomain");
    c.Method<&AppDomain::add_UnhandledException>("add_UnhandledException");
    c.Method<&AppDomain::remove_UnhandledException>("remove_UnhandledException");
}
} // namespace Kestro
