#pragma once
// The collector's C interface, included only by the runtime's own sources. Threads register
// explicitly (ThreadAttach), so the pthread redirections of the collector's header stay off.

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc.h>
