/*
 * Registers two scripted components with the class system and implements them: a billboard that
 * follows the main camera's rotation, and a camera effect that draws ripples through a shader. The
 * ripple effect bakes its waveform into a texture once in Awake and then builds its material.
 * After that, Update starts and ages droplets and copies their state into the material, which
 * OnRenderImage uses to draw the frame. The material is the link between these steps: while it is
 * missing, the droplets still run but shader values and drawing are skipped.
 */
#include "Scripts/App/VisualEffects.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Materials/Materials.h"
#include "Scripts/Engine/Textures/Textures.h"

#include <string>

KESTRO_CLASS(OrvexApp::CameraFacingBillboard, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "CameraFacingBillboard")
{
    using OrvexApp::CameraFacingBillboard;
    // The cached transform is found again at run time, so it is kept out of the serialised data;
    // the axis below it is a setting and stays in.
    c.Field("cachedTransform", &CameraFacingBillboard::m_CachedTransform,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("billboardAxis", &CameraFacingBillboard::m_BillboardAxis);
    c.Constructor<&CameraFacingBillboard::Ctor>();
    c.Method<&CameraFacingBillboard::Awake>("Awake");
    c.Method<&CameraFacingBillboard::Update>("Update");
}

KESTRO_CLASS(OrvexApp::ScreenRippleEffect, OrvexEngine::MonoBehaviour, OrvexApp::kAppImage, OrvexApp::kAppNamespace,
             "ScreenRippleEffect")
{
    using OrvexApp::ScreenRippleEffect;
    c.Field("waveform", &ScreenRippleEffect::m_Waveform);
    c.Field("refractionStrength", &ScreenRippleEffect::m_RefractionStrength);
    c.Field("reflectionColor", &ScreenRippleEffect::m_ReflectionColor);
    c.Field("reflectionStrength", &ScreenRippleEffect::m_ReflectionStrength);
    c.Field("waveSpeed", &ScreenRippleEffect::m_WaveSpeed);
    c.Field("dropInterval", &ScreenRippleEffect::m_DropInterval);
    c.Field("shader", &ScreenRippleEffect::m_Shader);
    c.Field("camera", &ScreenRippleEffect::m_Camera);
    // From here on the fields are run-time state that Awake and Update build up, so they are not
    // serialised, unlike the settings above.
    c.Field("gradientTexture", &ScreenRippleEffect::m_GradientTexture,
            Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("material", &ScreenRippleEffect::m_Material, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("timer", &ScreenRippleEffect::m_Timer, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("dropCount", &ScreenRippleEffect::m_DropCount, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Constructor<&ScreenRippleEffect::Ctor>();
    c.Method<&ScreenRippleEffect::Awake>("Awake");
    c.Method<&ScreenRippleEffect::Update>("Update");
    c.Method<&ScreenRippleEffect::OnRenderImage>("OnRenderImage");
}

namespace OrvexApp
{
void CameraFacingBillboard::Ctor()
{
    // With this axis the object's forward points against the camera's view direction, towards the
    // viewer.
    m_BillboardAxis = OrvexEngine::Vector3{0.0F, 0.0F, -1.0F};
}

void CameraFacingBillboard::Awake()
{
    m_CachedTransform = get_transform();
}

// Uses only the camera's rotation, not its position, so billboards with the same axis stay
// parallel wherever they stand. Without a main camera the object keeps its last rotation.
void CameraFacingBillboard::Update()
{
    OrvexEngine::Camera* camera = OrvexEngine::Camera::get_main();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return;
    // Covers an Update that comes before Awake has filled the cache.
    if (m_CachedTransform == nullptr)
        m_CachedTransform = get_transform();
    const OrvexEngine::Quaternion rotation = camera->get_transform()->get_rotation();
    const OrvexEngine::Vector3 position = m_CachedTransform->get_position();
    // LookAt takes a point, so the turned axis is added to the object's position. With an
    // unrotated camera and the default axis, an object at (3, 0, -2) looks at (3, 0, -3).
    m_CachedTransform->LookAt(position + rotation * m_BillboardAxis, rotation * OrvexEngine::Vector3::get_up());
}

namespace ScreenRippleDetail
{
// The waveform's keys (time, value), all tangents 0.
constexpr float kWaveform[][2] = {{0.0F, 0.5F},   {0.05F, 1.0F},  {0.15F, 0.1F}, {0.25F, 0.8F},
                                  {0.35F, 0.3F},  {0.45F, 0.6F},  {0.55F, 0.4F}, {0.65F, 0.55F},
                                  {0.75F, 0.46F}, {0.85F, 0.52F}, {0.99F, 0.5F}};
constexpr float kNewDropletAge = 1000.0F;
} // namespace ScreenRippleDetail

// One static pointer serves all effects, so a replacement set by a test affects each of them until
// it is put back.
ScreenRippleEffect::BlitCall ScreenRippleEffect::s_Blit =
    [](OrvexEngine::RenderTexture* source, OrvexEngine::RenderTexture* destination, OrvexEngine::Material* material) {
        OrvexEngine::Graphics::Blit(source, destination, material);
    };

// Sets the defaults, among them the waveform curve, which Awake samples later; a curve or value
// changed before Awake is the one that counts for the baked texture.
void ScreenRippleEffect::Ctor()
{
    using namespace ScreenRippleDetail;
    auto keys = Kestro::ArrayRef<OrvexEngine::Keyframe>::New(std::size(kWaveform));
    for (std::size_t i = 0; i < std::size(kWaveform); ++i)
    {
        OrvexEngine::Keyframe key{};
        key.Ctor(kWaveform[i][0], kWaveform[i][1]);
        keys.SetAt(static_cast<std::int32_t>(i), key);
    }
    m_Waveform =
        static_cast<OrvexEngine::AnimationCurve*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::AnimationCurve*>()));
    m_Waveform->Ctor(keys);
    m_RefractionStrength = 0.5F;
    m_ReflectionColor = OrvexEngine::Color{0.0F, 0.0F, 1.0F, 1.0F};
    m_ReflectionStrength = 0.1F;
    m_WaveSpeed = 0.4F;
    m_DropInterval = 2.0F;
    for (RippleDroplet& droplet : m_Droplets)
        droplet = RippleDroplet{OrvexEngine::Vector2{0.0F, 0.0F}, ScreenRippleDetail::kNewDropletAge};
}

void ScreenRippleEffect::Awake()
{
    // All droplets begin as long finished, so no ripple shows until Emit sets an age to 0.
    for (RippleDroplet& droplet : m_Droplets)
        droplet = RippleDroplet{OrvexEngine::Vector2{0.0F, 0.0F}, ScreenRippleDetail::kNewDropletAge};

    m_GradientTexture = OrvexEngine::Texture2D::New(kGradientWidth, 1, OrvexEngine::TextureFormat::Alpha8, false);
    m_GradientTexture->set_wrapMode(OrvexEngine::TextureWrapMode::Clamp);
    m_GradientTexture->set_filterMode(OrvexEngine::FilterMode::Bilinear);
    const float step = 1.0F / static_cast<float>(kGradientWidth);
    for (std::int32_t i = 0; i < kGradientWidth; ++i)
    {
        // Column i holds the curve at i / 2048: column 102 samples about 0.0498, next to the peak
        // of 1 at 0.05, and column 2047 lies past the last key at 0.99 and gives 0.5. Without a
        // curve the texture is all 0.
        const float a = m_Waveform != nullptr ? m_Waveform->Evaluate(static_cast<float>(i) * step) : 0.0F;
        // An Alpha8 texture keeps only the alpha, so the other three channels do not matter.
        m_GradientTexture->SetPixel(i, 0, OrvexEngine::Color{a, a, a, a});
    }
    // SetPixel changes the copy in main memory; Apply sends it to the GPU.
    m_GradientTexture->Apply();

    if (!OrvexEngine::Object::op_Implicit(m_Camera))
        m_Camera = GetComponent<OrvexEngine::Camera>();
    if (!OrvexEngine::Object::op_Implicit(m_Shader))
        m_Shader = OrvexEngine::Shader::Find(Kestro::String::New(kShaderName));
    if (!OrvexEngine::Object::op_Implicit(m_Shader))
    {
        OrvexEngine::Debug::LogWarning(
            Kestro::String::New("The screen ripple effect has no shader: it draws nothing."));
        // m_Material stays unset, which is what OnRenderImage and UpdateShaderParameters test for.
        // The texture is already baked by then.
        return;
    }
    m_Material = OrvexEngine::Material::New(m_Shader);
    m_Material->set_hideFlags(OrvexEngine::HideFlags::DontSave);
    m_Material->SetTexture(Kestro::String::New(kGradientProperty), m_GradientTexture);
    // Gives the material its values at once, so an image drawn before the first Update does not
    // use the shader's defaults.
    UpdateShaderParameters();
}

void ScreenRippleEffect::Update()
{
    const float delta = OrvexEngine::Time::get_deltaTime();
    // The test also guards the loop below, which would never end if it subtracted 0 or a negative
    // interval.
    if (m_DropInterval > 0.0F)
    {
        m_Timer += delta;
        // A long frame can start several droplets, and the rest is carried over: with an interval
        // of 2 and a frame of 4.5, two start and 0.5 remains. A timer of exactly 2 waits for the
        // next frame.
        while (m_Timer > m_DropInterval)
        {
            Emit();
            m_Timer -= m_DropInterval;
        }
    }
    // Ageing follows emission, so a droplet started in this frame already has the frame's full
    // time as its age.
    for (RippleDroplet& droplet : m_Droplets)
        droplet.m_Age += delta;
    UpdateShaderParameters();
}

void ScreenRippleEffect::OnRenderImage(OrvexEngine::RenderTexture* source, OrvexEngine::RenderTexture* destination)
{
    if (s_Blit != nullptr && OrvexEngine::Object::op_Implicit(m_Material))
        s_Blit(source, destination, m_Material);
}

void ScreenRippleEffect::Emit()
{
    // The count keeps growing and the remainder picks the slot: counts 0, 1, 2 use the three
    // slots, and count 3 restarts the first, even if its ripple is still running.
    RippleDroplet& droplet = m_Droplets[m_DropCount % kDropletCount];
    ++m_DropCount;
    droplet.m_Position = OrvexEngine::Vector2{0.5F, 0.5F};
    const std::string line = std::to_string(droplet.m_Position.x) + " (droplet x), " +
                             std::to_string(droplet.m_Position.y) + " (droplet y), half screen width " +
                             std::to_string(OrvexEngine::Screen::get_width() / 2);
    OrvexEngine::Debug::Log(Kestro::String::New(line));
    droplet.m_Age = 0.0F;
}

void ScreenRippleEffect::UpdateShaderParameters()
{
    if (!OrvexEngine::Object::op_Implicit(m_Material))
        return;
    // Without a camera the screen is taken as square.
    const float aspect = OrvexEngine::Object::op_Implicit(m_Camera) ? m_Camera->get_aspect() : 1.0F;
    for (std::int32_t i = 0; i < kDropletCount; ++i)
    {
        const RippleDroplet& droplet = m_Droplets[i];
        // x is scaled by the aspect so that both axes use the screen height as their unit and
        // ripples come out round. At an aspect of 1.5 the centre (0.5, 0.5) is passed as (0.75,
        // 0.5), with the age in z.
        m_Material->SetVector(
            Kestro::String::New(kDropletProperties[i]),
            OrvexEngine::Vector4{droplet.m_Position.x * aspect, droplet.m_Position.y, droplet.m_Age, 0.0F});
    }
    m_Material->SetColor(Kestro::String::New(kReflectionProperty), m_ReflectionColor);
    // The speed is passed as its inverse, time per unit of distance: the default of 0.4 gives 2.5.
    m_Material->SetVector(Kestro::String::New(kParams1Property),
                          OrvexEngine::Vector4{aspect, 1.0F, 1.0F / m_WaveSpeed, 0.0F});
    // The first two values undo the aspect scaling in the other direction: at an aspect of 2 they
    // are 1 and 0.5. The two strengths fill z and w.
    m_Material->SetVector(Kestro::String::New(kParams2Property),
                          OrvexEngine::Vector4{1.0F, 1.0F / aspect, m_RefractionStrength, m_ReflectionStrength});
}
} // namespace OrvexApp
