// The deferred shading path's reflections: after the G-buffer and before the lights, the scene's
// default reflection is drawn over the whole screen into "Deferred Reflections", then every
// reflection probe's box (lowest importance first, larger boxes first) as a full-screen quad, a
// stencil-marked cube or a cube seen from inside, by where it lies between the near and far
// planes; the result is then added into the lighting target.
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/DeferredLoops.h"
#include "Runtime/Rendering/DeferredRendering.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DeferredReflectionsDetail
{
// Property IDs resolved once by name. The strings for the five vectors are repeated in
// SetProbeValues for the built-in lookup, so a renamed property has to change in both places.
struct Names
{
    int specCube0 = FastPropertyName::AssignID("orvex_SpecCube0");
    int hdr = FastPropertyName::AssignID("orvex_SpecCube0_HDR");
    int boxMax = FastPropertyName::AssignID("orvex_SpecCube0_BoxMax");
    int boxMin = FastPropertyName::AssignID("orvex_SpecCube0_BoxMin");
    int position0 = FastPropertyName::AssignID("orvex_SpecCube0_ProbePosition");
    int position1 = FastPropertyName::AssignID("orvex_SpecCube1_ProbePosition");
    int lightAsQuad = FastPropertyName::AssignID("_LightAsQuad");
    int srcBlend = FastPropertyName::AssignID("_SrcBlend");
    int dstBlend = FastPropertyName::AssignID("_DstBlend");
    int reflections = FastPropertyName::AssignID("_CameraReflectionsTexture");
};

// The table is built on the first call rather than at static initialisation, so no name is
// registered before something asks for one.
const Names& GetNames()
{
    static const Names names;
    return names;
}

// The probe values go to the pass context and, where the device has a built-in of that name, to
// the device's built-in values too.
void SetProbeVector(ShaderPassContext& context, int name, const char* builtinName, const Vector4f& value)
{
    // The property is written in either case; the built-in slot is an extra copy, written when the
    // lookup succeeds and yields an index of 0 or more.
    context.properties.SetVector(name, value);
    int index = -1;
    if (BuiltinShaderParams::FindVector(builtinName, &index) && index >= 0)
        GetGfxDevice()->GetBuiltinParamValues().GetVector(index) = value;
}

// Overwrites the texture and all five vectors together, so nothing of the probe drawn before
// survives into the next draw. Callers run it ahead of ActivatePass.
void SetProbeValues(ShaderPassContext& context, SInt32 texture, const Vector4f& decode, const Vector4f& boxMin,
                    const Vector4f& boxMax, const Vector4f& position0, const Vector4f& position1)
{
    const Names& names = GetNames();
    // ID 0 skips the lookup, and an ID that no longer resolves to a Texture fails the cast; both
    // hand a null texture to the property.
    Texture* cube = texture != 0 ? dynamic_cast<Texture*>(DereferenceInstanceID(texture)) : nullptr;
    SetGlobalTextureProperty(names.specCube0, cube, context);
    SetProbeVector(context, names.hdr, "orvex_SpecCube0_HDR", decode);
    SetProbeVector(context, names.boxMax, "orvex_SpecCube0_BoxMax", boxMax);
    SetProbeVector(context, names.boxMin, "orvex_SpecCube0_BoxMin", boxMin);
    SetProbeVector(context, names.position0, "orvex_SpecCube0_ProbePosition", position0);
    SetProbeVector(context, names.position1, "orvex_SpecCube1_ProbePosition", position1);
}

const VertexInputBindings* ActivatePass(Orvex::Material& material, int pass, ShaderPassContext& context)
{
    Shader* shader = material.GetShader();
    return material.ActivatePass(pass, context, shader != nullptr ? shader->ActiveSubShaderIndex() : 0);
}

// Returns 0 when there is no shader, no runtime shader or no subshader, which also keeps
// GetSubShader from being called on an empty list.
int PassCount(const Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    const Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;
    return runtime->GetSubShader(shader->ActiveSubShaderIndex()).GetPassCount();
}

// An HDR request on a device without ARGBHalf falls through to the same choice as a non-HDR one:
// format 8 if supported, else ARGB32, which is returned without a capability check.
int ReflectionsFormat(bool hdr)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int kARGB2101010 = 8;
    if (hdr && caps.supportsRenderTextureFormat[kRTFormatARGBHalf])
        return kRTFormatARGBHalf;
    return caps.supportsRenderTextureFormat[kARGB2101010] ? kARGB2101010 : kRTFormatARGB32;
}
} // namespace DeferredReflectionsDetail

// Returns the filled texture for CompositeDeferredReflections, or null when it can't be created;
// in that case neither reflection camera event runs. The blend pair last set stays on the
// material, which is why the composite sets its own.
RenderTexture* RenderDeferredReflections(RenderLoop& loop, Orvex::Material& material, RenderSurfaceBase* depth,
                                         int width, int height, bool hdr, ShaderPassContext& context)
{
    using namespace DeferredReflectionsDetail;
    const int kCompareEqual = 3;
    const int kCompareGreater = 5;
    const int kCompareAlways = 8;
    const int kStencilKeep = 0;
    const int kStencilZero = 1;
    const int format = ReflectionsFormat(hdr);
    RenderTexture* texture = NewDeferredTemporary(loop, "Deferred Reflections", width, height, 0, format, true);
    if (texture == nullptr)
    {
        ErrorString(FormatString("Failed to create RenderTexture with format %d", format).c_str());
        return nullptr;
    }
    loop.SetTargetSlot(kTargetSlotReflections, texture);
    Camera& camera = loop.GetCamera();
    GfxDevice& device = *GetGfxDevice();
    RenderSurfaceBase* color = texture->GetColorSurfaceHandle().object;
    // The G-buffer's depth surface is bound along with the new colour target, and just the colour
    // is cleared: the draws below test against the depth and the stencil bits the objects left
    // there.
    BindDeferredSurfaces(1, &color, depth);
    device.Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
    SetNegativeScaleSign(device, false);
    RunCameraEvent(camera, kCameraEventBeforeReflections);

    const float nearPlane = camera.GetProjectionNear();
    const float farPlane = camera.GetProjectionFar();
    // The camera looks along its negative Z axis. A degenerate axis gives a zero view vector,
    // which makes the centre depth of each probe 0 instead of dividing by a tiny length.
    Vector3f view = -camera.GetCameraToWorldMatrix().GetAxisZ();
    view = Magnitude(view) > 1e-5F ? Normalize(view) : Vector3f::zero;
    const Vector3f cameraPosition = camera.GetPosition();
    // Placed after the camera event, so that the default reflection starts without a stencil test
    // whatever state the event's commands set.
    SetDeferredStencilOff(device);

    const Names& names = GetNames();
    // Without an installed light pass the set keeps its defaults: texture 0 and no probes. The
    // full-screen draw still happens and the loop below does nothing.
    DeferredReflectionSet set;
    if (IDeferredLightPass* source = GetDeferredLightPass())
        source->CollectReflectionProbes(set);
    const float infinity = std::numeric_limits<float>::infinity();
    // The default reflection has no bounds, so its box runs from minus to plus infinity, and the w
    // of 0 in the position is the value a probe without box projection gets.
    SetProbeValues(context, set.defaultTexture, set.defaultDecode, Vector4f(-infinity, -infinity, -infinity, 1.0F),
                   Vector4f(infinity, infinity, infinity, 1.0F), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
    context.properties.SetFloat(names.lightAsQuad, 1.0F);
    material.SetFloat(names.srcBlend, 1.0F);
    material.SetFloat(names.dstBlend, 0.0F);
    {
        // Activation applies the pass's own states, so the depth override has to follow it; the
        // other way round it would be lost.
        const VertexInputBindings* channels = ActivatePass(material, 0, context);
        SetDeferredDepth(device, false, kCompareAlways);
        DrawLightQuad(camera, channels, 0.0F, 1.0F, 0.0F, 1.0F, nearPlane * 1.001F);
    }

    // Holds pointers into set.probes, so the set must not grow or change while this order is in
    // use.
    dynamic_array<const DeferredReflectionProbe*> order(kMemTempAlloc);
    for (const DeferredReflectionProbe& probe : set.probes)
        order.push_back(&probe);
    // Later probes blend over earlier ones, so the most important come last. The stable sort keeps
    // the collected order for probes equal in importance and size, so overlaps don't depend on the
    // sort's internals.
    std::stable_sort(order.begin(), order.end(), &ReflectionProbeDrawLess);
    material.SetFloat(names.srcBlend, 5.0F);
    material.SetFloat(names.dstBlend, 10.0F);
    for (const DeferredReflectionProbe* probe : order)
    {
        const Vector3f center = probe->position + probe->boxOffset;
        // A negative size still gives a positive half extent, so the minimum passed on never
        // exceeds the maximum: size (-10, 4, 6) gives (5, 2, 3).
        const Vector3f half(std::fabs(probe->boxSize.x) * 0.5F, std::fabs(probe->boxSize.y) * 0.5F,
                            std::fabs(probe->boxSize.z) * 0.5F);
        const float blend = probe->blendDistance;
        // The blend distance enlarges the drawn geometry but not the box given to the shader. With
        // size 10 and blend 1 the cube is scaled to 12, while the box limits stay at the centre
        // plus and minus 5.
        const Vector3f enlarged = half + Vector3f(blend, blend, blend);
        Matrix4x4f box;
        box.SetTRS(center, Quaternionf::identity, enlarged * 2.0F);
        // The position passed is the probe's own, without the box offset; its w says whether box
        // projection is on. The last vector's w carries the blend distance, kept at 0.001 or more
        // so that it is never 0.
        SetProbeValues(context, probe->texture, probe->decode, Vector4f(center - half, 1.0F),
                       Vector4f(center + half, 1.0F), Vector4f(probe->position, probe->boxProjection ? 1.0F : 0.0F),
                       Vector4f(0, 0, 0, std::max(blend, 0.001F)));
        // The box is treated as its bounding sphere, so the result holds for any view direction. A
        // half box of (6, 6, 6) has radius 10.39: at depth 20 it spans 9.61 to 30.39 and, with
        // planes 0.3 and 1000, is drawn as a marked cube.
        const float depthOfCenter = Dot(center - cameraPosition, view);
        const int draw = ClassifyReflectionProbe(depthOfCenter, Magnitude(enlarged), nearPlane, farPlane);
        if (draw == kReflectionDrawQuad)
        {
            context.properties.SetFloat(names.lightAsQuad, 1.0F);
            const VertexInputBindings* channels = ActivatePass(material, 0, context);
            DrawLightQuad(camera, channels, 0.0F, 1.0F, 0.0F, 1.0F, nearPlane * 1.001F);
            continue;
        }
        // The default draw or an earlier quad left this at 1, so it has to be reset before a cube
        // is drawn.
        context.properties.SetFloat(names.lightAsQuad, 0.0F);
        if (draw == kReflectionDrawMarkedCube)
        {
            // First of two draws of the same cube. A surface inside the box fails the depth test
            // against the back face alone, so its mark bit flips once and stays set. One in front
            // of the box fails against both faces and flips back; one behind it fails against
            // neither.
            const VertexInputBindings* marking = MarkStencilVolume(device, context, 0, kStencilNonBackground);
            DrawBuiltinVolumeMesh("Cube.fbx", box, marking);
            // Marking left the colour writes closed. They are reopened before the activation, so
            // that the pass's own blend is the one in force for the draw.
            SetDeferredBlend(device, 15, 1, 0);
            const VertexInputBindings* channels = ActivatePass(material, 0, context);
            // Tests bits 128 and 16 together and writes bit 16 alone, zeroing it on each outcome.
            // A pixel at 208 gives 208 & 144 = 144, is shaded and drops to 192; the cube's other
            // face then reads 128 and is rejected. Clearing the mark also leaves the bit free for
            // the next probe.
            SetDeferredStencil(device, kCompareEqual, kStencilNonBackground | kStencilVolumeMark, kStencilVolumeMark,
                               kStencilZero, kStencilZero, kStencilZero, kStencilNonBackground | kStencilVolumeMark);
            DrawBuiltinVolumeMesh("Cube.fbx", box, channels);
            continue;
        }
        const VertexInputBindings* channels = ActivatePass(material, 0, context);
        if (draw == kReflectionDrawCubeInside)
        {
            // Near the camera the front faces may be cut by the near plane, so the back faces are
            // drawn instead, where the stored surface lies before them. Set after the activation
            // to replace the pass's own cull and depth states.
            SetDeferredRaster(device, 1);
            SetDeferredDepth(device, false, kCompareGreater);
        }
        // Reads bit 128 alone, so a pixel of any G-buffer object passes whatever its lower bits:
        // 232 & 128 = 128. Background pixels are skipped, and since all operations keep, the write
        // mask of 255 changes nothing.
        SetDeferredStencil(device, kCompareEqual, kStencilNonBackground, 255, kStencilKeep, kStencilKeep, kStencilKeep,
                           kStencilNonBackground);
        DrawBuiltinVolumeMesh("Cube.fbx", box, channels);
    }
    // The last cube leaves its stencil test set; it is turned off before the camera event's
    // commands and the caller's next draws.
    SetDeferredStencilOff(device);
    RunCameraEvent(camera, kCameraEventAfterReflections);
    return texture;
}

void CompositeDeferredReflections(RenderLoop& loop, Orvex::Material& material, RenderTexture* reflections,
                                  RenderSurfaceBase* lighting, RenderSurfaceBase* depth, bool hdr,
                                  ShaderPassContext& context)
{
    using namespace DeferredReflectionsDetail;
    // The composite is pass 1, so a material with fewer than two passes is left alone, and the
    // lighting target stays as it was.
    if (reflections == nullptr || PassCount(material) <= 1)
        return;
    const Names& names = GetNames();
    // Has to be set before pass 1 is activated, as the same properties hold the probes' pair after
    // RenderDeferredReflections when both get the same material.
    material.SetFloat(names.srcBlend, hdr ? 1.0F : 2.0F);
    material.SetFloat(names.dstBlend, hdr ? 1.0F : 0.0F);
    SetGlobalTextureProperty(names.reflections, reflections, context);
    context.properties.SetFloat(names.lightAsQuad, 1.0F);
    // Binding the lighting target takes the place of the reflections texture as colour target, so
    // the quad does not read the texture it is drawing into.
    BindDeferredSurfaces(1, &lighting, depth);
    Camera& camera = loop.GetCamera();
    const VertexInputBindings* channels = ActivatePass(material, 1, context);
    DrawLightQuad(camera, channels, 0.0F, 1.0F, 0.0F, 1.0F, camera.GetProjectionNear() * 1.001F);
}
