#pragma once
// ProceduralTexture (class 186): one output of a ProceduralMaterial. Its pixels come from baked
// data stored with the asset or from the kit at run time; until either exists it shows a 1x1 blue
// placeholder. It carries the output's description (which output of the package, format, alpha
// source, mips, UIDs), swaps itself into its material's texture properties when it replaces
// another texture, and hands its pixels to scripts when its material is readable and the output
// uncompressed.
//
// The class is not in the engine class list: nothing registers it in the player (RegisterClass
// is for programs that load procedural assets). Main thread only; generated data arrives through
// the system's Update.

#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/TextureAssets/Texture.h"

#include <vector>

class ProceduralMaterial;

// The stored description of baked pixels ("TextureParameters").
struct ProceduralTextureParameters
{
    SInt32 width = 0;
    SInt32 height = 0;
    SInt32 mipLevels = 0;
    SInt32 textureFormat = 62; // none

    static const char* GetTypeString() { return "TextureParameters"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// Output description flags.
enum ProceduralOutputFlags : UInt32
{
    kProceduralOutputUploaded = 0x2,
    kProceduralOutputAssignToMaterial = 0x4,
};

// Description states.
enum ProceduralOutputState : SInt32
{
    kProceduralOutputNothing = 0,
    kProceduralOutputPlaceholder = 1,
    kProceduralOutputBaked = 3,
    kProceduralOutputGenerated = 4,
};

class ProceduralTexture final : public Texture, public ISubstanceTexture
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(ProceduralTexture, Texture, 186)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit ProceduralTexture(MemoryLabel label);
    ~ProceduralTexture() override;

    // Registers the class record (base Texture) so that objects of it can be produced and read.
    static void RegisterClass();
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode);

    // A new registered texture with the defaults, post-loaded with the mode.
    static ProceduralTexture* Create(MemoryLabel label, int loadMode);
    // A new texture for the same output as source, owned by material.
    static ProceduralTexture* CreateForOutput(ProceduralTexture& source, ProceduralMaterial& material);

    // Object.
    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override { UpdateFormat(); }

    // Texture.
    int SerializedDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool HasMipLevels() const override { return m_DataMipCount != 1; }
    int MipLevelCount() const override { return m_DataMipCount; }
    // Without force, generated pixels stay on the device.
    void DropGPUCopy(bool force) override;
    void ReuploadToGPU() override;
    bool CopyPixelsToImage(const RasterView& destination, int blitMode, bool selectLevelBySize,
                           int imageIndex) const override;

    // ISubstanceTexture.
    void UploadGeneratedData(const SubstanceOutputTexture& output) override;

    void SetOutputDesc(const ProceduralOutputDesc& desc);
    const ProceduralOutputDesc& GetOutputDesc() const { return m_Desc; }
    ProceduralOutputDesc& GetOutputDescForWriting() { return m_Desc; }
    void UploadBakedData();
    void UploadPlaceholder();
    // Forgets the size of the pixels and drops the GPU copy (before a regeneration).
    void DropData();
    void UpdateFormat();
    void AssignToMaterialSlots();
    // Width x height RGBA32 pixels of a readable, uncompressed output; false with a warning else.
    bool ReadPixelsRGBA32(UInt8* destination) const;

    ProceduralMaterial* GetRuntimeMaterial() const { return m_RuntimeMaterial; }
    void SetRuntimeMaterial(ProceduralMaterial* material) { m_RuntimeMaterial = material; }
    PPtr<ProceduralMaterial> GetSubstanceMaterial() const { return m_SubstanceMaterial; }
    void SetSubstanceMaterial(ProceduralMaterial* material);
    const std::vector<UInt8>& GetBakedData() const { return m_BakedData; }
    std::vector<UInt8>& GetBakedDataForWriting() { return m_BakedData; }
    const ProceduralTextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    ProceduralTextureParameters& GetBakedParametersForWriting() { return m_BakedParameters; }
    int GetDataFormat() const { return m_DataFormat; }
    TextureID GetReplacedTextureID() const { return m_ReplacedTextureID; }

    // The texture format generated for a compression setting, and uploaded for a kit pixel format.
    static int FormatForCompression(int compression);
    static int FormatForKitPixelFormat(UInt32 pixelFormat);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ApplySamplerSettings(bool hasMips);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_RuntimeMaterial = nullptr;
    int m_DataWidth = 0;
    int m_DataHeight = 0;
    int m_DataMipCount = 0;
    int m_DataFormat = 62;
    std::vector<UInt8> m_BakedData;
    ProceduralTextureParameters m_BakedParameters;
    TextureID m_ReplacedTextureID;
    ProceduralOutputDesc m_Desc;
};

template<typename TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    UInt64 textureUid = (UInt64(m_Desc.declaredUid) << 32) | m_Desc.uid;
    transfer.Transfer(textureUid, "m_SubstanceTextureUID");
    transfer.Transfer(m_Desc.outputType, "Type");
    transfer.Transfer(m_Desc.alphaSource, "AlphaSource");
    UInt64 alphaUid = (UInt64(m_Desc.declaredAlphaSourceUid) << 32) | m_Desc.alphaSourceUid;
    transfer.Transfer(alphaUid, "m_AlphaSourceUID");
    transfer.Transfer(m_Desc.alphaFromGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_Desc.alphaInverted, "m_AlphaSourceIsInverted");
    transfer.Align();
    transfer.Transfer(m_Desc.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Desc.compression, "Format");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (TransferFunction::IsReading())
    {
        m_Desc.uid = UInt32(textureUid);
        m_Desc.declaredUid = UInt32(textureUid >> 32);
        m_Desc.alphaSourceUid = UInt32(alphaUid);
        m_Desc.declaredAlphaSourceUid = UInt32(alphaUid >> 32);
        m_Desc.hasAlphaSource = m_Desc.alphaSource != 0;
        if (m_Desc.compression > 3 || m_Desc.compression < 0)
            m_Desc.compression = 0;
    }
}
