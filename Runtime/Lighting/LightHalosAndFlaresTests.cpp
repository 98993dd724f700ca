// Lights registering their halos and flares, the halo and flare records, and the geometry both
// write (no device: the drawing is read back in LightGlowRenderingTests).
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Lighting/LightHalosAndFlares.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Rendering/FlareManager.h"
#include "Runtime/Rendering/HaloManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace LightHalosAndFlaresTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A test light on a game object of its own, with a halo and a registered flare.
struct GlowingLight
{
    // Fills the record and registers the flare but updates neither, so the light has no halo or
    // flare until a test asks for them.
    explicit GlowingLight(int type = kLightPoint, const Vector3f& position = Vector3f(1.0F, 2.0F, 3.0F))
        : light(type, position), gameObject(NewTestGameObject("Light"))
    {
        light.light.gameObject = gameObject;
        light.record->drawHalo = true;
        light.record->range = 4.0F;
        light.record->color = ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F);
        light.record->flareInstanceID = kFlareID;
        light.Update();
        flare.elements.push_back(FlareElement());
        RegisterFlareAsset(kFlareID, &flare);
    }
    ~GlowingLight()
    {
        // What a light does when it goes: its halo and flare go with it.
        light.light.enabled = false;
        // With the light disabled both calls remove what it holds. This happens before the asset
        // and the game object go, so no manager keeps an entry for a light that no longer exists.
        UpdateLightHalo(light.light);
        UpdateLightFlare(light.light);
        RegisterFlareAsset(kFlareID, nullptr);
        DestroyTestHierarchy(gameObject);
    }

    SceneLight& Scene() { return light.light; }
    void Update() { light.Update(); }

    // One number for all lights of this type: a second light registers its own asset under it, and
    // the destructor of either one withdraws it.
    static constexpr SInt32 kFlareID = 4242;
    TestLight light;
    Orvex::GameObject* gameObject;
    FlareAsset flare;
};

// Searches by handle, since a halo's place in the list changes when one before it is removed. The
// pointer is into the manager's own list, so look the halo up again after adding or removing any.
// Null for an unknown handle.
const HaloRecord* FindHalo(int handle)
{
    for (const HaloRecord& halo : GetHaloManager()->GetHalos())
    {
        if (halo.handle == handle)
            return &halo;
    }
    return nullptr;
}

// A scene's render settings in the manager table for the fixture's lifetime.
class LightGlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetHaloManager());
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->InitializeDefaults();
        // From here on the light code reads its strengths and fade speed from these settings
        // instead of its built-in defaults.
        SetManagerInTable(RenderSettings::kManagerTableSlot, m_Settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so the table never points to
        // settings that are gone.
        SetManagerInTable(RenderSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Settings);
    }

    RenderSettings* m_Settings = nullptr;
};
} // namespace LightHalosAndFlaresTests
using LightHalosAndFlaresTests::LightGlowTest;

// Works on a manager of its own, so the handles start at 1 whatever the shared one holds.
TEST(HaloRecords, HandlesFollowTheLastHaloAndUnknownHandlesChangeNothing)
{
    HaloManager halos;
    EXPECT_EQ(1, halos.AddHalo());
    EXPECT_EQ(2, halos.AddHalo());
    EXPECT_EQ(3, halos.AddHalo());
    halos.RemoveHalo(3);
    // The next handle is the new last one's plus 1: 3 is given out again.
    EXPECT_EQ(3, halos.AddHalo());
    halos.RemoveHalo(1);
    // Removing the first halo leaves 3 as the last handle, so the next is 4; the freed 1 is not
    // given out.
    EXPECT_EQ(4, halos.AddHalo());

    // Neither call with the unknown handle 99 may add, change or remove a record, which the size
    // and the default values below confirm.
    halos.UpdateHalo(99, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 5.0F, 2);
    halos.RemoveHalo(99);
    ASSERT_EQ(3U, halos.GetHalos().size());
    // Order kept; new records carry the defaults.
    EXPECT_EQ(2, halos.GetHalos()[0].handle);
    EXPECT_EQ(3, halos.GetHalos()[1].handle);
    EXPECT_EQ(4, halos.GetHalos()[2].handle);
    for (const HaloRecord& halo : halos.GetHalos())
    {
        EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), halo.color);
        EXPECT_EQ(1.0F, halo.size);
        EXPECT_EQ(1, halo.layers);
    }
}

// Checks the fade factor on the vertex colours first and then the order of the vertices in one
// halo's strip.
TEST(HaloRecords, NearHalosFadeAsTheyComeToOneSizeFromTheCamera)
{
    struct Case
    {
        float depthInSizes;
        // The colour is multiplied by (k + 1) / 256 with k held between 0 and 255. At two sizes k
        // is 255 and the full 200 remains; at one size 200 x 1 / 256 is cut to 0.
        int scaledRed; // of 200
    };
    const Case cases[] = {
        // k = floor(-255 x -1.5 - 255 + 0.5) = 128: 200 x 129 / 256.
        {-1.5F, (200 * 129) >> 8},
        {-2.0F, 200},
        {-3.0F, 200},
        // At one size away: k = 0, 1/256 of the colour.
        {-1.0F, (200 * 1) >> 8},
    };
    for (const Case& c : cases)
    {
        HaloRecord halo;
        halo.size = 2.0F;
        // Depth is given in multiples of the size, and negative is in front of the camera: -1.5
        // with size 2 is z = -3. A size other than 1 shows that the fade depends on the ratio.
        halo.cameraSpacePosition = Vector3f(1.0F, -1.0F, c.depthInSizes * halo.size);
        halo.color = ColorRGBA32(200, 100, 50, 255);
        HaloVertex vertices[HaloManager::kVerticesPerHalo];
        HaloManager::WriteHaloVertices(halo, false, vertices);
        for (const HaloVertex& vertex : vertices)
            EXPECT_EQ(c.scaledRed, vertex.color.r) << c.depthInSizes;
    }

    // The strip: centre twice, then rim and centre around the disc back to its first rim point,
    // and the centre once more.
    HaloRecord halo;
    halo.size = 1.0F;
    halo.cameraSpacePosition = Vector3f(0.0F, 0.0F, -10.0F);
    HaloVertex v[HaloManager::kVerticesPerHalo];
    HaloManager::WriteHaloVertices(halo, false, v);
    // At size 1 the centre stands 0.333 nearer to the camera than the rim, so the disc is a
    // shallow cone.
    const Vector3f centre(0.0F, 0.0F, -10.0F + 0.333F);
    // The even places from 2 to 18 are the nine rim points, the last equal to the first. Doubling
    // the centre at both ends gives triangles without area, which lets several halos follow each
    // other in one strip.
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
        EXPECT_EQ(centre, v[i].position) << i;
    EXPECT_EQ(Vector3f(-1.0F, 0.0F, -10.0F), v[2].position);
    EXPECT_EQ(Vector3f(-1.0F, -1.0F, -10.0F), v[4].position);
    EXPECT_EQ(Vector3f(-1.0F, 1.0F, -10.0F), v[16].position);
    EXPECT_EQ(v[2].position, v[18].position);
    EXPECT_EQ(0.5F, v[0].u);
    EXPECT_EQ(0.0F, v[4].v);
}

// The expected factors are worked out here from the curve itself: the sRGB formula below 1 and a
// plain power of 1 / 2.2 above it, with 0 and 1 left as they are.
TEST(HaloColours, StrengthScalesTheColourInGammaSpace)
{
    struct Case
    {
        float strength;
        float factor;
    };
    const Case cases[] = {
        {0.5F, 1.055F * std::pow(0.5F, 1.0F / 2.4F) - 0.055F}, // about 0.7354
        {2.0F, std::pow(2.0F, 1.0F / 2.2F)},
        {1.0F, 1.0F},
        {0.0F, 0.0F},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 color = HaloColorFor(ColorRGBA(0.5F, 0.25F, 0.1F, 0.4F), 1.0F, c.strength);
        // Repeats the clamping and rounding of the tested function. With strength 0.5, red is 0.5
        // x 0.7354 x 255 + 0.5, cut to 94; with strength 2 it is 175.
        EXPECT_EQ(UInt8(std::min(0.5F * c.factor, 1.0F) * 255.0F + 0.5F), color.r) << c.strength;
        EXPECT_EQ(UInt8(std::min(0.25F * c.factor, 1.0F) * 255.0F + 0.5F), color.g) << c.strength;
        // Alpha is scaled by the strength like the colour channels.
        EXPECT_EQ(UInt8(std::min(0.4F * c.factor, 1.0F) * 255.0F + 0.5F), color.a) << c.strength;
    }
    EXPECT_NEAR(0.7354F, 1.055F * std::pow(0.5F, 1.0F / 2.4F) - 0.055F, 1e-4F);
    // Channels past 1 are clamped.
    EXPECT_EQ(255, HaloColorFor(ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F), 3.0F, 1.0F).r);
}

// Follows one halo through creation, a move of the light and four ways of losing it, with a return
// after each.
TEST_F(LightGlowTest, ALiveLightKeepsItsHaloUpToDateAndLosesItWhenItStopsBeingLive)
{
    using namespace LightHalosAndFlaresTests;
    GlowingLight glow;
    // Layer 4 must arrive in the halo as the bit 1 << 4 = 16.
    glow.gameObject->SetLayer(4);
    m_Settings->SetHaloStrength(0.5F);
    UpdateLightHalo(glow.Scene());
    ASSERT_NE(0, glow.Scene().haloHandle);
    const HaloRecord* halo = FindHalo(glow.Scene().haloHandle);
    ASSERT_NE(nullptr, halo);
    EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), halo->position);
    // The size takes the strength before its conversion: 0.5 x range.
    EXPECT_FLOAT_EQ(2.0F, halo->size);
    EXPECT_EQ(HaloColorFor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F), 1.0F, 0.5F), halo->color);
    EXPECT_EQ(1 << 4, halo->layers);

    // Refreshing again updates the same halo.
    const int handle = glow.Scene().haloHandle;
    // The matrix is written directly, so the light has to be updated before the halo is; the halo
    // then moves but keeps its handle.
    glow.light.record->localToWorld.SetTranslate(Vector3f(5.0F, 0.0F, 0.0F));
    glow.Update();
    UpdateLightHalo(glow.Scene());
    EXPECT_EQ(handle, glow.Scene().haloHandle);
    EXPECT_EQ(Vector3f(5.0F, 0.0F, 0.0F), FindHalo(handle)->position);

    struct Case
    {
        const char* name;
        // Each pair first takes away one condition for a live halo and then restores it, so every
        // case starts from a light that has its halo.
        void (*stop)(GlowingLight&);
        void (*restart)(GlowingLight&);
    };
    const Case cases[] = {
        {"halo switched off", [](GlowingLight& g) { g.light.record->drawHalo = false; },
         [](GlowingLight& g) { g.light.record->drawHalo = true; }},
        {"light disabled", [](GlowingLight& g) { g.Scene().enabled = false; },
         [](GlowingLight& g) { g.Scene().enabled = true; }},
        {"game object deactivated", [](GlowingLight& g) { g.gameObject->SetActive(false); },
         [](GlowingLight& g) { g.gameObject->SetActive(true); }},
        {"no game object", [](GlowingLight& g) { g.Scene().gameObject = nullptr; },
         [](GlowingLight& g) { g.Scene().gameObject = g.gameObject; }},
    };
    for (const Case& c : cases)
    {
        // Counted relative to the current number, as the halo manager is shared and may hold other
        // halos.
        const size_t before = GetHaloManager()->GetHalos().size();
        c.stop(glow);
        UpdateLightHalo(glow.Scene());
        EXPECT_EQ(0, glow.Scene().haloHandle) << c.name;
        EXPECT_EQ(before - 1, GetHaloManager()->GetHalos().size()) << c.name;
        c.restart(glow);
        UpdateLightHalo(glow.Scene());
        // Only a handle other than 0 is expected, not the former one, because the light is given a
        // new halo.
        EXPECT_NE(0, glow.Scene().haloHandle) << c.name;
    }
}

TEST_F(LightGlowTest, FlaresFollowTheLightAndADirectionalOneItsForwardAxis)
{
    using namespace LightHalosAndFlaresTests;
    GlowingLight lamp(kLightPoint, Vector3f(1.0F, 2.0F, 3.0F));
    lamp.gameObject->SetLayer(3);
    // Flare colours are multiplied by the intensity without clamping: (1, 0.5, 0.25, 1) x 2 = (2,
    // 1, 0.5, 2).
    lamp.light.record->intensity = 2.0F;
    lamp.Update();
    UpdateLightFlare(lamp.Scene());
    ASSERT_NE(-1, lamp.Scene().flareHandle);
    // A flare handle is the index of its slot, so no search is needed, unlike for halos.
    const FlareRecord& record = GetFlareManager().GetFlares()[size_t(lamp.Scene().flareHandle)];
    EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), record.position);
    EXPECT_FALSE(record.directional);
    EXPECT_EQ(GlowingLight::kFlareID, record.flare);
    EXPECT_EQ(m_Settings->GetFlareStrength(), record.brightness);
    EXPECT_EQ(m_Settings->GetFlareFadeSpeed(), record.fadeSpeed);
    EXPECT_EQ(ColorRGBA(2.0F, 1.0F, 0.5F, 2.0F), record.color);
    EXPECT_EQ(1 << 3, record.layers);
    EXPECT_EQ(6, record.ignoreLayers);

    // Shining along -x from far away: the flare sits on the forward axis, not the position.
    RegisterFlareAsset(GlowingLight::kFlareID, nullptr);
    // The constructor registers the shared number again, now with this light's own asset, so the
    // flare resolves once more.
    GlowingLight sun(kLightDirectional, Vector3f(7.0F, 7.0F, 7.0F));
    // The third column of the matrix is the forward axis. Setting it to (-1, 0, 0) and the first
    // to (0, 0, 1) turns the light a quarter round y; its position (7, 7, 7) must not show up in
    // the flare.
    Matrix4x4f& m = sun.light.record->localToWorld;
    m.Get(0, 0) = 0.0F;
    m.Get(2, 0) = 1.0F;
    m.Get(0, 2) = -1.0F;
    m.Get(2, 2) = 0.0F;
    sun.Update();
    UpdateLightFlare(sun.Scene());
    ASSERT_NE(-1, sun.Scene().flareHandle);
    const FlareRecord& sunFlare = GetFlareManager().GetFlares()[size_t(sun.Scene().flareHandle)];
    EXPECT_TRUE(sunFlare.directional);
    EXPECT_EQ(Vector3f(-1.0F, 0.0F, 0.0F), sunFlare.position);

    // A flare that no longer resolves goes.
    RegisterFlareAsset(GlowingLight::kFlareID, nullptr);
    // Withdrawing the asset alone changes nothing in the light; the flare is given up at the next
    // update, when the lookup fails.
    UpdateLightFlare(sun.Scene());
    EXPECT_EQ(-1, sun.Scene().flareHandle);
}

// Goes through the render settings' own call, so the link from the settings to the refresh is
// tested along with the modes.
TEST_F(LightGlowTest, AppliedRenderSettingsRefreshEveryListedLightByMode)
{
    using namespace LightHalosAndFlaresTests;
    GlowingLight glow;
    // Only lights listed in the light manager are reached by the refresh.
    glow.light.Register();

    struct Case
    {
        int mode;
        bool halo, flare;
    };
    // Unknown modes such as 3 and -1 must leave the re-enabled light without either glow.
    const Case cases[] = {{1, true, false}, {2, false, true}, {3, false, false}, {-1, false, false}, {0, true, true}};
    for (const Case& c : cases)
    {
        glow.Scene().enabled = false;
        // Each case starts from nothing: a refresh of the disabled light with mode 0 clears both
        // handles, so whatever is found afterwards came from the mode under test.
        RefreshLightHalosAndFlares(0);
        ASSERT_EQ(0, glow.Scene().haloHandle);
        ASSERT_EQ(-1, glow.Scene().flareHandle);
        glow.Scene().enabled = true;
        m_Settings->UpdateLightHalosAndFlares(c.mode);
        EXPECT_EQ(c.halo, glow.Scene().haloHandle != 0) << c.mode;
        EXPECT_EQ(c.flare, glow.Scene().flareHandle != -1) << c.mode;
    }

    // A deactivated game object loses both on the next refresh.
    glow.gameObject->SetActive(false);
    m_Settings->UpdateLightHalosAndFlares(0);
    EXPECT_EQ(0, glow.Scene().haloHandle);
    EXPECT_EQ(-1, glow.Scene().flareHandle);
}

TEST(FlareRecords, RemovedSlotsAreReusedWithVisibilityZeroForEveryCamera)
{
    using namespace LightHalosAndFlaresTests;
    // The visibility test works in the viewport, so the screen's size is fixed before the camera
    // is used.
    TestScreen screen(100, 100);
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 0.0F, -10.0F));
    FlareManager flares;
    const int a = flares.AddFlare();
    const int b = flares.AddFlare();
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    flares.AddCamera(camera);
    flares.UpdateFlare(b, 1, Vector3f::zero, false, 1.0F, ColorRGBA(1, 1, 1, 1), 3.0F, 1, 0);
    // One update is enough: the step of 3.0 is more than the whole range and the visibility stops
    // at 1.
    flares.UpdateVisibility(camera);
    EXPECT_EQ(1.0F, flares.GetVisibility(camera, b));

    flares.RemoveFlare(b);
    EXPECT_FALSE(flares.GetFlares()[size_t(b)].used);
    // The values stay until the slot is reused, which starts it at 0 again.
    EXPECT_EQ(1.0F, flares.GetFlares()[size_t(b)].brightness);
    // The freed slot is taken before the list grows. Its old visibility of 1 must not carry over,
    // or a new flare would appear without fading in.
    EXPECT_EQ(b, flares.AddFlare());
    EXPECT_TRUE(flares.GetFlares()[size_t(b)].used);
    EXPECT_EQ(0.0F, flares.GetVisibility(camera, b));
    // With both slots in use the list grows, and the camera gets an entry for the new slot too.
    EXPECT_EQ(2, flares.AddFlare());
    EXPECT_EQ(0.0F, flares.GetVisibility(camera, 2));

    flares.RemoveCamera(camera);
    EXPECT_FALSE(flares.HasCamera(camera));
    // -1 tells a camera the manager does not know from a flare that is merely invisible at 0.
    EXPECT_EQ(-1.0F, flares.GetVisibility(camera, 0));
}

TEST(FlareRecords, FlaresFadeInWhenOnScreenAndOutAtHalfTheSpeed)
{
    TestScreen screen(100, 100);
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 0.0F, -10.0F));
    camera.SetOrthographic(true);
    // On the square screen this shows x and y from -1 to 1, which puts the edge cases exactly on
    // the border.
    camera.SetOrthographicSize(1.0F);
    // Seen from z = -10 the far plane is at z = 40, so the flare at 45 lies behind it.
    camera.SetFar(50.0F);
    FlareManager flares;
    flares.AddCamera(camera);

    struct Case
    {
        const char* name;
        Vector3f position;
        bool directional;
        bool visible;
    };
    const Case cases[] = {
        {"centre", Vector3f(0.0F, 0.0F, 0.0F), false, true},
        // On the viewport's left and right edges: not strictly inside.
        {"left edge", Vector3f(-1.0F, 0.0F, 0.0F), false, false},
        {"right edge", Vector3f(1.0F, 0.0F, 0.0F), false, false},
        {"beyond the far plane", Vector3f(0.0F, 0.0F, 45.0F), false, false},
        // A directional flare ignores the far plane: toward the light, whatever the distance.
        {"directional, shining towards the camera", Vector3f(0.0F, 0.0F, -1.0F), true, true},
    };
    for (const Case& c : cases)
    {
        const int slot = flares.AddFlare();
        flares.UpdateFlare(slot, 1, c.position, c.directional, 1.0F, ColorRGBA(1, 1, 1, 1), 0.3F, 1, 0);
        // Without a time manager each update steps by the fade speed: 0.3 up, 0.15 down.
        flares.UpdateVisibility(camera);
        EXPECT_FLOAT_EQ(c.visible ? 0.3F : 0.0F, flares.GetVisibility(camera, slot)) << c.name;
        // With the first update this makes six steps of 0.3, together 1.8, so the visible flares
        // must have stopped at 1.
        for (int i = 0; i < 5; ++i)
            flares.UpdateVisibility(camera);
        EXPECT_FLOAT_EQ(c.visible ? 1.0F : 0.0F, flares.GetVisibility(camera, slot)) << c.name;
        // The next case gets this slot again, starting at visibility 0.
        flares.RemoveFlare(slot);
    }

    // Moved off the screen, a visible flare fades out over twice the frames.
    const int slot = flares.AddFlare();
    flares.UpdateFlare(slot, 1, Vector3f::zero, false, 1.0F, ColorRGBA(1, 1, 1, 1), 0.25F, 1, 0);
    for (int i = 0; i < 4; ++i)
        flares.UpdateVisibility(camera);
    EXPECT_FLOAT_EQ(1.0F, flares.GetVisibility(camera, slot));
    // x = 5 is far outside the visible range of -1 to 1. The speed stays 0.25, so each update now
    // takes away 0.125.
    flares.UpdateFlare(slot, 1, Vector3f(5.0F, 0.0F, 0.0F), false, 1.0F, ColorRGBA(1, 1, 1, 1), 0.25F, 1, 0);
    // Seven steps take 0.875 and leave 0.125; the eighth below reaches 0. These fractions are
    // exact in binary, so no rounding adds up.
    for (int i = 0; i < 7; ++i)
        flares.UpdateVisibility(camera);
    EXPECT_FLOAT_EQ(0.125F, flares.GetVisibility(camera, slot));
    flares.UpdateVisibility(camera);
    EXPECT_FLOAT_EQ(0.0F, flares.GetVisibility(camera, slot));
}

// Checks first where each image lies in the texture and then the quad written for one element.
TEST(FlareGeometry, ImageRectanglesOfTheLayouts)
{
    // Insets that keep a rectangle off its neighbours. They differ, so a mix-up of the two axes
    // would show.
    const float hx = 0.01F, hy = 0.02F;
    struct Case
    {
        int layout, image;
        // Left, top, right and bottom in texture coordinates. In layout 1 the images at the left
        // border start at 0 without an inset, while image 4 is inset on all sides.
        float rect[4];
    };
    const Case cases[] = {
        {0, 0, {hx, hy, 1.0F - hx, 0.5F - hy}},
        {0, 2, {0.5F + hx, 0.5F + hy, 1.0F - hx, 0.75F - hy}},
        {0, 3, {hx, 0.75F + hy, 0.5F - hx, 1.0F - hy}},
        {1, 0, {0.0F, 0.0F, 1.0F - hx, 0.5F - hy}},
        {1, 2, {0.0F, 0.75F, 0.5F - hx, 1.0F - hy}},
        {1, 4, {0.75F + hx, 0.5F + hy, 1.0F - hx, 0.625F - hy}},
        // A 2 x 2 grid: image 3 is the far corner.
        {3, 3, {0.5F + hx, 0.5F + hy, 1.0F - hx, 1.0F - hy}},
        {4, 4, {1.0F / 3.0F + hx, 1.0F / 3.0F + hy, 2.0F / 3.0F - hx, 2.0F / 3.0F - hy}},
    };
    for (const Case& c : cases)
    {
        float rect[4];
        FlareManager::GetImageRect(c.layout, c.image, hx, hy, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.rect[i], rect[i]) << "layout " << c.layout << " image " << c.image << " value " << i;
    }

    // A grid image's quad, flipped vertically, around the element's place on the flare line.
    FlareElementDraw draw = {};
    // Everything not set here stays zero, so no inset applies: image 3 of the 2 x 2 grid spans
    // exactly 0.5 to 1 in both directions.
    draw.element.imageIndex = 3;
    // Halfway between the light and the screen centre: x = 2 x (1 - 0.5) = 1.
    draw.element.position = 0.5F;
    // The size is multiplied by the depth, so a flare seen in perspective looks equally large at
    // any distance.
    draw.element.size = 10.0F;
    draw.element.useLightColor = 0;
    draw.element.color = ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F);
    draw.brightness = 1.0F;
    draw.textureLayout = 3;
    draw.cameraSpacePosition = Vector3f(2.0F, 0.0F, -10.0F);
    FlareVertex v[4];
    FlareManager::WriteElementVertices(draw, false, v);
    // Half size 10 x -10 x 0.01 = -1 around (1, 0).
    EXPECT_EQ(Vector3f(2.0F, 1.0F, -10.0F), v[0].position);
    EXPECT_EQ(Vector3f(0.0F, 1.0F, -10.0F), v[1].position);
    EXPECT_EQ(Vector3f(0.0F, -1.0F, -10.0F), v[2].position);
    EXPECT_EQ(Vector3f(2.0F, -1.0F, -10.0F), v[3].position);
    EXPECT_FLOAT_EQ(1.0F, v[0].u);
    // The image covers v from 0.5 to 1, and the flip turns these into 0.5 and 0.
    EXPECT_FLOAT_EQ(0.5F, v[0].v);
    EXPECT_FLOAT_EQ(0.5F, v[2].u);
    EXPECT_FLOAT_EQ(0.0F, v[2].v);
    // The element's own colour at brightness 1, as the light's colour is switched off; 0.5 is
    // rounded to 128.
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), v[0].color);
}
