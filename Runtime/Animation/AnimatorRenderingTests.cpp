// An animator moving a visible mesh: a clip played through the animator's playable graph moves the
// game object of a mesh renderer, drawn by a camera on the OpenGL ES device (Mesa, headless) and
// read back; the picture of the frame is compared with its golden picture beside the tests
// (`./dev golden` renews it). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Testing/AnimatorTestClips.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace AnimatorRenderingTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

const int kSize = 32;

// One colour, no lighting.
const char* const kUnlitShader = R"(Shader "Test/AnimatedUnlit" {
Properties { _Color ("Colour", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "Queue" = "Geometry" }
    Pass {
        Cull Off
        Program "vp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" } }
        Program "fp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" } }
    }
}
Fallback Off
})";

double s_Clock = 0.0;
double ReadClock()
{
    return s_Clock;
}

class AnimatorRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        s_Clock = 0.0;
        TimeManager::SetRealtimeClock(&ReadClock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->InitializeDefaults();
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Time->ResetTime(true);
    }

    void TearDown() override
    {
        StopAnimator();
        if (m_Node != nullptr)
        {
            ReleaseResourcesRecursive(m_Node);
            m_Node->DestroyTree(m_Heap);
        }
        if (m_Time != nullptr)
        {
            SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
            DestroySingleObject(m_Time);
            TimeManager::SetRealtimeClock(nullptr);
        }
        if (m_Device != nullptr)
            RenderTexture::BindTarget(nullptr);
        MaterialDeviceTest::TearDown();
    }

    // The animator lets its graph go (before its game object goes).
    void StopAnimator()
    {
        if (Animator* animator = CastObjectTo<Animator>(Object::IDToPointer(m_AnimatorID)))
        {
            animator->Stop();
            GetDirectorManager()->RunStage(3);
            animator->SetControllerPlayable(nullptr);
        }
        m_AnimatorID = 0;
    }

    Orvex::Material* NewUnlit(const ColorRGBA& color)
    {
        Shader* shader = LoadShader(kUnlitShader);
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), color);
        return material;
    }

    Animator& AddAnimator(Orvex::GameObject& gameObject)
    {
        m_Animator =
            static_cast<Animator*>(Object::Produce(ClassID(Animator), 0, kMemBaseObject, kCreateObjectDefault));
        m_Animator->InitializeDefaults();
        gameObject.AddComponentInternal(*m_Animator);
        m_Animator->PostLoad(kPostLoadCreatedFromCode);
        m_AnimatorID = m_Animator->GetInstanceID();
        return *m_Animator;
    }

    // Plays the clip on the animator through its playable graph.
    void PlayClip(AnimationClip* clip)
    {
        m_Node = CreateAnimationPlayable<AnimationClipPlayable>(m_Heap, clip);
        m_Node->SetPlayState(Playable::kPlaying);
        m_Animator->Play(m_Node, nullptr);
    }

    // One frame of the given delta: the graph clock, then the animator's two passes.
    void Frame(double delta)
    {
        m_Animator->GetGraph()->AdvanceTime(delta);
        GetDirectorManager()->RunStage(3);
        GetDirectorManager()->RunStage(4);
    }

    std::vector<UInt8> Render(Camera& camera)
    {
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    static const UInt8* Pixel(const std::vector<UInt8>& pixels, float x, float y)
    {
        return &pixels[(size_t(y * kSize) * kSize + size_t(x * kSize)) * 4];
    }

    kinovar::memory::KinovarAllocator m_Heap{kMemAnimation};
    TimeManager* m_Time = nullptr;
    Animator* m_Animator = nullptr;
    SInt32 m_AnimatorID = 0;
    AnimationClipPlayable* m_Node = nullptr;
};
} // namespace AnimatorRenderingTests
using AnimatorRenderingTests::AnimatorRendering;

// A red square of 0.2 carried by its clip from (0.2, 0.2) to (0.8, 0.8) over a second: after 60
// frames of 1/120 s it stands at the middle of the picture, and the picture matches its golden one.
TEST_F(AnimatorRendering, AClipPlayedByTheAnimatorMovesTheMeshAndFrameSixtyMatchesItsGoldenPicture)
{
    using namespace AnimatorRenderingTests;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    Mesh* square = renderers.NewMesh("Square");
    SetQuad(*square, -0.1F, -0.1F, 0.2F, 0.2F);
    MeshRenderer& renderer = renderers.Add("Runner", square, {NewUnlit(ColorRGBA(1, 0, 0, 1))->GetInstanceID()});
    Orvex::GameObject& runner = renderer.GetGameObject();
    runner.QueryTransform()->SetPosition(Vector3f(0.2F, 0.2F, 0.0F));
    AnimationClip* clip =
        Track(AnimatorTestClips::NewMovingClip("", Vector3f(0.2F, 0.2F, 0.0F), Vector3f(0.8F, 0.8F, 0.0F), {}));
    AddAnimator(runner);
    PlayClip(clip);
    TestCameras cameras;
    Camera& camera =
        AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kSize, kSize)), ColorRGBA(0.2F, 0.2F, 0.2F, 1));

    std::vector<UInt8> pixels = Render(camera);
    EXPECT_EQ(255, Pixel(pixels, 0.2F, 0.2F)[0]) << "the square starts at its clip's start";

    for (int frame = 1; frame <= 60; ++frame)
        Frame(1.0 / 120.0);
    ASSERT_TRUE(m_Animator->IsInitializedAndBound());
    const Vector3f position = runner.QueryTransform()->GetPosition();
    EXPECT_NEAR(0.5F, position.x, 1e-4F);
    EXPECT_NEAR(0.5F, position.y, 1e-4F);

    pixels = Render(camera);
    EXPECT_EQ(255, Pixel(pixels, 0.5F, 0.5F)[0]) << "the square is drawn where the clip took it";
    EXPECT_EQ(51, Pixel(pixels, 0.2F, 0.2F)[0]) << "and no longer where it started";
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data()), png));
    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/animated-square.png";
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Animation/Golden/animated-square.png",
                                   {2, 0.0, GetGraphicsCaps().rendererString}));
    StopAnimator();
}
