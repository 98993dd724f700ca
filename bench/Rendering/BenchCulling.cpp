// Culling 100,000 renderers against one camera: the engine's culling with its jobs on the calling
// thread alone and on every worker, beside a plain loop that tests the same bounding boxes against
// the same prepared planes, on one thread and on a thread per core. Printed: the all-worker time
// against the one-thread time (the aim is at most 1.5 divided by the number of cores, a speed-up of
// two thirds of the cores), the one-thread time against the plain loop (the aim is a per-renderer
// cost within 1.5 times the plain test), and the all-worker time against the plain loop on every
// core (within 1.5 times as well). The plain loop's own speed-up on every core, against the same
// aim as the engine's, shows what the machine gives a program that does nothing but the tests.
#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/CullingTestSupport.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace BenchCullingDetail
{
const int kRendererCount = 100000;

Camera* s_Camera = nullptr;
std::vector<std::unique_ptr<TestBoxRenderer>> s_Renderers;

Orvex::GameObject* NewGameObject(const char* name)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->InitializeDefaults();
    gameObject->SetName(name);
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    transform->InitializeDefaults();
    gameObject->AddComponentInternal(*transform);
    gameObject->Activate();
    return gameObject;
}

// A 400 x 250 grid of boxes in front of and around a camera at the origin looking down +z: about a
// third of them inside its frustum.
void BuildScene()
{
    Orvex::GameObject* gameObject = NewGameObject("Camera");
    s_Camera = static_cast<Camera*>(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
    s_Camera->InitializeDefaults();
    gameObject->AddComponentInternal(*s_Camera);
    s_Camera->SetFar(400.0F);
    for (int i = 0; i < kRendererCount; ++i)
    {
        const float x = float(i % 400) - 200.0F;
        const float z = float(i / 400) * 2.0F - 100.0F;
        s_Renderers.push_back(std::make_unique<TestBoxRenderer>(Vector3f(x, 0.0F, z)));
        s_Renderers.back()->handle = GetRendererScene().AddRenderer(*s_Renderers.back());
    }
}

// Keeps the calling thread on one processor while it lives (the given one of those the process may
// run on, counted from the first), and puts it back on the ones it had.
class ScopedProcessor
{
public:
    explicit ScopedProcessor(int nth)
    {
        // The processors the process was given, read before any thread was kept to one.
        static const cpu_set_t allowed = [] {
            cpu_set_t set;
            CPU_ZERO(&set);
            sched_getaffinity(0, sizeof(set), &set);
            return set;
        }();
        m_Restore = pthread_getaffinity_np(pthread_self(), sizeof(m_Previous), &m_Previous) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int processor = 0, seen = 0; processor < CPU_SETSIZE; ++processor)
            if (CPU_ISSET(processor, &allowed) && seen++ == nth)
            {
                CPU_SET(processor, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                break;
            }
    }
    ~ScopedProcessor()
    {
        if (m_Restore)
            pthread_setaffinity_np(pthread_self(), sizeof(m_Previous), &m_Previous);
    }
    ScopedProcessor(const ScopedProcessor&) = delete;
    ScopedProcessor& operator=(const ScopedProcessor&) = delete;

private:
    cpu_set_t m_Previous;
    bool m_Restore = false;
};

// The one-thread runs and the calling thread of the others stay on the same processor: on a machine
// whose processors differ in speed (a virtual machine's often do), the two one-thread times are
// then compared on one of them, not on whichever the thread happened to be moved to.
void CullOnce(benchmark::State& state)
{
    const ScopedProcessor here(0);
    for (auto _ : state)
    {
        CullResults results;
        s_Camera->Cull(results);
        benchmark::DoNotOptimize(results.visibleNodes.data());
        if (!results.isValid)
            state.SkipWithError("The camera could not cull.");
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}

void BM_CullOnTheCallingThread(benchmark::State& state)
{
    DestroyJobSystem();
    CullOnce(state);
}
BENCHMARK(BM_CullOnTheCallingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CullOnAllWorkers(benchmark::State& state)
{
    CreateJobSystem();
    CullOnce(state);
    DestroyJobSystem();
}
BENCHMARK(BM_CullOnAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the plain loops test: the scene's boxes and the planes of one culling of the camera.
struct PlainLoopInput
{
    CullResults results;
    const SceneCullingParameters* parameters = nullptr;
    const AABB* bounds = nullptr;
    int count = 0;
    PlainLoopInput()
    {
        s_Camera->Cull(results);
        parameters = &results.sceneCullParameters;
        bounds = GetRendererScene().GetDynamicBounds();
        count = GetRendererScene().GetDynamicNodeCount();
    }
};

// The reference: the same boxes against the same planes, visible indices into an array.
void BM_PlainPlaneLoop(benchmark::State& state)
{
    const PlainLoopInput input;
    const SceneCullingParameters& parameters = *input.parameters;
    const AABB* bounds = input.bounds;
    const int count = input.count;
    std::vector<int> visible(static_cast<size_t>(count));
    const ScopedProcessor here(0);
    for (auto _ : state)
    {
        int written = 0;
        for (int i = 0; i < count; ++i)
        {
            if (IntersectAABBBlockPlanes(bounds[i], parameters.preparedPlanes, parameters.preparedPlaneCount))
                visible[size_t(written++)] = i;
        }
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainPlaneLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain loop on a thread per core, each thread on a processor of its own: every thread tests
// the same share of the boxes each round (so that they stay in its cache) and writes its visible
// indices in place, and waits for the next round spinning, so that no wake-up is timed.
void BM_PlainPlaneLoopOnAllCores(benchmark::State& state)
{
    const PlainLoopInput input;
    const SceneCullingParameters& parameters = *input.parameters;
    const AABB* bounds = input.bounds;
    const int count = input.count;
    const int threadCount = std::max(1, QueryProcessorCount());
    const int share = (count + threadCount - 1) / threadCount;
    std::vector<int> visible(static_cast<size_t>(count));
    std::atomic<int> round{0}, finished{0}, written{0};
    std::atomic<bool> quit{false};
    const auto cullShare = [&](int thread) {
        const int start = std::min(count, thread * share);
        const int end = std::min(count, start + share);
        int at = start;
        for (int i = start; i < end; ++i)
        {
            if (IntersectAABBBlockPlanes(bounds[i], parameters.preparedPlanes, parameters.preparedPlaneCount))
                visible[size_t(at++)] = i;
        }
        written.fetch_add(at - start);
    };
    const ScopedProcessor here(0);
    std::vector<std::thread> threads;
    for (int t = 1; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            const ScopedProcessor own(t);
            for (int seen = 0; !quit.load(std::memory_order_relaxed);)
            {
                if (round.load(std::memory_order_acquire) == seen)
                    continue;
                ++seen;
                cullShare(t);
                finished.fetch_add(1, std::memory_order_release);
            }
        });
    for (auto _ : state)
    {
        finished.store(0);
        written.store(0);
        round.fetch_add(1, std::memory_order_release);
        cullShare(0);
        while (finished.load(std::memory_order_acquire) < threadCount - 1)
        {
        }
        benchmark::DoNotOptimize(written.load());
        benchmark::DoNotOptimize(visible.data());
    }
    quit.store(true);
    for (std::thread& thread : threads)
        thread.join();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainPlaneLoopOnAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace BenchCullingDetail

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    BenchCullingDetail::BuildScene();
    const double cores = double(QueryProcessorCount());
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_CullOnAllWorkers/real_time", "BM_CullOnTheCallingThread/real_time", 1.5 / cores},
         {"BM_CullOnTheCallingThread/real_time", "BM_PlainPlaneLoop/real_time", 1.5},
         {"BM_CullOnAllWorkers/real_time", "BM_PlainPlaneLoopOnAllCores/real_time", 1.5},
         {"BM_PlainPlaneLoopOnAllCores/real_time", "BM_PlainPlaneLoop/real_time", 1.5 / cores}});
}
