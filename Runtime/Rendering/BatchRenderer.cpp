/*
 * Gathers draws into runs and passes each run to its first renderer, while the helpers set the
 * per-draw lightmap, LOD fade and scale sign values. Pending draws read device state only when
 * flushed, so whatever changes that state between draws has to flush first, as LightmapSTState
 * does. A run is told apart by its channels pointer and renderer type alone.
 */
#include "Runtime/Rendering/BatchRenderer.h"

#include "Runtime/Core/Kernel/Time/FramePhases.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>

namespace BatchRendererDetail
{
const int kReservedInstances = 128;

// Looked up once, at the first call, and kept for the life of the process. It starts at -1 so that
// callers can test for a missing parameter.
int WorldTransformParamsIndex()
{
    static const int s_Index = [] {
        int index = -1;
        BuiltinShaderParams::FindVector("orvex_WorldTransformParams", &index);
        return index;
    }();
    return s_Index;
}
} // namespace BatchRendererDetail

namespace BatchRendererDetail
{
int LightmapSTIndex(const char* name)
{
    int index = -1;
    BuiltinShaderParams::FindVector(name, &index);
    return index;
}
} // namespace BatchRendererDetail

LightmapSTState::LightmapSTState(BatchRenderer& batcher, ShaderPropertySheet* sheet)
    : m_Batcher(batcher), m_Sheet(sheet), m_DefaultsCurrent(false), m_Static(1, 1, 0, 0), m_Dynamic(1, 1, 0, 0)
{
    // Written without a flush, so this object should exist before draws are queued in the batcher.
    // The flag is set only afterwards because the device may still hold values from elsewhere.
    Write(Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0));
    m_DefaultsCurrent = true;
}

void LightmapSTState::Write(const Vector4f& staticST, const Vector4f& dynamicST)
{
    using namespace BatchRendererDetail;
    static const int s_Static = LightmapSTIndex("orvex_LightmapST");
    static const int s_Dynamic = LightmapSTIndex("orvex_DynamicLightmapST");
    m_Static = staticST;
    m_Dynamic = dynamicST;
    if (GfxDevice* device = GetGfxDevice())
    {
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        if (s_Static >= 0)
            values.GetVector(s_Static) = staticST;
        if (s_Dynamic >= 0)
            values.GetVector(s_Dynamic) = dynamicST;
    }
    if (m_Sheet != nullptr)
    {
        m_Sheet->SetVector(FastPropertyName::AssignID("orvex_LightmapST"), staticST);
        m_Sheet->SetVector(FastPropertyName::AssignID("orvex_DynamicLightmapST"), dynamicST);
    }
}

void LightmapSTState::Reset()
{
    if (m_DefaultsCurrent)
        return;
    // The pending draws have not reached the device yet; writing first would draw them with the
    // new values.
    if (m_Batcher.GetPendingCount() > 0)
        m_Batcher.Flush();
    Write(Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0));
    m_DefaultsCurrent = true;
}

void LightmapSTState::SetForRenderer(const BaseRenderer& renderer, int batchGroup)
{
    // One index below 0xFFFE is enough to use the renderer's own vectors, and then both are
    // written: static 0xFFFF with dynamic 0 still writes the static one.
    if (batchGroup != 0 || (renderer.GetLightmapIndex() >= 0xFFFE && renderer.GetLightmapIndexDynamic() >= 0xFFFE))
    {
        Reset();
        return;
    }
    const Vector4f& staticST = renderer.GetLightmapTilingOffset();
    const Vector4f& dynamicST = renderer.GetLightmapTilingOffsetDynamic();
    // Equal values keep neighbouring renderers in one run. After the defaults, a lightmapped
    // renderer is written once even if its own vectors are (1, 1, 0, 0) too.
    if (!m_DefaultsCurrent && staticST == m_Static && dynamicST == m_Dynamic)
        return;
    if (m_Batcher.GetPendingCount() > 0)
        m_Batcher.Flush();
    Write(staticST, dynamicST);
    m_DefaultsCurrent = false;
}

bool IsDynamicBatchingEnabledInBuild()
{
    BuildSettings* settings = GetBuildSettingsIfExists();
    return settings == nullptr || settings->GetEnableDynamicBatching();
}

BatchRenderer::BatchRenderer() : m_Device(GetGfxDevice()), m_Pending(kMemRenderer)
{
    // Room for a usual run without reallocating, not a limit: longer runs grow the array.
    m_Pending.reserve(BatchRendererDetail::kReservedInstances);
}

void BatchRenderer::Add(BaseRenderer& renderer, const RendererTransformInfo& transform, int subsetIndex,
                        const VertexInputBindings* channels)
{
    const bool canBatch = renderer.CanBeBatched() && channels != nullptr;
    const int type = int(renderer.GetRendererType());
    // Flush comes before the new channels are stored, because it draws the old run with
    // m_CurrentChannels. A draw that cannot batch also flushes, which keeps the drawing order. For
    // example, mesh, mesh, sprite on one pass draws the two meshes together when the sprite
    // arrives, and the sprite stays pending.
    if (channels != m_CurrentChannels || type != m_CurrentRendererType || !canBatch)
    {
        Flush();
        m_CurrentChannels = channels;
        m_CurrentRendererType = type;
    }
    if (!canBatch)
    {
        DrawNow(renderer, transform, subsetIndex, channels);
        return;
    }
    BatchInstance& instance = m_Pending.emplace_back();
    instance.worldMatrix = transform.worldMatrix;
    // The matrix is copied but the renderer is kept by pointer, so it must live until the flush.
    instance.renderer = &renderer;
    instance.nodeIndex = -1;
    instance.subsetIndex = subsetIndex;
    instance.transformType = transform.transformType;
}

void BatchRenderer::DrawNow(BaseRenderer& renderer, const RendererTransformInfo& transform, int subsetIndex,
                            const VertexInputBindings* channels)
{
    if (m_Device != nullptr)
        m_Device->SetWorldMatrixAndType(transform.worldMatrix.GetPtr(), transform.transformType);
    renderer.RenderSubset(subsetIndex, channels);
}

void BatchRenderer::Flush()
{
    if (m_Pending.empty())
        return;
    // A run of one takes the plain path and sets its own matrix; for longer runs the matrices
    // travel in the instances.
    if (m_Pending.size() == 1)
    {
        const BatchInstance& instance = m_Pending[0];
        if (m_Device != nullptr)
            m_Device->SetWorldMatrixAndType(instance.worldMatrix.GetPtr(), instance.transformType);
        instance.renderer->RenderSubset(instance.subsetIndex, m_CurrentChannels);
    }
    else
    {
        ScopedFramePhase phase(kFramePhaseBatching);
        const bool allowed = m_DynamicBatchingAllowed && IsDynamicBatchingEnabledInBuild();
        // The first renderer can draw for all of them because Add lets only one renderer type into
        // a run.
        m_Pending[0].renderer->RenderBatch(m_Pending.data(), int(m_Pending.size()), m_CurrentChannels, allowed);
    }
    m_Pending.clear();
}

void SetLODFadeForDraw(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    // The device gets the size and the keyword carries the sign: 0.25 and -0.25 both send 0.25,
    // the first with crossfade, the second with percentage. Disabling both first leaves no keyword
    // from the previous draw.
    device.SetLODFade(std::fabs(fade));
    keywords.Disable(kKeywordLODFadePercentage);
    keywords.Disable(kKeywordLODFadeCrossfade);
    if (fade > 0.0F)
        keywords.Enable(kKeywordLODFadeCrossfade);
    else if (fade < 0.0F)
        keywords.Enable(kKeywordLODFadePercentage);
}

void SetNegativeScaleSign(GfxDevice& device, bool negative)
{
    const int index = BatchRendererDetail::WorldTransformParamsIndex();
    // Only w changes; the other components keep what was written before.
    if (index >= 0)
        device.GetBuiltinParamValues().GetVector(index).w = negative ? -1.0F : 1.0F;
}
