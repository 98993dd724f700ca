// One element of a 1,000-element canvas changes its colour every frame: the canvas's update for
// rendering with the geometry in the OpenGL ES device's buffers (Mesa, headless), against the same
// frame built as a whole (depth sort, batches and every vertex again). Printed: the one-element
// frame against the whole build (the aim is at most a tenth).
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Testing/CanvasTestScene.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace BenchCanvasRebuildDetail
{
const int kElementCount = 1000;

CanvasTestScene* s_Scene = nullptr;
UI::Canvas* s_Canvas = nullptr;
Object* s_Material = nullptr;
std::vector<UI::CanvasRenderer*> s_Renderers;

// A 40 x 25 grid of overlapping 10 x 10 quads of one material on a world-space canvas.
void BuildCanvas()
{
    s_Scene = new CanvasTestScene();
    s_Material = s_Scene->Keep(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    Orvex::GameObject* root = s_Scene->Add("Canvas", nullptr);
    s_Canvas = s_Scene->AddComponent<UI::Canvas>(*root);
    Mesh* quad = s_Scene->Quads(1);
    for (int i = 0; i < kElementCount; ++i)
    {
        Orvex::GameObject* child = s_Scene->Add("Quad", root);
        child->QueryTransform()->SetLocalPosition(Vector3f(float(i % 40) * 8.0F, float(i / 40) * 8.0F, 0.0F));
        UI::CanvasRenderer* renderer = s_Scene->AddComponent<UI::CanvasRenderer>(*child);
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(s_Material->GetInstanceID(), 0);
        s_Renderers.push_back(renderer);
    }
    root->Activate();
    s_Canvas->UpdateCanvas(false);
    s_Canvas->WaitForBatches();
}

void ChangeOneColour(int frame)
{
    const float level = frame % 2 == 0 ? 0.5F : 0.75F;
    s_Renderers[size_t(frame % kElementCount)]->SetColor(ColorRGBA(level, 1.0F, 1.0F, 1.0F));
}

void BM_CanvasOneElementChanged(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
    {
        ChangeOneColour(frame++);
        s_Canvas->UpdateCanvas(false);
        s_Canvas->WaitForBatches();
    }
}
BENCHMARK(BM_CanvasOneElementChanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: the same change with the canvas built as a whole.
void BM_CanvasWholeRebuild(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
    {
        ChangeOneColour(frame++);
        s_Canvas->GetCanvasData().MarkFlags(CanvasData::kRebatchNeeded);
        s_Canvas->UpdateCanvas(false);
        s_Canvas->WaitForBatches();
    }
}
BENCHMARK(BM_CanvasWholeRebuild)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace BenchCanvasRebuildDetail

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    std::string whyNot;
    std::unique_ptr<GLESTestContext> context = GLESTestContext::Create(whyNot);
    if (context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        return 1;
    }
    SetSelectedRenderingAPI(3);
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    if (device == nullptr)
    {
        std::fprintf(stderr, "The OpenGL ES device did not start\n");
        return 1;
    }
    SetGfxDevice(device);
    if (GetJobQueue() == nullptr)
        CreateJobSystem();
    BenchCanvasRebuildDetail::BuildCanvas();
    const int result = RunBenchmarksWithRatios(
        argc, argv, {{"BM_CanvasOneElementChanged/real_time", "BM_CanvasWholeRebuild/real_time", 0.10}});
    delete BenchCanvasRebuildDetail::s_Scene;
    SetGfxDevice(nullptr);
    ORVEX_DELETE(device, kMemGfxDevice);
    context.reset();
    CallClassCleanupCallbacks();
    RuntimeCleanup();
    return result;
}
