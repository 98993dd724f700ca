#pragma once
// Copies a texture onto the current render target by drawing it: one triangle that covers the
// viewport, sampled through a small built-in program. The framebuffer cache of each GL context
// owns one; the display code uses it to show the rendered image.
//
//   TextureBlitGLES& blit = cache.GetTextureBlit(device);
//   if (blit.Prepare(device, 1, false))
//       blit.BlitRect(device, state, 256, 256, texture, 64, 32, 128, 128, 0, 0, 128, 128);
//
// A program that does not compile or link is reported once; Prepare then answers false and every
// blit is skipped.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

class DeviceStateGLES;
class GfxDevice;

class TextureBlitGLES
{
public:
    TextureBlitGLES() = default;
    TextureBlitGLES(const TextureBlitGLES&) = delete;
    TextureBlitGLES& operator=(const TextureBlitGLES&) = delete;

    // Colour variant 0 writes opaque colour, 1 keeps alpha; sRGB conversion encodes linear colour.
    // Builds on the first call only; later calls answer at once whatever they ask for.
    bool Prepare(GfxDevice& device, int colorVariant, bool sRGBConversion);
    // Deletes the program and buffers; the next Prepare builds again.
    void Release();

    void Blit(GfxDevice& device, DeviceStateGLES& state, TextureID texture);
    // The source rectangle of the texture onto the destination rectangle of the target. The
    // device's viewport and scissor are what they were afterwards.
    void BlitRect(GfxDevice& device, DeviceStateGLES& state, int sourceWidth, int sourceHeight, TextureID texture,
                  int x, int y, int width, int height, int destinationX, int destinationY, int destinationWidth,
                  int destinationHeight);
    // Offset and scale of the texture coordinates: x, y offset, then x, y scale.
    void Draw(GfxDevice& device, DeviceStateGLES& state, TextureID texture, const float offsetAndScale[4]);

    bool IsBuilt() const { return m_Built; }
    GLuint GetProgram() const { return m_Program; }

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLint m_TexLocation = -1;
    GLint m_UVOffsetAndScaleLocation = -1;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    bool m_Built = false;
};
