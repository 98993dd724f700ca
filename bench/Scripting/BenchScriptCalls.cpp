// The cost of calling a script method from the engine through the access layer, beside a plain
// C++ virtual call: a void method, methods returning a boolean and a small integer (their boxes),
// an interface method invoked on its target (IEnumerator.MoveNext, resolved to the target's
// override), and a float result written into the caller's storage instead of a box. Then the same
// through the engine's invocation record: a void invoke beside an integer result read through the
// record's result slot, with values across the whole int range (no box, whatever the value). Each
// run reports the bytes it allocated in the script heap per call; the table printed at the end
// gives the void invoke's cost as a ratio of the virtual call's and each other cost as a ratio of
// its void invoke's.
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Runtime.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

namespace
{
// The baseline: the same work behind a C++ virtual call.
struct Ticker
{
    virtual ~Ticker() = default;
    virtual void Tick() = 0;
};

struct CountingTicker final : Ticker
{
    ORVEX_NOINLINE void Tick() override { ++m_Count; }
    std::int32_t m_Count = 0;
};

struct Counter : Kestro::Object
{
    std::int32_t m_Count;

    void Tick() { ++m_Count; }
    bool MoveNext() { return (++m_Count & 1) != 0; }
    // Small values: indices, states and counts below a thousand.
    std::int32_t NextIndex() { return ++m_Count & 255; }
    float NextWeight() { return static_cast<float>(++m_Count) * 0.5f; }
    // Steps through the whole int range, negative values included.
    std::int32_t NextAnyInt()
    {
        m_Count = std::int32_t(std::uint32_t(m_Count) + 0x9E3779B9u);
        return m_Count;
    }
};

KESTRO_CLASS(Counter, Kestro::Object, "BenchScripts.dll", "Bench", "Counter")
{
    c.Implements<Kestro::IEnumerator>();
    c.Method<&Counter::Tick>("Tick");
    c.Method<&Counter::MoveNext>("MoveNext");
    c.Method<&Counter::NextIndex>("NextIndex");
    c.Method<&Counter::NextWeight>("NextWeight");
    c.Method<&Counter::NextAnyInt>("NextAnyInt");
}

Counter* s_Counter = nullptr;

// Script-heap bytes allocated per call over the timed loop.
class AllocationCounter
{
public:
    AllocationCounter() : m_Start(Kestro::GCGetTotalAllocatedBytes()) {}
    void Report(benchmark::State& state) const
    {
        double bytes = double(Kestro::GCGetTotalAllocatedBytes() - m_Start);
        state.counters["heap_bytes_per_call"] = bytes / double(state.iterations());
    }

private:
    std::uint64_t m_Start;
};

void BM_VirtualCallBaseline(benchmark::State& state)
{
    CountingTicker ticker;
    Ticker* target = &ticker;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(target);
        target->Tick();
    }
    benchmark::DoNotOptimize(ticker.m_Count);
}

void BenchInvoke(benchmark::State& state, ScriptingMethodPtr method)
{
    ScriptingExceptionPtr exception = nullptr;
    // Once before the loop: anything resolved on the first call is resolved by then.
    ScriptingInvokeMethod(method, s_Counter, nullptr, &exception);
    AllocationCounter allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingInvokeMethod(method, s_Counter, nullptr, &exception));
    allocations.Report(state);
    if (exception != nullptr)
        state.SkipWithError("the script method raised");
}

void BM_InvokeVoid(benchmark::State& state)
{
    BenchInvoke(state, FindMethodInClass(Kestro::ClassOf<Counter*>(), "Tick", 0));
}

void BM_InvokeReturningBool(benchmark::State& state)
{
    BenchInvoke(state, FindMethodInClass(Kestro::ClassOf<Counter*>(), "MoveNext", 0));
}

void BM_InvokeReturningSmallInt(benchmark::State& state)
{
    BenchInvoke(state, FindMethodInClass(Kestro::ClassOf<Counter*>(), "NextIndex", 0));
}

void BM_InvokeInterfaceMoveNext(benchmark::State& state)
{
    BenchInvoke(state, FindMethodInClass(Kestro::ClassOf<Kestro::IEnumerator>(), "MoveNext", 0));
}

void BM_InvokeFloatIntoCallerStorage(benchmark::State& state)
{
    ScriptingMethodPtr method = FindMethodInClass(Kestro::ClassOf<Counter*>(), "NextWeight", 0);
    ScriptingExceptionPtr exception = nullptr;
    float weight = 0;
    Kestro::InvokeForValue(method, s_Counter, nullptr, &weight, &exception);
    AllocationCounter allocations;
    for (auto _ : state)
    {
        Kestro::InvokeForValue(method, s_Counter, nullptr, &weight, &exception);
        benchmark::DoNotOptimize(weight);
    }
    allocations.Report(state);
}

void BM_InvocationVoid(benchmark::State& state)
{
    ScriptingInvocation invocation(FindMethodInClass(Kestro::ClassOf<Counter*>(), "Tick", 0));
    invocation.target = s_Counter;
    invocation.Invoke(nullptr);
    AllocationCounter allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    allocations.Report(state);
}

void BM_InvocationReturningAnyInt(benchmark::State& state)
{
    ScriptingInvocation invocation(FindMethodInClass(Kestro::ClassOf<Counter*>(), "NextAnyInt", 0));
    invocation.target = s_Counter;
    invocation.InvokeReturningInt(nullptr);
    AllocationCounter allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(invocation.InvokeReturningInt(nullptr));
    allocations.Report(state);
}

BENCHMARK(BM_VirtualCallBaseline);
BENCHMARK(BM_InvokeVoid);
BENCHMARK(BM_InvokeReturningBool);
BENCHMARK(BM_InvokeReturningSmallInt);
BENCHMARK(BM_InvokeInterfaceMoveNext);
BENCHMARK(BM_InvokeFloatIntoCallerStorage);
BENCHMARK(BM_InvocationVoid);
BENCHMARK(BM_InvocationReturningAnyInt);
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    if (!Kestro::Initialize(Kestro::RuntimeOptions()))
        return 1;
    s_Counter = static_cast<Counter*>(Kestro::Object::New(Kestro::ClassOf<Counter*>()));
    const int result = RunBenchmarksWithRatios(argc, argv,
                                               {{"BM_InvokeVoid", "BM_VirtualCallBaseline", 10.0},
                                                {"BM_InvokeReturningBool", "BM_InvokeVoid", 2.0},
                                                {"BM_InvokeReturningSmallInt", "BM_InvokeVoid", 2.0},
                                                {"BM_InvokeInterfaceMoveNext", "BM_InvokeVoid", 2.0},
                                                {"BM_InvokeFloatIntoCallerStorage", "BM_InvokeVoid", 2.0},
                                                {"BM_InvocationReturningAnyInt", "BM_InvocationVoid", 2.0}});
    Kestro::Shutdown();
    RuntimeCleanup();
    return result;
}
