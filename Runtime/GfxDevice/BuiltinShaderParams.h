#pragma once
// Engine-provided shader values (camera and object matrices, lights, fog, time, ambient and probe
// data, default textures) known by fixed names. Four tables give each name its index; every device
// keeps the values of three of them in one block (BuiltinShaderParamValues), which rendering code
// writes and the back ends upload before draws. The per-draw matrices are computed by the back
// ends for every draw and only named here.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum BuiltinShaderMatrixParam // per draw, not in the block
{
    kShaderMatMVP = 0,
    kShaderMatMV,
    kShaderMatObject2World,
    kShaderMatWorld2Object,
    kShaderMatTransMV,
    kShaderMatInvTransMV,
    kShaderMatPerDrawCount = 6,
};

enum BuiltinShaderBlockMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatWorldToCamera = 3,
    kShaderMatCameraToWorld = 4,
    kShaderMatWorldToShadow = 5,
    kShaderMatLightmapMatrix = 9,
    kShaderMatProjector = 10,
    kShaderMatLightMatrix = 14,
    kShaderMatCameraProjection = 15,
    kShaderMatCameraInvProjection = 16,
    kShaderMatBlockCount = 17,
};

enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecWorldSpaceCameraPos = 36,
    kShaderVecWorldTransformParams = 37,
    kShaderVecProjectionParams = 38,
    kShaderVecScreenParams = 39,
    kShaderVecZBufferParams = 40,
    kShaderVecLightPositionRange = 42,
    kShaderVecAmbient = 43,
    kShaderVecLightmapFade = 44,
    kShaderVecShadowOffsets0 = 45,
    kShaderVecLightShadowData = 49,
    kShaderVecShadowFadeCenterAndType = 59,
    kShaderVecLODFade = 60,
    kShaderVecTime = 70,
    kShaderVecBuiltinCount = 118,
};

enum BuiltinShaderTextureParam
{
    kShaderTexWhite = 0,
    kShaderTexBlack = 1,
    kShaderTexBuiltinCount = 24,
};

// The value of a texture property: 16 bytes.
struct TexturePropertyValue
{
    TextureID textureID;
    SInt32 assignedDimension;
    SInt32 requiredDimension; // 5 = any
    SInt32 reserved;
};
static_assert(sizeof(TexturePropertyValue) == 16, "a texture property value is 16 bytes");

// The first member of every device: 118 vectors, 17 matrices (column-major), 24 textures.
struct BuiltinShaderParamValues
{
    Vector4f vectors[kShaderVecBuiltinCount];
    float matrices[kShaderMatBlockCount][16];
    TexturePropertyValue textures[kShaderTexBuiltinCount];

    // Every vector and matrix zero but the x of the eight light positions (1); every texture
    // {0, 0, 5, -1}.
    void SetDefaults();

    Vector4f& GetVector(int index) { return vectors[index]; }
    const Vector4f& GetVector(int index) const { return vectors[index]; }
    float* GetMatrix(int index) { return matrices[index]; }
    const float* GetMatrix(int index) const { return matrices[index]; }
};
static_assert(sizeof(BuiltinShaderParamValues) == 3360, "the built-in value block is 3360 bytes");

// A built-in property name id carries its table in the top two bits.
enum BuiltinPropertyNameKind : UInt32
{
    kBuiltinPropertyVector = 0x40000000,
    kBuiltinPropertyMatrix = 0x80000000,
    kBuiltinPropertyTexture = 0xC0000000,
    kBuiltinPropertyKindMask = 0xC0000000,
    kBuiltinPropertyIndexMask = 0x3FFFFFFF,
};

namespace BuiltinShaderParams
{
// Builds the name registry once (a second call does nothing); Cleanup frees it. The lookups build
// it on first use too, so callers that run before the property-name module are served.
void Initialize();
void Cleanup();

// True with the index when the name (or an alias) is in that table. outIndex may be null.
bool FindPerDrawMatrix(const char* name, int* outIndex);
bool FindVector(const char* name, int* outIndex);
bool FindMatrix(const char* name, int* outIndex);
bool FindTexture(const char* name, int* outIndex);

// The table's name at the index (never an alias); null outside the table.
const char* PerDrawMatrixName(int index);
const char* MatrixName(int index);
const char* VectorName(int index);
const char* TextureName(int index);

// The encoded property-name id of a built-in name (vector, then block matrix, then texture), or
// -1 when the name is none of them.
int FindBuiltinPropertyID(const char* name);
}
