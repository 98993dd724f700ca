/*
 * Resolves a shader property name to a pointer to its value and records in a PropertySource where
 * that value came from. Float, vector and matrix lookups share one template, while textures follow
 * their own path because a candidate must also have a bound ID and a fitting dimension. Built-in
 * names are answered from the device's table or the default and never reach the sheets; other
 * names try the first sheet, then the second. The class methods at the end pass their stored
 * sheets and built-in values to the free functions. Values are handed out by pointer without being
 * copied here, so a result depends on its source staying alive and unchanged.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstddef>

namespace ShaderPropertyLookupDetail
{
// The texture lookup reinterprets a sheet's record as a PropertySheetTexture. These two offsets
// are what make reading the ID and dimension through that cast work, so a reordered field stops
// the build instead of yielding wrong values.
static_assert(offsetof(TexturePropertyRecord, textureID) == offsetof(PropertySheetTexture, textureID) &&
                  offsetof(TexturePropertyRecord, boundDimension) == offsetof(PropertySheetTexture, dimension),
              "a sheet's texture record begins like the device's texture entry");
// The same condition for BuiltinTexture, which casts entries of the device's built-in texture
// table.
static_assert(offsetof(TexturePropertyValue, textureID) == offsetof(PropertySheetTexture, textureID) &&
                  offsetof(TexturePropertyValue, assignedDimension) == offsetof(PropertySheetTexture, dimension),
              "a built-in texture value begins like the device's texture entry");

// The defaults are returned by address, so they need static storage; a local would dangle once the
// lookup returned.
const float kZeroFloat = 0.0F;
const Vector4f kZeroVector(0.0F, 0.0F, 0.0F, 0.0F);
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Nothing found: the default binding record of the dimension (texture 0 until the built-in
// textures exist).
const PropertySheetTexture* NoTexture(int dimension)
{
    return reinterpret_cast<const PropertySheetTexture*>(&GetDefaultTexEnvForDimension(dimension));
}

// The index of a built-in id of the kind within its table, or -1.
int BuiltinIndex(int nameID, UInt32 kind, int tableSize)
{
    // -1 has all bits set, so without the first test it would pass for a built-in of the kind
    // whose two top bits are both set.
    if (nameID == -1 || (static_cast<UInt32>(nameID) & kBuiltinPropertyKindMask) != kind)
        return -1;
    // The bits left after the kind come from the name, so they are checked against the table size
    // before anything is indexed with them.
    const int index = static_cast<int>(static_cast<UInt32>(nameID) & kBuiltinPropertyIndexMask);
    return index < tableSize ? index : -1;
}

// True for a built-in of any kind, whereas BuiltinIndex accepts just one. LookUpValue needs both
// answers to tell an ordinary name from a built-in of the wrong kind.
bool IsBuiltin(int nameID)
{
    return nameID != -1 && (static_cast<UInt32>(nameID) & kBuiltinPropertyKindMask) != 0;
}

// Fills in the source and passes the value through, so a lookup can do both in its return
// statement. Helpers that return null skip this call and leave the source untouched for their
// caller to set.
template<typename T>
const T* Found(const T* value, int kind, int index, PropertySource& source)
{
    source.kind = kind;
    source.sourceIndex = index;
    return value;
}

// The value of the name in the group of the first sheet holding it.
const void* FindInSheets(int nameID, ShaderPropertyGroup group, const ShaderPropertySheet* first,
                         const ShaderPropertySheet* second, PropertySource& source)
{
    // Array order is precedence: a name held by both sheets resolves to the first.
    const ShaderPropertySheet* sheets[2] = {first, second};
    const int kinds[2] = {kPropertySourceFirstSheet, kPropertySourceSecondSheet};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        // The offset serves both to locate the value and as the reported sourceIndex.
        const int offset = sheets[s]->FindProperty(nameID, group);
        if (offset != -1)
            return Found(sheets[s]->GetValueData(offset), kinds[s], offset, source);
    }
    return nullptr;
}

// A float, vector or matrix: a built-in name of the table's kind from the device, any other name
// from the sheets, else the default.
template<typename T, typename BuiltinValue>
const T* LookUpValue(int nameID, ShaderPropertyGroup group, UInt32 builtinKind, int builtinCount,
                     BuiltinValue builtinValue, const T* defaultValue, const ShaderPropertySheet* first,
                     const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                     PropertySource& source)
{
    if (nameID == -1)
        return Found(defaultValue, kPropertySourceNoName, -1, source);
    // A built-in of another kind, or one asked for without device values, skips the sheets and
    // gets the default. For example, a matrix built-in requested as a float gives index -1 and
    // ends as 0 with kPropertySourceNotFound.
    if (IsBuiltin(nameID))
    {
        const int index = BuiltinIndex(nameID, builtinKind, builtinCount);
        if (index != -1 && builtins != nullptr)
            return Found(builtinValue(*builtins, index), kPropertySourceBuiltin, index, source);
    }
    else if (const void* value = FindInSheets(nameID, group, first, second, source))
    {
        // The cast relies on the group matching T, since the sheet returns untyped data; each
        // caller must pass the two as a pair.
        return static_cast<const T*>(value);
    }
    return Found(defaultValue, kPropertySourceNotFound, -1, source);
}

// ID 0 counts as nothing bound. A texture 33 of dimension 2 fits requests for 2 or kTexDimAny, but
// not for 4.
bool TextureFits(const PropertySheetTexture& texture, int dimension)
{
    return texture.textureID != 0 && (dimension == kTexDimAny || texture.dimension == dimension);
}

// Null covers a name that is no texture built-in, absent device values and a texture that does not
// fit, so callers can go on to their next choice.
const PropertySheetTexture* BuiltinTexture(int nameID, int dimension, const BuiltinShaderParamValues* builtins,
                                           PropertySource& source)
{
    const int index = BuiltinIndex(nameID, kBuiltinPropertyTexture, kShaderTexBuiltinCount);
    if (index == -1 || builtins == nullptr)
        return nullptr;
    const PropertySheetTexture* texture = reinterpret_cast<const PropertySheetTexture*>(&builtins->textures[index]);
    return TextureFits(*texture, dimension) ? Found(texture, kPropertySourceBuiltin, index, source) : nullptr;
}
}

const float* GetShaderFloatProperty(int nameID, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    const BuiltinShaderParamValues* builtins, PropertySource& source)
{
    using namespace ShaderPropertyLookupDetail;
    // Built-in floats have no table of their own here: the name indexes the vectors and the x
    // component is returned.
    return LookUpValue(
        nameID, kPropertyGroupFloat, kBuiltinPropertyVector, kShaderVecBuiltinCount,
        [](const BuiltinShaderParamValues& b, int index) { return &b.vectors[index].x; }, &kZeroFloat, first, second,
        builtins, source);
}

const Vector4f* GetShaderVectorProperty(int nameID, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                        const BuiltinShaderParamValues* builtins, PropertySource& source)
{
    using namespace ShaderPropertyLookupDetail;
    return LookUpValue(
        nameID, kPropertyGroupVector, kBuiltinPropertyVector, kShaderVecBuiltinCount,
        [](const BuiltinShaderParamValues& b, int index) { return &b.vectors[index]; }, &kZeroVector, first, second,
        builtins, source);
}

const float* GetShaderMatrixProperty(int nameID, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     const BuiltinShaderParamValues* builtins, PropertySource& source)
{
    using namespace ShaderPropertyLookupDetail;
    return LookUpValue(
        nameID, kPropertyGroupMatrix, kBuiltinPropertyMatrix, kShaderMatBlockCount,
        [](const BuiltinShaderParamValues& b, int index) { return b.GetMatrix(index); }, kIdentity, first, second,
        builtins, source);
}

const PropertySheetTexture* GetShaderTextureProperty(int nameID, int dimension, const ShaderPropertySheet* first,
                                                     const ShaderPropertySheet* second,
                                                     const BuiltinShaderParamValues* builtins, PropertySource& source)
{
    using namespace ShaderPropertyLookupDetail;
    // An out-of-range dimension uses entry 0, but only for choosing the default; the fit tests
    // below still compare the dimension as requested.
    const int defaultIndex = dimension >= 0 && dimension <= kTexDimAny ? dimension : 0;
    if (nameID == -1)
        return Found(NoTexture(defaultIndex), kPropertySourceNoName, -1, source);
    if (IsBuiltin(nameID))
    {
        if (const PropertySheetTexture* texture = BuiltinTexture(nameID, dimension, builtins, source))
            return texture;
        return Found(NoTexture(defaultIndex), kPropertySourceNotFound, -1, source);
    }
    // Each sheet is finished, including its default name, before the next is tried. If the first
    // sheet has _MainTex unbound with "white" as default and white fits, a texture bound to
    // _MainTex in the second sheet is not reached.
    const ShaderPropertySheet* sheets[2] = {first, second};
    const int kinds[2] = {kPropertySourceFirstSheet, kPropertySourceSecondSheet};
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        // Unlike FindInSheets, this needs the property's index, because the record also carries
        // the default name; GetValueOffset later turns the index into the offset reported as
        // source.
        const int index = sheets[s]->FindPropertyIndex(nameID, kPropertyGroupTexture);
        if (index == -1)
            continue;
        const TexturePropertyRecord* record = sheets[s]->GetTextureRecord(index);
        const PropertySheetTexture* texture = reinterpret_cast<const PropertySheetTexture*>(record);
        if (TextureFits(*texture, dimension))
            return Found(texture, kinds[s], sheets[s]->GetValueOffset(index), source);
        // Nothing fitting bound: the built-in texture the property names as its default.
        if (const PropertySheetTexture* fallback =
                BuiltinTexture(record->defaultTextureName, dimension, builtins, source))
            return fallback;
    }
    // Also reached when a sheet has the name but neither its texture nor its default fits,
    // including a default name of -1.
    return Found(NoTexture(defaultIndex), kPropertySourceNotFound, -1, source);
}

const ComputeBufferID* GetShaderBufferProperty(int nameID, const ShaderPropertySheet* first,
                                               const ShaderPropertySheet* second, PropertySource& source)
{
    // The source is still written, so callers can read it after a null result. The template
    // argument is explicit because T cannot be deduced from nullptr.
    return ShaderPropertyLookupDetail::Found<ComputeBufferID>(
        nullptr, nameID == -1 ? kPropertySourceNoName : kPropertySourceNotFound, -1, source);
}

const float* ShaderPropertySheetLookup::FindFloat(int nameID, PropertySource& source) const
{
    return GetShaderFloatProperty(nameID, m_First, m_Second, m_Builtins, source);
}

const Vector4f* ShaderPropertySheetLookup::FindVector(int nameID, PropertySource& source) const
{
    return GetShaderVectorProperty(nameID, m_First, m_Second, m_Builtins, source);
}

const float* ShaderPropertySheetLookup::FindMatrix(int nameID, PropertySource& source) const
{
    return GetShaderMatrixProperty(nameID, m_First, m_Second, m_Builtins, source);
}

const PropertySheetTexture* ShaderPropertySheetLookup::FindTexture(int nameID, int dimension,
                                                                   PropertySource& source) const
{
    return GetShaderTextureProperty(nameID, dimension, m_First, m_Second, m_Builtins, source);
}

const ComputeBufferID* ShaderPropertySheetLookup::FindBuffer(int nameID, PropertySource& source) const
{
    return GetShaderBufferProperty(nameID, m_First, m_Second, source);
}

const void* ShaderPropertySheetLookup::FindProperty(int nameID, ShaderPropertyGroup group) const
{
    // Null means the first sheet does not define the name, which keeps that case distinct from a
    // stored zero. For textures no dimension is checked at this point.
    if (m_First == nullptr)
        return nullptr;
    const int offset = m_First->FindProperty(nameID, group);
    return offset != -1 ? m_First->GetValueData(offset) : nullptr;
}
