// Lock waits the collector can stop, in ThreadSanitizer builds.
//
// The collector stops the world with a signal to every attached thread and waits until each has
// answered. ThreadSanitizer's runtime holds a signal back while its thread is blocked anywhere but
// in a call it knows to be a blocking one (a condition wait, a sleep, a read), and a wait for a
// held mutex is not such a call: a thread waiting for the collector's own lock, or for a mutex whose
// owner the collector has just stopped, never answers, and the collection waits for ever.
//
// Programs that link the runtime therefore wait for a held mutex (or read-write lock) here, in
// sanitized builds only: they try it, and between tries they sleep briefly, a wait in which the
// signal comes through. The sanitizer still sees a lock (the operation is annotated as one, so its
// lock-order checks keep working); only the way the thread waits changes.

#include "Runtime/Core/Kernel/Sanitizers.h"

#if defined(ORVEX_THREAD_SANITIZED)

#include <atomic>
#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sanitizer/tsan_interface.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestro_sanitized_lock_waits
{
using MutexFunction = int (*)(pthread_mutex_t*);
using RwLockFunction = int (*)(pthread_rwlock_t*);

// The C library's own functions, which the sanitizer does not intercept: the lock below annotates
// itself. Looked up without a function-local static, whose guard might lock in turn.
template<typename Function>
Function CLibraryFunction(std::atomic<Function>& cache, const char* name)
{
    Function function = cache.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        function = reinterpret_cast<Function>(dlsym(library != nullptr ? library : RTLD_NEXT, name));
        cache.store(function, std::memory_order_release);
    }
    return function;
}

std::atomic<MutexFunction> s_MutexTryLock{nullptr};
std::atomic<MutexFunction> s_MutexLock{nullptr};
std::atomic<RwLockFunction> s_TryReadLock{nullptr};
std::atomic<RwLockFunction> s_TryWriteLock{nullptr};

// A short sleep, in which the sanitizer delivers a signal held back for this thread.
void WaitBeforeRetry(void* lock)
{
    __tsan_mutex_pre_divert(lock, 0);
    timespec pause{0, 20000};
    nanosleep(&pause, nullptr);
    __tsan_mutex_post_divert(lock, 0);
}

// True when the calling thread owns the mutex already (glibc keeps the owner's thread ID).
bool OwnedByCaller(const pthread_mutex_t* mutex)
{
    return mutex->__data.__owner == int(syscall(SYS_gettid));
}

template<typename Lock, typename TryFunction>
int LockByTrying(Lock* lock, TryFunction tryLock, unsigned flags)
{
    __tsan_mutex_pre_lock(lock, flags);
    int result;
    while ((result = tryLock(lock)) == EBUSY)
        WaitBeforeRetry(lock);
    __tsan_mutex_post_lock(lock, result == 0 ? flags : (flags | __tsan_mutex_try_lock_failed), 0);
    return result;
}
} // namespace kestro_sanitized_lock_waits

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using namespace kestro_sanitized_lock_waits;
    // A mutex the caller holds already: a recursive one takes one more level, an error-checking
    // one answers EDEADLK, a plain one blocks as it always would; trying would wait for ever.
    if (OwnedByCaller(mutex))
    {
        __tsan_mutex_pre_lock(mutex, 0);
        const int result = CLibraryFunction(s_MutexLock, "pthread_mutex_lock")(mutex);
        __tsan_mutex_post_lock(mutex, result == 0 ? 0 : __tsan_mutex_try_lock_failed, 0);
        return result;
    }
    return LockByTrying(mutex, CLibraryFunction(s_MutexTryLock, "pthread_mutex_trylock"), 0);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    using namespace kestro_sanitized_lock_waits;
    return LockByTrying(lock, CLibraryFunction(s_TryReadLock, "pthread_rwlock_tryrdlock"), __tsan_mutex_read_lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    using namespace kestro_sanitized_lock_waits;
    return LockByTrying(lock, CLibraryFunction(s_TryWriteLock, "pthread_rwlock_trywrlock"), 0);
}

#endif
