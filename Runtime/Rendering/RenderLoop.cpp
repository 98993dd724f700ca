/*
 * Turns a camera's culled renderers into two lists of render objects, drives a rendering path over
 * them and hands back the textures that path used. Run is the entry point: it rebuilds the lists
 * through Prepare, then calls the path's step functions, which get the loop itself and read the
 * lists, queue range, camera and cull results from it. While a run lasts, targets can be published
 * through SetTargetSlot and run-long textures registered through AddTemporary; ReleaseTemporaries
 * gives both back at the end. Render objects point into the cull results' node array, so that
 * array must not change or go away while the lists are in use. The free functions decide pass
 * order, sub-shader choice, pass filtering and light-probe constants without touching a loop's
 * state.
 */
#include "Runtime/Rendering/RenderLoop.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraDepthTextures.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/DeferredLoops.h"
#include "Runtime/Rendering/ForwardObjectLighting.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/PassApplication.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <algorithm>
#include <cstring>

namespace RenderLoopDetail
{
// One pointer shared by all loops, null until SetForwardObjectLighting is called. Nothing here
// deletes it, so whoever sets it keeps it alive and clears it before destroying the object.
IForwardObjectLighting* s_ForwardObjectLighting = nullptr;

// Copies the bytes with memcpy because reading a float through an integer pointer would break the
// aliasing rules.
UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The 32 bits of both lightmap indices, static in the high half.
UInt32 LightmapKey(const RenderObject& object)
{
    // Static index 2 with dynamic index 5 gives 0x00020005, so objects order by static index first
    // and by dynamic index only within it. The defaults of 0xFFFF in both give the largest key and
    // sort last.
    return (UInt32(object.lightmapIndex) << 16) | object.lightmapIndexDynamic;
}

// A null shader counts as 0, so objects without one can still be compared and end up next to each
// other.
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

// The keys the forward lists sort by; each list is an ordered list of them, the first that tells
// two items apart deciding.
enum class ForwardSortKey
{
    kSortingValue, // the sorting layer and order
    kRenderQueue,
    kMaterialSlot,   // the renderer's material slot
    kFirstPassFirst, // an object's first pass before its others
    kCoarseDistance, // the distance's exponent and top mantissa bits, when asked for
    kLightmaps,      // static then dynamic lightmap index
    kBatchGroupLast, // higher batch groups first
    kShader,
    kMaterial,
    kPassIndex,
    kNearestFirst, // by the distance (minus the squared one), nearest first
    kFarthestFirst,
    kSortPriority,
    kSortPriorityLast, // higher sort priorities first
    kObjectIndex,      // the list's own order: items never compare equal
};

// The key is a template argument, so each instantiation keeps a single comparison and no branch on
// the key remains at run time. A minus sign in front of Compare reverses the order. For the
// first-pass flag that puts items with the bit set ahead of those without it.
template<ForwardSortKey key>
int CompareBy(const RenderObject& x, const RenderObject& y, const ForwardPassItem& a, const ForwardPassItem& b,
              bool coarseDistance)
{
    // The coarse distance keeps the float's top eight bits: the sign and the upper seven exponent
    // bits. For negative distances a larger magnitude gives a larger number, so nearer groups come
    // first: -2 and -4 both give 0xC0 and tie, while -16 gives 0xC1 and follows them. When
    // coarseDistance is off the key always ties and the next one decides.
    if constexpr (key == ForwardSortKey::kSortingValue)
        return Compare(x.sortingValue, y.sortingValue);
    else if constexpr (key == ForwardSortKey::kRenderQueue)
        return Compare(x.renderQueue, y.renderQueue);
    else if constexpr (key == ForwardSortKey::kMaterialSlot)
        return Compare(x.materialSlot, y.materialSlot);
    else if constexpr (key == ForwardSortKey::kFirstPassFirst)
        return -Compare(a.packed & ForwardPassItem::kFirstPass, b.packed & ForwardPassItem::kFirstPass);
    else if constexpr (key == ForwardSortKey::kCoarseDistance)
        return coarseDistance ? Compare(FloatBits(x.distance) >> 24, FloatBits(y.distance) >> 24) : 0;
    else if constexpr (key == ForwardSortKey::kLightmaps)
        return Compare(LightmapKey(x), LightmapKey(y));
    else if constexpr (key == ForwardSortKey::kBatchGroupLast)
        return -Compare(x.batchGroup, y.batchGroup);
    else if constexpr (key == ForwardSortKey::kShader)
        return Compare(ShaderID(x), ShaderID(y));
    else if constexpr (key == ForwardSortKey::kMaterial)
        return Compare(MaterialID(x), MaterialID(y));
    else if constexpr (key == ForwardSortKey::kPassIndex)
        return Compare(a.packed & ForwardPassItem::kPassIndexMask, b.packed & ForwardPassItem::kPassIndexMask);
    else if constexpr (key == ForwardSortKey::kNearestFirst)
        return -Compare(x.distance, y.distance);
    else if constexpr (key == ForwardSortKey::kFarthestFirst)
        return Compare(x.distance, y.distance);
    else if constexpr (key == ForwardSortKey::kSortPriority)
        return Compare(UInt16(x.sortPriority), UInt16(y.sortPriority));
    else if constexpr (key == ForwardSortKey::kSortPriorityLast)
        return -Compare(UInt16(x.sortPriority), UInt16(y.sortPriority));
    else
        return Compare(a.object, b.object);
}

// Whether a sorts before b by the keys in order; each key is compared only while the ones before
// it tie.
template<ForwardSortKey... keys>
bool LessByKeys(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b, bool coarseDistance)
{
    // Items hold indices into the object list, not pointers, so the list must keep its order and
    // contents while items made from it are sorted.
    const RenderObject& x = objects[a.object];
    const RenderObject& y = objects[b.object];
    // The fold below runs the keys from left to right, and once order is non-zero the remaining
    // CompareBy calls are skipped. With render queues 2000 and 2450 and equal sorting values,
    // order becomes -1 at the second key and a goes first, whatever the distances are. A full tie
    // leaves 0 and returns false, as a strict ordering for std::sort must.
    int order = 0;
    ((order = order != 0 ? order : CompareBy<keys>(x, y, a, b, coarseDistance)), ...);
    return order < 0;
}
} // namespace RenderLoopDetail

// Opaque objects by state, for batching: shader, material and pass before distance, which only
// parts objects of the same state (front to back).
bool ForwardOpaqueLess(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b,
                       bool coarseDistance)
{
    using enum RenderLoopDetail::ForwardSortKey;
    // The first-pass key stands ahead of shader and material, so within one sorting value and
    // queue every first pass goes before any further pass. With coarseDistance on, the rough
    // distance group also outranks state, which gives up some batching for front-to-back order.
    // Without it, exact distance matters only after the pass index ties.
    return RenderLoopDetail::LessByKeys<kSortingValue, kRenderQueue, kFirstPassFirst, kCoarseDistance, kLightmaps,
                                        kBatchGroupLast, kShader, kMaterial, kPassIndex, kNearestFirst,
                                        kSortPriorityLast, kObjectIndex>(objects, a, b, coarseDistance);
}

// Transparent objects back to front first; state only parts objects at the same distance.
bool ForwardTransparentLess(const RenderObject* objects, const ForwardPassItem& a, const ForwardPassItem& b,
                            bool coarseDistance)
{
    using enum RenderLoopDetail::ForwardSortKey;
    // The material slots of one renderer share distance and sort priority, so the slot key right
    // after those two keeps them in slot order. Putting shader or material earlier would let state
    // override the back-to-front order that blending depends on.
    return RenderLoopDetail::LessByKeys<kSortingValue, kRenderQueue, kFarthestFirst, kSortPriority, kMaterialSlot,
                                        kFirstPassFirst, kCoarseDistance, kLightmaps, kBatchGroupLast, kShader,
                                        kMaterial, kPassIndex, kObjectIndex>(objects, a, b, coarseDistance);
}

bool ReplacementSortLess(const ReplacementSortItem& a, const ReplacementSortItem& b)
{
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    // The signed priority is compared as unsigned, so -1 counts as 65535 and goes ahead of 1.
    // Items equal in all three fields are left unordered, as there is no index key here to part
    // them.
    return UInt16(a.sortPriority) > UInt16(b.sortPriority);
}

int GetReplacementSubShaderIndex(const Shader* shader, const Shader* replacement, int tagID, int tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->ActiveSubShaderIndex() : -1;
    // Without a tag there is nothing to match, so index 0 comes back without a look at the
    // replacement's contents; Prepare checks it against the sub-shader count.
    if (tagID < 0)
        return 0;
    if (tagValue < 0)
    {
        // A negative tagValue means the caller found no value on the material, so the shader's own
        // value is asked for. If that is negative too, or the shader is null, the result is -1 and
        // Prepare leaves the material out.
        const Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        tagValue = runtime != nullptr ? runtime->GetTagValue(tagID, true) : kShaderTagNone;
        if (tagValue < 0)
            return -1;
    }
    return replacement->FindSubShaderWithTag(tagID, tagValue);
}

// Filters one pass by its light mode. The soft-vegetation condition comes first and can reject a
// pass of any light mode, even one that is otherwise always drawn. The lightmap arguments matter
// only when vertexLit is set, and hasPixelLights only when it is not.
bool IsForwardPassUsed(bool softVegetationOn, bool passNeedsSoftVegetation, int lightMode, bool lightmapped,
                       bool rgbmLightmaps, bool vertexLit, bool hasPixelLights)
{
    if (passNeedsSoftVegetation && !softVegetationOn)
        return false;
    if (!vertexLit)
    {
        if (lightMode == kLightModeAlways || lightMode == kLightModeForwardBase)
            return true;
        // An additive pass adds further lights on top of the base pass, so it is dropped for an
        // object that has no pixel lights.
        return lightMode == kLightModeForwardAdd && hasPixelLights;
    }
    // The three vertex modes exclude one another, so at most one kind fits an object. With
    // lightmapped and rgbmLightmaps both true, only kLightModeVertexLMRGBM and kLightModeAlways
    // passes are drawn.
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

// Replaces the shared pointer without deleting the previous object. Passing null unregisters it,
// after which GetForwardObjectLighting returns null.
void SetForwardObjectLighting(IForwardObjectLighting* lighting)
{
    RenderLoopDetail::s_ForwardObjectLighting = lighting;
}

// Packs the probe so that a shader can evaluate it with a few dot products: the first three
// vectors hold the constant and linear terms of red, green and blue, the next three hold four of
// the quadratic terms, and the last vector holds the remaining quadratic term of all three
// channels.
void SetObjectSHParams(ShaderPropertySheet& sheet, const SphericalHarmonicsL2& probe)
{
    static const char* const kNames[7] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr",
                                          "orvex_SHBg", "orvex_SHBb", "orvex_SHC"};
    for (int c = 0; c < 3; ++c)
    {
        // Coefficients are stored channel after channel, so c selects a whole block, not one entry
        // of an interleaved triple.
        const float* sh = probe.m_Coefficients + c * SphericalHarmonicsL2::kCoefficientsPerChannel;
        // The linear terms are reordered to x, y, z to line up with a normal. Coefficient 6
        // belongs to 3z² - 1: its -1 part is folded into the constant here, and its 3z² part goes
        // into the second vector as 3 * sh[6]. Changing one of the two without the other would
        // shift the ambient light.
        sheet.SetVector(FastPropertyName::AssignID(kNames[c]), Vector4f(sh[3], sh[1], sh[2], sh[0] - sh[6]));
        sheet.SetVector(FastPropertyName::AssignID(kNames[3 + c]), Vector4f(sh[4], sh[5], 3.0F * sh[6], sh[7]));
    }
    sheet.SetVector(FastPropertyName::AssignID(kNames[6]),
                    Vector4f(probe.m_Coefficients[8], probe.m_Coefficients[17], probe.m_Coefficients[26], 1.0F));
}

// Keeps only the camera's address, so the camera must outlive the loop or be exchanged with
// SetCamera before the next use. The lists stay empty until Prepare runs.
RenderLoop::RenderLoop(Camera& camera)
    : m_Camera(&camera), m_WorldToCamera(Matrix4x4f::identity), m_Opaque(kMemRenderer), m_Transparent(kMemRenderer),
      m_Temporaries(kMemRenderer)
{
}

void RenderLoop::Prepare(const CullResults& results)
{
    Camera& camera = *m_Camera;
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    m_CameraPosition = camera.GetPosition();
    const int sortMode = camera.GetTransparencySortMode();
    // Mode 2 always sorts by view depth, mode 0 does so only for an orthographic camera, and every
    // other mode sorts by distance to the camera position, even with an orthographic camera.
    m_SortByViewDepth = sortMode == 2 || (sortMode == 0 && camera.GetOrthographic());
    // Clearing both lists first lets Prepare be called again on the same loop without objects from
    // the last call piling up. The slots below are only forgotten, not released; giving textures
    // back is the job of ReleaseTemporaries.
    m_Opaque.clear();
    m_Transparent.clear();
    for (RenderTexture*& slot : m_TargetSlots)
        slot = nullptr;
    Shader* replacement = results.replacementShader;
    const Fragmatic::RuntimeShader* replacementRuntime =
        replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
    // Depends on the runtime shader, not just on the pointer: a replacement without a runtime is
    // ignored and the materials keep their own shaders.
    m_HasReplacement = replacementRuntime != nullptr;

    for (const VisibleNode& node : results.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        // A renderer whose cast-shadows value is 3 gets no render object in either list.
        if (renderer == nullptr || renderer->GetCastShadows() == 3)
            continue;
        const Vector3f center = node.transformInfo->worldAABB.m_Center;
        const float viewZ = m_WorldToCamera.MultiplyPoint3(center).z;
        // Both forms grow towards the camera, so one comparison serves either sort mode. A centre
        // 10 units away gives -100 by squared distance, or -10 by view depth when it lies straight
        // ahead.
        float distance = m_SortByViewDepth ? viewZ : -SqrMagnitude(center - m_CameraPosition);
        // A positive bias makes the renderer count as farther away: -100 with a bias of 5 becomes
        // -105, so among transparent objects it is drawn earlier. The bias is in the units of the
        // chosen distance, which are squared units in the distance mode.
        distance -= renderer->GetSortDistanceBias();
        const bool negativeScale = (node.transformInfo->transformType & kTransformOddNegativeScale) != 0;

        const int materialCount = renderer->GetMaterialCount();
        for (int slot = 0; slot < materialCount; ++slot)
        {
            Orvex::Material* material = renderer->GetMaterial(slot).Dereference();
            // An empty material slot falls back to the default material, and the slot is skipped
            // only when there is no default either.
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
                // A material's own tag value takes precedence. When it is negative,
                // GetReplacementSubShaderIndex falls back to the tag of the material's shader,
                // which is why object.shader must still be the original one here and is replaced
                // only afterwards.
                const int index = GetReplacementSubShaderIndex(object.shader, replacement, tag,
                                                               tag >= 0 ? material->FindTagValue(tag) : -1);
                // The upper bound also covers the case without a tag, where index 0 is returned
                // even if the replacement has no sub-shaders.
                if (index < 0 || index >= replacementRuntime->GetSubShaderCount())
                    continue;
                object.shader = replacement;
                subShader = UInt16(index);
                // A queue set on the material itself wins over the queue of the replacement's
                // sub-shader, so the object may land in a different list than its original shader
                // would have put it in.
                const int queue = material->GetCustomRenderQueue();
                object.renderQueue = SInt16(queue >= 0 ? queue : replacementRuntime->GetSubShaderQueue(index));
            }
            else
                object.renderQueue = SInt16(material->GetRenderQueue());
            object.subsetIndex = UInt16(renderer->GetSubsetIndex(slot));
            // Combines both parts of the word: sub-shader 2 on a mirrored object gives 0x8002.
            // Without a replacement the index bits stay 0x7FFF, so code reading the index must
            // mask off the top bit before comparing.
            object.subShaderIndex = UInt16(subShader | (negativeScale ? kSubShaderNegativeScale : 0));
            object.materialSlot = UInt16(slot);
            object.lightmapIndex = renderer->GetLightmapIndex();
            object.lightmapIndexDynamic = renderer->GetLightmapIndexDynamic();
            object.batchGroup = renderer->GetBatchGroup();
            object.distance = distance;
            object.viewDepth = -viewZ;
            // Points at the element inside results.visibleNodes, which is why the loop above
            // iterates by reference; the address of a copy would dangle after the iteration.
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
    // Saved so the device can be put back at the end of the run, whatever the path's steps set in
    // between.
    const bool wireframe = device.GetWireframe();
    m_Results = &results;
    m_RenderingPath = renderingPath;
    Prepare(results);
    // Drops the textures left from the previous run. With a path that sets none, the null depth
    // texture makes the late depth step below return at once.
    SetDeferredDepthTextures(nullptr, nullptr, false);
    if (GetActiveColorSpace() == kLinearColorSpace)
        device.SetSRGBWrite(true);

    const RenderPathSteps& path = GetRenderPathSteps(renderingPath);
    // Shadows come before the opaque step, so their results exist by the time lit objects are
    // drawn. The step is optional and is skipped when none is registered.
    if (const ShadowPassSteps* shadows = GetShadowPassSteps())
        shadows->renderShadows(*this, context);
    m_FirstQueue = 0;
    m_LastQueue = kOpaqueQueueLast + 1;
    path.renderOpaque(*this, context);

    // Drawn after the opaque objects and before the transparent ones, so blended objects have the
    // sky behind them.
    RenderCameraSkybox(*m_Camera);
    RenderAfterOpaqueImageFilters(*m_Camera, context);

    m_FirstQueue = kOpaqueQueueLast + 1;
    m_LastQueue = kTransparentQueueLast;
    path.renderTransparent(*this, context);
    // Must come before ReleaseTemporaries, since the deferred depth textures it draws into may be
    // among the textures given back there.
    RenderLateObjectsIntoDepthTextures(m_Transparent, false, context);

    device.SetWireframe(wireframe);
    ReleaseTemporaries();
    m_Results = nullptr;
}

void RenderLoop::SetTargetSlot(int slot, RenderTexture* texture)
{
    // Slot 1 is the current target's: nothing is kept there.
    if (slot < 0 || slot >= kTargetSlotCount || slot == 1)
        return;
    m_TargetSlots[slot] = texture;
    // Besides the loop's own table, the built-in render target is updated, so that command buffers
    // naming it find the same texture. A null texture clears both.
    SetLoopBuiltinRenderTarget(slot, texture);
}

RenderTexture* RenderLoop::GetTargetSlot(int slot) const
{
    if (slot == 1)
        return RenderTexture::GetCurrentTarget();
    return slot >= 0 && slot < kTargetSlotCount ? m_TargetSlots[slot] : nullptr;
}

// Each entry is released once at the end of the run, so a texture must be added only once. The
// pooled flag has to match where the texture came from, because it decides between returning and
// destroying it. Null is ignored.
void RenderLoop::AddTemporary(RenderTexture* texture, bool pooled)
{
    if (texture != nullptr)
        m_Temporaries.push_back(std::make_pair(texture, pooled));
}

void RenderLoop::ReleaseTemporaries()
{
    TempBufferPool* pool = GetTempBufferPool();
    RenderTexture* bound = RenderTexture::GetCurrentTarget();
    const auto release = [&](RenderTexture* texture, bool pooled) {
        // The current target is unbound before it is given away, so the device does not go on
        // drawing into a texture that is destroyed or handed to another user.
        if (texture == bound)
        {
            RenderTexture::BindTarget(nullptr);
            bound = nullptr;
        }
        if (pooled && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        else if (!pooled)
            DestroySingleObject(texture);
    };
    const auto isTemporary = [&](RenderTexture* texture) {
        return std::find_if(m_Temporaries.begin(), m_Temporaries.end(), [&](const std::pair<RenderTexture*, bool>& t) {
                   return t.first == texture;
               }) != m_Temporaries.end();
    };
    // Slots are handled before the temporaries because isTemporary needs m_Temporaries still
    // filled to tell which textures the second loop will release.
    for (int slot = 0; slot < kTargetSlotCount; ++slot)
    {
        RenderTexture* texture = m_TargetSlots[slot];
        if (texture == nullptr)
            continue;
        SetLoopBuiltinRenderTarget(slot, nullptr);
        // Emptied before the search below, which looks only at later slots. With one texture in
        // slots 3 and 5, slot 3 finds it again and skips the release, and slot 5 then releases it.
        m_TargetSlots[slot] = nullptr;
        // A target published in two slots, or made as a temporary of this run, goes back once.
        if (!isTemporary(texture) && std::find(m_TargetSlots + slot + 1, m_TargetSlots + kTargetSlotCount, texture) ==
                                         m_TargetSlots + kTargetSlotCount)
            release(texture, true);
    }
    for (const std::pair<RenderTexture*, bool>& temporary : m_Temporaries)
        release(temporary.first, temporary.second);
    m_Temporaries.clear();
    ReleaseGrabPassTextures();
}

void RenderLoop::SetDeferredDepthTextures(RenderTexture* depth, RenderTexture* depthNormals, bool depthIsTexture)
{
    m_DeferredDepth = depth;
    m_DeferredDepthNormals = depthNormals;
    m_DeferredDepthIsTexture = depthIsTexture;
}

void RenderLoop::DrawDeferredLeftovers(dynamic_array<RenderObject>& leftovers, bool fogOff, ShaderPassContext& context)
{
    if (leftovers.empty())
        return;
    // Fog is touched only when it was asked to be off, settings exist and fog is on at the moment.
    // That way fog which was already off is not switched on by the restore at the end.
    RenderSettings* settings = fogOff ? PeekRenderSettings() : nullptr;
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (fog)
        settings->SetUseFog(false);
    ForwardListOptions options;
    // Leftovers come from the opaque list, so they use its sort order. clearTarget stays false, as
    // clearing would wipe what the deferred loop has already drawn.
    options.opaque = true;
    options.noDynamicBatching = true;
    RenderForwardObjects(*this, leftovers, options, context);
    RenderLateObjectsIntoDepthTextures(leftovers, true, context);
    if (fog)
        settings->SetUseFog(true);
}

void RenderLoop::RenderLateObjectsIntoDepthTextures(const dynamic_array<RenderObject>& objects, bool deferredLeftovers,
                                                    ShaderPassContext& context)
{
    if (m_DeferredDepth == nullptr || objects.empty())
        return;
    const UInt32 mode = m_Camera->GetDepthTextureMode();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool loopOwnsDepth = caps.isES3OrLater && caps.canSampleDepthBuffers;
    // The depth pass is left out for leftovers and runs only for the transparent list, while the
    // depth-normals pass below can run for either.
    const bool depthPass = !deferredLeftovers && loopOwnsDepth && (mode & kDepthTextureModeDepth) != 0;
    const bool depthNormalsPass = m_DeferredDepthNormals != nullptr && (mode & kDepthTextureModeDepthNormals) != 0;
    if (!depthPass && !depthNormalsPass)
        return;

    // Every renderer once, in list order.
    dynamic_array<VisibleNode> nodes(kMemTempAlloc);
    nodes.reserve(objects.size());
    // Only neighbouring duplicates are dropped. That is enough because Prepare appends all slots
    // of a renderer one after another: slots A, A, A, B give nodes A, B. A reordered list could
    // draw a renderer several times.
    const VisibleNode* previous = nullptr;
    for (const RenderObject& object : objects)
    {
        if (object.visibleNode == nullptr || object.visibleNode == previous)
            continue;
        previous = object.visibleNode;
        nodes.push_back(*object.visibleNode);
    }
    GfxDevice& device = *GetGfxDevice();
    RenderTexture* cameraTarget = m_Camera->GetCurrentTargetTexture();
    // Read before anything is rebound: without a camera target this is the device's active depth
    // surface, which a later bind would replace.
    RenderSurfaceBase* cameraDepth = cameraTarget != nullptr ? cameraTarget->GetDepthSurfaceHandle().object
                                                             : device.GetActiveRenderDepthSurface().object;
    // Puts back target, viewport and view matrix together, since each pass below binds surfaces of
    // its own and later drawing expects the camera's state.
    const auto bindCameraTarget = [&]() {
        RenderTexture::BindTarget(cameraTarget);
        device.SetViewport(RoundRectToPixels(m_Camera->GetRenderRectangle()));
        device.SetViewMatrix(m_WorldToCamera.GetPtr());
    };
    if (depthPass)
    {
        if (m_DeferredDepthIsTexture)
            RenderTexture::BindTarget(m_DeferredDepth);
        else
        {
            // The depth values go into a colour surface here, with the camera's own depth surface
            // attached so that the new objects are tested against the scene already drawn.
            RenderSurfaceBase* color = m_DeferredDepth->GetColorSurfaceHandle().object;
            BindDeferredSurfaces(1, &color, cameraDepth);
        }
        device.SetViewMatrix(m_WorldToCamera.GetPtr());
        RunDepthPass(nodes.data(), int(nodes.size()), nullptr, -1, context);
        // Resets the bias that shadow-caster passes may have set, so it does not carry over into
        // later drawing.
        device.SetGlobalDepthBias(0.0F, 0.0F);
        bindCameraTarget();
    }
    if (depthNormalsPass)
    {
        ScriptMapper* mapper = GetScriptMapperPointer();
        Shader* shader = mapper != nullptr ? mapper->LookupShaderByName("Hidden/Camera-DepthNormalTexture") : nullptr;
        // Without a usable shader the depth-normals texture stays as it is. Returning here leaves
        // the camera's target bound, since the depth pass has already restored it if it ran.
        if (shader == nullptr || !shader->IsSupported())
            return;
        RenderSurfaceBase* color = m_DeferredDepthNormals->GetColorSurfaceHandle().object;
        BindDeferredSurfaces(1, &color, cameraDepth);
        device.SetViewMatrix(m_WorldToCamera.GetPtr());
        RunReplacementPass(nodes.data(), int(nodes.size()), *shader, "RenderType", context);
        // Negative-scale culling may still be switched on from the last mirrored object, and would
        // turn the culling of later draws around.
        device.SetNegativeScaleCulling(false);
        bindCameraTarget();
    }
}
