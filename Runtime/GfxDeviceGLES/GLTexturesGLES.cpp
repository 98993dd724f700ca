// Texture units, texture storage, uploads, sampling parameters, deletion and sampler objects of
// GLWrapperGLES.
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>

namespace GLTexturesDetail
{
// Both values mean there is nothing to delete: 0 is GL's own "no object", and kGLUnsetName is what
// DeleteTexture and DeleteSampler write back into the caller's variable, so a second delete of the
// same variable returns at once.
bool IsNoObject(GLuint name)
{
    return name == 0 || name == kGLUnsetName;
}

// The smallest side a mip level of the row may have.
int SmallestMipSize(int row, UInt32 flags, int dimension)
{
    // The case labels are row numbers of the format table in GLTranslateGLES.cpp, where the PVRTC
    // pairs start at row 39. If those rows move, these labels must move with them.
    switch (row)
    {
        case 39:
        case 40:
        case 43:
        case 44: // PVRTC 2 bits per pixel
            return 16;
        case 41:
        case 42:
        case 45:
        case 46: // PVRTC 4 bits per pixel
            return dimension == 2 ? 8 : 16;
        // Rows 49 to 60, the ETC and EAC ones, carry the flag and give 4. A row without it may go
        // down to 1x1.
        default: return (flags & kGLFormatMinSize4) != 0 ? 4 : 1;
    }
}

// Counts the levels of a full chain by halving with rounding down, as GL does: 256 gives 9, 5
// gives 3 (5, 2, 1), and 1 or less gives 1.
int MipLevelCount(int largestSide)
{
    int levels = 1;
    while (largestSide > 1)
    {
        largestSide >>= 1;
        ++levels;
    }
    return levels;
}

// Wrap modes, filters and anisotropy: what sampler objects and textures both carry.
template<typename SetParameter>
void SetSampling(SetParameter set, int filter, int wrap, int anisotropy, bool hasMipmaps)
{
    // The caller's callable decides where the values go, glTexParameteri for the bound texture or
    // glSamplerParameteri for a sampler object, so both kinds get the same translation and the
    // same capability checks.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLint wrapMode = GLint(GLTranslateGLES::WrapMode(wrap));
    set(GL_TEXTURE_WRAP_S, wrapMode);
    set(GL_TEXTURE_WRAP_T, wrapMode);
    // The R coordinate exists only with 3D textures; elsewhere the parameter name would raise a GL
    // error.
    if (caps.has3DTextures)
        set(GL_TEXTURE_WRAP_R, wrapMode);
    set(GL_TEXTURE_MAG_FILTER, GLint(GLTranslateGLES::MagFilter(filter)));
    set(GL_TEXTURE_MIN_FILTER, GLint(GLTranslateGLES::MinFilter(filter, hasMipmaps)));
    // An anisotropy of 0 or less leaves the parameter as it is. A larger request is cut to the
    // device limit: 16 on a device that allows 8 sets 8.
    if (anisotropy > 0 && caps.hasAnisotropicFilter)
        set(GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisotropy, anisotropy));
}
} // namespace GLTexturesDetail

void GLWrapperGLES::SetActiveUnit(int unit)
{
    // The cached unit counts only while m_CacheValid holds. Otherwise the GL call is made even for
    // an equal number, since the context may be in another state.
    if (m_CacheValid && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

// Binds on the active unit and keeps one cached name per unit, whatever the target. A caller that
// needs a particular unit goes through BindTextureOnUnit.
void GLWrapperGLES::BindTexture(GLuint texture, int dimension)
{
    // A negative unit means that none has been chosen yet. Unit 0 is made active first, because
    // the number indexes the cache arrays below.
    if (m_ActiveUnit < 0)
        SetActiveUnit(0);
    const int unit = m_ActiveUnit;
    // The dimension is not compared: one name has one dimension for its whole life.
    if (m_CacheValid && m_Textures[unit] == texture)
        return;
    m_Textures[unit] = texture;
    // Kept beside the name so that a later restore or unbind can address the same GL target.
    m_TextureDimensions[unit] = dimension;
    gl.glBindTexture(m_Translate->TextureTarget(dimension), texture);
}

void GLWrapperGLES::BindTextureOnUnit(int unit, GLuint texture, int dimension)
{
    // The unit has to be selected first, because BindTexture works on whichever unit is active.
    SetActiveUnit(unit);
    BindTexture(texture, dimension);
}

// For work that needs a texture bound for a moment: the caller hands the returned pair back to
// BindTexture when done. The same unit must still be active then, as the pair does not record it.
GLWrapperGLES::TextureBindingGLES GLWrapperGLES::BindTextureKeepingPrevious(GLuint texture, int dimension)
{
    // Has to come before the cache is read, or the index would be negative.
    if (m_ActiveUnit < 0)
        SetActiveUnit(0);
    const TextureBindingGLES previous = {m_Textures[m_ActiveUnit], m_TextureDimensions[m_ActiveUnit]};
    BindTexture(texture, dimension);
    return previous;
}

// The name alone has no dimension and no storage; GL fixes the dimension at the first bind.
GLuint GLWrapperGLES::CreateTextureName()
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    return texture;
}

GLuint GLWrapperGLES::CreateTexture(int dimension, int formatRow, int mipCount, int width, int height, int depth)
{
    const GLuint texture = CreateTextureName();
    // The level count that the storage really got is returned by this call and not passed on. A
    // caller that needs it creates the name itself and calls CreateTextureStorage.
    CreateTextureStorage(texture, dimension, formatRow, mipCount, width, height, depth);
    return texture;
}

// Allocates storage without contents and returns the number of levels kept, which can be lower
// than asked. The binding of the active unit is put back at the end.
int GLWrapperGLES::CreateTextureStorage(GLuint texture, int dimension, int formatRow, int mipCount, int width,
                                        int height, int depth)
{
    using namespace GLTexturesDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLFormatRowGLES& row = m_Translate->GetFormat(formatRow);

    if (mipCount > 1)
    {
        // Drops the levels below the smallest side the format allows. With a minimum of 4 and
        // depth 1, levelsOfSmallest is 3 (4, 2, 1), so 9 levels of a 256 texture become 9 - 3 + 1
        // = 7, ending at 4x4. Asking for 2 levels there gives 1. A depth above the minimum takes
        // its place: depth 16 counts 5 levels, so 7 become 3.
        const int smallest = SmallestMipSize(formatRow, row.flags, dimension);
        const int levelsOfSmallest = MipLevelCount(std::max(smallest, depth));
        mipCount = mipCount < levelsOfSmallest ? 1 : mipCount - levelsOfSmallest + 1;
    }

    const TextureBindingGLES previous = BindTextureKeepingPrevious(texture, dimension);
    const GLenum target = m_Translate->TextureTarget(dimension);

    bool allocated = false;
    if (caps.gles.hasTextureStorage)
    {
        // Immutable storage cannot be allocated a second time, GL refuses it. A texture that has
        // it already keeps it, and the parameters set below are skipped too; the returned count is
        // still the one computed from the arguments.
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        allocated = immutable == 1;
    }
    if (!allocated)
    {
        // A mipmap filter on a texture with a single level would leave it incomplete, so the
        // filter follows the level count until SetTextureParams sets the real one.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount == 1 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (caps.gles.hasTextureBaseLevel)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // The chain may stop before 1x1. Without this limit GL would expect the missing levels too
        // and treat the texture as incomplete; 7 levels set 6 here.
        if (caps.hasMipMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);

        // The row's flag decides, not the device capability, because single rows can lack the flag
        // on a device that has texture storage. One call allocates all levels, and for a cube map
        // all six faces.
        if ((row.flags & kGLFormatStorage) != 0)
        {
            if (dimension == 3)
                gl.glTexStorage3D(target, mipCount, row.internalFormat, width, height, depth);
            else
                gl.glTexStorage2D(target, mipCount, row.internalFormat, width, height);
        }
        else
        {
            const bool compressed = (row.flags & kGLFormatCompressed) != 0;
            // ES 2 demands that the internal format equal the pixel format, so the row's format
            // stands in for both there.
            const GLint internalFormat = GLint(caps.gles.apiLevel == 1 ? row.format : row.internalFormat);
            // Without texture storage each cube face is an image of its own and has to be
            // specified separately.
            const int faces = dimension == 4 ? 6 : 1;
            for (int face = 0; face < faces; ++face)
            {
                const GLenum faceTarget = dimension == 4 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
                if (compressed && dimension != 3)
                    gl.glCompressedTexImage2D(faceTarget, 0, row.internalFormat, width, height, 0, 0, nullptr);
                else if (!compressed && dimension == 3)
                    gl.glTexImage3D(target, 0, internalFormat, width, height, depth, 0, row.format, row.type, nullptr);
                else if (!compressed)
                    gl.glTexImage2D(faceTarget, 0, internalFormat, width, height, 0, row.format, row.type, nullptr);
                // Compressed 3D textures exist only with texture storage.
            }
            // The loop specified level 0 only; the further levels are derived from it by this
            // call.
            if (mipCount > 1)
                gl.glGenerateMipmap(target);
        }
    }

    // Nothing reaches GL here if the same texture was bound before and the cache is valid.
    BindTexture(previous.texture, previous.dimension);
    return mipCount;
}

void GLWrapperGLES::DeleteTexture(GLuint& texture)
{
    if (GLTexturesDetail::IsNoObject(texture))
        return;
    // The loop below can change the active unit, so it is remembered and put back before the
    // delete.
    const int previousUnit = m_ActiveUnit;
    const int unitCount = std::min<int>(GetGraphicsCaps().maxTextureUnits, kGLMaxTextureUnits);
    for (int unit = 0; unit < unitCount; ++unit)
    {
        // A deleted name can be handed out again by GL. If it stayed in the cache, BindTexture
        // would take the new texture for the bound one and skip the call.
        if (m_Textures[unit] == texture)
            BindTextureOnUnit(unit, 0, m_TextureDimensions[unit]);
    }
    if (previousUnit >= 0)
        SetActiveUnit(previousUnit);
    gl.glDeleteTextures(1, &texture);
    // The caller's variable is marked, so that deleting through it again does nothing.
    texture = kGLUnsetName;
}

// Samplers are bound by plain unit index, without GL_TEXTURE0 and without touching the active
// unit.
void GLWrapperGLES::BindSampler(int unit, GLuint sampler)
{
    if (m_CacheValid && m_Samplers[unit] == sampler)
        return;
    m_Samplers[unit] = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}

// The minification filter is chosen as for a texture without mipmaps, so filter has to be 0 or 1;
// 2 has no GL value in that row of the table.
GLuint GLWrapperGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    GLTexturesDetail::SetSampling([&](GLenum name, GLint value) { gl.glSamplerParameteri(sampler, name, value); },
                                  filter, wrap, anisotropy, false);
    return sampler;
}

void GLWrapperGLES::DeleteSampler(GLuint& sampler)
{
    if (GLTexturesDetail::IsNoObject(sampler))
        return;
    // GL unbinds a deleted sampler from every unit; the cache follows, so that a later sampler
    // with the recycled name is bound again.
    for (GLuint& bound : m_Samplers)
    {
        if (bound == sampler)
            bound = 0;
    }
    gl.glDeleteSamplers(1, &sampler);
    sampler = kGLUnsetName;
}

// Works on the texture the caller has bound to this dimension on the active unit. The tile size is
// written even when false is returned, while sparseLevels is written only on success.
bool GLWrapperGLES::CreateSparseTexture(int dimension, int formatRow, int mipCount, int width, int height,
                                        int& tileWidth, int& tileHeight, int& sparseLevels)
{
    const GLenum target = m_Translate->TextureTarget(dimension);
    const GLFormatRowGLES& row = m_Translate->GetFormat(formatRow);
    GLint pageWidth = 0, pageHeight = 0;
    gl.glGetInternalformativ(target, row.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &pageWidth);
    gl.glGetInternalformativ(target, row.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &pageHeight);
    tileWidth = pageWidth;
    tileHeight = pageHeight;
    // A driver that reports no page size cannot tile the texture at all.
    if (pageWidth <= 0 || pageHeight <= 0 || width % pageWidth != 0 || height % pageHeight != 0)
    {
        // Reached without a page size, where the tests for 0 come first and keep the remainder
        // from dividing by zero, or when a side is not a whole number of pages: 1000 with pages of
        // 128 leaves 104.
        ErrorString(FormatString("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format "
                                 "is %ix%i; trying to create texture of size %ix%i",
                                 tileWidth, tileHeight, width, height));
        return false;
    }
    // Must precede the allocation: once the storage is immutable, the texture can no longer be
    // made sparse.
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, 1);
    gl.glTexStorage2D(target, mipCount, row.internalFormat, width, height);
    GLint levels = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &levels);
    sparseLevels = levels;
    if (sparseLevels < mipCount)
    {
        // The mip tail cannot be committed page by page: all of it at once.
        const int shift = std::min(std::max(sparseLevels, 0), 31);
        // The region is the whole of the first tail level: 2048 wide with 5 sparse levels gives
        // 2048 >> 5 = 64, and no side falls below 1. The shift is held to 0 to 31, since a
        // negative or larger one is undefined for an int.
        gl.glTexPageCommitment(target, sparseLevels, 0, 0, 0, std::max(width >> shift, 1), std::max(height >> shift, 1),
                               1, GL_TRUE);
    }
    return true;
}

// Also acts on the bound texture. The region is in texels and has to lie on page borders, except
// where it ends at the edge of the level. With commit false the pages lose their memory and
// contents.
void GLWrapperGLES::CommitTexturePages(int dimension, int level, int x, int y, int z, int width, int height, int depth,
                                       bool commit)
{
    gl.glTexPageCommitment(m_Translate->TextureTarget(dimension), level, x, y, z, width, height, depth,
                           commit ? GL_TRUE : GL_FALSE);
}

// Replaces one whole level. A face of 0 to 5 selects a side of a cube map, and a negative one
// means the texture has no faces.
void GLWrapperGLES::UploadTextureLevel(GLuint texture, int dimension, int face, int formatRow, int level, int width,
                                       int height, int depth, int imageSize, const void* data)
{
    const TextureBindingGLES previous = BindTextureKeepingPrevious(texture, dimension);

    const GLFormatRowGLES& row = m_Translate->GetFormat(formatRow);
    const GLenum target =
        face >= 0 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : m_Translate->TextureTarget(dimension);
    const bool compressed = (row.flags & kGLFormatCompressed) != 0;
    // Immutable storage accepts only the SubImage calls; a row without the flag has its level
    // specified anew, with size and format, along with the data.
    if ((row.flags & kGLFormatStorage) != 0)
    {
        if (compressed)
            gl.glCompressedTexSubImage2D(target, level, 0, 0, width, height, row.internalFormat, imageSize, data);
        else if (dimension == 3)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, row.format, row.type, data);
        else
            gl.glTexSubImage2D(target, level, 0, 0, width, height, row.format, row.type, data);
    }
    else
    {
        // The same ES 2 rule as in CreateTextureStorage. Compressed rows have no pixel format
        // (theirs is 0), so they keep the internal format.
        const GLint internalFormat =
            GLint(GetGraphicsCaps().gles.apiLevel == 1 && !compressed ? row.format : row.internalFormat);
        if (compressed)
            gl.glCompressedTexImage2D(target, level, row.internalFormat, width, height, 0, imageSize, data);
        else if (dimension == 3)
            gl.glTexImage3D(target, level, internalFormat, width, height, depth, 0, row.format, row.type, data);
        else
            gl.glTexImage2D(target, level, internalFormat, width, height, 0, row.format, row.type, data);
    }
    BindTexture(previous.texture, previous.dimension);
}

// Writes into a level that must exist already, whichever way it was allocated. There is no face
// argument, so it serves dimensions 2 and 3; z and depth matter only for 3. For compressed rows
// the region has to follow the block grid.
void GLWrapperGLES::UploadTextureRegion(GLuint texture, int dimension, int formatRow, int level, int x, int y, int z,
                                        int width, int height, int depth, int imageSize, const void* data)
{
    const TextureBindingGLES previous = BindTextureKeepingPrevious(texture, dimension);

    const GLFormatRowGLES& row = m_Translate->GetFormat(formatRow);
    const GLenum target = m_Translate->TextureTarget(dimension);
    if ((row.flags & kGLFormatCompressed) != 0)
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, row.internalFormat, imageSize, data);
    else if (dimension == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, row.format, row.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, row.format, row.type, data);
    BindTexture(previous.texture, previous.dimension);
}

// Overwrites the smaller levels with reductions of the base level, so the base level has to be
// uploaded first.
void GLWrapperGLES::GenerateMipmaps(GLuint texture, int dimension)
{
    const TextureBindingGLES previous = BindTextureKeepingPrevious(texture, dimension);
    gl.glGenerateMipmap(m_Translate->TextureTarget(dimension));
    BindTexture(previous.texture, previous.dimension);
}

// Sets the parameters of the texture bound on the active unit; the caller binds it first.
void GLWrapperGLES::SetTextureParams(int dimension, int filter, int wrap, int anisotropy, float lodBias,
                                     bool hasMipmaps, int compareMode, int sRGBDecode)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = m_Translate->TextureTarget(dimension);
    GLTexturesDetail::SetSampling([&](GLenum name, GLint value) { gl.glTexParameteri(target, name, value); }, filter,
                                  wrap, anisotropy, hasMipmaps);
    if (caps.hasMipLodBias)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, lodBias);
    if (caps.hasShadowSamplers)
    {
        // 0 turns depth comparison on, 1 turns it off, and any other value leaves the texture as
        // it is.
        if (compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        }
    }
    if (caps.gles.hasSRGBDecode)
    {
        // The same scheme: 0 decodes sRGB when sampling, 1 returns the stored values, and others
        // change nothing.
        if (sRGBDecode == 0)
            gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
        else if (sRGBDecode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    }
}

void GLWrapperGLES::SetTextureSwizzle(int dimension, int channelLayout)
{
    const GLenum target = m_Translate->TextureTarget(dimension);
    // Four sources, for the red, green, blue and alpha the shader sees. Layout 6 gives blue,
    // green, red, alpha, so BGRA bytes uploaded as RGBA are read in the right order.
    const GLint* swizzle = GLTranslateGLES::Swizzle(channelLayout);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
}
