#include "Platform/Posix/Semaphore.h"

#include <cerrno>

void Semaphore::Create()
{
    Destroy();
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}

void Semaphore::WaitForSignal()
{
    // A signal delivered to this thread interrupts the wait; the caller asked to wait until signalled.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}
