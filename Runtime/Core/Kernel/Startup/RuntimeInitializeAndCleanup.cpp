#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Constant-initialised: static constructors of any translation unit may register before main.
constinit RuntimeInitializeAndCleanupRegistry s_RuntimeRegistry;
}

void RuntimeInitializeAndCleanupRegistry::Register(RuntimeInitializeFunction initialize, RuntimeCleanupFunction cleanup,
                                                   int order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        // Static registration may run before the log exists, so this goes straight to stderr.
        std::fprintf(stderr, "The runtime initialize and cleanup registry is full (%d entries).\n", int(kMaxEntries));
        std::abort();
    }
    m_Entries[m_Count++] = Entry{order, userData, initialize, cleanup, false};
}

void RuntimeInitializeAndCleanupRegistry::ExecuteInitialize()
{
    // Insertion sort: stable, allocation-free, and the table is small and mostly sorted after the first pass.
    for (int i = 1; i < m_Count; ++i)
    {
        Entry entry = m_Entries[i];
        int j = i;
        for (; j > 0 && m_Entries[j - 1].order > entry.order; --j)
            m_Entries[j] = m_Entries[j - 1];
        m_Entries[j] = entry;
    }

    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize == nullptr || entry.called)
            continue;
        entry.called = true;
        entry.initialize(entry.userData);
    }
}

void RuntimeInitializeAndCleanupRegistry::ExecuteCleanup()
{
    for (int i = m_Count - 1; i >= 0; --i)
    {
        Entry& entry = m_Entries[i];
        entry.called = false;
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
}

void RegisterRuntimeInitializeAndCleanup(RuntimeInitializeFunction initialize, RuntimeCleanupFunction cleanup,
                                         int order, void* userData)
{
    s_RuntimeRegistry.Register(initialize, cleanup, order, userData);
}

void ExecuteRuntimeInitializeCallbacks()
{
    s_RuntimeRegistry.ExecuteInitialize();
}

void ExecuteRuntimeCleanupCallbacks()
{
    s_RuntimeRegistry.ExecuteCleanup();
}
