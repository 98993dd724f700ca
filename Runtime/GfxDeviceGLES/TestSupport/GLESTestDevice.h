#pragma once
// A stand-in for the OpenGL ES device where the resource layer needs one, until tests run on the
// device itself: the null device's bookkeeping, with the render states, viewport and scissor a
// caller sets applied to GL through the wrapper; the device's texture-unit record; and a context
// table whose framebuffer caches clear, make mips and delete textures through it.
//
//   GLWrapperGLES& gl = InitWrapper(4);
//   GLESTestDevice device(gl, m_Context->Handle());
//   device.Cache().SetRenderTarget(setup);
//
// It also replaces single GL entry points for a scope (ScopedGLEntryPoint), so that a test can see
// the arguments GL receives or give answers the driver would not.

#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDeviceGLES/DeviceStateGLES.h"
#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"

#include <memory>
#include <vector>

class GLESTestDevice : public GfxDeviceNull, public FramebufferCacheDeviceGLES
{
public:
    // Makes the context of the key current in its own context table, with framebuffer 0 (the
    // context's own surface) as the default framebuffer.
    GLESTestDevice(GLWrapperGLES& gl, void* contextKey);
    // Deletes the context table's objects, the samplers and every texture record it made.
    ~GLESTestDevice() override;

    GLWrapperGLES& GL() { return m_GL; }
    DeviceStateGLES& State() { return m_State; }
    GLContextTableGLES& Contexts() { return m_Contexts; }
    FramebufferCacheGLES& Cache() { return *m_Contexts.CurrentFramebufferCache(); }
    // Makes another context key current (its own framebuffer cache), as the device does when the
    // shell switches contexts.
    void MakeContextCurrent(void* contextKey);

    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetViewport(const RectInt& rect) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    void DeleteTexture(TextureID texture) override;

    void GenerateMipsOfPendingSurfaces() override;
    void AddPendingMipSurface(RenderSurfaceGLES* surface) override;
    void ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBA& colorValue, float depthValue,
                                int stencilValue) override;
    void DeleteSurfaceTexture(TextureID texture) override;

    struct ClearRecord
    {
        bool color, depth, stencil;
    };
    std::vector<ClearRecord> clears;
    std::vector<RenderSurfaceGLES*> pendingMipSurfaces;
    int mipGenerations = 0;

    size_t RenderSurfaceStructSize(bool color) override { return sizeof(RenderSurfaceGLES); }
    // A zeroed render surface record of this back end, freed with the device.
    RenderSurfaceGLES* NewSurface(bool color);
    // An RGBA8 colour surface with its storage: a texture of the dimension (2 or 4) with a new
    // texture ID, or a render buffer.
    RenderSurfaceGLES* NewColorSurface(int width, int height, bool texture = true, int dimension = 2, UInt32 flags = 0,
                                       int samples = 1);
    // A 24-bit depth and 8-bit stencil render-buffer surface.
    RenderSurfaceGLES* NewDepthSurface(int width, int height);
    // A texture ID whose texture the device deletes when it goes.
    TextureID NewTextureID();

private:
    GLWrapperGLES& m_GL;
    DeviceStateGLES m_State;
    GLContextTableGLES m_Contexts;
    std::vector<RenderSurfaceGLES*> m_Surfaces;
    std::vector<TextureID> m_TextureIDs;
};

// Replaces one entry of the wrapper's table while it lives.
template<typename Function>
class ScopedGLEntryPoint
{
public:
    ScopedGLEntryPoint(Function& slot, Function replacement) : m_Slot(slot), m_Saved(slot) { slot = replacement; }
    ~ScopedGLEntryPoint() { m_Slot = m_Saved; }
    ScopedGLEntryPoint(const ScopedGLEntryPoint&) = delete;
    ScopedGLEntryPoint& operator=(const ScopedGLEntryPoint&) = delete;

    Function Saved() const { return m_Saved; }

private:
    Function& m_Slot;
    Function m_Saved;
};

// OpenGL ES tests on the stand-in device: GLESContextTest's context with a GLESTestDevice over a
// wrapper at ES 3.1 with extensions, destroyed before the context.
class GLESDeviceTest : public GLESContextTest
{
protected:
    GLESTestDevice& MakeDevice();
    void TearDown() override;

    std::unique_ptr<GLESTestDevice> m_Device;
};
