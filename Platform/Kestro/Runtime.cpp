#include "Platform/Kestro/Runtime.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Thread.h"

namespace Kestro
{
namespace
{
Domain s_RootDomain("Kestro Root Domain");
RuntimeOptions s_Options;
bool s_Initialized = false;
bool s_ClassesCreated = false;
bool s_ClassesUsable = false;
// Made once, never collected, so that they can be raised where nothing may be allocated: when
// the heap is exhausted, and on a thread that is not attached.
Exception* s_OutOfMemory = nullptr;
Exception* s_UnattachedThread = nullptr;

Exception* CreatePermanentException(Class* exceptionClass, std::u16string_view message)
{
    auto* exception = static_cast<Exception*>(
        AllocateObject(exceptionClass, exceptionClass->GetInstanceSize(), ObjectMemory::kUncollectable));
    if (exception != nullptr)
        exception->m_Message = AllocateString(message);
    return exception;
}
} // namespace

bool Initialize(const RuntimeOptions& options)
{
    if (s_Initialized)
        return true;
    Heap::Initialize();
    ThreadAttach(&s_RootDomain);
    if (!s_ClassesCreated)
    {
        s_ClassesCreated = true;
        s_ClassesUsable = CreateRegisteredClasses();
        if (s_ClassesUsable)
        {
            s_OutOfMemory = CreatePermanentException(ClassOf<OutOfMemoryException*>(),
                                                     u"Insufficient memory to continue the execution of the program.");
            s_UnattachedThread = CreatePermanentException(ClassOf<InvalidOperationException*>(),
                                                          u"The calling thread is not attached to the script runtime.");
            CreateSharedBoxes();
        }
    }
    if (!s_ClassesUsable || s_OutOfMemory == nullptr || s_UnattachedThread == nullptr)
        return false;
    s_Options = options;
    Heap::StartFinalizerThread();
    s_Initialized = true;
    return true;
}

void Shutdown()
{
    if (!s_Initialized)
        return;
    Heap::StopFinalizerThread();
    s_Initialized = false;
}

bool IsInitialized()
{
    return s_Initialized;
}

const RuntimeOptions& GetOptions()
{
    return s_Options;
}

Domain* GetRootDomain()
{
    return &s_RootDomain;
}

Exception* GetOutOfMemoryException()
{
    return s_OutOfMemory;
}

Exception* GetUnattachedThreadException()
{
    return s_UnattachedThread;
}

bool IsPermanentException(const Exception* exception)
{
    return exception != nullptr && (exception == s_OutOfMemory || exception == s_UnattachedThread);
}
} // namespace Kestro
