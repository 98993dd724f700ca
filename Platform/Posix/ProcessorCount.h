#pragma once
// The number of CPUs the process may run on (the machine's, unless it was confined to fewer), read
// from the system and cached once the system gave a positive answer; until then every call asks
// again. The job system sizes its worker pools from it.

#include <atomic>

// At least 1: a failed query answers 1 (and is repeated next time).
int QueryProcessorCount();

// The same rule over any source of answers (the system's, or a test's): asks it until it answers
// a positive number, which is then kept. Thread-safe.
class ProcessorCountCache
{
public:
    explicit ProcessorCountCache(int (*query)()) : m_Query(query) {}
    int Get();

private:
    int (*m_Query)();
    std::atomic<int> m_Cached{0};
};

namespace ProcessorCountDetail
{
// The system's answer, uncached: 0 when it has none.
int QuerySystem();
} // namespace ProcessorCountDetail
