#pragma once
// Collects the sub-meshes a render loop draws with one activated pass and hands runs of them to
// their renderer's batch draw: consecutive batchable draws of one renderer type and one pass stay
// pending until something else comes (another pass, another renderer type, a draw that cannot
// batch) or the loop flushes.
//
//   BatchRenderer batcher;
//   const VertexInputBindings* channels = material->PreparePass(pass, context, shader);
//   batcher.Add(*renderer, transformInfo, subset, channels);
//   ...
//   batcher.Flush();

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/RenderNodeQueue.h"

class GfxDevice;
class ShaderKeywordSet;
struct VertexInputBindings;

class BatchRenderer
{
public:
    BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Queues the draw, or draws at once (after flushing) when it cannot batch.
    void Add(BaseRenderer& renderer, const RendererTransformInfo& transform, int subsetIndex,
             const VertexInputBindings* channels);
    // Draws one sub-mesh at once, unbatched (what is pending stays pending).
    void DrawNow(BaseRenderer& renderer, const RendererTransformInfo& transform, int subsetIndex,
                 const VertexInputBindings* channels);
    void Flush();

    int GetPendingCount() const { return int(m_Pending.size()); }
    // Off makes every run's dynamic-batching permission 0, whatever the build settings say.
    void SetDynamicBatchingAllowed(bool allowed) { m_DynamicBatchingAllowed = allowed; }

private:
    GfxDevice* m_Device;
    dynamic_array<BatchInstance> m_Pending;
    const VertexInputBindings* m_CurrentChannels = nullptr;
    int m_CurrentRendererType = 0;
    bool m_DynamicBatchingAllowed = true;
};

// The device's LOD fade and the fade keywords: crossfade for a positive value, percentage for a
// negative one, neither for 0.
void SetLODFadeForDraw(GfxDevice& device, ShaderKeywordSet& keywords, float fade);
// -1 (set) or +1 into the w of the world transform parameters.
void SetNegativeScaleSign(GfxDevice& device, bool negative);

// Whether the build settings let runs be batched dynamically (true without build settings).
bool IsDynamicBatchingEnabledInBuild();
