#pragma once
// RenderSettings (class 104, manager-table slot 24): a scene's fog, ambient lighting, skybox
// material, halo and flare strengths, default spot cookie, default reflection and sun. When the
// active scene's settings are loaded, and whenever the active scene changes, they apply themselves:
// fog values and keywords, the attenuation and halo textures, the effective ambient probe. The
// forward loop writes the ambient colours for each camera it renders (ApplyAmbientColors).
//   if (RenderSettings* settings = PeekRenderSettings())
//       float fade = settings->FogFactorAt(distance);
//
// Main thread only.

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Rendering/ClassReference.h"

#include <type_traits>

class ShaderKeywordSet;
struct BuiltinShaderParamValues;
struct ShaderPassContext;

namespace RenderSettingsNames
{
struct Material
{
    static const char* Get() { return "Material"; }
};
struct Texture2D
{
    static const char* Get() { return "Texture2D"; }
};
struct Cubemap
{
    static const char* Get() { return "Cubemap"; }
};
struct Light
{
    static const char* Get() { return "Light"; }
};
} // namespace RenderSettingsNames

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

enum AmbientMode
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

class RenderSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(RenderSettings)),
    };

    typedef ClassReference<ClassID(Material), RenderSettingsNames::Material> MaterialReference;
    typedef ClassReference<ClassID(Texture2D), RenderSettingsNames::Texture2D> Texture2DReference;
    typedef ClassReference<ClassID(Cubemap), RenderSettingsNames::Cubemap> CubemapReference;
    typedef ClassReference<ClassID(Light), RenderSettingsNames::Light> LightReference;

    explicit RenderSettings(MemoryLabel label);

    // The class's start-up and clean-up: the listener of active-scene changes.
    static void InitializeClass();
    static void CleanupClass();

    void InitializeDefaults() override;
    // Fog density and halo strength within [0, 1], reflection resolution at least 2, linear fog end
    // beyond its start, reflection bounces within [1, 5].
    void CheckConsistency() override;
    // Mode 0 applies the settings when they are the active scene's (slot 24).
    void PostLoad(int mode) override;

    // Textures, spot cookie, ambient probe, fog, halo texture and the lights' halos and flares; the
    // device's values only when a device exists, the global pass context's only while it exists.
    void Apply();
    // The fog values of the device's block and the fog keywords.
    void ApplyFog();
    void ApplyFog(BuiltinShaderParamValues& values, ShaderKeywordSet& keywords) const;
    // The four ambient values of the device's block.
    void ApplyAmbientColors();
    void ApplyAmbientColors(BuiltinShaderParamValues& values) const;
    // Recomputes the effective ambient probe.
    void UpdateAmbientProbe();
    // Refreshes the halo and flare of every light, through the lighting's refresh: mode 0 halo
    // then flare of each light, 1 halos only, 2 flares only, any other value nothing.
    void UpdateLightHalosAndFlares(int mode);

    // What the lighting installs to refresh its lights' halos and flares (null: none).
    typedef void (*LightHaloAndFlareRefresh)(int mode);
    static void SetLightHaloAndFlareRefresh(LightHaloAndFlareRefresh refresh);
    // What the lighting installs to take the default reflection (a cube map's instance ID and the
    // intensity) whenever the settings are applied (null: none).
    typedef void (*DefaultReflectionListener)(SInt32 cubemapInstanceID, float intensity);
    static void SetDefaultReflectionListener(DefaultReflectionListener listener);
    // The sun as lighting shows it: its light component (null for a light without one), its final
    // colour and the direction it shines along.
    struct SunLight
    {
        Object* light = nullptr;
        ColorRGBA finalColor = ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F);
        Vector3f forward = Vector3f(0.0F, 0.0F, 1.0F);
    };
    // What the lighting installs: a light component's values, and the main light (the most
    // important directional light, usable or not).
    struct SunLookup
    {
        bool (*describe)(Object& light, SunLight& out);
        bool (*findMainLight)(SunLight& out);
    };
    static void SetSunLookup(const SunLookup* lookup);
    // The sun: m_Sun when the reference resolves, else the main light; false without either (and
    // while no lighting is installed).
    bool GetSun(SunLight& out) const;
    void SetSunInstanceID(SInt32 instanceID)
    {
        NotePictureChange("render settings");
        m_Sun.SetInstanceID(instanceID);
    }
    // m_CustomReflection in the custom mode, m_GeneratedSkyboxReflection in mode 0.
    SInt32 GetDefaultReflectionTextureID() const;
    // Stores the switch and writes the fog again.
    void SetUseFog(bool fog);

    // 1 - exp(-(density x distance)^2) with fog on, whatever the mode; 0 with fog off.
    float FogFactorAt(float distance) const;
    ColorRGBA GetAmbientSkyTimesIntensity() const;
    // Half the sky colour times the intensity, linearised in the linear colour space.
    ColorRGBA GetLightModelAmbient() const;
    // Null without a cookie of its own and without the built-in one.
    Object* GetSpotCookie() const;

    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    const ColorRGBA& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBA& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBA& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int GetAmbientMode() const { return m_AmbientMode; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    int GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetEffectiveAmbientProbe() const { return m_EffectiveAmbientProbe; }
    const MaterialReference& GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    SInt32 GetSpotCookieInstanceID() const { return m_SpotCookie.GetInstanceID(); }

    // Setters of the values that the settings' users and tests change; CheckConsistency keeps them
    // in range.
    void SetFogMode(int mode)
    {
        NotePictureChange("render settings");
        m_FogMode = mode;
    }
    void SetFogDensity(float density)
    {
        NotePictureChange("render settings");
        m_FogDensity = density;
    }
    void SetLinearFogRange(float start, float end)
    {
        NotePictureChange("render settings");
        m_LinearFogStart = start;
        m_LinearFogEnd = end;
    }
    void SetFogColor(const ColorRGBA& color)
    {
        NotePictureChange("render settings");
        m_FogColor = color;
    }
    void SetAmbientColors(const ColorRGBA& sky, const ColorRGBA& equator, const ColorRGBA& ground)
    {
        NotePictureChange("render settings");
        m_AmbientSkyColor = sky;
        m_AmbientEquatorColor = equator;
        m_AmbientGroundColor = ground;
    }
    void SetAmbientIntensity(float intensity)
    {
        NotePictureChange("render settings");
        m_AmbientIntensity = intensity;
    }
    void SetAmbientMode(int mode)
    {
        NotePictureChange("render settings");
        m_AmbientMode = mode;
    }
    void SetAmbientProbe(const SphericalHarmonicsL2& probe)
    {
        NotePictureChange("render settings");
        m_AmbientProbe = probe;
    }
    void SetSkyboxMaterial(SInt32 instanceID)
    {
        NotePictureChange("render settings");
        m_SkyboxMaterial.SetInstanceID(instanceID);
    }
    void SetHaloStrength(float strength)
    {
        NotePictureChange("render settings");
        m_HaloStrength = strength;
    }
    void SetReflectionBounces(int bounces)
    {
        NotePictureChange("render settings");
        m_ReflectionBounces = bounces;
    }
    void SetReflectionIntensity(float intensity)
    {
        NotePictureChange("render settings");
        m_ReflectionIntensity = intensity;
    }
    void SetDefaultReflectionResolution(int resolution)
    {
        NotePictureChange("render settings");
        m_DefaultReflectionResolution = resolution;
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void OnActiveSceneChanged(int previousScene, int newScene);
    // Data stored by earlier versions, after the converting read.
    void UpgradeOldData(ConvertingReadTransfer& transfer, bool readAmbientLight, const ColorRGBA& ambientLight);
    void ApplyHaloTexture(ShaderPassContext& context);

    bool m_Fog;
    ColorRGBA m_FogColor;
    SInt32 m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBA m_AmbientSkyColor;
    ColorRGBA m_AmbientEquatorColor;
    ColorRGBA m_AmbientGroundColor;
    float m_AmbientIntensity;
    SInt32 m_AmbientMode;
    MaterialReference m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    Texture2DReference m_HaloTexture;
    Texture2DReference m_SpotCookie;
    SInt32 m_DefaultReflectionMode;
    SInt32 m_DefaultReflectionResolution;
    SInt32 m_ReflectionBounces;
    float m_ReflectionIntensity;
    CubemapReference m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe;
    CubemapReference m_GeneratedSkyboxReflection;
    LightReference m_Sun;
    SphericalHarmonicsL2 m_EffectiveAmbientProbe;
};

template<typename TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kNotEditableMetaFlag);
        transfer.Transfer(m_HaloTexture, "m_HaloTexture");
        transfer.Transfer(m_SpotCookie, "m_SpotCookie");
        transfer.Transfer(m_CustomReflection, "m_CustomReflection", kNotEditableMetaFlag);
        transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kNotEditableMetaFlag);
        transfer.Transfer(m_Sun, "m_Sun");
        return;
    }
    transfer.Transfer(m_Fog, "m_Fog", kNotEditableMetaFlag);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kNotEditableMetaFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kNotEditableMetaFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kNotEditableMetaFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kNotEditableMetaFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kNotEditableMetaFlag);
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kNotEditableMetaFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", kNotEditableMetaFlag);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kNotEditableMetaFlag);
    transfer.Transfer(m_Sun, "m_Sun");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        ColorRGBA ambientLight = m_AmbientSkyColor;
        bool readAmbientLight = false;
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(ambientLight, "m_AmbientLight");
            readAmbientLight = transfer.DidReadLastField();
        }
        UpgradeOldData(transfer, readAmbientLight, ambientLight);
    }
}

// The active scene's settings (slot 24); they must be loaded.
RenderSettings& GetRenderSettings();
// The same, or null while the slot is empty.
RenderSettings* PeekRenderSettings();
