#pragma once
// Small rendering helpers of the application: its markers and a screen effect.
//
// CameraFacingBillboard turns its object towards the main camera every frame, so that flat markers
// stay readable while the camera tilts: the object looks at its position plus the camera's
// rotation applied to billboardAxis, with the camera's up as up. An axis of (0, 0, 0) looks at the
// object's own position.
//   quad->AddComponent<CameraFacingBillboard>()->m_BillboardAxis = Vector3{0, 1, 0};

#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
struct AnimationCurve;
struct Camera;
struct Material;
struct RenderTexture;
struct Shader;
struct Texture2D;
} // namespace OrvexEngine

namespace OrvexApp
{
struct CameraFacingBillboard : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Transform* m_CachedTransform;
    OrvexEngine::Vector3 m_BillboardAxis;

    void Ctor();
    void Awake();
    void Update();
};

// ScreenRippleEffect, on a camera's object, draws the screen through a material whose shader adds
// water-like ripples spreading from droplets. One droplet starts at the screen centre every drop
// interval (none while the interval is 0 or less); three droplets are reused in turn, so at most
// three ripples run at once. The wave's height over its radius is the waveform curve, baked once
// into a 2048 x 1 alpha texture; each frame sets only six shader values.
//   camera->get_gameObject()->AddComponent<ScreenRippleEffect>();
struct RippleDroplet
{
    // Screen-relative position (0..1) and seconds since the droplet started (1000: long done).
    OrvexEngine::Vector2 m_Position;
    float m_Age;
};

struct ScreenRippleEffect : OrvexEngine::MonoBehaviour
{
    static constexpr std::int32_t kDropletCount = 3;
    static constexpr std::int32_t kGradientWidth = 2048;
    static constexpr const char kDropletProperties[kDropletCount][8] = {"_Drop1", "_Drop2", "_Drop3"};
    static constexpr const char kReflectionProperty[] = "_Reflection";
    static constexpr const char kParams1Property[] = "_Params1";
    static constexpr const char kParams2Property[] = "_Params2";
    static constexpr const char kGradientProperty[] = "_GradTex";
    // The ripple shader (Data/Shaders/App-ScreenRipple.shader), used when the scene sets none.
    static constexpr const char kShaderName[] = "App/ScreenRipple";

    OrvexEngine::AnimationCurve* m_Waveform;
    float m_RefractionStrength;
    OrvexEngine::Color m_ReflectionColor;
    float m_ReflectionStrength;
    float m_WaveSpeed;
    float m_DropInterval;
    OrvexEngine::Shader* m_Shader;
    OrvexEngine::Camera* m_Camera;
    // Plain values only: the collector has nothing to find in them.
    RippleDroplet m_Droplets[kDropletCount];
    OrvexEngine::Texture2D* m_GradientTexture;
    OrvexEngine::Material* m_Material;
    float m_Timer;
    std::int32_t m_DropCount;

    // How OnRenderImage copies through the material: the engine's blit (Graphics.Blit, every
    // pass); a test may put a recording call in its place.
    using BlitCall = void (*)(OrvexEngine::RenderTexture* source, OrvexEngine::RenderTexture* destination,
                              OrvexEngine::Material* material);
    static BlitCall s_Blit;

    void Ctor();
    // Droplets, the baked waveform and the material. Without a shader set, the ripple shader is
    // found by name (none found: no material, logged); without a camera set, the object's own.
    void Awake();
    // Emission on the timer, ageing, shader values.
    void Update();
    // The source drawn into the destination through the ripple material.
    void OnRenderImage(OrvexEngine::RenderTexture* source, OrvexEngine::RenderTexture* destination);
    // Restarts the next droplet in turn at the screen centre.
    void Emit();
    void UpdateShaderParameters();
};
} // namespace OrvexApp
