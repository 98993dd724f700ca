// The forward rendering path: the opaque and the transparent list each drawn by the forward object
// loop, which the vertex-lit path shares. The loop runs in steps: every drawn pass of every object
// becomes a pass item (with the object's lights), the items are sorted on the job system while the
// list begins, then drawn in order, batching what shares state, and the list ends.
#include "Runtime/Rendering/RenderPaths.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/ForwardObjectLighting.h"
#include "Runtime/Rendering/ParallelSort.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/TextureBatching.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cmath>

namespace RenderPathForwardDetail
{
// What decides whether consecutive items share pass state.
struct BatchingKey
{
    const Orvex::Material* material = nullptr;
    const Shader* shader = nullptr;
    UInt32 customHash = 0;
    UInt16 subShader = 0xFFFF;
    UInt16 lightmapIndex = 0xFFFF;
    UInt16 lightmapIndexDynamic = 0xFFFF;
    float lodFade = -1.0F;
    const void* pass = nullptr;
    // The light block of a lit pass (none for passes without lights); equal blocks share state.
    const IForwardObjectLighting* lighting = nullptr;
    ForwardLightBlockHandle lightBlock = 0;

    static int FadeSign(float fade) { return fade < 0.0F ? -1 : (fade > 0.0F ? 1 : 0); }

    bool operator==(const BatchingKey& other) const
    {
        if (material != other.material || shader != other.shader || customHash != other.customHash ||
            subShader != other.subShader || lightmapIndex != other.lightmapIndex ||
            lightmapIndexDynamic != other.lightmapIndexDynamic || pass != other.pass || lighting != other.lighting)
            return false;
        if (FadeSign(lodFade) != FadeSign(other.lodFade))
            return false;
        if (lighting != nullptr && !lighting->SameLights(lightBlock, other.lightBlock))
            return false;
        if (lodFade < 0.0F)
            return std::fabs(lodFade - other.lodFade) <= 1e-6F;
        return std::floor(16.0F * lodFade) == std::floor(16.0F * other.lodFade);
    }
};

bool IsLitLightMode(int mode)
{
    return mode == kLightModeForwardBase || mode == kLightModeVertex || mode == kLightModeVertexLM ||
           mode == kLightModeVertexLMRGBM;
}

Fragmatic::Pass& PassOf(const ForwardPassItem& item)
{
    return *const_cast<Fragmatic::Pass*>(static_cast<const Fragmatic::Pass*>(item.pass));
}

int LightModeOf(const ForwardPassItem& item)
{
    return int((item.packed >> ForwardPassItem::kLightModeShift) & 0xFF);
}

// --- Step 1: pass items ------------------------------------------------------------------------

// The sub-shader the object draws with, stored into the object when the loop chose it; false when
// its shader has none for the path. vertexLit tells whether it is a vertex-lit one.
bool ResolveSubShader(RenderObject& object, const Fragmatic::RuntimeShader& shader, bool vertexLitOnly, int& subShader,
                      bool& vertexLit)
{
    const bool lightmapped = object.lightmapIndex < 0xFFFE;
    vertexLit = false;
    subShader = object.subShaderIndex & kSubShaderIndexMask;
    if (subShader != kSubShaderIndexMask)
    {
        vertexLit = vertexLitOnly || shader.GetPathSubShader(kRenderPathForward) != subShader;
        return true;
    }
    subShader = vertexLitOnly ? -1 : shader.GetPathSubShader(kRenderPathForward);
    if (subShader < 0)
    {
        subShader = shader.GetPathSubShader(lightmapped ? kRenderPathVertexLitLightmaps : kRenderPathVertexLit);
        vertexLit = true;
    }
    if (subShader < 0)
        return false;
    object.subShaderIndex = UInt16((object.subShaderIndex & kSubShaderNegativeScale) | UInt16(subShader));
    return true;
}

// What the lighting needs to know of an object to split its lights.
UInt8 ObjectLightFlags(const Fragmatic::SubShader& sub, bool lightmapped, bool vertexLit)
{
    UInt8 flags = 0;
    if (lightmapped)
        flags |= kForwardObjectLightmapped;
    if (vertexLit)
        return flags | kForwardObjectVertexLit;
    for (int pass = 0; pass < sub.GetPassCount(); ++pass)
    {
        if (sub.GetPass(pass)->GetLightMode() == kLightModeForwardAdd)
            return flags;
    }
    return flags | kForwardObjectNoAdditivePass;
}

static_assert(ForwardPassItem::kPassIndexMask + 1 == Fragmatic::SubShader::kMaxPassCount,
              "every pass index of a sub-shader fits the forward loop's pass field");

// The object's passes the path draws, in their order; an object with more than one marks them all.
void AppendUsedPasses(const Fragmatic::SubShader& sub, int object, bool softVegetation, bool lightmapped,
                      bool vertexLit, bool hasPixelLights, dynamic_array<ForwardPassItem>& items)
{
    const size_t first = items.size();
    for (int pass = 0; pass < sub.GetPassCount(); ++pass)
    {
        const Fragmatic::Pass& candidate = *sub.GetPass(pass);
        const int mode = candidate.GetLightMode();
        if (!IsForwardPassUsed(softVegetation, candidate.RequiresSoftVegetation(), mode, lightmapped, false, vertexLit,
                               hasPixelLights))
            continue;
        ForwardPassItem item;
        item.pass = &candidate;
        item.object = object;
        item.packed = UInt32(pass & 0xFF) | (UInt32(mode & 0xFF) << ForwardPassItem::kLightModeShift) |
                      (items.size() == first ? UInt32(ForwardPassItem::kFirstPass) : 0U);
        items.push_back(item);
    }
    if (items.size() - first >= 2)
    {
        for (size_t i = first; i < items.size(); ++i)
            items[i].packed |= ForwardPassItem::kSeveralPasses;
    }
}

// Every drawn pass of every object. Lights reach objects through the lighting's per-object
// assignment (one block per object); without one no object has pixel lights.
void CollectPassItems(RenderLoop& loop, dynamic_array<RenderObject>& objects, bool vertexLitOnly,
                      IForwardObjectLighting* lighting, dynamic_array<ForwardLightBlockHandle>& blocks,
                      dynamic_array<ForwardPassItem>& items)
{
    CullResults& results = *loop.GetCullResults();
    QualitySettings* quality = PeekQualitySettings();
    const bool softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;
    if (lighting != nullptr)
        lighting->BeginObjects(results, loop.GetRenderingPath());
    const VisibleNode* firstNode = results.visibleNodes.data();
    blocks.resize(objects.size(), 0);
    items.reserve(objects.size());
    for (size_t index = 0; index < objects.size(); ++index)
    {
        RenderObject& object = objects[index];
        if (object.shader == nullptr || object.shader->GetRuntimeShader() == nullptr)
            continue;
        const Fragmatic::RuntimeShader& shader = *object.shader->GetRuntimeShader();
        int subShader = 0;
        bool vertexLit = false;
        if (!ResolveSubShader(object, shader, vertexLitOnly, subShader, vertexLit))
            continue;
        const bool lightmapped = object.lightmapIndex < 0xFFFE;
        const Fragmatic::SubShader& sub = shader.GetSubShader(subShader);
        bool hasPixelLights = false;
        if (lighting != nullptr)
        {
            blocks[index] = lighting->AssignObjectLights(results, int(object.visibleNode - firstNode),
                                                         ObjectLightFlags(sub, lightmapped, vertexLit));
            hasPixelLights = lighting->GetPixelLightCount(blocks[index]) > 0;
        }
        AppendUsedPasses(sub, int(index), softVegetation, lightmapped, vertexLit, hasPixelLights, items);
    }
}

// --- Steps 2 and 4: the list begins and ends ---------------------------------------------------

void BeginList(RenderLoop& loop, const ForwardListOptions& options)
{
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    if (options.clearTarget)
        ClearCameraTarget(camera, false);
    else
        device.ResetCurrentTargetContentFlags();
    if (RenderSettings* settings = PeekRenderSettings())
        settings->ApplyAmbientColors();
    RunCameraEvent(camera, options.opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
}

void EndList(RenderLoop& loop, const ForwardListOptions& options)
{
    GetGfxDevice()->SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    RunCameraEvent(loop.GetCamera(), options.opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
}

// --- Step 3: drawing the sorted items ------------------------------------------------------------

// Draws the items in order. Consecutive items with the same batching key share pass state and
// batch; draws whose materials differ only in their main texture and colour gather in a texture
// batch while they come one after another (TextureBatching.h), and every other draw first draws
// what gathered. The render manager's renderables run between the queues.
class ListDrawer
{
public:
    ListDrawer(RenderLoop& loop, const dynamic_array<RenderObject>& objects,
               const dynamic_array<ForwardLightBlockHandle>& blocks, IForwardObjectLighting* lighting,
               const ForwardListOptions& options, ShaderPassContext& context)
        : m_Loop(loop), m_Objects(objects), m_Blocks(blocks), m_Lighting(lighting), m_Options(options),
          m_Context(context), m_Device(*GetGfxDevice()), m_Results(*loop.GetCullResults()),
          m_Manager(GetRenderManagerPtr()), m_LightmapST(m_Batcher, nullptr), m_CurrentQueue(loop.GetFirstQueue())
    {
        if (m_Manager != nullptr)
        {
            m_Renderable = m_Manager->GetRenderables().begin();
            m_RenderablesEnd = m_Manager->GetRenderables().end();
        }
        m_ZeroSH.SetZero();
    }

    void Draw(const dynamic_array<ForwardPassItem>& items)
    {
        for (const ForwardPassItem& item : items)
            DrawItem(item);
        FlushAll();
        // The renderables of the list's queues that no item reached.
        if (m_Manager != nullptr)
        {
            while (m_Renderable != m_RenderablesEnd && m_Renderable->first < m_Loop.GetFirstQueue())
                ++m_Renderable;
            for (; m_Renderable != m_RenderablesEnd && m_Renderable->first < m_Loop.GetLastQueue(); ++m_Renderable)
                m_Renderable->second->Render(m_Results, m_Context);
        }
    }

private:
    // The next draw shares no state with what was drawn before.
    void ForgetState()
    {
        m_Previous = BatchingKey();
        m_Channels = nullptr;
    }

    void FlushTextureBatch()
    {
        if (m_TextureBatch.IsEmpty())
            return;
        m_TextureBatch.Flush(m_Context);
        ForgetState();
    }

    void FlushAll()
    {
        FlushTextureBatch();
        m_Batcher.Flush();
    }

    // Passes without lights see no light probe (only base passes get the object's).
    void ClearLightProbeOnce()
    {
        if (m_Lighting != nullptr && !m_ZeroSHSet)
        {
            SetObjectSHParams(m_Context.properties, m_ZeroSH);
            m_ZeroSHSet = true;
        }
    }

    // The renderables of the queues up to the object's run before its first draw.
    void EnterQueue(int queue)
    {
        if (queue <= m_CurrentQueue)
            return;
        FlushAll();
        if (m_Manager != nullptr)
        {
            for (; m_Renderable != m_RenderablesEnd && m_Renderable->first <= queue; ++m_Renderable)
                m_Renderable->second->Render(m_Results, m_Context);
        }
        m_CurrentQueue = queue;
    }

    BatchingKey KeyFor(const RenderObject& object, const ForwardPassItem& item, int mode) const
    {
        const VisibleNode& node = *object.visibleNode;
        const BaseRenderer& renderer = *node.renderer;
        BatchingKey key;
        key.material = object.material;
        key.shader = object.shader;
        key.customHash = renderer.GetCustomProperties() != nullptr ? renderer.GetCustomProperties()->GetHash() : 0U;
        key.subShader = object.subShaderIndex;
        key.lightmapIndex = object.lightmapIndex;
        key.lightmapIndexDynamic = object.lightmapIndexDynamic;
        key.lodFade = node.lodFade;
        key.pass = item.pass;
        if (m_Lighting != nullptr && IsLitLightMode(mode))
        {
            key.lighting = m_Lighting;
            key.lightBlock = m_Blocks[size_t(item.object)];
        }
        return key;
    }

    static bool IsTextureBatchable(const RenderObject& object, int mode, const BatchingKey& key, bool mayBatch)
    {
        const VisibleNode& node = *object.visibleNode;
        return mode != kLightModeForwardAdd && key.lighting == nullptr && mayBatch && object.batchGroup == 0 &&
               node.lodFade == 0.0F && (object.subShaderIndex & kSubShaderNegativeScale) == 0 &&
               !object.shader->IsBatchingDisabled(node.lodFade) &&
               SubShaderWantsTextureBatching(
                   object.shader->GetRuntimeShader()->GetSubShader(object.subShaderIndex & kSubShaderIndexMask));
    }

    // True when the draw joined a texture batch (an open one, or one it begins).
    bool AddToTextureBatch(const RenderObject& object, const ForwardPassItem& item)
    {
        const VisibleNode& node = *object.visibleNode;
        TextureBatchDraw draw;
        draw.material = object.material;
        draw.shader = object.shader;
        draw.pass = &PassOf(item);
        draw.subShader = object.subShaderIndex & kSubShaderIndexMask;
        draw.renderer = node.renderer;
        draw.transform = node.transformInfo;
        draw.subsetIndex = object.subsetIndex;
        if (!m_TextureBatch.IsEmpty() && m_TextureBatch.TryAdd(draw))
            return true;
        FlushAll();
        m_LightmapST.SetForRenderer(*node.renderer, object.batchGroup);
        ClearLightProbeOnce();
        return m_TextureBatch.TryAdd(draw);
    }

    // One draw per pixel light, each with that light's state; nothing batches across them.
    void DrawAdditionalPasses(const RenderObject& object, const ForwardPassItem& item)
    {
        const VisibleNode& node = *object.visibleNode;
        const ForwardLightBlockHandle block = m_Blocks[size_t(item.object)];
        ForgetState();
        const int pixelLights = m_Lighting != nullptr ? m_Lighting->GetPixelLightCount(block) : 0;
        for (int light = 0; light < pixelLights; ++light)
        {
            // A spot or point light draws inside its screen rectangle only.
            const bool scissored = m_Device.IsScissorEnabled();
            RectInt scissor;
            m_Device.GetScissorRect(scissor);
            m_Lighting->SetupAddPass(block, light, m_Loop.GetCamera().GetScreenViewportRect(), m_Context);
            m_ZeroSHSet = true;
            const VertexInputBindings* channels = object.material->PreparePass(PassOf(item), m_Context, object.shader);
            if (channels != nullptr)
                m_Batcher.DrawNow(*node.renderer, *node.transformInfo, object.subsetIndex, channels);
            if (scissored)
                m_Device.SetScissorRect(scissor);
            else
                m_Device.DisableScissor();
        }
    }

    // The pass state of a new key: the lights of a lit pass, else no light probe, then the pass.
    void PreparePassState(const RenderObject& object, const ForwardPassItem& item, int mode, const BatchingKey& key)
    {
        if (key.lighting != nullptr)
        {
            if (mode == kLightModeForwardBase)
                m_Lighting->SetupBasePass(key.lightBlock, m_Context);
            else
                m_Lighting->SetupVertexPass(key.lightBlock, m_Context);
            m_ZeroSHSet = mode != kLightModeForwardBase;
        }
        else
            ClearLightProbeOnce();
        m_Channels = object.material->PreparePass(PassOf(item), m_Context, object.shader);
    }

    void DrawItem(const ForwardPassItem& item)
    {
        const RenderObject& object = m_Objects[item.object];
        EnterQueue(object.renderQueue);
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int mode = LightModeOf(item);
        const BatchingKey key = KeyFor(object, item, mode);
        const bool mayBatch = !(object.batchGroup == 0 &&
                                (m_Options.noDynamicBatching || (item.packed & ForwardPassItem::kSeveralPasses) != 0));
        if (IsTextureBatchable(object, mode, key, mayBatch))
        {
            if (AddToTextureBatch(object, item))
                return;
        }
        else
            FlushTextureBatch();

        bool stateChanged = false;
        if (mode != kLightModeForwardAdd && key == m_Previous && m_Channels != nullptr)
        {
            if (!mayBatch || object.shader->IsBatchingDisabled(node.lodFade))
                m_Batcher.Flush();
        }
        else
        {
            m_Batcher.Flush();
            m_Previous = key;
            SetLODFadeForDraw(m_Device, m_Context.keywords, node.lodFade);
            SetNegativeScaleSign(m_Device, (object.subShaderIndex & kSubShaderNegativeScale) != 0);
            stateChanged = true;
        }
        m_LightmapST.SetForRenderer(renderer, object.batchGroup);
        if (mode == kLightModeForwardAdd)
        {
            DrawAdditionalPasses(object, item);
            return;
        }
        if (stateChanged)
            PreparePassState(object, item, mode, key);
        if (m_Channels != nullptr)
            m_Batcher.Add(renderer, *node.transformInfo, object.subsetIndex, m_Channels);
    }

    RenderLoop& m_Loop;
    const dynamic_array<RenderObject>& m_Objects;
    const dynamic_array<ForwardLightBlockHandle>& m_Blocks;
    IForwardObjectLighting* m_Lighting;
    const ForwardListOptions& m_Options;
    ShaderPassContext& m_Context;
    GfxDevice& m_Device;
    CullResults& m_Results;
    RenderManager* m_Manager;
    RenderManager::Renderables::const_iterator m_Renderable;
    RenderManager::Renderables::const_iterator m_RenderablesEnd;
    BatchRenderer m_Batcher;
    LightmapSTState m_LightmapST;
    TextureBatch m_TextureBatch;
    SphericalHarmonicsL2 m_ZeroSH;
    bool m_ZeroSHSet = false;
    BatchingKey m_Previous;
    const VertexInputBindings* m_Channels = nullptr;
    int m_CurrentQueue;
};

void RenderOpaque(RenderLoop& loop, ShaderPassContext& context)
{
    ForwardListOptions options;
    options.opaque = true;
    options.clearTarget = true;
    RenderForwardObjects(loop, loop.GetOpaqueObjects(), options, context);
}

const RenderPathSteps kForwardPath = {"Forward", &RenderOpaque, &RenderForwardTransparentObjects};
const RenderPathRegistration s_Registration(kCameraRenderPathForward, kForwardPath);
} // namespace RenderPathForwardDetail

void RenderForwardTransparentObjects(RenderLoop& loop, ShaderPassContext& context)
{
    ForwardListOptions options;
    options.opaque = false;
    RenderForwardObjects(loop, loop.GetTransparentObjects(), options, context);
}

void RenderDeferredOpaqueObjects(RenderLoop& loop, DeferredOpaqueLoop renderDeferred, bool leftoversFogOff,
                                 ShaderPassContext& context)
{
    dynamic_array<RenderObject> leftovers(kMemTempAlloc);
    if (!renderDeferred(loop, leftovers, context))
    {
        ForwardListOptions options;
        options.opaque = true;
        options.clearTarget = true;
        RenderForwardObjects(loop, loop.GetOpaqueObjects(), options, context);
        return;
    }
    loop.DrawDeferredLeftovers(leftovers, leftoversFogOff, context);
}

void RenderForwardObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, const ForwardListOptions& options,
                          ShaderPassContext& context)
{
    using namespace RenderPathForwardDetail;
    IForwardObjectLighting* lighting = GetForwardObjectLighting();
    dynamic_array<ForwardLightBlockHandle> blocks(kMemTempAlloc);
    dynamic_array<ForwardPassItem> items(kMemTempAlloc);
    CollectPassItems(loop, objects, options.vertexLitOnly, lighting, blocks, items);

    // The items sort on the job system while the target is cleared and the events before the list
    // run. (No device here asks for opaque objects to go unsorted by distance: sort mode 0 keeps
    // the coarse distance term.)
    const int opaqueSortMode = loop.GetCamera().GetOpaqueSortMode();
    const bool coarseDistance = opaqueSortMode == 1 || opaqueSortMode == 0;
    ForwardPassItemOrder order = {objects.data(), coarseDistance, options.opaque};
    ParallelSort<ForwardPassItem, ForwardPassItemOrder> sort(items.data(), int(items.size()), order);
    sort.Schedule();
    BeginList(loop, options);
    sort.Wait();

    ListDrawer(loop, objects, blocks, lighting, options, context).Draw(items);
    EndList(loop, options);
}
