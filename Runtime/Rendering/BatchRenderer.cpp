#include "Runtime/Rendering/BatchRenderer.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cmath>

namespace BatchRendererDetail
{
const int kReservedInstances = 128;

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

bool IsDynamicBatchingEnabledInBuild()
{
    BuildSettings* settings = GetBuildSettingsIfExists();
    return settings == nullptr || settings->GetEnableDynamicBatching();
}

BatchRenderer::BatchRenderer() : m_Device(GetGfxDevice()), m_Pending(kMemRenderer)
{
    m_Pending.reserve(BatchRendererDetail::kReservedInstances);
}

void BatchRenderer::Add(BaseRenderer& renderer, const RendererTransformInfo& transform, int subsetIndex,
                        const VertexInputBindings* channels)
{
    const bool canBatch = renderer.CanBeBatched() && channels != nullptr;
    const int type = int(renderer.GetRendererType());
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
    if (m_Pending.size() == 1)
    {
        const BatchInstance& instance = m_Pending[0];
        if (m_Device != nullptr)
            m_Device->SetWorldMatrixAndType(instance.worldMatrix.GetPtr(), instance.transformType);
        instance.renderer->RenderSubset(instance.subsetIndex, m_CurrentChannels);
    }
    else
    {
        const bool allowed = m_DynamicBatchingAllowed && IsDynamicBatchingEnabledInBuild();
        m_Pending[0].renderer->RenderBatch(m_Pending.data(), int(m_Pending.size()), m_CurrentChannels, allowed);
    }
    m_Pending.clear();
}

void SetLODFadeForDraw(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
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
    if (index >= 0)
        device.GetBuiltinParamValues().GetVector(index).w = negative ? -1.0F : 1.0F;
}
