#pragma once
// Waiting for another thread without the operating system: for waits of a few microseconds, where
// sleeping and waking would cost more than the wait.

#include <sched.h>

// Tells the processor that this is a wait loop: it lets the other hardware thread of its core run
// and leaves the loop without the penalty of a mispredicted memory order.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waiting threads give the processor to others when they find nothing to run.
inline void YieldToOtherThreads()
{
    sched_yield();
}

// Pauses a little between two looks of a waiting thread (round counts from 1); every 64th round
// gives the processor away, so that a thread the waiter waits for gets to run on a busy machine.
inline void SpinWait(int round)
{
    if ((round & 63) == 0)
    {
        YieldToOtherThreads();
        return;
    }
    for (int i = 0; i < 16; ++i)
        SpinPause();
}
