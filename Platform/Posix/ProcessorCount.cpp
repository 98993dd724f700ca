#include "Platform/Posix/ProcessorCount.h"

#include <unistd.h>

namespace ProcessorCountDetail
{
int QuerySystem()
{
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
