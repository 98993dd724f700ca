#pragma once
// ProceduralMaterial (class 185): a material whose textures (ProceduralTexture outputs) are
// generated from a procedural package instead of being stored as images. It holds the package's
// shared data, the output size, its outputs, the package inputs with their current values and a
// loading behaviour, queues its own linking and computation at the SubstanceSystem after loading,
// when an animated input changes and when texture settings change, and takes back the data the
// worker hands it. A clone shares its source's textures until its first regeneration, then owns
// new ones.
//
// The class is not in the engine class list: nothing registers it in the player (RegisterClass
// is for programs that load procedural assets). Main thread only: the worker works on snapshots.
//
//   material->SetInputValueByName("$time", {{2.0f, 0, 0, 0}, 0});
//   material->RequestRegeneration();

#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <string>
#include <vector>

class ProceduralTexture;

// An input's value: four floats and, for texture inputs, a texture instance ID.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    SInt32 textureInstanceID = 0;
};

class ProceduralMaterial final : public Orvex::Material, public ISubstanceMaterial
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(ProceduralMaterial, Orvex::Material, 185)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit ProceduralMaterial(MemoryLabel label);
    ~ProceduralMaterial() override;

    // Registers the class record (base Material) so that objects of it can be produced and read.
    static void RegisterClass();
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode);

    // A new registered material with the defaults, post-loaded with the mode.
    static ProceduralMaterial* Create(MemoryLabel label, int loadMode);
    // A copy sharing the source's textures and linked data; raises for a frozen material.
    ProceduralMaterial* Clone();
    // Every procedural material drops (drop) and regenerates or re-uploads (reload) its outputs.
    static void OnTextureSettingsChanged(bool drop, bool reload);

    // Object.
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override {}
    void PrepareForDestroy() override;
    const char* GetName() const override { return NamedObject::GetName(); }
    SInt32 GetInstanceID() const { return Object::GetInstanceID(); }

    void InitOutputs();
    void ResolveAlphaSources();
    void ReleaseLinkedData();
    void MakeOwnTextures();
    void RequestRegeneration();
    void SetInputValueByName(const std::string& name, const SubstanceValue& value);
    void SetInputValue(SubstanceInput& input, const SubstanceValue& value);

    // ISubstanceMaterial.
    void UpdateAnimatedTime(float time) override;
    void FillSnapshot(ProceduralMaterialData& snapshot) override;
    void ApplyData(const ProceduralMaterialData& snapshot) override;
    void CheckNotFrozen(const char* operation) override;
    void FreeInputImages() override;

    // The data block, with the flags, loading behaviour and linked record the system reads.
    const ProceduralMaterialData& GetData() const;
    ProceduralMaterialData& GetDataForWriting();
    SubstanceInput* FindInput(const std::string& name);
    // The package asset ("m_SubstancePackage"); InitOutputs takes a reference to its shared data.
    PPtr<SubstanceArchive> GetSubstancePackage() const { return m_SubstancePackage; }
    void SetSubstancePackage(SubstanceArchive* package) { m_SubstancePackage = package; }
    // Shared package data given directly, for a material made without a package asset (it holds a
    // reference).
    void SetPackage(SubstancePackageData* package) { m_Data.SetPackage(package); }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetAnimationUpdateRate(SInt32 milliseconds) { m_AnimationUpdateRate = milliseconds; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    void SetLastAnimationTime(float time) { m_LastAnimationTime = time; }
    void SetLoadingBehavior(SInt32 behavior) { m_LoadingBehavior = behavior; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void MarkInputsForRegeneration();

    PPtr<SubstanceArchive> m_SubstancePackage;
    int m_Width = 9;
    int m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    // Inputs, outputs, prototype name and hash; flags, loading behaviour and the linked record live
    // in the system's fields and join the block in GetData.
    mutable ProceduralMaterialData m_Data;
    SInt32 m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0;
    SInt32 m_LoadCounter = 0;
};

// The system's view of the procedural assets: instance IDs resolve to loaded materials and
// textures, the world plays when the engine does.
class ProceduralAssetHost final : public ISubstanceHost
{
public:
    ISubstanceMaterial* FindMaterial(SInt32 instanceID, bool loadWhenNeeded) override;
    ISubstanceTexture* FindTexture(SInt32 instanceID, bool loadWhenNeeded) override;
    SubstanceImageCopy CopyTextureToImage(SInt32 textureInstanceID, const RasterView& image) override;
    bool IsWorldPlaying() override;
    float GetGameTime() override;
};

template<typename TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
    transfer.Align();
}

template<typename TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(label, "label");
    transfer.Align();
    transfer.Transfer(group, "group");
    transfer.Align();
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Align();
    transfer.Transfer(propertyType, "type");
    transfer.Transfer(value[0], "scalar[0]");
    transfer.Transfer(value[1], "scalar[1]");
    transfer.Transfer(value[2], "scalar[2]");
    transfer.Transfer(value[3], "scalar[3]");
    PPtr<Texture2D> texture;
    if constexpr (!TransferFunction::IsReading())
        texture = CastObjectTo<Texture2D>(Object::IDToPointer(textureInstanceID));
    transfer.Transfer(texture, "texture");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
        textureInstanceID = texture.GetInstanceID();
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(declaredUid, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    if constexpr (TransferFunction::IsReading())
    {
        uid = declaredUid;
        flags = (flags & ~(kSubstanceInputHintRequested | kSubstanceInputMustApply)) | kSubstanceInputMustApply;
    }
}

template<typename TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    // Older data holds one size for both sides.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        SInt32 maximumSize = m_Width;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        if (transfer.DidReadLastField())
            m_Width = m_Height = maximumSize;
    }
    bool generateMipmaps = m_GenerateMipmaps;
    transfer.Transfer(generateMipmaps, "m_GenerateMipmaps");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        m_GenerateMipmaps = transfer.DidReadLastField() ? generateMipmaps : true;
    else
        m_GenerateMipmaps = generateMipmaps;
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    UInt32 flags = m_Flags;
    if constexpr (!TransferFunction::IsReading() && !TransferFunction::IsRemapping())
        flags &= ~kProceduralInputsChangedSinceCached;
    transfer.Transfer(flags, "m_Flags");
    if constexpr (TransferFunction::IsReading())
    {
        m_LoadingBehavior = SInt32(flags & 0x1);
        flags = (flags & ~(0x1u | kProceduralInputsChangedSinceCached | kProceduralRegenerateAll)) |
                kProceduralRegenerateAll;
    }
    if constexpr (!TransferFunction::IsRemapping())
        m_Flags = flags;
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    transfer.Align();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = NamedObject::GetName();
}
