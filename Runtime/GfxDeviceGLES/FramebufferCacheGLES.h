#pragma once
// The framebuffers of one GL context, made on demand from render-target setups and cached by what
// they attach; the context's default (back-buffer) surfaces; the pending target, bound lazily by
// the first draw or clear into it; viewport and scissor; dropping contents that are not needed
// when targets switch; and removing every framebuffer of a surface that is released.
//
//   cache.SetRenderTarget(setup);   // records the target and finds or makes its framebuffer
//   cache.SetViewport(rect);        // applied with the binding
//   cache.PrepareTarget();          // before a draw: binds, drops unneeded contents
//
// Framebuffer objects are not shared between contexts, so each context has its own cache; a
// surface released while another context is current is queued and removed there later.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/TextureBlitGLES.h"

#include <map>
#include <set>

class GfxDevice;
class GLContextTableGLES;
class GLWrapperGLES;
struct GLContextRecordGLES;

// What a setup's framebuffer attaches: equal keys share one framebuffer.
struct RenderTargetKeyGLES
{
    int colorCount;
    TextureID colorTextures[kMaxSupportedRenderTargets];
    GLuint colorRenderbuffers[kMaxSupportedRenderTargets];
    bool hasDepth;
    TextureID depthTexture;
    GLuint depthRenderbuffer;
    GLuint stencilRenderbuffer;
    int mipLevel;
    int cubeFace;

    // A single placeholder colour surface counts as none; a placeholder depth surface as no depth.
    static RenderTargetKeyGLES FromSetup(const RenderTargetSetup& setup);
    bool operator<(const RenderTargetKeyGLES& other) const;
    bool operator==(const RenderTargetKeyGLES& other) const;
    // Whether one of the surface's GL objects is attached.
    bool UsesTexture(TextureID texture) const;
    bool UsesRenderbuffer(GLuint renderbuffer) const;
};

// The steps of the device that the cache runs while it switches targets and clears.
class FramebufferCacheDeviceGLES
{
public:
    virtual ~FramebufferCacheDeviceGLES() = default;
    // Before a target is bound: mip chains of surfaces rendered to earlier.
    virtual void GenerateMipsOfPendingSurfaces() = 0;
    // A colour surface of the new target whose mips are made when rendering into it ends.
    virtual void AddPendingMipSurface(RenderSurfaceGLES* surface) = 0;
    // Clears the bound target with every write mask of the asked parts on.
    virtual void ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBA& colorValue,
                                        float depthValue, int stencilValue) = 0;
    // Deletes the texture of a released surface (its record and GL texture).
    virtual void DeleteSurfaceTexture(TextureID texture) = 0;
};

// A setup of one colour surface (none when null) and a depth surface, mip 0, no face.
RenderTargetSetup MakeRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth);

class FramebufferCacheGLES
{
public:
    FramebufferCacheGLES(GLWrapperGLES& gl, GLContextRecordGLES* owner, FramebufferCacheDeviceGLES* device);
    ~FramebufferCacheGLES();
    FramebufferCacheGLES(const FramebufferCacheGLES&) = delete;
    FramebufferCacheGLES& operator=(const FramebufferCacheGLES&) = delete;

    // The cached framebuffer of the setup, made (not checked for completeness) when missing.
    GLuint GetFramebuffer(const RenderTargetSetup& setup);
    GLuint GetDepthFramebuffer(RenderSurfaceBase* depth);
    GLuint GetColorFramebuffer(RenderSurfaceBase* color);
    void RegisterFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer);
    // A framebuffer made by its owner outside the cache (a display's): the cache hands it out for
    // the setup but never deletes it or changes its attachments.
    void RegisterExternalFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer);
    bool IsExternalFramebuffer(GLuint framebuffer) const { return m_ExternalFramebuffers.count(framebuffer) != 0; }

    // Fresh default records; framebuffer kGLUnsetName makes one for them. Returns the records.
    void SetupDefault(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth, GLuint framebuffer);
    void SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, GLuint framebuffer);
    void SetDefaultSurfacesCreate(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth);

    // Records the target; the binding follows at the next PrepareTarget.
    void SetRenderTarget(const RenderTargetSetup& setup);
    // 0 the default setup, 1 the pending setup, 2 the device's second slot; with discard, the
    // contents of the setup are not needed.
    void BindSetup(int which, bool discard);
    // 0 the default setup, 1 the pending setup, other values the active one: bound with the
    // requested viewport and scissor.
    void Activate(int which);
    void PrepareTarget();
    // Clear flags: GfxClearFlags.
    void Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void ApplyViewport();
    void ApplyScissor();
    // Colour flags: bit i for colour attachment i.
    void Invalidate(UInt32 colorFlags, bool depth);
    void DiscardMarked();
    void DiscardDefaultDepth();
    void BeginFrame();

    // Removes every framebuffer using the surface (here, and queued for the other contexts),
    // falls back to a valid target and deletes the surface's GL objects.
    void ReleaseSurface(RenderSurfaceGLES* surface, GLContextTableGLES* contexts);
    // The same for a surface around GL objects its owner deletes itself: the framebuffers made for
    // it go (external ones are only forgotten), the surface's objects are left alone.
    void ForgetSurface(const RenderSurfaceGLES& surface);
    void FallBack();
    void RemoveForTexture(TextureID texture);
    void RemoveForRenderbuffer(GLuint renderbuffer);
    void QueueSurfaceRelease(RenderSurfaceGLES* surface);
    void ProcessQueuedRemovals();
    void OnContextCurrent(RenderSurfaceGLES*& color, RenderSurfaceGLES*& depth);

    // The context's blit program, built on first use.
    TextureBlitGLES& GetTextureBlit(GfxDevice& device);
    // Deletes every framebuffer this cache made and the blit program.
    void Destroy();
    // Forgets every framebuffer without a GL call (their context is gone).
    void Forget();

    // Whether invalidation, rather than a clear, drops contents that are not needed.
    bool PrefersInvalidation() const;

    const RenderTargetSetup& GetActiveSetup() const { return m_ActiveSetup; }
    const RenderTargetSetup& GetPendingSetup() const { return m_PendingSetup; }
    const RenderTargetSetup& GetDefaultSetup() const { return m_DefaultSetup; }
    RenderTargetSetup& SecondSetup() { return m_SecondSetup; }
    bool IsActiveSetupValid() const { return m_ActiveSetupValid; }
    bool IsPendingSetupValid() const { return m_PendingSetupValid; }
    bool IsTargetPending() const { return m_TargetPending; }
    GLuint GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    GLuint GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    UInt32 GetActiveFramebufferValue() const { return m_ActiveFramebufferValue; }
    const RectInt& GetRequestedViewport() const { return m_RequestedViewport; }
    const RectInt& GetRequestedScissor() const { return m_RequestedScissor; }
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    RenderSurfaceGLES& DefaultColor() { return m_DefaultColor; }
    RenderSurfaceGLES& DefaultDepth() { return m_DefaultDepth; }
    GLContextRecordGLES* GetOwner() const { return m_Owner; }

private:
    typedef std::map<RenderTargetKeyGLES, GLuint> FramebufferMap;

    GLuint CreateFramebufferFor(const RenderTargetSetup& setup);
    void RebuildDefaultSetup();
    // Detaches and deletes the framebuffers whose key matches; the framebuffer bound before
    // stays bound when it survives.
    template<typename Matches>
    void RemoveFramebuffers(Matches matches);

    FramebufferMap m_Framebuffers;
    std::set<GLuint> m_ExternalFramebuffers;
    UInt32 m_ActiveFramebufferValue;
    RenderTargetSetup m_DefaultSetup;
    RenderTargetSetup m_SecondSetup;
    RenderTargetSetup m_ActiveSetup;
    GLuint m_CurrentFramebuffer;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    bool m_ActiveSetupValid;
    RenderTargetSetup m_PendingSetup;
    GLuint m_PendingFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_PendingSetupValid;
    bool m_TargetPending;
    bool m_OwnsDefaultFramebuffer;
    GLContextRecordGLES* m_Owner;
    GLWrapperGLES& m_GL;
    FramebufferCacheDeviceGLES* m_Device;
    TextureBlitGLES m_Blit;
    GLuint m_DefaultFramebuffer;
    RenderSurfaceGLES m_DefaultColor;
    RenderSurfaceGLES m_DefaultDepth;
    dynamic_array<TextureID> m_QueuedTextures;
    dynamic_array<GLuint> m_QueuedRenderbuffers;
};

// Marks a surface of the active target so that its contents are dropped at the next target
// switch, and treats its contents as not needed when it is bound next.
void MarkSurfaceForDiscard(FramebufferCacheGLES& cache, RenderSurfaceGLES* surface);
