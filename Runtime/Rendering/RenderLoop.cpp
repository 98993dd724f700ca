#include "Runtime/Rendering/RenderLoop.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/ForwardObjectLighting.h"
#include "Runtime/Rendering/ParallelSort.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/TextureBatching.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace RenderLoopDetail
{
IForwardObjectLighting* s_ForwardObjectLighting = nullptr;

UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The 32 bits of both lightmap indices, static in the high half.
UInt32 LightmapKey(const RenderObject& object)
{
    return (UInt32(object.lightmapIndex) << 16) | object.lightmapIndexDynamic;
}

int ShaderID(const RenderObject& object)
{
    return object.shader != nullptr ? object.shader->GetInstanceID() : 0;
}

int MaterialID(const RenderObject& object)
{
    return object.material != nullptr ? object.material->GetInstanceID() : 0;
}

// -1, 0 or 1 for a < b, equal, a > b.
template<typename T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace RenderLoopDetail

bool ForwardOpaqueLess(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b,
                       bool coarseDistance)
{
    using namespace RenderLoopDetail;
    const RenderObject& x = objects[a.object];
    const RenderObject& y = objects[b.object];
    int order = Compare(x.sortingValue, y.sortingValue);
    if (order == 0)
        order = Compare(x.renderQueue, y.renderQueue);
    if (order == 0)
        order = -Compare(a.packed & ForwardPassItem::kFirstPass, b.packed & ForwardPassItem::kFirstPass);
    if (order == 0 && coarseDistance)
        order = Compare(FloatBits(x.distance) >> 24, FloatBits(y.distance) >> 24);
    if (order == 0)
        order = Compare(LightmapKey(x), LightmapKey(y));
    if (order == 0)
        order = -Compare(x.batchGroup, y.batchGroup);
    if (order == 0)
        order = Compare(ShaderID(x), ShaderID(y));
    if (order == 0)
        order = Compare(MaterialID(x), MaterialID(y));
    if (order == 0)
        order = Compare(a.packed & ForwardPassItem::kPassIndexMask, b.packed & ForwardPassItem::kPassIndexMask);
    if (order == 0)
        order = -Compare(x.distance, y.distance);
    if (order == 0)
        order = -Compare(UInt16(x.sortPriority), UInt16(y.sortPriority));
    if (order == 0)
        order = Compare(a.object, b.object);
    return order < 0;
}

bool ForwardTransparentLess(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b,
                            bool coarseDistance)
{
    using namespace RenderLoopDetail;
    const RenderObject& x = objects[a.object];
    const RenderObject& y = objects[b.object];
    int order = Compare(x.sortingValue, y.sortingValue);
    if (order == 0)
        order = Compare(x.renderQueue, y.renderQueue);
    if (order == 0)
        order = Compare(x.distance, y.distance);
    if (order == 0)
        order = Compare(UInt16(x.sortPriority), UInt16(y.sortPriority));
    if (order == 0)
        order = Compare(x.materialSlot, y.materialSlot);
    if (order == 0)
        order = -Compare(a.packed & ForwardPassItem::kFirstPass, b.packed & ForwardPassItem::kFirstPass);
    if (order == 0 && coarseDistance)
        order = Compare(FloatBits(x.distance) >> 24, FloatBits(y.distance) >> 24);
    if (order == 0)
        order = Compare(LightmapKey(x), LightmapKey(y));
    if (order == 0)
        order = -Compare(x.batchGroup, y.batchGroup);
    if (order == 0)
        order = Compare(ShaderID(x), ShaderID(y));
    if (order == 0)
        order = Compare(MaterialID(x), MaterialID(y));
    if (order == 0)
        order = Compare(a.packed & ForwardPassItem::kPassIndexMask, b.packed & ForwardPassItem::kPassIndexMask);
    if (order == 0)
        order = Compare(a.object, b.object);
    return order < 0;
}

bool ReplacementSortLess(const ReplacementSortItem& a, const ReplacementSortItem& b)
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return UInt16(a.sortPriority) > UInt16(b.sortPriority);
}

int GetReplacementSubShaderIndex(const Shader* shader, const Shader* replacement, int tagID, int tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->ActiveSubShaderIndex() : -1;
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        const Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        tagValue = runtime != nullptr ? runtime->GetTagValue(tagID, true) : kShaderTagNone;
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTag(tagID, tagValue);
}

bool IsForwardPassUsed(bool softVegetationOn, bool passNeedsSoftVegetation, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLit, bool hasPixelLights)
{
    if (passNeedsSoftVegetation && !softVegetationOn)
        return false;
    if (!vertexLit)
    {
        if (lightMode == kLightModeAlways || lightMode == kLightModeForwardBase)
            return true;
        return lightMode == kLightModeForwardAdd && hasPixelLights;
    }
    switch (lightMode)
    {
        case kLightModeAlways: return true;
        case kLightModeVertex: return !lightmapped;
        case kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
        case kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
    }
}

IForwardObjectLighting* GetForwardObjectLighting()
{
    return RenderLoopDetail::s_ForwardObjectLighting;
}

void SetForwardObjectLighting(IForwardObjectLighting* lighting)
{
    RenderLoopDetail::s_ForwardObjectLighting = lighting;
}

void SetObjectSHParams(ShaderPropertySheet& sheet, const SphericalHarmonicsL2& probe)
{
    static const char* const kNames[7] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr",
                                          "orvex_SHBg", "orvex_SHBb", "orvex_SHC"};
    for (int c = 0; c < 3; ++c)
    {
        const float* sh = probe.m_Coefficients + c * SphericalHarmonicsL2::kCoefficientsPerChannel;
        sheet.SetVector(FastPropertyName::AssignID(kNames[c]), Vector4f(sh[3], sh[1], sh[2], sh[0] - sh[6]));
        sheet.SetVector(FastPropertyName::AssignID(kNames[3 + c]), Vector4f(sh[4], sh[5], 3.0F * sh[6], sh[7]));
    }
    sheet.SetVector(FastPropertyName::AssignID(kNames[6]),
                    Vector4f(probe.m_Coefficients[8], probe.m_Coefficients[17], probe.m_Coefficients[26], 1.0F));
}

RenderLoop::RenderLoop(Camera& camera)
    : m_Camera(&camera), m_WorldToCamera(Matrix4x4f::identity), m_Opaque(kMemRenderer), m_Transparent(kMemRenderer)
{
}

void RenderLoop::Prepare(const CullResults& results)
{
    Camera& camera = *m_Camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetPosition();
    const int sortMode = camera.GetTransparencySortMode();
    m_SortByViewDepth = sortMode == 2 || (sortMode == 0 && camera.GetOrthographic());
    m_Opaque.clear();
    m_Transparent.clear();
    Shader* replacement = results.replacementShader;
    const Fragmatic::RuntimeShader* replacementRuntime =
        replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
    m_HasReplacement = replacementRuntime != nullptr;

    for (const VisibleNode& node : results.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || renderer->GetCastShadows() == 3)
            continue;
        const Vector3f center = node.transformInfo.worldAABB.m_Center;
        const float viewZ = m_WorldToCamera.MultiplyPoint3(center).z;
        float distance = m_SortByViewDepth ? viewZ : -SqrMagnitude(center - m_CameraPosition);
        distance -= renderer->GetSortDistanceBias();
        const bool negativeScale = (node.transformInfo.transformType & kTransformOddNegativeScale) != 0;

        const int materialCount = renderer->GetMaterialCount();
        for (int slot = 0; slot < materialCount; ++slot)
        {
            Orvex::Material* material = renderer->GetMaterial(slot).Dereference();
            if (material == nullptr)
                material = Orvex::Material::GetDefault();
            if (material == nullptr)
                continue;
            RenderObject object;
            object.material = material;
            // A material without a shader draws with the error shader.
            object.shader = material->GetShader() != nullptr ? material->GetShader() : Shader::FindErrorShader();
            UInt16 subShader = kSubShaderIndexMask;
            if (m_HasReplacement)
            {
                // The replacement's sub-shader whose tag matches the material's (or its shader's)
                // value; materials without one are not drawn by this camera.
                const int tag = results.replacementTag;
                const int index = GetReplacementSubShaderIndex(object.shader, replacement, tag,
                                                               tag >= 0 ? material->FindTagValue(tag) : -1);
                if (index < 0 || index >= replacementRuntime->GetSubShaderCount())
                    continue;
                object.shader = replacement;
                subShader = UInt16(index);
                const int queue = material->GetCustomRenderQueue();
                object.renderQueue = SInt16(queue >= 0 ? queue : replacementRuntime->GetSubShaderQueue(index));
            }
            else
                object.renderQueue = SInt16(material->GetRenderQueue());
            object.subsetIndex = UInt16(renderer->GetSubsetIndex(slot));
            object.subShaderIndex = UInt16(subShader | (negativeScale ? kSubShaderNegativeScale : 0));
            object.materialSlot = UInt16(slot);
            object.lightmapIndex = renderer->GetLightmapIndex();
            object.lightmapIndexDynamic = renderer->GetLightmapIndexDynamic();
            object.batchGroup = renderer->GetBatchGroup();
            object.distance = distance;
            object.viewDepth = -viewZ;
            object.visibleNode = &node;
            object.sortPriority = renderer->GetSortPriority();
            object.sortingValue = renderer->GetSortingKey();
            (object.renderQueue > kOpaqueQueueLast ? m_Transparent : m_Opaque).push_back(object);
        }
    }
}

void RenderLoop::Run(int renderingPath, CullResults& results, ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    m_Results = &results;
    m_RenderingPath = renderingPath;
    Prepare(results);
    if (GetActiveColorSpace() == kLinearColorSpace)
        device.SetSRGBWrite(true);

    // The deferred paths draw through the forward loop until they have loops of their own.
    m_FirstQueue = 0;
    m_LastQueue = kOpaqueQueueLast + 1;
    RenderForwardObjects(*this, m_Opaque, true, false, true, 0, context);

    RenderCameraSkybox(*m_Camera);
    RenderAfterOpaqueImageFilters(*m_Camera, context);

    m_FirstQueue = kOpaqueQueueLast + 1;
    m_LastQueue = kTransparentQueueLast;
    RenderForwardObjects(*this, m_Transparent, false, false, false, 0, context);

    device.SetWireframe(wireframe);
    m_Results = nullptr;
}

namespace RenderLoopDetail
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

// Calls the render manager's renderables whose queue is not above `queue`, from `position` on.
void CallRenderables(RenderManager::Renderables::const_iterator& position,
                     RenderManager::Renderables::const_iterator end, int queue, CullResults& results,
                     ShaderPassContext& context)
{
    for (; position != end && position->first <= queue; ++position)
        position->second->Render(results, context);
}

bool IsLitLightMode(int mode)
{
    return mode == kLightModeForwardBase || mode == kLightModeVertex || mode == kLightModeVertexLM ||
           mode == kLightModeVertexLMRGBM;
}
} // namespace RenderLoopDetail

void RenderForwardObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, bool opaque, bool noDynamicBatching,
                          bool firstForwardPass, int renderFlags, ShaderPassContext& context)
{
    using namespace RenderLoopDetail;
    (void)renderFlags;
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    CullResults& results = *loop.GetCullResults();
    QualitySettings* quality = PeekQualitySettings();
    const bool softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;
    const bool vertexLitPath = loop.GetRenderingPath() == kCameraRenderPathVertexLit;

    // Pass items: every drawn pass of every object. Lights reach objects through the lighting's
    // per-object assignment; without one no object has pixel lights.
    IForwardObjectLighting* lighting = GetForwardObjectLighting();
    if (lighting != nullptr)
        lighting->BeginObjects(results, loop.GetRenderingPath());
    const VisibleNode* firstNode = results.visibleNodes.data();
    dynamic_array<ForwardLightBlockHandle> blocks(kMemTempAlloc);
    blocks.resize(objects.size(), 0);
    dynamic_array<ForwardPassItem> items(kMemTempAlloc);
    items.reserve(objects.size());
    for (size_t index = 0; index < objects.size(); ++index)
    {
        RenderObject& object = objects[index];
        if (object.shader == nullptr || object.shader->GetRuntimeShader() == nullptr)
            continue;
        const Fragmatic::RuntimeShader& shader = *object.shader->GetRuntimeShader();
        const bool lightmapped = object.lightmapIndex < 0xFFFE;
        bool vertexLit = false;
        int subShader = object.subShaderIndex & kSubShaderIndexMask;
        if (subShader == kSubShaderIndexMask)
        {
            subShader = vertexLitPath ? -1 : shader.GetPathSubShader(kRenderPathForward);
            if (subShader < 0)
            {
                subShader = shader.GetPathSubShader(lightmapped ? kRenderPathVertexLitLightmaps : kRenderPathVertexLit);
                vertexLit = true;
            }
            if (subShader < 0)
                continue;
            object.subShaderIndex = UInt16((object.subShaderIndex & kSubShaderNegativeScale) | UInt16(subShader));
        }
        else
            vertexLit = vertexLitPath || shader.GetPathSubShader(kRenderPathForward) != subShader;
        const Fragmatic::SubShader& sub = shader.GetSubShader(subShader);
        const int passCount = sub.GetPassCount();
        bool hasPixelLights = false;
        if (lighting != nullptr)
        {
            UInt8 flags = 0;
            if (lightmapped)
                flags |= kForwardObjectLightmapped;
            if (vertexLit)
                flags |= kForwardObjectVertexLit;
            else
            {
                bool additive = false;
                for (int pass = 0; pass < passCount && !additive; ++pass)
                    additive = sub.GetPass(pass)->GetLightMode() == kLightModeForwardAdd;
                if (!additive)
                    flags |= kForwardObjectNoAdditivePass;
            }
            blocks[index] = lighting->AssignObjectLights(results, int(object.visibleNode - firstNode), flags);
            hasPixelLights = lighting->GetPixelLightCount(blocks[index]) > 0;
        }
        int used = 0;
        for (int pass = 0; pass < passCount && used < 2; ++pass)
        {
            const Fragmatic::Pass& candidate = *sub.GetPass(pass);
            if (IsForwardPassUsed(softVegetation, candidate.RequiresSoftVegetation(), candidate.GetLightMode(),
                                  lightmapped, false, vertexLit, hasPixelLights))
                ++used;
        }
        bool first = true;
        for (int pass = 0; pass < passCount; ++pass)
        {
            const Fragmatic::Pass& candidate = *sub.GetPass(pass);
            const int mode = candidate.GetLightMode();
            if (!IsForwardPassUsed(softVegetation, candidate.RequiresSoftVegetation(), mode, lightmapped, false,
                                   vertexLit, hasPixelLights))
                continue;
            ForwardPassItem item;
            item.pass = &candidate;
            item.object = int(index);
            item.packed = UInt32(pass & 0xFF) | (UInt32(mode & 0xFF) << ForwardPassItem::kLightModeShift) |
                          (first ? UInt32(ForwardPassItem::kFirstPass) : 0U) |
                          (used >= 2 ? UInt32(ForwardPassItem::kSeveralPasses) : 0U);
            first = false;
            items.push_back(item);
        }
    }

    // The items sort on the job system while the target is cleared and the events before the list
    // run. (No device here asks for opaque objects to go unsorted by distance: sort mode 0 keeps
    // the coarse distance term.)
    const int opaqueSortMode = camera.GetOpaqueSortMode();
    const bool coarseDistance = opaqueSortMode == 1 || opaqueSortMode == 0;
    ForwardPassItemOrder order = {objects.data(), coarseDistance, opaque};
    ParallelSort<ForwardPassItem, ForwardPassItemOrder> sort(items.data(), int(items.size()), order);
    sort.Schedule();

    // Drawing.
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    if (firstForwardPass)
        ClearCameraTarget(camera, false);
    else
        device.ResetCurrentTargetContentFlags();
    if (RenderSettings* settings = PeekRenderSettings())
        settings->ApplyAmbientColors();
    RunCameraEvent(camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
    sort.Wait();

    RenderManager* manager = GetRenderManagerPtr();
    RenderManager::Renderables::const_iterator renderable, renderablesEnd;
    if (manager != nullptr)
    {
        renderable = manager->GetRenderables().begin();
        renderablesEnd = manager->GetRenderables().end();
    }
    int currentQueue = loop.GetFirstQueue();
    BatchRenderer batcher;
    LightmapSTState lightmapST(batcher, nullptr);
    SphericalHarmonicsL2 zeroSH;
    zeroSH.SetZero();
    bool zeroSHSet = false;
    BatchingKey previous;
    const VertexInputBindings* channels = nullptr;
    // Draws whose materials differ only in their main texture and colour gather here while they
    // come one after another (TextureBatching.h); every other draw first draws what gathered.
    TextureBatch textureBatch;
    auto flushTextureBatch = [&] {
        if (textureBatch.IsEmpty())
            return;
        textureBatch.Flush(context);
        previous = BatchingKey();
        channels = nullptr;
    };
    for (const ForwardPassItem& item : items)
    {
        const RenderObject& object = objects[item.object];
        if (object.renderQueue > currentQueue)
        {
            flushTextureBatch();
            batcher.Flush();
            if (manager != nullptr)
                CallRenderables(renderable, renderablesEnd, object.renderQueue, results, context);
            currentQueue = object.renderQueue;
        }
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        BatchingKey key;
        key.material = object.material;
        key.shader = object.shader;
        key.customHash = renderer.GetCustomProperties() != nullptr ? renderer.GetCustomProperties()->GetHash() : 0U;
        key.subShader = object.subShaderIndex;
        key.lightmapIndex = object.lightmapIndex;
        key.lightmapIndexDynamic = object.lightmapIndexDynamic;
        key.lodFade = node.lodFade;
        key.pass = item.pass;
        const ForwardLightBlockHandle block = blocks[size_t(item.object)];
        const int mode = int((item.packed >> ForwardPassItem::kLightModeShift) & 0xFF);
        if (lighting != nullptr && IsLitLightMode(mode))
        {
            key.lighting = lighting;
            key.lightBlock = block;
        }
        const bool mayBatch =
            !(object.batchGroup == 0 && (noDynamicBatching || (item.packed & ForwardPassItem::kSeveralPasses) != 0));
        const bool textureBatchable =
            mode != kLightModeForwardAdd && key.lighting == nullptr && mayBatch && object.batchGroup == 0 &&
            node.lodFade == 0.0F && (object.subShaderIndex & kSubShaderNegativeScale) == 0 &&
            !object.shader->IsBatchingDisabled(node.lodFade) &&
            SubShaderWantsTextureBatching(
                object.shader->GetRuntimeShader()->GetSubShader(object.subShaderIndex & kSubShaderIndexMask));
        if (textureBatchable)
        {
            TextureBatchDraw draw;
            draw.material = object.material;
            draw.shader = object.shader;
            draw.pass = const_cast<Fragmatic::Pass*>(static_cast<const Fragmatic::Pass*>(item.pass));
            draw.subShader = object.subShaderIndex & kSubShaderIndexMask;
            draw.renderer = &renderer;
            draw.transform = &node.transformInfo;
            draw.subsetIndex = object.subsetIndex;
            if (!textureBatch.IsEmpty() && textureBatch.TryAdd(draw))
                continue;
            flushTextureBatch();
            batcher.Flush();
            lightmapST.SetForRenderer(renderer, object.batchGroup);
            if (lighting != nullptr && !zeroSHSet)
            {
                SetObjectSHParams(context.properties, zeroSH);
                zeroSHSet = true;
            }
            if (textureBatch.TryAdd(draw))
                continue;
        }
        else
            flushTextureBatch();
        bool stateChanged = false;
        if (mode != kLightModeForwardAdd && key == previous && channels != nullptr)
        {
            if (!mayBatch || object.shader->IsBatchingDisabled(node.lodFade))
                batcher.Flush();
        }
        else
        {
            batcher.Flush();
            previous = key;
            SetLODFadeForDraw(device, context.keywords, node.lodFade);
            SetNegativeScaleSign(device, (object.subShaderIndex & kSubShaderNegativeScale) != 0);
            stateChanged = true;
        }
        lightmapST.SetForRenderer(renderer, object.batchGroup);
        Fragmatic::Pass& pass = *const_cast<Fragmatic::Pass*>(static_cast<const Fragmatic::Pass*>(item.pass));
        if (mode == kLightModeForwardAdd)
        {
            // One draw per pixel light, each with that light's state; nothing batches across them.
            previous = BatchingKey();
            channels = nullptr;
            const int pixelLights = lighting != nullptr ? lighting->GetPixelLightCount(block) : 0;
            for (int light = 0; light < pixelLights; ++light)
            {
                // A spot or point light draws inside its screen rectangle only.
                const bool scissored = device.IsScissorEnabled();
                RectInt scissor;
                device.GetScissorRect(scissor);
                lighting->SetupAddPass(block, light, camera.GetScreenViewportRect(), context);
                zeroSHSet = true;
                const VertexInputBindings* addChannels = object.material->PreparePass(pass, context, object.shader);
                if (addChannels != nullptr)
                    batcher.DrawNow(renderer, node.transformInfo, object.subsetIndex, addChannels);
                if (scissored)
                    device.SetScissorRect(scissor);
                else
                    device.DisableScissor();
            }
            continue;
        }
        if (stateChanged)
        {
            if (key.lighting != nullptr)
            {
                if (mode == kLightModeForwardBase)
                    lighting->SetupBasePass(block, context);
                else
                    lighting->SetupVertexPass(block, context);
                zeroSHSet = mode != kLightModeForwardBase;
            }
            else if (lighting != nullptr && !zeroSHSet)
            {
                // Passes without lights see no light probe (only base passes get the object's).
                SetObjectSHParams(context.properties, zeroSH);
                zeroSHSet = true;
            }
            channels = object.material->PreparePass(pass, context, object.shader);
        }
        if (channels != nullptr)
            batcher.Add(renderer, node.transformInfo, object.subsetIndex, channels);
    }
    flushTextureBatch();
    batcher.Flush();
    if (manager != nullptr)
    {
        while (renderable != renderablesEnd && renderable->first < loop.GetFirstQueue())
            ++renderable;
        for (; renderable != renderablesEnd && renderable->first < loop.GetLastQueue(); ++renderable)
            renderable->second->Render(results, context);
    }
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    RunCameraEvent(camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
}
