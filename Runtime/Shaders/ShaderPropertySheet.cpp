/*
 * Keeps shader inputs as four index arrays plus one byte buffer and turns them into, or borrows
 * them from, a single flat block. Plain setters find or add a name in its group, convert marked
 * colours and copy the bytes to the value's offset. Texture setters first get the texture's
 * record, bind the texture, then write the vectors whose offsets the record holds. The group
 * boundaries must move together with the index arrays, since lookups rely on them. Setters leave
 * the stored hash as it was, so UpdateHash has to run before a flat write if the block is to carry
 * a current hash.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/PixelAccess.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace ShaderPropertySheetDetail
{
// Changing this changes the hash of every sheet that has properties, so hashes stored in existing
// flat blocks would no longer match.
const UInt32 kHashSeed = 0x9747b28cU;

// Asked on each get and set rather than stored with the value. A marked colour reads back as it
// was given only if the answer is the same at both times.
bool RendersLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// The three companion offsets start at -1, not 0, because 0 is a real position in the value
// buffer.
const TexturePropertyRecord kNewTextureRecord = {0, kTexDimNone, kTexDimAny, -1, -1, -1, -1};
const Vector4f kIdentityScaleOffset(1.0F, 1.0F, 0.0F, 0.0F);
const Vector4f kUnitTexelSize(1.0F, 1.0F, 1.0F, 1.0F);
// The six group boundaries come first in a flat block, 24 bytes, and the name array starts right
// after them.
const size_t kFlatHeaderBytes = 6 * sizeof(SInt32);

// The table order must follow the group numbering. The fifth, reserved group and any number out of
// range answer 0.
size_t ValueSizeOfGroup(int group)
{
    static const size_t kSizes[] = {sizeof(float), sizeof(Vector4f), 16 * sizeof(float), sizeof(TexturePropertyRecord)};
    return group >= 0 && group < 4 ? kSizes[group] : 0;
}

// Adding 3 and clearing the low two bits moves 5 up to 8 and leaves 8 at 8.
size_t RoundUpTo4(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

// Whether a value of the size fits at the offset of a value buffer of V bytes, 4-byte aligned.
bool ValueFits(SInt32 offset, size_t size, size_t valueBytes)
{
    // The offset is compared with the buffer size before the subtraction, which is unsigned and
    // would wrap otherwise. With 20 value bytes, a 16-byte vector fits at offset 4 (16 left) but
    // not at 8 (12 left).
    return offset >= 0 && (offset & 3) == 0 && static_cast<size_t>(offset) <= valueBytes &&
           size <= valueBytes - static_cast<size_t>(offset);
}
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    // The table is indexed by the dimension value itself, so a new dimension needs its name at the
    // same position.
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "unknown";
}

// The record is changed before the dimensions are compared, so the error is a message only and
// doesn't stop the caller from going on to write the companions.
void SetTextureBinding(TexturePropertyRecord& record, TextureID texture, int dimension, int nameID)
{
    record.textureID = texture;
    record.boundDimension = dimension;
    // Unbinding is legal for every property; without this exit, clearing a 2D property would log a
    // mismatch between "NONE" and "2D".
    if (texture == 0 && dimension == 0)
        return;
    if (record.acceptedDimension != kTexDimAny && record.acceptedDimension != dimension)
    {
        ErrorString(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                 GetTextureDimensionName(dimension), GetTextureDimensionName(record.acceptedDimension),
                                 FastPropertyName::NameOf(nameID)));
    }
}

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : m_Boundaries{}, m_Names(label), m_Offsets(label), m_Flags(label), m_Values(label), m_Hash(0)
{
}

// Delegating first gives empty arrays under the new label, which CopyFrom then fills.
ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

// Each array is tested by itself because ownership can differ between them: adding a property to a
// borrowed sheet makes the arrays that grow own their storage.
void ShaderPropertySheet::ForgetBorrowedStorage()
{
    if (!m_Names.owns_data())
        m_Names.clear_dealloc();
    if (!m_Offsets.owns_data())
        m_Offsets.clear_dealloc();
    if (!m_Flags.owns_data())
        m_Flags.clear_dealloc();
    if (!m_Values.owns_data())
        m_Values.clear_dealloc();
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    // Assigning an array from its own range is avoided, and so is dropping borrowed storage that
    // would be the source of the copy.
    if (this == &other)
        return;
    // Has to come before the assignments, which would otherwise write through the borrowed
    // pointers into the flat block.
    ForgetBorrowedStorage();
    std::memcpy(m_Boundaries, other.m_Boundaries, sizeof(m_Boundaries));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Offsets.assign(other.m_Offsets.begin(), other.m_Offsets.end());
    m_Flags.assign(other.m_Flags.begin(), other.m_Flags.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    // Taken as stored, so a hash that was out of date in the source is just as out of date here.
    m_Hash = other.m_Hash;
}

void ShaderPropertySheet::Clear(bool keepStorage)
{
    std::memset(m_Boundaries, 0, sizeof(m_Boundaries));
    m_Hash = 0;
    // Done for both modes: emptying a borrowed array while keeping its storage would leave it
    // pointing into the block, and later additions would write there.
    ForgetBorrowedStorage();
    if (keepStorage)
    {
        m_Names.clear();
        m_Offsets.clear();
        m_Flags.clear();
        m_Values.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_Offsets.clear_dealloc();
        m_Flags.clear_dealloc();
        m_Values.clear_dealloc();
    }
}

// Covers the index arrays only; the value buffer still grows with each added property.
void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Offsets.reserve(count);
    m_Flags.reserve(count);
}

int ShaderPropertySheet::FindPropertyIndex(int nameID, ShaderPropertyGroup group) const
{
    if (static_cast<int>(group) < 0 || static_cast<int>(group) >= kGroupCount)
        return -1;
    // The group's properties occupy the half-open range between two neighbouring boundaries, so an
    // empty group runs no iterations and the answer is -1.
    for (int i = m_Boundaries[group]; i < m_Boundaries[group + 1]; ++i)
    {
        if (m_Names[i] == nameID)
            return i;
    }
    return -1;
}

// The offset stays valid when more properties are added, while the index from FindPropertyIndex
// can shift. Keep offsets, not indices.
int ShaderPropertySheet::FindProperty(int nameID, ShaderPropertyGroup group) const
{
    const int index = FindPropertyIndex(nameID, group);
    return index != -1 ? m_Offsets[index] : -1;
}

// Looks across all groups, so the name of a companion vector such as N_ST counts as present too.
bool ShaderPropertySheet::HasProperty(int nameID) const
{
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        if (m_Names[i] == nameID)
            return true;
    }
    return false;
}

// The new entry goes to the end of its group, and later groups move up by one. With one float and
// one vector the boundaries are {0, 1, 2, 2, 2, 2}; adding a second float inserts at index 1,
// makes them {0, 2, 3, 3, 3, 3} and returns offset 20, after the 4 and 16 bytes already there.
// Calling this for a name the group already has makes a second entry that lookups never reach, as
// they stop at the first.
int ShaderPropertySheet::AddProperty(int nameID, ShaderPropertyGroup group, size_t valueSize, UInt8 flags)
{
    const int index = m_Boundaries[group + 1];
    for (int g = group + 1; g <= kGroupCount; ++g)
        ++m_Boundaries[g];
    // Read before the buffer grows: the old size is where the new value starts. It stays 4-byte
    // aligned as long as every value size is a multiple of 4.
    const int offset = static_cast<int>(m_Values.size());
    m_Names.insert(m_Names.begin() + index, nameID);
    m_Offsets.insert(m_Offsets.begin() + index, offset);
    m_Flags.insert(m_Flags.begin() + index, flags);
    // The value buffer grows by exactly the value: sheets are many and small.
    m_Values.reserve(m_Values.size() + valueSize);
    // Growing can move the buffer, so pointers and references into it, such as those from
    // GetTextureRecordAt, must be fetched again afterwards.
    m_Values.resize(m_Values.size() + valueSize, 0);
    return offset;
}

int ShaderPropertySheet::FindOrAdd(int nameID, ShaderPropertyGroup group, size_t valueSize, UInt8 flags)
{
    int index = FindPropertyIndex(nameID, group);
    if (index == -1)
    {
        AddProperty(nameID, group, valueSize, flags);
        // AddProperty inserts at the end of the group and has already raised the boundary, so the
        // new entry is the last one. The flags given here are not applied to an entry that already
        // existed.
        index = m_Boundaries[group + 1] - 1;
    }
    return index;
}

// The index must be that of a float property; neither the range nor the group is checked.
float ShaderPropertySheet::GetFloat(int index) const
{
    float value;
    std::memcpy(&value, GetValueData(m_Offsets[index]), sizeof(value));
    if ((m_Flags[index] & kPropertyFlagGammaColor) != 0 && ShaderPropertySheetDetail::RendersLinear())
        value = LinearToGammaSpace(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVector(int index) const
{
    Vector4f value;
    std::memcpy(&value, GetValueData(m_Offsets[index]), sizeof(value));
    if ((m_Flags[index] & kPropertyFlagGammaColor) != 0 && ShaderPropertySheetDetail::RendersLinear())
    {
        // Only x, y and z are converted, mirroring SetVector; w is returned as stored.
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

Vector4f ShaderPropertySheet::GetScaleOffset(int offset) const
{
    if (offset < 0)
        return Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    Vector4f value;
    std::memcpy(&value, GetValueData(offset), sizeof(value));
    return value;
}

// The pointer leads into the value buffer and holds until the next property is added or the sheet
// is cleared or refilled.
const TexturePropertyRecord* ShaderPropertySheet::GetTextureRecord(int index) const
{
    return reinterpret_cast<const TexturePropertyRecord*>(GetValueData(m_Offsets[index]));
}

void ShaderPropertySheet::SetFloat(int nameID, float value, PropertyValueMode mode)
{
    const int index = FindOrAdd(nameID, kPropertyGroupFloat, sizeof(float),
                                mode == kPropertyGammaColor ? kPropertyFlagGammaColor : 0);
    if (mode == kPropertyGammaColor)
        m_Flags[index] |= kPropertyFlagGammaColor; // the mark is never taken away
    // The mark decides, not the mode of this call: a plain write to a property marked earlier is
    // converted too, which matches the conversion GetFloat makes on reading.
    if ((m_Flags[index] & kPropertyFlagGammaColor) != 0 && ShaderPropertySheetDetail::RendersLinear())
        value = GammaToLinearSpace(value);
    std::memcpy(ValueAt(m_Offsets[index]), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(int nameID, const Vector4f& value, PropertyValueMode mode)
{
    const int index = FindOrAdd(nameID, kPropertyGroupVector, sizeof(Vector4f),
                                mode == kPropertyGammaColor ? kPropertyFlagGammaColor : 0);
    if (mode == kPropertyGammaColor)
        m_Flags[index] |= kPropertyFlagGammaColor;
    // The conversion works on a copy, since the argument is const and w has to pass through
    // unchanged.
    Vector4f stored = value;
    if ((m_Flags[index] & kPropertyFlagGammaColor) != 0 && ShaderPropertySheetDetail::RendersLinear())
    {
        stored.x = GammaToLinearSpace(value.x);
        stored.y = GammaToLinearSpace(value.y);
        stored.z = GammaToLinearSpace(value.z);
    }
    std::memcpy(ValueAt(m_Offsets[index]), &stored, sizeof(stored));
}

void ShaderPropertySheet::SetVectorComponent(int nameID, int component, float value, const Vector4f& defaultValue,
                                             PropertyValueMode mode)
{
    // Rejected before the lookup, so a bad component doesn't add the property.
    if (component < 0 || component > 3)
        return;
    const bool linear = ShaderPropertySheetDetail::RendersLinear();
    int index = FindPropertyIndex(nameID, kPropertyGroupVector);
    if (index != -1)
    {
        if (mode == kPropertyGammaColor)
            m_Flags[index] |= kPropertyFlagGammaColor;
    }
    else
    {
        // The mode can serve as the flags because kPropertyGammaColor and kPropertyFlagGammaColor
        // are both 1. Changing either value breaks this.
        AddProperty(nameID, kPropertyGroupVector, sizeof(Vector4f), static_cast<UInt8>(mode));
        index = m_Boundaries[kPropertyGroupVector + 1] - 1;
        // The default is converted as a whole before the one component is written over it, so all
        // colour channels of a new marked vector are in the same space.
        Vector4f initial = defaultValue;
        if (mode == kPropertyGammaColor && linear)
        {
            initial.x = GammaToLinearSpace(initial.x);
            initial.y = GammaToLinearSpace(initial.y);
            initial.z = GammaToLinearSpace(initial.z);
        }
        std::memcpy(ValueAt(m_Offsets[index]), &initial, sizeof(initial));
    }
    if ((m_Flags[index] & kPropertyFlagGammaColor) != 0 && linear && component < 3)
        value = GammaToLinearSpace(value);
    // Components are consecutive floats: component 2 is written 8 bytes into the vector, and the
    // other three keep their bytes.
    std::memcpy(ValueAt(m_Offsets[index]) + component * sizeof(float), &value, sizeof(value));
}

void ShaderPropertySheet::SetMatrix(int nameID, const float matrix[16])
{
    const int index = FindOrAdd(nameID, kPropertyGroupMatrix, 16 * sizeof(float), 0);
    std::memcpy(ValueAt(m_Offsets[index]), matrix, 16 * sizeof(float));
}

void ShaderPropertySheet::SetTextureID(int nameID, TextureID texture, int dimension)
{
    int index = FindPropertyIndex(nameID, kPropertyGroupTexture);
    if (index == -1)
    {
        // AddProperty leaves zeros, and a zeroed record would claim companions at offset 0.
        // Copying the new-record template over it marks them as not made, and ResolveCompanion can
        // add them later.
        const int offset = AddProperty(nameID, kPropertyGroupTexture, sizeof(TexturePropertyRecord), 0);
        std::memcpy(ValueAt(offset), &ShaderPropertySheetDetail::kNewTextureRecord, sizeof(TexturePropertyRecord));
        index = m_Boundaries[kPropertyGroupTexture + 1] - 1;
    }
    TexturePropertyRecord record;
    std::memcpy(&record, GetValueData(m_Offsets[index]), sizeof(record));
    SetTextureBinding(record, texture, dimension, nameID);
    std::memcpy(ValueAt(m_Offsets[index]), &record, sizeof(record));
}

// The companion offsets in the record must be negative or refer to vectors in this sheet, because
// ResolveCompanion uses any that isn't negative without searching.
void ShaderPropertySheet::SetTextureRecord(int nameID, const TexturePropertyRecord& record)
{
    const int index = FindOrAdd(nameID, kPropertyGroupTexture, sizeof(TexturePropertyRecord), 0);
    std::memcpy(ValueAt(m_Offsets[index]), &record, sizeof(record));
}

UInt32 ShaderPropertySheet::UpdateHash()
{
    using namespace ShaderPropertySheetDetail;
    const size_t count = static_cast<size_t>(GetPropertyCount());
    if (count == 0)
    {
        m_Hash = 0;
        return m_Hash;
    }
    // Each result seeds the next call, so all four arrays feed one value. Offsets are included, so
    // two sheets with equal values added in a different order can hash differently.
    UInt32 hash = MurmurHash2A(m_Names.data(), count * sizeof(SInt32), kHashSeed);
    hash = MurmurHash2A(m_Offsets.data(), count * sizeof(SInt32), hash);
    hash = MurmurHash2A(m_Flags.data(), count, hash);
    hash = MurmurHash2A(m_Values.data(), m_Values.size(), hash);
    m_Hash = hash;
    return m_Hash;
}

// Writes the bytes raw, without colour conversion, and expects an offset with 16 bytes behind it.
void ShaderPropertySheet::WriteVector(int offset, const Vector4f& value)
{
    std::memcpy(ValueAt(offset), &value, sizeof(value));
}

int ShaderPropertySheet::GetOrAddCompanionVector(int textureNameID, const char* suffix)
{
    // The companion is tied to its texture by name alone: "_MainTex" with "_ST" becomes
    // "_MainTex_ST".
    const std::string name = std::string(FastPropertyName::NameOf(textureNameID)) + suffix;
    const int nameID = FastPropertyName::AssignID(name.c_str());
    const int index = FindPropertyIndex(nameID, kPropertyGroupVector);
    if (index != -1)
    {
        // A vector set under this name beforehand is adopted: it keeps its value, offset and other
        // flags and gains the mark.
        m_Flags[index] |= kPropertyFlagTextureCompanion;
        return m_Offsets[index];
    }
    return AddProperty(nameID, kPropertyGroupVector, sizeof(Vector4f), kPropertyFlagTextureCompanion);
}

// The record is built in a local copy because each companion added may move the value buffer. On
// an empty sheet the companions land at 0, 16 and 32 and the record at 48, for 76 value bytes in
// all. Companions that already exist are reused, but their values are reset to the defaults.
int ShaderPropertySheet::AddTextureProperty(int nameID, const TexturePropertyDeclaration* declaration)
{
    TexturePropertyRecord record = ShaderPropertySheetDetail::kNewTextureRecord;
    if (declaration != nullptr)
    {
        record.acceptedDimension = declaration->dimension;
        record.defaultTextureName = declaration->defaultTextureNameID;
    }
    record.scaleOffsetOffset = GetOrAddCompanionVector(nameID, "_ST");
    WriteVector(record.scaleOffsetOffset, ShaderPropertySheetDetail::kIdentityScaleOffset);
    record.texelSizeOffset = GetOrAddCompanionVector(nameID, "_TexelSize");
    WriteVector(record.texelSizeOffset, ShaderPropertySheetDetail::kUnitTexelSize);
    record.hdrDecodeOffset = GetOrAddCompanionVector(nameID, "_HDR");
    WriteVector(record.hdrDecodeOffset, ComputeHDRDecodeVector(0, false));
    const int offset = AddProperty(nameID, kPropertyGroupTexture, sizeof(TexturePropertyRecord), 0);
    std::memcpy(ValueAt(offset), &record, sizeof(record));
    return offset;
}

// A record first made by SetTextureID is returned as it is, possibly without companions;
// ResolveCompanion fills those in when they are needed.
int ShaderPropertySheet::GetOrAddTextureRecord(int nameID)
{
    const int offset = FindProperty(nameID, kPropertyGroupTexture);
    return offset != -1 ? offset : AddTextureProperty(nameID, nullptr);
}

// The member pointer selects which of the three offsets to use, and the suffix must be the one
// belonging to that field. Once stored in the record, the offset spares later calls the name
// building and the search.
int ShaderPropertySheet::ResolveCompanion(int recordOffset, int nameID, SInt32 TexturePropertyRecord::*field,
                                          const char* suffix)
{
    int offset = GetTextureRecordAt(recordOffset).*field;
    if (offset < 0)
    {
        // Adding the companion appends to the value buffer: the record is reached again by offset.
        offset = GetOrAddCompanionVector(nameID, suffix);
        GetTextureRecordAt(recordOffset).*field = offset;
    }
    return offset;
}

// Leaves scale and offset untouched. Passing a null texture unbinds and puts the texel size and
// HDR vector back to the values AddTextureProperty gives them.
void ShaderPropertySheet::ApplyTextureToRecord(int recordOffset, int nameID, const ShaderTextureDescription* texture,
                                               TextureDataMode mode)
{
    Vector4f texelSize = ShaderPropertySheetDetail::kUnitTexelSize;
    Vector4f hdrDecode = ComputeHDRDecodeVector(0, false);
    if (texture != nullptr)
    {
        // One mode picks both the ID and the size, so the texture bound and the width and height
        // reported to the shader belong together.
        const bool ownID = mode == kTextureOwnID;
        // The record reference is used only within this call, before the companion lookups below
        // can move the buffer.
        SetTextureBinding(GetTextureRecordAt(recordOffset), ownID ? texture->textureID : texture->gpuTextureID,
                          texture->dimension, nameID);
        const int width = ownID ? texture->glWidth : texture->dataWidth;
        const int height = ownID ? texture->glHeight : texture->dataHeight;
        texelSize =
            Vector4f(texture->texelSizeX, texture->texelSizeY, static_cast<float>(width), static_cast<float>(height));
        // Linear decoding needs both a project rendering in linear space and a texture whose
        // colour space is not 0.
        const bool linear = ShaderPropertySheetDetail::RendersLinear() && texture->colorSpace != 0;
        hdrDecode = ComputeHDRDecodeVector(texture->lightmapFormat, linear);
    }
    else
    {
        SetTextureBinding(GetTextureRecordAt(recordOffset), 0, kTexDimNone, nameID);
    }
    // The companion is resolved first and its offset turned into an address inside WriteVector,
    // after any growth of the buffer.
    WriteVector(ResolveCompanion(recordOffset, nameID, &TexturePropertyRecord::texelSizeOffset, "_TexelSize"),
                texelSize);
    WriteVector(ResolveCompanion(recordOffset, nameID, &TexturePropertyRecord::hdrDecodeOffset, "_HDR"), hdrDecode);
}

void ShaderPropertySheet::SetScaleOffsetVector(int recordOffset, int nameID, Vector4f scaleOffset)
{
    const float kEpsilon = 1e-6F;
    // Both axes must be close for the pair to snap: (1.0000005, 1) becomes (1, 1), while
    // (1.0000005, 2) is stored unchanged. Exact values give equal bytes, and so equal input to the
    // hash, for scales that differ only by rounding.
    if (std::fabs(scaleOffset.x - 1.0F) <= kEpsilon && std::fabs(scaleOffset.y - 1.0F) <= kEpsilon)
        scaleOffset.x = scaleOffset.y = 1.0F;
    // Offsets snap as a pair of their own, independently of the scale.
    if (std::fabs(scaleOffset.z) <= kEpsilon && std::fabs(scaleOffset.w) <= kEpsilon)
        scaleOffset.z = scaleOffset.w = 0.0F;
    WriteVector(ResolveCompanion(recordOffset, nameID, &TexturePropertyRecord::scaleOffsetOffset, "_ST"), scaleOffset);
}

void ShaderPropertySheet::SetTexture(int nameID, const ShaderTextureDescription* texture)
{
    ApplyTextureToRecord(GetOrAddTextureRecord(nameID), nameID, texture, kTextureOwnID);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(int nameID, const ShaderTextureDescription* texture,
                                                    const Vector2f& scale, const Vector2f& offset)
{
    // The record's offset is held across both steps, which is valid even if adding companions
    // moves the buffer.
    const int recordOffset = GetOrAddTextureRecord(nameID);
    ApplyTextureToRecord(recordOffset, nameID, texture, kTextureOwnID);
    SetScaleOffsetVector(recordOffset, nameID, Vector4f(scale.x, scale.y, offset.x, offset.y));
}

void ShaderPropertySheet::SetTextureDataWithScaleOffset(int nameID, const ShaderTextureDescription* texture,
                                                        const Vector2f& scale, const Vector2f& offset)
{
    const int recordOffset = GetOrAddTextureRecord(nameID);
    // Differs from the own-ID variant only in the mode, which selects gpuTextureID with dataWidth
    // and dataHeight.
    ApplyTextureToRecord(recordOffset, nameID, texture, kTextureGpuData);
    SetScaleOffsetVector(recordOffset, nameID, Vector4f(scale.x, scale.y, offset.x, offset.y));
}

void ShaderPropertySheet::SetTextureWithTexelSize(int nameID, TextureID texture, int width, int height, float texelX,
                                                  float texelY)
{
    const int recordOffset = GetOrAddTextureRecord(nameID);
    Vector4f texelSize = ShaderPropertySheetDetail::kUnitTexelSize;
    // The texel size is replaced only for a real texture, so the sizes passed along with ID 0 are
    // ignored.
    if (texture != 0)
    {
        SetTextureBinding(GetTextureRecordAt(recordOffset), texture, kTexDim2D, nameID);
        texelSize = Vector4f(texelX, texelY, static_cast<float>(width), static_cast<float>(height));
    }
    else
    {
        SetTextureBinding(GetTextureRecordAt(recordOffset), 0, kTexDimNone, nameID);
    }
    WriteVector(ResolveCompanion(recordOffset, nameID, &TexturePropertyRecord::texelSizeOffset, "_TexelSize"),
                texelSize);
    WriteVector(ResolveCompanion(recordOffset, nameID, &TexturePropertyRecord::hdrDecodeOffset, "_HDR"),
                ComputeHDRDecodeVector(0, false));
}

void ShaderPropertySheet::SetTextureScaleOffset(int nameID, const Vector2f& scale, const Vector2f& offset)
{
    SetScaleOffsetVector(GetOrAddTextureRecord(nameID), nameID, Vector4f(scale.x, scale.y, offset.x, offset.y));
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(int nameID, int component, float value)
{
    // Checked before the record is fetched, because fetching would add the texture and its
    // companions.
    if (component < 0 || component > 3)
        return;
    const int recordOffset = GetOrAddTextureRecord(nameID);
    // A record without a scale and offset vector yields (1, 1, 0, 0), so the three components not
    // being set start from the identity.
    Vector4f scaleOffset = GetScaleOffset(GetTextureRecordAt(recordOffset).scaleOffsetOffset);
    (&scaleOffset.x)[component] = value;
    // Writing the whole vector lets the snapping see both axes of a pair: setting component 0 can
    // also snap component 1.
    SetScaleOffsetVector(recordOffset, nameID, scaleOffset);
}

// For a float, a vector and a matrix, N is 3 and the values take 84 bytes: 24 + 24 + 4 + 84 + 4 =
// 140. It must agree with the layout WriteToFlatBuffer produces.
size_t ShaderPropertySheet::GetFlatSize() const
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    return ShaderPropertySheetDetail::kFlatHeaderBytes + 8 * count + ShaderPropertySheetDetail::RoundUpTo4(count) +
           m_Values.size() + sizeof(UInt32);
}

// The destination must hold GetFlatSize bytes; no size is passed in to check against.
UInt32 ShaderPropertySheet::WriteToFlatBuffer(void* destination) const
{
    using namespace ShaderPropertySheetDetail;
    const size_t count = static_cast<size_t>(GetPropertyCount());
    UInt8* out = static_cast<UInt8*>(destination);
    std::memcpy(out, m_Boundaries, kFlatHeaderBytes);
    out += kFlatHeaderBytes;
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), 4 * count);
        std::memcpy(out + 4 * count, m_Offsets.data(), 4 * count);
        std::memcpy(out + 8 * count, m_Flags.data(), count);
    }
    // The flags end at 9N, and the gap up to the next multiple of 4 is zeroed so that equal sheets
    // give equal blocks. With 3 properties one byte is padded and the values begin 28 bytes after
    // the header.
    std::memset(out + 9 * count, 0, RoundUpTo4(count) - count);
    out += 8 * count + RoundUpTo4(count);
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, sizeof(m_Hash));
    return m_Hash;
}

bool ShaderPropertySheet::ReadFromFlatBuffer(void* block, size_t size)
{
    using namespace ShaderPropertySheetDetail;
    // Emptying the sheet first means every early return below leaves it empty; the members are
    // filled only after all checks have passed.
    Clear(false);
    UInt8* bytes = static_cast<UInt8*>(block);
    // Names and offsets are used in place as 32-bit integers, hence the alignment test. The
    // smallest block is 28 bytes, which also keeps the later subtractions from the size from
    // wrapping.
    if (bytes == nullptr || (reinterpret_cast<uintptr_t>(bytes) & 3) != 0 || size < kFlatHeaderBytes + 4)
        return false;

    SInt32 boundaries[kGroupCount + 1];
    std::memcpy(boundaries, bytes, sizeof(boundaries));
    // Group 0 starts the list, groups never run backwards, and the reserved group stays empty.
    if (boundaries[0] != 0 || boundaries[kGroupCount - 1] != boundaries[kGroupCount])
        return false;
    for (int g = 0; g < kGroupCount; ++g)
    {
        if (boundaries[g + 1] < boundaries[g])
            return false;
    }
    // Not negative, since the first boundary is 0 and none is below the one before it.
    const size_t count = static_cast<size_t>(boundaries[kGroupCount]);
    const size_t fixedBytes = kFlatHeaderBytes + sizeof(UInt32);
    // Each property takes at least 9 index bytes. Dividing here bounds the count before it is
    // multiplied, so the sums below can't overflow.
    if (count > (size - fixedBytes) / 9)
        return false;
    const size_t indexBytes = 8 * count + RoundUpTo4(count);
    // Catches what the division misses through padding: a 37-byte block has 9 bytes to spare and
    // passes with one property, but that property needs 8 + 4 = 12.
    if (indexBytes > size - fixedBytes)
        return false;
    // The length of the values is not stored; it is whatever lies between the indices and the
    // final hash. A 140-byte block with 3 properties leaves 140 - 28 - 28 = 84.
    const size_t valueBytes = size - fixedBytes - indexBytes;

    SInt32* names = reinterpret_cast<SInt32*>(bytes + kFlatHeaderBytes);
    SInt32* offsets = names + count;
    UInt8* flags = reinterpret_cast<UInt8*>(offsets + count);
    UInt8* values = bytes + kFlatHeaderBytes + indexBytes;
    // Covers the four groups that have values; the reserved one was found empty above.
    for (int g = 0; g < kGroupCount - 1; ++g)
    {
        for (SInt32 i = boundaries[g]; i < boundaries[g + 1]; ++i)
        {
            if (!ValueFits(offsets[i], ValueSizeOfGroup(g), valueBytes))
                return false;
            if (g != kPropertyGroupTexture)
                continue;
            // A texture record carries further offsets into the value buffer, which later reads
            // and writes follow directly, so they are checked here as well.
            TexturePropertyRecord record;
            std::memcpy(&record, values + offsets[i], sizeof(record));
            for (SInt32 companion : {record.scaleOffsetOffset, record.texelSizeOffset, record.hdrDecodeOffset})
            {
                // -1 stands for a companion not made yet and is accepted; other negative offsets
                // fail in ValueFits.
                if (companion != -1 && !ValueFits(companion, sizeof(Vector4f), valueBytes))
                    return false;
            }
        }
    }

    std::memcpy(m_Boundaries, boundaries, sizeof(boundaries));
    // From here on the arrays refer to the caller's block, which must stay alive and in place
    // while they do.
    m_Names.assign_external(names, names + count);
    m_Offsets.assign_external(offsets, offsets + count);
    m_Flags.assign_external(flags, flags + count);
    m_Values.assign_external(values, values + valueBytes);
    // Copied bytewise because the block size need not be a multiple of 4. The stored hash is
    // adopted as it is, without being recomputed from the contents.
    std::memcpy(&m_Hash, bytes + size - sizeof(UInt32), sizeof(m_Hash));
    return true;
}
