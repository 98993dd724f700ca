/*
 * Draws a texture over the current viewport with a program whose source is put together for the
 * context's API level. Prepare builds the program, two buffers and four fixed pipeline states, and
 * must succeed before a draw has any effect. Blit and BlitRect only work out an offset and scale
 * for the texture coordinates and both end in Draw; BlitRect also swaps the viewport and scissor
 * around that call. A program name of 0 stands for both the unbuilt and the failed state, and
 * m_Built tells them apart.
 */
#include "Runtime/GfxDeviceGLES/TextureBlitGLES.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"

#include <string>
#include <vector>

namespace TextureBlitDetail
{
// One triangle over the whole viewport: x, y, u, v. Over the visible square the texture
// coordinates run from 0 to 1.
const float kVertices[12] = {-1.0F, 3.0F, 0.0F, 2.0F, -1.0F, -1.0F, 0.0F, 0.0F, 3.0F, -1.0F, 2.0F, 0.0F};
const UInt16 kIndices[3] = {0, 1, 2};

const char* VersionLine(int level)
{
    if (level >= 6 && level <= 13)
        return "#version 150";
    if (level >= 2 && level <= 4)
        return "#version 300 es";
    // Without a directive GLSL falls back to its oldest version, which is the one that knows the
    // attribute, varying and gl_FragColor names the level 1 prelude maps to.
    return "";
}

const char* Prelude(int level)
{
    if (level == 1)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    // GLSL ES 3.00 has no gl_FragColor, so these levels write to an output of their own.
    // FragmentText declares it only where DECLARE_FRAG_COLOR is defined, which keeps one shader
    // body valid for both preludes.
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

std::string VertexText(int level)
{
    // The version line has to come before the macros: GLSL accepts nothing but blanks and comments
    // ahead of it.
    return std::string(VersionLine(level)) + "\n" + Prelude(level) + "\n" +
           "precision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
           "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
           "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
}

std::string FragmentText(int level, int colorVariant, bool sRGBConversion)
{
    std::string text = std::string(VersionLine(level)) + "\n" + Prelude(level) + "\n" +
                       "precision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                       "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n";
    // step picks the linear segment up to 0.00313 and the power curve above it, per channel. 0.001
    // becomes 0.01292, and 0.502 becomes about 0.737, which is stored as 188. Alpha is never
    // encoded.
    if (sRGBConversion)
        text += "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
                "step(vec3(0.003130), c));\n}\n";
    const char* color = sRGBConversion
                            ? (colorVariant == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                            : (colorVariant == 0 ? "vec4(c.rgb, 1.0)" : "c");
    text += FormatString("void main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                         color);
    return text;
}

std::string ShaderLog(GLWrapperGLES& gl, GLuint shader)
{
    GLint length = 0;
    gl.gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    // One byte more than GL asks for, all zero, so the text is terminated whatever the driver
    // writes.
    std::vector<char> log(size_t(length) + 1, '\0');
    gl.gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.data();
}

// Why the program cannot be used, or empty when it can.
std::string BuildFailure(GLWrapperGLES& gl, GLuint vertex, GLuint fragment, GLuint program)
{
    // The stages are checked before the link status: a stage that did not compile also fails the
    // link, and its own log names the real cause. The shaders must still exist here, so Prepare
    // deletes them only afterwards.
    for (GLuint shader : {vertex, fragment})
    {
        GLint compiled = 0;
        gl.gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE)
            return FormatString("the %s shader did not compile: %s", shader == vertex ? "vertex" : "fragment",
                                ShaderLog(gl, shader).c_str());
    }
    GLint linked = 0;
    gl.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return std::string();
    GLint length = 0;
    gl.gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        gl.gl.glGetProgramInfoLog(program, length, nullptr, log.data());
    return FormatString("the program did not link: %s", log.data());
}
} // namespace TextureBlitDetail

bool TextureBlitGLES::Prepare(GfxDevice& device, int colorVariant, bool sRGBConversion)
{
    using namespace TextureBlitDetail;
    if (m_Built)
        return m_Program != 0;
    // Set before the build, not after it: a failed build leaves m_Built true and m_Program 0, so
    // later calls answer false without compiling or logging again.
    m_Built = true;
    GLWrapperGLES& gl = *GetCurrentGLWrapper();
    const int level = GetGraphicsCaps().gles.apiLevel;

    const std::string vertexText = VertexText(level);
    const std::string fragmentText = FragmentText(level, colorVariant, sRGBConversion);
    GLuint vertex = gl.CompileShader(kGLShaderStageVertex, vertexText.c_str());
    GLuint fragment = gl.CompileShader(kGLShaderStageFragment, fragmentText.c_str());
    m_Program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at link time, so this has to come before LinkProgram. Draw
    // feeds the vertices to location 0.
    gl.gl.glBindAttribLocation(m_Program, 0, "vertex");
    gl.LinkProgram(m_Program);
    // A broken program would draw nothing, or garbage, on every blit: refuse it once, here.
    const std::string failure = BuildFailure(gl, vertex, fragment, m_Program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (!failure.empty())
    {
        ErrorString(
            FormatString("The texture blit program cannot be used, so texture blits are skipped: %s", failure.c_str()));
        gl.DeleteProgram(m_Program);
        m_Program = 0;
        return false;
    }

    m_TexLocation = gl.gl.glGetUniformLocation(m_Program, "tex");
    m_UVOffsetAndScaleLocation = gl.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    // Buffers are made only once the program is known to work, so the failure path above has
    // nothing but the program to delete.
    m_VertexBuffer = gl.CreateBuffer(kGLBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    m_IndexBuffer = gl.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    GfxDepthState depth;
    // The blit must not be hidden by, or leave traces in, the target's depth and stencil contents,
    // so depth writes and the stencil test are off.
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_DepthState = device.CreateDepthState(depth);
    GfxStencilState stencil;
    stencil.stencilEnable = 0;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    m_StencilState = device.CreateStencilState(stencil);
    m_BlendState = device.CreateBlendState(GfxBlendState());
    GfxRasterState raster;
    raster.cullMode = 0;
    m_RasterState = device.CreateRasterState(raster);
    return true;
}

void TextureBlitGLES::Release()
{
    // Without a current wrapper the GL names cannot be deleted; they are still forgotten below, so
    // that the object can be built again.
    if (GLWrapperGLES* gl = GetCurrentGLWrapper())
    {
        if (m_Program != 0)
            gl->DeleteProgram(m_Program);
        if (m_VertexBuffer != 0)
            gl->DeleteBuffer(m_VertexBuffer);
        if (m_IndexBuffer != 0)
            gl->DeleteBuffer(m_IndexBuffer);
    }
    m_Program = m_VertexBuffer = m_IndexBuffer = 0;
    m_TexLocation = m_UVOffsetAndScaleLocation = -1;
    // The state objects came from the device and are only let go here, not destroyed.
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_BlendState = nullptr;
    m_RasterState = nullptr;
    m_Built = false;
}

void TextureBlitGLES::Blit(GfxDevice& device, DeviceStateGLES& state, TextureID texture)
{
    const float offsetAndScale[4] = {0.0F, 0.0F, 1.0F, 1.0F};
    Draw(device, state, texture, offsetAndScale);
}

void TextureBlitGLES::BlitRect(GfxDevice& device, DeviceStateGLES& state, int sourceWidth, int sourceHeight,
                               TextureID texture, int x, int y, int width, int height, int destinationX,
                               int destinationY, int destinationWidth, int destinationHeight)
{
    // Guards the divisions below, and returns before any device state has changed.
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // For a 128x128 region at (64, 32) of a 256x256 texture the offset is (0.25, 0.125) and the
    // scale (0.5, 0.5), so u runs from 0.25 to 0.75 across the viewport.
    const float offsetAndScale[4] = {float(x) / float(sourceWidth), float(y) / float(sourceHeight),
                                     float(width) / float(sourceWidth), float(height) / float(sourceHeight)};
    // Read before the changes below, which overwrite them. Only viewport and scissor are put back:
    // the program, texture unit 0 and the pipeline states stay as Draw set them.
    const bool scissorEnabled = device.IsScissorEnabled();
    RectInt scissor = {};
    device.GetScissorRect(scissor);
    RectInt viewport = {};
    device.GetViewport(viewport);

    device.SetViewport(RectInt{destinationX, destinationY, destinationWidth, destinationHeight});
    device.DisableScissor();
    Draw(device, state, texture, offsetAndScale);
    device.SetViewport(viewport);
    // Setting the rectangle also turns the scissor test on, so it is done only if the test was on
    // before.
    if (scissorEnabled)
        device.SetScissorRect(scissor);
}

void TextureBlitGLES::Draw(GfxDevice& device, DeviceStateGLES& state, TextureID texture, const float offsetAndScale[4])
{
    if (m_Program == 0)
        return;
    GLWrapperGLES& gl = state.GetGL();
    state.BindProgram(m_Program, false, 0);
    // Position and texture coordinates travel as one tightly packed attribute of four floats; the
    // vertex shader splits it into xy and zw.
    gl.SetVertexAttrib(0, m_VertexBuffer, kGLAttribFloat, 4, kChannelFormatFloat, 0, 0);
    gl.BindElementArrayBuffer(m_IndexBuffer);
    const TextureRecordGLES* record = FindTextureGLES(texture);
    // The texture's own sampling parameters apply: no sampler object.
    state.BindTexture(record != nullptr ? record->texture : 0, 2, 0, kSamplerNone);
    // Uniform calls act on the program in use, so they have to follow BindProgram. The sampler
    // reads unit 0, where the texture was just bound.
    gl.gl.glUniform1i(m_TexLocation, 0);
    gl.gl.glUniform4fv(m_UVOffsetAndScaleLocation, 1, offsetAndScale);
    device.SetBlendState(m_BlendState);
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    gl.BindElementArrayBuffer(0);
}
