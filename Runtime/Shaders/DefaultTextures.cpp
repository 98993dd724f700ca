#include "Runtime/Shaders/DefaultTextures.h"

namespace DefaultTexturesDetail
{
constexpr int kDimensionCount = kTexDimAny + 1;

TextureID s_DefaultTextures[kDimensionCount] = {};
// Each record is bound to its own dimension from the start, so that what a lookup answers for a
// missing texture says which dimension was asked for even before the built-in textures exist.
TexturePropertyRecord s_DefaultRecords[kDimensionCount] = {
    {0, 0, kTexDimAny, -1, -1, -1, -1}, {0, 1, kTexDimAny, -1, -1, -1, -1}, {0, 2, kTexDimAny, -1, -1, -1, -1},
    {0, 3, kTexDimAny, -1, -1, -1, -1}, {0, 4, kTexDimAny, -1, -1, -1, -1}, {0, 5, kTexDimAny, -1, -1, -1, -1},
};

int Index(int dimension)
{
    return dimension >= 0 && dimension < kDimensionCount ? dimension : 0;
}
} // namespace DefaultTexturesDetail

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    using namespace DefaultTexturesDetail;
    return dimension >= 0 && dimension < kDimensionCount ? s_DefaultTextures[dimension] : 0;
}

void SetDefaultTextureIDForDimension(int dimension, TextureID texture)
{
    using namespace DefaultTexturesDetail;
    if (dimension >= 0 && dimension < kDimensionCount)
        s_DefaultTextures[dimension] = texture;
}

const TexturePropertyRecord& GetDefaultTexEnvForDimension(int dimension)
{
    return DefaultTexturesDetail::s_DefaultRecords[DefaultTexturesDetail::Index(dimension)];
}

TexturePropertyRecord& GetDefaultTexEnvForWriting(int dimension)
{
    return DefaultTexturesDetail::s_DefaultRecords[DefaultTexturesDetail::Index(dimension)];
}

TextureBinding MakeTextureBinding(const TexturePropertyRecord& record, int nameID, int slot)
{
    const TextureID texture =
        record.textureID != 0 ? record.textureID : GetDefaultTextureIDForDimension(record.boundDimension);
    return TextureBinding{nameID, slot, texture};
}
