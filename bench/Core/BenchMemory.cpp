// Labelled allocation against the C library's malloc/free and against mimalloc, each measured in
// the same run: the general path (label, statistics and all), the thread's temporary stack and
// the job-temporary blocks. The process is set up as the player's is, with the job system's
// worker threads running.
//
// Linked, mimalloc would replace malloc and free in the whole process (the C library's baseline
// and the engine's own system allocations included). It is therefore loaded privately at run time
// and measured through one of its heaps, which also spares its calls the thread-local lookups
// that a library loaded at run time pays.
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
struct Mimalloc
{
    void* (*heapMalloc)(void* heap, size_t size) = nullptr;
    void (*free)(void* block) = nullptr;

    Mimalloc()
    {
        void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        heapMalloc = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(library, "mi_heap_malloc"));
        free = reinterpret_cast<void (*)(void*)>(dlsym(library, "mi_free"));
        m_HeapGetDefault = reinterpret_cast<void* (*)()>(dlsym(library, "mi_heap_get_default"));
        if (m_HeapGetDefault == nullptr)
            heapMalloc = nullptr;
    }

    // The calling thread's heap.
    void* Heap() const { return m_HeapGetDefault(); }

private:
    void* (*m_HeapGetDefault)() = nullptr;
};

const Mimalloc& GetMimalloc()
{
    static const Mimalloc s_Mimalloc;
    return s_Mimalloc;
}

void BM_SystemMallocFree(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

void BM_MimallocMallocFree(benchmark::State& state)
{
    const Mimalloc& mimalloc = GetMimalloc();
    if (mimalloc.heapMalloc == nullptr || mimalloc.free == nullptr)
    {
        state.SkipWithError("libmimalloc.so.2 could not be loaded");
        return;
    }
    void* heap = mimalloc.Heap();
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* block = mimalloc.heapMalloc(heap, size);
        benchmark::DoNotOptimize(block);
        mimalloc.free(block);
    }
}

void BenchLabel(benchmark::State& state, MemoryLabel label)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* block = MallocWithLabel(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(block);
        FreeWithLabel(block, label);
    }
}

void BM_LabelledMallocFree(benchmark::State& state)
{
    BenchLabel(state, kMemDefault);
}
void BM_TempAlloc(benchmark::State& state)
{
    BenchLabel(state, kMemTempAlloc);
}
void BM_TempJobAlloc(benchmark::State& state)
{
    BenchLabel(state, kMemTempJobAlloc);
}

// A function's scratch arrays: several blocks freed in reverse order.
void BM_TempAllocNested(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* blocks[8];
        for (void*& block : blocks)
            block = MallocWithLabel(256, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = 7; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemTempAlloc);
    }
}

BENCHMARK(BM_SystemMallocFree)->Arg(64)->Arg(4096);
BENCHMARK(BM_MimallocMallocFree)->Arg(64)->Arg(4096);
BENCHMARK(BM_LabelledMallocFree)->Arg(64)->Arg(4096);
BENCHMARK(BM_SystemMallocFree)->Arg(64)->Threads(4);
BENCHMARK(BM_MimallocMallocFree)->Arg(64)->Threads(4);
BENCHMARK(BM_LabelledMallocFree)->Arg(64)->Threads(4);
BENCHMARK(BM_TempAlloc)->Arg(64)->Arg(4096);
BENCHMARK(BM_TempJobAlloc)->Arg(64)->Arg(4096);
BENCHMARK(BM_TempJobAlloc)->Arg(64)->Threads(4);
BENCHMARK(BM_TempAllocNested);
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    CreateJobSystem();
    const int result =
        RunBenchmarksWithRatios(argc, argv,
                                {
                                    // Small blocks as fast as a dedicated allocator's, on one thread and on four;
                                    // large ones well below the C library's.
                                    {"BM_LabelledMallocFree/64", "BM_SystemMallocFree/64", 1.5},
                                    {"BM_LabelledMallocFree/4096", "BM_SystemMallocFree/4096", 0.3},
                                    {"BM_LabelledMallocFree/64", "BM_MimallocMallocFree/64", 1.0},
                                    {"BM_LabelledMallocFree/4096", "BM_MimallocMallocFree/4096", 0.0},
                                    {"BM_LabelledMallocFree/64/threads:4", "BM_SystemMallocFree/64/threads:4", 0.0},
                                    {"BM_LabelledMallocFree/64/threads:4", "BM_MimallocMallocFree/64/threads:4", 1.0},
                                });
    DestroyJobSystem();
    RuntimeCleanup();
    return result;
}
