/*
 * Turns fixed shader names into table indices, indices back into names, and resets the block of
 * values that those indices address. The name arrays are the source for both directions: the name
 * getters read them directly, while the lookups go through a registry built from them plus the
 * aliases. A lookup passes through Find and GetRegistry to Initialize, which builds the registry
 * under a mutex if none exists. Cleanup drops it, and a later lookup builds a new one.
 * FindBuiltinPropertyID tries three of the four tables in turn and packs the table kind and index
 * into one integer.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace BuiltinShaderParamsDetail
{
// The order must follow BuiltinShaderMatrixParam, because a name's position is the index that
// lookups report: "_Object2World" sits at 2, which is kShaderMatObject2World.
const char* const kPerDrawMatrixNames[kShaderMatPerDrawCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0",           "_Object2World",
    "_World2Object",      "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

// Position equals slot in BuiltinShaderParamValues::matrices. The enum names just some of these
// slots, so the entries between must keep their places too: "_World2Shadow" to "_World2Shadow3"
// fill 5 to 8, which puts "orvex_LightmapMatrix" at 9, as kShaderMatLightmapMatrix expects.
const char* const kMatrixNames[kShaderMatBlockCount] = {"orvex_MatrixV",
                                                        "glstate_matrix_projection",
                                                        "orvex_MatrixVP",
                                                        "_WorldToCamera",
                                                        "_CameraToWorld",
                                                        "_World2Shadow",
                                                        "_World2Shadow1",
                                                        "_World2Shadow2",
                                                        "_World2Shadow3",
                                                        "orvex_LightmapMatrix",
                                                        "_Projector",
                                                        "_ProjectorDistance",
                                                        "_ProjectorClip",
                                                        "_GUIClipTextureMatrix",
                                                        "_LightMatrix0",
                                                        "orvex_CameraProjection",
                                                        "orvex_CameraInvProjection"};

// Position equals slot in BuiltinShaderParamValues::vectors, so inserting or moving a name shifts
// the ones after it away from their enum values. For example, four groups of eight light entries
// fill 0 to 31, and "_WorldSpaceCameraPos" lands on 36, matching kShaderVecWorldSpaceCameraPos.
// Adding a name means raising kShaderVecBuiltinCount as well: too many initializers do not
// compile, while too few leave null pointers at the end, which the strcmp in FillTable cannot
// take.
const char* const kVectorNames[kShaderVecBuiltinCount] = {"orvex_LightColor0",
                                                          "orvex_LightColor1",
                                                          "orvex_LightColor2",
                                                          "orvex_LightColor3",
                                                          "orvex_LightColor4",
                                                          "orvex_LightColor5",
                                                          "orvex_LightColor6",
                                                          "orvex_LightColor7",
                                                          "orvex_LightPosition0",
                                                          "orvex_LightPosition1",
                                                          "orvex_LightPosition2",
                                                          "orvex_LightPosition3",
                                                          "orvex_LightPosition4",
                                                          "orvex_LightPosition5",
                                                          "orvex_LightPosition6",
                                                          "orvex_LightPosition7",
                                                          "orvex_SpotDirection0",
                                                          "orvex_SpotDirection1",
                                                          "orvex_SpotDirection2",
                                                          "orvex_SpotDirection3",
                                                          "orvex_SpotDirection4",
                                                          "orvex_SpotDirection5",
                                                          "orvex_SpotDirection6",
                                                          "orvex_SpotDirection7",
                                                          "orvex_LightAtten0",
                                                          "orvex_LightAtten1",
                                                          "orvex_LightAtten2",
                                                          "orvex_LightAtten3",
                                                          "orvex_LightAtten4",
                                                          "orvex_LightAtten5",
                                                          "orvex_LightAtten6",
                                                          "orvex_LightAtten7",
                                                          "orvex_VertexLightParams",
                                                          "glstate_lightmodel_ambient",
                                                          "_WorldSpaceLightPos0",
                                                          "_LightColor0",
                                                          "_WorldSpaceCameraPos",
                                                          "orvex_WorldTransformParams",
                                                          "_ProjectionParams",
                                                          "_ScreenParams",
                                                          "_ZBufferParams",
                                                          "orvex_OrthoParams",
                                                          "_LightPositionRange",
                                                          "orvex_Ambient",
                                                          "orvex_LightmapFade",
                                                          "_ShadowOffsets0",
                                                          "_ShadowOffsets1",
                                                          "_ShadowOffsets2",
                                                          "_ShadowOffsets3",
                                                          "_LightShadowData",
                                                          "orvex_LightShadowBias",
                                                          "_LightSplitsNear",
                                                          "_LightSplitsFar",
                                                          "orvex_ShadowSplitSpheres0",
                                                          "orvex_ShadowSplitSpheres1",
                                                          "orvex_ShadowSplitSpheres2",
                                                          "orvex_ShadowSplitSpheres3",
                                                          "orvex_ShadowSplitSqRadii",
                                                          "orvex_ShadowCascadeScales",
                                                          "orvex_ShadowFadeCenterAndType",
                                                          "orvex_LODFade",
                                                          "orvex_LightmapST",
                                                          "orvex_DynamicLightmapST",
                                                          "orvex_SHAr",
                                                          "orvex_SHAg",
                                                          "orvex_SHAb",
                                                          "orvex_SHBr",
                                                          "orvex_SHBg",
                                                          "orvex_SHBb",
                                                          "orvex_SHC",
                                                          "_Time",
                                                          "_SinTime",
                                                          "_CosTime",
                                                          "_PiTime",
                                                          "orvex_DeltaTime",
                                                          "orvex_4LightPosX0",
                                                          "orvex_4LightPosY0",
                                                          "orvex_4LightPosZ0",
                                                          "orvex_4LightAtten0",
                                                          "orvex_FogStart",
                                                          "orvex_FogEnd",
                                                          "orvex_FogDensity",
                                                          "orvex_FogColor",
                                                          "orvex_FogParams",
                                                          "orvex_ColorSpaceGrey",
                                                          "orvex_ColorSpaceDouble",
                                                          "orvex_ColorSpaceLuminance",
                                                          "orvex_NPOTScale",
                                                          "orvex_CameraWorldClipPlanes0",
                                                          "orvex_CameraWorldClipPlanes1",
                                                          "orvex_CameraWorldClipPlanes2",
                                                          "orvex_CameraWorldClipPlanes3",
                                                          "orvex_CameraWorldClipPlanes4",
                                                          "orvex_CameraWorldClipPlanes5",
                                                          "orvex_AmbientSky",
                                                          "orvex_AmbientEquator",
                                                          "orvex_AmbientGround",
                                                          "orvex_ColorSpaceDielectricSpec",
                                                          "_PlanarReflection0",
                                                          "_PlanarReflection1",
                                                          "_PlanarReflection2",
                                                          "_PlanarReflectionTangent0",
                                                          "_PlanarReflectionTangent1",
                                                          "_PlanarReflectionTangent2",
                                                          "_PlanarReflectionBiTangent0",
                                                          "_PlanarReflectionBiTangent1",
                                                          "_PlanarReflectionBiTangent2",
                                                          "orvex_SpecCube0_HDR",
                                                          "orvex_SpecCube0_BoxMax",
                                                          "orvex_SpecCube0_BoxMin",
                                                          "orvex_SpecCube0_ProbePosition",
                                                          "orvex_SpecCube1_HDR",
                                                          "orvex_SpecCube1_BoxMax",
                                                          "orvex_SpecCube1_BoxMin",
                                                          "orvex_SpecCube1_ProbePosition",
                                                          "orvex_BillboardNormal",
                                                          "orvex_BillboardTangent",
                                                          "orvex_BillboardCameraParams"};

// Both spellings of gray are entries of their own here, not aliases: "gray" is slot 3 and "grey"
// slot 4, so a value written to one does not appear in the other. The same holds for the two ramp
// names at 5 and 6.
const char* const kTextureNames[kShaderTexBuiltinCount] = {"white",
                                                           "black",
                                                           "red",
                                                           "gray",
                                                           "grey",
                                                           "grayscaleRamp",
                                                           "greyscaleRamp",
                                                           "bump",
                                                           "blackCube",
                                                           "lightmap",
                                                           "orvex_Lightmap",
                                                           "orvex_LightmapInd",
                                                           "orvex_DynamicLightmap",
                                                           "orvex_DynamicDirectionality",
                                                           "orvex_DynamicNormal",
                                                           "_DitherMaskLOD",
                                                           "_DitherMaskLOD2D",
                                                           "orvex_RandomRotation16",
                                                           "orvex_NHxRoughness",
                                                           "orvex_SpecCube0",
                                                           "orvex_SpecCube1",
                                                           "_PlanarReflectionTex0",
                                                           "_PlanarReflectionTex1",
                                                           "_PlanarReflectionTex2"};

// Carries the index along with the name because sorting moves an entry away from its original
// position. The name is a borrowed pointer to a string literal, which lives as long as the
// program, so freeing a registry frees no text.
struct NameIndex
{
    const char* name;
    int index;
};

// A second name for a slot that already has one in the main arrays. It is found by lookups but not
// returned by the name getters.
struct Alias
{
    const char* name;
    int index;
};

// The indices are plain numbers that must stay in step with the vector enum: diffuse n maps to 0 +
// n, position to 8 + n, spot direction to 16 + n and attenuation to 24 + n. So
// "glstate_light2_position" gives 10, the same slot as "orvex_LightPosition2". Lights 0 to 3 have
// aliases; 4 to 7 have none.
const Alias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19}};

// Two aliases share slot 5, with and without the trailing 0, so together with "_World2Shadow"
// three names lead to the first shadow matrix.
const Alias kMatrixAliases[] = {{"orvex_World2Shadow", 5},
                                {"orvex_World2Shadow0", 5},
                                {"orvex_World2Shadow1", 6},
                                {"orvex_World2Shadow2", 7},
                                {"orvex_World2Shadow3", 8}};

// The four sorted arrays: per-draw matrices, vectors, block matrices, textures.
struct Registry
{
    // Indexed by bare numbers: 0 per-draw matrices, 1 vectors, 2 block matrices, 3 textures.
    // Initialize fills them and the Find functions pass the same numbers, so both sides must
    // change together.
    std::vector<NameIndex> tables[4];
};

// Null means not built. Initialize and Cleanup write it while holding s_RegistryMutex.
Registry* s_Registry = nullptr;
std::mutex s_RegistryMutex;

// Merges the main names and the aliases into one table, so that a lookup needs a single pass.
// Names must be unique within a table: std::sort does not keep the order of equal entries, so a
// duplicate could resolve to either index. For the vector table this gives 118 + 16 = 134 entries.
void FillTable(std::vector<NameIndex>& table, const char* const* names, int count, const Alias* aliases, int aliasCount)
{
    table.clear();
    for (int i = 0; i < count; ++i)
        table.push_back({names[i], i});
    // With no aliases the caller passes null and 0, and the loop body never touches the pointer.
    for (int i = 0; i < aliasCount; ++i)
        table.push_back({aliases[i].name, aliases[i].index});
    // Orders by strcmp, thus by byte value: uppercase letters come before the underscore, and the
    // underscore before lowercase.
    std::sort(table.begin(), table.end(),
              [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
}

// Builds on demand, which is why no lookup needs a prior Initialize. The reference is valid until
// Cleanup deletes the registry.
const Registry& GetRegistry()
{
    BuiltinShaderParams::Initialize();
    return *s_Registry;
}

// Compares whole names, case included, so "_time" does not match "_Time". The table number is not
// checked and must be 0 to 3.
bool Find(int table, const char* name, int* outIndex)
{
    // Returns before the registry is touched, so a null name is a plain miss and does not trigger
    // a build.
    if (name == nullptr)
        return false;
    for (const NameIndex& entry : GetRegistry().tables[table])
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            // Written on a hit alone; after a miss the caller's variable keeps its old value.
            if (outIndex != nullptr)
                *outIndex = entry.index;
            return true;
        }
    }
    return false;
}
}

void BuiltinShaderParamValues::SetDefaults()
{
    // Clears all 3360 bytes, so this must run before the loops below that set the non-zero
    // defaults. It also relies on the struct holding plain data: a virtual function or an owning
    // member would be overwritten.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // Touches slots 8 to 15; with i = 7 it reaches the last light position, just below
    // kShaderVecSpotDirection0 at 16.
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0F;
    // The initializer is positional, so reordering the fields of TexturePropertyValue would change
    // what is set: 5 goes to requiredDimension and -1 to reserved.
    for (TexturePropertyValue& texture : textures)
        texture = TexturePropertyValue{0, 0, 5, -1};
}

namespace BuiltinShaderParams
{
void Initialize()
{
    using namespace BuiltinShaderParamsDetail;
    // Taken before the null test so that two threads making their first lookup together build one
    // registry between them. std::mutex is not recursive, so nothing called from here on may use a
    // Find function, which would come back to Initialize.
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    if (s_Registry != nullptr)
        return;
    Registry* registry = ORVEX_NEW(Registry, kMemShader)();
    FillTable(registry->tables[0], kPerDrawMatrixNames, kShaderMatPerDrawCount, nullptr, 0);
    FillTable(registry->tables[1], kVectorNames, kShaderVecBuiltinCount, kVectorAliases,
              ORVEX_ARRAY_SIZE(kVectorAliases));
    FillTable(registry->tables[2], kMatrixNames, kShaderMatBlockCount, kMatrixAliases,
              ORVEX_ARRAY_SIZE(kMatrixAliases));
    FillTable(registry->tables[3], kTextureNames, kShaderTexBuiltinCount, nullptr, 0);
    // Published last, once all four tables are filled and sorted, because a non-null pointer is
    // what marks the registry as complete.
    s_Registry = registry;
}

// Must not run while a lookup is still reading the tables, since the lock is released before Find
// starts its scan.
void Cleanup()
{
    using namespace BuiltinShaderParamsDetail;
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    ORVEX_DELETE(s_Registry, kMemShader);
    // Without this reset, Initialize would take the deleted registry for a built one and return
    // early.
    s_Registry = nullptr;
}

bool FindPerDrawMatrix(const char* name, int* outIndex)
{
    return BuiltinShaderParamsDetail::Find(0, name, outIndex);
}

bool FindVector(const char* name, int* outIndex)
{
    return BuiltinShaderParamsDetail::Find(1, name, outIndex);
}

bool FindMatrix(const char* name, int* outIndex)
{
    return BuiltinShaderParamsDetail::Find(2, name, outIndex);
}

bool FindTexture(const char* name, int* outIndex)
{
    return BuiltinShaderParamsDetail::Find(3, name, outIndex);
}

// The four name getters read the constant arrays, not the registry, so they work before Initialize
// and after Cleanup and take no lock.
const char* PerDrawMatrixName(int index)
{
    return index >= 0 && index < kShaderMatPerDrawCount ? BuiltinShaderParamsDetail::kPerDrawMatrixNames[index]
                                                        : nullptr;
}

const char* MatrixName(int index)
{
    return index >= 0 && index < kShaderMatBlockCount ? BuiltinShaderParamsDetail::kMatrixNames[index] : nullptr;
}

// Expects a bare index. An encoded id must first be masked with kBuiltinPropertyIndexMask:
// 0x40000024 is outside the table and gives null, while its index part, 36, gives
// "_WorldSpaceCameraPos".
const char* VectorName(int index)
{
    return index >= 0 && index < kShaderVecBuiltinCount ? BuiltinShaderParamsDetail::kVectorNames[index] : nullptr;
}

// Valid indices are 0 to 23; 24, the count itself, already gives null.
const char* TextureName(int index)
{
    return index >= 0 && index < kShaderTexBuiltinCount ? BuiltinShaderParamsDetail::kTextureNames[index] : nullptr;
}

// Per-draw matrices are not searched, so "glstate_matrix_mvp" yields -1. Callers must compare with
// -1 exactly instead of testing for a negative value, because matrix and texture ids have the top
// bit set and are negative as int. The comparison must also come before decoding, since -1 has
// both kind bits set and would read as a texture.
int FindBuiltinPropertyID(const char* name)
{
    int index = 0;
    // The index stays far below 0x40000000, so the OR cannot disturb the kind bits: "_Time" at 70
    // becomes 0x40000046.
    if (FindVector(name, &index))
        return static_cast<int>(index | kBuiltinPropertyVector);
    // "_World2Shadow" at 5 becomes 0x80000005, which is -2147483643 as int. Its alias
    // "orvex_World2Shadow" gives the same id, so the two names are interchangeable to callers.
    if (FindMatrix(name, &index))
        return static_cast<int>(index | kBuiltinPropertyMatrix);
    // Uses both kind bits: "black" at 1 becomes 0xC0000001.
    if (FindTexture(name, &index))
        return static_cast<int>(index | kBuiltinPropertyTexture);
    return -1;
}
}
