/*
 * Implements the engine's graphics device on Metal. State setters mostly just store values and
 * mark them dirty, and ApplyRenderState later sends the dirty ones to the current encoder. Setting
 * targets only makes a pass pending; the first clear, program change or draw opens it, and ending
 * it points the targets back at the back buffer. The encoder and command buffer live in the shared
 * MetalContext, so each new encoder calls for InvalidateState. Shader constants go through m_Ring:
 * SetPrograms lays out and fills a block, and BeforeDrawCall adds the matrices and binds it. The
 * free functions at the end are how the shell and the display surfaces reach the device.
 */
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/GfxDeviceMetal/DisplaySurfacesMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include <algorithm>
#include <cstring>

namespace GfxDeviceMetalDetail
{
// The engine's own action values, not Metal's. BeginRenderPass compares the targets' actions with
// these two and treats any other value as load or store.
const UInt8 kLoadDontCare = 2;
const UInt8 kStoreDontCare = 1;

GfxDevice* CreateForFactory(GfxDeviceRenderer renderer, UInt32 flags)
{
    (void)flags;
    return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : nullptr;
}

// Registers the renderer through the constructor of a global, before main runs. The registration
// functions must therefore work during static initialisation, whatever the order of the files.
struct Registration
{
    Registration()
    {
        RegisterGfxDeviceCreator(kGfxRendererMetal, &CreateForFactory);
        RegisterDisplaySurfaces(kGfxRendererMetal, &GetDisplaySurfacesMetal());
        SetMetalGpuProgramCreator(&CreateGpuProgramMetal);
    }
};
Registration s_Registration;

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// A surface's pixel format: its main texture's, 0 without one or without an API object.
UInt32 SurfaceFormat(const RenderSurfaceBase* surface)
{
    const RenderSurfaceMetal* metal = static_cast<const RenderSurfaceMetal*>(surface);
    // The zero matches Metal's invalid pixel format, which in a pipeline stands for an attachment
    // that is not there.
    if (metal == nullptr || metal->texture == nullptr || (metal->flags & kSurfaceCreateNeverUsed) != 0)
        return 0;
    return metal->texture->pixelFormat();
}

// The second texture is a stencil only on a depth surface; on a colour surface it is the resolve
// target, so colour surfaces give 0.
UInt32 StencilFormat(const RenderSurfaceBase* surface)
{
    const RenderSurfaceMetal* metal = static_cast<const RenderSurfaceMetal*>(surface);
    if (metal == nullptr || metal->colorSurface != 0 || metal->second == nullptr ||
        (metal->flags & kSurfaceCreateNeverUsed) != 0)
        return 0;
    return metal->second->pixelFormat();
}

// The size of a mip level: 256 at level 3 gives 32. Shifting a 32-bit value by 32 or more, or by a
// negative amount, is undefined in C++, so those levels give 0.
int Shifted(int size, int level)
{
    return level >= 32 || level < 0 ? 0 : size >> level;
}
} // namespace GfxDeviceMetalDetail

// --- Creation and capabilities -----------------------------------------------------------------

void FillGraphicsCapsMetal(GraphicsCaps& caps, const std::string& deviceName,
                           const std::function<bool(int)>& sampleCountSupported)
{
    // Most of the values are fixed. Only the name, the memory size and the sample masks depend on
    // the arguments or the machine.
    PrintConsole("Initializing Metal device caps: %s\n", deviceName.c_str());
    caps.rendererString = deviceName;
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.apiVersionString = caps.versionString;
    caps.driverVersionString = caps.versionString;
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderLevel = 30;
    caps.substituteChannelMask = 134;
    caps.maxAnisotropy = caps.maxTextureUnits = caps.maxTextureImageUnits = caps.maxTextureCoords = 16;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderBufferSize = 4096;
    caps.maxRenderTargets = 4;
    caps.npotSupport = caps.npotSupportCopy = 2;
    caps.hasAnisotropicFilter = caps.hasMipLodBias = caps.hasMipMaxLevel = caps.hasMSAARenderBuffers = true;
    caps.hasBlendFlag0 = caps.hasBlendFlag1 = caps.hasBlendSubtract = caps.hasBlendMinMax = true;
    caps.has3DTextures = caps.hasRenderToTexture = caps.hasStencil = caps.hasDepthTextures = true;
    caps.hasDepthStencilTextures = caps.hasShadowSamplers = caps.hasHalfVertexFormat = true;
    caps.immediateUsesDynamicVBO = caps.alternateVertexInputNumbering = true;
    caps.hasTimerQuery = caps.isDesktopGLLevel = caps.hasTransformFeedback = caps.isES2 = false;
    caps.usesLoadStoreActions = true;
    // Render textures may be cubes (six faces, each a pass of its own) and have mip levels.
    caps.hasRenderToCubemap = caps.hasRenderTextureMips = true;
    caps.reserved0 = 1;
    caps.hasFlagTimer1 = true;
    caps.hasFlagA = true;
    caps.hasFlagB = false;
    caps.hasFlagC = true;
    caps.hasFlagD = true;
    caps.shadowFlags[0] = caps.shadowFlags[1] = caps.shadowFlags[3] = true;
    // The deferred paths draw into four colour targets sharing one depth-stencil surface and
    // read depth back through a depth texture, all of which the device does.
    caps.hasDeferredShading = caps.maxRenderTargets >= 4 && caps.hasStencil && caps.hasDepthTextures;
    // Derived from the flags set above, so it has to stay below them.
    caps.hasDeferredLighting = caps.hasStencil && caps.hasDepthTextures;
    // Depth surfaces are sampled, and the loops copy their depth into a texture of their own as
    // on OpenGL ES 3 (ResolveDepthIntoTexture).
    caps.canSampleDepthBuffers = true;
    caps.isES3OrLater = true;
    // A quarter of the physical memory, rounded up to a power of two.
    UInt32 memory = UInt32(std::max(GetPhysicalMemoryMB(), 0));
    // With 3000 MB the loop stops at 4096 and the result is 1024 MB. An unknown size, reported as
    // zero or less, gives 0 and not a quarter of 1.
    UInt32 rounded = 1;
    while (rounded < memory)
        rounded <<= 1;
    caps.videoMemoryMB = memory == 0 ? 0.0F : float(rounded) / 4.0F;
    for (int format : {14, 15, 16, 17, 18, 19, 20, 30, 31, 32, 33, 41, 42, 43, 44, 45, 46, 47})
        caps.supportsTextureFormat[format] = true;
    for (int format : {9, 10, 11, 12})
        caps.supportsTextureFormat[format] = false;
    for (int format : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        caps.supportsRenderTextureFormat[format] = true;
    std::fill(std::begin(caps.supportsRandomWrite), std::end(caps.supportsRandomWrite), false);

    // The mask used when the caller gives no way to ask the device.
    UInt32 mask = 20; // bits 2 and 4
    if (sampleCountSupported)
    {
        // Bit n stands for n samples. A device that makes 2 and 4 gives 4 + 16 = 20, one that also
        // makes 8 gives 276, and one that makes none of them gives 0.
        mask = 0;
        for (int samples : {2, 4, 8})
            if (sampleCountSupported(samples))
                mask |= 1U << samples;
    }
    for (int i = 0; i < 22; ++i)
        caps.renderTextureSampleMask[i] = caps.renderTextureSampleMaskSRGB[i] = mask;
    for (UInt32& entry : caps.depthBufferSampleMask)
        entry = mask;
    // The record's per-format data holds the same 47 entries.
    for (size_t i = 0; i < 47; ++i)
        std::memcpy(caps.perFormatData + 4 * i, &mask, 4);
}

// Returns null when the shell has no Metal device. The display's start-up call is made in either
// case, and it runs before the GfxDeviceMetal object exists.
GfxDevice* CreateGfxDeviceMetal()
{
    const MetalShellServices* services = GetMetalShellServices();
    // The shell's device is known before its main display starts rendering, which makes the
    // display's command queue with it.
    std::shared_ptr<MTLDevice> device =
        services != nullptr && services->getDevice != nullptr ? services->getDevice() : nullptr;
    // Display records take their device from the context, so it must be there before the shell's
    // display is initialised below.
    MetalContext::Get().SetDevice(device);
    unsigned width = 0;
    unsigned height = 0;
    if (services != nullptr && services->initMainDisplayRendering != nullptr)
        services->initMainDisplayRendering(width, height);
    PrintConsole("Init: screen size %ux%u\n", width, height);
    if (device == nullptr)
        return nullptr;
    // The lambda is called only while the caps are being filled, and the local shared pointer
    // outlives that, so a raw pointer is enough.
    MTLDevice* raw = device.get();
    FillGraphicsCapsMetal(GetGraphicsCaps(), device->name(),
                          [raw](int samples) { return raw->supportsTextureSampleCount(UInt32(samples)); });
    return new GfxDeviceMetal(device);
}

// The checked cast gives null both when there is no current device and when it belongs to another
// renderer. Callers rely on this to do nothing in those cases.
GfxDeviceMetal* GetMetalDevice()
{
    return dynamic_cast<GfxDeviceMetal*>(GetGfxDevice());
}

// --- Device ------------------------------------------------------------------------------------

GfxDeviceMetal::GfxDeviceMetal(std::shared_ptr<MTLDevice> device)
    : m_Device(std::move(device)), m_Ring(m_Device.get(), GetMetalFrameClock()),
      m_Blit(std::make_unique<MetalBlitProgram>())
{
    // The first frame starts in ring buffer 1.
    m_Ring.Reset();
    m_Ring.NextFrame();
    m_Renderer = kGfxRendererMetal;
    m_BackendConstant = 2;
    m_IsThreadable = true;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0F;
    // -1 means no override: the raster state's own cull mode is used.
    m_ForceCullMode = -1;
    m_DeviceSetting6 = -1;
    m_InvertCulling = false;
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_ViewProjection.SetIdentity();
    m_WorldView.SetIdentity();
    // Zeroed as a whole because SetRenderTargets compares setups as raw bytes.
    std::memset(&m_Targets, 0, sizeof(m_Targets));
    m_Targets.cubemapFace = -1;
    const float ones[4] = {1.0F, 1.0F, 1.0F, 1.0F};
    m_DefaultAttributes = m_Device->newBufferWithBytes(ones, sizeof(ones));
    // Nothing has been sent to an encoder yet, so everything starts out dirty.
    InvalidateState();
    ResetFrameStats();
}

// Tears down in a fixed order: the context's work first, then what was made through this device,
// then its own surfaces, ring and caches.
GfxDeviceMetal::~GfxDeviceMetal()
{
    // The surfaces of the current targets may be gone already: the pass only ends its encoding.
    MetalContext::Get().Reset();
    // Buffers and geometry the base made through this device go while its operations are its own.
    SyncAllGeometryJobs();
    // This runs in the derived destructor because virtual calls made from the base destructor
    // would no longer reach this class.
    ReleaseDeviceGeometry();
    ReleaseDynamicVBO();
    if (m_BackBufferColorSurface != nullptr)
        DeallocRenderSurface(m_BackBufferColorSurface);
    if (m_BackBufferDepthSurface != nullptr)
        DeallocRenderSurface(m_BackBufferDepthSurface);
    // Cleared so that no later step can reach the freed surfaces.
    m_BackBufferColorSurface = m_BackBufferDepthSurface = nullptr;
    m_Declarations.Clear();
    m_Ring.Reset();
    m_Caches.Clear();
    m_DefaultAttributes.reset();
    m_Readback.reset();
}

// Forgets everything believed to be set on the current encoder. A new Metal encoder starts with
// default state, and a clear quad or a blit overwrites it, so comparing with old values would
// wrongly leave out calls that are needed.
void GfxDeviceMetal::InvalidateState()
{
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_RebindTextures = true;
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        m_BoundStreams[i].reset();
        // No real offset is negative, so the next binding of each stream always counts as a
        // change.
        m_BoundOffsets[i] = -1;
    }
    m_BoundPipeline.reset();
    m_StencilReference = -1;
}

// Besides the matrices, the flag goes into the front-face winding and the depth-stencil key, so
// both have to be sent again.
void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    if (m_InvertProjectionMatrix == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_MatrixDirty |= kBuiltinDirty;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return m_Caches.CreateBlendState(state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return m_Caches.CreateDepthState(state);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return m_Caches.CreateStencilState(state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return m_Caches.CreateRasterState(state);
}

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    // Blending is part of the pipeline key: nothing else changes with it.
    m_Blend = state;
}

// Only the pointers are compared, so changing the contents of a state object that is already set
// would go unnoticed.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (m_Raster == state)
        return;
    m_Raster = state;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (m_Depth == state)
        return;
    m_Depth = state;
    m_DepthStencilDirty = true;
}

// State and reference share one dirty flag because ApplyRenderState sends them together.
// InvalidateState sets the stored reference to -1, so the same call made after it is not taken for
// a repeat.
void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (m_Stencil == state && m_StencilReference == stencilRef)
        return;
    m_Stencil = state;
    m_StencilReference = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}

bool GfxDeviceMetal::GetSRGBWrite()
{
    return m_SRGBWrite;
}

// Changes no cull mode: the flag is combined with negative scale and projection inversion to pick
// the winding in ApplyRenderState.
void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    if (m_InvertCulling == invert)
        return;
    m_InvertCulling = invert;
    m_RasterDirty = true;
}

// A value other than -1 replaces the raster state's cull mode until -1 is set again.
void GfxDeviceMetal::SetForceCullMode(int cullMode)
{
    if (m_ForceCullMode == cullMode)
        return;
    m_ForceCullMode = cullMode;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    if (m_Wireframe == wireframe)
        return;
    m_Wireframe = wireframe;
    m_RasterDirty = true;
}

bool GfxDeviceMetal::GetWireframe()
{
    return m_Wireframe;
}

// A mirrored transform reverses the winding of its triangles, so the winding has to be worked out
// again.
void GfxDeviceMetal::SetNegativeScaleCulling(bool negativeScale)
{
    if (m_NegativeScale == negativeScale)
        return;
    m_NegativeScale = negativeScale;
    m_RasterDirty = true;
}

// Kept apart from the raster state's own bias; ApplyRenderState adds the two. The values are not
// compared, so every call marks the raster state dirty.
void GfxDeviceMetal::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    m_GlobalDepthBias = depthBias;
    m_GlobalSlopeDepthBias = slopeDepthBias;
    m_RasterDirty = true;
}

// --- Matrices ----------------------------------------------------------------------------------

void GfxDeviceMetal::SetWorldMatrix(const float matrix[16])
{
    // The product with the view is not formed here. GetWorldViewMatrix does it when it is next
    // needed, so several changes between draws cost one multiplication.
    CopyMatrix4x4NEON(matrix, m_World.GetPtr());
    m_MatrixDirty |= kWorldDirty;
}

void GfxDeviceMetal::SetViewMatrix(const float matrix[16])
{
    // Setting the view also resets the world matrix, so a caller has to set the view first and the
    // world after it.
    CopyMatrix4x4NEON(matrix, m_View.GetPtr());
    m_MatrixDirty |= kWorldDirty | kViewDirty;
    MultiplyMatrices4x4NEON(m_Projection.GetPtr(), m_View.GetPtr(), m_ViewProjection.GetPtr());
    m_World.SetIdentity();
}

void GfxDeviceMetal::SetProjectionMatrix(const float matrix[16])
{
    // Two copies are kept: the matrix as given, which GetProjectionMatrix returns, and one adapted
    // to the device, which the draws use. The inversion flag is read as it stands at this call.
    CopyMatrix4x4NEON(matrix, m_Projection.GetPtr());
    CopyMatrix4x4NEON(matrix, m_DeviceProjection.GetPtr());
    CalculateDeviceProjectionMatrix(m_DeviceProjection, GetGraphicsCaps().usesOpenGLTextureCoords,
                                    m_InvertProjectionMatrix);
    m_MatrixDirty |= kBuiltinDirty;
}

const float* GfxDeviceMetal::GetWorldViewMatrix()
{
    // Clears only the two bits it deals with; kBuiltinDirty stays set for whoever handles it.
    if ((m_MatrixDirty & (kWorldDirty | kViewDirty)) != 0)
    {
        MultiplyMatrices4x4NEON(m_View.GetPtr(), m_World.GetPtr(), m_WorldView.GetPtr());
        m_MatrixDirty &= ~UInt32(kWorldDirty | kViewDirty);
    }
    return m_WorldView.GetPtr();
}

const float* GfxDeviceMetal::GetWorldMatrix()
{
    return m_World.GetPtr();
}

const float* GfxDeviceMetal::GetViewMatrix()
{
    return m_View.GetPtr();
}

const float* GfxDeviceMetal::GetProjectionMatrix()
{
    return m_Projection.GetPtr();
}

const float* GfxDeviceMetal::GetDeviceProjectionMatrix()
{
    return m_DeviceProjection.GetPtr();
}

bool GfxDeviceMetal::IsScissorEnabled()
{
    return false;
}

// --- Programs ----------------------------------------------------------------------------------

bool GfxDeviceMetal::IsShaderActive(ShaderType stage)
{
    // The range is tested first, so the stage can index the array.
    return stage >= 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

GpuProgram* GfxDeviceMetal::CreateGpuProgram(int programType, const char* source, size_t sourceLength,
                                             GpuProgramOutput& output)
{
    // The three GLSL ES program types are built by the Metal side from their source; all others
    // are left to the base class.
    switch (programType)
    {
        case kShaderGpuProgramGLES31AEP:
        case kShaderGpuProgramGLES31:
        case kShaderGpuProgramGLES3: return CreateGlslGpuProgramMetal(m_Device.get(), source, sourceLength, output);
        default: return GfxThreadableDevice::CreateGpuProgram(programType, source, sourceLength, output);
    }
}

// Removes every trace of the program before deleting it. A vertex program may carry a fragment
// stage that SetPrograms put into its own slot, so that pointer is searched for as well. Deleting
// null is allowed.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    const GpuProgramMetal* metal = program != nullptr && program->GetImplementation() == kGpuProgramImplementationMetal
                                       ? static_cast<const GpuProgramMetal*>(program)
                                       : nullptr;
    const GpuProgramMetal* fragmentStage = metal != nullptr ? metal->GetFragmentStage() : nullptr;
    if (m_ReportedWithoutParameters == program || m_ReportedWithoutParameters == fragmentStage)
        m_ReportedWithoutParameters = nullptr;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == program || (fragmentStage != nullptr && m_Programs[stage] == fragmentStage))
        {
            m_Programs[stage] = nullptr;
            // The parameters go with the program, since they describe only that program.
            m_Parameters[stage] = nullptr;
        }
    }
    delete program;
}

void GfxDeviceMetal::SetShadersThreadable(const ShaderPassPrograms& programs,
                                          const GpuProgramParameters* const* parameters,
                                          const ShaderPropertySheet& properties)
{
    // A program without a value record gets one prepared from the pass's property sheet.
    ShaderPassPrograms prepared = programs;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        // The parameter array may be missing altogether. The const is cast away because preparing
        // values is not a const operation.
        GpuProgramParameters* stageParameters =
            parameters != nullptr ? const_cast<GpuProgramParameters*>(parameters[stage]) : nullptr;
        // A stage that already has values, or has no parameters to prepare them from, is passed on
        // as it is.
        if (prepared.programs[stage] == nullptr || stageParameters == nullptr || prepared.values[stage] != nullptr)
            continue;
        const ShaderPropertySheetLookup lookup(&properties, nullptr, &m_BuiltinParamValues);
        stageParameters->PrepareValues(lookup, m_ScratchValues[stage], nullptr, nullptr);
        // Points into this device's scratch storage. Each stage has its own, so the pointers hold
        // through the SetPrograms call below, and the next preparation for the same stage
        // overwrites them.
        prepared.values[stage] = m_ScratchValues[stage].data();
    }
    SetPrograms(prepared, parameters);
}

// Applies override values to the programs that are already set, writing into the regions
// SetPrograms reserved for them. It must therefore come after SetPrograms, and it lays out no
// block of its own.
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        GpuProgramParameters* stageParameters = const_cast<GpuProgramParameters*>(m_Parameters[stage]);
        if (m_Programs[stage] == nullptr || stageParameters == nullptr)
            continue;
        const ShaderPropertySheetLookup lookup(&properties, nullptr, &m_BuiltinParamValues);
        stageParameters->PrepareOverrideValues(lookup, m_ScratchValues[stage]);
        m_Programs[stage]->ApplyValues(*stageParameters, m_ScratchValues[stage].data(), m_Ring.GetStageRegion(stage),
                                       m_Ring.GetStageSize(stage), this);
    }
}

// Works in two rounds over the stages: the first stores the programs and reserves their space, the
// second writes the values. The regions exist only after EndBlockLayout has seen the sizes of all
// stages, so the rounds cannot be merged.
void GfxDeviceMetal::SetPrograms(const ShaderPassPrograms& given, const GpuProgramParameters* const* givenParameters)
{
    // A program of both stages given alone brings its fragment stage, with the same parameters and
    // values.
    ShaderPassPrograms programs = given;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    if (givenParameters != nullptr)
        std::copy(givenParameters, givenParameters + kShaderTypeCount, parameters);
    GpuProgram* vertexProgram = programs.programs[kShaderVertex];
    // An explicitly given fragment program always wins; the built-in stage is used only when that
    // slot is empty.
    if (vertexProgram != nullptr && programs.programs[kShaderFragment] == nullptr &&
        vertexProgram->GetImplementation() == kGpuProgramImplementationMetal)
    {
        if (GpuProgramMetal* fragmentStage = static_cast<GpuProgramMetal*>(vertexProgram)->GetFragmentStage())
        {
            programs.programs[kShaderFragment] = fragmentStage;
            programs.values[kShaderFragment] = programs.values[kShaderVertex];
            programs.valueSizes[kShaderFragment] = programs.valueSizes[kShaderVertex];
            parameters[kShaderFragment] = parameters[kShaderVertex];
        }
    }
    // Opening a pass runs InvalidateState, so it has to happen before the values are applied and
    // not between them and the draw.
    EnsureRenderPass();
    m_Ring.BeginBlock();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = programs.programs[stage];
        // A program of another implementation is stored as null, which makes the later loops and
        // BeforeDrawCall pass over the stage.
        m_Programs[stage] = program != nullptr && program->GetImplementation() == kGpuProgramImplementationMetal
                                ? static_cast<GpuProgramMetal*>(program)
                                : nullptr;
        m_Parameters[stage] = parameters[stage];
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        // The stage's uniform block: the largest of its constant buffers (a program's stored
        // parameters may list an empty global buffer first).
        int size = 0;
        // Buffers of 0 and 256 bytes reserve 256. A stage whose buffers are all empty reserves
        // nothing.
        for (const ConstantBufferParameters& buffer : m_Parameters[stage]->GetConstantBuffers())
            size = std::max(size, buffer.size);
        if (size > 0)
            m_Ring.ReserveStage(stage, UInt32(size));
    }
    // The flag lets the message through once per device, since the same programs may be set many
    // times in a frame.
    if (!m_Ring.EndBlockLayout() && !m_ReportedOversizedBlock)
    {
        // Each stage's constants fit half a buffer (programs with more are refused at load), so
        // only programs in more than two stages come here; their draws are left out.
        PrintConsole("Metal: The constants of the programs set together are larger than a constant buffer of %d "
                     "bytes; their draws are skipped\n",
                     int(MetalConstantRing::kBufferSize));
        m_ReportedOversizedBlock = true;
    }
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr)
            m_Programs[stage]->ApplyValues(*m_Parameters[stage], programs.values[stage], m_Ring.GetStageRegion(stage),
                                           m_Ring.GetStageSize(stage), this);
    }
}

// Writes the matrices that change from draw to draw into each stage's constants, binds them and
// moves the ring on. SetPrograms must have laid out the block before this.
void GfxDeviceMetal::BeforeDrawCall()
{
    // Brings the cached world-view product up to date once for all stages.
    const float* worldView = GetWorldViewMatrix();
    EnsureRenderPass();
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr)
            continue;
        UInt8* region = m_Ring.GetStageRegion(stage);
        const SInt64 regionSize = m_Ring.GetStageSize(stage);
        const GpuProgramParameters* parameters = m_Parameters[stage];
        // Without a region or parameters the matrices are left out, but the stage is still bound
        // below.
        if (region != nullptr && parameters != nullptr)
        {
            // The bindings and the local matrices share their indices: 0 is projection * view *
            // world, 1 world-view, 2 world, 3 the inverse of world, 4 the transpose of world-view
            // and 5 the inverse transpose of world-view.
            const BuiltinMatrixParamBinding* bindings = parameters->GetBuiltinMatrixBindings();
            Matrix4x4f matrices[kShaderMatPerDrawCount];
            Matrix4x4f viewProjection;
            // Uses the device's projection, so flips needed for the target are included.
            // m_ViewProjection is built from the projection as given and would not do here.
            MultiplyMatrices4x4NEON(m_DeviceProjection.GetPtr(), m_View.GetPtr(), viewProjection.GetPtr());
            MultiplyMatrices4x4NEON(viewProjection.GetPtr(), m_World.GetPtr(), matrices[0].GetPtr());
            CopyMatrix4x4NEON(worldView, matrices[1].GetPtr());
            CopyMatrix4x4NEON(m_World.GetPtr(), matrices[2].GetPtr());
            Matrix4x4f::InvertGeneral3D(m_World, matrices[3]);
            TransposeMatrix4x4NEON(worldView, matrices[4].GetPtr());
            Matrix4x4f inverseWorldView;
            Matrix4x4f::InvertGeneral3D(matrices[1], inverseWorldView);
            TransposeMatrix4x4NEON(inverseWorldView.GetPtr(), matrices[5].GetPtr());
            for (int index : {0, 1, 4, 5, 2, 3})
            {
                // A negative location means the program does not use that matrix. 64 bytes are 16
                // floats: in a region of 256 bytes, location 192 just fits, while 208 would run
                // past the end and is left out.
                if (bindings[index].location >= 0 && SInt64(bindings[index].location) + 64 <= regionSize)
                    std::memcpy(region + bindings[index].location, matrices[index].GetPtr(), 64);
            }
        }
        if (encoder != nullptr)
            m_Ring.BindStage(stage, *encoder);
    }
    // Once per draw and after all stages are bound, never inside the loop.
    m_Ring.AdvanceBlock();
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && program->GetImplementation() == kGpuProgramImplementationMetal)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

// Gathers everything a Metal pipeline state depends on, so that equal keys can share one pipeline.
// Fields that do not apply are set to 0, because leftovers in them would make equal pipelines look
// different.
void GfxDeviceMetal::FillPipelineKey(MetalPipelineKey& key, const VertexDeclarationMetal* declaration,
                                     const VertexInputBindings& bindings, const UInt32* strides, int streamCount) const
{
    using namespace GfxDeviceMetalDetail;
    key.vertexProgram = m_Programs[kShaderVertex];
    key.fragmentProgram = m_Programs[kShaderFragment];
    key.declaration = declaration;
    key.blend = m_Blend;
    key.bindings = bindings;
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        key.streamStrides[stream] = stream < streamCount && strides != nullptr ? UInt8(strides[stream]) : 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        key.colorFormats[i] = i < m_Targets.colorCount ? SurfaceFormat(m_Targets.color[i]) : 0;
    key.depthFormat = SurfaceFormat(m_Targets.depth);
    key.stencilFormat = StencilFormat(m_Targets.depth);
    key.sampleCount = m_Targets.color[0] != nullptr ? UInt32(std::max(m_Targets.color[0]->samples, 1)) : 1;
    // A state that writes depth counts only when the target has depth; otherwise it would split
    // the key for no effect.
    key.depthWrite = key.depthFormat != 0 && m_Depth != nullptr && m_Depth->sourceState.depthWrite != 0 ? 1 : 0;
    key.hasStencil = key.stencilFormat != 0 ? 1 : 0;
    // Flags inputs from 12 upwards that the program reads but the mesh does not supply: with bit
    // 13 set in the mask and channel -1, missingInput becomes 1. The flag is only ever set here,
    // so the caller must hand over a key in which it is 0.
    for (int input = 12; input < kMaxVertexInputs; ++input)
    {
        if ((bindings.inputMask & (1U << input)) == 0)
            continue;
        const int channel = bindings.inputChannel[input];
        if (channel < 0 || channel >= kShaderChannelCount || declaration == nullptr ||
            declaration->layout.channels[channel].dimension == 0)
            key.missingInput = 1;
    }
}

// --- Buffers -----------------------------------------------------------------------------------

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    GfxBuffer* buffer = ORVEX_NEW(IndexBufferMetal, kMemGfxDevice)();
    // The device keeps track of the buffers it made; DeleteBuffer takes them off that list again.
    RegisterGfxBuffer(*this, buffer);
    return buffer;
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    GfxBuffer* buffer = ORVEX_NEW(VertexBufferMetal, kMemGfxDevice)();
    RegisterGfxBuffer(*this, buffer);
    return buffer;
}

// Null data still reaches the buffer's Update, but it is not counted as an upload because no bytes
// are copied.
void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                                  UInt32 flags)
{
    (void)flags;
    if (buffer == nullptr)
        return;
    GfxDeviceFrameCounters& counters = m_Stats.counters;
    const bool index = buffer->GetKind() == kGfxBufferIndex;
    if (data != nullptr)
    {
        ++(index ? counters.indexBufferUploads : counters.vertexBufferUploads);
        (index ? counters.indexBufferUploadBytes : counters.vertexBufferUploadBytes) += UInt32(size);
    }
    if (index)
        static_cast<IndexBufferMetal*>(buffer)->Update(*m_Device, GetMetalFrameClock(), usageMode, updateMode, size,
                                                       data);
    else
        static_cast<VertexBufferMetal*>(buffer)->Update(*m_Device, GetMetalFrameClock(), usageMode, updateMode, size,
                                                        data);
}

// Gives the caller memory to write into, or null for a null buffer. The write is finished by
// EndBufferWrite with the number of bytes really written.
void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    GfxDeviceFrameCounters& counters = m_Stats.counters;
    // The kind decides the cast, here and in the other buffer methods, so a buffer must have been
    // made by this device's own creation methods.
    if (buffer->GetKind() == kGfxBufferIndex)
    {
        IndexBufferMetal* metal = static_cast<IndexBufferMetal*>(buffer);
        ++counters.indexBufferUploads;
        counters.indexBufferUploadBytes += UInt32(metal->GetSize());
        return metal->BeginWrite(*m_Device, GetMetalFrameClock(), offset, size);
    }
    VertexBufferMetal* metal = static_cast<VertexBufferMetal*>(buffer);
    ++counters.vertexBufferUploads;
    counters.vertexBufferUploadBytes += UInt32(metal->GetSize());
    return metal->BeginWrite(*m_Device, GetMetalFrameClock(), offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    if (buffer->GetKind() == kGfxBufferIndex)
        static_cast<IndexBufferMetal*>(buffer)->EndWrite(bytesWritten);
    else
        static_cast<VertexBufferMetal*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistered while the object is still alive; in the other order the list would hold a dead
    // pointer for a moment.
    UnregisterGfxBuffer(buffer);
    ORVEX_DELETE(buffer, kMemGfxDevice);
}

// Returns the address of the reference held for the buffer, not a new owner, so it must not be
// kept beyond the buffer's life. Null and other kinds of buffer give null.
const std::shared_ptr<MTLBuffer>* GfxDeviceMetal::GetMetalBuffer(GfxBuffer* buffer)
{
    if (IndexBufferMetal* index = dynamic_cast<IndexBufferMetal*>(buffer))
        return &index->GetCurrent();
    if (VertexBufferMetal* vertex = dynamic_cast<VertexBufferMetal*>(buffer))
        return &vertex->GetCurrent();
    return nullptr;
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    // Shared buffers of at least 4 MB of vertices and 64 KB of indices, written through the
    // device's buffers (which never write a copy the GPU may still read).
    return ORVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, GenericDynamicVBO::kSharedBuffers, 4194304, 65536);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

// --- Render surfaces ---------------------------------------------------------------------------

size_t GfxDeviceMetal::RenderSurfaceStructSize(bool color)
{
    // Colour and depth surfaces are the same struct, told apart by colorSurface.
    return sizeof(RenderSurfaceMetal);
}

// The surface starts without textures; whoever asked for it fills them in, as InitSurface does.
RenderSurfaceBase* GfxDeviceMetal::AllocRenderSurface(bool color)
{
    RenderSurfaceMetal* surface = new RenderSurfaceMetal();
    // Only the base part is zeroed. The texture references belong to the derived part, and
    // overwriting constructed shared pointers with raw bytes is not allowed.
    std::memset(static_cast<RenderSurfaceBase*>(surface), 0, sizeof(RenderSurfaceBase));
    surface->colorSurface = color ? 1 : 0;
    surface->samples = 1;
    surface->depth = 1;
    surface->dim = kTexDim2D;
    return surface;
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // Deleted as the type it was allocated as, so its texture references are released with it.
    delete GfxDeviceMetalDetail::AsMetal(surface);
}

// The base assignment copies the plain fields only, so the textures are copied by hand. Both
// surfaces then share the same textures; no pixels are copied.
void GfxDeviceMetal::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    *destination = *source;
    const RenderSurfaceMetal* from = static_cast<const RenderSurfaceMetal*>(source);
    RenderSurfaceMetal* to = GfxDeviceMetalDetail::AsMetal(destination);
    to->texture = from->texture;
    to->second = from->second;
}

// Encodes nothing: it only notes on the surface that its old contents need not be loaded.
void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.object != nullptr)
        surface.object->loadAction = GfxDeviceMetalDetail::kLoadDontCare;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // Both textures get the same label, so a depth texture and its stencil cannot be told apart by
    // name.
    RenderSurfaceMetal* metal = GfxDeviceMetalDetail::AsMetal(surface);
    if (metal == nullptr || name == nullptr || (metal->flags & kSurfaceCreateNeverUsed) != 0)
        return;
    if (metal->texture != nullptr)
        metal->texture->setLabel(name);
    if (metal->second != nullptr)
        metal->second->setLabel(name);
}

// --- Targets and passes ------------------------------------------------------------------------

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Only the surfaces, count, level and face decide whether the target changes.
    const size_t compared = offsetof(RenderTargetSetup, flags);
    // A call that differs only in what lies from flags onwards counts as a repeat and leaves the
    // pass open. Setups must be zeroed before they are filled in, because padding is compared too.
    if (std::memcmp(&setup, &m_Targets, compared) == 0)
        return;
    ++m_Stats.counters.renderTargetChanges;
    InvalidateState();
    MetalSetRenderTargets(setup);
}

// Always ends the open pass and starts a new pending one, even when the targets are the same; the
// comparison is made only in SetRenderTargets.
void GfxDeviceMetal::MetalSetRenderTargets(const RenderTargetSetup& setup)
{
    using namespace GfxDeviceMetalDetail;
    // Has to come before the assignment: it reads the old targets to build their mip levels, and
    // then overwrites part of m_Targets with the back buffer.
    EndRenderPass();
    m_Targets = setup;
    // No encoder is made yet, so that a following Clear can become the load action of the pass.
    m_PassState = kMetalPassPending;
    GfxDeviceNull::SetRenderTargets(setup);
    const RenderSurfaceBase* color = setup.color[0];
    // The full size of the chosen mip level: a 256x128 target at level 1 gives 128x64. Without a
    // colour target the rectangle is empty.
    const RectInt whole{0, 0, color != nullptr ? Shifted(color->width, setup.mipLevel) : 0,
                        color != nullptr ? Shifted(color->height, setup.mipLevel) : 0};
    m_Viewport = m_Scissor = m_AppliedViewport = m_AppliedScissor = whole;
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index)
{
    RenderSurfaceHandle handle;
    if (index >= 0 && index < kMaxSupportedRenderTargets)
        handle.object = m_Targets.color[index];
    return handle;
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface()
{
    RenderSurfaceHandle handle;
    handle.object = m_Targets.depth;
    return handle;
}

int GfxDeviceMetal::GetActiveRenderTargetCount()
{
    return m_Targets.colorCount;
}

// Does nothing unless a pass is open. Targets that were set but never drawn to or cleared
// therefore get no pass at all, and repeated calls are harmless.
void GfxDeviceMetal::EndRenderPass()
{
    using namespace GfxDeviceMetalDetail;
    if (m_PassState != kMetalPassOpen)
        return;
    MetalContext& context = MetalContext::Get();
    // A command buffer can have only one encoder open at a time, so this one must end before the
    // blit encoder below is made.
    if (context.GetEncoder() != nullptr)
        context.GetEncoder()->endEncoding();
    context.SetEncoder(nullptr);
    RenderSurfaceMetal* color = AsMetal(m_Targets.color[0]);
    const UInt32 mips = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
    // Both flags are needed: the texture must have mip levels, and they must be the kind that is
    // generated automatically.
    if (color != nullptr && color->texture != nullptr && (color->flags & mips) == mips)
    {
        if (MTLCommandBuffer* commands = context.EnsureCommandBuffer())
        {
            if (std::shared_ptr<MTLBlitCommandEncoder> blit = commands->blitCommandEncoder())
            {
                blit->generateMipmapsForTexture(color->texture);
                blit->endEncoding();
            }
        }
    }
    // Later drawing goes to the back buffer unless new targets are set. The state becomes ended
    // and not pending, so a Clear that follows opens this pass with its contents loaded and draws
    // a quad.
    m_Targets.color[0] = m_BackBufferColorSurface;
    m_Targets.depth = m_BackBufferDepthSurface;
    m_Targets.mipLevel = 0;
    m_PassState = kMetalPassEnded;
}

void GfxDeviceMetal::EnsureRenderPass()
{
    // With no clear flags the colour, depth and stencil values passed here have no effect.
    if (m_PassState != kMetalPassOpen)
        BeginRenderPass(0, ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F), 1.0F, 0);
}

// Turns the current targets into a Metal pass and opens its encoder. Without a command buffer it
// returns with the pass state unchanged, so the next caller tries again.
void GfxDeviceMetal::BeginRenderPass(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    using namespace GfxDeviceMetalDetail;
    MetalContext& context = MetalContext::Get();
    MTLCommandBuffer* commands = context.EnsureCommandBuffer();
    if (commands == nullptr)
        return;
    // Targets that are not cubes have face -1, which becomes slice 0.
    const uint32_t slice = uint32_t(std::clamp(m_Targets.cubemapFace, 0, 5));
    const uint32_t level = uint32_t(std::max(m_Targets.mipLevel, 0));
    MTLRenderPassDescriptor pass;
    for (int i = 0; i < std::min(m_Targets.colorCount, int(kMaxSupportedRenderTargets)); ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(m_Targets.color[i]);
        // A target without a texture, such as the back buffer in a frame that got no drawable, is
        // simply not attached.
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor& attachment = pass.colorAttachments[i];
        attachment.texture = surface->texture;
        attachment.slice = slice;
        attachment.level = level;
        attachment.clearColor = MTLClearColor{color.r, color.g, color.b, color.a};
        // A requested clear wins over the stored load action. Old contents are dropped only on an
        // explicit request and loaded in all other cases.
        attachment.loadAction = (clearFlags & kGfxClearColor) != 0              ? MTLLoadActionClear
                                : m_Targets.colorLoadAction[i] == kLoadDontCare ? MTLLoadActionDontCare
                                                                                : MTLLoadActionLoad;
        // A multisampled target is resolved into its second texture whatever its store action
        // says, and the samples themselves are not kept.
        if (surface->samples >= 2)
        {
            attachment.storeAction = MTLStoreActionMultisampleResolve;
            attachment.resolveTexture = surface->second;
        }
        else
            attachment.storeAction =
                m_Targets.colorStoreAction[i] == kStoreDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
    }
    RenderSurfaceMetal* depthSurface = AsMetal(m_Targets.depth);
    if (depthSurface != nullptr && depthSurface->texture != nullptr)
    {
        pass.depthAttachment.texture = depthSurface->texture;
        pass.depthAttachment.slice = slice;
        pass.depthAttachment.clearDepth = depth;
        pass.depthAttachment.loadAction = (clearFlags & kGfxClearDepth) != 0           ? MTLLoadActionClear
                                          : m_Targets.depthLoadAction == kLoadDontCare ? MTLLoadActionDontCare
                                                                                       : MTLLoadActionLoad;
        // Multisampled depth is never stored, as there is no depth resolve here.
        pass.depthAttachment.storeAction = m_Targets.depthStoreAction == kStoreDontCare || depthSurface->samples >= 2
                                               ? MTLStoreActionDontCare
                                               : MTLStoreActionStore;
        if (depthSurface->second != nullptr)
        {
            pass.stencilAttachment.texture = depthSurface->second;
            pass.stencilAttachment.slice = slice;
            pass.stencilAttachment.clearStencil = uint32_t(stencil);
            // The stencil has its own clear flag but shares the depth's load and store actions;
            // the setup has none for stencil alone.
            pass.stencilAttachment.loadAction = (clearFlags & kGfxClearStencil) != 0         ? MTLLoadActionClear
                                                : m_Targets.depthLoadAction == kLoadDontCare ? MTLLoadActionDontCare
                                                                                             : MTLLoadActionLoad;
            pass.stencilAttachment.storeAction = pass.depthAttachment.storeAction;
        }
    }
    context.SetEncoder(commands->renderCommandEncoder(pass));
    m_PassState = kMetalPassOpen;
    // Runs after the new encoder is set, since that encoder knows none of the cached state. The
    // viewport and scissor also have to be given to it again.
    InvalidateState();
    ApplyViewportAndScissor();
}

// Sends the dirty state to the current encoder. Each group is handled only when its flag is set,
// so draws that change nothing cost nothing here.
void GfxDeviceMetal::ApplyRenderState()
{
    using namespace GfxDeviceMetalDetail;
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    if (encoder == nullptr)
        return;
    const bool hasDepth = SurfaceFormat(m_Targets.depth) != 0;
    const bool hasStencil = StencilFormat(m_Targets.depth) != 0;
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        // The key also records whether the target has depth and stencil, because the same engine
        // states need a different Metal object when one of them is missing.
        MetalDepthStencilKey key;
        key.depth = m_Depth;
        key.stencil = m_Stencil;
        key.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        key.hasDepth = hasDepth ? 1 : 0;
        key.hasStencil = hasStencil ? 1 : 0;
        const MetalShellServices* services = GetMetalShellServices();
        // A missing shell or a missing query counts as a system of at least 8.1.
        const bool system81 =
            services == nullptr || services->systemAtLeast81 == nullptr || services->systemAtLeast81();
        std::shared_ptr<MTLDepthStencilState> state = m_Caches.GetDepthStencilState(*m_Device, key, system81);
        if (hasDepth)
            encoder->setDepthStencilState(state);
        encoder->setStencilReferenceValue(uint32_t(std::max(m_StencilReference, 0)));
    }
    // Without a raster state the flag stays set, so the work is done as soon as one is given.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        const int cull = m_ForceCullMode != -1 ? m_ForceCullMode : m_Raster->sourceState.cullMode;
        encoder->setCullMode(MetalCullMode(cull));
        // Scale and culling inversion cancel each other out when both are set, and the
        // projection's inversion flips the result. With all three off, true == false gives
        // clockwise; with only the projection inverted, true == true gives counterclockwise. With
        // culling off the winding stays clockwise.
        const bool counterClockwise = cull != 0 && ((m_NegativeScale == m_InvertCulling) == m_InvertProjectionMatrix);
        encoder->setFrontFacingWinding(counterClockwise ? MTLWindingCounterClockwise : MTLWindingClockwise);
        // A clamp of 0 leaves the total bias unlimited.
        encoder->setDepthBias(float(m_Raster->sourceState.depthBias) + m_GlobalDepthBias,
                              m_Raster->sourceState.slopeScaledDepthBias + m_GlobalSlopeDepthBias, 0.0F);
        encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }
}

// Chooses between two ways of clearing by the state of the pass; both leave a pass open.
void GfxDeviceMetal::Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    using namespace GfxDeviceMetalDetail;
    if (m_PassState == kMetalPassPending)
    {
        // A clear of a fresh pass costs nothing but its load actions.
        BeginRenderPass(clearFlags, color, depth, stencil);
        return;
    }
    // A pass already open (or ended: the next pass opens on the back buffer) is cleared by a quad
    // over the viewport, without restarting the pass.
    EnsureRenderPass();
    MTLRenderCommandEncoder* encoder = MetalContext::Get().GetEncoder().get();
    if (encoder == nullptr)
        return;
    // The quad's pipeline must match the formats and sample count of the open pass exactly, so
    // they are read from the same targets that BeginRenderPass used.
    MetalClearProgram::Targets targets;
    for (int i = 0; i < std::min(m_Targets.colorCount, int(kMTLMaxColorAttachments)); ++i)
        targets.color[i] = MTLPixelFormat(SurfaceFormat(m_Targets.color[i]));
    targets.depth = MTLPixelFormat(SurfaceFormat(m_Targets.depth));
    targets.stencil = MTLPixelFormat(StencilFormat(m_Targets.depth));
    // A pass with only depth takes its sample count from the depth surface.
    const RenderSurfaceBase* sized = m_Targets.color[0] != nullptr ? m_Targets.color[0] : m_Targets.depth;
    targets.sampleCount = uint32_t(sized != nullptr ? std::max(sized->samples, 1) : 1);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    m_Clear.Clear(*m_Device, *encoder, targets, clearFlags & 7, rgba, depth, stencil);
    // The quad's pipeline, depth-stencil state and buffer replaced the draws' own.
    InvalidateState();
}

// --- Frame cycle -------------------------------------------------------------------------------

void GfxDeviceMetal::StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Moves the context on to the new frame, takes the given surfaces as back buffer, makes them
    // the current targets and moves the constants on to the ring's next buffer.
    MetalContext& context = MetalContext::Get();
    context.AdvanceFrame();
    context.EnsureCommandBuffer();
    SetBackBufferColorDepthSurface(color, depth);
    // Sets an action other than kLoadDontCare, which undoes a DiscardContents left from the frame
    // before.
    if (m_BackBufferColorSurface != nullptr)
        m_BackBufferColorSurface->loadAction = 1;
    if (m_BackBufferDepthSurface != nullptr)
        m_BackBufferDepthSurface->loadAction = 1;
    RenderSurfaceBase* colors[1] = {m_BackBufferColorSurface};
    SetRenderTargetsFromSurfaces(*this, 1, colors, m_BackBufferDepthSurface, 0, -1, 0);
    m_Ring.NextFrame();
}

void GfxDeviceMetal::BeginFrame()
{
    MetalContext& context = MetalContext::Get();
    const UInt32 frame = context.GetFrameNumber();
    // The shell is asked only once per frame number, so calling this several times in one frame
    // acquires nothing twice.
    if (m_BackBufferFrame != frame)
    {
        const MetalShellServices* services = GetMetalShellServices();
        if (services != nullptr && services->startFrameRendering != nullptr)
            services->startFrameRendering();
        // Read after startFrameRendering, because that is when a display gets its drawable and
        // puts it into these surfaces.
        RenderSurfaceBase* color =
            services != nullptr && services->getMainColorSurface ? services->getMainColorSurface() : nullptr;
        RenderSurfaceBase* depth =
            services != nullptr && services->getMainDepthSurface ? services->getMainDepthSurface() : nullptr;
        // When the shell has neither surface, the back buffer set earlier stays in use.
        if (color != nullptr || depth != nullptr)
            SetBackBufferColorDepthSurface(color, depth);
        m_BackBufferFrame = frame;
    }
    m_InsideFrame = true;
    context.EnsureCommandBuffer();
}

void GfxDeviceMetal::EndFrame()
{
    m_InsideFrame = false;
}

void GfxDeviceMetal::PresentToScreen()
{
    // The shell's present step may add its own encoders to the command buffer, so none of the
    // device's may still be open.
    EndRenderPass();
    const GfxDeviceFrameCounters& counters = m_Stats.counters;
    // Taken before the shell is called, so the numbers describe the frame that is being shown.
    const GfxFrameStatistics statistics = {counters.drawCalls, counters.batches,   counters.primitives,
                                           counters.vertices,  m_Stats.renderTime, m_Stats.workerTime};
    if (const MetalShellServices* services = GetMetalShellServices(); services != nullptr && services->present)
        services->present(statistics);
    // What was encoded during the presentation is unknown here, so the next draw sends all its
    // state again.
    InvalidateState();
}

// --- The shell's calls -------------------------------------------------------------------------

void MetalStartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Like the other calls here that need the device, this does nothing when the current one is
    // not Metal.
    if (GfxDeviceMetal* device = GetMetalDevice())
        device->StartFrame(color, depth);
}

std::shared_ptr<MTLCommandBuffer> MetalEndFrame()
{
    // Goes straight to the context and so needs no device. The buffer is returned uncommitted; the
    // caller has to commit it, as CommitFrame does.
    return MetalContext::Get().EndFrame();
}

MTLCommandBuffer* MetalCurrentCommandBuffer()
{
    return MetalContext::Get().GetCommandBuffer();
}

void MetalSetRenderTargets(const RenderTargetSetup& setup)
{
    // Bypasses the comparison in SetRenderTargets, so the targets are set again even if they look
    // unchanged.
    if (GfxDeviceMetal* device = GetMetalDevice())
        device->MetalSetRenderTargets(setup);
}

void MetalSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceMetal* device = GetMetalDevice())
        device->SetBackBufferColorDepthSurface(color, depth);
}

// Gets the blit program ready for the target's texture, and has to return true before
// MetalBlitTexture is called. A missing device or surface gives false; the surface's texture is
// for the caller to check, as PreparePresent does.
bool PrepareMetalBlit(RenderSurfaceBase* target)
{
    GfxDeviceMetal* device = GetMetalDevice();
    RenderSurfaceMetal* surface = GfxDeviceMetalDetail::AsMetal(target);
    if (device == nullptr || surface == nullptr)
        return false;
    return device->GetBlitProgram().Prepare(*device->GetMTLDevice(), surface->texture);
}

void MetalBlitTexture(const std::shared_ptr<MTLTexture>& source)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (device == nullptr)
        return;
    // The blit is the frame's last drawing: the device's pass, if open, ends first.
    device->EndRenderPass();
    // The blit program gets the command buffer and not an encoder, so it opens a pass of its own
    // on the target given to PrepareMetalBlit.
    if (MTLCommandBuffer* commands = MetalContext::Get().EnsureCommandBuffer())
        device->GetBlitProgram().Blit(*commands, source);
}
