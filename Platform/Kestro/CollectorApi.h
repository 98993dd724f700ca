#pragma once
// The collector's C interface, included only by the runtime's own sources. Threads register
// explicitly (ThreadAttach), so the pthread redirections of the collector's header stay off.

#include "Runtime/Core/Kernel/Sanitizers.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc.h>

// ThreadSanitizer builds: the collector's stop and restart signals and the process's lock waits are
// arranged so that the sanitizer's runtime delivers them (SanitizedLockWaits.cpp).
#if defined(ORVEX_THREAD_SANITIZED)
#define KESTRO_THREAD_SANITIZER 1
#endif
