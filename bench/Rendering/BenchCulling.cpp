// Culling 100,000 renderers against one camera: the engine's culling with its jobs on the calling
// thread alone and on every worker, beside a plain loop that tests the same bounding boxes against
// the same prepared planes. Printed: the all-worker time against the one-thread time (the aim is at
// most 1.5 divided by the number of cores, a speed-up of two thirds of the cores) and the one-thread
// time against the plain loop (the aim is a per-renderer cost within 1.5 times the plain test).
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

#include <memory>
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

void CullOnce(benchmark::State& state)
{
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

// The reference: the same boxes against the same planes, visible indices into an array.
void BM_PlainPlaneLoop(benchmark::State& state)
{
    CullResults results;
    s_Camera->Cull(results);
    const SceneCullingParameters& parameters = results.sceneCullParameters;
    const RendererScene& scene = GetRendererScene();
    const AABB* bounds = scene.GetDynamicBounds();
    const int count = scene.GetDynamicNodeCount();
    std::vector<int> visible(static_cast<size_t>(count));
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
         {"BM_CullOnTheCallingThread/real_time", "BM_PlainPlaneLoop/real_time", 1.5}});
}
