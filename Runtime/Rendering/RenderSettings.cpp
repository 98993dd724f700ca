/*
 * Turns a scene's stored fog, ambient, halo and reflection values into the state that shaders and
 * the lighting read. Loaded fields are first upgraded from older versions; Apply, reached from
 * PostLoad or from a change of active scene, then pushes them out. Fog and ambient values go by
 * name into a block of built-in shader vectors, fog modes become keywords, and textures go to the
 * shader pass context. The lighting is reached only through hooks held in file-level statics,
 * which all instances share and which may be null.
 */
#include "Runtime/Rendering/RenderSettings.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(RenderSettings, RenderSettings, &RenderSettings::InitializeClass, nullptr,
                      &RenderSettings::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(RenderSettings)

namespace RenderSettingsDetail
{
const char* const kSpotCookieName = "Soft.psd";
// The lighting's refresh of its lights' halos and flares.
RenderSettings::LightHaloAndFlareRefresh s_LightHaloAndFlareRefresh = nullptr;
// Held as a pointer, not a copy, so the installed lookup must stay alive until it is replaced or
// set to null.
const RenderSettings::SunLookup* s_SunLookup = nullptr;
RenderSettings::DefaultReflectionListener s_DefaultReflectionListener = nullptr;

// 1 / sqrt(ln 2) and 1 / ln 2: the exponential fog factors in base 2.
const float kExpFogFactor = 1.2011224F;
// In base 2, 2^-(d * density * 1.442695) equals exp(-density * d), and 2^-((d * density *
// 1.2011224)^2) equals exp(-(density * d)^2).
const float kExp2FogFactor = 1.442695F;

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Alpha passes through unconverted, whereas Scaled multiplies it along with the colour.
ColorRGBA Linearized(const ColorRGBA& color)
{
    return ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBA Scaled(const ColorRGBA& color, float scale)
{
    return ColorRGBA(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

ColorRGBA Minus(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}

Vector4f ToVector(const ColorRGBA& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

Vector4f Splat(float value)
{
    return Vector4f(value, value, value, value);
}

// The built-in vectors written here, by their names.
enum WrittenVector
{
    kFogStart,
    kFogEnd,
    kFogDensity,
    kFogColor,
    kFogParams,
    kLightModelAmbient,
    kAmbientSky,
    kAmbientEquator,
    kAmbientGround,
    kWrittenVectorCount,
};

// Indexed by WrittenVector, so the names must stay in the enum's order; a swapped pair would send
// a value to the wrong vector.
const char* const kWrittenVectorNames[kWrittenVectorCount] = {
    "orvex_FogStart",   "orvex_FogEnd",         "orvex_FogDensity",
    "orvex_FogColor",   "orvex_FogParams",      "glstate_lightmodel_ambient",
    "orvex_AmbientSky", "orvex_AmbientEquator", "orvex_AmbientGround",
};

// A name that FindVector does not know is skipped without a message, and its value is dropped.
void WriteVector(BuiltinShaderParamValues& values, WrittenVector which, const Vector4f& value)
{
    int index = -1;
    if (BuiltinShaderParams::FindVector(kWrittenVectorNames[which], &index))
        values.GetVector(index) = value;
}
} // namespace RenderSettingsDetail

// Carries the same numbers as InitializeDefaults, so a changed default has to go into both. The
// probes are zeroed only here, since InitializeDefaults leaves them as they are.
RenderSettings::RenderSettings(MemoryLabel label)
    : LevelGameManager(label), m_Fog(false), m_FogColor(0.5F, 0.5F, 0.5F, 1.0F), m_FogMode(kFogExp2),
      m_FogDensity(0.01F), m_LinearFogStart(0.0F), m_LinearFogEnd(300.0F),
      m_AmbientSkyColor(0.212F, 0.227F, 0.259F, 1.0F), m_AmbientEquatorColor(0.114F, 0.125F, 0.133F, 1.0F),
      m_AmbientGroundColor(0.047F, 0.043F, 0.035F, 1.0F), m_AmbientIntensity(1.0F), m_AmbientMode(kAmbientSkybox),
      m_HaloStrength(0.5F), m_FlareStrength(1.0F), m_FlareFadeSpeed(3.0F), m_DefaultReflectionMode(0),
      m_DefaultReflectionResolution(128), m_ReflectionBounces(1), m_ReflectionIntensity(1.0F)
{
    m_AmbientProbe.SetZero();
    m_EffectiveAmbientProbe.SetZero();
}

void RenderSettings::InitializeClass()
{
    GetGlobalCallbacks().activeSceneChanged.Register(&RenderSettings::OnActiveSceneChanged);
    // The lightmaps' decode values are stored under these names by the renderers' lightmap set-up.
    FastPropertyName::AssignID("orvex_Lightmap_HDR");
    FastPropertyName::AssignID("orvex_DynamicLightmap_HDR");
}

// Takes back the listener that InitializeClass registered; the function passed has to be the same
// one.
void RenderSettings::CleanupClass()
{
    GetGlobalCallbacks().activeSceneChanged.Unregister(&RenderSettings::OnActiveSceneChanged);
}

// Ignores the scene arguments and reads the manager table, so the slot must already hold the new
// scene's settings when this runs. With an empty slot the previously applied values stay in force.
void RenderSettings::OnActiveSceneChanged(int, int)
{
    if (RenderSettings* settings = PeekRenderSettings())
        settings->Apply();
}

void RenderSettings::InitializeDefaults()
{
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F);
    m_FogMode = kFogExp2;
    m_FogDensity = 0.01F;
    m_LinearFogStart = 0.0F;
    m_LinearFogEnd = 300.0F;
    m_AmbientSkyColor = ColorRGBA(0.212F, 0.227F, 0.259F, 1.0F);
    m_AmbientEquatorColor = ColorRGBA(0.114F, 0.125F, 0.133F, 1.0F);
    m_AmbientGroundColor = ColorRGBA(0.047F, 0.043F, 0.035F, 1.0F);
    m_AmbientIntensity = 1.0F;
    m_AmbientMode = kAmbientSkybox;
    m_SkyboxMaterial.SetInstanceID(0);
    m_HaloStrength = 0.5F;
    m_FlareStrength = 1.0F;
    m_FlareFadeSpeed = 3.0F;
    m_HaloTexture.SetInstanceID(0);
    m_SpotCookie.SetInstanceID(
        GetBuiltinResourceManager().FindInstanceID(ClassID(Texture2D), RenderSettingsDetail::kSpotCookieName));
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0F;
}

// Works on the stored fields alone and applies nothing. A linear fog of start 50 and end 20
// becomes 50 to 50.01, which keeps the range that ApplyFog divides by positive.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0F, 1.0F);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0F, 1.0F);
    m_DefaultReflectionResolution = std::max<SInt32>(m_DefaultReflectionResolution, 2);
    if (m_LinearFogEnd < m_LinearFogStart + 0.01F)
        m_LinearFogEnd = m_LinearFogStart + 0.01F;
    m_ReflectionBounces = std::clamp<SInt32>(m_ReflectionBounces, 1, 5);
}

void RenderSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Settings that are not in the slot stay passive, so loading a further scene does not
    // overwrite the active scene's global values.
    if (mode == 0 && PeekRenderSettings() == this)
        Apply();
}

// The steps run from oldest to newest and build on each other: the first may set the flat mode,
// which the two after it test. Data of version 1 therefore goes through all three.
void RenderSettings::UpgradeOldData(ConvertingReadTransfer& transfer, bool readAmbientLight,
                                    const ColorRGBA& ambientLight)
{
    if (transfer.IsVersionAtMost(1) && readAmbientLight)
    {
        m_AmbientSkyColor = ambientLight;
        m_AmbientEquatorColor = ambientLight;
        m_AmbientGroundColor = ambientLight;
        m_AmbientMode = kAmbientFlat;
    }
    // In this older data the flat colour is taken from the equator field, while UpdateAmbientProbe
    // reads the flat colour from the sky field.
    if (transfer.IsVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionAtMost(5))
    {
        // The intensity is now applied before the colours are linearised, so an older linear
        // factor is converted to gamma: 0.5 becomes about 0.735. Trilight intensities are left
        // unchanged.
        if (m_AmbientMode != kAmbientTrilight && RenderSettingsDetail::IsLinearColorSpace())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
}

// Can be called at any time, as each part checks for the context, device or hook it needs. The
// ambient colours are not written here, only the effective probe.
void RenderSettings::Apply()
{
    if (HasShaderPassContext())
    {
        ShaderPassContext& context = GetShaderPassContext();
        SetGlobalTextureProperty(FastPropertyName::AssignID("_LightTextureB0"), GetAttenuationTexture(), context);
    }
    // Covers both an unset cookie and one that no longer resolves. If the built-in texture is
    // missing too, the reference is cleared to 0.
    if (GetSpotCookie() == nullptr)
    {
        Object* builtin =
            GetBuiltinResourceManager().GetResource(ClassID(Texture2D), RenderSettingsDetail::kSpotCookieName);
        m_SpotCookie.SetInstanceID(builtin != nullptr ? builtin->GetInstanceID() : 0);
    }
    UpdateAmbientProbe();
    ApplyFog();
    if (HasShaderPassContext())
        ApplyHaloTexture(GetShaderPassContext());
    UpdateLightHalosAndFlares(0);
    if (RenderSettingsDetail::s_DefaultReflectionListener != nullptr)
        RenderSettingsDetail::s_DefaultReflectionListener(GetDefaultReflectionTextureID(), m_ReflectionIntensity);
}

// Any mode other than 0 selects the custom cube map. The ID is returned without being resolved, so
// it may be 0 or name an object that is not there.
SInt32 RenderSettings::GetDefaultReflectionTextureID() const
{
    return m_DefaultReflectionMode != 0 ? m_CustomReflection.GetInstanceID()
                                        : m_GeneratedSkyboxReflection.GetInstanceID();
}

void RenderSettings::SetDefaultReflectionListener(DefaultReflectionListener listener)
{
    RenderSettingsDetail::s_DefaultReflectionListener = listener;
}

void RenderSettings::UpdateLightHalosAndFlares(int mode)
{
    if (RenderSettingsDetail::s_LightHaloAndFlareRefresh != nullptr)
        RenderSettingsDetail::s_LightHaloAndFlareRefresh(mode);
}

void RenderSettings::SetSunLookup(const SunLookup* lookup)
{
    RenderSettingsDetail::s_SunLookup = lookup;
}

// The out value is reset first, so a caller that gets false because no lookup is installed reads
// the defaults.
bool RenderSettings::GetSun(SunLight& out) const
{
    const SunLookup* lookup = RenderSettingsDetail::s_SunLookup;
    out = SunLight();
    if (lookup == nullptr)
        return false;
    if (Object* sun = m_Sun.Resolve())
    {
        if (lookup->describe != nullptr && lookup->describe(*sun, out))
            return true;
        // A describe call that returned false may already have written some fields; the reset
        // keeps them from mixing with the main light's.
        out = SunLight();
    }
    return lookup->findMainLight != nullptr && lookup->findMainLight(out);
}

void RenderSettings::SetLightHaloAndFlareRefresh(LightHaloAndFlareRefresh refresh)
{
    RenderSettingsDetail::s_LightHaloAndFlareRefresh = refresh;
}

void RenderSettings::ApplyHaloTexture(ShaderPassContext& context)
{
    Texture* halo = static_cast<Texture*>(m_HaloTexture.Resolve());
    if (halo == nullptr)
        halo = GetHaloTexture();
    SetGlobalTextureProperty(FastPropertyName::AssignID("_HaloFalloff"), halo, context);
}

void RenderSettings::UpdateAmbientProbe()
{
    using namespace RenderSettingsDetail;
    // Skybox mode without a resolvable material does not use the stored probe; it falls through
    // and is lit with the sky colour from all sides, as the flat mode is.
    const bool skyboxWithMaterial = m_AmbientMode == kAmbientSkybox && m_SkyboxMaterial.Resolve() != nullptr;
    if (skyboxWithMaterial || m_AmbientMode == kAmbientCustom)
    {
        m_EffectiveAmbientProbe = m_AmbientProbe;
        return;
    }
    // The colours are linearised whatever the active colour space: the probe is lit linearly.
    const ColorRGBA sky = Linearized(Scaled(m_AmbientSkyColor, m_AmbientIntensity));
    ColorRGBA equator = Linearized(Scaled(m_AmbientEquatorColor, m_AmbientIntensity));
    ColorRGBA ground = Linearized(Scaled(m_AmbientGroundColor, m_AmbientIntensity));
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
    {
        equator = sky;
        ground = sky;
    }
    // The equator colour is the base, and one light from above and one from below add the
    // difference to sky and ground. Differences may be negative: with the default colours in
    // trilight mode, ground red 0.047 lies below equator red 0.114, so the lower light takes light
    // away. In flat mode both differences are zero and only the constant remains.
    m_EffectiveAmbientProbe.SetZero();
    m_EffectiveAmbientProbe.AddConstant(equator);
    m_EffectiveAmbientProbe.AddDirectionalLight(Vector3f(0.0F, 1.0F, 0.0F), Minus(sky, equator));
    m_EffectiveAmbientProbe.AddDirectionalLight(Vector3f(0.0F, -1.0F, 0.0F), Minus(ground, equator));
}

void RenderSettings::ApplyFog()
{
    GfxDevice* device = GetGfxDevice();
    // Values and keywords are written together or not at all, so the two cannot disagree when one
    // target is absent.
    if (device == nullptr || !HasShaderPassContext())
        return;
    ApplyFog(device->GetBuiltinParamValues(), GetShaderPassContext().keywords);
}

void RenderSettings::ApplyFog(BuiltinShaderParamValues& values, ShaderKeywordSet& keywords) const
{
    using namespace RenderSettingsDetail;
    // Fog can be switched on while the stored mode is kFogDisabled; the values are then written
    // but no fog keyword is enabled.
    const int mode = m_Fog ? m_FogMode : kFogDisabled;
    if (m_Fog)
    {
        const float density = m_FogDensity;
        Vector4f params(density * kExpFogFactor, density * kExp2FogFactor, 0.0F, 0.0F);
        const float range = m_LinearFogEnd - m_LinearFogStart;
        // The setters do not enforce a minimum range, so start and end may coincide here; z and w
        // then stay 0 instead of dividing by zero.
        if (mode == kFogLinear && std::fabs(range) > 0.0001F)
        {
            // Makes distance * z + w fall from 1 at the start to 0 at the end. For start 0 and end
            // 300, z is -1/300 and w is 1, so distance 150 gives 0.5.
            params.z = -1.0F / range;
            params.w = m_LinearFogEnd / range;
        }
        WriteVector(values, kFogStart, Splat(m_LinearFogStart));
        WriteVector(values, kFogEnd, Splat(m_LinearFogEnd));
        WriteVector(values, kFogDensity, Splat(density));
        WriteVector(values, kFogParams, params);
    }
    else
    {
        // The block keeps what was last written, so turning fog off has to overwrite the old
        // values.
        WriteVector(values, kFogStart, Splat(10000.0F));
        WriteVector(values, kFogEnd, Splat(20000.0F));
        WriteVector(values, kFogDensity, Splat(0.0F));
        WriteVector(values, kFogParams, Splat(0.0F));
    }
    const ColorRGBA color = IsLinearColorSpace() ? Linearized(m_FogColor) : m_FogColor;
    WriteVector(values, kFogColor, ToVector(color));

    // The keyword set also outlives a change of settings; clearing all three first leaves at most
    // one enabled.
    keywords.Disable(kKeywordFogLinear);
    keywords.Disable(kKeywordFogExp);
    keywords.Disable(kKeywordFogExp2);
    if (mode == kFogLinear)
        keywords.Enable(kKeywordFogLinear);
    else if (mode == kFogExp)
        keywords.Enable(kKeywordFogExp);
    else if (mode == kFogExp2)
        keywords.Enable(kKeywordFogExp2);
}

// Takes effect at once, unlike the setters in the header, which only store their value until the
// settings are next applied.
void RenderSettings::SetUseFog(bool fog)
{
    NotePictureChange("render settings");
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::ApplyAmbientColors()
{
    if (GfxDevice* device = GetGfxDevice())
        ApplyAmbientColors(device->GetBuiltinParamValues());
}

void RenderSettings::ApplyAmbientColors(BuiltinShaderParamValues& values) const
{
    using namespace RenderSettingsDetail;
    // Intensity is multiplied in before the conversion, as in UpdateAmbientProbe. The conversion
    // is not linear, so scaling afterwards would give another brightness.
    ColorRGBA sky = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
    ColorRGBA equator = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
    ColorRGBA ground = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
    if (IsLinearColorSpace())
    {
        sky = Linearized(sky);
        equator = Linearized(equator);
        ground = Linearized(ground);
    }
    WriteVector(values, kLightModelAmbient, ToVector(GetLightModelAmbient()));
    WriteVector(values, kAmbientSky, ToVector(sky));
    WriteVector(values, kAmbientEquator, ToVector(equator));
    WriteVector(values, kAmbientGround, ToVector(ground));
}

// With density 0.01, distance 100 gives 1 - exp(-1), about 0.63, and distance 0 gives 0.
float RenderSettings::FogFactorAt(float distance) const
{
    if (!m_Fog)
        return 0.0F;
    const float scaled = m_FogDensity * distance;
    return 1.0F - std::exp(-(scaled * scaled));
}

ColorRGBA RenderSettings::GetAmbientSkyTimesIntensity() const
{
    return RenderSettingsDetail::Scaled(m_AmbientSkyColor, m_AmbientIntensity);
}

ColorRGBA RenderSettings::GetLightModelAmbient() const
{
    using namespace RenderSettingsDetail;
    ColorRGBA ambient = GetAmbientSkyTimesIntensity();
    if (IsLinearColorSpace())
        ambient = Linearized(ambient);
    // Halved after the conversion, so the result is half of the linear value. Alpha is halved too:
    // the default sky at intensity 1 ends with alpha 0.5.
    return Scaled(ambient, 0.5F);
}

Object* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Resolve();
}

RenderSettings& GetRenderSettings()
{
    return *static_cast<RenderSettings*>(GetManagerFromTable(RenderSettings::kManagerTableSlot));
}

// The cast is unchecked, so this slot may hold nothing but a RenderSettings or null.
RenderSettings* PeekRenderSettings()
{
    return static_cast<RenderSettings*>(PeekManagerTable(RenderSettings::kManagerTableSlot));
}
