// A screen of map tiles on the OpenGL ES device (Mesa, headless): 1,000 textured quads, each a
// game object with a MeshFilter and a MeshRenderer, sharing 4 materials of the project's tile
// shader (one PNG tile texture each), seen by one camera into a 256 x 256 render texture. The
// engine frame culls and draws through the camera (scene registration, render nodes, pass
// application, batching of each material's quads). The baseline is a minimal raw OpenGL ES
// program drawing the same quads with the same state changes: one program, per material its
// texture and colour, per quad its matrix and one indexed draw, into a target like the camera's
// (colour and depth) with textures sampled like the engine's (a mip chain). Both wait for GL every
// frame, and the engine's frames end as the player's do (see EndFrame). The same engine scene is drawn once more by the
// Metal device over Vulkan (lavapipe, headless), beside the engine on OpenGL ES: a second set of the scene's objects
// made while the Metal device is current, on a layer of its own that only its camera sees. Each Metal frame ends as
// the shell ends one (the device's frame, its present, the frame's command buffer taken and committed) and is waited
// for, as glFinish waits for the OpenGL ES frame. A read of a pixel would wait too, but it is a copy more: the driver
// finishes drawing before it copies, and wakes once more to hand back the copy.

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"
#include "Runtime/GfxDeviceMetal/Testing/MetalTestShell.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/PackedShaders.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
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
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace BenchTileQuadsDetail
{
const int kQuads = 1000;
const int kColumns = 40;
const int kRows = 25;
const int kMaterials = 4;
const int kTile = 64;
const int kTarget = 256;
const float kQuadWidth = 1.0F / kColumns;
const float kQuadHeight = 1.0F / kRows;

GfxDeviceGLES* s_Device = nullptr;

// A tile of its own colour per material, bottom row first.
std::vector<UInt8> TilePixels(int material)
{
    std::vector<UInt8> pixels(size_t(kTile) * kTile * 4);
    for (int y = 0; y < kTile; ++y)
    {
        for (int x = 0; x < kTile; ++x)
        {
            UInt8* pixel = &pixels[(size_t(y) * kTile + size_t(x)) * 4];
            pixel[0] = UInt8(x * 4);
            pixel[1] = UInt8(y * 4);
            pixel[2] = UInt8(material * 60);
            pixel[3] = 255;
        }
    }
    return pixels;
}

std::vector<UInt8> TilePng(int material)
{
    const std::vector<UInt8> pixels = TilePixels(material);
    dynamic_array<UInt8> png(kMemTempAlloc);
    EncodeImageToPNG(RasterView(kTile, kTile, kTile * 4, kTexFormatRGBA32, const_cast<UInt8*>(pixels.data())), png);
    return std::vector<UInt8>(png.begin(), png.end());
}

Vector3f QuadPosition(int quad)
{
    return Vector3f(float(quad % kColumns) * kQuadWidth, float(quad / kColumns) * kQuadHeight, 0.0F);
}

// --- The engine's scene ------------------------------------------------------------------------

struct EngineScene
{
    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    ForwardCameraRenderSteps steps;
};
EngineScene* s_Scene = nullptr;

// The Metal device's copy of the scene and what it draws with: its device, its capabilities and the
// OpenGL ES device's (each benchmark makes its own device current with its own capabilities).
const UInt32 kMetalLayer = 8;
EngineScene* s_MetalScene = nullptr;
GfxDevice* s_MetalDevice = nullptr;
GraphicsCaps s_GLESCaps;
GraphicsCaps s_MetalCaps;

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

template<typename T>
T* AddComponent(Orvex::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->InitializeDefaults();
    gameObject.AddComponentInternal(*component);
    return component;
}

// The scene's objects on the current device; the camera sees the layer only.
EngineScene* BuildSceneObjects(UInt32 layer);

bool BuildEngineScene()
{
    // The built-in error shader, under its reserved instance ID, as the player has it.
    CreateAsyncReadManager();
    CreatePersistentManager();
    InitializeBuiltinResources();
    const SInt32 errorID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-ErrorShader.shader");
    if (LoadPackedShaderSource(ReadProjectShaderSource("Internal-ErrorShader.shader"), errorID) == nullptr)
        return false;
    s_Scene = BuildSceneObjects(0);
    return s_Scene != nullptr;
}

EngineScene* BuildSceneObjects(UInt32 layer)
{
    Shader* shader = LoadPackedShaderSource(ReadProjectShaderSource("Map-Tile.shader"));
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;

    Orvex::Material* materials[kMaterials];
    for (int m = 0; m < kMaterials; ++m)
    {
        Texture2D* texture = Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject);
        const std::vector<UInt8> png = TilePng(m);
        if (!texture->LoadImage(png.data(), png.size(), 0, false))
            return nullptr;
        materials[m] = Orvex::Material::NewForShader(shader, 0);
        materials[m]->SetTexture(FastPropertyName::AssignID("_MainTex"), texture);
    }
    Mesh* quad = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[4] = {{0, 0, 0}, {kQuadWidth, 0, 0}, {kQuadWidth, kQuadHeight, 0}, {0, kQuadHeight, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    quad->SetVertices(positions, 4);
    quad->SetUVs(0, uvs, 4);
    quad->SetTriangles(indices, 6, 0);
    for (int q = 0; q < kQuads; ++q)
    {
        Orvex::GameObject* tile = NewGameObject("Tile");
        tile->SetLayer(layer);
        tile->QueryTransform()->SetPosition(QuadPosition(q));
        AddComponent<MeshFilter>(*tile)->SetMesh(quad);
        MeshRenderer* renderer = AddComponent<MeshRenderer>(*tile);
        renderer->SetMeshReference(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(materials[q % kMaterials]->GetInstanceID(), 0);
    }

    EngineScene* scene = new EngineScene();
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    target->InitializeDefaults();
    target->SetWidth(kTarget);
    target->SetHeight(kTarget);
    target->PostLoad(kPostLoadCreatedFromCode);
    Orvex::GameObject* cameraObject = NewGameObject("Camera");
    cameraObject->QueryTransform()->SetPosition(Vector3f(0.5F, 0.5F, -5.0F));
    Camera* camera = AddComponent<Camera>(*cameraObject);
    camera->SetTargetTexture(target);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(0.5F);
    camera->SetNear(0.1F);
    camera->SetFar(20.0F);
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetCullingMask(1U << layer);
    scene->camera = camera;
    scene->target = target;
    return scene;
}

// The OpenGL ES device current with its capabilities.
void UseGLESDevice()
{
    GetGraphicsCaps() = s_GLESCaps;
    SetGfxDevice(s_Device);
}

// The Metal device over Vulkan, current with its capabilities, and its copy of the scene; false
// (the OpenGL ES device current again) without a Vulkan device.
bool BuildMetalScene(MetalTestShell& shell)
{
    s_GLESCaps = GetGraphicsCaps();
    if (MTLCreateSystemDefaultDevice() == nullptr)
        return false;
    (void)shell;
    GetGraphicsCaps() = GraphicsCaps();
    s_MetalDevice = CreateGfxDeviceMetal();
    if (s_MetalDevice == nullptr)
    {
        UseGLESDevice();
        return false;
    }
    SetGfxDevice(s_MetalDevice);
    s_MetalCaps = GetGraphicsCaps();
    s_MetalScene = BuildSceneObjects(kMetalLayer);
    UseGLESDevice();
    return s_MetalScene != nullptr;
}

// The end of a frame as the player ends one after its cameras rendered into their targets: the
// device's frame (on OpenGL ES its pool of buffers takes back the frame's), and the dynamic vertex
// buffer's next frame (its buffers are used again, the chunk records of the frame before last go).
// Without it every frame would take new buffers.
void EndFrame(GfxDevice& device)
{
    if (!device.IsInsideFrame())
        device.BeginFrame();
    device.EndFrame();
    device.DynamicVBOFrameUpdate(int(DynamicVBO::AdvanceFrame()));
}

// One frame of the scene on the device, read back (bottom row first).
std::vector<UInt8> FramePicture(EngineScene& scene, GfxDevice& device)
{
    CullResults results;
    scene.camera->Cull(results);
    scene.camera->Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(kTarget) * kTarget * 4);
    device.CaptureScreenshot(0, 0, kTarget, kTarget, pixels.data());
    RenderTexture::BindTarget(nullptr);
    EndFrame(device);
    return pixels;
}

// Both devices' frames, compared: the share of pixels whose channels differ by more than 3, and the
// number of colours of the OpenGL ES frame (the tiles' gradients give thousands, a blank frame one).
double MetalFrameDifference(size_t& colours)
{
    UseGLESDevice();
    const std::vector<UInt8> gles = FramePicture(*s_Scene, *s_Device);
    GetGraphicsCaps() = s_MetalCaps;
    SetGfxDevice(s_MetalDevice);
    const std::vector<UInt8> metal = FramePicture(*s_MetalScene, *s_MetalDevice);
    UseGLESDevice();
    std::set<UInt32> distinct;
    for (size_t i = 0; i + 3 < gles.size(); i += 4)
        distinct.insert(UInt32(gles[i]) | UInt32(gles[i + 1]) << 8 | UInt32(gles[i + 2]) << 16);
    colours = distinct.size();
    size_t differing = 0;
    for (size_t i = 0; i + 3 < gles.size(); i += 4)
    {
        for (size_t c = 0; c < 4; ++c)
        {
            if (std::abs(int(gles[i + c]) - int(metal[i + c])) > 3)
            {
                ++differing;
                break;
            }
        }
    }
    return double(differing) / double(gles.size() / 4);
}

void BM_MetalTileQuads(benchmark::State& state)
{
    if (s_MetalScene == nullptr)
    {
        state.SkipWithError("no Vulkan device for the Metal device");
        return;
    }
    GetGraphicsCaps() = s_MetalCaps;
    SetGfxDevice(s_MetalDevice);
    for (auto _ : state)
    {
        CullResults results;
        s_MetalScene->camera->Cull(results);
        s_MetalScene->camera->Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        EndFrame(*s_MetalDevice);
        s_MetalDevice->PresentToScreen();
        if (std::shared_ptr<MTLCommandBuffer> frame = MetalEndFrame())
            frame->commitAndWaitUntilCompleted();
    }
    RenderTexture::BindTarget(nullptr);
    UseGLESDevice();
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}

void BM_EngineTileQuads(benchmark::State& state)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("the engine scene could not be built");
        return;
    }
    UseGLESDevice();
    for (auto _ : state)
    {
        CullResults results;
        s_Scene->camera->Cull(results);
        s_Scene->camera->Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        s_Device->GetGL().gl.glFinish();
        EndFrame(*s_Device);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}

// --- The raw program -----------------------------------------------------------------------------

const char* const kRawVertex = "#version 300 es\n"
                               "in highp vec4 position;\n"
                               "in highp vec2 texcoord;\n"
                               "uniform highp mat4 mvp;\n"
                               "out highp vec2 uv;\n"
                               "void main() { gl_Position = mvp * position; uv = texcoord; }\n";
const char* const kRawFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform lowp sampler2D tile;\n"
    "uniform lowp vec4 color;\n"
    "in highp vec2 uv;\n"
    "out lowp vec4 fragColor;\n"
    "void main() { lowp vec4 t = texture(tile, uv); fragColor = vec4(t.rgb, t.a * color.a); }\n";

struct RawScene
{
    GLuint program = 0, vao = 0, vertices = 0, indices = 0, framebuffer = 0, target = 0, depth = 0;
    GLuint textures[kMaterials] = {};
    GLint mvp = -1, color = -1, tile = -1;
    Matrix4x4f viewProjection;
};
RawScene s_Raw;

GLuint Compile(GLWrapperGLES& gl, GLenum stage, const char* source)
{
    const GLuint shader = gl.gl.glCreateShader(stage);
    gl.gl.glShaderSource(shader, 1, &source, nullptr);
    gl.gl.glCompileShader(shader);
    return shader;
}

bool BuildRawScene()
{
    GLWrapperGLES& gl = s_Device->GetGL();
    s_Raw.program = gl.gl.glCreateProgram();
    gl.gl.glAttachShader(s_Raw.program, Compile(gl, GL_VERTEX_SHADER, kRawVertex));
    gl.gl.glAttachShader(s_Raw.program, Compile(gl, GL_FRAGMENT_SHADER, kRawFragment));
    gl.gl.glBindAttribLocation(s_Raw.program, 0, "position");
    gl.gl.glBindAttribLocation(s_Raw.program, 1, "texcoord");
    gl.gl.glLinkProgram(s_Raw.program);
    GLint linked = 0;
    gl.gl.glGetProgramiv(s_Raw.program, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;
    s_Raw.mvp = gl.gl.glGetUniformLocation(s_Raw.program, "mvp");
    s_Raw.color = gl.gl.glGetUniformLocation(s_Raw.program, "color");
    s_Raw.tile = gl.gl.glGetUniformLocation(s_Raw.program, "tile");

    const float vertices[] = {0,          0,           0, 0, 0, kQuadWidth, 0,           0, 1, 0,
                              kQuadWidth, kQuadHeight, 0, 1, 1, 0,          kQuadHeight, 0, 0, 1};
    const UInt16 indices[] = {0, 1, 2, 0, 2, 3};
    gl.gl.glGenVertexArrays(1, &s_Raw.vao);
    gl.gl.glBindVertexArray(s_Raw.vao);
    gl.gl.glGenBuffers(1, &s_Raw.vertices);
    gl.gl.glBindBuffer(GL_ARRAY_BUFFER, s_Raw.vertices);
    gl.gl.glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    gl.gl.glGenBuffers(1, &s_Raw.indices);
    gl.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_Raw.indices);
    gl.gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    gl.gl.glEnableVertexAttribArray(0);
    gl.gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.gl.glEnableVertexAttribArray(1);
    gl.gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    gl.gl.glBindVertexArray(0);

    gl.gl.glGenTextures(kMaterials, s_Raw.textures);
    for (int m = 0; m < kMaterials; ++m)
    {
        const std::vector<UInt8> pixels = TilePixels(m);
        gl.gl.glBindTexture(GL_TEXTURE_2D, s_Raw.textures[m]);
        gl.gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTile, kTile, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Sampled as the engine samples its tile textures: bilinear between the levels of a mip chain.
        gl.gl.glGenerateMipmap(GL_TEXTURE_2D);
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    gl.gl.glGenTextures(1, &s_Raw.target);
    gl.gl.glBindTexture(GL_TEXTURE_2D, s_Raw.target);
    gl.gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTarget, kTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.gl.glBindTexture(GL_TEXTURE_2D, 0);
    // A colour texture and a 24-bit depth buffer, as the camera's render texture has.
    gl.gl.glGenRenderbuffers(1, &s_Raw.depth);
    gl.gl.glBindRenderbuffer(GL_RENDERBUFFER, s_Raw.depth);
    gl.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kTarget, kTarget);
    gl.gl.glGenFramebuffers(1, &s_Raw.framebuffer);
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, s_Raw.framebuffer);
    gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_Raw.target, 0);
    gl.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s_Raw.depth);
    const bool complete = gl.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The unit square onto clip space.
    const float projection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    s_Raw.viewProjection = Matrix4x4f(projection);
    return complete;
}

void BM_RawTileQuads(benchmark::State& state)
{
    GLWrapperGLES& gl = s_Device->GetGL();
    // The engine's device keeps its own idea of the bound state: the raw frames run after it is
    // told to forget it, and tell it again afterwards.
    s_Device->InvalidateState();
    for (auto _ : state)
    {
        gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, s_Raw.framebuffer);
        gl.gl.glViewport(0, 0, kTarget, kTarget);
        gl.gl.glClearColor(0, 0, 0, 1);
        gl.gl.glDepthMask(GL_TRUE);
        gl.gl.glClearDepthf(1.0F);
        gl.gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The tile shader tests depth without writing it.
        gl.gl.glEnable(GL_DEPTH_TEST);
        gl.gl.glDepthFunc(GL_LEQUAL);
        gl.gl.glDepthMask(GL_FALSE);
        gl.gl.glDisable(GL_CULL_FACE);
        gl.gl.glEnable(GL_BLEND);
        gl.gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.gl.glUseProgram(s_Raw.program);
        gl.gl.glBindVertexArray(s_Raw.vao);
        gl.gl.glActiveTexture(GL_TEXTURE0);
        gl.gl.glUniform1i(s_Raw.tile, 0);
        for (int m = 0; m < kMaterials; ++m)
        {
            gl.gl.glBindTexture(GL_TEXTURE_2D, s_Raw.textures[m]);
            const float white[4] = {1, 1, 1, 1};
            gl.gl.glUniform4fv(s_Raw.color, 1, white);
            for (int q = m; q < kQuads; q += kMaterials)
            {
                Matrix4x4f world;
                world.SetTranslate(QuadPosition(q));
                Matrix4x4f mvp;
                MultiplyMatrices4x4(s_Raw.viewProjection, world, mvp);
                gl.gl.glUniformMatrix4fv(s_Raw.mvp, 1, GL_FALSE, mvp.GetPtr());
                gl.gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        gl.gl.glFinish();
    }
    gl.gl.glBindVertexArray(0);
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s_Device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
}
} // namespace BenchTileQuadsDetail

BENCHMARK(BenchTileQuadsDetail::BM_EngineTileQuads)->Name("BM_EngineTileQuads")->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTileQuadsDetail::BM_RawTileQuads)->Name("BM_RawTileQuads")->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchTileQuadsDetail::BM_MetalTileQuads)->Name("BM_MetalTileQuads")->Unit(benchmark::kMicrosecond);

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
    BenchTileQuadsDetail::s_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    if (BenchTileQuadsDetail::s_Device == nullptr)
    {
        std::fprintf(stderr, "The OpenGL ES device did not start\n");
        return 1;
    }
    SetGfxDevice(BenchTileQuadsDetail::s_Device);
    FramebufferCacheGLES& cache = BenchTileQuadsDetail::s_Device->GetFramebufferCache();
    BenchTileQuadsDetail::s_Device->SetBackBufferColorDepthSurface(&cache.DefaultColor(), &cache.DefaultDepth());
    if (!BenchTileQuadsDetail::BuildEngineScene() || !BenchTileQuadsDetail::BuildRawScene())
    {
        std::fprintf(stderr, "The scenes could not be built\n");
        return 1;
    }
    // The shell's services hand the Metal device the system's Vulkan device.
    MetalTestShell shell;
    if (!BenchTileQuadsDetail::BuildMetalScene(shell))
        std::fprintf(stderr, "No Metal device over Vulkan: BM_MetalTileQuads is skipped\n");
    else
    {
        size_t colours = 0;
        const double differing = BenchTileQuadsDetail::MetalFrameDifference(colours);
        std::printf("The Metal device's frame differs from OpenGL ES's (%zu colours) in %.2f%% of its pixels\n",
                    colours, differing * 100.0);
    }
    // The Metal device's frame against the same frame of the engine on OpenGL ES.
    const int result = RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_EngineTileQuads", "BM_RawTileQuads", 1.15}, {"BM_MetalTileQuads", "BM_EngineTileQuads", 1.1}});
    // The process ends here: the scene's objects and GL resources go with the context.
    RenderTexture::BindTarget(nullptr);
    return result;
}
