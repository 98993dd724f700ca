/*
 * Asks the system about its hardware, giving an empty string or 0 on failure; only the memory size
 * is kept between calls, in an atomic.
 */
#include "Platform/Posix/SystemQueries.h"

#include <atomic>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

std::string QueryMachineName()
{
    utsname names;
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::uint64_t QueryPhysicalMemoryMB()
{
    static std::atomic<std::uint64_t> s_Cached{0};
    std::uint64_t megabytes = s_Cached.load(std::memory_order_relaxed);
    if (megabytes != 0)
        return megabytes;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
    {
        // Widened before multiplying; 262144 pages of 4096 bytes give 1024.
        megabytes = (std::uint64_t(pages) * std::uint64_t(pageSize)) >> 20;
    }
    else
    {
        struct sysinfo info;
        if (sysinfo(&info) == 0)
            megabytes = (std::uint64_t(info.totalram) * std::uint64_t(info.mem_unit ? info.mem_unit : 1)) >> 20;
    }
    // A zero isn't stored, so the next call asks again. Threads racing here each store their own
    // answer.
    if (megabytes != 0)
        s_Cached.store(megabytes, std::memory_order_relaxed);
    return megabytes;
}
