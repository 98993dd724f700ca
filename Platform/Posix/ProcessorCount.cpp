#include "Platform/Posix/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

namespace ProcessorCountDetail
{
// The processors this process may run on: all the machine's online ones unless the process was
// confined to fewer (taskset, a container's cpuset), where a worker per online processor would
// only take turns on the few it has. The main thread's set stands for the process's (a thread that
// asks may have been kept to one processor of its own).
int QuerySystem()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(getpid(), sizeof(allowed), &allowed) == 0)
    {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 && count < (1L << 20) ? int(count) : 0;
}
} // namespace ProcessorCountDetail

int ProcessorCountCache::Get()
{
    const int cached = m_Cached.load(std::memory_order_relaxed);
    if (cached > 0)
        return cached;
    const int count = m_Query();
    if (count <= 0)
        return 1;
    m_Cached.store(count, std::memory_order_relaxed);
    return count;
}

int QueryProcessorCount()
{
    static ProcessorCountCache s_Cache(&ProcessorCountDetail::QuerySystem);
    return s_Cache.Get();
}
