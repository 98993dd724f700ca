#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ShaderPropertyLookupTestsDetail
{
int ID(const char* name)
{
    return FastPropertyName::AssignID(name);
}

// A material sheet, the global sheet and a device's built-in values.
struct Sources
{
    Sources() : material(kMemMaterial), global(kMemShader)
    {
        builtins.SetDefaults();
        material.SetFloat(ID("_Cutoff"), 0.25F);
        material.SetVector(ID("_Color"), Vector4f(1, 0, 0, 1));
        global.SetVector(ID("_Color"), Vector4f(0, 1, 0, 1)); // hidden by the material's
        global.SetVector(ID("_WindDir"), Vector4f(0, 0, 1, 0));
        global.SetTextureID(ID("_Noise"), 33, 2);
        // The material's _MainTex has nothing bound and names "white" as its default.
        const TexturePropertyRecord unbound = {0, 0, 2, ID("white"), -1, -1, -1};
        material.SetTextureRecord(ID("_MainTex"), unbound);
        builtins.textures[kShaderTexWhite] = TexturePropertyValue{77, 2, 5, -1};
        builtins.vectors[kShaderVecTime] = Vector4f(0.5F, 1.0F, 2.0F, 3.0F);
    }

    ShaderPropertySheetLookup Lookup() const { return ShaderPropertySheetLookup(&material, &global, &builtins); }

    ShaderPropertySheet material;
    ShaderPropertySheet global;
    BuiltinShaderParamValues builtins;
};

template<typename T>
T ReadAt(const dynamic_array<UInt8>& record, size_t offset)
{
    T value;
    std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}
}

TEST(ShaderPropertyLookup, MaterialThenGlobalThenBuiltinsThenDefaults)
{
    using namespace ShaderPropertyLookupTestsDetail;
    Sources s;
    const ShaderPropertySheetLookup lookup = s.Lookup();
    PropertySource source = {};

    EXPECT_EQ(1.0F, lookup.FindVector(ID("_Color"), source)->x);
    EXPECT_EQ(kPropertySourceFirstSheet, source.kind);
    EXPECT_EQ(s.material.FindProperty(ID("_Color"), kPropertyGroupVector), source.sourceIndex);
    EXPECT_EQ(1.0F, lookup.FindVector(ID("_WindDir"), source)->z);
    EXPECT_EQ(kPropertySourceSecondSheet, source.kind);
    EXPECT_EQ(s.global.FindProperty(ID("_WindDir"), kPropertyGroupVector), source.sourceIndex);

    // Built-in names come from the device, floats as the first component of their vector.
    EXPECT_EQ(0.5F, *lookup.FindFloat(ID("_Time"), source));
    EXPECT_EQ(kPropertySourceBuiltin, source.kind);
    EXPECT_EQ(static_cast<int>(kShaderVecTime), source.sourceIndex);
    EXPECT_EQ(1.0F, lookup.FindVector(ID("orvex_LightPosition3"), source)->x);
    EXPECT_EQ(0.0F, lookup.FindMatrix(ID("glstate_matrix_projection"), source)[0]);
    EXPECT_EQ(kPropertySourceBuiltin, source.kind);

    // Found nowhere: 0, the zero vector, the identity, no texture, no buffer.
    EXPECT_EQ(0.0F, *lookup.FindFloat(ID("_Missing"), source));
    EXPECT_EQ(kPropertySourceNotFound, source.kind);
    EXPECT_EQ(-1, source.sourceIndex);
    EXPECT_EQ(0.0F, lookup.FindVector(ID("_Missing"), source)->w);
    EXPECT_EQ(1.0F, lookup.FindMatrix(ID("_Missing"), source)[15]);
    EXPECT_EQ(0, lookup.FindTexture(ID("_Missing"), 4, source)->textureID);
    EXPECT_EQ(4, lookup.FindTexture(ID("_Missing"), 4, source)->dimension);
    EXPECT_EQ(nullptr, lookup.FindBuffer(ID("_Missing"), source));
    // A name of the wrong kind of built-in is not served from another table.
    EXPECT_EQ(0.0F, *lookup.FindFloat(ID("glstate_matrix_projection"), source));
    EXPECT_EQ(kPropertySourceNotFound, source.kind);
    lookup.FindFloat(-1, source);
    EXPECT_EQ(kPropertySourceNoName, source.kind);
}

TEST(ShaderPropertyLookup, TexturesNeedAFittingDimensionAndFallBackToTheirDefaultName)
{
    using namespace ShaderPropertyLookupTestsDetail;
    Sources s;
    const ShaderPropertySheetLookup lookup = s.Lookup();
    PropertySource source = {};

    // Nothing bound in the material: its default "white" from the device.
    EXPECT_EQ(77, lookup.FindTexture(ID("_MainTex"), 2, source)->textureID);
    EXPECT_EQ(kPropertySourceBuiltin, source.kind);
    EXPECT_EQ(static_cast<int>(kShaderTexWhite), source.sourceIndex);

    EXPECT_EQ(33, lookup.FindTexture(ID("_Noise"), 2, source)->textureID);
    EXPECT_EQ(kPropertySourceSecondSheet, source.kind);
    EXPECT_EQ(33, lookup.FindTexture(ID("_Noise"), 5, source)->textureID); // any dimension
    // A cube map is asked for: the 2D texture does not fit.
    EXPECT_EQ(0, lookup.FindTexture(ID("_Noise"), 4, source)->textureID);
    EXPECT_EQ(kPropertySourceNotFound, source.kind);
    EXPECT_EQ(77, lookup.FindTexture(ID("white"), 2, source)->textureID);
}

TEST(ShaderPropertyLookup, ValueRecordsCarryPatchesForWhatChangesBeforeReplay)
{
    using namespace ShaderPropertyLookupTestsDetail;
    Sources s;
    GpuProgramParameters parameters;
    parameters.AddValueParam("_Cutoff", 0, 0, 1, -1, nullptr);      // float, material: no patch
    parameters.AddValueParam("_WindDir", 1, 0, 4, -1, nullptr);     // vector, global sheet
    parameters.AddValueParam("_Time", 2, 0, 4, -1, nullptr);        // vector, built-in
    parameters.AddMatrixParam("_Missing", 3, 0, 4, 4, -1, nullptr); // matrix, default
    parameters.AddTextureParam("_MainTex", 0, 0, 2, nullptr);       // built-in through its default name
    parameters.AddTextureParam("_Noise", 1, 3, 2, nullptr);         // global sheet
    parameters.AddTextureParam("_Absent", 2, 2, 2, nullptr);        // default: a flag, no patch
    parameters.AddBufferParam(0, "_Particles", nullptr, 0, 0);      // no buffer

    dynamic_array<ValuePatch> lists[5] = {
        dynamic_array<ValuePatch>(kMemTempAlloc), dynamic_array<ValuePatch>(kMemTempAlloc),
        dynamic_array<ValuePatch>(kMemTempAlloc), dynamic_array<ValuePatch>(kMemTempAlloc),
        dynamic_array<ValuePatch>(kMemTempAlloc)};
    ValuePatchLists patches = {{&lists[0], &lists[1], &lists[2], &lists[3], &lists[4]}};
    dynamic_array<UInt8> record(kMemTempAlloc);
    bool usesDefaultTexture = false;
    parameters.PrepareValues(s.Lookup(), record, &patches, &usesDefaultTexture);

    EXPECT_TRUE(lists[kPropertyGroupFloat].empty());
    ASSERT_EQ(2U, lists[kPropertyGroupVector].size());
    ASSERT_EQ(1U, lists[kPropertyGroupMatrix].size());
    ASSERT_EQ(2U, lists[kPropertyGroupTexture].size());
    EXPECT_TRUE(lists[kPropertyGroupBuffer].empty());
    EXPECT_TRUE(usesDefaultTexture);

    // Each patch names its source and points at its value inside the record.
    for (const ValuePatch& patch : lists[kPropertyGroupVector])
    {
        if (patch.nameID == ID("_WindDir"))
        {
            EXPECT_EQ(s.global.FindProperty(ID("_WindDir"), kPropertyGroupVector), patch.sourceIndex);
            EXPECT_EQ(1.0F, ReadAt<Vector4f>(record, patch.offset).z);
        }
        else
        {
            EXPECT_EQ(ID("_Time"), patch.nameID);
            EXPECT_EQ(static_cast<int>(kShaderVecTime), patch.sourceIndex);
            EXPECT_EQ(2.0F, ReadAt<Vector4f>(record, patch.offset).z);
        }
        // The parameter's position in its list precedes the value.
        EXPECT_EQ(patch.nameID, parameters.GetValueParams()[ReadAt<SInt32>(record, patch.offset - 4)].nameID);
    }
    const ValuePatch& matrix = lists[kPropertyGroupMatrix][0];
    EXPECT_EQ(-1, matrix.sourceIndex);
    EXPECT_EQ(1.0F, ReadAt<float>(record, matrix.offset + 10 * 4)); // the identity

    const ValuePatch& builtinTexture = lists[kPropertyGroupTexture][0];
    EXPECT_EQ(static_cast<int>(kShaderTexWhite), builtinTexture.sourceIndex);
    EXPECT_EQ(static_cast<int>(kShaderTexWhite | 0xC0000000U), builtinTexture.nameID);
    EXPECT_EQ(77, ReadAt<GfxTextureParam>(record, builtinTexture.offset).textureID);
    const ValuePatch& globalTexture = lists[kPropertyGroupTexture][1];
    EXPECT_EQ(ID("_Noise"), globalTexture.nameID);
    EXPECT_EQ(1, globalTexture.value0); // texture unit
    EXPECT_EQ(3, globalTexture.value1); // sampler unit
    const GfxTextureParam bound = ReadAt<GfxTextureParam>(record, globalTexture.offset);
    EXPECT_EQ(33, bound.textureID);
    EXPECT_EQ(1, bound.textureUnit);

    // The record ends with the buffer list: position 0, no buffer, then -1.
    const size_t end = record.size();
    EXPECT_EQ(-1, ReadAt<SInt32>(record, end - 4));
    EXPECT_EQ(0U, ReadAt<ComputeBufferID>(record, end - 8));
    EXPECT_EQ(0, ReadAt<SInt32>(record, end - 12));
}

TEST(ShaderPropertyLookup, OverrideRecordsHoldOnlyWhatTheSheetDefines)
{
    using namespace ShaderPropertyLookupTestsDetail;
    ShaderPropertySheet block(kMemTempAlloc);
    block.SetVector(ID("_Color"), Vector4f(0.25F, 0.5F, 0.75F, 1));
    block.SetTextureID(ID("_MainTex"), 12, 4); // a cube map for a 2D parameter: left out
    block.SetTextureID(ID("_Detail"), 13, 2);
    GpuProgramParameters parameters;
    parameters.AddValueParam("_Color", 0, 0, 4, -1, nullptr);
    parameters.AddValueParam("_Cutoff", 1, 0, 1, -1, nullptr);
    parameters.AddTextureParam("_MainTex", 0, 0, 2, nullptr);
    parameters.AddTextureParam("_Detail", 1, 1, 2, nullptr);

    dynamic_array<UInt8> record(kMemTempAlloc);
    parameters.PrepareOverrideValues(ShaderPropertySheetLookup(&block, nullptr, nullptr), record);
    // _Color's position and value, the end of the list, one texture, the end of the buffers.
    ASSERT_EQ(4U + 16U + 4U + 4U + 12U + 4U, record.size());
    const int colorPosition = ReadAt<SInt32>(record, 0);
    EXPECT_EQ(ID("_Color"), parameters.GetValueParams()[colorPosition].nameID);
    EXPECT_EQ(0.5F, ReadAt<Vector4f>(record, 4).y);
    EXPECT_EQ(-1, ReadAt<SInt32>(record, 20));
    EXPECT_EQ(1, ReadAt<SInt32>(record, 24));
    EXPECT_EQ(13, ReadAt<GfxTextureParam>(record, 28).textureID);
}
