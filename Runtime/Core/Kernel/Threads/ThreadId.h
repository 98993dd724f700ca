#pragma once
// Thread identity and the main thread.

#include <pthread.h>

typedef pthread_t ThreadId;

ThreadId GetCurrentThreadID();

// Records the calling thread as the main thread. A static initialiser records the thread that
// loads the program; the player records it again when it starts.
void SetCurrentThreadAsMainThread();
ThreadId GetMainThreadID();
bool CurrentThreadIsMainThread();
