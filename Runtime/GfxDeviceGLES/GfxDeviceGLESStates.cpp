// Render state on the OpenGL ES device: immutable state objects, one per distinct description,
// set by pointer with only what differs from the current object sent; the device-wide modifiers
// on top (forced cull mode, inverted and negative-scale culling, global depth bias, viewport,
// scissor, line smoothing, blend barrier) and the clear that forces write masks on.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

#include <algorithm>
#include <cmath>

namespace GfxDeviceGLESStatesDetail
{
// Descriptions come from shader data: values outside the translation tables are taken as the
// default rather than read past a table.
UInt8 ValidOr(UInt8 value, UInt8 last, UInt8 fallback)
{
    // The bound is inclusive and the type unsigned, so one comparison covers the whole range:
    // ValidOr(200, 10, 1) gives 1, while ValidOr(10, 10, 1) keeps 10.
    return value <= last ? value : fallback;
}

// The result also serves as the cache key, so descriptions that mean the same must end up with the
// same bytes. That is why flags are folded to 0 or 1 and padding is zeroed along with the range
// checks.
GfxBlendState Sanitized(GfxBlendState state)
{
    state.renderTargetWriteMask &= 15;
    state.srcBlend = ValidOr(state.srcBlend, 10, 1);
    state.dstBlend = ValidOr(state.dstBlend, 10, 0);
    state.srcBlendAlpha = ValidOr(state.srcBlendAlpha, 10, 1);
    state.dstBlendAlpha = ValidOr(state.dstBlendAlpha, 10, 0);
    state.blendOp = ValidOr(state.blendOp, 35, 0);
    state.blendOpAlpha = ValidOr(state.blendOpAlpha, 35, 0);
    state.alphaToMask = state.alphaToMask != 0 ? 1 : 0;
    state.padding = 0;
    return state;
}

GfxDepthState Sanitized(GfxDepthState state)
{
    state.depthWrite = state.depthWrite != 0 ? 1 : 0;
    // Function 0 is a valid value here, which SetDepthState takes as depth test off. A value such
    // as 77 becomes 4.
    state.depthFunc = ValidOr(state.depthFunc, 8, 4);
    state.padding[0] = state.padding[1] = 0;
    return state;
}

GfxStencilState Sanitized(GfxStencilState state)
{
    state.stencilEnable = state.stencilEnable != 0 ? 1 : 0;
    state.padding = 0;
    for (UInt8* function : {&state.stencilFuncFront, &state.stencilFuncBack})
        *function = ValidOr(*function, 8, 8);
    for (UInt8* operation : {&state.stencilPassOpFront, &state.stencilFailOpFront, &state.stencilZFailOpFront,
                             &state.stencilPassOpBack, &state.stencilFailOpBack, &state.stencilZFailOpBack})
        *operation = ValidOr(*operation, 7, 0);
    return state;
}

GfxRasterState Sanitized(GfxRasterState state)
{
    if (state.cullMode < 0 || state.cullMode > 2)
        state.cullMode = 2;
    // A NaN compares unequal even to itself, so SetRasterState would find the slope changed even
    // between two objects that both hold it.
    if (!std::isfinite(state.slopeScaledDepthBias))
        state.slopeScaledDepthBias = 0.0F;
    return state;
}

template<typename Description>
std::string KeyOf(const Description& description)
{
    return std::string(reinterpret_cast<const char*>(&description), sizeof(description));
}

// The cached object of the description, translated and stored on its first request; objects live
// as long as the device.
template<typename Cache, typename Description, typename Translate>
typename Cache::mapped_type& FindOrCreateState(Cache& cache, const Description& description, Translate translate)
{
    // Key and translation both use the cleaned copy, so an out-of-range description shares the
    // object of the one it falls back to. Because equal descriptions give the same object, the
    // setters can compare pointers instead of contents.
    const Description state = Sanitized(description);
    const std::string key = KeyOf(state);
    auto found = cache.find(key);
    if (found == cache.end())
    {
        typename Cache::mapped_type object;
        translate(state, object);
        found = cache.emplace(key, object).first;
    }
    return found->second;
}

// Factors one and zero for both colour and alpha pass the source through unchanged, which is what
// GL does with blending off, so the capability can stay disabled. One differing factor, such as a
// zero srcAlpha, turns it on.
bool BlendingOn(const DeviceBlendStateGLES& state)
{
    return !(state.srcColor == GL_ONE && state.dstColor == GL_ZERO && state.srcAlpha == GL_ONE &&
             state.dstAlpha == GL_ZERO);
}

const UInt32 kPlaceholderFlag = 1U << 6;

// A null surface, as when no depth target is set, does not count as a placeholder.
bool IsPlaceholder(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kPlaceholderFlag) != 0;
}
} // namespace GfxDeviceGLESStatesDetail

// Targets set but not yet applied come first, so a state set between a target change and the next
// draw is judged against the new targets.
const RenderTargetSetup& GfxDeviceGLES::CurrentTargetSetup()
{
    FramebufferCacheGLES& cache = GetFramebufferCache();
    return cache.IsPendingSetupValid() ? cache.GetPendingSetup() : cache.GetActiveSetup();
}

// --- Creating state objects ------------------------------------------------------------------------

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& description)
{
    return &GfxDeviceGLESStatesDetail::FindOrCreateState(m_BlendStates, description, &TranslateBlendState);
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& description)
{
    return &GfxDeviceGLESStatesDetail::FindOrCreateState(
        m_DepthStates, description, [](const GfxDepthState& state, DeviceDepthStateGLES& object) {
            // The description is kept beside the GL value because SetDepthState needs the
            // untranslated 0 to know that the test is off.
            object.sourceState = state;
            object.depthFunction = GLTranslateGLES::CompareFunction(state.depthFunc);
        });
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& description)
{
    return &GfxDeviceGLESStatesDetail::FindOrCreateState(m_StencilStates, description, &TranslateStencilState);
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& description)
{
    return &GfxDeviceGLESStatesDetail::FindOrCreateState(
        m_RasterStates, description,
        [](const GfxRasterState& state, DeviceRasterState& object) { object.sourceState = state; });
}

// The state must not be null. The variant comes from the same cache, so asking for it twice
// returns the same object and the setter's pointer comparison still works.
const DeviceBlendState* GfxDeviceGLES::BlendVariant(const DeviceBlendState* state, UInt32 writeMask)
{
    GfxBlendState description = state->sourceState;
    description.renderTargetWriteMask = writeMask;
    return CreateBlendState(description);
}

const DeviceDepthState* GfxDeviceGLES::DepthVariant(const DeviceDepthState* state, bool write)
{
    GfxDepthState description = state->sourceState;
    description.depthWrite = write ? 1 : 0;
    return CreateDepthState(description);
}

const DeviceStencilState* GfxDeviceGLES::StencilVariant(const DeviceStencilState* state, UInt8 writeMask)
{
    GfxStencilState description = state->sourceState;
    description.writeMask = writeMask;
    return CreateStencilState(description);
}

// --- Setting state objects -------------------------------------------------------------------------

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* requested)
{
    using namespace GfxDeviceGLESStatesDetail;
    if (requested == nullptr)
        return;
    const RenderTargetSetup& target = CurrentTargetSetup();
    const RenderSurfaceBase* firstColor = target.colorCount > 0 ? target.color[0] : nullptr;
    // The placeholder variant keeps the factors and changes just the mask. A description that
    // itself asks for mask 0 is swapped for one shared object, so going from one such state to
    // another sends nothing.
    if (IsPlaceholder(firstColor))
        requested = BlendVariant(requested, 0);
    else if (requested->sourceState.renderTargetWriteMask == 0)
        requested = m_NoColorWriteBlend;
    if (requested == m_CurrentBlend)
        return;

    const DeviceBlendStateGLES& next = *static_cast<const DeviceBlendStateGLES*>(requested);
    const DeviceBlendStateGLES& previous = *static_cast<const DeviceBlendStateGLES*>(m_CurrentBlend);
    m_CurrentBlend = requested;
    GLEntryPointsGLES& api = m_GL.gl;

    // Bit 8 is red, 4 green, 2 blue and 1 alpha, matching the order of glColorMask's arguments:
    // mask 9 writes red and alpha.
    const UInt32 mask = next.sourceState.renderTargetWriteMask;
    if (mask != previous.sourceState.renderTargetWriteMask)
        api.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);

    const bool wasOn = BlendingOn(previous);
    if (BlendingOn(next))
    {
        // Factors are not sent while blending is off, so GL may still hold those of a much earlier
        // object. Switching on therefore sends them without comparing against the previous object.
        if (!wasOn)
        {
            m_GL.Enable(kGLCapBlend);
            api.glBlendFuncSeparate(next.srcColor, next.dstColor, next.srcAlpha, next.dstAlpha);
        }
        else if (next.srcColor != previous.srcColor || next.dstColor != previous.dstColor ||
                 next.srcAlpha != previous.srcAlpha || next.dstAlpha != previous.dstAlpha)
        {
            api.glBlendFuncSeparate(next.srcColor, next.dstColor, next.srcAlpha, next.dstAlpha);
        }
        if (!wasOn || next.colorEquation != previous.colorEquation || next.alphaEquation != previous.alphaEquation)
        {
            const GraphicsCaps& caps = GetGraphicsCaps();
            // Flag 2 marks an equation that needs advanced blending, sent as one equation for
            // colour and alpha together; flag 1 marks one that needs min/max support. Without the
            // capability nothing is sent and GL keeps the equation it had.
            if ((next.equationFlags & 2) != 0)
            {
                if (caps.hasAdvancedBlend)
                    api.glBlendEquation(next.colorEquation);
            }
            else if ((next.equationFlags & 1) == 0 || caps.hasBlendMinMax)
            {
                api.glBlendEquationSeparate(next.colorEquation, next.alphaEquation);
            }
        }
    }
    else if (wasOn)
    {
        m_GL.Disable(kGLCapBlend);
    }

    if (next.sourceState.alphaToMask != 0)
        m_GL.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_GL.Disable(kGLCapSampleAlphaToCoverage);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* requested)
{
    using namespace GfxDeviceGLESStatesDetail;
    if (requested == nullptr)
        return;
    if (IsPlaceholder(CurrentTargetSetup().depth))
        requested = m_DefaultDepth;
    if (requested == m_CurrentDepth)
        return;
    const DeviceDepthStateGLES& next = *static_cast<const DeviceDepthStateGLES*>(requested);
    const DeviceDepthStateGLES& previous = *static_cast<const DeviceDepthStateGLES*>(m_CurrentDepth);
    m_CurrentDepth = requested;

    const UInt8 function = next.sourceState.depthFunc;
    const UInt8 previousFunction = previous.sourceState.depthFunc;
    if (function != previousFunction)
    {
        // Function 0 has no glDepthFunc value to send, since it switches the whole test off. Going
        // from 0 to 4 enables the test and sends the function; going from 4 to 2 sends the
        // function alone.
        if (function == 0)
        {
            m_GL.Disable(kGLCapDepthTest);
        }
        else
        {
            if (previousFunction == 0)
                m_GL.Enable(kGLCapDepthTest);
            m_GL.gl.glDepthFunc(next.depthFunction);
        }
    }
    if (next.sourceState.depthWrite != previous.sourceState.depthWrite)
        m_GL.gl.glDepthMask(next.sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value is not part of the object, so the same object with another reference
    // still has to be sent.
    if (state == nullptr || (state == m_CurrentStencil && stencilRef == m_CurrentStencilRef))
        return;
    m_CurrentStencil = state;
    m_CurrentStencilRef = stencilRef;
    m_GL.SetStencilState(static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* requested)
{
    if (requested == nullptr)
        return;
    // Bias comes first, then the forced cull mode. Each step fetches a cached object derived from
    // the last one, so the pointer compared below already accounts for both modifiers.
    if (m_GlobalDepthBias != 0.0F || m_GlobalSlopeDepthBias != 0.0F)
    {
        GfxRasterState description = requested->sourceState;
        // The sum is cut towards zero: a global bias of 1.5 on an object with 2 gives 3.5, stored
        // as 3.
        description.depthBias = int(m_GlobalDepthBias + float(description.depthBias));
        description.slopeScaledDepthBias = m_GlobalSlopeDepthBias + description.slopeScaledDepthBias;
        requested = CreateRasterState(description);
    }
    if (m_ForceCullMode != -1)
    {
        GfxRasterState description = requested->sourceState;
        description.cullMode = m_ForceCullMode;
        requested = CreateRasterState(description);
    }
    if (requested == m_CurrentRaster)
        return;
    const GfxRasterState& next = requested->sourceState;
    const GfxRasterState& previous = m_CurrentRaster->sourceState;
    m_CurrentRaster = requested;

    if (next.cullMode != previous.cullMode)
        m_GL.SetCullMode(next.cullMode);
    if (next.depthBias != previous.depthBias || next.slopeScaledDepthBias != previous.slopeScaledDepthBias)
    {
        m_GL.gl.glPolygonOffset(next.slopeScaledDepthBias, float(next.depthBias));
        if (next.depthBias != 0 || next.slopeScaledDepthBias != 0.0F)
            m_GL.Enable(kGLCapPolygonOffsetFill);
        else
            m_GL.Disable(kGLCapPolygonOffsetFill);
    }
}

// Passing -1 ends the forcing, but the current object already carries the forced cull mode, so
// that mode stays in effect until another raster object is set.
void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (cullMode == m_ForceCullMode)
        return;
    m_ForceCullMode = cullMode;
    // Derived again from the object applied now, with the global bias added once more.
    SetRasterState(m_CurrentRaster);
}

// Each of the two culling flags flips the winding, so together they cancel out: both off or both
// on gives GL_CW, exactly one gives GL_CCW. SetNegativeScaleCulling makes the same comparison, so
// the order of the two calls does not matter.
void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    m_InvertCulling = invert;
    m_GL.gl.glFrontFace(m_InvertCulling == m_NegativeScaleCulling ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetNegativeScaleCulling(bool negativeScale)
{
    if (negativeScale == m_NegativeScaleCulling)
        return;
    m_NegativeScaleCulling = negativeScale;
    m_GL.gl.glFrontFace(m_InvertCulling == m_NegativeScaleCulling ? GL_CW : GL_CCW);
}

// --- Viewport, scissor, clear, barriers ----------------------------------------------------------

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    GetFramebufferCache().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The flag mirrors GL's capability, so a run of scissor rectangles enables the test once.
    if (!m_ScissorEnabled)
    {
        m_GL.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    GetFramebufferCache().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    m_GL.Disable(kGLCapScissorTest);
    m_ScissorEnabled = false;
}

void GfxDeviceGLES::Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil)
{
    GetFramebufferCache().Clear(clearFlags, color, depth, stencil);
}

// glClear obeys the write masks, so each buffer to be cleared first gets a variant of the current
// object with its mask fully open. Going through the setters keeps the tracked objects in step
// with GL, and the variants stay current after the clear.
void GfxDeviceGLES::ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBA& colorValue,
                                           float depthValue, int stencilValue)
{
    GLbitfield bits = 0;
    if (color)
    {
        SetBlendState(BlendVariant(m_CurrentBlend, 15));
        bits |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasCoverageSample)
            bits |= GL_COVERAGE_BUFFER_BIT_NV;
    }
    if (depth)
    {
        SetDepthState(DepthVariant(m_CurrentDepth, true));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        SetStencilState(StencilVariant(m_CurrentStencil, 255), m_CurrentStencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_GL.Clear(bits, colorValue, depthValue, stencilValue);
}

void GfxDeviceGLES::BlendBarrier()
{
    // Without the coherent form of advanced blending, overlapping draws read defined destination
    // values only when a barrier separates them. With it, or without advanced blending at all, no
    // call is needed.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent)
        m_GL.gl.glBlendBarrier();
}
