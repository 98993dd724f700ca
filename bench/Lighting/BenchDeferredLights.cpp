// Many lights on the OpenGL ES device (Mesa, headless): a plane and five boxes lit by 64 point lights
// (all per pixel) and a directional light, seen by one perspective camera into a 256 x 256 render
// texture, drawn by the deferred shading path beside the forward path. The forward path draws every
// lit object once more for each light that reaches it; the deferred path draws the objects once
// and each light over its own pixels. Printed: the deferred frame time against the forward one (the
// aim is at most 0.5), and the deferred frame without the point lights against the same forward
// frame: what the G-buffer, the depth copy, the directional light and the final pass take before
// any point light, the least this method can reach on the device. Each row counts the draw calls
// and triangles of one frame. Both wait for GL every frame.
#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/PackedShaders.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace BenchDeferredLightsDetail
{
// Draws one fixed scene repeatedly and times it under two rendering paths. main creates the GL
// context and the device, then BuildScene fills the file-wide camera and lights, and only then do
// the benchmarks run, so that order has to stay. The three benchmarks go through RenderFrames,
// which times a loop of frames and then draws one more to count its work. They share the same
// camera, device and lights, so a benchmark that changes the light set must put it back before it
// returns.
const int kLights = 64;
const int kTarget = 256;

GfxDeviceGLES* s_Device = nullptr;
Camera* s_Camera = nullptr;
// Slot 0 holds the directional light and slots 1 to 64 the point lights. The vector owns the
// lights for the whole run, so one taken out of the light manager can be registered again.
std::vector<std::unique_ptr<TestLight>> s_Lights;

// The Transform is attached before Activate, so callers can use QueryTransform on the result at
// once. Further components are added to an object that is already active.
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

// T must supply kClassID for the very class it names: the produced object is cast to T without a
// check.
template<typename T>
T* AddComponent(Orvex::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->InitializeDefaults();
    gameObject.AddComponentInternal(*component);
    return component;
}

// The name both labels the mesh and selects the shape to build. Each call produces a new mesh, so
// the five boxes have five meshes rather than one in common.
Mesh* NewShape(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->InitializeDefaults();
    mesh->SetName(name);
    BuildPrimitiveMesh(name, *mesh);
    return mesh;
}

// The filter and the renderer are given the same mesh. The one material slot must exist before
// slot 0 is filled, and it is set by instance ID, not by pointer.
void AddShape(const char* shape, const Vector3f& position, const Vector3f& scale, Orvex::Material* material)
{
    Mesh* mesh = NewShape(shape);
    Orvex::GameObject* gameObject = NewGameObject(shape);
    gameObject->QueryTransform()->SetPosition(position);
    gameObject->QueryTransform()->SetLocalScale(scale);
    AddComponent<MeshFilter>(*gameObject)->SetMesh(mesh);
    MeshRenderer* renderer = AddComponent<MeshRenderer>(*gameObject);
    renderer->SetMeshReference(mesh);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
}

// A file that cannot be opened yields an empty string, not an error, so a wrong path does not show
// up here.
std::string ReadSource(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns false as soon as a shader is missing or unsupported, which is before s_Camera is set;
// main then stops without running a benchmark.
bool BuildScene()
{
    CreateAsyncReadManager();
    CreatePersistentManager();
    // The temporary textures come back from the pool every frame, as in the player.
    CreateTempBufferPool();
    InitializeBuiltinResources();
    // The error shader is loaded under the instance ID that the resource manager gives for its
    // name, unlike the two shaders below, which are loaded without a chosen ID.
    const SInt32 errorID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-ErrorShader.shader");
    if (LoadPackedShaderSource(ReadProjectShaderSource("Internal-ErrorShader.shader"), errorID) == nullptr)
        return false;
    Shader* deferred = LoadPackedShaderSource(ReadProjectShaderSource("Internal-DeferredShading.shader"));
    Shader* surface =
        LoadPackedShaderSource(ReadSource(ORVEX_SOURCE_DIR "/Runtime/Lighting/Testing/DeferredDiffuse.shader"));
    if (deferred == nullptr || surface == nullptr || !deferred->IsSupported() || !surface->IsSupported())
        return false;
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(ClassID(GraphicsSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    // The deferred shader is entered in the settings before they go into the manager table, so
    // whoever reads them from there finds it already set.
    settings->GetBuiltinShaderSettingForWriting(GraphicsSettings::kDeferred)
        .m_Shader.SetInstanceID(deferred->GetInstanceID());
    SetManagerInTable(GraphicsSettings::kManagerTableSlot, settings);
    for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
        SetLightVolumeMesh(name, NewShape(name)->GetInstanceID());

    Orvex::Material* material = Orvex::Material::NewForShader(surface, 0);
    material->SetColor(FastPropertyName::AssignID("_Color"), ColorRGBA(0.8F, 0.8F, 0.8F, 1));
    AddShape("Plane.fbx", Vector3f::zero, Vector3f(1, 1, 1), material);
    // Centres run from x = -3.2 to 3.2 in steps of 1.6, with z alternating between 0 and 1.5. Box
    // 3, for example, stands at (1.6, 0.5, 1.5).
    for (int i = 0; i < 5; ++i)
        AddShape("Cube.fbx", Vector3f(float(i) * 1.6F - 3.2F, 0.5F, float(i % 2) * 1.5F), Vector3f(1, 1, 1), material);

    // Must be the first light added: the run without point lights skips index 0 to keep this one.
    s_Lights.emplace_back(new TestLight(kLightDirectional));
    s_Lights.back()->record->intensity = 0.3F;
    s_Lights.back()->Update();
    s_Lights.back()->Register();
    for (int i = 0; i < kLights; ++i)
    {
        s_Lights.emplace_back(new TestLight(kLightPoint));
        TestLight& light = *s_Lights.back();
        // The lights form an 8 x 8 grid centred on the origin, from -4.2 to 4.2 on both axes.
        // Light 10 has column 2 and row 1, so x = -1.8 and z = -3.0. The row depends on i / 8
        // being an integer division, done before the conversion to float.
        const float x = float(i % 8) * 1.2F - 4.2F;
        const float z = float(i / 8) * 1.2F - 4.2F;
        // Red cycles through 7 steps and blue through 5, so a colour repeats only after 35 lights.
        // Light 10 gets red 0.6 and blue 0.9.
        light.record->color = ColorRGBA(0.3F + 0.1F * float(i % 7), 0.4F, 0.9F - 0.1F * float(i % 5), 1);
        // Asks for per-pixel lighting. The ratio depends on it, because the forward baseline is
        // meant to pay for every light that reaches an object.
        light.record->renderMode = kLightRenderImportant;
        // The range exceeds the grid spacing of 1.2, so neighbouring lights overlap. From a height
        // of 0.6 each one reaches a circle of radius about 1.37 on the plane, the root of 1.5² -
        // 0.6².
        light.record->range = 1.5F;
        light.record->localToWorld.SetTranslate(Vector3f(x, 0.6F, z));
        light.Update();
        light.Register();
    }

    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    target->InitializeDefaults();
    target->SetWidth(kTarget);
    target->SetHeight(kTarget);
    target->PostLoad(kPostLoadCreatedFromCode);
    Orvex::GameObject* cameraObject = NewGameObject("Camera");
    Quaternionf look;
    // From (0, 6, -7) this direction meets the plane at (0, 0, 0.5), close to the middle of the
    // grid and about 9.6 units away, well inside the far distance of 30.
    LookRotationToQuaternion(Normalize(Vector3f(0.0F, -0.8F, 1.0F)), Vector3f(0, 1, 0), look);
    cameraObject->QueryTransform()->SetPositionAndRotation(Vector3f(0.0F, 6.0F, -7.0F), look);
    s_Camera = AddComponent<Camera>(*cameraObject);
    s_Camera->SetTargetTexture(target);
    s_Camera->SetFov(60.0F);
    s_Camera->SetNear(0.3F);
    s_Camera->SetFar(30.0F);
    s_Camera->SetClearFlags(kCameraClearSolidColor);
    return true;
}

// The lights argument only scales the items figure and does not alter the scene; the caller has to
// register or remove lights to match it.
void RenderFrames(benchmark::State& state, int path, int lights)
{
    if (s_Camera == nullptr)
    {
        state.SkipWithError("the scene could not be built");
        return;
    }
    ForwardCameraRenderSteps steps;
    s_Camera->SetRenderingPath(path);
    // The camera may settle on another path than the one requested. Without this check a fallback
    // would be timed and reported under the wrong name.
    if (s_Camera->CalculateRenderingPath() != path)
    {
        state.SkipWithError("the device has no deferred shading");
        return;
    }
    // Done once before the loop, so that updates queued while the scene was built are not charged
    // to the first timed frame.
    Renderer::ProcessPendingSceneUpdates(false);
    for (auto _ : state)
    {
        // Culling starts from fresh results in each iteration and is part of the measured time on
        // both paths.
        CullResults results;
        s_Camera->Cull(results);
        s_Camera->Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        // Blocks until GL has finished the frame. Without it the loop would mostly time the
        // submission of commands, not their execution.
        s_Device->GetGL().gl.glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lights);
    // What one frame asks of the device, counts that do not move with the machine's load.
    s_Device->GetFrameStats().ResetFrame();
    // One extra frame outside the timed loop, culled and drawn as in it, so that the counters
    // cover exactly one frame however many iterations ran.
    CullResults results;
    s_Camera->Cull(results);
    s_Camera->Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    const GfxDeviceFrameCounters& counters = s_Device->GetFrameStats().counters;
    state.counters["draws"] = double(counters.drawCalls);
    state.counters["triangles"] = double(counters.primitives);
}

void BM_DeferredShading64Lights(benchmark::State& state)
{
    RenderFrames(state, kCameraRenderPathDeferredShading, kLights);
}

void BM_DeferredShadingWithoutPointLights(benchmark::State& state)
{
    // Only the registration is removed; the TestLight objects stay in s_Lights.
    for (size_t i = 1; i < s_Lights.size(); ++i)
        GetLightManager().RemoveLight(s_Lights[i]->light);
    RenderFrames(state, kCameraRenderPathDeferredShading, 0);
    // The library may call this function several times while it settles on an iteration count, and
    // the forward benchmark follows in the same process. Both need the point lights back,
    // including when RenderFrames returned early.
    for (size_t i = 1; i < s_Lights.size(); ++i)
        s_Lights[i]->Register();
}

void BM_Forward64Lights(benchmark::State& state)
{
    RenderFrames(state, kCameraRenderPathForward, kLights);
}
} // namespace BenchDeferredLightsDetail

// The explicit names drop the namespace that the macro would otherwise include, and they have to
// equal the strings in main's ratio list.
BENCHMARK(BenchDeferredLightsDetail::BM_DeferredShading64Lights)
    ->Name("BM_DeferredShading64Lights")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BenchDeferredLightsDetail::BM_DeferredShadingWithoutPointLights)
    ->Name("BM_DeferredShadingWithoutPointLights")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BenchDeferredLightsDetail::BM_Forward64Lights)->Name("BM_Forward64Lights")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    std::string whyNot;
    // Held until main returns, because the device and all GL work below need the context to exist.
    std::unique_ptr<GLESTestContext> context = GLESTestContext::Create(whyNot);
    if (context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        return 1;
    }
    SetSelectedRenderingAPI(3);
    BenchDeferredLightsDetail::s_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    if (BenchDeferredLightsDetail::s_Device == nullptr)
    {
        std::fprintf(stderr, "The OpenGL ES device did not start\n");
        return 1;
    }
    SetGfxDevice(BenchDeferredLightsDetail::s_Device);
    FramebufferCacheGLES& cache = BenchDeferredLightsDetail::s_Device->GetFramebufferCache();
    BenchDeferredLightsDetail::s_Device->SetBackBufferColorDepthSurface(&cache.DefaultColor(), &cache.DefaultDepth());
    if (!BenchDeferredLightsDetail::BuildScene())
    {
        std::fprintf(stderr, "The scene could not be built\n");
        return 1;
    }
    // Each row names a benchmark, its baseline and a ratio. With forward at 10 ms, the first row's
    // 0.5 allows the deferred frame up to 5 ms.
    const int result = RunBenchmarksWithRatios(argc, argv,
                                               {{"BM_DeferredShading64Lights", "BM_Forward64Lights", 0.5},
                                                {"BM_DeferredShadingWithoutPointLights", "BM_Forward64Lights", 0.0}});
    // The process ends here: the scene's objects and GL resources go with the context.
    RenderTexture::BindTarget(nullptr);
    return result;
}
