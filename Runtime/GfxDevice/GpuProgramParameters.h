#pragma once
// What a GPU program reads: its value, texture and buffer parameters by property name, its
// constant buffers and the per-draw matrices it takes. Before a draw the lists turn property
// sheets into a compact value record that the back end uploads (GpuProgram::ApplyGpuProgram).
//
// Value record, in order: for the global list and then each constant buffer's list, per parameter
// its position (32-bit) and its value (64 bytes for a matrix or array, else 16), the list closed
// by -1; the texture count and a GfxTextureParam per texture; per buffer its position and buffer
// id, closed by -1.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <string>

class GfxDevice;

// --- Property names ------------------------------------------------------------------------------
// Property names are interned by the shader system, which installs its functions here. Built-in
// names carry their table in the top two bits (BuiltinShaderParams.h).
struct ShaderPropertyNameService
{
    int (*assignID)(const char* name);
    const char* (*nameOf)(int nameID);
};
void SetShaderPropertyNameService(const ShaderPropertyNameService* service);
// The id of the name; without a service only built-in names have one (others answer -1).
int AssignShaderPropertyNameID(const char* name);
const char* ShaderPropertyNameOf(int nameID);
inline bool IsBuiltinPropertyNameID(int nameID)
{
    return nameID != -1 && (static_cast<UInt32>(nameID) & 0xC0000000U) != 0;
}

// --- Where values come from ----------------------------------------------------------------------
// Where a looked-up value came from: the first sheet (the material's), the second (the global
// properties of the pass context), the device's built-in values, no property at all (id -1), or
// nowhere (the lookup's default value). A recording device patches the values of the second
// sheet, the built-ins and the defaults when it replays (ValuePatch).
enum PropertySourceKind
{
    kPropertySourceFirstSheet = 0,
    kPropertySourceSecondSheet = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoName = 3,
    kPropertySourceNotFound = 4,
};

struct PropertySource
{
    int sourceIndex; // the value's offset in its sheet, or the built-in index
    int kind;        // PropertySourceKind
};

// A texture entry of a property sheet: 8 bytes.
struct PropertySheetTexture
{
    TextureID textureID;
    SInt32 dimension;
};

enum ShaderPropertyGroup
{
    kPropertyGroupFloat = 0,
    kPropertyGroupVector = 1,
    kPropertyGroupMatrix = 2,
    kPropertyGroupTexture = 3,
    kPropertyGroupBuffer = 4,
};

// The property sheets a draw reads, as the shader system provides them. Each Find answers a value
// for every name (the default when no sheet has it), except FindBuffer, which answers null then.
class ShaderPropertyLookup
{
public:
    virtual ~ShaderPropertyLookup() = default;
    virtual const float* FindFloat(int nameID, PropertySource& source) const = 0;
    virtual const Vector4f* FindVector(int nameID, PropertySource& source) const = 0;
    virtual const float* FindMatrix(int nameID, PropertySource& source) const = 0; // 16 floats
    // A texture bound with the dimension (5 = any) the program's parameter takes.
    virtual const PropertySheetTexture* FindTexture(int nameID, int dimension, PropertySource& source) const = 0;
    virtual const ComputeBufferID* FindBuffer(int nameID, PropertySource& source) const = 0;
    // Only what the sheet itself holds, for override records: the value or null.
    virtual const void* FindProperty(int nameID, ShaderPropertyGroup group) const = 0;
};

// --- Parameter lists -----------------------------------------------------------------------------

struct ValueParameter
{
    int nameID;
    int index;     // location or offset in the target
    int arraySize; // 1 for single values
    int dataType;
    UInt8 rows;
    UInt8 columns;
    UInt8 isMatrix;
};

struct TextureParameter
{
    int nameID;
    int textureUnit;
    int samplerUnit;
    int dimension; // 5 = any
};

struct BufferParameter
{
    int nameID;
    int bindPoint;
    int value0;
    int value1;
};

struct ConstantBufferParameters
{
    int nameID;
    dynamic_array<ValueParameter> values{kMemGfxDevice};
    int size;
    int bindPoint; // -1 when the program names none
};

// A record the recording client patches later: where a value came from (source index -1 for a
// default), its property name (for a built-in texture, its built-in index with the top two bits
// set) and where it sits in the value record; texture and sampler unit for textures, else 0.
struct ValuePatch
{
    int sourceIndex;
    int nameID;
    UInt32 offset;
    int value0;
    int value1;
};
static_assert(sizeof(ValuePatch) == 20, "a patch record is 20 bytes");

struct ValuePatchLists
{
    dynamic_array<ValuePatch>* lists[5]; // floats, vectors, matrices, textures, buffers
};

class GpuProgramParameters
{
public:
    GpuProgramParameters();
    ~GpuProgramParameters();
    GpuProgramParameters(const GpuProgramParameters&) = delete;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;

    enum State
    {
        kChanged = 1,
        kReady = 2
    };

    // Adds a vector or float parameter to the global list (constantBuffer -1) or to that buffer's
    // list; returns its property name id. A names list, when given, records every new name that is
    // not a built-in.
    int AddValueParam(const char* name, int index, int dataType, int columns, int constantBuffer,
                      dynamic_array<int>* outNames);
    // A per-draw matrix name fills that matrix's binding and adds nothing else.
    int AddMatrixParam(const char* name, int index, int dataType, int rows, int columns, int constantBuffer,
                       dynamic_array<int>* outNames);
    int AddTextureParam(const char* name, int textureUnit, int samplerUnit, int dimension,
                        dynamic_array<int>* outNames);
    int AddBufferParam(int bindPoint, const char* name, dynamic_array<int>* outNames, int value0, int value1);
    // Appends a constant buffer (bind point -1: none named); returns its index.
    int AddConstantBuffer(const char* name, int size, int bindPoint = -1);

    // Sorts every list by property name and rebuilds the name lookup.
    void MakeReady();
    // Writes the value record from the sheets. Patch lists and the default-texture flag are for
    // the recording client; either may be null.
    void PrepareValues(const ShaderPropertyLookup& properties, dynamic_array<UInt8>& outRecord,
                       ValuePatchLists* patches, bool* outUsesDefaultTexture);
    // Writes a record of only the values the sheet itself defines.
    void PrepareOverrideValues(const ShaderPropertyLookup& sheet, dynamic_array<UInt8>& outRecord);

    // Entry of a name in the lookup: constant-buffer index (0xFFFF = global) in the low 16 bits,
    // position in that list in the high 16 bits; -1 when absent.
    int FindParameterEntry(int nameID);

    const dynamic_array<ValueParameter>& GetValueParams() const { return m_Values; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_Textures; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_Buffers; }
    const dynamic_array<ConstantBufferParameters>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixParamBinding* GetBuiltinMatrixBindings() const { return m_BuiltinMatrices; }
    int GetState() const { return m_State; }
    bool ReadsTime()
    {
        MakeReady();
        return m_ReadsTime;
    }

private:
    struct NameEntry
    {
        int nameID;
        int entry;
    };

    int AddToValueList(const ValueParameter& param, int constantBuffer, dynamic_array<int>* outNames);
    void WriteValueList(const dynamic_array<ValueParameter>& list, const ShaderPropertyLookup& properties,
                        dynamic_array<UInt8>& out, ValuePatchLists* patches);

    dynamic_array<ValueParameter> m_Values;
    dynamic_array<NameEntry> m_NameLookup;
    dynamic_array<TextureParameter> m_Textures;
    dynamic_array<BufferParameter> m_Buffers;
    dynamic_array<ConstantBufferParameters> m_ConstantBuffers;
    BuiltinMatrixParamBinding m_BuiltinMatrices[6];
    int m_State;
    // A value reads the built-in time (_Time, _SinTime, _CosTime, _PiTime, the delta time): every
    // picture drawn with it differs from the one before.
    bool m_ReadsTime = false;
};

// Sets the textures of a value record's texture block on the stage; returns the position past it.
const UInt8* ApplyTextureParams(const UInt8* textureBlock, GfxDevice& device, ShaderType stage);
