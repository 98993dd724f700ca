// Texture units, texture storage and deletion, samplers and framebuffer objects of GLWrapperGLES.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLWrapperGLES.h"

#include <algorithm>
#include <string>

namespace GLTexturesDetail
{
bool IsNoObject(GLuint name)
{
    return name == 0 || name == kGLUnsetName;
}

// The smallest side a mip level of the row may have.
int SmallestMipSize(int row, UInt32 flags, int dimension)
{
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
    default:
        return (flags & kGLFormatMinSize4) != 0 ? 4 : 1;
    }
}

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

const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS:
        return "INCOMPLETE_FORMATS";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default:
        return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    switch (type)
    {
    case GL_RENDERBUFFER:
        return "GL_RENDERBUFFER";
    case GL_TEXTURE:
        return "GL_TEXTURE";
    default:
        return "GL_NONE";
    }
}
} // namespace GLTexturesDetail

void GLWrapperGLES::SetActiveUnit(int unit)
{
    if (m_CacheValid && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void GLWrapperGLES::BindTexture(GLuint texture, int dimension)
{
    if (m_ActiveUnit < 0)
        SetActiveUnit(0);
    const int unit = m_ActiveUnit;
    // The dimension is not compared: one name has one dimension for its whole life.
    if (m_CacheValid && m_Textures[unit] == texture)
        return;
    m_Textures[unit] = texture;
    m_TextureDimensions[unit] = dimension;
    gl.glBindTexture(m_Translate->TextureTarget(dimension), texture);
}

void GLWrapperGLES::BindTextureOnUnit(int unit, GLuint texture, int dimension)
{
    SetActiveUnit(unit);
    BindTexture(texture, dimension);
}

GLuint GLWrapperGLES::CreateTextureName()
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    return texture;
}

GLuint GLWrapperGLES::CreateTexture(int dimension, int formatRow, int mipCount, int width, int height, int depth)
{
    const GLuint texture = CreateTextureName();
    CreateTextureStorage(texture, dimension, formatRow, mipCount, width, height, depth);
    return texture;
}

int GLWrapperGLES::CreateTextureStorage(GLuint texture, int dimension, int formatRow, int mipCount, int width,
                                        int height, int depth)
{
    using namespace GLTexturesDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLFormatRowGLES& row = m_Translate->GetFormat(formatRow);

    if (mipCount > 1)
    {
        const int smallest = SmallestMipSize(formatRow, row.flags, dimension);
        const int levelsOfSmallest = MipLevelCount(std::max(smallest, depth));
        mipCount = mipCount < levelsOfSmallest ? 1 : mipCount - levelsOfSmallest + 1;
    }

    if (m_ActiveUnit < 0)
        SetActiveUnit(0);
    const GLuint previousTexture = m_Textures[m_ActiveUnit];
    const int previousDimension = m_TextureDimensions[m_ActiveUnit];
    BindTexture(texture, dimension);
    const GLenum target = m_Translate->TextureTarget(dimension);

    bool allocated = false;
    if (caps.gles.hasTextureStorage)
    {
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        allocated = immutable == 1;
    }
    if (!allocated)
    {
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount == 1 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (caps.gles.hasTextureBaseLevel)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        if (caps.hasMipMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mipCount - 1);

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
            const GLint internalFormat = GLint(caps.gles.apiLevel == 1 ? row.format : row.internalFormat);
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
            if (mipCount > 1)
                gl.glGenerateMipmap(target);
        }
    }

    BindTexture(previousTexture, previousDimension);
    return mipCount;
}

void GLWrapperGLES::DeleteTexture(GLuint& texture)
{
    if (GLTexturesDetail::IsNoObject(texture))
        return;
    const int previousUnit = m_ActiveUnit;
    const int unitCount = std::min<int>(GetGraphicsCaps().maxTextureUnits, kGLMaxTextureUnits);
    for (int unit = 0; unit < unitCount; ++unit)
    {
        if (m_Textures[unit] == texture)
            BindTextureOnUnit(unit, 0, m_TextureDimensions[unit]);
    }
    if (previousUnit >= 0)
        SetActiveUnit(previousUnit);
    gl.glDeleteTextures(1, &texture);
    texture = kGLUnsetName;
}

void GLWrapperGLES::BindSampler(int unit, GLuint sampler)
{
    if (m_CacheValid && m_Samplers[unit] == sampler)
        return;
    m_Samplers[unit] = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}

GLuint GLWrapperGLES::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

void GLWrapperGLES::BindFramebuffer(int which, GLuint framebuffer)
{
    // Compared whatever the cache's validity: the reset marks the bindings unknown instead.
    if (m_Framebuffers[which] == framebuffer)
        return;
    const GLenum target = m_Translate->FramebufferTarget(which);
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        m_Framebuffers[which] = framebuffer;
    gl.glBindFramebuffer(target, framebuffer);
}

bool GLWrapperGLES::CheckFramebuffer(GLuint framebuffer, bool report)
{
    using namespace GLTexturesDetail;
    const GLuint previous = m_Framebuffers[0] == kGLUnsetName ? 0 : m_Framebuffers[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && report)
    {
        std::string text =
            FormatString("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", FramebufferStatusName(status));
        auto describe = [&](GLenum attachment, const std::string& name)
        {
            GLint object = 0, type = GL_NONE;
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                     &object);
            if (object == 0)
                return;
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                     &type);
            text += FormatString("%s Type:%s Value:%d\n", name.c_str(), AttachmentTypeName(type), object);
        };
        for (int i = 0; i < GetGraphicsCaps().maxRenderTargets; ++i)
            describe(GLenum(GL_COLOR_ATTACHMENT0 + i), FormatString("GL_COLOR_ATTACHMENT%d", i));
        describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT");
        describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT");
        ErrorString(text);
    }
    BindFramebuffer(0, previous);
    return complete;
}

void GLWrapperGLES::DeleteFramebuffer(GLuint& framebuffer, GLuint replacement)
{
    if (GLTexturesDetail::IsNoObject(framebuffer))
        return;
    const GLuint bindInstead = replacement == framebuffer ? 0 : replacement;
    if (m_Framebuffers[0] == framebuffer)
        BindFramebuffer(0, bindInstead);
    if (m_Framebuffers[1] == framebuffer)
        BindFramebuffer(1, bindInstead);
    gl.glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kGLUnsetName;
}
