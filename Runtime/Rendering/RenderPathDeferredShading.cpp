// The deferred shading rendering path: the opaque objects whose shaders have a deferred pass write
// albedo, specular, normals and their own light into a four-target G-buffer that shares the camera
// target's depth-stencil surface; every visible light is then added into the fourth target from
// the G-buffer and depth (the lighting's light pass, DeferredRendering.h), and the final pass turns
// that target into the lit image in the camera target. Objects without a deferred pass, and the
// transparent list, are drawn by the forward object loop afterwards.
//
// The G-buffer pass writes the stencil bits the lights test (DeferredRendering.h). A camera of the
// back buffer draws into a temporary whose depth-stencil surface the G-buffer shares (camera
// rendering copies it out); one still bound to the back buffer (no temporary could be made) is
// drawn by the forward loop.
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraDepthTextures.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/DeferredLoops.h"
#include "Runtime/Rendering/DeferredRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ParallelSort.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderPathShaderMaterials.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace RenderPathDeferredShadingDetail
{
// Both materials outlive the camera they were first made for. RenderDeferredShading ensures and
// dereferences them again each time; it draws nothing without the first, while a missing second
// one just turns the deferred reflections off.
PPtr<Orvex::Material> s_DeferredMaterial;
PPtr<Orvex::Material> s_ReflectionsMaterial;

// Indexed like the gbuffer array, so entry i names the shader property for target i. For an HDR
// camera the last name is given the camera target's texture.
const char* const kGBufferNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                      "_CameraGBufferTexture3"};

const int kCompareAlways = 8;
const int kStencilKeep = 0;
const int kStencilReplace = 2;

// The bit pattern of the float, not its numeric value. Copying the bytes avoids reading a float
// through an integer pointer, which the language leaves undefined.
UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Objects without a material share the ID 0 and so sort together.
int MaterialID(const RenderObject& object)
{
    return object.material != nullptr ? object.material->GetInstanceID() : 0;
}

// The G-buffer's order of the render objects, by index.
struct GBufferOrder
{
    // Points into the caller's array and is read on each comparison, so that array must not grow
    // or move until the sort has finished.
    const RenderObject* objects;
    bool byDistance;
    bool prePass;
    bool operator()(int a, int b) const
    {
        return prePass ? PrePassObjectLess(objects[a], objects[b], byDistance)
                       : GBufferObjectLess(objects[a], objects[b], byDistance);
    }
};

// The G-buffer target formats: two ARGB32, then ARGB2101010 where the device renders to it.
int GBufferFormat(int target)
{
    // Targets 0 and 1 stay ARGB32. Targets 2 and 3, the normals and the light, take the format
    // with more bits per colour channel when the device can render to it.
    if (target < 2)
        return kRTFormatARGB32;
    const int kARGB2101010 = 8;
    return GetGraphicsCaps().supportsRenderTextureFormat[kARGB2101010] ? kARGB2101010 : kRTFormatARGB32;
}
} // namespace RenderPathDeferredShadingDetail

// Strict order for the G-buffer pass. The first key that differs decides: sorting value, render
// queue, coarse distance, lightmaps, batch group, material, then exact distance. Coarse distance
// stands before the state keys, so objects are grouped by material only within one distance
// bucket. Two objects equal in all keys compare false both ways, as a sort requires.
bool GBufferObjectLess(const RenderObject& a, const RenderObject& b, bool byDistance)
{
    using namespace RenderPathDeferredShadingDetail;
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    if (byDistance)
    {
        // The top byte of a float holds its sign and the upper seven exponent bits, so one bucket
        // spans a factor of four. Distances from 2 up to just under 8 all give 0x40, 8 gives 0x41
        // and 150 gives 0x43. With equal signs the value of smaller magnitude comes first.
        const UInt32 x = FloatBits(a.distance) >> 24;
        const UInt32 y = FloatBits(b.distance) >> 24;
        if (x != y)
            return x < y;
    }
    // The baked index takes the high half and so outweighs the dynamic one. Baked 1 with dynamic
    // 0xFFFF packs to 0x0001FFFF, which still sorts before baked 2 with dynamic 0, 0x00020000.
    const UInt32 lightmapA = (UInt32(a.lightmapIndex) << 16) | a.lightmapIndexDynamic;
    const UInt32 lightmapB = (UInt32(b.lightmapIndex) << 16) | b.lightmapIndexDynamic;
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB;
    // Here the greater value comes first, unlike the keys above.
    if (a.batchGroup != b.batchGroup)
        return a.batchGroup > b.batchGroup;
    if (MaterialID(a) != MaterialID(b))
        return MaterialID(a) < MaterialID(b);
    return a.distance > b.distance;
}

// Packs the 27 probe coefficients, nine per colour channel, into the seven vectors the shaders
// read: three for the constant and linear terms, three for four of the quadratic terms, and one
// for the last quadratic term of all channels.
void WriteBuiltinObjectSH(BuiltinShaderParamValues& values, const SphericalHarmonicsL2& probe)
{
    static const char* const kNames[7] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr",
                                          "orvex_SHBg", "orvex_SHBb", "orvex_SHC"};
    // Index cache shared by all calls: -2 means not looked up yet and -1 means the name is
    // unknown. Each name is thus searched for once, and an unknown one is skipped from then on.
    static int s_Indices[7] = {-2, -2, -2, -2, -2, -2, -2};
    Vector4f vectors[7];
    for (int c = 0; c < 3; ++c)
    {
        const float* sh = probe.m_Coefficients + c * SphericalHarmonicsL2::kCoefficientsPerChannel;
        // Coefficient 6 belongs to the term 3z² - 1. Its -1 part is folded into the constant here,
        // and the 3z² part is stored as 3 * sh[6] in the next vector, so the shader need only
        // multiply by z².
        vectors[c] = Vector4f(sh[3], sh[1], sh[2], sh[0] - sh[6]);
        vectors[3 + c] = Vector4f(sh[4], sh[5], 3.0F * sh[6], sh[7]);
    }
    // Coefficient 8 of each channel: with nine per channel these are 8, 9 + 8 = 17 and 18 + 8 =
    // 26.
    vectors[6] = Vector4f(probe.m_Coefficients[8], probe.m_Coefficients[17], probe.m_Coefficients[26], 1.0F);
    for (int i = 0; i < 7; ++i)
    {
        if (s_Indices[i] == -2 && !BuiltinShaderParams::FindVector(kNames[i], &s_Indices[i]))
            s_Indices[i] = -1;
        if (s_Indices[i] >= 0)
            values.GetVector(s_Indices[i]) = vectors[i];
    }
}

// Stores the scene's ambient probe twice, in the context's properties and in the device's builtin
// values, so that both hold the same probe. Without render settings the probe is all zero and adds
// no ambient light.
void ApplySceneAmbientProbe(ShaderPassContext& context)
{
    RenderSettings* settings = PeekRenderSettings();
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    if (settings != nullptr)
        ambient = settings->GetEffectiveAmbientProbe();
    SetObjectSHParams(context.properties, ambient);
    WriteBuiltinObjectSH(GetGfxDevice()->GetBuiltinParamValues(), ambient);
}

// GBufferObjectLess with a different end. When all keys but exact distance tie, the greater
// distance comes first and the sort priority breaks a remaining tie. Otherwise at least one
// earlier key differs, and GBufferObjectLess decides on it before it reaches its own distance
// test. A key added to one function has to be added to the other.
bool PrePassObjectLess(const RenderObject& a, const RenderObject& b, bool byDistance)
{
    using namespace RenderPathDeferredShadingDetail;
    if (MaterialID(a) == MaterialID(b) && a.sortingValue == b.sortingValue && a.renderQueue == b.renderQueue &&
        a.lightmapIndex == b.lightmapIndex && a.lightmapIndexDynamic == b.lightmapIndexDynamic &&
        a.batchGroup == b.batchGroup && (!byDistance || (FloatBits(a.distance) >> 24) == (FloatBits(b.distance) >> 24)))
    {
        if (a.distance != b.distance)
            return a.distance > b.distance;
        // Compared as unsigned 16-bit values, greater first, so a priority of -1 counts as 65535
        // and comes before 0.
        return UInt16(a.sortPriority) > UInt16(b.sortPriority);
    }
    return GBufferObjectLess(a, b, byDistance);
}

// Builds the shadow fade as depth * z + w, a ramp over the last fifth of the shadow distance. For
// distance 150 and far plane 1000, z is 1/30 and w is -120/30 = -4: the result is 0 at depth 120
// and 1 at 150. y is 1000/150, about 6.67, which scales a depth given as a fraction of the far
// plane to 1 at the shadow distance.
Vector4f DeferredShadowDataVector(float farPlane, float shadowDistance)
{
    // Without shadows the slope is 0 and the offset 1, so the fade is complete at every depth.
    // This branch also keeps a zero distance out of the divisions below.
    if (shadowDistance <= 0.0F)
        return Vector4f(0.0F, std::numeric_limits<float>::infinity(), 0.0F, 1.0F);
    const float z = 1.0F / (0.2F * shadowDistance);
    return Vector4f(0.0F, farPlane / shadowDistance, z, -(shadowDistance - 0.2F * shadowDistance) * z);
}

// Takes a texture from the pool, or makes one when there is no pool or the pool gives none. A
// successful result is registered with the loop, so callers do not release it themselves. It
// returns null when the surface cannot be created, and callers have to handle that.
RenderTexture* NewDeferredTemporary(RenderLoop& loop, const char* name, int width, int height, int depthFormat,
                                    int colorFormat, bool linear)
{
    RenderTexture* texture = nullptr;
    bool pooled = false;
    if (TempBufferPool* pool = GetTempBufferPool())
    {
        texture = pool->GetTempBuffer(width, height, depthFormat, colorFormat, 0,
                                      linear ? kTempBufferSRGBNever : kTempBufferSRGBWhenLinear, 1);
        pooled = texture != nullptr;
    }
    if (texture == nullptr)
    {
        texture =
            static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemRenderer, kCreateObjectDefault));
        texture->InitializeDefaults();
        texture->SetHideFlags(kHideFlagsAll);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        // The same choice the pool request makes: a linear texture has sRGB conversion off.
        texture->SetSRGBReadWrite(!linear);
        texture->PostLoad(kPostLoadCreatedFromCode);
    }
    // Set on pooled textures too, since one may still carry the name and filter of an earlier use.
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterNearest);
    if (!texture->IsCreated() && !texture->Create())
    {
        // Not yet registered with the loop, so the texture has to go back where it came from: to
        // the pool if it was pooled, otherwise destroyed.
        if (pooled)
            GetTempBufferPool()->ReleaseTempBuffer(texture);
        else
            DestroySingleObject(texture);
        return nullptr;
    }
    // The pooled flag goes along because the two kinds have to be given up in different ways.
    loop.AddTemporary(texture, pooled);
    return texture;
}

// Returns the sub-shader to draw the object with, or -1 when its shader has none for the path;
// callers treat the object as a forward object then. An index already stored in the object wins,
// and renderPath is not consulted.
int DeferredObjectSubShader(const RenderObject& object, int renderPath)
{
    // The field also carries flags such as kSubShaderNegativeScale, so it is masked first. All
    // mask bits set means that no index is stored.
    const UInt16 stored = object.subShaderIndex & kSubShaderIndexMask;
    if (stored != kSubShaderIndexMask)
        return stored;
    const Fragmatic::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetPathSubShader(renderPath) : -1;
}

// True when the whole bounding box lies past the shadow distance. The cheap test on viewDepth
// settles most near objects before the box is projected.
bool IsBeyondShadowDistance(const RenderObject& object, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    if (object.viewDepth <= shadowDistance)
        return false;
    const Vector3f extent = object.visibleNode->transformInfo->worldAABB.m_Extent;
    // Half the box's size along the view direction, from the third row of the view matrix.
    // Absolute values make the result independent of which way the camera faces. Looking along z
    // with extents (2, 2, 5), it is 5: at view depth 153 the box reaches in to 148 and is not
    // beyond 150, while at 156 it reaches 151 and is.
    const float depthExtent = extent.x * std::fabs(worldToCamera.Get(2, 0)) +
                              extent.y * std::fabs(worldToCamera.Get(2, 1)) +
                              extent.z * std::fabs(worldToCamera.Get(2, 2));
    return object.viewDepth - depthExtent > shadowDistance;
}

// --- The G-buffer, or the normals pass of the lighting loop ------------------------------------

void DrawDeferredObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, const dynamic_array<int>& order,
                         int renderPath, int lightMode, const LayerStencilTable& layers, bool applyObjectLighting,
                         bool reflectionsEnabled, dynamic_array<RenderObject>& leftovers, bool& leftoverReceivers,
                         ShaderPassContext& context)
{
    using namespace RenderPathDeferredShadingDetail;
    GfxDevice& device = *GetGfxDevice();
    QualitySettings* quality = PeekQualitySettings();
    // Without quality settings the distance is 0, so an object wholly in front of the camera
    // counts as beyond it and not as a shadow receiver.
    const float shadowDistance = quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0F;
    bool sceneProbes = false;
    bool sceneProbesComplete = false;
    IDeferredLightPass* lights = GetDeferredLightPass();
    if (lights != nullptr)
    {
        lights->GetSceneLightProbes(sceneProbes, sceneProbesComplete);
        lights->BeginObjectReflectionProbes(reflectionsEnabled, context);
    }
    // Reflection probes are chosen per object only when the deferred reflections do not supply
    // them for the whole screen.
    const bool objectProbes = lights != nullptr && !reflectionsEnabled;
    BatchRenderer batcher;
    LightmapSTState lightmapST(batcher, nullptr);
    if (applyObjectLighting)
        ApplySceneAmbientProbe(context);
    // The state last set on the device. The batcher only queues draws, so each change of this
    // state has to be preceded by a Flush; otherwise queued draws would run with the state of a
    // later object.
    const Orvex::Material* previousMaterial = nullptr;
    const void* previousPass = nullptr;
    int previousReference = -1;
    const VertexInputBindings* channels = nullptr;
    for (size_t i = 0; i < order.size(); ++i)
    {
        const RenderObject& object = objects[size_t(order[i])];
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const bool beyond = IsBeyondShadowDistance(object, loop.GetWorldToCamera(), shadowDistance);
        const bool receiver = !beyond && renderer.GetReceiveShadows();
        const int subShader = DeferredObjectSubShader(object, renderPath);
        if (subShader < 0)
        {
            // Kept for the forward loop, in the sorted order. Whether such an object receives
            // shadows is reported separately, because the light pass is told about it.
            leftovers.push_back(object);
            if (receiver)
                leftoverReceivers = true;
            continue;
        }
        const Fragmatic::SubShader& sub = object.shader->GetRuntimeShader()->GetSubShader(subShader);
        // A baked lightmap is the first of the two indices.
        const bool lightmapped = object.lightmapIndex < 0xFFFE ||
                                 (object.lightmapIndexDynamic >= 0xFFFE &&
                                  IsLitByLightProbes(renderer.GetLightProbeUsage(), sceneProbes, sceneProbesComplete));
        // The mask keeps the layer within 0 to 31, the range of a 32-bit layer mask.
        const int layerBit = layers.GetLayerBit(renderer.GetLayer() & 31);
        // An object with neither lightmap counts as lightmapped too when light probes light it.
        // Indices of 0xFFFE and above mean no lightmap: baked 0xFFFF with dynamic 3 gives false,
        // since the dynamic index is a real one and the probe test is not reached.
        const int reference = GBufferStencilReference(lightmapped, beyond, layerBit);
        if (object.material != previousMaterial)
        {
            batcher.Flush();
            previousMaterial = object.material;
            // Materials of the same shader can share a Pass object. Clearing the pointer makes the
            // loop below prepare the pass again with the new material's values.
            previousPass = nullptr;
            SetLODFadeForDraw(device, context.keywords, node.lodFade);
            SetNegativeScaleSign(device, (object.subShaderIndex & kSubShaderNegativeScale) != 0);
        }
        if (applyObjectLighting)
            lightmapST.SetForRenderer(renderer, object.batchGroup);
        if (objectProbes && lights->PrepareObjectReflectionProbes(renderer, node.transformInfo->worldAABB))
        {
            // The queued draws were made with the previous probes.
            batcher.Flush();
            lights->ApplyObjectReflectionProbes(context);
        }
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Fragmatic::Pass* pass = sub.GetPass(p);
            if (pass->GetLightMode() != lightMode)
                continue;
            // The stencil reference is device state like the pass, so a change of reference alone,
            // for example from a lightmapped object to one that is not, also ends the batch.
            if (pass != previousPass || reference != previousReference)
            {
                batcher.Flush();
                channels = object.material->PreparePass(*pass, context, object.shader);
                // Comes after PreparePass, so that the stencil state in force for the draws is
                // this one with the object's reference, whatever the pass preparation did.
                SetDeferredStencil(device, kCompareAlways, 255, 239, kStencilReplace, kStencilKeep, kStencilKeep,
                                   reference);
                previousPass = pass;
                previousReference = reference;
            }
            // Null channels mean the pass could not be prepared for drawing, and the object adds
            // nothing for it.
            if (channels != nullptr)
                batcher.Add(renderer, *node.transformInfo, object.subsetIndex, channels);
        }
    }
    batcher.Flush();
}

// The indices of the objects in the G-buffer's order.
void SortDeferredObjects(RenderLoop& loop, dynamic_array<RenderObject>& objects, bool prePass,
                         dynamic_array<int>& order)
{
    using namespace RenderPathDeferredShadingDetail;
    // Sorting indices leaves the objects where they are, so the order can be used for several
    // passes over the same list.
    order.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        order[i] = int(i);
    const int sortMode = loop.GetCamera().GetOpaqueSortMode();
    // No device here asks for opaque objects to go unsorted by distance.
    const bool byDistance = sortMode == 0 || sortMode == 1;
    GBufferOrder less = {objects.data(), byDistance, prePass};
    ParallelSort<int, GBufferOrder> sort(order.data(), int(order.size()), less);
    // The sort may run on other threads and writes into order, so neither order nor the objects
    // may be touched until Wait returns.
    sort.Schedule();
    sort.Wait();
}

// Sets the builtin ambient colour from the sky colour times its intensity, or black without render
// settings. In linear colour space red, green and blue are converted, while alpha is passed on
// unchanged.
void SetDeferredAmbient()
{
    RenderSettings* settings = PeekRenderSettings();
    ColorRGBA ambient = settings != nullptr ? settings->GetAmbientSkyTimesIntensity() : ColorRGBA(0, 0, 0, 0);
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        ambient.r = GammaToLinearSpace(ambient.r);
        ambient.g = GammaToLinearSpace(ambient.g);
        ambient.b = GammaToLinearSpace(ambient.b);
    }
    GetGfxDevice()->GetBuiltinParamValues().GetVector(kShaderVecAmbient) =
        Vector4f(ambient.r, ambient.g, ambient.b, ambient.a);
}

// Publishes the centre and type of the shadow fade and returns the shadow distance. The light pass
// may change the centre, which starts as the camera position with type 0. Without a light pass the
// quality settings give the distance, and without those it is 0, which DeferredShadowDataVector
// turns into a complete fade.
float SetDeferredShadowFade(Camera& camera)
{
    Vector4f centerAndType(camera.GetPosition().x, camera.GetPosition().y, camera.GetPosition().z, 0.0F);
    float shadowDistance = 0.0F;
    if (const IDeferredLightPass* lights = GetDeferredLightPass())
        shadowDistance = lights->ComputeShadowFade(camera, centerAndType);
    else if (QualitySettings* quality = PeekQualitySettings())
        shadowDistance = quality->GetCurrentShadowDistance();
    GetGfxDevice()->GetBuiltinParamValues().GetVector(kShaderVecShadowFadeCenterAndType) = centerAndType;
    return shadowDistance;
}

void SetDeferredCameraDepthTexture(ShaderPassContext& context, RenderTexture* depth)
{
    // A null depth leaves both globals as they were.
    if (depth == nullptr)
        return;
    static const int kDepth = FastPropertyName::AssignID("_CameraDepthTexture");
    static const int kLastDepth = FastPropertyName::AssignID("_LastCameraDepthTexture");
    SetGlobalTextureProperty(kDepth, depth, context);
    SetGlobalTextureProperty(kLastDepth, depth, context);
}

// Copies the depth drawn so far into a texture, so that shaders can read it while the shared
// surface stays bound for depth and stencil tests. Objects drawn later are missing from the copy.
// Null when the device cannot do this or the texture could not be made.
RenderTexture* ResolveDeferredDepth(RenderLoop& loop, int width, int height, int depthFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.isES3OrLater || !caps.canSampleDepthBuffers)
        return nullptr;
    RenderTexture* depth =
        NewDeferredTemporary(loop, "Deferred Depth", width, height, depthFormat, kRTFormatDepth, true);
    if (depth == nullptr)
        return nullptr;
    loop.SetTargetSlot(kTargetSlotDeferredDepth, depth);
    GetGfxDevice()->ResolveDepthIntoTexture(depth->GetColorSurfaceHandle(), depth->GetDepthSurfaceHandle());
    return depth;
}

void BindDeferredSurfaces(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth)
{
    RenderTexture::BindSurfaces(count, colors, depth, nullptr, 0, -1, 0);
}

// Draws the camera's depth and normals into one texture and publishes it under both global names.
// On success that texture is left as the bound target, so callers have to bind their own surfaces
// again. Null when the shader or the texture is not available.
RenderTexture* CombineDepthNormals(RenderLoop& loop, int width, int height, ShaderPassContext& context)
{
    // Kept between calls, so the shader is looked up again only while there is no material.
    static PPtr<Orvex::Material> s_Material;
    Orvex::Material* material = s_Material.Dereference();
    if (material == nullptr)
    {
        Shader* shader =
            FindColorUVShader("Hidden/Internal-CombineDepthNormals", "Internal-CombineDepthNormals.shader");
        if (shader == nullptr)
            return nullptr;
        material = Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
        s_Material = material;
    }
    RenderTexture* texture = NewDeferredTemporary(loop, "Camera DepthNormals", width, height, 0, kRTFormatARGB32, true);
    if (texture == nullptr)
        return nullptr;
    RenderTexture::BindTarget(texture);
    GetGfxDevice()->Clear(kGfxClearColor, ColorRGBA(0.5F, 0.5F, 1.0F, 1.0F), 1.0F, 0);
    DrawDeferredFullScreenPass(*material, 0, context);
    loop.SetTargetSlot(kTargetSlotDepthNormals, texture);
    static const int kDepthNormals = FastPropertyName::AssignID("_CameraDepthNormalsTexture");
    static const int kLastDepthNormals = FastPropertyName::AssignID("_LastCameraDepthNormalsTexture");
    SetGlobalTextureProperty(kDepthNormals, texture, context);
    SetGlobalTextureProperty(kLastDepthNormals, texture, context);
    return texture;
}

void DrawDeferredFullScreenPass(Orvex::Material& material, int pass, ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    Shader* shader = material.GetShader();
    // Changes the device's matrices for as long as it is in scope, so it has to live until the
    // quad has been drawn.
    ScopedFullScreenOrtho ortho(device, -1.0F, 100.0F);
    const VertexInputBindings* channels =
        material.ActivatePass(pass, context, shader != nullptr ? shader->ActiveSubShaderIndex() : 0);
    // When the pass cannot be activated nothing is drawn, and the target keeps its contents.
    if (channels != nullptr)
        DrawFullScreenQuad(device, channels, false, 1.0F, 1.0F);
}

namespace RenderPathDeferredShadingDetail
{
// What the camera's target gives the loop: its colour and depth surfaces and size.
struct CameraTarget
{
    RenderTexture* texture = nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    int width = 0;
    int height = 0;
    int depthFormat = 0;
};

// False when the camera draws into the back buffer (or a target without a depth surface).
bool GetCameraTarget(CameraTarget& target)
{
    // Has to run before the loop binds any surface, since it reads the current target. On a false
    // return the fields may be partly filled and should not be used.
    GfxDevice& device = *GetGfxDevice();
    target.texture = RenderTexture::GetCurrentTarget();
    if (target.texture == nullptr || target.texture->GetDepthFormat() == 0)
        return false;
    target.color = device.GetActiveRenderColorSurface(0).object;
    target.depth = device.GetActiveRenderDepthSurface().object;
    target.width = target.texture->GetWidth();
    target.height = target.texture->GetHeight();
    target.depthFormat = target.texture->GetDepthFormat();
    return target.color != nullptr && target.depth != nullptr;
}

// The blend factors are ordinary material properties and hold until set again. As the material is
// shared by all cameras, RenderDeferredShading sets them for each one, because HDR and other
// cameras need different values.
void SetBlendProperties(Orvex::Material& material, int source, int destination)
{
    static const int kSrcBlend = FastPropertyName::AssignID("_SrcBlend");
    static const int kDstBlend = FastPropertyName::AssignID("_DstBlend");
    material.SetFloat(kSrcBlend, float(source));
    material.SetFloat(kDstBlend, float(destination));
}

// Targets 0-3 cleared and written by the objects' deferred passes; target 3 is the camera target
// itself for an HDR camera.
void RenderGBuffer(RenderLoop& loop, const CameraTarget& target, const LayerStencilTable& layers,
                   const dynamic_array<int>& order, dynamic_array<RenderObject>& leftovers, bool& leftoverReceivers,
                   RenderTexture* gbuffer[4], bool hdr, bool reflectionsEnabled, ShaderPassContext& context)
{
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    SetNegativeScaleSign(device, false);
    RenderSurfaceBase* colors[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        // Entry 3 stays null for an HDR camera, so users of the array have to take the camera's
        // target in its place. An entry is also null when its texture could not be made.
        gbuffer[i] = nullptr;
        if (i == 3 && hdr)
        {
            colors[i] = target.color;
            continue;
        }
        // Targets 2 and 3 are made linear, without sRGB conversion, because they hold normals and
        // light. Targets 0 and 1 hold surface colours and are converted when the project is in
        // linear space.
        gbuffer[i] =
            NewDeferredTemporary(loop, "Deferred GBuffer", target.width, target.height, 0, GBufferFormat(i), i >= 2);
        if (gbuffer[i] != nullptr)
        {
            colors[i] = gbuffer[i]->GetColorSurfaceHandle().object;
            // Relies on the four G-buffer slots having consecutive values.
            loop.SetTargetSlot(kTargetSlotGBuffer0 + i, gbuffer[i]);
        }
    }
    if (hdr)
    {
        // Target 3 is the camera's own colour here, so it gets the camera's background now, before
        // the objects add their light to it.
        BindDeferredSurfaces(1, &target.color, target.depth);
        ClearCameraTarget(camera, true);
    }
    const bool keepDepth = camera.GetClearFlags() == kCameraClearNothing;
    // For HDR only three targets are bound for the clear to zero. With the fourth bound as well,
    // the clear would wipe the background just drawn; it is added again before the objects are
    // drawn.
    BindDeferredSurfaces(hdr ? 3 : 4, colors, target.depth);
    // A camera that clears nothing keeps its earlier depth and stencil, while the G-buffer colours
    // are cleared for every camera.
    device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
    if (hdr)
        BindDeferredSurfaces(4, colors, target.depth);
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    RunCameraEvent(camera, kCameraEventBeforeGBuffer);
    DrawDeferredObjects(loop, loop.GetOpaqueObjects(), order, kRenderPathDeferred, kLightModeDeferred, layers, true,
                        reflectionsEnabled, leftovers, leftoverReceivers, context);
    RunCameraEvent(camera, kCameraEventAfterGBuffer);
}

// The depth of the objects the forward loop draws afterwards, into the shared depth surface, so
// that the depth texture holds them too: every leftover object when the camera asked for depth,
// else only the shadow receivers whose shaders have a shadow-caster pass.
void RenderForwardObjectsDepth(const dynamic_array<RenderObject>& leftovers, RenderSurfaceBase* color,
                               RenderSurfaceBase* depth, bool allObjects, ShaderPassContext& context)
{
    dynamic_array<VisibleNode> nodes(kMemTempAlloc);
    // A quarter is only a first guess for the filtered case; the array grows when more objects
    // pass.
    nodes.reserve(allObjects ? leftovers.size() : leftovers.size() / 4);
    const VisibleNode* previous = nullptr;
    for (const RenderObject& object : leftovers)
    {
        // An object with several materials gives several entries for one node, and the depth pass
        // draws whole nodes. Only neighbours are compared, so a node that comes back later in the
        // list is added again, which costs time but does not change the depth.
        if (object.visibleNode == previous)
            continue;
        if (!allObjects)
        {
            const Fragmatic::RuntimeShader* runtime =
                object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
            const bool caster = runtime != nullptr && runtime->GetSubShaderCount() > 0 &&
                                runtime->GetSubShader(object.shader->ActiveSubShaderIndex()).GetShadowCasterPass() >= 0;
            if (!caster || !object.visibleNode->renderer->GetReceiveShadows())
                continue;
        }
        // Set only for an accepted node. An entry whose shader has no caster pass therefore does
        // not hide a following entry of the same node that has one.
        previous = object.visibleNode;
        nodes.push_back(*object.visibleNode);
    }
    // Returns before binding anything, so the caller's surfaces stay bound in this case.
    if (nodes.empty())
        return;
    BindDeferredSurfaces(1, &color, depth);
    RunDepthPass(nodes.data(), int(nodes.size()), nullptr, -1, context);
    // Puts the depth bias back to zero, so that none set during the depth pass carries over into
    // later draws.
    GetGfxDevice()->SetGlobalDepthBias(0.0F, 0.0F);
}

// Turns the accumulated light into the camera's image for a camera without HDR. The camera's own
// clear comes first, then the light target is published as _LightBuffer and pass 1 is drawn over
// the whole screen.
void RenderDeferredFinalPass(RenderLoop& loop, Orvex::Material& material, const CameraTarget& target,
                             RenderTexture* lighting, ShaderPassContext& context)
{
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    SetNegativeScaleSign(device, false);
    BindDeferredSurfaces(1, &target.color, target.depth);
    const bool wireframe = device.GetWireframe();
    // In wireframe the full-screen quad would show only its edges instead of the image. The saved
    // setting is put back at the end.
    device.SetWireframe(false);
    static const int kStencilNonBackgroundName = FastPropertyName::AssignID("_StencilNonBackground");
    static const int kLightBuffer = FastPropertyName::AssignID("_LightBuffer");
    // Hands the shader the stencil bit that marks pixels covered by objects, so it can tell them
    // from the background that was just cleared.
    context.properties.SetFloat(kStencilNonBackgroundName, float(kStencilNonBackground));
    ClearCameraTarget(camera, true);
    SetGlobalTextureProperty(
        kLightBuffer, lighting != nullptr ? static_cast<Texture*>(lighting) : static_cast<Texture*>(GetWhiteTexture()),
        context);
    RunCameraEvent(camera, kCameraEventBeforeFinalPass);
    DrawDeferredFullScreenPass(material, 1, context);
    RunCameraEvent(camera, kCameraEventAfterFinalPass);
    device.SetWireframe(wireframe);
}

// False when the loop cannot draw this camera (no target with a depth surface): the forward loop
// then draws the opaque list.
bool RenderDeferredShading(RenderLoop& loop, dynamic_array<RenderObject>& leftovers, ShaderPassContext& context)
{
    CameraTarget target;
    if (!GetCameraTarget(target))
        return false;
    GraphicsSettings* settings = PeekGraphicsSettings();
    if (settings != nullptr)
        EnsureRenderPathMaterial(settings->GetBuiltinShaderSetting(GraphicsSettings::kDeferred), s_DeferredMaterial, 2);
    Orvex::Material* material = s_DeferredMaterial.Dereference();
    if (settings == nullptr || material == nullptr)
        return true;

    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    dynamic_array<int> order(kMemTempAlloc);
    // The indices refer to the loop's opaque list, so it must not be reordered before the G-buffer
    // is drawn.
    SortDeferredObjects(loop, loop.GetOpaqueObjects(), false, order);

    const float shadowDistance = SetDeferredShadowFade(camera);
    const Vector4f shadowData = DeferredShadowDataVector(camera.GetProjectionFar(), shadowDistance);
    SetDeferredAmbient();
    const bool hdr = camera.GetHDR();

    IDeferredLightPass* lights = GetDeferredLightPass();
    LayerStencilTable layers;
    AssignLayerStencilBits(lights != nullptr ? lights->GetExcludedLayers() : 0U, layers);

    const bool savedStencil = context.setStencilState;
    // Held off while the loop sets the stencil itself, and restored before the final pass is
    // activated.
    context.setStencilState = false;
    // The objects' deferred passes write their own light as it is for an HDR camera.
    const bool hdrKeyword = context.keywords.IsEnabled(kKeywordHDROn);
    // The earlier state is saved so that the keyword is switched off afterwards only if it was off
    // before.
    if (hdr)
        context.keywords.Enable(kKeywordHDROn);
    // The objects' passes get 1 in z and w. The slope and offset of the fade go in further down,
    // just before the lights.
    builtins.GetVector(kShaderVecLightmapFade) = Vector4f(shadowData.x, shadowData.y, 1.0F, 1.0F);

    const BuiltinShaderSettings& reflectionsSetting =
        settings->GetBuiltinShaderSetting(GraphicsSettings::kDeferredReflections);
    EnsureRenderPathMaterial(reflectionsSetting, s_ReflectionsMaterial, 1);
    Orvex::Material* reflections = s_ReflectionsMaterial.Dereference();
    // Decided before the G-buffer is drawn, because it also tells DrawDeferredObjects whether to
    // pick reflection probes for each object.
    const bool reflectionsEnabled = reflectionsSetting.IsEnabled() && reflections != nullptr;

    RenderTexture* gbuffer[4];
    bool leftoverReceivers = false;
    RenderGBuffer(loop, target, layers, order, leftovers, leftoverReceivers, gbuffer, hdr, reflectionsEnabled, context);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const CullResults* results = loop.GetCullResults();
    const bool cameraDepth = (camera.GetDepthTextureMode() & kDepthTextureModeDepth) != 0;
    // Forward objects have not drawn their depth yet. They are added when the camera wants a depth
    // texture or the main light casts shadows, and this must happen before the depth is copied
    // below.
    if (caps.canSampleDepthBuffers && (cameraDepth || (results != nullptr && results->mainLightCastsShadows)))
    {
        // The depth pass needs some colour surface beside the shared depth. The first G-buffer
        // target serves when there is one.
        RenderSurfaceBase* depthColor =
            gbuffer[0] != nullptr ? gbuffer[0]->GetColorSurfaceHandle().object : target.color;
        RenderForwardObjectsDepth(leftovers, depthColor, target.depth, cameraDepth, context);
        if (hdr)
            BindDeferredSurfaces(1, &target.color, target.depth);
    }
    RenderTexture* depth = ResolveDeferredDepth(loop, target.width, target.height, target.depthFormat);
    SetDeferredCameraDepthTexture(context, depth);
    // The lights read the normals as the camera's normals texture too.
    if (gbuffer[2] != nullptr)
    {
        static const int kNormals = FastPropertyName::AssignID("_CameraNormalsTexture");
        static const int kLastNormals = FastPropertyName::AssignID("_LastCameraNormalsTexture");
        SetGlobalTextureProperty(kNormals, gbuffer[2], context);
        SetGlobalTextureProperty(kLastNormals, gbuffer[2], context);
    }
    for (int i = 0; i < 4; ++i)
    {
        // For HDR the fourth target was the camera's own texture and gbuffer[3] is null.
        RenderTexture* texture = i == 3 && hdr ? target.texture : gbuffer[i];
        if (texture != nullptr)
            SetGlobalTextureProperty(FastPropertyName::AssignID(kGBufferNames[i]), texture, context);
    }

    // The surface that collects all light. It already holds what the objects wrote in their
    // deferred pass, and the reflections and lights are added to it.
    RenderSurfaceBase* lighting =
        hdr ? target.color : (gbuffer[3] != nullptr ? gbuffer[3]->GetColorSurfaceHandle().object : nullptr);
    // Needs the depth and G-buffer textures published above, and runs before the lights.
    if (reflectionsEnabled)
    {
        RenderTexture* texture =
            RenderDeferredReflections(loop, *reflections, target.depth, target.width, target.height, hdr, context);
        CompositeDeferredReflections(loop, *reflections, texture, lighting, target.depth, hdr, context);
    }

    builtins.GetVector(kShaderVecLightmapFade) = shadowData;
    // The same hdr flag that chose the lighting surface chooses the blend factors, because the
    // light is combined differently in the two cases.
    SetBlendProperties(*material, hdr ? 1 : 2, hdr ? 1 : 0);
    // The reflections may have bound other targets, so the lighting surface is bound again.
    BindDeferredSurfaces(1, &lighting, target.depth);
    DeferredLightPassArgs args;
    args.loop = &loop;
    args.material = material;
    // Pass 0 draws the lights; pass 1 of the same material is the final pass. No beginFirstLight
    // is given, as the target exists already.
    args.pass = 0;
    args.hdr = hdr;
    args.color = lighting;
    args.depth = target.depth;
    args.shadowData = shadowData;
    args.layers = &layers;
    args.leftoverShadowReceivers = leftoverReceivers;
    RunCameraEvent(camera, kCameraEventBeforeLighting);
    if (lights != nullptr)
        lights->RenderLights(args, context);
    RunCameraEvent(camera, kCameraEventAfterLighting);

    // Comes before the final pass, which then runs with the context's own stencil setting.
    context.setStencilState = savedStencil;
    if (!hdrKeyword)
        context.keywords.Disable(kKeywordHDROn);
    // The lights were added straight into the camera target, so there is nothing left to convert.
    // Both events still run, so commands attached to them work for HDR cameras too.
    if (hdr)
    {
        RunCameraEvent(camera, kCameraEventBeforeFinalPass);
        RunCameraEvent(camera, kCameraEventAfterFinalPass);
    }
    else
        RenderDeferredFinalPass(loop, *material, target, gbuffer[3], context);
    RenderTexture* depthNormals = nullptr;
    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthNormals) != 0)
        depthNormals = CombineDepthNormals(loop, target.width, target.height, context);
    // The objects drawn after the loop add their depth to the copied depth, or to the shared depth
    // surface through G-buffer target 0.
    loop.SetDeferredDepthTextures(depth != nullptr ? depth : gbuffer[0], depthNormals, depth != nullptr);

    // The final pass and CombineDepthNormals may have left other targets or state behind. The
    // objects drawn next expect the camera's surfaces, no stencil test, the camera's view matrix
    // and the normal scale sign.
    BindDeferredSurfaces(1, &target.color, target.depth);
    SetDeferredStencilOff(device);
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    SetNegativeScaleSign(device, false);
    return true;
}

// RenderDeferredOpaqueObjects is given RenderDeferredShading as a callback, and its return value
// and leftovers tell what remains for the forward loop.
void RenderOpaque(RenderLoop& loop, ShaderPassContext& context)
{
    RenderDeferredOpaqueObjects(loop, &RenderDeferredShading, true, context);
}

const RenderPathSteps kDeferredShadingPath = {"Deferred Shading", &RenderOpaque, &RenderForwardTransparentObjects};
const RenderPathRegistration s_Registration(kCameraRenderPathDeferredShading, kDeferredShadingPath);
} // namespace RenderPathDeferredShadingDetail
