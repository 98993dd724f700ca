// The cost of calling a script method from the engine through the access layer, beside a plain
// C++ virtual call: a void method, methods returning a boolean and a small integer (their boxes),
// an interface method invoked on its target (IEnumerator.MoveNext, resolved to the target's
// override), and a float result written into the caller's storage instead of a box. Each run
// reports the bytes it allocated in the script heap per call; the table printed at the end gives
// each cost as a ratio of the void invoke's and the void invoke's as a ratio of the virtual call's.
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Runtime.h"
#include "Runtime/Core/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/ScriptingAPI.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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
};

KESTRO_CLASS(Counter, Kestro::Object, "BenchScripts.dll", "Bench", "Counter")
{
    c.Implements<Kestro::IEnumerator>();
    c.Method<&Counter::Tick>("Tick");
    c.Method<&Counter::MoveNext>("MoveNext");
    c.Method<&Counter::NextIndex>("NextIndex");
    c.Method<&Counter::NextWeight>("NextWeight");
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

BENCHMARK(BM_VirtualCallBaseline);
BENCHMARK(BM_InvokeVoid);
BENCHMARK(BM_InvokeReturningBool);
BENCHMARK(BM_InvokeReturningSmallInt);
BENCHMARK(BM_InvokeInterfaceMoveNext);
BENCHMARK(BM_InvokeFloatIntoCallerStorage);

// Prints the usual console output and keeps each run's time per call for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    void PrintRatios() const
    {
        auto time = [&](const char* name)
        {
            auto found = m_Times.find(name);
            return found != m_Times.end() ? found->second : 0.0;
        };
        double virtualCall = time("BM_VirtualCallBaseline");
        double invokeVoid = time("BM_InvokeVoid");
        if (virtualCall <= 0 || invokeVoid <= 0)
            return;
        std::printf("\nvoid invoke / virtual call: %.1fx (at most 10x)\n", invokeVoid / virtualCall);
        for (const char* name : {"BM_InvokeReturningBool", "BM_InvokeReturningSmallInt", "BM_InvokeInterfaceMoveNext",
                                 "BM_InvokeFloatIntoCallerStorage"})
        {
            if (time(name) > 0)
                std::printf("%s / void invoke: %.2fx (at most 2x)\n", name, time(name) / invokeVoid);
        }
    }

private:
    std::map<std::string, double> m_Times;
};
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    if (!Kestro::Initialize(Kestro::RuntimeOptions()))
        return 1;
    s_Counter = static_cast<Counter*>(Kestro::Object::New(Kestro::ClassOf<Counter*>()));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    Kestro::Shutdown();
    RuntimeCleanup();
    return 0;
}
