#include "Scripts/App/VisualEffects.h"

#include "Runtime/Materials/Testing/PackedShaders.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Textures/Textures.h"
#include "Scripts/Map/TileBehaviour.h"

#include <gtest/gtest.h>

namespace VisualEffectsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::ScreenRippleEffect;

class ScreenRipples : public AppFrameTest
{
protected:
    ScreenRippleEffect* NewEffect(bool withShader = true)
    {
        OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Eye"));
        OrvexEngine::Camera* camera = eye->AddComponent<OrvexEngine::Camera>();
        // Awake runs when the component is added: the scene references are set on an inactive
        // object first, as a loaded scene has them.
        eye->SetActive(false);
        auto* effect = eye->AddComponent<ScreenRippleEffect>();
        effect->m_Camera = camera;
        effect->m_Shader = withShader ? m_RippleShader : nullptr;
        eye->SetActive(true);
        return effect;
    }
    void SetUp() override
    {
        AppFrameTest::SetUp();
        m_Ripple = LoadPackedShaderSource(ReadProjectShaderSource("App-ScreenRipple.shader"));
        ASSERT_NE(nullptr, m_Ripple);
        m_RippleShader = static_cast<OrvexEngine::Shader*>(GetScriptingWrapper(m_Ripple));
    }
    void TearDown() override
    {
        if (m_Ripple != nullptr)
            DestroySingleObject(m_Ripple);
        AppFrameTest::TearDown();
    }
    Shader* m_Ripple = nullptr;
    OrvexEngine::Shader* m_RippleShader = nullptr;
    static float Alpha(OrvexEngine::Texture2D* texture, std::int32_t column)
    {
        return texture->GetPixels32().GetAt(column).a / 255.0F;
    }
};

// The droplets start on the timer, in turn, at the screen centre; the timer keeps the rest of the
// frame; an interval of 0 or less starts none while the droplets still age.
TEST_F(ScreenRipples, DropletsStartOnTheTimerInTurnAndAgeEveryFrame)
{
    struct Case
    {
        float interval;
        float frame;
        std::int32_t drops;
        float timer;
    };
    const Case cases[] = {
        {2.0F, 4.5F, 2, 0.5F},
        {2.0F, 2.0F, 0, 2.0F},
        {0.0F, 4.5F, 0, 0.0F},
        {-1.0F, 4.5F, 0, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        ScreenRippleEffect* effect = NewEffect();
        effect->m_DropInterval = c.interval;
        MapTestSupport::s_DeltaTime = c.frame;
        effect->Update();
        EXPECT_EQ(c.drops, effect->m_DropCount);
        EXPECT_FLOAT_EQ(c.timer, effect->m_Timer);
        for (std::int32_t i = 0; i < ScreenRippleEffect::kDropletCount; ++i)
        {
            const bool started = i < c.drops;
            EXPECT_FLOAT_EQ(started ? c.frame : 1000.0F + c.frame, effect->m_Droplets[i].m_Age) << i;
            EXPECT_EQ(started ? 0.5F : 0.0F, effect->m_Droplets[i].m_Position.x) << i;
        }
        OrvexEngine::Object::DestroyImmediate(effect->get_gameObject());
    }

    // The fourth droplet restarts the first.
    ScreenRippleEffect* effect = NewEffect();
    for (int i = 0; i < 4; ++i)
        effect->Emit();
    EXPECT_EQ(4, effect->m_DropCount);
    EXPECT_EQ(0.0F, effect->m_Droplets[0].m_Age);
    OrvexEngine::Object::DestroyImmediate(effect->get_gameObject());
}

// The waveform is baked into a 2048 x 1 alpha texture that clamps and filters bilinearly, and the
// material of the ripple shader carries it and the shader values of the droplets, the camera's
// aspect and the strengths; without a shader the effect makes no material and draws nothing.
TEST_F(ScreenRipples, TheWaveformIsBakedAndTheShaderValuesFollowTheDropletsAndTheCamera)
{
    ScreenRippleEffect* effect = NewEffect();
    OrvexEngine::Texture2D* gradient = effect->m_GradientTexture;
    ASSERT_NE(nullptr, gradient);
    EXPECT_EQ(2048, gradient->get_width());
    EXPECT_EQ(1, gradient->get_height());
    EXPECT_EQ(OrvexEngine::TextureFormat::Alpha8, gradient->get_format());
    EXPECT_EQ(OrvexEngine::TextureWrapMode::Clamp, gradient->get_wrapMode());
    EXPECT_EQ(OrvexEngine::FilterMode::Bilinear, gradient->get_filterMode());
    // Columns at the keys' times: 0 -> 0.5, 0.05 (column 102.4) -> about 1, 0.15 -> about 0.1.
    EXPECT_NEAR(0.5F, Alpha(gradient, 0), 1.0F / 255.0F);
    EXPECT_NEAR(1.0F, Alpha(gradient, 102), 0.01F);
    EXPECT_NEAR(0.1F, Alpha(gradient, 307), 0.01F);
    EXPECT_NEAR(0.5F, Alpha(gradient, 2047), 0.01F);

    OrvexEngine::Material* material = effect->m_Material;
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(OrvexEngine::HideFlags::DontSave, material->get_hideFlags());
    EXPECT_EQ(static_cast<OrvexEngine::Texture*>(gradient),
              material->GetTexture(Kestro::String::New(ScreenRippleEffect::kGradientProperty)));
    effect->m_DropInterval = 1.0F;
    MapTestSupport::s_DeltaTime = 1.25F;
    effect->Update();
    const float aspect = effect->m_Camera->get_aspect();
    const OrvexEngine::Color drop = material->GetColor(Kestro::String::New("_Drop1"));
    EXPECT_FLOAT_EQ(0.5F * aspect, drop.r);
    EXPECT_FLOAT_EQ(0.5F, drop.g);
    EXPECT_FLOAT_EQ(1.25F, drop.b);
    const OrvexEngine::Color params1 = material->GetColor(Kestro::String::New(ScreenRippleEffect::kParams1Property));
    EXPECT_FLOAT_EQ(aspect, params1.r);
    EXPECT_FLOAT_EQ(1.0F / 0.4F, params1.b);
    const OrvexEngine::Color params2 = material->GetColor(Kestro::String::New(ScreenRippleEffect::kParams2Property));
    EXPECT_FLOAT_EQ(1.0F / aspect, params2.g);
    EXPECT_FLOAT_EQ(0.5F, params2.b);
    EXPECT_FLOAT_EQ(0.1F, params2.a);
    EXPECT_EQ(1.0F, material->GetColor(Kestro::String::New(ScreenRippleEffect::kReflectionProperty)).b);
    OrvexEngine::Object::DestroyImmediate(effect->get_gameObject());

    ScreenRippleEffect* bare = NewEffect(false);
    EXPECT_EQ(nullptr, bare->m_Material);
    MapTestSupport::s_DeltaTime = 3.0F;
    bare->Update();
    EXPECT_EQ(1, bare->m_DropCount) << "the droplets run without a material";
    OrvexEngine::Object::DestroyImmediate(bare->get_gameObject());
}
// A billboard's forward follows its axis turned by the main camera's rotation, with the camera's up
// as its up: flat markers face a tilted camera. An axis of (0, 0, 0) looks at the object's own
// position, which leaves its rotation as it was.
TEST_F(ScreenRipples, BillboardsTurnTheirAxisWithTheMainCamera)
{
    using OrvexApp::CameraFacingBillboard;
    using OrvexEngine::Quaternion;
    using OrvexEngine::Vector3;
    OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Eye"));
    OrvexEngine::Camera* camera = eye->AddComponent<OrvexEngine::Camera>();
    // The map's camera looks straight down, tilted by 30 degrees about x.
    eye->get_transform()->set_rotation(Quaternion::Euler(60.0F, 0.0F, 0.0F));
    DeviceStandIn::s_MainCamera = camera;
    const Quaternion rotation = eye->get_transform()->get_rotation();

    struct Case
    {
        Vector3 axis;
        Vector3 forward; // expected; (0, 0, 0): the rotation stays
    };
    const Case cases[] = {
        {Vector3{0.0F, 1.0F, 0.0F}, rotation * Vector3{0.0F, 1.0F, 0.0F}},
        {Vector3{0.0F, 0.0F, -1.0F}, rotation * Vector3{0.0F, 0.0F, -1.0F}},
        {Vector3{0.0F, 0.0F, 0.0F}, Vector3{0.0F, 0.0F, 0.0F}},
    };
    for (const Case& c : cases)
    {
        OrvexEngine::GameObject* marker = OrvexEngine::GameObject::New(Kestro::String::New("Marker"));
        marker->get_transform()->set_position(Vector3{3.0F, 0.0F, -2.0F});
        const Quaternion before = Quaternion::Euler(0.0F, 45.0F, 0.0F);
        marker->get_transform()->set_rotation(before);
        auto* billboard = marker->AddComponent<CameraFacingBillboard>();
        billboard->m_BillboardAxis = c.axis;
        billboard->Update();
        const Vector3 forward = marker->get_transform()->get_rotation() * Vector3{0.0F, 0.0F, 1.0F};
        const Vector3 expected =
            Vector3::SqrMagnitude(c.forward) > 0.0F ? c.forward : before * Vector3{0.0F, 0.0F, 1.0F};
        EXPECT_NEAR(expected.x, forward.x, 1e-4F) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
        EXPECT_NEAR(expected.y, forward.y, 1e-4F) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
        EXPECT_NEAR(expected.z, forward.z, 1e-4F) << c.axis.x << " " << c.axis.y << " " << c.axis.z;
        EXPECT_EQ(marker->get_transform(), billboard->m_CachedTransform);
        OrvexEngine::Object::DestroyImmediate(marker);
    }
    DeviceStandIn::s_MainCamera = nullptr;
    OrvexEngine::Object::DestroyImmediate(eye);
}
} // namespace VisualEffectsTests
