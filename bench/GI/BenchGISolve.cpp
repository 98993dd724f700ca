// The GI kit's solve: 64 systems of 256 clusters, each cluster gathering light from 64 clusters
// spread over all systems, one bounce per update step, beside a plain loop doing the same
// iterations over the same form factors in flat arrays. Printed: the kit's step against the
// plain loop (the aim is within 1.2 times).
#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace BenchGISolveDetail
{
// Together these make 64 * 256 * 64 = 1,048,576 form factors per step. The cluster count must stay
// equal to the 16 by 16 output and albedo grids set in BuildScene.
const int kSystems = 64;
const int kClusters = 256;
const int kFactorsPerCluster = 64;

// A system with no texture behind it, so the benchmark needs no graphics device and its output
// hooks do nothing.
struct BenchSystem : Enlighten::CpuSystem
{
    using Enlighten::CpuSystem::CpuSystem;
    Enlighten::IGpuTexture* CreateOutputTexture(int, int) override { return nullptr; }
    void MarkOutputsUpdated() override {}
};

// Supplies the overrides needed to run the solver outside a player. Release is empty because the
// manager is a local of the benchmark that uses it.
struct BenchManager : Enlighten::MultithreadCpuUpdateManager
{
    BenchManager() : Enlighten::MultithreadCpuUpdateManager(Enlighten::UpdateManagerProperties(), nullptr) {}
    void Release() override {}
    Enlighten::CpuSystem* CreateSystem(const Enlighten::RadSystemCore* core, const Enlighten::InputWorkspace* workspace,
                                       const Enlighten::VisibilityData* visibility) override
    {
        return new BenchSystem(core, workspace, visibility);
    }
};

// Input shared by both benchmarks, so that they work on identical form factors and albedo. The
// albedo pointers refer to buffers created inside albedoMemory, which must not be resized
// afterwards.
struct Scene
{
    Enlighten::InputWorkspace* workspaces[kSystems] = {};
    Enlighten::RadSystemCore* cores[kSystems] = {};
    std::vector<uint8_t> albedoMemory[kSystems];
    Enlighten::AlbedoBuffer* albedo[kSystems] = {};
};
Scene s_Scene;

// A linear congruential generator modulo 2^32. The low 8 bits are dropped because they repeat
// after short periods (the lowest just alternates), and the callers' remainders by 64 and 256
// would use exactly those bits.
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void BuildScene()
{
    // The fixed seed gives the same scene on each run, which keeps results comparable.
    uint32_t random = 12345;
    for (int s = 0; s < kSystems; ++s)
    {
        Geo::GeoGuid guid;
        guid.A = uint32_t(s + 1);
        Enlighten::InputWorkspace* workspace = Enlighten::NewBlock<Enlighten::InputWorkspace>();
        workspace->guid = guid;
        workspace->clusters.Resize(kClusters);
        for (int c = 0; c < kClusters; ++c)
            workspace->clusters[c] = Enlighten::Cluster{{float(c % 16), float(s), float(c / 16)}, {0, 1, 0}, 1};
        // Output pixels and albedo entries map one to one to clusters: 16 * 16 = 256.
        Enlighten::RadSystemCore* core = Enlighten::NewBlock<Enlighten::RadSystemCore>();
        core->guid = guid;
        core->outputWidth = core->albedoWidth = 16;
        core->outputHeight = core->albedoHeight = 16;
        core->clusterCount = kClusters;
        core->outputClusters.Resize(kClusters);
        core->albedoClusters.Resize(kClusters);
        for (int c = 0; c < kClusters; ++c)
            core->outputClusters[c] = core->albedoClusters[c] = c;
        // The system itself comes first, then the others in ascending order. For system 2 the list
        // is 2, 0, 1, 3, 4 and so on. BM_PlainSolveLoop rebuilds this order in sourceBase, so the
        // two must change together.
        core->sourceSystems.PushBack(guid);
        for (int other = 0; other < kSystems; ++other)
        {
            if (other == s)
                continue;
            Geo::GeoGuid source;
            source.A = uint32_t(other + 1);
            core->sourceSystems.PushBack(source);
        }
        // The second field is an index into sourceSystems, not a system number. A braced list is
        // evaluated left to right, so the random sequence is the same with any compiler. The
        // factors of one cluster add up to 64 * 0.01 = 0.64, which keeps repeated bounces from
        // growing without bound.
        for (int c = 0; c < kClusters; ++c)
            for (int f = 0; f < kFactorsPerCluster; ++f)
                core->formFactors.PushBack(
                    Enlighten::FormFactor{uint32_t(c), Next(random) % kSystems, Next(random) % kClusters, 0.01F});
        s_Scene.workspaces[s] = workspace;
        s_Scene.cores[s] = core;
        s_Scene.albedoMemory[s].resize(Enlighten::CalcAlbedoBufferSize(workspace));
        s_Scene.albedo[s] = Enlighten::CreateAlbedoBuffer(workspace, s_Scene.albedoMemory[s].data());
        for (int c = 0; c < kClusters; ++c)
            s_Scene.albedo[s]->Colours()[c] = Enlighten::Colour{0.7F, 0.6F, 0.5F, 1};
    }
}

void BM_KitSolveStep(benchmark::State& state)
{
    BenchManager manager;
    for (int s = 0; s < kSystems; ++s)
    {
        Enlighten::CpuSystem* system = nullptr;
        manager.AllocateSystem(s_Scene.cores[s], s_Scene.workspaces[s], nullptr, 1, system);
        manager.AddSystem(system);
        // The command finds its system by guid, which is why core and workspace were given the
        // same one.
        manager.Enqueue(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
            s_Scene.cores[s]->guid, {s_Scene.albedo[s], nullptr}));
    }
    Enlighten::DirectionalLight light;
    // Straight down onto clusters whose normals point up, in white. The plain loop can therefore
    // use the normal's y component, here 1, as the direct light of all three channels.
    light.direction[1] = -1;
    light.colour[0] = light.colour[1] = light.colour[2] = 1;
    manager.Enqueue(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(light, {}));
    for (auto _ : state)
        manager.Update();
    benchmark::DoNotOptimize(manager.GetSystemIrradiance(s_Scene.cores[0]->guid));
}
// Wall time also covers work done on other threads, which the calling thread's CPU time would
// miss.
BENCHMARK(BM_KitSolveStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bounce as flat arrays: direct light, gather, exitance, one system after another.
void BM_PlainSolveLoop(benchmark::State& state)
{
    const size_t total = size_t(kSystems) * kClusters;
    // Three floats per cluster, indexed by (system * 256 + cluster) * 3. Exitance starts at zero,
    // so the first iteration gathers nothing.
    std::vector<float> direct(total * 3), exitance(total * 3, 0.0F), next(total * 3), irradiance(total * 3);
    std::vector<uint32_t> sourceBase(size_t(kSystems) * kSystems);
    for (int s = 0; s < kSystems; ++s)
        for (int k = 0; k < kSystems; ++k)
        {
            // Turns a position in sourceSystems back into a system number. For s = 2, k = 0 gives
            // 2, k = 1 gives 0, k = 2 gives 1 and k = 3 gives 3, whose clusters start at 768.
            const int other = k == 0 ? s : (k <= s ? k - 1 : k);
            sourceBase[size_t(s) * kSystems + k] = uint32_t(other * kClusters);
        }
    for (auto _ : state)
    {
        for (int s = 0; s < kSystems; ++s)
            for (int c = 0; c < kClusters; ++c)
            {
                const Enlighten::Cluster& cluster = s_Scene.workspaces[s]->clusters[c];
                const float facing = cluster.normal[1] > 0 ? cluster.normal[1] : 0.0F;
                for (int ch = 0; ch < 3; ++ch)
                    direct[(size_t(s) * kClusters + c) * 3 + ch] = facing;
            }
        for (int s = 0; s < kSystems; ++s)
        {
            // Cleared for each system, since targetCluster counts from zero within its own system.
            float gathered[kClusters * 3] = {};
            const Enlighten::RadSystemCore& core = *s_Scene.cores[s];
            for (size_t f = 0; f < core.formFactors.Size(); ++f)
            {
                const Enlighten::FormFactor& factor = core.formFactors[f];
                const float* b =
                    &exitance[(sourceBase[size_t(s) * kSystems + factor.sourceSystem] + factor.sourceCluster) * 3];
                float* g = &gathered[factor.targetCluster * 3];
                g[0] += factor.factor * b[0];
                g[1] += factor.factor * b[1];
                g[2] += factor.factor * b[2];
            }
            for (int c = 0; c < kClusters; ++c)
            {
                const Enlighten::Colour& a = s_Scene.albedo[s]->Colours()[c];
                const size_t i = (size_t(s) * kClusters + c) * 3;
                const float albedo[3] = {a.r, a.g, a.b};
                for (int ch = 0; ch < 3; ++ch)
                {
                    // Written to next so that all systems gather from the previous step's light,
                    // whatever their order. Red starts at 0.7 * 1 = 0.7; the next step gathers
                    // 0.64 * 0.7 = 0.448 and yields 0.7 * (1 + 0.9 * 0.448), about 0.982.
                    next[i + ch] = albedo[ch] * (direct[i + ch] + 0.9F * gathered[c * 3 + ch]);
                    irradiance[i + ch] = gathered[c * 3 + ch];
                }
            }
        }
        // Swapping avoids a copy. The old values left in next do no harm, as the following
        // iteration overwrites all of them.
        exitance.swap(next);
        benchmark::DoNotOptimize(irradiance.data());
    }
}
BENCHMARK(BM_PlainSolveLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace BenchGISolveDetail

int main(int argc, char** argv)
{
    RuntimeInitialize();
    // Must come before the benchmarks run: both dereference the scene's pointers, which are null
    // until then.
    BenchGISolveDetail::BuildScene();
    // UseRealTime adds the "/real_time" suffix to the registered names, so it belongs here as
    // well.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_KitSolveStep/real_time", "BM_PlainSolveLoop/real_time", 1.2}});
}
