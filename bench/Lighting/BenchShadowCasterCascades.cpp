// A directional light's casters sorted into 4 cascades: 10,000 renderers' bounds against each
// cascade's caster planes through the shadow-map job's culling, beside a plain loop that tests the
// same bounds against the same planes. Printed: the job's time against the plain loop (the aim is
// within 1.5 times).
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowMapJob.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace BenchShadowCasterCascadesDetail
{
const int kRendererCount = 10000;

ShadowCullData s_CullData;
DirectionalShadowInputs s_Inputs;
DirectionalShadowResult s_Result;
std::vector<AABB> s_Bounds;

// A camera at the origin looking down +z with shadows to 150 units, a sun shining down and ahead,
// and a 100 x 100 grid of unit boxes around the view (close fit: the cascades test planes only).
void BuildScene()
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->InitializeDefaults();
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, kMemBaseObject, kCreateObjectDefault));
    transform->InitializeDefaults();
    gameObject->AddComponentInternal(*transform);
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
    camera->InitializeDefaults();
    gameObject->AddComponentInternal(*camera);
    gameObject->Activate();
    camera->SetFar(400.0F);

    SceneCullingParameters parameters;
    camera->CalculateCullingParameters(parameters);
    ShadowQuality quality;
    quality.shadowDistance = 150.0F;
    quality.shadowProjection = 0;
    PrepareShadowCullData(*camera, parameters, quality, s_CullData);
    s_Inputs.cull = &s_CullData;
    s_Inputs.projection = 0;
    s_Inputs.fieldOfView = camera->GetFov();
    s_Inputs.cameraProjection = camera->GetProjectionMatrix();
    s_Inputs.cameraToWorld = camera->GetCameraToWorldMatrix();
    const Vector3f forward = Normalize(Vector3f(0.3F, -1.0F, 0.6F));
    const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
    s_Inputs.lightToWorld.SetPositionAndBasis(Vector3f::zero, right, Cross(forward, right), forward);
    for (int i = 0; i < kRendererCount; ++i)
    {
        const Vector3f at(float(i % 100) * 3.0F - 150.0F, 0.0F, float(i / 100) * 2.0F - 20.0F);
        s_Bounds.push_back(AABB(at, Vector3f(0.5F, 0.5F, 0.5F)));
        s_Inputs.casterBounds.Encapsulate(s_Bounds.back().ToMinMaxAABB());
    }
    s_Inputs.lightBounds = s_Inputs.casterBounds;
    ComputeShadowCascadeSplits(4, 0.33F, Vector3f(0.067F, 0.2F, 0.467F), camera->GetNear(), 150.0F, s_Inputs.splits);
    s_Inputs.mapWidth = 4096;
    s_Inputs.mapHeight = 4096;
    ComputeDirectionalShadowCascades(s_Inputs, s_Result);
}

void BM_CascadeMasks(benchmark::State& state)
{
    std::vector<int> masks(s_Bounds.size());
    for (auto _ : state)
    {
        CullShadowCastersPerCascade(s_Inputs, s_Result, s_Bounds.data(), kRendererCount, masks.data());
        benchmark::DoNotOptimize(masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CascadeMasks)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: the same planes (built once, outside the timing) and the same boxes.
void BM_PlainCascadePlaneLoop(benchmark::State& state)
{
    ShadowCasterCullingPlanes planes[4];
    for (int k = 0; k < s_Result.cascadeCount; ++k)
        CalculateCascadeCasterCullingPlanes(s_Inputs, s_Result.cascades[k], k, s_Result.cascadeCount, planes[k]);
    std::vector<int> masks(s_Bounds.size());
    for (auto _ : state)
    {
        for (int i = 0; i < kRendererCount; ++i)
        {
            int mask = 15;
            for (int k = 0; k < 4; ++k)
            {
                if (!IntersectAABBPlaneBounds(s_Bounds[size_t(i)], planes[k].planes, planes[k].count))
                    mask &= ~(1 << k);
            }
            masks[size_t(i)] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_PlainCascadePlaneLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace BenchShadowCasterCascadesDetail

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    BenchShadowCasterCascadesDetail::BuildScene();
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CascadeMasks/real_time", "BM_PlainCascadePlaneLoop/real_time", 1.5}});
}
