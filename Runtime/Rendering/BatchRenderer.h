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

// The lightmap scale and offset of each drawn renderer (orvex_LightmapST and
// orvex_DynamicLightmapST), written into the device's built-in vectors and a sheet (when given)
// only when they change, the batcher flushed first so that its pending draws keep the values
// they were queued with. Renderers without lightmaps, and renderers of batch groups, use the
// defaults (1, 1, 0, 0).
//
//   LightmapSTState lightmaps(batcher, nullptr);
//   lightmaps.SetForRenderer(renderer, object.batchGroup);   // before adding the renderer's draw
class LightmapSTState
{
public:
    LightmapSTState(BatchRenderer& batcher, ShaderPropertySheet* sheet);
    // The defaults, unless they are current already (then nothing happens).
    void Reset();
    void SetForRenderer(const BaseRenderer& renderer, int batchGroup);
    bool AreDefaultsCurrent() const { return m_DefaultsCurrent; }

private:
    void Write(const Vector4f& staticST, const Vector4f& dynamicST);

    BatchRenderer& m_Batcher;
    ShaderPropertySheet* m_Sheet;
    bool m_DefaultsCurrent;
    Vector4f m_Static;
    Vector4f m_Dynamic;
};

// The device's LOD fade and the fade keywords: crossfade for a positive value, percentage for a
// negative one, neither for 0.
void SetLODFadeForDraw(GfxDevice& device, ShaderKeywordSet& keywords, float fade);
// -1 (set) or +1 into the w of the world transform parameters.
void SetNegativeScaleSign(GfxDevice& device, bool negative);

// Whether the build settings let runs be batched dynamically (true without build settings).
bool IsDynamicBatchingEnabledInBuild();
