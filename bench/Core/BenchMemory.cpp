// Labelled allocation against the system allocator: the general path, the thread's temporary
// stack and the job-temporary blocks.
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Startup/RuntimeInitialize.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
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

void BM_LabelledMallocFree(benchmark::State& state) { BenchLabel(state, kMemDefault); }
void BM_TempAlloc(benchmark::State& state) { BenchLabel(state, kMemTempAlloc); }
void BM_TempJobAlloc(benchmark::State& state) { BenchLabel(state, kMemTempJobAlloc); }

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
BENCHMARK(BM_LabelledMallocFree)->Arg(64)->Arg(4096);
BENCHMARK(BM_TempAlloc)->Arg(64)->Arg(4096);
BENCHMARK(BM_TempJobAlloc)->Arg(64)->Arg(4096);
BENCHMARK(BM_TempJobAlloc)->Arg(64)->Threads(4);
BENCHMARK(BM_TempAllocNested);
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RuntimeCleanup();
    return 0;
}
