/*
 * Turns the authored settings of a light component into the record its list entry points to.
 * Setters, loading, defaults, transform messages and joining the list all lead to UpdateRecord,
 * which rewrites the record from the members and the transform and then refreshes its derived
 * state. CheckConsistency repairs stored values on the members alone, so a record update has to
 * follow it. The record lasts from the constructor to the destructor, while the list entry comes
 * and goes.
 */
#include "Runtime/Lighting/Light.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

// Hands InitializeClass to the class registration, which is how the transform message gets its
// handler.
ORVEX_IMPLEMENT_CLASS(Light, Light, &Light::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Light)

void Light::InitializeClass()
{
    // Registered once for the class, not for each light; the receiver then says which light's
    // transform moved.
    RegisterMessageHandler(ClassID(Light), kOnTransformChanged, &Light::OnTransformChangedMessage,
                           kIntMessageParameter);
}

void Light::OnTransformChangedMessage(Object* receiver, int, MessageData&)
{
    // The cast holds because the handler is registered for this class. The message's details
    // aren't needed, since the update reads the transform afresh.
    static_cast<Light*>(receiver)->UpdateRecord();
}

// The list entry gets the address of the record once, here, so the record must stay the same
// object for the light's whole life. The members have no initial values of their own and get them
// from RestoreDefaults.
Light::Light(MemoryLabel label) : Behaviour(label), m_Record(ORVEX_NEW(LightRecord, kMemRenderer)())
{
    m_SceneLight.link.record = m_Record;
    RestoreDefaults();
}

Light::~Light()
{
    // The list entry is a member of the light, so it has to be out of the list before its memory
    // goes. The call is made whether or not the light is still listed.
    GetLightManager().RemoveLight(m_SceneLight);
    // Gives up this light's hold on the record rather than deleting it, with the same memory label
    // it was created under.
    ThreadSharedObject::Release(m_Record, kMemRenderer);
}

void Light::RestoreDefaults()
{
    // Sets members only. Apart from the constructor, the callers follow it with UpdateRecord, or
    // the record would keep the old values.
    m_Type = kLightPoint;
    m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    m_Intensity = 1.0F;
    m_Range = 10.0F;
    m_SpotAngle = 30.0F;
    m_CookieSize = 10.0F;
    m_Shadows = LightShadowSettings();
    m_Cookie = PPtr<Texture>();
    m_DrawHalo = false;
    m_Flare = ClassReference<-1, LightNames::Flare>();
    m_RenderMode = kLightRenderAuto;
    // All 32 bits set: no layer is left out.
    m_CullingMask.bits = 0xFFFFFFFFU;
    m_Lightmapping = 4;
    m_BakedLighting = false;
}

void Light::InitializeDefaults()
{
    Super::InitializeDefaults();
    RestoreDefaults();
    UpdateRecord();
}

void Light::Reset()
{
    Super::Reset();
    RestoreDefaults();
    UpdateRecord();
}

namespace LightDetail
{
// A value not a number takes the fallback, the others their range.
float ClampOrFallback(float value, float low, float high, float fallback)
{
    // The test for not-a-number has to come first, because std::clamp compares and would hand such
    // a value back unchanged. For the spot angle, 200 becomes 179 and not-a-number becomes 30.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}
} // namespace LightDetail

void Light::CheckConsistency()
{
    using LightDetail::ClampOrFallback;
    Super::CheckConsistency();
    // As the upper bound it sets no limit: a range of -3 becomes 0, while 5000 stays.
    const float inf = std::numeric_limits<float>::infinity();
    m_Range = ClampOrFallback(m_Range, 0.0F, inf, 10.0F);
    m_SpotAngle = ClampOrFallback(m_SpotAngle, 1.0F, 179.0F, 30.0F);
    m_Intensity = ClampOrFallback(m_Intensity, 0.0F, 8.0F, 1.0F);
    m_CookieSize = ClampOrFallback(m_CookieSize, 0.0F, inf, 10.0F);
    m_Shadows.m_Strength = ClampOrFallback(m_Shadows.m_Strength, 0.0F, 1.0F, 1.0F);
    m_Shadows.m_NearPlane = ClampOrFallback(m_Shadows.m_NearPlane, 0.1F, 10.0F, 0.2F);
    m_Shadows.m_Resolution = std::clamp(m_Shadows.m_Resolution, -1, 3);
    // The kinds the lighting knows nothing of: said once here, rather than on every frame the
    // light would be culled or drawn.
    std::string repaired;
    // Joins the repairs with "; " so that a light with several of them gives a single warning.
    const auto note = [&repaired](const std::string& text) { repaired += (repaired.empty() ? "" : "; ") + text; };
    if (m_Type < kLightSpot || m_Type > kLightBakeOnly)
    {
        note(FormatString("stored type %d (0 spot, 1 directional, 2 point, 3 bake only) loads as a point light",
                          int(m_Type)));
        // Assigned after the note, which prints the stored number.
        m_Type = kLightPoint;
    }
    if (m_RenderMode < kLightRenderAuto || m_RenderMode > kLightRenderNotImportant)
    {
        note(FormatString("stored render mode %d (0 auto, 1 important, 2 not important) loads as auto",
                          int(m_RenderMode)));
        m_RenderMode = kLightRenderAuto;
    }
    // Any shadow type but 0 casts shadows: an unknown one casts them hard.
    if (m_Shadows.m_Type < 0 || m_Shadows.m_Type > 2)
    {
        note(FormatString("stored shadow type %d (0 none, 1 hard, 2 soft) loads as hard shadows",
                          int(m_Shadows.m_Type)));
        m_Shadows.m_Type = 1;
    }
    if (!repaired.empty())
        WarningStringObject(FormatString("Light \"%s\": %s.", GetName(), repaired.c_str()), this);
}

void Light::PostLoad(int mode)
{
    // Before the base class, whose PostLoad can put the light in the list.
    UpdateRecord();
    Super::PostLoad(mode);
}

void Light::AddToManager()
{
    // The transform or the enabled state may have changed since the last update, so the record is
    // brought up to date before the entry is linked.
    UpdateRecord();
    GetLightManager().AddLight(m_SceneLight);
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(m_SceneLight);
}

void Light::UpdateRecord()
{
    // Copies everything each time rather than the one changed value, so a new setting needs its
    // line here to reach the record.
    LightRecord& record = *m_Record;
    record.key = GetInstanceID();
    record.color = m_Color;
    record.cullingMask = m_CullingMask.bits;
    record.type = m_Type;
    record.intensity = m_Intensity;
    record.range = m_Range;
    record.spotAngle = m_SpotAngle;
    record.cookieSize = m_CookieSize;
    record.renderMode = m_RenderMode;
    record.lightmappingMode = m_Lightmapping;
    record.hasCookie = !m_Cookie.IsNull();
    record.drawHalo = m_DrawHalo;
    record.baked = m_BakedLighting;
    // The flare and cookie go into the record as instance IDs, not as pointers to the objects.
    record.flareInstanceID = m_Flare.GetInstanceID();
    record.cookieInstanceID = m_Cookie.GetInstanceID();
    record.shadowType = m_Shadows.m_Type;
    record.shadowResolution = m_Shadows.m_Resolution;
    record.shadowStrength = m_Shadows.m_Strength;
    record.shadowBias = m_Shadows.m_Bias;
    record.shadowNormalBias = m_Shadows.m_NormalBias;
    record.shadowNearPlane = m_Shadows.m_NearPlane;
    m_SceneLight.instanceID = GetInstanceID();
    m_SceneLight.gameObject = GetGameObjectPtr();
    m_SceneLight.enabled = GetEnabled();
    // The light's place without its scale: rotation and position.
    if (const Orvex::GameObject* gameObject = GetGameObjectPtr())
    {
        // Without a game object or transform the record keeps the matrix it had.
        if (const Transform* transform = gameObject->QueryTransform())
            record.localToWorld.SetTR(transform->GetPosition(), transform->GetRotation());
    }
    // Last, because it works from the fields written above.
    record.UpdateDerivedState();
}

void Light::SetType(int type)
{
    NotePictureChange("light");
    m_Type = type;
    UpdateRecord();
}

void Light::SetColor(const ColorRGBA& color)
{
    NotePictureChange("light");
    m_Color = color;
    UpdateRecord();
}

void Light::SetIntensity(float intensity)
{
    NotePictureChange("light");
    // The same limits as in CheckConsistency: 9 becomes 8.
    m_Intensity = std::clamp(intensity, 0.0F, 8.0F);
    UpdateRecord();
}

void Light::SetRange(float range)
{
    NotePictureChange("light");
    m_Range = std::max(range, 0.0F);
    UpdateRecord();
}

void Light::SetSpotAngle(float angle)
{
    NotePictureChange("light");
    m_SpotAngle = std::clamp(angle, 1.0F, 179.0F);
    UpdateRecord();
}

void Light::SetRenderMode(int mode)
{
    NotePictureChange("light");
    m_RenderMode = mode;
    UpdateRecord();
}

void Light::SetCullingMask(UInt32 mask)
{
    NotePictureChange("light");
    m_CullingMask.bits = mask;
    UpdateRecord();
}

void Light::SetShadows(const LightShadowSettings& shadows)
{
    NotePictureChange("light");
    // Replaces all shadow settings at once; to change one, start from a copy of GetShadows.
    m_Shadows = shadows;
    UpdateRecord();
}

void Light::SetCookie(Texture* cookie)
{
    NotePictureChange("light");
    m_Cookie = PPtr<Texture>(cookie);
    UpdateRecord();
}
