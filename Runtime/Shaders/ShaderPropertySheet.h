#pragma once
// The container of shader inputs: floats, vectors (colours), 4x4 matrices and textures by property
// name. Every value lies in one byte buffer at an offset that never changes while the sheet lives
// (adding a property inserts into the index arrays only and appends the value), so callers may
// keep offsets. The index arrays are grouped by kind, so a lookup scans one group. Colours given in
// gamma space are marked, stored in linear space when the project renders in linear space, and
// converted back when read.
//
//   ShaderPropertySheet sheet(kMemMaterial);
//   sheet.SetVector(FastPropertyName("_Color").GetID(), Vector4f(1, 0.5F, 0, 1), kPropertyGammaColor);
//   int offset = sheet.FindProperty(FastPropertyName("_Color").GetID(), kPropertyGroupVector);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

// How a value is given to a setter.
enum PropertyValueMode
{
    kPropertyPlain = 0,
    kPropertyGammaColor = 1, // a colour in gamma space
};

// Per-property flags.
enum PropertyFlags : UInt8
{
    kPropertyFlagGammaColor = 1 << 0,
    kPropertyFlagTextureCompanion = 1 << 1, // the _ST, _TexelSize or _HDR vector of a texture
};

// The name of a texture dimension (TextureDimension, GfxDeviceTypes.h): "NONE", "1D", "2D", "3D", "cubemap", "any".
const char* GetTextureDimensionName(int dimension);

// The value of a texture property (28 bytes). It begins like the device's view of a texture entry
// (PropertySheetTexture: texture id and bound dimension).
struct TexturePropertyRecord
{
    TextureID textureID;       // 0 = none
    SInt32 boundDimension;     // 0 = none
    SInt32 acceptedDimension;  // 5 = any
    SInt32 defaultTextureName; // property id of the declared default texture, -1 = none
    SInt32 scaleOffsetOffset;  // value offsets of the companion vectors, -1 = not made yet
    SInt32 texelSizeOffset;
    SInt32 hdrDecodeOffset;
};
static_assert(sizeof(TexturePropertyRecord) == 28, "a texture property record is 28 bytes");

// A texture property as a shader's Properties block declares it.
struct TexturePropertyDeclaration
{
    int dimension;            // the dimension the property accepts (5 = any)
    int defaultTextureNameID; // property id of the default texture's name ("white", "bump"), -1 = none
};

// What a sheet reads of a texture it binds; the texture classes describe themselves with it.
struct ShaderTextureDescription
{
    TextureID textureID;    // the texture's own ID
    TextureID gpuTextureID; // the ID its pixels are sampled through (may differ for external data)
    int dimension;          // 2D, 3D or cube
    int glWidth, glHeight;  // the size the device allocated
    int dataWidth, dataHeight;
    float texelSizeX, texelSizeY;
    int lightmapFormat; // usage mode of its HDR decode vector
    int colorSpace;     // the colour space its pixels are stored in
};

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    static constexpr int kGroupCount = 5;

    explicit ShaderPropertySheet(MemoryLabel label);
    // A copy of every value in new storage under the label.
    ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other);
    ~ShaderPropertySheet() override = default;

    // Takes the other sheet's properties and values; keeps its own label.
    void CopyFrom(const ShaderPropertySheet& other);
    // No properties; with keepStorage the arrays keep their capacity.
    void Clear(bool keepStorage);
    void ReserveProperties(size_t count);

    // --- Lookup ----------------------------------------------------------------------------------
    // The value offset of the name in the group, or -1.
    int FindProperty(int nameID, ShaderPropertyGroup group) const;
    // The property index of the name in the group, or -1.
    int FindPropertyIndex(int nameID, ShaderPropertyGroup group) const;
    bool HasProperty(int nameID) const;

    int GetPropertyCount() const { return m_Boundaries[kGroupCount]; }
    int GetGroupBegin(ShaderPropertyGroup group) const { return m_Boundaries[group]; }
    int GetGroupEnd(ShaderPropertyGroup group) const { return m_Boundaries[group + 1]; }
    int GetNameID(int index) const { return m_Names[index]; }
    int GetValueOffset(int index) const { return m_Offsets[index]; }
    UInt8 GetFlags(int index) const { return m_Flags[index]; }
    const UInt8* GetValueData(int offset) const { return m_Values.data() + offset; }
    size_t GetValueBytes() const { return m_Values.size(); }

    // Values by property index, colours converted back to gamma space when the project renders in
    // linear space.
    float GetFloat(int index) const;
    Vector4f GetVector(int index) const;
    // The scale and offset vector at the value offset, (1, 1, 0, 0) for a negative offset.
    Vector4f GetScaleOffset(int offset) const;
    const TexturePropertyRecord* GetTextureRecord(int index) const;

    // --- Setting ---------------------------------------------------------------------------------
    // Each setter adds the name when its group lacks it.
    void SetFloat(int nameID, float value, PropertyValueMode mode = kPropertyPlain);
    void SetVector(int nameID, const Vector4f& value, PropertyValueMode mode = kPropertyPlain);
    // One component (0 to 3); a new vector starts as the default vector. The fourth component of a
    // colour is never converted.
    void SetVectorComponent(int nameID, int component, float value, const Vector4f& defaultValue,
                            PropertyValueMode mode = kPropertyPlain);
    void SetMatrix(int nameID, const float matrix[16]);
    // Binds the texture to the property (a new one accepts any dimension and has no companions).
    void SetTextureID(int nameID, TextureID texture, int dimension);
    // Copies all 28 bytes, companion offsets included.
    void SetTextureRecord(int nameID, const TexturePropertyRecord& record);
    // Adds without looking: the building block of every setter. Returns the value offset of the
    // new value (zero-filled).
    int AddProperty(int nameID, ShaderPropertyGroup group, size_t valueSize, UInt8 flags);

    // --- Textures with their companion vectors ---------------------------------------------------
    // A texture property named N owns three vectors: N_ST (scale x, scale y, offset x, offset y),
    // N_TexelSize (1/width, 1/height, width, height) and N_HDR (the HDR decode vector). Their
    // offsets are kept in the record, so later writes need no search.
    //
    // Adds without looking: first the three companions (found or added: N_ST = (1, 1, 0, 0),
    // N_TexelSize = (1, 1, 1, 1), N_HDR), then the texture accepting the declared dimension (any
    // without a declaration). Returns the record's value offset.
    int AddTextureProperty(int nameID, const TexturePropertyDeclaration* declaration);
    // The value offset of the texture's record, added by AddTextureProperty when missing.
    int GetOrAddTextureRecord(int nameID);
    TexturePropertyRecord& GetTextureRecordAt(int offset)
    {
        return *reinterpret_cast<TexturePropertyRecord*>(ValueAt(offset));
    }
    // The value offset of the vector named after the texture with the suffix ("_ST", "_TexelSize",
    // "_HDR"), marked as a companion, added (zero) when missing.
    int GetOrAddCompanionVector(int textureNameID, const char* suffix);

    // Binds the texture (null: none) with its texel size and HDR decode vector.
    void SetTexture(int nameID, const ShaderTextureDescription* texture);
    // The same, then the scale and offset.
    void SetTextureWithScaleOffset(int nameID, const ShaderTextureDescription* texture, const Vector2f& scale,
                                   const Vector2f& offset);
    // As SetTextureWithScaleOffset, but the texture is bound by its GPU ID and sized by its data.
    void SetTextureDataWithScaleOffset(int nameID, const ShaderTextureDescription* texture, const Vector2f& scale,
                                       const Vector2f& offset);
    // A 2D texture by ID with its texel size; ID 0 binds nothing and sets the texel size to
    // (1, 1, 1, 1) whatever the size given.
    void SetTextureWithTexelSize(int nameID, TextureID texture, int width, int height, float texelX, float texelY);
    // Scale and offset alone. A scale within 1e-6 of 1 on both axes is stored as exactly 1, an
    // offset within 1e-6 of 0 on both axes as exactly 0.
    void SetTextureScaleOffset(int nameID, const Vector2f& scale, const Vector2f& offset);
    // One component (0 to 3) of the scale and offset, by the same rule.
    void SetTextureScaleOffsetComponent(int nameID, int component, float value);

    // --- Flat form -------------------------------------------------------------------------------
    // One block in native byte order: the six group boundaries, the names, offsets and flags of the
    // N properties, padding up to a multiple of 4, the value bytes, and the stored hash. Its size
    // is V + (N rounded up to 4) + 8N + 28.
    size_t GetFlatSize() const;
    // Writes the block (GetFlatSize bytes; the stored hash, not recomputed) and returns the hash.
    UInt32 WriteToFlatBuffer(void* destination) const;
    // Makes the sheet describe the block without copying it: the arrays point into the block,
    // which must outlive the sheet's use of it; writing an existing value writes into the block,
    // adding a property copies the array it grows first. A block that is not 4-byte aligned or
    // whose layout does not hold together leaves the sheet empty and answers false.
    bool ReadFromFlatBuffer(void* block, size_t size);

    // --- Hash ------------------------------------------------------------------------------------
    // Hashes names, offsets, flags and values (0 for an empty sheet) and keeps the result; setters
    // leave it alone.
    UInt32 UpdateHash();
    UInt32 GetHash() const { return m_Hash; }

private:
    enum TextureDataMode
    {
        kTextureOwnID,
        kTextureGpuData,
    };

    UInt8* ValueAt(int offset) { return m_Values.data() + offset; }
    // The index of the name in the group, made (with the flags) when missing.
    int FindOrAdd(int nameID, ShaderPropertyGroup group, size_t valueSize, UInt8 flags);
    // The companion's offset from the record at recordOffset, made and stored back when missing.
    int ResolveCompanion(int recordOffset, int nameID, SInt32 TexturePropertyRecord::*field, const char* suffix);
    void WriteVector(int offset, const Vector4f& value);
    void ApplyTextureToRecord(int recordOffset, int nameID, const ShaderTextureDescription* texture,
                              TextureDataMode mode);
    void SetScaleOffsetVector(int recordOffset, int nameID, Vector4f scaleOffset);
    // Arrays that point into a flat block stop doing so before the sheet is refilled, so that
    // the block is never overwritten.
    void ForgetBorrowedStorage();

    SInt32 m_Boundaries[kGroupCount + 1];
    dynamic_array<SInt32> m_Names;
    dynamic_array<SInt32> m_Offsets;
    dynamic_array<UInt8> m_Flags;
    dynamic_array<UInt8> m_Values;
    UInt32 m_Hash;
};

// Stores the texture into the record and logs "Error assigning %s texture to %s texture property
// '%s': Dimensions must match" when the property accepts another dimension (the binding stays).
void SetTextureBinding(TexturePropertyRecord& record, TextureID texture, int dimension, int nameID);
