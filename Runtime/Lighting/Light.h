#pragma once
// Light (class 108): the engine's light component. It keeps the light's authored settings (kind,
// colour, intensity, range, spot angle, cookie and its size, halo, flare, render mode, culling
// mask, lightmapping, shadows) and derives from them and its transform the light record that
// culling, shadows and the render loops read. While enabled and active it is in the light list.
//
//   Light* light = gameObject.QueryComponent<Light>();
//   light->SetType(kLightSpot);   light->SetRange(5.0F);   // the record follows at once
//
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/SerializeTraitsBitField.h"
#include "Runtime/Rendering/ClassReference.h"

class Texture;
struct MessageData;

namespace LightNames
{
struct Flare
{
    static const char* Get() { return "Flare"; }
};
} // namespace LightNames

// The light's shadow settings as stored.
struct LightShadowSettings
{
    // 0 no shadows, 1 hard, 2 soft.
    SInt32 m_Type = 0;
    // -1: the quality level's resolution.
    SInt32 m_Resolution = -1;
    float m_Strength = 1.0F;
    float m_Bias = 0.05F;
    float m_NormalBias = 0.4F;
    float m_NearPlane = 0.2F;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

class Light : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Light, Behaviour)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit Light(MemoryLabel label);
    ~Light() override;

    static void InitializeClass();

    void InitializeDefaults() override;
    void Reset() override;
    // Range, spot angle, intensity, cookie size and shadow values into their ranges (a value not a
    // number to its default); an unknown type, render mode or shadow type to the point light, auto
    // and hard shadows, named in one warning.
    void CheckConsistency() override;
    // Refreshes the record, then joins or leaves the light list.
    void PostLoad(int mode) override;

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode);
    UInt32 GetCullingMask() const { return m_CullingMask.bits; }
    void SetCullingMask(UInt32 mask);
    const LightShadowSettings& GetShadows() const { return m_Shadows; }
    void SetShadows(const LightShadowSettings& shadows);
    void SetCookie(Texture* cookie);

    // The derived record (never null) and the list entry.
    LightRecord& GetRecord() const { return *m_Record; }
    const SceneLight& GetSceneLight() const { return m_SceneLight; }
    bool IsInLightList() const { return m_SceneLight.link.next != nullptr; }
    // Writes the authored settings and the transform's rotation and position into the record.
    void UpdateRecord();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    void RestoreDefaults();

    SInt32 m_Type;
    ColorRGBA m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    LightShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo;
    ClassReference<-1, LightNames::Flare> m_Flare;
    SInt32 m_RenderMode;
    BitField m_CullingMask;
    SInt32 m_Lightmapping;
    bool m_BakedLighting;
    LightRecord* m_Record;
    SceneLight m_SceneLight;
};

template<typename TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BakedLighting, "m_BakedLighting");
    transfer.Align();
}
