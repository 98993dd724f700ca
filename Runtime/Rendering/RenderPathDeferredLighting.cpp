// The deferred lighting rendering path (the light pre-pass): the opaque objects whose shaders have a
// pre-pass sub-shader first write their normals into "Deferred NormalsSpec" with the same stencil
// bits as the G-buffer, every light is then accumulated into a light buffer from those normals and
// the depth (the lighting's light pass, DeferredRendering.h), and every object is drawn a second
// time with its final pass, which reads the light buffer. Objects without a pre-pass sub-shader and
// the transparent list go through the forward object loop; a camera that renders into the back
// buffer is drawn by the forward loop.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraDepthTextures.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/DeferredLoops.h"
#include "Runtime/Rendering/DeferredRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderPathShaderMaterials.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"

namespace RenderPathDeferredLightingDetail
{
// The light pass material, kept from one camera to the next. RenderDeferredLighting has it ensured
// and dereferences it again for each camera; a null result skips the whole lighting block there.
PPtr<Orvex::Material> s_LegacyMaterial;

// Carried through DeferredLightPassArgs::user into MakeLightBuffer. The caller fills in the size
// and hdr beforehand and reads buffer back after the lights have run, so the object has to outlive
// the RenderLights call.
struct LightBufferState
{
    // Null until the first light draws. If none does, RenderDeferredLighting puts a small buffer
    // here, and it uses a builtin texture when there is still no buffer.
    RenderTexture* buffer = nullptr;
    int width = 0;
    int height = 0;
    bool hdr = false;
};

// Fills the bound colour target with the value that stands for no light: 0 for HDR and 1
// otherwise. The builtin textures that RenderDeferredLighting uses in place of a missing buffer
// follow the same rule, black for HDR and white for the rest, so the two places have to change
// together.
void ClearLightBuffer(bool hdr)
{
    const float value = hdr ? 0.0F : 1.0F;
    GetGfxDevice()->Clear(kGfxClearColor, ColorRGBA(value, value, value, value), 1.0F, 0);
}

// The first light that draws makes the light buffer, binds it with the camera's depth surface and
// clears it.
void MakeLightBuffer(DeferredLightPassArgs& args)
{
    LightBufferState& state = *static_cast<LightBufferState*>(args.user);
    // Depth format 0, because the buffer is bound below with args.depth, the camera's own
    // depth-stencil surface, which holds the bits of the normals pass.
    state.buffer = NewDeferredTemporary(*args.loop, "Light Buffer", state.width, state.height, 0,
                                        state.hdr ? kRTFormatDefaultHDR : kRTFormatARGB32, true);
    args.color = state.buffer != nullptr ? state.buffer->GetColorSurfaceHandle().object : nullptr;
    BindDeferredSurfaces(1, &args.color, args.depth);
    ClearLightBuffer(state.hdr);
}

// Reads what is bound at the moment of the call, so it has to run before anything binds another
// target. The three outputs are meant for use only when it returns true.
bool GetTarget(RenderTexture*& texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    GfxDevice& device = *GetGfxDevice();
    texture = RenderTexture::GetCurrentTarget();
    // A null texture is the back buffer; a depth format of 0 leaves no depth surface for the
    // normals pass to share.
    if (texture == nullptr || texture->GetDepthFormat() == 0)
        return false;
    color = device.GetActiveRenderColorSurface(0).object;
    depth = device.GetActiveRenderDepthSurface().object;
    return color != nullptr && depth != nullptr;
}

// Every object with a pre-pass sub-shader drawn again with its final passes, which read the light
// buffer; no stencil test.
void RenderPrePassFinal(RenderLoop& loop, const dynamic_array<int>& order, ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    dynamic_array<RenderObject>& objects = loop.GetOpaqueObjects();
    BatchRenderer batcher;
    LightmapSTState lightmapST(batcher, nullptr);
    // The normals pass was drawn with applyObjectLighting false, so the ambient probe and the
    // per-renderer lightmap state are set up here instead.
    ApplySceneAmbientProbe(context);
    const Orvex::Material* previousMaterial = nullptr;
    const void* previousPass = nullptr;
    const VertexInputBindings* channels = nullptr;
    for (size_t i = 0; i < order.size(); ++i)
    {
        const RenderObject& object = objects[size_t(order[i])];
        // The same test that DrawDeferredObjects makes for kRenderPathPrepass, so the objects it
        // put into the leftovers are skipped here and not drawn twice.
        const int subShader = DeferredObjectSubShader(object, kRenderPathPrepass);
        if (subShader < 0)
            continue;
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        if (object.material != previousMaterial)
        {
            batcher.Flush();
            previousMaterial = object.material;
            // Two materials of one shader can share a Pass object, so the pass pointer alone would
            // not show that the material changed. Resetting it forces PreparePass for the new
            // material.
            previousPass = nullptr;
            SetLODFadeForDraw(device, context.keywords, node.lodFade);
            SetNegativeScaleSign(device, (object.subShaderIndex & kSubShaderNegativeScale) != 0);
        }
        lightmapST.SetForRenderer(renderer, object.batchGroup);
        const Fragmatic::SubShader& sub = object.shader->GetRuntimeShader()->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Fragmatic::Pass* pass = sub.GetPass(p);
            if (pass->GetLightMode() != kLightModePrepassFinal)
                continue;
            if (pass != previousPass)
            {
                batcher.Flush();
                // A null result is remembered in channels, so the following objects with the same
                // material and pass are skipped without preparing the pass again.
                channels = object.material->PreparePass(*pass, context, object.shader);
                previousPass = pass;
            }
            if (channels != nullptr)
                batcher.Add(renderer, *node.transformInfo, object.subsetIndex, channels);
        }
    }
    batcher.Flush();
}

// False when the camera draws into the back buffer: the forward loop then draws the opaque list.
bool RenderDeferredLighting(RenderLoop& loop, dynamic_array<RenderObject>& leftovers, ShaderPassContext& context)
{
    RenderTexture* target = nullptr;
    RenderSurfaceBase* targetColor = nullptr;
    RenderSurfaceBase* targetDepth = nullptr;
    if (!GetTarget(target, targetColor, targetDepth))
        return false;
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    const bool hdr = camera.GetHDR();

    dynamic_array<int> order(kMemTempAlloc);
    // One order serves both trips over the objects, the normals pass and RenderPrePassFinal. It
    // holds indices, so the opaque list must not be reordered between the two.
    SortDeferredObjects(loop, loop.GetOpaqueObjects(), true, order);
    const float shadowDistance = SetDeferredShadowFade(camera);
    const Vector4f shadowData = DeferredShadowDataVector(camera.GetProjectionFar(), shadowDistance);
    builtins.GetVector(kShaderVecLightmapFade) = shadowData;
    SetDeferredAmbient();
    IDeferredLightPass* lights = GetDeferredLightPass();
    LayerStencilTable layers;
    AssignLayerStencilBits(lights != nullptr ? lights->GetExcludedLayers() : 0U, layers);
    const bool savedStencil = context.setStencilState;
    // DrawDeferredObjects sets the stencil itself after it prepares a pass. The flag therefore
    // stays off through the normals and the lights, and gets its saved value back before the final
    // passes.
    context.setStencilState = false;

    // The normals and specular terms of every pre-pass object.
    SetNegativeScaleSign(device, false);
    RenderTexture* normals =
        NewDeferredTemporary(loop, "Deferred NormalsSpec", width, height, 0, kRTFormatARGB32, true);
    RenderSurfaceBase* normalsColor = normals != nullptr ? normals->GetColorSurfaceHandle().object : nullptr;
    BindDeferredSurfaces(1, &normalsColor, targetDepth);
    const bool keepDepth = camera.GetClearFlags() == kCameraClearNothing;
    // A camera that clears nothing keeps the depth already in the shared surface. For the others
    // depth goes to 1 and stencil to 0 before the objects write their bits. The normals are
    // cleared in both cases.
    device.Clear(keepDepth ? kGfxClearColor : kGfxClearAll, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
    loop.SetTargetSlot(kTargetSlotNormalsSpec, normals);
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    RunCameraEvent(camera, kCameraEventBeforeGBuffer);
    bool leftoverReceivers = false;
    DrawDeferredObjects(loop, loop.GetOpaqueObjects(), order, kRenderPathPrepass, kLightModePrepassBase, layers, false,
                        false, leftovers, leftoverReceivers, context);
    RunCameraEvent(camera, kCameraEventAfterGBuffer);

    // Has to come after the normals pass, which draws the depth, and before the lights that read
    // it. The result may be null; the depth texture globals are then left as they were.
    RenderTexture* depth = ResolveDeferredDepth(loop, width, height, target->GetDepthFormat());

    // The light buffer.
    GraphicsSettings* settings = PeekGraphicsSettings();
    if (settings != nullptr)
        EnsureRenderPathMaterial(settings->GetBuiltinShaderSetting(GraphicsSettings::kLegacyDeferred), s_LegacyMaterial,
                                 2);
    Orvex::Material* material = s_LegacyMaterial.Dereference();
    LightBufferState state;
    state.width = width;
    state.height = height;
    state.hdr = hdr;
    if (material != nullptr)
    {
        SetDeferredCameraDepthTexture(context, depth);
        static const int kNormals = FastPropertyName::AssignID("_CameraNormalsTexture");
        static const int kLastNormals = FastPropertyName::AssignID("_LastCameraNormalsTexture");
        if (normals != nullptr)
        {
            SetGlobalTextureProperty(kNormals, normals, context);
            SetGlobalTextureProperty(kLastNormals, normals, context);
        }
        DeferredLightPassArgs args;
        args.loop = &loop;
        args.material = material;
        // The pass has to agree with the format and clear value of the light buffer, which
        // MakeLightBuffer picks from the same hdr flag.
        args.pass = hdr ? 1 : 0;
        args.useBlend = false;
        args.hdr = hdr;
        args.depth = targetDepth;
        args.shadowData = shadowData;
        args.layers = &layers;
        args.leftoverShadowReceivers = leftoverReceivers;
        // args.color is not set here: MakeLightBuffer fills it in when the first light draws, so a
        // camera without drawn lights makes no full-size buffer.
        args.beginFirstLight = &MakeLightBuffer;
        args.user = &state;
        RunCameraEvent(camera, kCameraEventBeforeLighting);
        if (lights != nullptr)
            lights->RenderLights(args, context);
        // The lights needed the fade slope and offset in z and w. The final passes that follow get
        // 1 in both instead, while x and y stay.
        builtins.GetVector(kShaderVecLightmapFade) = Vector4f(shadowData.x, shadowData.y, 1.0F, 1.0F);
        // No light drew, so MakeLightBuffer did not run. The final passes still read a light
        // buffer, and since a uniform one gives the same value at any size, 16 by 16 is enough.
        if (args.drawnLights == 0)
        {
            state.buffer = NewDeferredTemporary(loop, "Fake Light Buffer", 16, 16, 0, kRTFormatARGB32, true);
            RenderTexture::BindTarget(state.buffer);
            ClearLightBuffer(hdr);
        }
        loop.SetTargetSlot(kTargetSlotLightBuffer, state.buffer);
        RunCameraEvent(camera, kCameraEventAfterLighting);
    }

    context.setStencilState = savedStencil;
    SetDeferredStencilOff(device);
    // The light buffer may still be the bound colour target, and the final passes must draw into
    // the camera's colour.
    BindDeferredSurfaces(1, &targetColor, targetDepth);
    ClearCameraTarget(camera, true);
    static const int kLightBuffer = FastPropertyName::AssignID("_LightBuffer");
    Texture* lightBuffer = state.buffer;
    // Reached when there is no material, which skips the lighting block, or when the buffer could
    // not be made. The texture holds the value ClearLightBuffer would have written.
    if (lightBuffer == nullptr)
        lightBuffer = hdr ? static_cast<Texture*>(GetBlackTexture()) : static_cast<Texture*>(GetWhiteTexture());
    SetGlobalTextureProperty(kLightBuffer, lightBuffer, context);
    RunCameraEvent(camera, kCameraEventBeforeFinalPass);
    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    RenderPrePassFinal(loop, order, context);
    RunCameraEvent(camera, kCameraEventAfterFinalPass);
    RenderTexture* depthNormals = nullptr;
    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthNormals) != 0)
    {
        depthNormals = CombineDepthNormals(loop, width, height, context);
        // CombineDepthNormals binds its own texture as the target, so the camera's surfaces are
        // bound again for what is drawn next.
        BindDeferredSurfaces(1, &targetColor, targetDepth);
    }
    // Later depth passes reach the shared depth surface through the normals target.
    loop.SetDeferredDepthTextures(normals, depthNormals, false);

    device.SetViewMatrix(loop.GetWorldToCamera().GetPtr());
    SetNegativeScaleSign(device, false);
    return true;
}

void RenderOpaque(RenderLoop& loop, ShaderPassContext& context)
{
    RenderDeferredOpaqueObjects(loop, &RenderDeferredLighting, false, context);
}

const RenderPathSteps kDeferredLightingPath = {"Deferred Lighting", &RenderOpaque, &RenderForwardTransparentObjects};
// Its constructor takes the path during static initialisation. Objects of one source file are
// initialised in order of definition, so the registration has to stay below kDeferredLightingPath.
const RenderPathRegistration s_Registration(kCameraRenderPathDeferredLighting, kDeferredLightingPath);
} // namespace RenderPathDeferredLightingDetail
