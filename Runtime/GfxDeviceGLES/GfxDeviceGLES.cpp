// The OpenGL ES device: creation, start-up on the shell's context, teardown, frames, presentation,
// context ownership and recovery, and the steps the framebuffer caches run through it.
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/DisplaySurfacesGLES.h"
#include "Runtime/GfxDeviceGLES/DrawBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"
#include "Runtime/GfxDeviceGLES/GLDebugGLES.h"
#include "Runtime/GfxDeviceGLES/GLESPlatformGlue.h"
#include "Runtime/GfxDeviceGLES/GLThreadOwnerCheckGLES.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include <algorithm>

namespace GfxDeviceGLESDetail
{
// Graphics-device events of the engine callbacks.
const int kDeviceEventInitialize = 0;
const int kDeviceEventShutdown = 1;
// Context key of the main display's context.
const int kMainContextKey = 1;
const UInt8 kLoadActionDontCare = 2;

// Levels 0 and 5 lie outside both this range and the one in IsDesktopLevel, so a false result here
// does not imply a desktop level.
bool IsESLevel(int level)
{
    return level >= 1 && level <= 4;
}

bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}

// Has the signature RegisterGfxDeviceCreator expects; the flags play no part in choosing the
// device.
GfxDevice* CreateForFactory(GfxDeviceRenderer renderer, UInt32 flags)
{
    (void)flags;
    return CreateGfxDeviceGLES(renderer);
}

// The device serves the OpenGL renderer kinds, and its programs the OpenGL program types.
struct Registration
{
    // Runs while static objects are initialised, through s_Registration below, so what it calls
    // must work before main starts and must not count on statics of other source files being
    // ready.
    Registration()
    {
        for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore})
        {
            RegisterGfxDeviceCreator(renderer, &CreateForFactory);
            RegisterDisplaySurfaces(renderer, &GetDisplaySurfacesGLES());
        }
        // Done once, outside the loop, because it registers a program creator and takes no
        // renderer kind.
        RegisterGlslGpuProgramCreator();
    }
};
Registration s_Registration;
} // namespace GfxDeviceGLESDetail

// For the ES 3.x kind, a choice of 2 gives level 1, the ES 2.0 level, and Init then records the
// device as the ES 2.0 renderer. A choice outside 2 to 5, such as 0 or 6, gives 4. The result 0
// tells CreateGfxDeviceGLES to create nothing.
int GLESApiLevelForRenderer(GfxDeviceRenderer renderer, int selectedRenderingAPI)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLCore: return 13;
        case kGfxRendererOpenGLES20: return 1;
        case kGfxRendererOpenGLES3x:
            return selectedRenderingAPI >= 2 && selectedRenderingAPI <= 5 ? selectedRenderingAPI - 1 : 4;
        default: return 0;
    }
}

GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer)
{
    const int level = GLESApiLevelForRenderer(renderer, GetSelectedRenderingAPI());
    if (level == 0)
        return nullptr; // not an OpenGL renderer
    GfxDeviceGLES* device = ORVEX_NEW(GfxDeviceGLES, kMemGfxDevice)();
    if (!device->Init(level))
    {
        // Init fails before it creates the context table, so the destructor run here returns at
        // its first test and makes no GL call.
        ORVEX_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// A null m_Contexts marks a device that was never started, and the destructor relies on it.
// m_State is built from m_GL, so m_GL must stay declared before it in the class. The current state
// pointers stay null until ResetDeviceState fills them.
GfxDeviceGLES::GfxDeviceGLES()
    : m_State(m_GL), m_Contexts(nullptr), m_ApiLevel(0), m_WorldViewStale(false), m_CurrentProgram(nullptr),
      m_CurrentParameters(nullptr), m_ScratchValues(kMemGfxDevice), m_CurrentBlend(nullptr), m_CurrentDepth(nullptr),
      m_CurrentStencil(nullptr), m_CurrentRaster(nullptr), m_CurrentStencilRef(0), m_DefaultDepth(nullptr),
      m_NoColorWriteBlend(nullptr), m_Viewport(), m_Scissor(), m_NegativeScaleCulling(false), m_ScissorEnabled(false),
      m_SRGBWriteRequested(false), m_PendingMipSurfaces(kMemDynamicArray)
{
    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
}

// Teardown runs from users to providers: listeners are told first, then geometry, skinning and
// compute resources go, then the buffer pool, and the context table after them. Moving a step past
// the one it depends on would leave it releasing GL objects through something already gone.
GfxDeviceGLES::~GfxDeviceGLES()
{
    using namespace GfxDeviceGLESDetail;
    if (m_Contexts == nullptr)
        return; // never started: nothing of GL was touched
    // The releases below make GL calls, which need the context current on this thread.
    AcquireGLESContext();
    // Sent while the device is still whole, so that listeners can release their own GL objects.
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(kDeviceEventShutdown);
    // Jobs may still be working on geometry, so they are waited for before that geometry is
    // released.
    SyncAllGeometryJobs();
    ReleaseDeviceGeometry();
    m_State.constantBuffers.Clear();
    ReleaseDynamicVBO();
    // The context still exists here, so the programs are really deleted. After a context loss,
    // ForgetPrograms is used instead.
    if (m_Skinning != nullptr)
        m_Skinning->DestroyPrograms();
    m_Skinning.reset();
    DestroyComputeResources();
    // Buffers their owners still hold lose their GL storage with the pool, never to a dangling one.
    for (List<GfxBuffer>& list : m_BufferLists)
    {
        for (GfxBuffer& buffer : list)
            GetDrawBufferState(&buffer)->Release();
    }
    DataBufferPoolGLES::Destroy();
    m_VertexDeclarations.Clear();
    if (GetGraphicsCaps().gles.hasSamplerObjects)
        m_State.DeleteSamplers();
    m_Contexts->Destroy(m_GL);
    ORVEX_DELETE(m_Contexts, kMemGfxDevice);
    m_Contexts = nullptr;
    ReleaseGLESBlitter();
    if (m_BackBufferColorSurface != nullptr)
        DeallocRenderSurface(m_BackBufferColorSurface);
    if (m_BackBufferDepthSurface != nullptr)
        DeallocRenderSurface(m_BackBufferDepthSurface);
    // Cleared so that the base class part, which is destroyed after this body, holds no pointers
    // to freed surfaces.
    m_BackBufferColorSurface = nullptr;
    m_BackBufferDepthSurface = nullptr;
    m_PendingMipSurfaces.clear();
    // Another device may have installed its own state since; the global pointer is cleared just
    // when it still refers to this one.
    if (GetCurrentDeviceStateGLES() == &m_State)
        SetCurrentDeviceStateGLES(nullptr);
}

// The order matters: the glue first, then the context table, then the wrapper's entry points and
// capabilities, then the main context's record, and the default state last. A failure can occur
// only at the glue step, before anything is allocated.
bool GfxDeviceGLES::Init(int apiLevel)
{
    using namespace GfxDeviceGLESDetail;
    // Level 1 asks for 2; the other levels, desktop ones included, ask for 3.
    if (!InitGLESContextGlue(apiLevel == 1 ? 2 : 3))
    {
        ErrorString("The OpenGL ES device cannot start: there is no current OpenGL ES context.");
        return false;
    }
    SetCurrentDeviceStateGLES(&m_State);
    // The renderer kind follows the level and not the kind that was requested. Level 5 matches no
    // branch and leaves m_Renderer as it was.
    if (apiLevel == 1)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (apiLevel >= 2 && apiLevel <= 4)
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (IsDesktopLevel(apiLevel))
        m_Renderer = kGfxRendererOpenGLCore;

    m_Contexts = ORVEX_NEW(GLContextTableGLES, kMemGfxDevice)();
    // The table must know its framebuffer device before ApplyBackBufferSurfaces makes the first
    // context current and uses that context's framebuffer cache.
    m_Contexts->SetFramebufferDevice(this);
    m_GL.Init(apiLevel);
#if ORVEX_GL_THREAD_CHECKS
    // Has to follow m_GL.Init, because it works on the entry points that call fills in.
    InstallGLThreadOwnerCheck(m_GL.gl);
#endif
    m_ApiLevel = apiLevel;
    ApplyBackBufferSurfaces(kMainContextKey);

    m_GL.GetDebug().InsertMessage("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", IsESLevel(apiLevel) ? " ES " : " ",
                 gles.glMajorVersion, gles.glMinorVersion);

    InitDeviceState();
    InvalidateState();
    m_GlobalDepthBias = 0.0F;
    m_GlobalSlopeDepthBias = 0.0F;
    // Raised last, so listeners find a device whose state is already set.
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(kDeviceEventInitialize);
    return true;
}

// The two resets belong together: the first puts GL in its default state, the second makes the
// device's records agree with it. With one alone, a setter could compare against a stale record
// and skip a call that is needed.
void GfxDeviceGLES::InitDeviceState()
{
    m_GL.ResetState(m_Contexts);
    ResetDeviceState();
}

// Viewport, scissor rectangle and the scissor flag are not touched here, which is why
// InvalidateState has to turn the scissor test on again itself. Afterwards the current blend,
// depth, stencil and raster states are the default objects.
void GfxDeviceGLES::ResetDeviceState()
{
    m_State.ResetTextureUnits();
    m_CurrentProgram = nullptr;
    m_CurrentParameters = nullptr;
    SetBuiltinMatrixBindings(kShaderVertex, nullptr);
    // The default depth state tests nothing and writes nothing; the no-colour-write blend state
    // stands for every blend state with write mask 0.
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_DefaultDepth = CreateDepthState(depth);
    GfxBlendState noColor;
    noColor.renderTargetWriteMask = 0;
    m_NoColorWriteBlend = CreateBlendState(noColor);
    // What the wrapper's reset leaves GL in: every colour channel without blending, no depth
    // test or writes, stencil off, back faces culled.
    m_CurrentBlend = CreateBlendState(GfxBlendState());
    m_CurrentDepth = m_DefaultDepth;
    m_CurrentStencil = CreateStencilState(GfxStencilState());
    m_CurrentRaster = CreateRasterState(GfxRasterState());
    m_CurrentStencilRef = 0;
    m_NegativeScaleCulling = false;
    m_SRGBWriteRequested = false;
}

// Dereferences the cache without a test, so a context must already be current in the table.
// InvalidateState asks the table directly because it allows for there being none.
FramebufferCacheGLES& GfxDeviceGLES::GetFramebufferCache()
{
    return *m_Contexts->CurrentFramebufferCache();
}

UInt32 GfxDeviceGLES::GetActiveFramebuffer()
{
    return GetFramebufferCache().GetActiveFramebufferValue();
}

// Used whenever GL may differ from the records: at start-up, after plug-in rendering and after an
// invalid state. The steps after the two resets restore what the resets lose or do not cover.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Sets the three lowest upload bits, so the next draw sends the matrices again even if no
    // setter is called in between.
    m_State.matrixChangeBits = 7;
    m_GL.ResetState(m_Contexts);
    ResetDeviceState();
    // The reset does not know what a plug-in left on; the device's record says it is off.
    m_GL.gl.glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // The reset turned the scissor test off; the device's record still has it on.
    if (m_ScissorEnabled)
        m_GL.Enable(kGLCapScissorTest);
    // The two flags cancel each other: equal values give clockwise, different ones
    // counter-clockwise. ResetDeviceState has just set m_NegativeScaleCulling to false, so here
    // m_InvertCulling decides: false gives GL_CW, true gives GL_CCW.
    m_GL.gl.glFrontFace(m_InvertCulling == m_NegativeScaleCulling ? GL_CW : GL_CCW);
    // The reset bound the default framebuffer: the target is bound again at the next draw.
    if (FramebufferCacheGLES* cache = m_Contexts->CurrentFramebufferCache())
        cache->BeginFrame();
}

// Targets are bound lazily at the next draw, but a plug-in draws without going through the device.
// The pending target is therefore bound now, or the plug-in would render into the previous one.
void GfxDeviceGLES::BeforePluginRender()
{
    GetFramebufferCache().PrepareTarget();
}

// The plug-in may have changed GL state unseen by the wrapper's cache, which would then drop calls
// as repeats, so everything is reset.
void GfxDeviceGLES::AfterPluginRender()
{
    InvalidateState();
}

int GfxDeviceGLES::GetApiLevel()
{
    return GetGraphicsCaps().gles.apiLevel;
}

void GfxDeviceGLES::BeginFrame()
{
    using GfxDeviceGLESDetail::kLoadActionDontCare;
    m_InsideFrame = true;
    for (RenderSurfaceBase* surface : {m_BackBufferColorSurface, m_BackBufferDepthSurface})
    {
        // Either surface may be null, for example before the back buffer surfaces have been set.
        if (surface != nullptr)
            surface->loadAction = kLoadActionDontCare;
    }
    // The back buffer's old contents are dropped at its first binding in the frame.
    GetFramebufferCache().BindSetup(0, true);
}

void GfxDeviceGLES::EndFrame()
{
    // Depth is not presented, so its contents need not outlive the frame.
    GetFramebufferCache().DiscardDefaultDepth();
    DataBufferPoolGLES::Get().NextFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentToScreen()
{
    const GfxDeviceFrameCounters& counters = m_Stats.counters;
    // Filled by position, so the order here must follow the member order of GLESFrameStatistics.
    const GLESFrameStatistics statistics = {counters.drawCalls, counters.batches,   counters.primitives,
                                            counters.vertices,  m_Stats.renderTime, m_Stats.workerTime};
    PresentGLESFrame(statistics);
}

bool GfxDeviceGLES::IsValidState()
{
    return IsGLESDeviceStateValid();
}

// False means the state could not be repaired and nothing was reset. On success the GL objects are
// rebuilt if the context was lost, and the state is reset in either case.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    if (!HandleInvalidGLESState(&lost))
        return false;
    if (lost)
        RecreateAfterContextLoss();
    InvalidateState();
    return true;
}

// Old names must be forgotten before anything is reloaded: the new context can hand out the same
// numbers, and a late delete of an old name would then destroy a new object.
void GfxDeviceGLES::RecreateAfterContextLoss()
{
    // The GL objects went with the context: forget them without GL calls.
    if (DataBufferPoolGLES::Exists())
        DataBufferPoolGLES::Get().AbandonAll();
    if (m_Skinning != nullptr)
        m_Skinning->ForgetPrograms();
    ReleaseDynamicVBO();
    GetDynamicVBO();
    ReloadDeviceResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    m_Contexts->ForgetAll();
    InvalidateState();
}

void GfxDeviceGLES::FinishRendering()
{
    m_GL.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    AcquireGLESContext();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Must come before the release, because once the context is given up this thread can no longer
    // issue GL commands for it.
    m_GL.Submit(0);
    ReleaseGLESContext();
}

// Switches to the context with the given key and brings the device's records in line with it. Init
// passes the main context's key.
void GfxDeviceGLES::ApplyBackBufferSurfaces(int contextKey)
{
    // The integer key travels in a pointer-sized value; it is not the address of an object.
    m_Contexts->MakeCurrent(m_GL, reinterpret_cast<void*>(intptr_t(contextKey)));
    m_State.matrixChangeBits = 7;
    ResetDeviceState();
    GenerateMipsOfPendingSurfaces();
    // Fetched after MakeCurrent, since each context has its own cache and an earlier lookup would
    // give the previous context's.
    FramebufferCacheGLES& cache = GetFramebufferCache();
    RenderSurfaceGLES* color = nullptr;
    RenderSurfaceGLES* depth = nullptr;
    cache.OnContextCurrent(color, depth);
    // If either surface is missing, the default surfaces and the target stay as OnContextCurrent
    // left them.
    if (m_BackBufferColorSurface != nullptr && m_BackBufferDepthSurface != nullptr)
    {
        cache.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(m_BackBufferColorSurface),
                                 *static_cast<RenderSurfaceGLES*>(m_BackBufferDepthSurface),
                                 cache.GetDefaultFramebuffer());
        cache.SetRenderTarget(cache.GetDefaultSetup());
    }
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The cache takes the surfaces only as a pair. With a null in either place it keeps its
    // earlier ones, while the base class still records what was passed.
    if (color != nullptr && depth != nullptr)
    {
        FramebufferCacheGLES& cache = GetFramebufferCache();
        cache.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color), *static_cast<RenderSurfaceGLES*>(depth),
                                 cache.GetDefaultFramebuffer());
    }
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

int GfxDeviceGLES::GetDefaultRTFormat()
{
    return GetGraphicsCaps().gles.defaultRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat()
{
    const int kARGBHalf = 2;
    // Without support for the half-float format, HDR rendering falls back to the ordinary default
    // format.
    return GetGraphicsCaps().supportsRenderTextureFormat[kARGBHalf] ? kARGBHalf : GetDefaultRTFormat();
}

void GfxDeviceGLES::SetStereoTarget(int eye)
{
    const GLenum kBackLeft = 0x0402, kBackRight = 0x0403;
    const GLenum buffer = eye != 0 ? kBackRight : kBackLeft;
    // OpenGL ES has no glDrawBuffer, so there the single buffer is passed as a list of one.
    if (GfxDeviceGLESDetail::IsESLevel(m_ApiLevel))
        m_GL.gl.glDrawBuffers(1, &buffer);
    else
        m_GL.gl.glDrawBuffer(buffer);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // The object is built on this device, so it must not outlive it; the destructor releases it
    // while the context is still current.
    return ORVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, GenericDynamicVBO::kBufferPerChunk, 0, 0);
}

void GfxDeviceGLES::SetLineSmooth(bool enable)
{
    // Line smoothing is not an OpenGL ES capability, and enabling it there would raise a GL error.
    if (!GfxDeviceGLESDetail::IsDesktopLevel(m_ApiLevel))
        return;
    if (enable)
        m_GL.Enable(kGLCapLineSmooth);
    else
        m_GL.Disable(kGLCapLineSmooth);
}

// --- Framebuffer cache steps ---------------------------------------------------------------------

void GfxDeviceGLES::GenerateMipsOfPendingSurfaces()
{
    for (RenderSurfaceGLES* surface : m_PendingMipSurfaces)
    {
        // The texture may have been deleted, or not yet created, since the surface was queued;
        // such an entry is skipped.
        const TextureRecordGLES* record = FindTextureGLES(surface->textureID);
        if (record != nullptr && record->texture != 0)
            m_GL.GenerateMipmaps(record->texture, surface->dim);
    }
    m_PendingMipSurfaces.clear_dealloc();
}

// Keeps a raw pointer and does not check for duplicates, so a surface added twice has its mips
// generated twice. A surface must be taken out with RemovePendingMipSurface before it is freed, or
// the next pass reads freed memory.
void GfxDeviceGLES::AddPendingMipSurface(RenderSurfaceGLES* surface)
{
    m_PendingMipSurfaces.push_back(surface);
}

void GfxDeviceGLES::RemovePendingMipSurface(RenderSurfaceGLES* surface)
{
    // Removes every occurrence, so a surface queued twice leaves nothing behind; one that is not
    // queued changes nothing.
    m_PendingMipSurfaces.erase(std::remove(m_PendingMipSurfaces.begin(), m_PendingMipSurfaces.end(), surface),
                               m_PendingMipSurfaces.end());
}

void GfxDeviceGLES::DeleteSurfaceTexture(TextureID texture)
{
    DeleteTextureGLES(m_State, texture);
}

// --- Skinning through transform feedback ------------------------------------------------------

TransformFeedbackSkinningGLES& GfxDeviceGLES::GetTransformFeedbackSkinning()
{
    // Created on first use and given the API level at that moment, so this must not be called
    // before Init has set it.
    if (m_Skinning == nullptr)
        m_Skinning = std::make_unique<TransformFeedbackSkinningGLES>(*this, m_GL, m_State, m_ApiLevel);
    return *m_Skinning;
}

// A null result means the driver cannot capture vertices, and the caller must be ready for it. The
// buffer comes from plain new, matching the plain delete in DeleteGPUSkinPoseBuffer rather than
// the labelled ORVEX_DELETE.
GpuSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (!GetGraphicsCaps().hasTransformFeedback)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer)
{
    delete poseBuffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* boneMatrices, int boneCount)
{
    // Null matrices are accepted with a count of 0, which still reaches UpdatePose; null with a
    // count of 4 returns here.
    if (poseBuffer == nullptr || (boneMatrices == nullptr && boneCount > 0))
        return;
    GetTransformFeedbackSkinning().UpdatePose(*static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), boneMatrices,
                                              boneCount);
}

void GfxDeviceGLES::SkinOnGPU(GfxBuffer* sourceVertices, UInt32 sourceStride, GfxBuffer* skinStream,
                              GpuSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount,
                              int bonesPerVertex, UInt32 channelMask, bool flush)
{
    // Unlike UpdateSkinPoseBuffer, this passes a null pose buffer on. The cast is unchecked, so a
    // non-null one must come from CreateGPUSkinPoseBuffer.
    GetTransformFeedbackSkinning().Skin(sourceVertices, sourceStride, skinStream,
                                        static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), destination,
                                        vertexCount, bonesPerVertex, channelMask, flush);
}
