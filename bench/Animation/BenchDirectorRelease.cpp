// Letting the director free released script nodes: the inputs of one mixer released together, and a
// scene reset that releases every script node the director knows. Both must stay linear in the
// number of nodes, so the same work in one batch twice the size takes about twice the time: the
// ratio of one batch of 2n nodes to two batches of n is printed (target 1.3x).
//
//   1x40000 inputs: one mixer of 40,000 inputs released, against 2x20000: two mixers of 20,000.
//   1x80000 nodes: a reset of 80,000 nodes in trees of a mixer and three leaves, against two resets
//   of 40,000.
//
// The nodes are native nodes handed to the director as its script nodes, so that no script runtime
// runs beside what is measured; building the graphs is outside the timing.

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace BenchDirectorRelease
{
Playable* NewScriptNode(DirectorManager& manager)
{
    Playable* node = ORVEX_NEW(Playable, kMemDirector)(nullptr);
    manager.QueueNewScriptNode(*node);
    return node;
}

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// `mixers` native mixers, each with `inputs` script nodes plugged in; the inputs are released and
// freed at the next stage.
void BM_ReleaseInputs(benchmark::State& state, int mixers, int inputs)
{
    DirectorManager& manager = *GetDirectorManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Playable*> owners;
        std::vector<Playable*> released;
        for (int m = 0; m < mixers; ++m)
        {
            owners.push_back(ORVEX_NEW(Playable, kMemDirector)(nullptr));
            for (int i = 0; i < inputs; ++i)
            {
                released.push_back(NewScriptNode(manager));
                Playable::Connect(released.back(), owners.back(), -1, -1);
            }
        }
        manager.RunStage(2);
        state.ResumeTiming();
        for (Playable* node : released)
            manager.QueueReleaseScriptNode(*node);
        manager.RunStage(2);
        state.PauseTiming();
        Check(manager.GetScriptNodeCount() == 0, "the inputs were not freed");
        for (Playable* owner : owners)
        {
            Check(owner->GetInput(inputs - 1) == nullptr, "a mixer still holds a freed input");
            ORVEX_DELETE(owner, kMemDirector);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * mixers * inputs);
}

// `resets` scenes of `nodes` script nodes each (trees of a mixer and three leaves), each reset in
// turn.
void BM_ResetScene(benchmark::State& state, int resets, int nodes)
{
    DirectorManager& manager = *GetDirectorManager();
    for (auto _ : state)
    {
        for (int r = 0; r < resets; ++r)
        {
            state.PauseTiming();
            for (int n = 0; n < nodes; n += 4)
            {
                Playable* mixer = NewScriptNode(manager);
                for (int leaf = 0; leaf < 3; ++leaf)
                    Playable::Connect(NewScriptNode(manager), mixer, -1, -1);
            }
            manager.RunStage(2);
            Check(manager.GetScriptNodeCount() == nodes, "the scene was not made");
            state.ResumeTiming();
            manager.ResetScriptState();
        }
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * resets * nodes);
}

BENCHMARK_CAPTURE(BM_ReleaseInputs, 1x40000, 1, 40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReleaseInputs, 2x20000, 2, 20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ResetScene, 1x80000, 1, 80000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ResetScene, 2x40000, 2, 40000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace BenchDirectorRelease

int main(int argc, char** argv)
{
    RuntimeInitialize();
    const int status =
        RunBenchmarksWithRatios(argc, argv,
                                {{"BM_ReleaseInputs/1x40000/real_time", "BM_ReleaseInputs/2x20000/real_time", 1.3},
                                 {"BM_ResetScene/1x80000/real_time", "BM_ResetScene/2x40000/real_time", 1.3}});
    RuntimeCleanup();
    return status;
}
