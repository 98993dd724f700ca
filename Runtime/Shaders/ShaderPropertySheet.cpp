#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>

namespace ShaderPropertySheetDetail
{
const UInt32 kHashSeed = 0x9747b28cU;

bool RendersLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

const TexturePropertyRecord kNewTextureRecord = {0, kTexDimNone, kTexDimAny, -1, -1, -1, -1};
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension <= kTexDimAny ? kNames[dimension] : "unknown";
}

void SetTextureBinding(TexturePropertyRecord& record, TextureID texture, int dimension, int nameID)
{
    record.textureID = texture;
    record.boundDimension = dimension;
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

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (this == &other)
        return;
    std::memcpy(m_Boundaries, other.m_Boundaries, sizeof(m_Boundaries));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Offsets.assign(other.m_Offsets.begin(), other.m_Offsets.end());
    m_Flags.assign(other.m_Flags.begin(), other.m_Flags.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    m_Hash = other.m_Hash;
}

void ShaderPropertySheet::Clear(bool keepStorage)
{
    std::memset(m_Boundaries, 0, sizeof(m_Boundaries));
    m_Hash = 0;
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
    for (int i = m_Boundaries[group]; i < m_Boundaries[group + 1]; ++i)
    {
        if (m_Names[i] == nameID)
            return i;
    }
    return -1;
}

int ShaderPropertySheet::FindProperty(int nameID, ShaderPropertyGroup group) const
{
    const int index = FindPropertyIndex(nameID, group);
    return index != -1 ? m_Offsets[index] : -1;
}

bool ShaderPropertySheet::HasProperty(int nameID) const
{
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        if (m_Names[i] == nameID)
            return true;
    }
    return false;
}

int ShaderPropertySheet::AddProperty(int nameID, ShaderPropertyGroup group, size_t valueSize, UInt8 flags)
{
    const int index = m_Boundaries[group + 1];
    for (int g = group + 1; g <= kGroupCount; ++g)
        ++m_Boundaries[g];
    const int offset = static_cast<int>(m_Values.size());
    m_Names.insert(m_Names.begin() + index, nameID);
    m_Offsets.insert(m_Offsets.begin() + index, offset);
    m_Flags.insert(m_Flags.begin() + index, flags);
    // The value buffer grows by exactly the value: sheets are many and small.
    m_Values.reserve(m_Values.size() + valueSize);
    m_Values.resize(m_Values.size() + valueSize, 0);
    return offset;
}

int ShaderPropertySheet::FindOrAdd(int nameID, ShaderPropertyGroup group, size_t valueSize, UInt8 flags)
{
    int index = FindPropertyIndex(nameID, group);
    if (index == -1)
    {
        AddProperty(nameID, group, valueSize, flags);
        index = m_Boundaries[group + 1] - 1;
    }
    return index;
}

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
        AddProperty(nameID, kPropertyGroupVector, sizeof(Vector4f), static_cast<UInt8>(mode));
        index = m_Boundaries[kPropertyGroupVector + 1] - 1;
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
        const int offset = AddProperty(nameID, kPropertyGroupTexture, sizeof(TexturePropertyRecord), 0);
        std::memcpy(ValueAt(offset), &ShaderPropertySheetDetail::kNewTextureRecord, sizeof(TexturePropertyRecord));
        index = m_Boundaries[kPropertyGroupTexture + 1] - 1;
    }
    TexturePropertyRecord record;
    std::memcpy(&record, GetValueData(m_Offsets[index]), sizeof(record));
    SetTextureBinding(record, texture, dimension, nameID);
    std::memcpy(ValueAt(m_Offsets[index]), &record, sizeof(record));
}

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
    UInt32 hash = MurmurHash2A(m_Names.data(), count * sizeof(SInt32), kHashSeed);
    hash = MurmurHash2A(m_Offsets.data(), count * sizeof(SInt32), hash);
    hash = MurmurHash2A(m_Flags.data(), count, hash);
    hash = MurmurHash2A(m_Values.data(), m_Values.size(), hash);
    m_Hash = hash;
    return m_Hash;
}
