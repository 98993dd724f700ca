// A procedural material of built player data: orvex-databuild made its file from the description
// under Testing/ProceduralData, writing the package from its source; the file is loaded as the
// player loads files, the material links and computes its output on the system's worker thread,
// and a renderer draws it through the material's "_MainTex" slot on the OpenGL ES device (Mesa,
// headless), compared with the golden picture (`./dev golden` renews it). Skipped, saying why,
// where no EGL display can be opened.
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Substance/SubstanceArchive.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ProceduralPlayerDataOnDeviceTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
const char* const kFile = ORVEX_PROCEDURAL_PLAYER_DATA "/procedural.assets";

// The file is read by a persistent manager of the test's own; everything its shader and material
// need is in it.
class ProceduralPlayerData : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeGLESDevice();
        UseDefaultBackBuffer();
        RegisterProceduralAssetClasses();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            if (m_Target != nullptr)
                DestroySingleObject(m_Target);
            // The material and its package go before the system, then its texture and shader.
            for (SInt64 pathID : {2, 1, 3, 4})
                if (Object* object = Loaded(pathID))
                    DestroySingleObject(object);
            m_System.reset();
        }
        GfxDeviceGLESTest::TearDown();
    }

    Object* Loaded(SInt64 pathID) { return Object::IDToPointer(m_Files->GetInstanceIDOfFileObject(kFile, pathID)); }

    ScopedPersistentManager m_Files;
    ProceduralAssetHost m_Host;
    std::unique_ptr<SubstanceSystem> m_System;
    RenderTexture* m_Target = nullptr;
};
} // namespace ProceduralPlayerDataOnDeviceTests
using ProceduralPlayerDataOnDeviceTests::ProceduralPlayerData;

TEST_F(ProceduralPlayerData, AMaterialOfBuiltPlayerDataDrawsItsGeneratedTextureGolden)
{
    using namespace ProceduralPlayerDataOnDeviceTests;
    // As the player: the system exists before the file loads, and loading queues the material.
    m_System = std::make_unique<SubstanceSystem>(m_Host, 0, true);
    ASSERT_FALSE(m_Files->LoadFile(kFile));
    SubstanceArchive* package = CastObjectTo<SubstanceArchive>(Loaded(1));
    ProceduralMaterial* material = CastObjectTo<ProceduralMaterial>(Loaded(2));
    ProceduralTexture* texture = CastObjectTo<ProceduralTexture>(Loaded(3));
    ASSERT_NE(nullptr, package);
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ("checker.package", package->GetSourcePath());
    EXPECT_EQ(package->GetPackageData(), material->GetData().package);
    m_System->WaitForAll();
    EXPECT_FALSE(material->Flags() & kProceduralFailed);
    ASSERT_EQ(kProceduralOutputGenerated, texture->GetOutputDesc().state);
    EXPECT_EQ(64, texture->GetDataWidth());
    EXPECT_EQ(texture, material->GetTexture(FastPropertyName::AssignID("_MainTex")));

    const int size = 64;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    SetQuad(*quad, 0.0F, 0.0F, 1.0F, 1.0F);
    renderers.Add("Quad", quad, {material->GetInstanceID()});
    TestCameras cameras;
    m_Target = NewTestRenderTarget(size, size);
    Camera& camera = AddUnitSquareCamera(cameras, m_Target, ColorRGBA(0, 0, 0, 1));
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
    // The stored inputs, not the package's defaults, shape an odd cell: (0.95, 0.9, 0.8) mixed 0.3
    // toward the tint (0.9, 0.2, 0.3), then blended by "amount" 0.25 toward orange (1, 0.5, 0):
    // (0.951, 0.643, 0.488).
    const UInt8* odd = &pixels[(size_t(4) * size + 12) * 4];
    EXPECT_NEAR(243, int(odd[0]), 2);
    EXPECT_NEAR(164, int(odd[1]), 2);
    EXPECT_NEAR(124, int(odd[2]), 2);

    TestTemporaryFolder temporary;
    const std::string picture = temporary.Path() + "/procedural-player-data.png";
    RequestScreenshot(picture, 1);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Substance/Golden/procedural-player-data.png",
                                   {2, 0.0, GetGraphicsCaps().rendererString}));
}
