// Overlay canvases drawn on the OpenGL ES device (Mesa, headless) through the canvas stages of the
// player loop with the project's UI shader, into a render texture that is read back. Skipped,
// saying why, where no EGL display can be opened.
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Testing/CanvasTestScene.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace CanvasOnDeviceTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

constexpr int kSize = 64;

class SmallScreen : public ScreenManager
{
public:
    int GetWidth() const override { return kSize; }
    int GetHeight() const override { return kSize; }
};

class CanvasOnDevice : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        SetScreenManagerFactory([]() -> ScreenManager* { return ORVEX_NEW(SmallScreen, kMemManager)(); });
        InitializeScreenManager();
        InitializeBuiltinTextures();
        m_Target = Track(static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Target->InitializeDefaults();
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(kDepthFormat24);
        m_Target->PostLoad(kPostLoadCreatedFromCode);
        ASSERT_TRUE(RenderTexture::BindTarget(m_Target));
        Device().Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        Shader* shader = LoadProjectShader("UI-Default.shader");
        ASSERT_TRUE(shader->IsSupported());
        m_Material = Track(Orvex::Material::NewForShader(shader, 0));
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            CleanupBuiltinTextures();
            ReleaseScreenManager();
            SetScreenManagerFactory(nullptr);
        }
        MaterialDeviceTest::TearDown();
    }

    // A root overlay canvas (its centre at the screen's centre) for the display.
    UI::Canvas* AddOverlay(CanvasTestScene& scene, const char* name, SInt8 display = 0)
    {
        Orvex::GameObject* root = scene.Add(name, nullptr);
        UI::Canvas* canvas = scene.AddComponent<UI::Canvas>(*root);
        canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        canvas->SetTargetDisplay(display);
        return canvas;
    }

    // A white-textured quad of the size at the position (canvas units from the canvas's centre).
    UI::CanvasRenderer* AddQuad(CanvasTestScene& scene, UI::Canvas& canvas, const Vector2f& position, float size,
                                const ColorRGBA& color)
    {
        Orvex::GameObject* child = scene.Add("Quad", &canvas.GetGameObject());
        child->QueryTransform()->SetLocalPosition(Vector3f(position.x, position.y, 0.0F));
        UI::CanvasRenderer* renderer = scene.AddComponent<UI::CanvasRenderer>(*child);
        renderer->SetMesh(scene.Quads(1, size));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        renderer->SetTexture(GetWhiteTexture());
        renderer->SetColor(color);
        return renderer;
    }

    // The frame's canvas stages as the player loop runs them, the overlays of display 0 last.
    static void RunCanvasStages()
    {
        const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
        callbacks.canvasUpdateAll();
        callbacks.canvasRenderForCamera(0);
        callbacks.canvasWillRender();
        callbacks.canvasBeforeJobSync();
        callbacks.canvasAfterJobSync();
        callbacks.canvasRenderOverlays(0);
    }

    std::vector<UInt8> ReadTarget()
    {
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    // Black, with the squares (screen pixels, bottom row first) in their colours.
    struct Square
    {
        int x, y, size;
        UInt8 r, g, b;
    };
    static std::vector<UInt8> Expected(const std::vector<Square>& squares)
    {
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4, 0);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        for (const Square& square : squares)
            for (int y = square.y; y < square.y + square.size; ++y)
                for (int x = square.x; x < square.x + square.size; ++x)
                {
                    UInt8* pixel = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
                    pixel[0] = square.r;
                    pixel[1] = square.g;
                    pixel[2] = square.b;
                }
        return pixels;
    }

    // A variant of the UI material with the stencil state of a mask level (reference, operation,
    // comparison, read and write masks, colour mask).
    Orvex::Material* StencilVariant(float reference, float operation, float comparison, float readMask, float writeMask,
                                    float colorMask)
    {
        Orvex::Material* variant = Track(Orvex::Material::CreateCopy(*m_Material, 61));
        const char* names[6] = {"_Stencil",         "_StencilOp",        "_StencilComp",
                                "_StencilReadMask", "_StencilWriteMask", "_ColorMask"};
        const float values[6] = {reference, operation, comparison, readMask, writeMask, colorMask};
        for (int i = 0; i < 6; ++i)
            variant->SetFloat(FastPropertyName(names[i]).GetID(), values[i]);
        return variant;
    }

    // The target as a PNG file (top row first) in the folder.
    std::string SaveTarget(const TestTemporaryFolder& folder, const char* name)
    {
        const std::vector<UInt8> bottomUp = ReadTarget();
        std::vector<UInt8> topDown(bottomUp.size());
        for (int row = 0; row < kSize; ++row)
            std::copy_n(&bottomUp[size_t(kSize - 1 - row) * kSize * 4], kSize * 4, &topDown[size_t(row) * kSize * 4]);
        dynamic_array<UInt8> png(kMemTempAlloc);
        EXPECT_TRUE(EncodeImageToPNG(RasterView(kSize, kSize, kSize * 4, kTexFormatRGBA32, topDown.data()), png));
        const std::string path = folder.Path() + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, file);
        if (file != nullptr)
        {
            std::fwrite(png.data(), 1, png.size(), file);
            std::fclose(file);
        }
        return path;
    }

    RenderTexture* m_Target = nullptr;
    Orvex::Material* m_Material = nullptr;
};
} // namespace CanvasOnDeviceTests
using CanvasOnDeviceTests::CanvasOnDevice;

// One overlay quad of the UI shader on display 0 reads back in its colour where the canvas puts
// it; the canvas of display 1 is not drawn. A second frame without changes builds nothing, and a
// changed colour is drawn without a build.
TEST_F(CanvasOnDevice, AnOverlayQuadReadsBackAndAnUnchangedFrameBuildsNothing)
{
    using namespace CanvasOnDeviceTests;
    CanvasTestScene scene;
    UI::Canvas* canvas = AddOverlay(scene, "Overlay");
    UI::CanvasRenderer* quad = AddQuad(scene, *canvas, Vector2f(-20.0F, 4.0F), 10.0F, ColorRGBA(1, 0, 0, 1));
    UI::Canvas* other = AddOverlay(scene, "OtherDisplay", 1);
    AddQuad(scene, *other, Vector2f(8.0F, -24.0F), 12.0F, ColorRGBA(0, 1, 0, 1));
    canvas->GetGameObject().Activate();
    other->GetGameObject().Activate();

    RunCanvasStages();
    // The canvas's centre is the screen's (32, 32).
    EXPECT_TRUE(ImagesMatch(ReadTarget(), Expected({{12, 36, 10, 255, 0, 0}}), kSize, kSize, ImageTolerance{2, 0.0},
                            "canvas-overlay-quad"));

    const UInt32 geometryJob = canvas->GetBatchState().geometryJob;
    ASSERT_NE(0u, geometryJob);
    RunCanvasStages();
    EXPECT_EQ(geometryJob, canvas->GetBatchState().geometryJob);
    EXPECT_FALSE(canvas->GetCanvasData().HasFlags(CanvasData::kRebatchNeeded));

    // A new colour alone reaches the buffer without a build.
    const UInt32 builds = canvas->GetBatchState().buildCount;
    quad->SetColor(ColorRGBA(0, 0, 1, 1));
    Device().Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    RunCanvasStages();
    EXPECT_EQ(builds, canvas->GetBatchState().buildCount);
    EXPECT_TRUE(ImagesMatch(ReadTarget(), Expected({{12, 36, 10, 0, 0, 255}}), kSize, kSize, ImageTolerance{2, 0.0},
                            "canvas-overlay-recoloured"));
    RenderTexture::BindTarget(nullptr);
}

// An image under a stencil mask and a rect mask: the mask's grey square writes the stencil, the red
// image below it draws only where the mask marked and inside the rect mask's clip rectangle, the
// mask's pop material clears the marks after its children, so a later stencil-testing quad that
// overlaps the mask is not drawn at all.
TEST_F(CanvasOnDevice, AMaskedImageUnderARectMaskMatchesItsGoldenPicture)
{
    using namespace CanvasOnDeviceTests;
    // Stencil operations keep 0, zero 1, replace 2; comparisons equal 3, always 8.
    Orvex::Material* writer = StencilVariant(1, 2, 8, 255, 255, 15);
    Orvex::Material* unmask = StencilVariant(1, 1, 8, 255, 255, 0);
    Orvex::Material* tester = StencilVariant(1, 0, 3, 1, 0, 15);

    CanvasTestScene scene;
    UI::Canvas* canvas = AddOverlay(scene, "Overlay");
    // The mask: screen pixels 12 to 52 in both directions.
    UI::CanvasRenderer* mask = AddQuad(scene, *canvas, Vector2f(-20.0F, -20.0F), 40.0F, ColorRGBA(0.5F, 0.5F, 0.5F, 1));
    mask->SetMaterial(writer, 0);
    mask->SetHasPopInstruction(true);
    mask->SetPopMaterialCount(1);
    mask->SetPopMaterial(unmask, 0);
    // The image: 22 to 62, cut by the rect mask to x 28..52, y 16..44 (canvas-space clip rectangle).
    Orvex::GameObject* imageObject = scene.Add("Image", &mask->GetGameObject());
    imageObject->QueryTransform()->SetLocalPosition(Vector3f(10.0F, 10.0F, 0.0F));
    UI::CanvasRenderer* image = scene.AddComponent<UI::CanvasRenderer>(*imageObject);
    image->SetMesh(scene.Quads(1, 40.0F));
    image->SetMaterialCount(1);
    image->SetMaterial(tester, 0);
    image->SetTexture(GetWhiteTexture());
    image->SetColor(ColorRGBA(1, 0, 0, 1));
    image->EnableRectClipping(Rectf(-4.0F, -16.0F, 24.0F, 28.0F));
    // After the mask: 16 to 36, overlapping the mask, testing the cleared stencil.
    UI::CanvasRenderer* after = AddQuad(scene, *canvas, Vector2f(-16.0F, -16.0F), 20.0F, ColorRGBA(0, 0, 1, 1));
    after->SetMaterial(tester, 0);
    canvas->GetGameObject().Activate();

    RunCanvasStages();
    // Checked by hand as well as against the picture.
    std::vector<UInt8> expected = Expected({{12, 12, 40, 128, 128, 128}});
    for (int y = 22; y < 44; ++y)
        for (int x = 28; x < 52; ++x)
        {
            UInt8* pixel = &expected[(size_t(y) * kSize + size_t(x)) * 4];
            pixel[0] = 255;
            pixel[1] = 0;
            pixel[2] = 0;
        }
    EXPECT_TRUE(ImagesMatch(ReadTarget(), expected, kSize, kSize, ImageTolerance{2, 0.0}, "canvas-masked-image"));
    TestTemporaryFolder folder;
    const std::string picture = SaveTarget(folder, "masked-image.png");
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/UI/Golden/masked-image.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}

// A screen-space camera canvas is drawn by its camera: the canvas fills the camera's view at its
// plane distance, its groups become render nodes in the camera, and the camera's forward loop
// draws them where an overlay would put the same quad.
TEST_F(CanvasOnDevice, ACameraCanvasIsDrawnByItsCamera)
{
    using namespace CanvasOnDeviceTests;
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera", 0.0F, m_Target);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    CanvasTestScene scene;
    Orvex::GameObject* root = scene.Add("CameraCanvas", nullptr);
    UI::Canvas* canvas = scene.AddComponent<UI::Canvas>(*root);
    canvas->SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    canvas->SetWorldCamera(PPtr<Camera>(&camera));
    AddQuad(scene, *canvas, Vector2f(-20.0F, 4.0F), 10.0F, ColorRGBA(1, 0, 0, 1));
    root->Activate();

    ForwardCameraRenderSteps steps;
    RunCanvasStages();
    ASSERT_EQ(1, camera.GetIntermediateRenderers().GetCount());
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    results.SyncJobs();
    camera.ClearIntermediateRenderers();
    // Edges may fall either way at the plane's scale: a few pixels may differ.
    EXPECT_TRUE(ImagesMatch(ReadTarget(), Expected({{12, 36, 10, 255, 0, 0}}), kSize, kSize, ImageTolerance{2, 0.01},
                            "canvas-camera-quad"));
    RenderTexture::BindTarget(nullptr);
}
