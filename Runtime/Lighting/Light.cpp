#include "Runtime/Lighting/Light.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>

ORVEX_IMPLEMENT_CLASS(Light, Light, &Light::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(Light)

void Light::InitializeClass()
{
    RegisterMessageHandler(ClassID(Light), kOnTransformChanged, &Light::OnTransformChangedMessage,
                           kIntMessageParameter);
}

void Light::OnTransformChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Light*>(receiver)->UpdateRecord();
}

Light::Light(MemoryLabel label) : Behaviour(label), m_Record(ORVEX_NEW(LightRecord, kMemRenderer)())
{
    m_SceneLight.link.record = m_Record;
    RestoreDefaults();
}

Light::~Light()
{
    GetLightManager().RemoveLight(m_SceneLight);
    ThreadSharedObject::Release(m_Record, kMemRenderer);
}

void Light::RestoreDefaults()
{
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

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    m_Range = std::max(m_Range, 0.0F);
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0F, 179.0F);
    m_Intensity = std::clamp(m_Intensity, 0.0F, 8.0F);
    m_CookieSize = std::max(m_CookieSize, 0.0F);
    m_Shadows.m_Strength = std::clamp(m_Shadows.m_Strength, 0.0F, 1.0F);
    m_Shadows.m_NearPlane = std::clamp(m_Shadows.m_NearPlane, 0.1F, 10.0F);
    m_Shadows.m_Resolution = std::clamp(m_Shadows.m_Resolution, -1, 3);
}

void Light::PostLoad(int mode)
{
    UpdateRecord();
    Super::PostLoad(mode);
}

void Light::AddToManager()
{
    UpdateRecord();
    GetLightManager().AddLight(m_SceneLight);
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(m_SceneLight);
}

void Light::UpdateRecord()
{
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
        if (const Transform* transform = gameObject->QueryTransform())
            record.localToWorld.SetTR(transform->GetPosition(), transform->GetRotation());
    }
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
    m_Shadows = shadows;
    UpdateRecord();
}

void Light::SetCookie(Texture* cookie)
{
    NotePictureChange("light");
    m_Cookie = PPtr<Texture>(cookie);
    UpdateRecord();
}
