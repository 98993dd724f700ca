/*
 * Settles the question by trial: under a finite soft limit it maps the bytes as inaccessible
 * private memory, then unmaps them.
 */
#include "Platform/Posix/AddressSpace.h"

#include <sys/mman.h>
#include <sys/resource.h>

bool AddressSpaceHasRoomFor(size_t bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || bytes == 0)
        return true;
    void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    munmap(room, bytes);
    return true;
}
