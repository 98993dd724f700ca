// Framebuffer objects, framebuffer blits and renderbuffers of GLWrapperGLES.
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <string>

namespace GLFramebuffersDetail
{
// 0 is GL's own name for no object, and for framebuffers the default one. kGLUnsetName is what the
// delete methods leave in the caller's variable, so deleting twice does nothing the second time.
bool IsNoObjectName(GLuint name)
{
    return name == 0 || name == kGLUnsetName;
}

// glCheckFramebufferStatus returns 0 when the call itself fails, and that ends in the default text
// too.
const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
        case GL_FRAMEBUFFER_INCOMPLETE_FORMATS: return "INCOMPLETE_FORMATS";
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "INCOMPLETE_DRAW_BUFFER";
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        default: return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    switch (type)
    {
        case GL_RENDERBUFFER: return "GL_RENDERBUFFER";
        case GL_TEXTURE: return "GL_TEXTURE";
        default: return "GL_NONE";
    }
}
} // namespace GLFramebuffersDetail

// Only reserves a name; the first bind creates the object. The name starts as 0, so a failed call
// returns no object.
GLuint GLWrapperGLES::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

// Binds through a cache in which index 0 is the draw and index 1 the read framebuffer, and sends
// nothing when the name is already there. An unknown binding is stored as kGLUnsetName, which no
// real framebuffer matches, so the next bind is sent.
void GLWrapperGLES::BindFramebuffer(int which, GLuint framebuffer)
{
    // Compared whatever the cache's validity: the reset marks the bindings unknown instead.
    if (m_Framebuffers[which] == framebuffer)
        return;
    // The shared target sets both bindings in GL, so both cache entries have to follow. With {5,
    // 5} cached, binding 7 as index 0 gives {7, 7} on the shared target but {7, 5} on separate
    // ones. A stale entry would make a later bind be skipped wrongly.
    const GLenum target = m_Translate->FramebufferTarget(which);
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        m_Framebuffers[which] = framebuffer;
    gl.glBindFramebuffer(target, framebuffer);
}

// Binds the framebuffer to ask for its status and then restores the draw binding. With report set,
// a failure is logged together with each attachment found.
bool GLWrapperGLES::CheckFramebuffer(GLuint framebuffer, bool report)
{
    using namespace GLFramebuffersDetail;
    // kGLUnsetName is only a mark in the cache and no name GL knows, so an unknown binding is
    // restored as 0.
    const GLuint previous = m_Framebuffers[0] == kGLUnsetName ? 0 : m_Framebuffers[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && report)
    {
        std::string text =
            FormatString("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", FramebufferStatusName(status));
        // The queries go to the framebuffer bound at the moment. Both values start as "nothing",
        // so a query that fails counts as an empty attachment and is left out of the report.
        auto describe = [&](GLenum attachment, const std::string& name) {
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
    // Has to follow the report, whose queries need the checked framebuffer to be bound.
    BindFramebuffer(0, previous);
    return complete;
}

// Moves any binding of the framebuffer to the replacement, deletes it and marks the caller's
// variable as unset.
void GLWrapperGLES::DeleteFramebuffer(GLuint& framebuffer, GLuint replacement)
{
    if (GLFramebuffersDetail::IsNoObjectName(framebuffer))
        return;
    // A replacement equal to the deleted framebuffer would bind the very object about to go, so
    // the default one is used.
    const GLuint bindInstead = replacement == framebuffer ? 0 : replacement;
    // Rebinding before the delete keeps the cache true. GL drops a deleted framebuffer's binding
    // to 0 by itself, and if the cache still said 5 while GL handed out 5 again, the bind of the
    // new framebuffer would be skipped.
    if (m_Framebuffers[0] == framebuffer)
        BindFramebuffer(0, bindInstead);
    if (m_Framebuffers[1] == framebuffer)
        BindFramebuffer(1, bindInstead);
    gl.glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kGLUnsetName;
}

void GLWrapperGLES::SetDrawBuffers(int count, const GLenum* buffers)
{
    // OpenGL ES has no glDrawBuffer, so the levels up to 4 use the list call even for one buffer.
    // Above that, buffers[0] is read whenever count is at most 1, so the array needs at least one
    // entry.
    if (count > 1 || GetGraphicsCaps().gles.apiLevel <= 4)
        gl.glDrawBuffers(count, buffers);
    else
        gl.glDrawBuffer(buffers[0]);
}

// Sends the bind without comparing, and to exactly this target, but still records it, so
// BindFramebuffer can rely on the cache afterwards.
void GLWrapperGLES::BindFramebufferForBlit(GLenum target, GLuint framebuffer)
{
    m_Framebuffers[target == GL_READ_FRAMEBUFFER ? 1 : 0] = framebuffer;
    gl.glBindFramebuffer(target, framebuffer);
}

// Copies a rectangle, scaling it if the sizes differ, and then restores both bindings. The
// intermediate framebuffer is used only when a multisampled source is scaled and the driver cannot
// do that in one blit.
void GLWrapperGLES::BlitFramebuffer(GLuint source, int readColorIndex, GLuint destination, GLuint intermediate,
                                    int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX,
                                    int destinationY, int destinationWidth, int destinationHeight, int copyMask)
{
    // Every driver that blits has separate draw and read targets. The blit binds through them
    // even where the device binds framebuffers to the one shared target: there, binding the
    // destination would make it the source too.
    const GLuint previousDraw = m_Framebuffers[0] == kGLUnsetName ? 0 : m_Framebuffers[0];
    const GLuint previousRead = m_Framebuffers[1] == kGLUnsetName ? 0 : m_Framebuffers[1];
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there for a moment just to
    // be asked.
    BindFramebufferForBlit(GL_DRAW_FRAMEBUFFER, source);
    GLint samples = 0;
    gl.glGetIntegerv(GL_SAMPLES, &samples);

    const bool sameSize = sourceWidth == destinationWidth && sourceHeight == destinationHeight;
    // A size change from a multisampled source needs the extension's own filter. For example,
    // 100x50 to 50x25 takes the scaled resolve filter with 4 samples and GL_LINEAR with 0; 100x50
    // to 100x50 takes GL_NEAREST either way.
    const GLenum filter = sameSize      ? GLenum(GL_NEAREST)
                          : samples > 1 ? GLenum(GL_SCALED_RESOLVE_NICEST_EXT)
                                        : GLenum(GL_LINEAR);
    const GLbitfield mask = GLTranslateGLES::CopyMask(copyMask);

    GLint previousReadBuffer = GL_NONE;
    // The read buffer belongs to the framebuffer bound for reading, so it is asked for before the
    // source takes that place.
    gl.glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    BindFramebufferForBlit(GL_READ_FRAMEBUFFER, source);
    // Index 1 leaves the read buffer as it is. The default framebuffer has no colour attachments,
    // so it is read from GL_BACK.
    if (readColorIndex != 1)
        gl.glReadBuffer(source == 0 ? GLenum(GL_BACK) : GLTranslateGLES::ColorBuffer(readColorIndex));

    // glBlitFramebuffer takes two corners instead of a size: x 10 with width 100 ends at 110.
    const int sourceX1 = sourceX + sourceWidth, sourceY1 = sourceY + sourceHeight;
    if (sameSize || samples <= 1 || GetGraphicsCaps().gles.hasMSAABlitScaled)
    {
        BindFramebufferForBlit(GL_DRAW_FRAMEBUFFER, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceX1, sourceY1, destinationX, destinationY,
                             destinationX + destinationWidth, destinationY + destinationHeight, mask, filter);
    }
    else
    {
        // Resolve at the source's size first, then scale the single-sampled result.
        BindFramebufferForBlit(GL_DRAW_FRAMEBUFFER, intermediate);
        // The rectangle keeps its coordinates here, so the intermediate has to reach at least to
        // sourceX1 and sourceY1, not just be as large as the rectangle.
        gl.glBlitFramebuffer(sourceX, sourceY, sourceX1, sourceY1, sourceX, sourceY, sourceX1, sourceY1, mask,
                             GL_NEAREST);
        BindFramebufferForBlit(GL_READ_FRAMEBUFFER, intermediate);
        BindFramebufferForBlit(GL_DRAW_FRAMEBUFFER, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceX1, sourceY1, destinationX, destinationY,
                             destinationX + destinationWidth, destinationY + destinationHeight, mask, GL_LINEAR);
    }

    // The previous read framebuffer has to be bound again before its read buffer can be set back.
    BindFramebufferForBlit(GL_READ_FRAMEBUFFER, previousRead);
    if (readColorIndex != 1)
        gl.glReadBuffer(GLenum(previousReadBuffer));
    BindFramebufferForBlit(GL_DRAW_FRAMEBUFFER, previousDraw);
}

void GLWrapperGLES::CopyFramebuffer(GLuint source, int readColorIndex, GLuint destination, int width, int height,
                                    int copyMask)
{
    if (!GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    // Source and destination have the same size, so the blit takes the single step and the
    // intermediate, passed as 0, is never bound.
    BlitFramebuffer(source, readColorIndex, destination, 0, 0, 0, width, height, 0, 0, width, height, copyMask);
}

// Describes the framebuffer currently bound for drawing: 0 to 3 are the colour bits, 4 depth, 5
// stencil, 6 samples, 7 sample buffers, 8 and 9 coverage buffers and samples. The caller has to
// supply ten elements. Values whose capability is missing stay 0, since asking for them could
// raise a GL error.
void GLWrapperGLES::GetFramebufferInfo(GLint info[10])
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int i = 0; i < 10; ++i)
        info[i] = 0;
    const GLenum bits[4] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS};
    for (int i = 0; i < 4; ++i)
        gl.glGetIntegerv(bits[i], &info[i]);
    gl.glGetIntegerv(GL_DEPTH_BITS, &info[4]);
    if (caps.hasStencil)
        gl.glGetIntegerv(GL_STENCIL_BITS, &info[5]);
    if (caps.hasMSAARenderBuffers || caps.hasMultisampledRenderToTexture)
    {
        gl.glGetIntegerv(GL_SAMPLES, &info[6]);
        gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &info[7]);
    }
    if (caps.gles.hasCoverageSample)
    {
        gl.glGetIntegerv(GL_COVERAGE_BUFFERS_NV, &info[8]);
        gl.glGetIntegerv(GL_COVERAGE_SAMPLES_NV, &info[9]);
    }
}

GLuint GLWrapperGLES::CreateRenderbuffer(int samples, int formatRow, int width, int height)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum internalFormat = m_Translate->GetFormat(formatRow).internalFormat;
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Without either capability a request for several samples quietly gets single-sampled storage.
    if (samples > 1 && (caps.hasMSAARenderBuffers || caps.hasMultisampledRenderToTexture))
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    // The renderbuffer binding is not cached, so it is left at 0 instead of being restored.
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void GLWrapperGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (GLFramebuffersDetail::IsNoObjectName(renderbuffer))
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLUnsetName;
}
