// A map tile drawn as the map draws it: a quad made in code on a game object with a MeshFilter and
// a MeshRenderer, whose material uses the project's tile shader with a PNG tile loaded into a
// texture, seen by one camera on the OpenGL ES device (Mesa, headless) and read back. Skipped,
// saying why, where no EGL display can be opened.
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace TileRenderingTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

const int kTileSize = 64;

// Every pixel differs from its neighbours in each channel, bottom row first.
std::vector<UInt8> TilePixels()
{
    std::vector<UInt8> pixels(size_t(kTileSize) * kTileSize * 4);
    for (int y = 0; y < kTileSize; ++y)
    {
        for (int x = 0; x < kTileSize; ++x)
        {
            UInt8* pixel = &pixels[(size_t(y) * kTileSize + size_t(x)) * 4];
            pixel[0] = UInt8(x * 4);
            pixel[1] = UInt8(y * 4);
            pixel[2] = UInt8((x * 7) ^ (y * 13));
            pixel[3] = 255;
        }
    }
    return pixels;
}

class TileRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
            RenderTexture::BindTarget(nullptr);
        MaterialDeviceTest::TearDown();
    }

    Texture2D* LoadTile(const std::vector<UInt8>& pixels)
    {
        const RasterView view(kTileSize, kTileSize, kTileSize * 4, kTexFormatRGBA32, const_cast<UInt8*>(pixels.data()));
        dynamic_array<UInt8> png(kMemTempAlloc);
        EXPECT_TRUE(EncodeImageToPNG(view, png));
        Texture2D* texture = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
        EXPECT_TRUE(texture->LoadImage(png.data(), png.size(), 0, false));
        texture->SetFilterMode(kTexFilterNearest);
        texture->SetWrapMode(1);
        return texture;
    }

    RenderTexture* NewTarget() { return Track(NewTestRenderTarget(kTileSize, kTileSize)); }

    // An orthographic camera over the unit square, rendering into the target.
    static Camera& NewCamera(TestCameras& cameras, RenderTexture* target)
    {
        return AddUnitSquareCamera(cameras, target, ColorRGBA(0, 0, 0, 1));
    }

    std::vector<UInt8> ReadTarget()
    {
        std::vector<UInt8> pixels(size_t(kTileSize) * kTileSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kTileSize, kTileSize, pixels.data()));
        return pixels;
    }
};
} // namespace TileRenderingTestsDetail
using TileRenderingTestsDetail::TileRendering;

TEST_F(TileRendering, AQuadWithTheTileMaterialReadsBackWithTheTilesPixels)
{
    using namespace TileRenderingTestsDetail;
    const std::vector<UInt8> tile = TilePixels();
    Texture2D* texture = LoadTile(tile);
    Shader* shader = LoadProjectShader("Map-Tile.shader");
    ASSERT_TRUE(shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    material->SetTexture(FastPropertyName::AssignID("_MainTex"), texture);

    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Tile quad");
    SetQuad(*quad, 0.0F, 0.0F, 1.0F, 1.0F);
    renderers.Add("Tile", quad, {material->GetInstanceID()});

    TestCameras cameras;
    Camera& camera = NewCamera(cameras, NewTarget());
    ForwardCameraRenderSteps steps;
    CullResults results;
    camera.Cull(results);
    ASSERT_EQ(1U, results.visibleNodes.size());
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    EXPECT_TRUE(ImagesMatch(ReadTarget(), tile, kTileSize, kTileSize, ImageTolerance{0, 0.0}, "tile-through-renderer"));

    // The fade-in of a tile is its colour's alpha: half of it blends the tile over the background.
    material->SetColor(FastPropertyName::AssignID("_Color"), ColorRGBA(1, 1, 1, 0.5F));
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> faded = tile;
    for (size_t i = 0; i < faded.size(); i += 4)
    {
        for (size_t c = 0; c < 3; ++c)
            faded[i + c] = UInt8(faded[i + c] / 2);
        faded[i + 3] = 191; // alpha blends too: 0.5 * 0.5 + 1 * 0.5
    }
    EXPECT_TRUE(ImagesMatch(ReadTarget(), std::vector<UInt8>(faded), kTileSize, kTileSize, ImageTolerance{2, 0.0},
                            "tile-faded"));
    // The camera lets its target go when it is destroyed: the back buffer is bound first.
    RenderTexture::BindTarget(nullptr);
}

// Eight tiles in one row of quads, cycling through a number of tile pictures: the tile shader draws
// them in one draw whatever the number (through its variant for two, four or eight textures), each
// quad showing its own tile.
TEST_F(TileRendering, TilesInOneDrawShowTheirOwnPicturesThroughEveryBatchVariant)
{
    using namespace TileRenderingTestsDetail;
    Shader* shader = LoadProjectShader("Map-Tile.shader");
    ASSERT_TRUE(shader->IsSupported());
    const int kTiles = 8;
    std::vector<Texture2D*> textures;
    std::vector<UInt8> colors;
    for (int t = 0; t < kTiles; ++t)
    {
        std::vector<UInt8> pixels(size_t(kTileSize) * kTileSize * 4);
        const UInt8 color[4] = {UInt8(30 * t + 10), UInt8(200 - 20 * t), UInt8((t * 97) % 256), 255};
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = color[i % 4];
        colors.insert(colors.end(), color, color + 4);
        textures.push_back(LoadTile(pixels));
    }
    RenderTexture* target = NewTarget();
    const struct
    {
        const char* what;
        int distinctTiles;
    } cases[] = {{"two pictures", 2}, {"three pictures", 3}, {"four pictures", 4}, {"eight pictures", 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestMeshRenderers renderers;
        Mesh* quad = renderers.NewMesh("Tile quad");
        SetQuad(*quad, 0.0F, 0.0F, 1.0F / kTiles, 1.0F);
        for (int q = 0; q < kTiles; ++q)
        {
            Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
            material->SetTexture(FastPropertyName::AssignID("_MainTex"), textures[size_t(q % c.distinctTiles)]);
            MeshRenderer& renderer = renderers.Add("Tile", quad, {material->GetInstanceID()});
            renderer.GetGameObject().QueryTransform()->SetPosition(
                Vector3f(float(q) / kTiles, 0.0F, -0.01F * float(q)));
        }
        Renderer::ProcessPendingSceneUpdates(false);
        TestCameras cameras;
        Camera& camera = NewCamera(cameras, target);
        ForwardCameraRenderSteps steps;
        CullResults results;
        camera.Cull(results);
        Device().ResetFrameStats();
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        EXPECT_EQ(1U, DeviceStatsWhenDone().counters.drawCalls);
        const std::vector<UInt8> pixels = ReadTarget();
        for (int q = 0; q < kTiles; ++q)
        {
            const int x = q * kTileSize / kTiles + kTileSize / kTiles / 2;
            const UInt8* pixel = &pixels[(size_t(kTileSize / 2) * kTileSize + size_t(x)) * 4];
            const UInt8* expected = &colors[size_t(q % c.distinctTiles) * 4];
            EXPECT_EQ(expected[0], pixel[0]) << q;
            EXPECT_EQ(expected[1], pixel[1]) << q;
            EXPECT_EQ(expected[2], pixel[2]) << q;
        }
        RenderTexture::BindTarget(nullptr);
    }
}
