/*
 * Gives each thread its own counters, so increments need no locking.
 */
#include "Runtime/Objects/Serialize/ReadWorkCounters.h"

ReadWorkCounters& GetReadWorkCounters()
{
    static thread_local ReadWorkCounters s_Counters;
    return s_Counters;
}
