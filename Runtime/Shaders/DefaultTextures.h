#pragma once
// The texture each dimension falls back to when a shader's texture property has nothing bound,
// and the default binding record per dimension that property lookups answer then. Both start
// empty (texture 0; record d bound to dimension d, any dimension accepted); the built-in textures
// fill them once graphics exist, the record of dimension 5 keeping texture 0.
//
//   TextureBinding binding = MakeTextureBinding(record, nameID, unit);   // texture 0: the default

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Dimensions 0 to 5; any other answers 0 / the record of dimension 0.
TextureID GetDefaultTextureIDForDimension(int dimension);
void SetDefaultTextureIDForDimension(int dimension, TextureID texture);
const TexturePropertyRecord& GetDefaultTexEnvForDimension(int dimension);
TexturePropertyRecord& GetDefaultTexEnvForWriting(int dimension);

struct TextureBinding
{
    int nameID;
    int slot;
    TextureID textureID;
};

// The record's texture, or when it has none the default texture of its bound dimension.
TextureBinding MakeTextureBinding(const TexturePropertyRecord& record, int nameID, int slot);
