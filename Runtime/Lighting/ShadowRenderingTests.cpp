// Shadows drawn end to end on the OpenGL ES device (Mesa, headless): a camera culls a plane and
// three boxes of the shadowed diffuse shader, the shadow passes draw the lights' maps and the
// forward passes read them; pictures are compared with committed golden pictures (`./dev golden`
// renews them). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Lighting/ShadowMapRendering.h"
#include "Runtime/Lighting/ShadowPass.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/PNGDecoding.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ShadowRenderingTests
{
// Tests shadows by two routes that share one fixture. The picture tests build renderers,
// registered lights and a camera, render with the light's shadowType at 1 and again at 0, compare
// the first picture with a golden one and count the pixels the shadow darkened. The two map tests
// stop after culling, call ScheduleShadowMap and RenderShadowMap themselves and examine the draws
// and texels that result. The fixture swaps global steps and managers in SetUp and puts the former
// ones back in TearDown. Changes to a light's record are followed by Update before the next
// render. The constant below registers the material test environment during static initialisation,
// before the tests run.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// The committed golden pictures have this size and ExpectSameAsGolden asserts it, so a change here
// means renewing them. The limits on darkened pixels are derived from the same two constants: 128
// * 96 = 12288 pixels.
const int kWidth = 128;
const int kHeight = 96;
// Factor from degrees to radians, as the axis-angle calls take radians: 50 degrees * kDegrees is
// about 0.873.
const float kDegrees = 3.14159265F / 180.0F;

// A box of the size centred at the point, with outward normals (24 vertices, 12 triangles).
void SetBox(Mesh& mesh, const Vector3f& center, const Vector3f& size)
{
    // The centre is baked into the vertices, so the renderer needs no transform of its own. With
    // centre (0.5, 0.75, -0.5) and size 1.5, h is 0.75 on each axis, and the first corner of the
    // +x face has local = (1, -1, -1) and lands at (1.25, 0, -1.25).
    const Vector3f h = size * 0.5F;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<UInt32> indices;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {1.0F, -1.0F})
        {
            const Vector3f n = axes[axis] * sign;
            // Taking the next two axes cyclically makes u cross v equal the positive axis (y cross
            // z = x for axis 0). The tangents do not change with the sign, which is why the
            // negative face needs the reversed index order below.
            const Vector3f u = axes[(axis + 1) % 3];
            const Vector3f v = axes[(axis + 2) % 3];
            // Read before the four corners are pushed, so it is the index of this face's first
            // vertex. Faces share no vertices, because each corner needs a different normal for
            // each of the three faces that meet there.
            const UInt32 first = UInt32(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                const Vector3f local = n + u * c[0] + v * c[1];
                positions.push_back(center + Vector3f(local.x * h.x, local.y * h.y, local.z * h.z));
                normals.push_back(n);
            }
            // Counter-clockwise seen from outside for +sign; flipped for -sign.
            const UInt32 a[6] = {0, 1, 2, 0, 2, 3};
            // The same two triangles as a, with the last two indices of each swapped, which turns
            // the winding round.
            const UInt32 b[6] = {0, 2, 1, 0, 3, 2};
            for (int i = 0; i < 6; ++i)
                indices.push_back(first + (sign > 0 ? a[i] : b[i]));
        }
    }
    mesh.SetVertices(positions.data(), UInt32(positions.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetTriangles(indices.data(), UInt32(indices.size()), 0);
}

// A square ground plane at y = 0 facing up.
void SetGround(Mesh& mesh, float halfSize)
{
    // The corners run so that (v1 - v0) cross (v2 - v0) points along +y, the same winding rule as
    // the faces of SetBox. Reordering them would turn the plane's front away from the camera above
    // it.
    const Vector3f positions[4] = {
        {-halfSize, 0, -halfSize}, {-halfSize, 0, halfSize}, {halfSize, 0, halfSize}, {halfSize, 0, -halfSize}};
    const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetTriangles(indices, 6, 0);
}

// Fixture that installs the real light culling, forward lighting and shadow passes, with quality
// and graphics managers of its own. Tests adjust the settings through Level() and m_Graphics
// before they render.
class ShadowRendering : public MaterialDeviceTest
{
protected:
    // The former global steps are read before anything is replaced, since TearDown restores
    // exactly those values. A failed ASSERT leaves this method early and TearDown still runs, so
    // the pointers assigned further down may then be null.
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not stop this override by itself;
        // without the return the code below would go on to use a device that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        m_PreviousCulling = GetLightCulling();
        m_PreviousLighting = GetForwardObjectLighting();
        m_PreviousShadows = GetShadowPassSteps();
        SetLightCulling(&GetCameraLightCulling());
        SetForwardObjectLighting(&GetForwardLoopLighting());
        InstallShadowPasses();
        // A pool that already exists is shared and left alone. The flag records that this fixture
        // created one, so that TearDown destroys no pool it does not own.
        m_OwnPool = GetTempBufferPool() == nullptr;
        if (m_OwnPool)
            CreateTempBufferPool();
        // The screen-space shadow collector needs OpenGL ES 3; the OpenGL ES 2.0 tests read maps
        // directly.
        if (RenderingAPI() != 2)
        {
            // The project's shader source is loaded under the instance ID that the built-in
            // resources hold for this name, so that code asking those resources for the collector
            // finds this shader. An ID of 0 means the name is not registered and fails the test
            // here rather than later as a wrong picture.
            const SInt32 collector =
                GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-PrePassCollectShadows.shader");
            ASSERT_NE(0, collector);
            Shader* shader = Track(
                LoadPackedShaderSource(ReadProjectShaderSource("Internal-PrePassCollectShadows.shader"), collector));
            ASSERT_TRUE(shader != nullptr && shader->IsSupported());
        }

        m_PreviousQuality = PeekManagerTable(QualitySettings::kManagerTableSlot);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->InitializeDefaults();
        // A baseline that does not depend on the defaults: one cascade, which the cascade tests
        // raise to 2, and two pixel lights, as many as the largest scene here registers. The
        // shadow distance of 30 covers the scene of AddScene: from the camera at (0, 7, -10) the
        // farthest ground corner, (12, 0, 12), is about 26 units away.
        QualitySetting& level = Level();
        level.shadows = 1;
        level.shadowResolution = 1;
        level.shadowProjection = 1;
        level.shadowCascades = 1;
        level.shadowDistance = 30.0F;
        level.pixelLightCount = 2;
        // The manager goes into the table only after its level is filled in, so a reader of the
        // table meets the finished settings.
        SetManagerInTable(QualitySettings::kManagerTableSlot, m_Quality);
        m_PreviousGraphics = PeekManagerTable(GraphicsSettings::kManagerTableSlot);
        m_Graphics = static_cast<GraphicsSettings*>(
            Object::Produce(ClassID(GraphicsSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Graphics->InitializeDefaults();
        SetManagerInTable(GraphicsSettings::kManagerTableSlot, m_Graphics);

        Shader* lit = LoadProjectShader("Lit-ShadowedDiffuse.shader");
        ASSERT_TRUE(lit != nullptr && lit->IsSupported());
        // Both materials use one shader and differ in colour alone, so ground and boxes cast and
        // receive through the same passes.
        m_Ground = Track(Orvex::Material::NewForShader(lit, 0));
        m_Ground->SetColor(FastPropertyName::AssignID("_Color"), ColorRGBA(0.8F, 0.8F, 0.8F, 1));
        m_Box = Track(Orvex::Material::NewForShader(lit, 0));
        m_Box->SetColor(FastPropertyName::AssignID("_Color"), ColorRGBA(0.9F, 0.4F, 0.2F, 1));
    }

    void TearDown() override
    {
        // Without a device the base SetUp got no further and this fixture replaced nothing, so
        // there is nothing to put back.
        if (m_Device != nullptr)
        {
            // Unbinds first, so that no target stays bound while the objects the test created are
            // destroyed.
            RenderTexture::BindTarget(nullptr);
            SetLightCulling(m_PreviousCulling);
            SetForwardObjectLighting(m_PreviousLighting);
            SetShadowPassSteps(m_PreviousShadows);
            // Null when SetUp failed before producing the manager. The former manager goes back
            // into the table before this one is destroyed, so the table does not point at a
            // destroyed object; the graphics settings follow the same order.
            if (m_Quality != nullptr)
            {
                SetManagerInTable(QualitySettings::kManagerTableSlot, m_PreviousQuality);
                DestroySingleObject(m_Quality);
            }
            if (m_Graphics != nullptr)
            {
                SetManagerInTable(GraphicsSettings::kManagerTableSlot, m_PreviousGraphics);
                DestroySingleObject(m_Graphics);
            }
            if (m_OwnPool)
                DestroyTempBufferPool();
        }
        MaterialDeviceTest::TearDown();
    }

    // A reference into m_Quality's current level, so a write takes effect on the settings in the
    // manager table. It is usable once SetUp has produced m_Quality, and must be written before
    // the camera culls for that render to see it.
    QualitySetting& Level() { return m_Quality->GetLevelsForWriting()[size_t(m_Quality->GetCurrentIndex())]; }

    // A ground plane and three boxes standing on it.
    void AddScene(TestMeshRenderers& renderers)
    {
        Mesh* ground = renderers.NewMesh("Ground");
        SetGround(*ground, 12.0F);
        renderers.Add("Ground", ground, {m_Ground->GetInstanceID()});
        // Pairs of centre and size. Each centre's y is half the height (1.0 for 2.0, 0.75 for 1.5,
        // 1.5 for 3.0), so each box stands exactly on y = 0 and its shadow starts at its foot.
        const Vector3f boxes[3][2] = {{Vector3f(-2.5F, 1.0F, 1.0F), Vector3f(1.2F, 2.0F, 1.2F)},
                                      {Vector3f(0.5F, 0.75F, -0.5F), Vector3f(1.5F, 1.5F, 1.5F)},
                                      {Vector3f(3.0F, 1.5F, 3.0F), Vector3f(1.0F, 3.0F, 1.0F)}};
        for (const auto& box : boxes)
        {
            Mesh* mesh = renderers.NewMesh("Box");
            SetBox(*mesh, box[0], box[1]);
            renderers.Add("Box", mesh, {m_Box->GetInstanceID()});
        }
    }

    // A perspective camera above and behind the boxes, looking down at them.
    Camera& NewCamera(TestCameras& cameras)
    {
        // With the camera 7 units up and pitched 32 degrees, the middle of the picture meets the
        // ground 7 / tan(32) = 11.2 units ahead, at about z = 1.2, among the boxes. The golden
        // pictures depend on each value set here.
        Camera& camera = cameras.Add("Camera", 0.0F, Track(NewTestRenderTarget(kWidth, kHeight)));
        camera.GetGameObject().QueryTransform()->SetPositionAndRotation(
            Vector3f(0.0F, 7.0F, -10.0F), AxisAngleToQuaternion(Vector3f(1, 0, 0), 32.0F * kDegrees));
        camera.SetOrthographic(false);
        camera.SetFov(60.0F);
        camera.SetNear(0.3F);
        camera.SetFar(60.0F);
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.1F, 0.1F, 0.25F, 1));
        return camera;
    }

    // Culls and draws one frame and returns its RGBA pixels, 4 bytes each and kWidth * 4 bytes a
    // row. It culls anew on each call, so a light changed between two calls is seen by the second.
    // The checks are EXPECT, so the returned buffer has its full size even after a failure and
    // CountDarker can index it.
    std::vector<UInt8> Render(Camera& camera)
    {
        // Renderers added or changed since the last frame must reach the scene before the camera
        // culls it, or the cull would work on the old state.
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        std::vector<UInt8> pixels(size_t(kWidth) * kHeight * 4);
        // The capture names no target, so it has to come while the camera's target is still bound;
        // the unbinding follows it.
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    // Takes the pixels by value because RasterView is given a writable pointer. The ASSERT returns
    // from this helper alone: the calling test goes on to its count of darkened pixels.
    void ExpectGolden(std::vector<UInt8> pixels, const char* name)
    {
        TestTemporaryFolder folder;
        const std::string picture = folder.Path() + "/" + name + ".png";
        ASSERT_TRUE(
            SaveImageToPNGFile(RasterView(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, pixels.data()), picture));
        // With the environment variable set, a copy is also written to that folder, since the
        // picture compared below lives in a temporary one. The result of this write is not checked
        // and does not affect the test.
        if (const char* keep = std::getenv("ORVEX_KEEP_PICTURES"))
            SaveImageToPNGFile(RasterView(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, pixels.data()),
                               std::string(keep) + "/" + name + ".png");
        // The two numbers are the same as in ExpectSameAsGolden; keep them equal, or the OpenGL ES
        // 2.0 pictures are held to another measure than the ones they are compared with.
        EXPECT_TRUE(MatchesGoldenImage(picture,
                                       std::string(ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/") + name + ".png",
                                       {3, 0.002, GetGraphicsCaps().rendererString}));
    }

    // Compares with a golden picture another test renews: only read, never written here.
    void ExpectSameAsGolden(const std::vector<UInt8>& pixels, const char* name)
    {
        // The pixels are written as a PNG and decoded again, so both pictures pass through the
        // same encoding and decoding and arrive in the same row order and layout.
        TestTemporaryFolder folder;
        const std::string picture = folder.Path() + "/" + name + ".png";
        ASSERT_TRUE(SaveImageToPNGFile(
            RasterView(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, const_cast<UInt8*>(pixels.data())), picture));
        DecodedPNG actual, golden;
        ASSERT_TRUE(DecodePNGFile(picture, actual));
        ASSERT_TRUE(DecodePNGFile(std::string(ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/") + name + ".png", golden));
        // Checked before the comparison, because ImagesMatch takes one width and height for both
        // buffers.
        ASSERT_EQ(kWidth, golden.width);
        ASSERT_EQ(kHeight, golden.height);
        EXPECT_TRUE(ImagesMatch(actual.rgba, golden.rgba, kWidth, kHeight, ImageTolerance{3, 0.002},
                                std::string(name) + "-es2"));
    }

    // The spot light scene: behind the boxes, shining down towards the camera, with the directional
    // light dark; the picture with the light's hard shadow and without.
    void RenderSpotScene(std::vector<UInt8>& shadowed, std::vector<UInt8>& unshadowed)
    {
        // Renderers, lights and cameras are locals declared before both renders, so the two
        // pictures come from one scene and one camera. The shadowType of the spot is the single
        // thing changed between them.
        TestMeshRenderers renderers;
        AddScene(renderers);
        TestLight sun(kLightDirectional);
        // An intensity of 0 leaves the directional light registered but adding no light, so the
        // difference between the two pictures is the other light's shadow.
        sun.record->intensity = 0.0F;
        sun.Update();
        sun.Register();
        TestLight spot(kLightSpot);
        // The right-hand rotation applies first: a pitch of 50 degrees down, then a half turn
        // towards -z. From (0.5, 6, 6) the cone's axis goes 6 / tan(50) = 5.0 units along -z and
        // meets the ground near z = 1, in the middle of the boxes.
        spot.record->localToWorld.SetTRS(Vector3f(0.5F, 6.0F, 6.0F),
                                         AxisAngleToQuaternion(Vector3f(0, 1, 0), 180.0F * kDegrees) *
                                             AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0F * kDegrees),
                                         Vector3f(1, 1, 1));
        spot.record->range = 20.0F;
        spot.record->spotAngle = 80.0F;
        spot.record->intensity = 1.2F;
        spot.record->renderMode = kLightRenderImportant;
        spot.record->shadowType = 1;
        spot.Update();
        spot.Register();
        TestCameras cameras;
        Camera& camera = NewCamera(cameras);
        shadowed = Render(camera);
        // The light stays registered, so changing the record and calling Update is enough for the
        // second picture.
        spot.record->shadowType = 0;
        spot.Update();
        unshadowed = Render(camera);
    }

    // Rendering to a cube is required, and then any one of the three formats will do. Point light
    // tests ask this first, because ScheduleShadowMap returns null for a point light that no
    // format fits.
    static bool RendersToFloatCubes()
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        return caps.hasRenderToCubemap &&
               (caps.supportsRenderTextureFormat[14] || caps.supportsRenderTextureFormat[12] ||
                caps.supportsRenderTextureFormat[15]);
    }

    // A point light above the boxes, with the directional light dark; the picture with the light's
    // cube shadow and without.
    void RenderPointScene(std::vector<UInt8>& shadowed, std::vector<UInt8>& unshadowed)
    {
        TestMeshRenderers renderers;
        AddScene(renderers);
        TestLight sun(kLightDirectional);
        sun.record->intensity = 0.0F;
        sun.Update();
        sun.Register();
        TestLight lamp(kLightPoint);
        // The lamp hangs at y = 4, one unit above the tallest box, whose top is at 3.0, so the
        // boxes throw their shadows down onto the ground. Its range of 15 reaches well past all
        // three.
        PlaceLight(lamp, Vector3f(-0.5F, 4.0F, 3.5F), 15.0F);
        lamp.record->intensity = 1.2F;
        lamp.record->renderMode = kLightRenderImportant;
        lamp.record->shadowType = 1;
        lamp.Update();
        lamp.Register();
        TestCameras cameras;
        Camera& camera = NewCamera(cameras);
        shadowed = Render(camera);
        lamp.record->shadowType = 0;
        lamp.Update();
        unshadowed = Render(camera);
    }

    static int Brightness(const std::vector<UInt8>& pixels, int x, int y)
    {
        const UInt8* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
        return int(p[0]) + int(p[1]) + int(p[2]);
    }

    // A directional light shining down at an angle.
    static void AimSun(TestLight& sun)
    {
        // Pitch applies first, then yaw, giving a direction of about (-0.37, -0.77, -0.53):
        // shadows fall to the left and towards the camera, where the picture shows them. A box 2
        // units high casts one 2 / tan(50) = 1.7 units long. The position in the matrix does not
        // matter to a directional light. Callers register the light themselves.
        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 215.0F * kDegrees) *
                                     AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0F * kDegrees);
        sun.record->localToWorld.SetTRS(Vector3f(0, 10, 0), rotation, Vector3f(1, 1, 1));
        sun.record->shadowType = 1;
        sun.record->shadowStrength = 1.0F;
        sun.Update();
    }

    // The global steps found by SetUp, put back by TearDown. They are borrowed, not owned.
    ILightCulling* m_PreviousCulling = nullptr;
    IForwardObjectLighting* m_PreviousLighting = nullptr;
    const ShadowPassSteps* m_PreviousShadows = nullptr;
    // What the manager tables held before, possibly null. The m_Quality and m_Graphics beside them
    // are produced by SetUp and destroyed by TearDown.
    Object* m_PreviousQuality = nullptr;
    QualitySettings* m_Quality = nullptr;
    Object* m_PreviousGraphics = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    bool m_OwnPool = false;
    Orvex::Material* m_Ground = nullptr;
    Orvex::Material* m_Box = nullptr;
    ForwardCameraRenderSteps m_Steps;
};

// The same scenes on the player's device, OpenGL ES 2.0.
class ShadowRenderingOnOpenGLES2 : public ShadowRendering
{
protected:
    // SetUp also reads this value: at 2 it does not load the screen-space collector, so tests of
    // this fixture must not turn screen-space shadows on.
    int RenderingAPI() const override { return 2; }
};

// Pixels darker by a clear margin in the first picture than in the second; none brighter.
int CountDarker(const std::vector<UInt8>& shadowed, const std::vector<UInt8>& unshadowed)
{
    int darker = 0;
    for (size_t i = 0; i < shadowed.size(); i += 4)
    {
        // Sums red, green and blue as ints, up to 765, and steps over alpha. Both buffers must
        // have the same size, since the second is indexed by the length of the first.
        const int a = int(shadowed[i]) + shadowed[i + 1] + shadowed[i + 2];
        const int b = int(unshadowed[i]) + unshadowed[i + 1] + unshadowed[i + 2];
        // A drop of exactly 60 does not count: 540 against 600 fails the test, 539 passes. The
        // margin keeps slight shading differences out of the total, while the check below allows
        // up to 3 steps of brightening as rounding.
        darker += a + 60 < b ? 1 : 0;
        EXPECT_LE(a, b + 3) << "a shadow never brightens a pixel (" << i / 4 << ")";
    }
    return darker;
}

// Two cascades resolved through the screen-space mask: the ground darkens behind each box, away
// from the light, and stays lit beside it.
TEST_F(ShadowRendering, DirectionalLightWithTwoCascadesMatchesItsGoldenPicture)
{
    // Set before the first render, because the cascade count and the screen-space switch are read
    // while the frame is drawn. SetUp's baseline has one cascade.
    Level().shadowCascades = 2;
    m_Graphics->SetUseScreenSpaceShadows(true);
    TestMeshRenderers renderers;
    AddScene(renderers);
    TestLight sun(kLightDirectional);
    AimSun(sun);
    sun.Register();
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    const std::vector<UInt8> shadowed = Render(camera);
    ExpectGolden(shadowed, "shadow-directional-cascades");

    // The second picture has the same sun without its shadow, so what CountDarker finds is the
    // shadow itself and not the boxes' own shading.
    sun.record->shadowType = 0;
    sun.Update();
    // The boxes' shadows cover a real part of the picture, not all of it.
    const int darker = CountDarker(shadowed, Render(camera));
    // In numbers, more than 122 and fewer than 6144 of the 12288 pixels. The golden picture alone
    // could be renewed with the shadows missing or covering everything; these limits would still
    // fail then.
    EXPECT_GT(darker, kWidth * kHeight / 100);
    EXPECT_LT(darker, kWidth * kHeight / 2);
}

// A spot light's hard shadow, read straight from its map by the additional pass.
TEST_F(ShadowRendering, SpotLightWithHardShadowsMatchesItsGoldenPicture)
{
    std::vector<UInt8> shadowed, unshadowed;
    RenderSpotScene(shadowed, unshadowed);
    ExpectGolden(shadowed, "shadow-spot-hard");
    const int darker = CountDarker(shadowed, unshadowed);
    EXPECT_GT(darker, kWidth * kHeight / 100);
    EXPECT_LT(darker, kWidth * kHeight / 2);
}

// The player's OpenGL ES 2.0 device draws the same spot light shadow through the shader's GLSL ES
// 1.00 programs (its casters into a depth texture, compared in the shader where the device has no
// shadow samplers): the picture is the OpenGL ES 3 device's golden one.
TEST_F(ShadowRenderingOnOpenGLES2, SpotLightWithHardShadowsDrawsTheOpenGLES3Picture)
{
    if (IsMetalDeviceTestRun())
        GTEST_SKIP() << "examines the OpenGL ES 2.0 device itself";
    // Makes sure the device under test is the requested one; on another renderer the comparison
    // would say nothing about the GLSL ES 1.00 programs.
    ASSERT_EQ(kGfxRendererOpenGLES20, Device().GetRenderer());
    if (!GetGraphicsCaps().hasDepthTextures)
        GTEST_SKIP() << "the device has no depth textures for shadow maps";
    std::vector<UInt8> shadowed, unshadowed;
    RenderSpotScene(shadowed, unshadowed);
    // Compared with the picture the OpenGL ES 3 test owns. Renewing it there changes what is
    // expected here, so a failure in this test alone points to a difference between the two
    // devices.
    ExpectSameAsGolden(shadowed, "shadow-spot-hard");
    const int darker = CountDarker(shadowed, unshadowed);
    EXPECT_GT(darker, kWidth * kHeight / 100);
    EXPECT_LT(darker, kWidth * kHeight / 2);
}

// A point light's cube shadow: its casters drawn into the six faces as distances, where the device
// renders to a cube of a float or half format.
TEST_F(ShadowRendering, PointLightCubeShadowMatchesItsGoldenPicture)
{
    if (!RendersToFloatCubes())
        GTEST_SKIP() << "the device renders to no cube of a float or half format";
    std::vector<UInt8> shadowed, unshadowed;
    RenderPointScene(shadowed, unshadowed);
    ExpectGolden(shadowed, "shadow-point-cube");
    const int darker = CountDarker(shadowed, unshadowed);
    EXPECT_GT(darker, kWidth * kHeight / 100);
    EXPECT_LT(darker, kWidth * kHeight / 2);
}

// The same point light shadow through the GLSL ES 1.00 programs of the OpenGL ES 2.0 device, where
// it renders to float or half cubes.
TEST_F(ShadowRenderingOnOpenGLES2, PointLightCubeShadowDrawsTheOpenGLES3Picture)
{
    if (IsMetalDeviceTestRun())
        GTEST_SKIP() << "examines the OpenGL ES 2.0 device itself";
    ASSERT_EQ(kGfxRendererOpenGLES20, Device().GetRenderer());
    if (!RendersToFloatCubes())
        GTEST_SKIP() << "the device renders to no cube of a float or half format";
    std::vector<UInt8> shadowed, unshadowed;
    RenderPointScene(shadowed, unshadowed);
    // The expected picture belongs to the OpenGL ES 3 point light test, and this test does not
    // write it.
    ExpectSameAsGolden(shadowed, "shadow-point-cube");
    const int darker = CountDarker(shadowed, unshadowed);
    EXPECT_GT(darker, kWidth * kHeight / 100);
    EXPECT_LT(darker, kWidth * kHeight / 2);
}
// Shows a shadow map as colour: white where it holds the cleared depth 1, black where a caster
// wrote a nearer depth.
const char* const kMapViewShader = R"(Shader "Hidden/Test Shadow Map View" {
SubShader {
  Pass {
    ZTest Always
    ZWrite Off
    Cull Off
    Program "vp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = vec4(vec3(texture(_ShadowMapTexture, vec3(uv, 0.99999))), 1.0); }
#endif
" } }
    Program "fp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = vec4(vec3(texture(_ShadowMapTexture, vec3(uv, 0.99999))), 1.0); }
#endif
" } }
  }
}
Fallback Off
})";

// One cascade of a directional light over a ground that fills its map: every texel is drawn but the
// outermost ring, which stays at the cleared depth; the ground's own draws are the only ones, and a
// caster whose material has no shadow-caster pass neither draws nor widens the casters' bounds.
TEST_F(ShadowRendering, SingleCascadeMapLeavesItsOuterTexelRingUndrawn)
{
    // The test reads the map back through a depth-comparing sampler, so it needs a map of the
    // shadow-map format.
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatShadowMap])
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    TestMeshRenderers renderers;
    Mesh* ground = renderers.NewMesh("Ground");
    // Reaches 40 units each way, so that the ground fills the whole map and an undrawn inner texel
    // cannot be mere empty space.
    SetGround(*ground, 40.0F);
    renderers.Add("Ground", ground, {m_Ground->GetInstanceID()});
    // Far off to the side, with a material that cannot cast.
    Shader* flat = LoadShader(kMapViewShader);
    // The map viewer's shader doubles as the material that cannot cast: it has one pass, which is
    // not a shadow caster, and its fallback is off.
    ASSERT_TRUE(flat != nullptr && flat->IsSupported());
    Orvex::Material* noCaster = Track(Orvex::Material::NewForShader(flat, 0));
    Mesh* box = renderers.NewMesh("Box");
    // The box reaches up to y = 2 while the ground is flat at 0. If it entered the casters'
    // bounds, their top would rise to 2 and the check against 0.5 further down would fail.
    SetBox(*box, Vector3f(30.0F, 1.0F, 30.0F), Vector3f(2, 2, 2));
    renderers.Add("Box", box, {noCaster->GetInstanceID()});
    TestLight sun(kLightDirectional);
    AimSun(sun);
    sun.Register();
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    // The first half of Render, without camera.Render: the test then makes the map itself, so that
    // it holds the header and can look at its splits, draws and bounds.
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    ASSERT_NE(nullptr, results.lights);
    ASSERT_FALSE(results.lights->culledLights.lights.empty());
    // The sun is the one light registered, so the first culled light is the sun. A shadow slot
    // that is not null shows that culling accepted it as a shadow caster.
    CulledLight& light = results.lights->culledLights.lights[0];
    ASSERT_NE(nullptr, light.shadowSlot);
    MinMaxAABB receivers;
    // The ground's bounds widened by 0.01 on each side. Without that the box around a flat plane
    // would have no height.
    receivers.Encapsulate(Vector3f(-40.01F, -0.01F, -40.01F));
    receivers.Encapsulate(Vector3f(40.01F, 0.01F, 40.01F));
    ShadowMapJobHeader* header = ScheduleShadowMap(results, light, receivers);
    ASSERT_NE(nullptr, header);
    // The header carries its own context, and the casters are drawn with it, so the shared state
    // must be copied in after scheduling and before RenderShadowMap.
    header->context.CopyFrom(GetShaderPassContext());
    RenderTexture* map = RenderShadowMap(*header, ShadowMapFilterInputs{false, false, false}, &RenderShadowMapCommand);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(1, header->splits.count);
    ASSERT_EQ(1U, header->draws.size()) << "the box has no shadow-caster pass";
    // The ground reaches x = 40, so a maximum above 39 shows that the casters' bounds cover it
    // whole.
    EXPECT_GT(header->casterBounds.m_Max.x, 39.0F);
    EXPECT_LT(header->casterBounds.m_Max.y, 0.5F) << "the box's bounds stay out";
    // The size is read from the map, since the scheduling chooses it. The view gets the same size,
    // making one view pixel one map texel; any scaling would blur a ring that is a single texel
    // wide.
    const int width = map->GetWidth();
    const int height = map->GetHeight();

    RenderTexture* view = Track(NewTestRenderTarget(width, height));
    RenderTexture::BindTarget(view);
    Device().SetViewport(RectInt{0, 0, width, height});
    Orvex::Material* viewer = Track(Orvex::Material::NewForShader(flat, 0));
    viewer->SetTexture(FastPropertyName::AssignID("_ShadowMapTexture"), map);
    {
        // The block ends the orthographic scope right after the quad, so the device has its
        // matrices back before the pixels are read.
        ScopedFullScreenOrtho ortho(Device(), -1.0F, 100.0F);
        DrawFullScreenQuad(Device(), viewer->ActivatePass(0, GetShaderPassContext(), 0), false, 1.0F, 1.0F);
    }
    std::vector<UInt8> pixels(size_t(width) * height * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, width, height, pixels.data()));
    RenderTexture::BindTarget(nullptr);
    int ringDrawn = 0;
    int innerUndrawn = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The view shader compares a reference of 0.99999 with the stored depth: the cleared
            // 1.0 passes and gives white, a nearer caster depth fails and gives black. The three
            // channels are equal, so red alone decides.
            const bool drawn = pixels[(size_t(y) * width + size_t(x)) * 4] < 128;
            const bool ring = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // The two faults are counted apart, so a failure tells whether the casters ran into
            // the border or left holes inside it.
            ringDrawn += ring && drawn ? 1 : 0;
            innerUndrawn += !ring && !drawn ? 1 : 0;
        }
    }
    EXPECT_EQ(0, ringDrawn);
    EXPECT_EQ(0, innerUndrawn);
    // The test took the map and the header by calling the two steps itself, so it hands both back:
    // the map to the temporary pool, the header with the allocation label of its job memory.
    // Everything read from the header comes before this.
    GetTempBufferPool()->ReleaseTempBuffer(map);
    ThreadSharedObject::Release(header, kMemTempJobAlloc);
}
// A point light draws a caster only into the cube faces whose side planes its bounds touch: after the
// six faces, the masks are those of the last face (-Z), which sees the box behind the light along
// -z and not the one beside it along +x.
TEST_F(ShadowRendering, PointLightDrawsACasterOnlyIntoTheFacesItTouches)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToCubemap || !(caps.supportsRenderTextureFormat[14] || caps.supportsRenderTextureFormat[12] ||
                                      caps.supportsRenderTextureFormat[15]))
        GTEST_SKIP() << "the device renders to no cube of a float or half format";
    TestMeshRenderers renderers;
    Mesh* ground = renderers.NewMesh("Ground");
    SetGround(*ground, 12.0F);
    MeshRenderer& groundRenderer = renderers.Add("Ground", ground, {m_Ground->GetInstanceID()});
    // The ground still receives but casts nothing, so the draw list should hold the two boxes
    // alone and the count below can be exact.
    groundRenderer.SetCastShadows(0);
    Mesh* beside = renderers.NewMesh("Beside");
    // Measured from the lamp at (0, 2, 2), this box spans 2.75 to 3.25 along +x and at most 0.25
    // along -z, which puts it outside the 45-degree side planes of the -Z face. The other box lies
    // 2.75 to 3.25 along -z, in the middle of that face.
    SetBox(*beside, Vector3f(3.0F, 2.0F, 2.0F), Vector3f(0.5F, 0.5F, 0.5F));
    renderers.Add("Beside", beside, {m_Box->GetInstanceID()});
    Mesh* behind = renderers.NewMesh("Behind");
    SetBox(*behind, Vector3f(0.0F, 2.0F, -1.0F), Vector3f(0.5F, 0.5F, 0.5F));
    renderers.Add("Behind", behind, {m_Box->GetInstanceID()});
    TestLight sun(kLightDirectional);
    sun.record->intensity = 0.0F;
    sun.Update();
    sun.Register();
    TestLight lamp(kLightPoint);
    PlaceLight(lamp, Vector3f(0.0F, 2.0F, 2.0F), 15.0F);
    lamp.record->renderMode = kLightRenderImportant;
    lamp.record->shadowType = 1;
    lamp.Update();
    lamp.Register();
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    ASSERT_NE(nullptr, results.lights);
    // Picked by type and not by position, since the dark sun is registered too and the test does
    // not rely on the order of the culled lights.
    CulledLight* light = nullptr;
    for (CulledLight& each : results.lights->culledLights.lights)
        light = each.type == kLightPoint ? &each : light;
    ASSERT_TRUE(light != nullptr && light->shadowSlot != nullptr);
    MinMaxAABB receivers;
    receivers.Encapsulate(Vector3f(-12.0F, -0.01F, -12.0F));
    receivers.Encapsulate(Vector3f(12.0F, 0.01F, 12.0F));
    ShadowMapJobHeader* header = ScheduleShadowMap(results, *light, receivers);
    ASSERT_NE(nullptr, header);
    // As in the directional test, the header's context is filled before the casters are drawn with
    // it.
    header->context.CopyFrom(GetShaderPassContext());
    RenderTexture* map = RenderShadowMap(*header, ShadowMapFilterInputs{false, false, false}, &RenderShadowMapCommand);
    ASSERT_NE(nullptr, map);
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(header->cube);
    ASSERT_EQ(2U, header->draws.size());
    for (const ShadowDrawRecord& draw : header->draws)
    {
        // The world z tells the two draws apart without relying on their order: the centres lie at
        // -1 for the box behind the lamp and 2 for the one beside it.
        const bool isBehind = draw.bounds->m_Center.z < 0.0F;
        EXPECT_EQ(isBehind ? 1 : 0, draw.cascadeMask) << (isBehind ? "behind" : "beside");
    }
    GetTempBufferPool()->ReleaseTempBuffer(map);
    ThreadSharedObject::Release(header, kMemTempJobAlloc);
}
// The baked lightmap at the second texture coordinates, shown as it is.
#define ORVEX_LIGHTMAPPED_PROGRAM                                                         \
    "#version 300 es\n"                                                                   \
    "#ifdef VERTEX\n"                                                                     \
    "in highp vec4 in_POSITION0;\n"                                                       \
    "in highp vec2 in_TEXCOORD1;\n"                                                       \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                            \
    "uniform highp vec4 orvex_LightmapST;\n"                                              \
    "out highp vec2 uv;\n"                                                                \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD1 * " \
    "orvex_LightmapST.xy + orvex_LightmapST.zw; }\n"                                      \
    "#endif\n"                                                                            \
    "#ifdef FRAGMENT\n"                                                                   \
    "precision mediump float;\n"                                                          \
    "uniform sampler2D orvex_Lightmap;\n"                                                 \
    "in highp vec2 uv;\n"                                                                 \
    "out lowp vec4 fragColor;\n"                                                          \
    "void main() { fragColor = vec4(texture(orvex_Lightmap, uv).rgb, 1.0); }\n"           \
    "#endif\n"
// The same source serves as both programs, with the VERTEX and FRAGMENT sections choosing the
// half. The ForwardBase tag brings the pass into the forward path, culling is off so the panel's
// winding does not matter, and with no shadow-caster pass and no fallback the panel darkens
// nothing.
const char* const kLightmappedShader =
    "Shader \"Test/Lightmapped\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_LIGHTMAPPED_PROGRAM "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_LIGHTMAPPED_PROGRAM "\" } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// An HDR camera drawn by the forward path: the boxes' cascaded shadows on the ground beside a
// lightmapped panel, through the camera's HDR temporary into its target.
TEST_F(ShadowRendering, HDRCameraDrawsShadowsBesideALightmappedPanelGolden)
{
    Level().shadowCascades = 2;
    Level().antiAliasing = 0;
    m_Graphics->SetUseScreenSpaceShadows(true);
    // Loaded under its built-in ID, like the collector in SetUp, so that the copy from the HDR
    // temporary into the camera's target can find it.
    const SInt32 blitID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
    ASSERT_NE(0, blitID);
    Shader* blit = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), blitID));
    ASSERT_TRUE(blit != nullptr && blit->IsSupported());

    // The former manager is kept because this table entry is swapped by the test and not by the
    // fixture; the end of the test puts it back.
    Object* previousLightmaps = PeekManagerTable(LightmapSettings::kManagerTableSlot);
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(
        Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
    lightmaps->InitializeDefaults();
    SetManagerInTable(LightmapSettings::kManagerTableSlot, lightmaps);
    // A 4 x 4 lightmap, warm at the bottom left, cool at the top right.
    std::vector<UInt8> texels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // Ranges stay within 8 bits: the first texel is (255, 60, 40) and the last, at x = y =
            // 3, is (75, 180, 220). Every texel differs, so a flipped or shifted lightmap changes
            // the picture.
            const UInt8 texel[4] = {UInt8(255 - x * 60), UInt8(60 + y * 40), UInt8(40 + (x + y) * 30), 255};
            std::memcpy(&texels[size_t(y * 4 + x) * 4], texel, 4);
        }
    }
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(4, 4, 16, kTexFormatRGBA32, texels.data()), png));
    Texture2D* lightmap = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
    ASSERT_TRUE(lightmap->LoadImage(png.data(), png.size(), 0, false));
    // Nearest filtering shows each texel as a flat square, so the golden picture does not depend
    // on how a device blends between texels.
    lightmap->SetFilterMode(kTexFilterNearest);
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap);
    // The one entry has index 0, which is the lightmap index the panel's renderer is given below.
    lightmaps->SetLightmaps(&data, 1);

    TestMeshRenderers renderers;
    AddScene(renderers);
    Shader* lightmappedShader = LoadShader(kLightmappedShader);
    ASSERT_TRUE(lightmappedShader != nullptr && lightmappedShader->IsSupported());
    Orvex::Material* lightmapped = Track(Orvex::Material::NewForShader(lightmappedShader, 0));
    Mesh* panel = renderers.NewMesh("Panel");
    const Vector3f corners[4] = {{-6.0F, 0.0F, 6.0F}, {-3.0F, 0.0F, 6.0F}, {-3.0F, 3.0F, 6.0F}, {-6.0F, 3.0F, 6.0F}};
    const Vector2f uv1[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    panel->SetVertices(corners, 4);
    // Channel 1 is the second set of coordinates, the in_TEXCOORD1 that the shader reads. They run
    // from 0 to 1, so before the renderer's scale and offset the panel shows the whole lightmap.
    panel->SetUVs(1, uv1, 4);
    panel->SetTriangles(indices, 6, 0);
    renderers.Add("Panel", panel, {lightmapped->GetInstanceID()}).SetLightmapIndex(0);

    TestLight sun(kLightDirectional);
    AimSun(sun);
    sun.Register();
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    camera.SetHDR(true);
    const std::vector<UInt8> shadowed = Render(camera);
    // Kept for the end of the test: without an HDR format the picture is still drawn and compared,
    // and only then is the test reported as skipped.
    const bool hdr = camera.IsHDRActive();
    ExpectGolden(shadowed, "shadow-hdr-lightmapped");
    sun.record->shadowType = 0;
    sun.Update();
    const int darker = CountDarker(shadowed, Render(camera));
    // Only the lower limit is checked here: more than 122 pixels must darken, so the shadows
    // survive the way through the HDR temporary.
    EXPECT_GT(darker, kWidth * kHeight / 100);

    // The former manager returns to the table before this one is destroyed, and the blit's
    // remembered material is dropped because the shader under it belongs to this test.
    SetManagerInTable(LightmapSettings::kManagerTableSlot, previousLightmaps);
    DestroySingleObject(lightmaps);
    ForgetBlitCopyMaterial();
    // GTEST_SKIP returns from the test, so it has to follow the restoring of the manager and the
    // material.
    if (!hdr)
        GTEST_SKIP() << "the device has no HDR render-texture format: drawn without HDR";
}
} // namespace ShadowRenderingTests
