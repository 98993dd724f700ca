/*
 * Collects the parameters a GPU program declares and turns property values into the flat byte
 * record that the program later reads. The Add methods store name IDs and mark the lists as
 * changed; the next lookup or preparation sorts them and rebuilds the name table. A record
 * identifies values by their position in the sorted lists, so adding a value parameter can
 * invalidate records made earlier. Full records take values from the whole property lookup and can
 * list patches for replay, while override records hold just what one sheet contains. Both share
 * one layout, whose texture part is applied by the function at the end.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace GpuProgramParametersDetail
{
// Atomic because it can be replaced while names are being looked up; each user loads it once, so
// its null test and its call see the same service.
std::atomic<const ShaderPropertyNameService*> s_NameService{nullptr};

template<typename T>
void AppendBytes(dynamic_array<UInt8>& out, const T& value)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + sizeof(T));
    // The value is copied byte for byte, so T must be trivially copyable. The address is taken
    // after the resize, which may have moved the storage.
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void AppendRaw(dynamic_array<UInt8>& out, const void* data, size_t size)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    std::memcpy(out.data() + at, data, size);
}

// Notes where in the record a value lies if it came from the second sheet, the built-in values or
// a default. Values from other sources need no patch and are dropped here, as are groups whose
// list the caller left null.
void AddPatch(ValuePatchLists* patches, int group, const PropertySource& source, int nameID, size_t offset,
              int value0 = 0, int value1 = 0)
{
    if (patches == nullptr || patches->lists[group] == nullptr)
        return;
    if (source.kind != kPropertySourceSecondSheet && source.kind != kPropertySourceBuiltin &&
        source.kind != kPropertySourceNotFound)
        return;
    ValuePatch patch;
    // A default has no source slot, so -1 marks it.
    patch.sourceIndex = source.kind == kPropertySourceNotFound ? -1 : source.sourceIndex;
    patch.nameID = nameID;
    patch.offset = static_cast<UInt32>(offset);
    patch.value0 = value0;
    patch.value1 = value1;
    patches->lists[group]->push_back(patch);
}

bool NameLess(const ValueParameter& a, const ValueParameter& b)
{
    return a.nameID < b.nameID;
}
}

void SetShaderPropertyNameService(const ShaderPropertyNameService* service)
{
    GpuProgramParametersDetail::s_NameService.store(service);
}

int AssignShaderPropertyNameID(const char* name)
{
    const ShaderPropertyNameService* service = GpuProgramParametersDetail::s_NameService.load();
    if (service != nullptr)
        return service->assignID(name);
    // Without a service just the built-in names can be resolved. The Add methods store the ID they
    // get, so installing a service later does not change parameters already added.
    return BuiltinShaderParams::FindBuiltinPropertyID(name);
}

const char* ShaderPropertyNameOf(int nameID)
{
    const ShaderPropertyNameService* service = GpuProgramParametersDetail::s_NameService.load();
    return service != nullptr ? service->nameOf(nameID) : nullptr;
}

GpuProgramParameters::GpuProgramParameters()
    : m_Values(kMemGfxDevice), m_NameLookup(kMemGfxDevice), m_Textures(kMemGfxDevice), m_Buffers(kMemGfxDevice),
      m_ConstantBuffers(kMemGfxDevice), m_State(kChanged)
{
}

GpuProgramParameters::~GpuProgramParameters() = default;

// The column count decides how the value is fetched later: one column is looked up as a float, any
// other count as a vector.
int GpuProgramParameters::AddValueParam(const char* name, int index, int dataType, int columns, int constantBuffer,
                                        dynamic_array<int>* outNames)
{
    return AddToValueList(
        ValueParameter{AssignShaderPropertyNameID(name), index, 1, dataType, 1, static_cast<UInt8>(columns), 0},
        constantBuffer, outNames);
}

int GpuProgramParameters::AddToValueList(const ValueParameter& param, int constantBuffer, dynamic_array<int>* outNames)
{
    // An index that names no existing constant buffer, such as -1, puts the parameter in the plain
    // value list. A constant buffer must therefore be added before its members.
    if (constantBuffer >= 0 && constantBuffer < static_cast<int>(m_ConstantBuffers.size()))
        m_ConstantBuffers[constantBuffer].values.push_back(param);
    else
        m_Values.push_back(param);
    // Callers receive just the names that are not built in. Repeats are not filtered out.
    if (outNames != nullptr && !IsBuiltinPropertyNameID(param.nameID))
        outNames->push_back(param.nameID);
    m_State = kChanged;
    return param.nameID;
}

// Per-draw matrices are kept apart in m_BuiltinMatrices and never enter the value record. For them
// the result is -1, outNames is left alone and the name table stays valid; other matrices join the
// value lists.
int GpuProgramParameters::AddMatrixParam(const char* name, int index, int dataType, int rows, int columns,
                                         int constantBuffer, dynamic_array<int>* outNames)
{
    int perDraw = 0;
    if (BuiltinShaderParams::FindPerDrawMatrix(name, &perDraw))
    {
        BuiltinMatrixParamBinding& binding = m_BuiltinMatrices[perDraw];
        binding.location = index;
        binding.rows = static_cast<SInt16>(rows);
        binding.columns = static_cast<SInt16>(columns);
        binding.constantBuffer = 0;
        if (constantBuffer >= 0 && constantBuffer < static_cast<int>(m_ConstantBuffers.size()))
        {
            const ConstantBufferParameters& buffer = m_ConstantBuffers[constantBuffer];
            // The low 16 bits hold the buffer's name ID and the high 16 its size: ID 0x12 with
            // size 0x40 gives 0x00400012. Higher bits of either are lost, and 0 is left when there
            // is no constant buffer.
            binding.constantBuffer =
                static_cast<SInt32>((buffer.nameID & 0xFFFF) | (static_cast<UInt32>(buffer.size) << 16));
        }
        return -1;
    }
    return AddToValueList(ValueParameter{AssignShaderPropertyNameID(name), index, 1, dataType, static_cast<UInt8>(rows),
                                         static_cast<UInt8>(columns), 1},
                          constantBuffer, outNames);
}

int GpuProgramParameters::AddTextureParam(const char* name, int textureUnit, int samplerUnit, int dimension,
                                          dynamic_array<int>* outNames)
{
    const int nameID = AssignShaderPropertyNameID(name);
    // Textures keep the order they were added in and are not part of the name table, so
    // FindParameterEntry does not find them.
    m_Textures.push_back(TextureParameter{nameID, textureUnit, samplerUnit, dimension});
    if (outNames != nullptr && !IsBuiltinPropertyNameID(nameID))
        outNames->push_back(nameID);
    m_State = kChanged;
    return nameID;
}

int GpuProgramParameters::AddBufferParam(int bindPoint, const char* name, dynamic_array<int>* outNames, int value0,
                                         int value1)
{
    const int nameID = AssignShaderPropertyNameID(name);
    const BufferParameter param = {nameID, bindPoint, value0, value1};
    GfxDevice* device = GetRealGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    const bool indexed =
        renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    // On the OpenGL renderers the position in the list is the bind point, and the record stores
    // that position. Adding bind point 2 to an empty list makes fillers with name ID -1 at 0 and
    // 1, and a second buffer at the same bind point replaces the first. Elsewhere the position is
    // the order of adding.
    if (indexed && bindPoint >= 0)
    {
        while (static_cast<int>(m_Buffers.size()) <= bindPoint)
            m_Buffers.push_back(BufferParameter{-1, 0, -1, -1});
        m_Buffers[bindPoint] = param;
    }
    else
    {
        m_Buffers.push_back(param);
    }
    if (outNames != nullptr && !IsBuiltinPropertyNameID(nameID))
        outNames->push_back(nameID);
    m_State = kChanged;
    return nameID;
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindPoint)
{
    ConstantBufferParameters& buffer = m_ConstantBuffers.emplace_back();
    buffer.nameID = AssignShaderPropertyNameID(name);
    buffer.size = size;
    buffer.bindPoint = bindPoint;
    m_State = kChanged;
    // This index is what the Add methods take as constantBuffer.
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

// Sorts the value lists by name ID and rebuilds the lookup table. The lists must be sorted before
// their entries are encoded, because an entry stores the sorted position.
void GpuProgramParameters::MakeReady()
{
    using namespace GpuProgramParametersDetail;
    if (m_State == kReady)
        return;
    m_NameLookup.clear();
    std::stable_sort(m_Values.begin(), m_Values.end(), NameLess);
    // The low 16 bits of an entry name the list, 0xFFFF for the plain one or else the constant
    // buffer's index, and the bits above give the position. Plain value 2 becomes 0x2FFFF, and
    // value 3 of buffer 1 becomes 0x30001.
    for (size_t i = 0; i < m_Values.size(); ++i)
        m_NameLookup.push_back(NameEntry{m_Values[i].nameID, static_cast<int>(0xFFFF + (i << 16))});
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        dynamic_array<ValueParameter>& values = m_ConstantBuffers[b].values;
        std::stable_sort(values.begin(), values.end(), NameLess);
        for (size_t i = 0; i < values.size(); ++i)
            m_NameLookup.push_back(NameEntry{values[i].nameID, static_cast<int>(b + (i << 16))});
    }
    // The stable sort keeps duplicates in the order they were pushed, so a lookup finds the plain
    // value before one in a constant buffer, and a lower buffer before a higher one.
    std::stable_sort(m_NameLookup.begin(), m_NameLookup.end(),
                     [](const NameEntry& a, const NameEntry& b) { return a.nameID < b.nameID; });
    m_ReadsTime = false;
    for (const NameEntry& entry : m_NameLookup)
    {
        const UInt32 id = UInt32(entry.nameID);
        const UInt32 index = id & kBuiltinPropertyIndexMask;
        // Five consecutive built-in vectors count as time, from kShaderVecTime up to
        // kShaderVecTime + 4. The table covers constant buffer members too.
        if ((id & kBuiltinPropertyKindMask) == kBuiltinPropertyVector && index >= UInt32(kShaderVecTime) &&
            index < UInt32(kShaderVecTime) + 5)
            m_ReadsTime = true;
    }
    m_State = kReady;
}

// Returns the packed entry built in MakeReady, or -1 for a name that is not among the values. The
// binary search relies on the table being sorted, hence the call first.
int GpuProgramParameters::FindParameterEntry(int nameID)
{
    MakeReady();
    auto it = std::lower_bound(m_NameLookup.begin(), m_NameLookup.end(), nameID,
                               [](const NameEntry& e, int id) { return e.nameID < id; });
    return it != m_NameLookup.end() && it->nameID == nameID ? it->entry : -1;
}

// Writes each value as its list position followed by 64 bytes for a matrix or array and 16 for
// anything else, then -1 as the end mark. One float and one matrix take 4 + 16 + 4 + 64 + 4 = 92
// bytes. No size is stored, so a reader must take it from the parameter at that position.
void GpuProgramParameters::WriteValueList(const dynamic_array<ValueParameter>& list,
                                          const ShaderPropertyLookup& properties, dynamic_array<UInt8>& out,
                                          ValuePatchLists* patches)
{
    using namespace GpuProgramParametersDetail;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ValueParameter& param = list[i];
        AppendBytes(out, static_cast<SInt32>(i));
        PropertySource source = {-1, kPropertySourceNoName};
        // Taken after the position is written, so a patch points at the value itself.
        const size_t valueOffset = out.size();
        if (param.isMatrix || param.arraySize > 1)
        {
            const float* matrix = properties.FindMatrix(param.nameID, source);
            AppendRaw(out, matrix, 64);
            AddPatch(patches, kPropertyGroupMatrix, source, param.nameID, valueOffset);
        }
        else if (param.columns == 1)
        {
            // The result is read without a null test: for floats, vectors and matrices the lookup
            // has to supply a default when no sheet has the name. A float is padded to four
            // components so that it fills the same 16 bytes as a vector.
            const float* value = properties.FindFloat(param.nameID, source);
            const float vector[4] = {*value, 0.0F, 0.0F, 0.0F};
            AppendRaw(out, vector, 16);
            AddPatch(patches, kPropertyGroupFloat, source, param.nameID, valueOffset);
        }
        else
        {
            const Vector4f* value = properties.FindVector(param.nameID, source);
            AppendRaw(out, value, 16);
            AddPatch(patches, kPropertyGroupVector, source, param.nameID, valueOffset);
        }
    }
    AppendBytes(out, static_cast<SInt32>(-1));
}

// The record holds the plain values, one list per constant buffer, a counted block of textures,
// then buffers up to a -1. An empty list still writes its end mark, which keeps the parts in step
// for the reader. The patch lists are appended to and the default-texture flag is only ever set to
// true, so the caller must clear both beforehand.
void GpuProgramParameters::PrepareValues(const ShaderPropertyLookup& properties, dynamic_array<UInt8>& out,
                                         ValuePatchLists* patches, bool* outUsesDefaultTexture)
{
    using namespace GpuProgramParametersDetail;
    MakeReady();
    // Asked for on each preparation rather than in MakeReady, which returns early once the lists
    // are sorted.
    if (m_ReadsTime)
        RequestPictureFrame("time shader");
    out.clear();
    WriteValueList(m_Values, properties, out, patches);
    for (const ConstantBufferParameters& buffer : m_ConstantBuffers)
        WriteValueList(buffer.values, properties, out, patches);

    AppendBytes(out, static_cast<SInt32>(m_Textures.size()));
    for (const TextureParameter& texture : m_Textures)
    {
        PropertySource source = {-1, kPropertySourceNoName};
        const PropertySheetTexture* value = properties.FindTexture(texture.nameID, texture.dimension, source);
        const size_t offset = out.size();
        AppendBytes(out, GfxTextureParam{texture.textureUnit, texture.samplerUnit, value->textureID});
        // A default texture raises the flag instead of making a patch.
        if (source.kind == kPropertySourceNotFound)
        {
            if (outUsesDefaultTexture != nullptr)
                *outUsesDefaultTexture = true;
        }
        else if (patches != nullptr && patches->lists[kPropertyGroupTexture] != nullptr &&
                 (source.kind == kPropertySourceSecondSheet || source.kind == kPropertySourceBuiltin))
        {
            // The offset is that of the whole texture entry, and both units go into the patch with
            // it. For a built-in texture the name ID is replaced by its source index with the top
            // two bits set, so index 5 gives 0xC0000005.
            ValuePatch patch = {source.sourceIndex,
                                source.kind == kPropertySourceBuiltin
                                    ? static_cast<int>(source.sourceIndex | 0xC0000000U)
                                    : texture.nameID,
                                static_cast<UInt32>(offset), texture.textureUnit, texture.samplerUnit};
            patches->lists[kPropertyGroupTexture]->push_back(patch);
        }
    }

    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        const BufferParameter& buffer = m_Buffers[i];
        // Fillers for unused bind points write nothing, but they still count in i, so the stored
        // position stays equal to the bind point on OpenGL.
        if (buffer.nameID == -1)
            continue;
        PropertySource source = {-1, kPropertySourceNoName};
        const ComputeBufferID* value = properties.FindBuffer(buffer.nameID, source);
        AppendBytes(out, static_cast<SInt32>(i));
        const size_t offset = out.size();
        // No sheet has the buffer: the program gets none.
        AppendBytes(out, value != nullptr ? *value : ComputeBufferID(0));
        if (value != nullptr)
            AddPatch(patches, kPropertyGroupBuffer, source, buffer.nameID, offset);
    }
    AppendBytes(out, static_cast<SInt32>(-1));
}

// Uses the layout of PrepareValues but leaves out whatever the sheet lacks. If just the second of
// three values is present, the list is position 1, its value, then -1, so readers must go by the
// stored positions and not by counting entries.
void GpuProgramParameters::PrepareOverrideValues(const ShaderPropertyLookup& sheet, dynamic_array<UInt8>& out)
{
    using namespace GpuProgramParametersDetail;
    MakeReady();
    out.clear();
    auto writeList = [&](const dynamic_array<ValueParameter>& list) {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const ValueParameter& param = list[i];
            if (param.isMatrix || param.arraySize > 1)
            {
                if (const void* value = sheet.FindProperty(param.nameID, kPropertyGroupMatrix))
                {
                    AppendBytes(out, static_cast<SInt32>(i));
                    AppendRaw(out, value, 64);
                }
            }
            else if (param.columns == 1)
            {
                if (const void* value = sheet.FindProperty(param.nameID, kPropertyGroupFloat))
                {
                    const float vector[4] = {*static_cast<const float*>(value), 0.0F, 0.0F, 0.0F};
                    AppendBytes(out, static_cast<SInt32>(i));
                    AppendRaw(out, vector, 16);
                }
            }
            else if (const void* value = sheet.FindProperty(param.nameID, kPropertyGroupVector))
            {
                AppendBytes(out, static_cast<SInt32>(i));
                AppendRaw(out, value, 16);
            }
        }
        AppendBytes(out, static_cast<SInt32>(-1));
    };
    writeList(m_Values);
    for (const ConstantBufferParameters& buffer : m_ConstantBuffers)
        writeList(buffer.values);

    // The number of matching textures is not known yet, so a zero holds its place. An offset is
    // kept rather than a pointer because the array may move as it grows.
    const size_t countOffset = out.size();
    AppendBytes(out, static_cast<SInt32>(0));
    SInt32 textureCount = 0;
    for (const TextureParameter& texture : m_Textures)
    {
        const PropertySheetTexture* value =
            static_cast<const PropertySheetTexture*>(sheet.FindProperty(texture.nameID, kPropertyGroupTexture));
        // A texture of the wrong dimension is skipped as if the sheet did not have it. A parameter
        // whose dimension is 5 accepts any.
        if (value == nullptr || (value->dimension != texture.dimension && texture.dimension != 5))
            continue;
        AppendBytes(out, GfxTextureParam{texture.textureUnit, texture.samplerUnit, value->textureID});
        ++textureCount;
    }
    // Must equal the number of entries written, since ApplyTextureParams uses it to find the end
    // of the block.
    std::memcpy(out.data() + countOffset, &textureCount, sizeof(textureCount));

    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        if (m_Buffers[i].nameID == -1)
            continue;
        if (const void* value = sheet.FindProperty(m_Buffers[i].nameID, kPropertyGroupBuffer))
        {
            AppendBytes(out, static_cast<SInt32>(i));
            AppendRaw(out, value, sizeof(ComputeBufferID));
        }
    }
    AppendBytes(out, static_cast<SInt32>(-1));
}

// Expects block to point at the texture count and returns the position just past the entries,
// where the buffer part begins. With a count of zero the device is not called and only the count
// is skipped.
const UInt8* ApplyTextureParams(const UInt8* block, GfxDevice& device, ShaderType stage)
{
    SInt32 count = 0;
    std::memcpy(&count, block, sizeof(count));
    block += sizeof(count);
    if (count > 0)
    {
        // The entries are handed over in place, so the record must stay alive and unchanged during
        // the call.
        device.SetTextures(stage, count, reinterpret_cast<const GfxTextureParam*>(block));
        block += count * sizeof(GfxTextureParam);
    }
    return block;
}
