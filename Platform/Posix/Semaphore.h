#pragma once
// Counting semaphore of the platform layer: starts at 0, Signal adds one, WaitForSignal waits
// (without time-out) until it can take one. Constructed ready for use; Destroy (also run by the
// destructor) releases it and Create makes a fresh one at count 0. Reset drops the signals not yet
// taken; only a semaphore's sole waiter may reset it, and never while it waits.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    void Reset() { Create(); }

    void Signal();
    void WaitForSignal();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
