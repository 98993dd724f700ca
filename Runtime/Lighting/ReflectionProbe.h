#pragma once
// ReflectionProbe (class 215): the engine's reflection-probe component. It keeps the probe's
// authored settings (type, mode, refresh and time slicing, resolution, importance, box, clip
// planes, shadow distance, culling mask, clear flags and background, baked and custom textures,
// intensity, HDR, box projection, occlusion culling) and hands them, with its transform's place,
// to the record the registry reads. While enabled and active the record is in the registry's
// probe list, and a renderer anchored on the probe's game object takes this probe alone.
//
//   ReflectionProbe* probe = gameObject.QueryComponent<ReflectionProbe>();
//   probe->SetMode(kReflectionProbeRealtime);   // the record and the registry follow at once
//
// The probe owns its realtime render texture. Main thread only.

#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/SerializeTraitsBitField.h"

class Texture;
struct MessageData;

class ReflectionProbe : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit ReflectionProbe(MemoryLabel label);
    ~ReflectionProbe() override;

    static void InitializeClass();

    void InitializeDefaults() override;
    void Reset() override;
    // Resolution, clip planes, shadow distance and intensity into their ranges.
    void CheckConsistency() override;
    // Refreshes the record (and the registry's render data when listed).
    void PostLoad(int mode) override;

    int GetType() const { return m_Type; }
    void SetType(int type);
    int GetMode() const { return m_Mode; }
    void SetMode(int mode);
    void SetRefreshMode(int mode);
    void SetTimeSlicingMode(int mode);
    void SetResolution(int resolution);
    int GetImportance() const { return m_Importance; }
    void SetImportance(int importance);
    void SetBox(const Vector3f& size, const Vector3f& offset);
    void SetIntensity(float intensity);
    void SetBoxProjection(bool on);
    void SetBakedTexture(Texture* texture);
    void SetCustomTexture(Texture* texture);

    // What the registry reads; refreshed by every setter, by loading and by transform changes.
    ReflectionProbeData& GetData() { return m_Data; }
    const ReflectionProbeData& GetData() const { return m_Data; }
    bool IsListed() const;
    // Writes the authored settings and the transform's place into the record; rebuilds the
    // registry's render data when the probe is listed.
    void UpdateData();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    void RestoreDefaults();
    void CopyToData();

    SInt32 m_Type;
    SInt32 m_Mode;
    SInt32 m_RefreshMode;
    SInt32 m_TimeSlicingMode;
    SInt32 m_Resolution;
    SInt32 m_Importance;
    Vector3f m_BoxSize;
    Vector3f m_BoxOffset;
    float m_NearClip;
    float m_FarClip;
    float m_ShadowDistance;
    BitField m_CullingMask;
    SInt32 m_ClearFlags;
    ColorRGBA m_BackGroundColor;
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomTexture;
    float m_IntensityMultiplier;
    bool m_HDR;
    bool m_BoxProjection;
    bool m_UseOcclusionCulling;
    ReflectionProbeData m_Data;
};

template<typename TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    transfer.Transfer(m_CustomTexture, "m_CustomTexture");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
}
