/*
 * Draws a camera's depth texture and depth-normals texture from the nodes its culling found
 * visible. RenderCameraDepthTextures works out which of the two are needed, makes a temporary
 * target for each, sets the camera up and runs the matching pass. Both passes turn the nodes into
 * one item per usable material slot, sort the items by a packed key and draw them; the depth pass
 * batches neighbours, the replacement pass draws one by one. They read the view matrix from the
 * device, so the camera must be set up first. The finished textures belong to CameraDepthTextures
 * until the next render or Release.
 */
#include "Runtime/Rendering/CameraDepthTextures.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ParallelSort.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <cmath>
#include <cstring>

namespace CameraDepthTexturesDetail
{
// One draw of the depth or replacement pass, as it is sorted.
struct DepthItem
{
    UInt32 sortKey;
    // Points into the caller's node array, which must stay in place until the pass has drawn.
    const VisibleNode* node;
    int subShader;
    Shader* shader;
    Orvex::Material* material;
    int subset;
    UInt32 sortingValue;
    SInt16 sortPriority;
};

// Looks at the packed key alone. Different materials can share a key, so the drawing loop compares
// the real objects before it joins two items.
struct DepthItemOrder
{
    bool operator()(const DepthItem& a, const DepthItem& b) const { return a.sortKey < b.sortKey; }
};

// Ascending sorting value, ascending key, then the higher sort priority first.
struct ReplacementItemOrder
{
    bool operator()(const DepthItem& a, const DepthItem& b) const
    {
        if (a.sortingValue != b.sortingValue)
            return a.sortingValue < b.sortingValue;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        // The cast compares the priorities as unsigned numbers, so -1 counts as 65535 and comes
        // before 1.
        return UInt16(a.sortPriority) > UInt16(b.sortPriority);
    }
};

// Bits 27-31 the sub-shader, 19-26 the batch group, 9-18 the sign, exponent and first mantissa bit
// of the depth, 4-8 bits 1-5 of the material's instance ID.
UInt32 SortKey(int subShader, int batchGroup, float depth, const Orvex::Material& material)
{
    UInt32 depthBits;
    // Copying the bits gives a positive float's order as an integer, so nearer items sort first.
    // The shift keeps only coarse steps: depth 4 gives 258, depths 8 and 10 both give 260, and 12
    // gives 261. A negative depth has its sign bit set and sorts after the positive ones.
    std::memcpy(&depthBits, &depth, sizeof(depthBits));
    const UInt32 id = UInt32(material.GetInstanceID());
    // Each field is masked to its width so that it cannot spill into its neighbour; larger values
    // wrap, so sub-shader 33 sorts like 1.
    return (UInt32(subShader & 0x1F) << 27) | (UInt32(batchGroup & 0xFF) << 19) | ((depthBits >> 22) << 9) |
           (((id >> 1) & 0x1F) << 4);
}

// The view depth of a node's bounds centre.
float ViewDepth(const Matrix4x4f& worldToCamera, const VisibleNode& node)
{
    // View space looks down -z, so the sign is turned to make points ahead of the camera positive.
    return -worldToCamera.MultiplyPoint3(node.transformInfo->worldAABB.m_Center).z;
}

bool SameLODFade(float a, float b)
{
    if (a == 0.0F || b == 0.0F)
        return a == b;
    if (a < 0.0F || b < 0.0F)
        return a < 0.0F && b < 0.0F && std::fabs(a - b) <= 1e-6F;
    return std::floor(16.0F * a) == std::floor(16.0F * b);
}

// The shadow keywords of a depth pass: a hard directional light's depth map.
void SetDepthPassShadowKeywords(ShaderKeywordSet& keywords)
{
    // The keyword set comes from the caller and may hold shadow keywords from earlier work, so all
    // of these are cleared before the wanted ones are enabled.
    for (int keyword : {kKeywordShadowsSoft, kKeywordShadowsSplitSpheres, kKeywordShadowsOff, kKeywordShadowsDepth,
                        kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsNative})
        keywords.Disable(keyword);
    const QualitySettings* quality = PeekQualitySettings();
    if (quality != nullptr && quality->GetCurrent().shadowProjection == 1)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    keywords.Enable(kKeywordShadowsDepth);
    if (GetGraphicsCaps().hasShadowSamplers)
        keywords.Enable(kKeywordShadowsNative);
}

// A temporary target of the camera's pixel size, point filtered; null when none can be made.
RenderTexture* NewDepthTemporary(Camera& camera, const char* name, int colorFormat, int depthFormat)
{
    // An empty pixel rectangle ends here, before any object is made. Otherwise the caller owns the
    // returned texture and must destroy it.
    const RectInt pixels = camera.GetScreenViewportRectInt();
    if (pixels.width <= 0 || pixels.height <= 0)
        return nullptr;
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemRenderer, kCreateObjectDefault));
    texture->InitializeDefaults();
    texture->SetName(name);
    texture->SetHideFlags(kHideFlagsAll);
    texture->SetWidth(pixels.width);
    texture->SetHeight(pixels.height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetFilterMode(kTexFilterNearest);
    texture->PostLoad(kPostLoadCreatedFromCode);
    // A target that cannot be created is destroyed on the spot, so the caller sees either a usable
    // texture or null.
    if (!texture->Create())
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    return texture;
}

// Must run after the target is bound and before a pass: the passes take their view matrix from the
// device, not from the camera.
void SetCameraUp(Camera& camera, ShaderPassContext& context)
{
    CameraRenderingParams params;
    params.worldToCamera = camera.GetWorldToCameraMatrix();
    params.projection = camera.GetProjectionMatrix();
    params.position = camera.GetPosition();
    SetupCameraRender(camera, context, params, 0);
}

// Both names get the same texture, so shaders that read either one see the newest result.
void SetGlobalTextures(const char* name, const char* lastName, RenderTexture* texture, ShaderPassContext& context)
{
    SetGlobalTextureProperty(FastPropertyName::AssignID(name), texture, context);
    SetGlobalTextureProperty(FastPropertyName::AssignID(lastName), texture, context);
}
} // namespace CameraDepthTexturesDetail

void CameraDepthTextures::Release()
{
    // Goes through the addresses of the members, so that each is set to null after its texture is
    // destroyed and a second call finds nothing to do.
    for (RenderTexture** texture : {&depth, &depthNormals})
    {
        if (*texture != nullptr)
            DestroySingleObject(*texture);
        *texture = nullptr;
    }
}

// Draws the shadow caster pass of every opaque material on the nodes. With a replacement shader,
// its sub-shader is matched by tag and its caster pass is used in place of the material's own.
void RunDepthPass(const VisibleNode* nodes, int count, Shader* replacement, int replacementTag,
                  ShaderPassContext& context)
{
    using namespace CameraDepthTexturesDetail;
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f worldToCamera;
    std::memcpy(worldToCamera.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    dynamic_array<DepthItem> items(kMemTempAlloc);
    // Only a first guess at the size: a node adds one item for each slot that qualifies, so the
    // array may have to grow.
    items.reserve(size_t(count / 2 + 1));
    for (int n = 0; n < count; ++n)
    {
        const VisibleNode& node = nodes[n];
        BaseRenderer& renderer = *node.renderer;
        const float depth = ViewDepth(worldToCamera, node);
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Orvex::Material* material = renderer.GetMaterial(slot).Dereference();
            // Materials in queues above the opaque range write no depth here, and empty slots are
            // passed over.
            if (material == nullptr || material->GetRenderQueue() > kOpaqueQueueLast)
                continue;
            Shader* shader = material->GetShader();
            const int subShader = GetReplacementSubShaderIndex(
                shader, replacement, replacementTag, replacementTag >= 0 ? material->FindTagValue(replacementTag) : -1);
            Shader* drawn = replacement != nullptr ? replacement : shader;
            int passIndex = 0;
            // Without a matching sub-shader or a shadow caster pass the slot adds no item, so the
            // drawing loop below can use the pass without testing it again.
            if (subShader < 0 || drawn == nullptr || drawn->GetShadowCasterPass(subShader, passIndex) == nullptr)
                continue;
            items.push_back({SortKey(subShader, renderer.GetBatchGroup(), depth, *material), &node, subShader, drawn,
                             material, renderer.GetSubsetIndex(slot), renderer.GetSortingKey(),
                             renderer.GetSortPriority()});
        }
    }
    ParallelSort<DepthItem, DepthItemOrder> sort(items.data(), int(items.size()), DepthItemOrder());
    sort.Schedule();
    sort.Wait();

    int biasIndex = -1;
    // Shadow caster passes may push the surface away by this bias. The camera's depth has to be
    // that of the surface itself, so the bias is set to zero.
    if (BuiltinShaderParams::FindVector("orvex_LightShadowBias", &biasIndex))
        device.GetBuiltinParamValues().GetVector(biasIndex) = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
    SetDepthPassShadowKeywords(context.keywords);
    BatchRenderer batcher;
    const DepthItem* previous = nullptr;
    const VertexInputBindings* channels = nullptr;
    for (const DepthItem& item : items)
    {
        BaseRenderer& renderer = *item.node->renderer;
        const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        // Items share a batch only when material, shader, sub-shader, property sheet and fade all
        // agree. The sheets are compared by address, so two equal sheets in different objects
        // still start a new batch.
        const bool same = previous != nullptr && previous->material == item.material &&
                          previous->shader == item.shader && previous->subShader == item.subShader &&
                          previous->node->renderer->GetCustomProperties() == sheet &&
                          SameLODFade(previous->node->lodFade, item.node->lodFade);
        if (!same)
        {
            // The collected draws have to go out under the state they were collected for, so this
            // comes before the fade and the pass are changed.
            batcher.Flush();
            int passIndex = 0;
            Fragmatic::Pass* pass = item.shader->GetShadowCasterPass(item.subShader, passIndex);
            SetLODFadeForDraw(device, context.keywords, item.node->lodFade);
            // A null result stays in place for the whole run of matching items, and they are all
            // skipped without preparing the pass again.
            channels = item.material->PreparePass(*pass, context, item.shader);
        }
        previous = &item;
        if (channels != nullptr)
            batcher.Add(renderer, *item.node->transformInfo, item.subset, channels);
    }
    // The last run has no following item to flush it.
    batcher.Flush();
}

// Draws the items with all passes of the replacement's sub-shader that matches each material's tag
// value. Unlike the depth pass it sets no queue limit, and it puts the default material in empty
// slots.
void RunReplacementPass(const VisibleNode* nodes, int count, Shader& replacement, const char* tagName,
                        ShaderPassContext& context)
{
    using namespace CameraDepthTexturesDetail;
    const Fragmatic::RuntimeShader* runtime = replacement.GetRuntimeShader();
    if (runtime == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f worldToCamera;
    std::memcpy(worldToCamera.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    // A missing or empty tag name becomes -1, and the material is then not asked for a tag value.
    const int tag = tagName != nullptr && tagName[0] != '\0' ? LookupShaderTagID(tagName) : -1;
    dynamic_array<DepthItem> items(kMemTempAlloc);
    items.reserve(size_t(count / 4 + 1));
    for (int n = 0; n < count; ++n)
    {
        const VisibleNode& node = nodes[n];
        BaseRenderer& renderer = *node.renderer;
        const float depth = ViewDepth(worldToCamera, node);
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Orvex::Material* material = renderer.GetMaterial(slot).Dereference();
            if (material == nullptr)
                material = Orvex::Material::GetDefault();
            if (material == nullptr)
                continue;
            const int subShader = GetReplacementSubShaderIndex(material->GetShader(), &replacement, tag,
                                                               tag >= 0 ? material->FindTagValue(tag) : -1);
            // The index is used on the runtime shader in the loop below, so one outside its
            // sub-shader range is dropped here.
            if (subShader < 0 || subShader >= runtime->GetSubShaderCount())
                continue;
            items.push_back({SortKey(subShader, renderer.GetBatchGroup(), depth, *material), &node, subShader,
                             &replacement, material, renderer.GetSubsetIndex(slot), renderer.GetSortingKey(),
                             renderer.GetSortPriority()});
        }
    }
    ParallelSort<DepthItem, ReplacementItemOrder> sort(items.data(), int(items.size()), ReplacementItemOrder());
    sort.Schedule();
    sort.Wait();

    BatchRenderer batcher;
    for (const DepthItem& item : items)
    {
        const VisibleNode& node = *item.node;
        // Nothing is batched in this pass, so fade and winding are set afresh for each item. An
        // odd number of negative scale axes mirrors the mesh and turns its triangles round.
        SetLODFadeForDraw(device, context.keywords, node.lodFade);
        SetNegativeScaleSign(device, (node.transformInfo->transformType & kTransformOddNegativeScale) != 0);
        const Fragmatic::SubShader& sub = runtime->GetSubShader(item.subShader);
        for (int pass = 0; pass < sub.GetPassCount(); ++pass)
        {
            const VertexInputBindings* channels =
                item.material->PreparePass(*const_cast<Fragmatic::Pass*>(sub.GetPass(pass)), context, &replacement);
            if (channels != nullptr)
                batcher.DrawNow(*node.renderer, *node.transformInfo, item.subset, channels);
        }
    }
}

// Uses the results of a finished cull. It may return early with the old textures untouched; once
// past that point it replaces those asked for and finally binds the camera's own target again.
void RenderCameraDepthTextures(Camera& camera, CullResults& results, ShaderPassContext& context,
                               CameraDepthTextures& textures)
{
    using namespace CameraDepthTexturesDetail;
    // Cleared first, because it is enabled again only where a depth texture will be there for the
    // particles to read.
    context.keywords.Disable(kKeywordSoftParticlesOn);
    UInt32 mode = camera.GetDepthTextureMode();
    const int path = results.sceneCullParameters.renderingPath;
    const bool deferred = path == kCameraRenderPathDeferredLighting || path == kCameraRenderPathDeferredShading;
    const QualitySettings* quality = PeekQualitySettings();
    const bool soft = quality != nullptr && quality->GetCurrent().softParticles && !camera.GetOrthographic();
    // On a deferred path depth comes from the loop or from the pass forced below, so the keyword
    // does not wait for the camera's mode.
    if (soft && deferred)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    // A deferred loop that can copy its depth surface into a texture hands the camera its depth
    // texture itself; elsewhere a deferred path gets it from a depth pass. The G-buffer's normals
    // stand for the depth-normals texture.
    const GraphicsCaps& depthCaps = GetGraphicsCaps();
    const bool loopMakesDepth = depthCaps.isES3OrLater && depthCaps.canSampleDepthBuffers;
    if (deferred)
    {
        // On a deferred path the depth-normals bit always goes. The depth bit is cleared when the
        // loop supplies the texture and set otherwise, even if the camera never asked for it.
        mode &= ~UInt32(kDepthTextureModeDepthNormals);
        mode = loopMakesDepth ? (mode & ~UInt32(kDepthTextureModeDepth)) : (mode | kDepthTextureModeDepth);
    }
    else if (results.replacementShader == nullptr && results.mainLightCastsShadows)
    {
        const GraphicsSettings* settings = PeekGraphicsSettings();
        // Screen-space shadows of the main light are worked out from camera depth, so the texture
        // is needed even when the camera's own mode does not ask for it.
        if (settings != nullptr && settings->GetUseScreenSpaceShadows() && camera.CalculateShadowDistance() > 0.0F)
            mode |= kDepthTextureModeDepth;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (mode == 0 || !caps.hasRenderToTexture || !camera.IsValidToRender())
        return;
    // Outside the deferred paths soft particles depend on the mode: without the depth bit the
    // keyword stays off.
    if (soft && (mode & kDepthTextureModeDepth) != 0)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    GfxDevice& device = *GetGfxDevice();

    if ((mode & kDepthTextureModeDepth) != 0)
    {
        // A reference to the stored pointer, so the assignment below replaces the member itself.
        // The previous texture is destroyed before the new one is made, and if that fails the
        // member is left null.
        RenderTexture*& texture = textures.depth;
        if (texture != nullptr)
            DestroySingleObject(texture);
        // A device without depth render textures keeps what the shadow-caster passes write (their
        // encoded depth) in a colour target with a depth buffer of its own.
        const bool depthFormat = caps.hasDepthTextures && caps.supportsRenderTextureFormat[kRTFormatDepth];
        texture = NewDepthTemporary(camera, "Camera DepthTexture", depthFormat ? kRTFormatDepth : kRTFormatARGB32, 2);
        if (texture != nullptr)
        {
            RenderTexture::BindTarget(texture);
            device.SetViewport(RectInt{0, 0, texture->GetWidth(), texture->GetHeight()});
            // Both colour and depth start at 1, the far end, so pixels that nothing covers read as
            // farthest away.
            ClearRenderTarget(kGfxClearAll, ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F), 1.0F, 0, context);
            SetCameraUp(camera, context);
            RunCameraEvent(camera, kCameraEventBeforeDepthTexture);
            RunDepthPass(results.visibleNodes.data(), int(results.visibleNodes.size()), results.replacementShader,
                         results.replacementTag, context);
            // Drawing may leave the culling side flipped for a mirrored mesh, so it is put back
            // before anything else is drawn.
            device.SetNegativeScaleCulling(false);
            // Set before the event that follows, so that commands run there can already read the
            // new texture.
            SetGlobalTextures("_CameraDepthTexture", "_LastCameraDepthTexture", texture, context);
            RunCameraEvent(camera, kCameraEventAfterDepthTexture);
        }
    }
    if ((mode & kDepthTextureModeDepthNormals) != 0)
    {
        ScriptMapper* mapper = GetScriptMapperPointer();
        Shader* shader = mapper != nullptr ? mapper->LookupShaderByName("Hidden/Camera-DepthNormalTexture") : nullptr;
        // Without a supported shader the whole step is skipped, and a texture from an earlier
        // render stays where it is.
        if (shader != nullptr && shader->IsSupported())
        {
            RenderTexture*& texture = textures.depthNormals;
            if (texture != nullptr)
                DestroySingleObject(texture);
            texture = NewDepthTemporary(camera, "Camera DepthNormalsTexture", kRTFormatARGB32, 1);
            if (texture != nullptr)
            {
                RenderTexture::BindTarget(texture);
                device.SetViewport(RectInt{0, 0, texture->GetWidth(), texture->GetHeight()});
                ClearRenderTarget(kGfxClearAll, ColorRGBA(0.5F, 0.5F, 1.0F, 1.0F), 1.0F, 0, context);
                SetCameraUp(camera, context);
                RunCameraEvent(camera, kCameraEventBeforeDepthNormalsTexture);
                // The value of this tag on each material picks the sub-shader of the depth-normals
                // shader; materials without a match are left out of the texture.
                RunReplacementPass(results.visibleNodes.data(), int(results.visibleNodes.size()), *shader, "RenderType",
                                   context);
                device.SetNegativeScaleCulling(false);
                SetGlobalTextures("_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture", texture, context);
                RunCameraEvent(camera, kCameraEventAfterDepthNormalsTexture);
            }
        }
    }
    // The camera's own target again.
    RenderTexture::BindTarget(camera.GetCurrentTargetTexture());
}
