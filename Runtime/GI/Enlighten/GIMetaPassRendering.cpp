/*
 * Draws renderers into small images with their meta pass, reads the pixels back, and captures the
 * skybox as six cube faces. RenderSystemAlbedoWithMetaPass gathers a system's renderers and chart
 * ids, then goes through RenderAlbedo and RenderEmission to RenderMetaPassImage, which draws, and
 * FinishMetaImage, which dilates and shrinks. The drawing functions change shared device state
 * such as matrices, render target, wireframe and culling, so they save or reset what they touch,
 * and they end a frame only if they began it.
 */
#include "Runtime/GI/Enlighten/GIMetaPassRendering.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIInputs.h"
#include "Runtime/GI/Enlighten/GIMetaImage.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Skybox.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/Textures/RasterImage.h"

#include <cstring>
#include <vector>

namespace GIMetaPassRenderingDetail
{
const int kTerrainClassID = 218;

// Property ids, -1 until the static object below assigns them.
int s_OneOverOutputBoost = -1;
int s_MaxOutputValue = -1;
int s_UseLinearSpace = -1;

void InitializeMetaPassProperties()
{
    s_OneOverOutputBoost = FastPropertyName::AssignID("orvex_OneOverOutputBoost");
    s_MaxOutputValue = FastPropertyName::AssignID("orvex_MaxOutputValue");
    s_UseLinearSpace = FastPropertyName::AssignID("orvex_UseLinearSpace");
}

struct PropertyIDs
{
    PropertyIDs() { InitializeMetaPassProperties(); }
};
// Its constructor assigns the ids during static initialisation, so DrawMetaPass can use them
// without a check.
const PropertyIDs s_PropertyIDs;

int BuiltinVectorIndex(const char* name)
{
    // Stays -1 if the lookup does not set it; callers test for >= 0 before they index the
    // parameter values.
    int index = -1;
    BuiltinShaderParams::FindVector(name, &index);
    return index;
}

// Restores the device's matrices when it goes.
struct SavedMatrices
{
    explicit SavedMatrices(GfxDevice& device) : device(device)
    {
        // The values are copied, so they outlast the matrix calls made while this object lives.
        std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
        std::memcpy(view, device.GetViewMatrix(), sizeof(view));
        std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
    }
    ~SavedMatrices()
    {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    GfxDevice& device;
    float world[16], view[16], projection[16];
};
} // namespace GIMetaPassRenderingDetail

// ID 0 means no object and is answered without a lookup.
Object* FindObjectByInstanceID(SInt32 instanceID)
{
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}

namespace
{
// The class must match exactly; an object of a derived class is not returned. The callers' casts
// to MeshRenderer rely on this check.
Object* FindOfClass(SInt32 instanceID, int classID)
{
    Object* object = FindObjectByInstanceID(instanceID);
    return object != nullptr && object->GetClassID() == classID ? object : nullptr;
}
} // namespace

Object* FindMeshRendererByInstanceID(SInt32 instanceID)
{
    return FindOfClass(instanceID, ClassID(MeshRenderer));
}

Object* FindTerrainByInstanceID(SInt32 instanceID)
{
    return FindOfClass(instanceID, GIMetaPassRenderingDetail::kTerrainClassID);
}

Object* FindLightByInstanceID(SInt32 instanceID)
{
    return FindOfClass(instanceID, ClassID(Light));
}

// Looks only in the active subshader and from its last pass down, so the last of several meta
// passes wins. Returns -1 when the shader, its runtime form or a valid subshader is absent, which
// callers treat as a reason to use the default material.
int FindMetaPass(const Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return -1;
    const Fragmatic::RuntimeShader& runtime = *shader->GetRuntimeShader();
    const int subShader = shader->ActiveSubShaderIndex();
    if (subShader < 0 || subShader >= runtime.GetSubShaderCount())
        return -1;
    const Fragmatic::SubShader& passes = runtime.GetSubShader(subShader);
    for (int p = passes.GetPassCount() - 1; p >= 0; --p)
    {
        if (passes.GetPass(p)->GetLightMode() == kLightModeMeta)
            return p;
    }
    return -1;
}

// Draws each record's mesh once per material slot with the meta pass. The target, matrices and
// wireframe state are the caller's business, which lets RenderMetaPassImage call this twice with
// only the wireframe state changed.
void DrawMetaPass(int flags, const AlbedoRendererRecord* renderers, int count, int mode)
{
    using namespace GIMetaPassRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ShaderPassContext& context = GetShaderPassContext();
    Orvex::Material* defaultMaterial = Orvex::Material::GetDefaultStandard();
    // Looked up once, as it serves every slot whose own material has no meta pass.
    const int defaultPass = defaultMaterial != nullptr ? FindMetaPass(*defaultMaterial) : -1;

    context.properties.SetVector(FastPropertyName::AssignID("orvex_MetaVertexControl"), GetMetaVertexControl(flags));
    context.properties.SetVector(FastPropertyName::AssignID("orvex_MetaFragmentControl"),
                                 GetMetaFragmentControl(flags, mode));
    float albedoBoost = 1.0F;
    if (LightmapSettings* settings = PeekLightmapSettings())
        albedoBoost = settings->GetGISettings().m_AlbedoBoost;
    // The shader gets the reciprocal, so a boost of 2 is sent as 0.5. A boost of 0 would divide by
    // zero and is sent as 1.
    context.properties.SetFloat(s_OneOverOutputBoost, albedoBoost != 0.0F ? 1.0F / albedoBoost : 1.0F);
    context.properties.SetFloat(s_MaxOutputValue, 0.97F);
    context.properties.SetFloat(s_UseLinearSpace, GetActiveColorSpace() == ColorSpace::kLinearColorSpace ? 1.0F : 0.0F);
    // The names are resolved on the first call only; the indices are then reused for every draw.
    static const int s_LightmapST = BuiltinVectorIndex("orvex_LightmapST");
    static const int s_DynamicLightmapST = BuiltinVectorIndex("orvex_DynamicLightmapST");

    for (int i = 0; i < count; ++i)
    {
        // Terrains are drawn through the terrain module, which this engine does not have.
        MeshRenderer* renderer = static_cast<MeshRenderer*>(FindMeshRendererByInstanceID(renderers[i].instanceID));
        // A record may name an object that is gone or is no mesh renderer; it is skipped and the
        // rest are still drawn.
        if (renderer == nullptr || renderer->GetMeshPtr() == nullptr || renderer->GetMaterialCount() == 0)
            continue;
        Mesh& mesh = *renderer->GetMeshPtr();
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        // Both parameters get the record's scale and offset, so the mesh has the same placement
        // whichever of the two the shader reads.
        if (s_LightmapST >= 0)
            values.GetVector(s_LightmapST) = renderers[i].lightmapST;
        if (s_DynamicLightmapST >= 0)
            values.GetVector(s_DynamicLightmapST) = renderers[i].lightmapST;
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
        {
            Orvex::Material* material = renderer->GetMaterial(slot).Dereference();
            int pass = material != nullptr ? FindMetaPass(*material) : -1;
            // Covers an empty slot as well as a material without a meta pass. Material and pass
            // are replaced together, since a pass index only has meaning within its own shader.
            if (pass < 0)
            {
                material = defaultMaterial;
                pass = defaultPass;
            }
            if (material == nullptr || pass < 0)
            {
                PrintConsole(
                    "GI: material does not have Meta pass, and could not find default material. Object will not be "
                    "affecting GI.\n");
                continue;
            }
            // Tested after the fallback, so for a replaced material the default material's flags
            // decide whether the slot emits.
            if (!IsDrawnInMetaMode(mode, flags, material->GetLightmapFlags()))
                continue;
            const VertexInputBindings* channels =
                material->ActivatePass(pass, context, material->GetShader()->ActiveSubShaderIndex());
            DrawMeshWithChannels(channels, mesh, renderer->GetSubsetIndex(slot),
                                 renderer->GetAdditionalVertexStreamsMesh());
        }
    }
}

// Draws the records into a temporary target and returns the pixels in image as RGBA bytes. False
// means that there was no device, pool or target, that the size was not positive, or that binding
// or reading back failed.
bool RenderMetaPassImage(int mode, int width, int height, const AlbedoRendererRecord* renderers, int count, int flags,
                         RasterImage& image)
{
    using namespace GIMetaPassRenderingDetail;
    GfxDevice* device = GetGfxDevice();
    TempBufferPool* pool = GetTempBufferPool();
    if (device == nullptr || pool == nullptr || width <= 0 || height <= 0)
        return false;
    image.Reformat(width, height, kTexFormatARGB32, true);
    RenderTexture* target =
        pool->GetTempBuffer(width, height, kDepthFormatNone, kRTFormatARGB32, 0, mode == 1 ? 1 : 0, 1);
    if (target == nullptr)
        return false;
    // A frame is begun only when the caller is not already inside one, and the same flag decides
    // whether it is ended below.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    // The write mode has to follow the target's own setting while it is drawn to; the old mode is
    // put back at the end.
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(target->GetSRGBReadWrite());
    bool readBack = false;
    if (RenderTexture::BindTarget(target, 0, -1, 0))
    {
        // Alpha 0 everywhere: texels that no triangle reaches keep it, and dilation later takes
        // them as empty.
        device->Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
        {
            SavedMatrices saved(*device);
            Matrix4x4f projection;
            // With view and world at identity, the unit square from (0, 0) to (1, 1) fills the
            // image, so a vertex placed at (0.5, 0.5) lands in its middle.
            projection.SetOrtho(0.0F, 1.0F, 0.0F, 1.0F, -1.0F, 1.0F);
            const bool invert = device->GetInvertProjectionMatrix();
            // Switched off before the projection is set, so that the matrix goes in under the
            // plain convention.
            device->SetInvertProjectionMatrix(false);
            device->SetProjectionMatrix(projection.GetPtr());
            device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
            device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
            DrawMetaPass(flags, renderers, count, mode);
            // The wireframe draw covers texels that thin triangles miss; a device without
            // wireframes draws the filled geometry again.
            const bool wireframe = device->GetWireframe();
            device->SetWireframe(true);
            DrawMetaPass(flags, renderers, count, mode);
            device->SetWireframe(wireframe);
            // Reads from the bound target, so it has to come before the target is released and
            // unbound.
            readBack = device->ReadbackImage(image, 0, 0, width, height, 0, 0);
            // Put back before saved goes out of scope, so the old projection is restored under the
            // flag it was set with.
            device->SetInvertProjectionMatrix(invert);
        }
    }
    pool->ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    // From here on the bytes are R, G, B, A although the image still calls itself ARGB32.
    // FinishMetaImage relies on alpha being the fourth byte.
    SwizzleARGBToRGBA(image.GetPixels(), width, height);
    device->SetSRGBWrite(sRGBWrite);
    RenderTexture::BindTarget(nullptr);
    return readBack;
}

// With postProcess 1 the destination receives the image after downsampleCount halvings; with any
// other value it receives the full size and both counts and the chart ids are ignored. The caller
// has to size the destination to match.
void FinishMetaImage(const RasterImage& image, UInt8* destination, int downsampleCount, int dilationCount,
                     int postProcess, const SInt32* chartIds)
{
    if (postProcess == 1)
    {
        DilateAndDownsample(image.GetPixels(), image.GetWidth(), image.GetHeight(), downsampleCount, dilationCount,
                            destination, chartIds);
        return;
    }
    std::memcpy(destination, image.GetPixels(), size_t(image.GetWidth()) * image.GetHeight() * 4);
}

namespace
{
bool RenderMeta(int mode, int width, int height, const AlbedoRendererRecord* renderers, int count, UInt8* destination,
                int downsampleCount, int dilationCount, int flags, int postProcess, const SInt32* chartIds)
{
    // Lives only for this call; the destination is written after a successful render and stays
    // untouched otherwise.
    RasterImage image;
    if (!RenderMetaPassImage(mode, width, height, renderers, count, flags, image))
        return false;
    FinishMetaImage(image, destination, downsampleCount, dilationCount, postProcess, chartIds);
    return true;
}
} // namespace

bool RenderAlbedo(int width, int height, const AlbedoRendererRecord* renderers, int count, UInt8* destination,
                  int downsampleCount, int dilationCount, int flags, int postProcess, const SInt32* chartIds)
{
    GfxDevice* device = GetGfxDevice();
    // The null renderer is refused as well, because it exists as a device but draws nothing that
    // could be read back.
    if (device == nullptr || device->GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderMeta(0, width, height, renderers, count, destination, downsampleCount, dilationCount, flags,
                      postProcess, chartIds);
}

// Logs nothing itself; without a device it returns false from RenderMetaPassImage.
bool RenderEmission(int width, int height, const AlbedoRendererRecord* renderers, int count, UInt8* destination,
                    int downsampleCount, int dilationCount, int flags, int postProcess, const SInt32* chartIds)
{
    return RenderMeta(1, width, height, renderers, count, destination, downsampleCount, dilationCount, flags,
                      postProcess, chartIds);
}

// Fills albedo, and emission if asked, with width x height RGBA texels for one system. Both are
// drawn at twice the size, dilated once and halved once, so each result texel averages 2 x 2 drawn
// ones.
bool RenderSystemAlbedoWithMetaPass(const Hash128& systemGuid, int width, int height, UInt8* albedo, UInt8* emission,
                                    bool renderEmission)
{
    LightmapSettings* settings = PeekLightmapSettings();
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (settings == nullptr || albedo == nullptr || emission == nullptr || width <= 0 || height <= 0)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int systemIndex = mapping.FindSystemIndex(systemGuid);
    const EnlightenRendererInformation* first = mapping.GetFirstRendererOfSystem(systemIndex);
    std::vector<AlbedoRendererRecord> records;
    // The system's renderers lie one after another from first. An unknown system gives a null
    // first, so no records are made and the images are rendered empty.
    for (int i = 0; first != nullptr && i < mapping.GetRendererCountOfSystem(systemIndex); ++i)
    {
        const EnlightenRendererInformation& information = first[i];
        AlbedoRendererRecord record;
        record.instanceID = information.renderer.GetInstanceID();
        const BaseRenderer* renderer = static_cast<MeshRenderer*>(FindMeshRendererByInstanceID(record.instanceID));
        record.lightmapST = mapping.GetDynamicLightmapScaleOffset(renderer, information);
        // Scale 1 and offset 0; the drawing code here does not read it.
        record.terrainST = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
        records.push_back(record);
    }
    // The system's chart map keeps dilation from filling across charts. Dilation runs on the
    // image of twice the size, so each chart texel stands for the 2 x 2 texels it covers there.
    std::vector<SInt32> charts;
    if (manager != nullptr)
    {
        RadiosityData* data = manager->GetDataStore().FindSystemData(manager->LookupRadiosityHash(systemGuid));
        // The map is used only if its size matches the request exactly. Otherwise charts stays
        // empty and dilation may fill from any covered neighbour.
        if (data != nullptr && data->chartMap != nullptr && data->chartMap->pixels != nullptr &&
            data->chartMap->width == width && data->chartMap->height == height)
        {
            charts.resize(size_t(width) * height * 4);
            for (int y = 0; y < 2 * height; ++y)
            {
                // Integer halving finds the chart texel. With width 8, image texel (5, 3) is entry
                // 3 * 16 + 5 = 53 and takes chart texel (2, 1), which is entry 10.
                for (int x = 0; x < 2 * width; ++x)
                    charts[size_t(y) * 2 * width + x] = data->chartMap->pixels[size_t(y / 2) * width + x / 2];
            }
        }
    }
    const SInt32* chartIds = charts.empty() ? nullptr : charts.data();
    // Holds the halved result, so width x height is enough although the render is twice that each
    // way.
    std::vector<UInt8> image(size_t(width) * height * 4);
    if (!RenderAlbedo(2 * width, 2 * height, records.data(), int(records.size()), image.data(), 1, 1, kGIMetaAlbedo, 1,
                      chartIds))
        return false;
    // Copied only after success: if albedo fails, both outputs stay as they were; if emission
    // fails, albedo has already been written.
    std::memcpy(albedo, image.data(), image.size());
    if (renderEmission)
    {
        // Only realtime emission is asked for, so materials that emit in baked lighting alone are
        // left out.
        if (!RenderEmission(2 * width, 2 * height, records.data(), int(records.size()), image.data(), 1, 1,
                            kGIMetaRealtimeEmission, 1, chartIds))
            return false;
        std::memcpy(emission, image.data(), image.size());
    }
    else
    {
        // Black with alpha 0, so the caller gets a defined image even when emission was not
        // rendered.
        std::memset(emission, 0, image.size());
    }
    return true;
}

// Draws the skybox once per cube face into one reused target and converts each face into buffer,
// which needs 6 * resolution * resolution * 4 floats. If it returns false after some faces were
// read, those are already in the buffer, so its content must not be used.
bool CaptureSkyboxEnvironment(Orvex::Material& skybox, const RenderSettings& settings, int resolution, float* buffer)
{
    using namespace GIMetaPassRenderingDetail;
    // The rows of each face's view rotation.
    static const float kFaceBasis[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    GfxDevice* device = GetGfxDevice();
    TempBufferPool* pool = GetTempBufferPool();
    if (buffer == nullptr || resolution <= 0 || device == nullptr || pool == nullptr || !HasShaderPassContext() ||
        !GetGraphicsCaps().hasRenderToTexture)
        return false;
    // Each return from here on has to end the frame if this call began it.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    // Asked after the frame has begun, so the answer holds for the frame that is about to be drawn
    // in.
    if (!device->IsValidState())
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    // Half floats keep a sky brighter than 1 (faces read back as float colours); otherwise 8-bit
    // colours, clamped to 1.
    const bool halfFloat = GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGBHalf];
    RenderTexture* target = pool->GetTempBuffer(resolution, resolution, kDepthFormatNone,
                                                halfFloat ? kRTFormatARGBHalf : kRTFormatARGB32, 0, 1, 1);
    if (target == nullptr)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    bool captured = false;
    {
        // The viewport is saved by hand, as SavedMatrices covers only the three matrices. It is
        // taken before binding and put back even if binding fails.
        RectInt viewport;
        device->GetViewport(viewport);
        SavedMatrices saved(*device);
        // The pixel format follows the target's choice, and ConvertEnvironmentFace picks its
        // conversion from it.
        RasterImage image(resolution, resolution, halfFloat ? kTexFormatARGBFloat : kTexFormatARGB32);
        if (RenderTexture::BindTarget(target, 0, -1, 0))
        {
            device->SetInvertCulling(true);
            Matrix4x4f projection;
            // 90 degrees at aspect 1 covers exactly one cube face, so the six views meet without
            // gap or overlap.
            projection.SetPerspective(90.0F, 1.0F, 0.1F, 10.0F);
            device->SetProjectionMatrix(projection.GetPtr());
            Skybox::SetupLighting();
            const Vector3f sun = GetGISunDirection(settings);
            static const int s_LightPosition = BuiltinVectorIndex("_WorldSpaceLightPos0");
            // Written after SetupLighting so that this direction is the one the sky is drawn with.
            // It is the same direction the environment key uses, which keeps key and image in
            // step; w = 0 marks a direction, not a position.
            if (s_LightPosition >= 0)
                device->GetBuiltinParamValues().GetVector(s_LightPosition) = Vector4f(sun.x, sun.y, sun.z, 0.0F);
            const int passCount = skybox.CountPasses();
            captured = true;
            for (int face = 0; face < 6; ++face)
            {
                // Only the rotation is filled in, so the camera stays at the origin. For face 0
                // the direction (1, 0, 0) becomes (0, 0, -1) in view space, which is straight
                // ahead.
                Matrix4x4f view = Matrix4x4f::identity;
                for (int row = 0; row < 3; ++row)
                {
                    for (int column = 0; column < 3; ++column)
                        view.Get(row, column) = kFaceBasis[face][row][column];
                }
                device->SetViewMatrix(view.GetPtr());
                device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
                // All faces share the target, so the previous one has to be cleared away first.
                device->Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
                // A skybox with six passes has one for each side; any other pass count gives -1
                // and the whole sky is drawn, of which the view keeps one face.
                const int pass = GetSkyboxPassForFace(face, passCount);
                if (pass >= 0)
                    Skybox::DrawFace(skybox, pass);
                else
                    Skybox::DrawSphere(skybox);
                // Read back within the loop, because the next face overwrites both target and
                // image. One failure gives up the whole capture.
                if (!device->ReadbackImage(image, 0, 0, resolution, resolution, 0, 0))
                {
                    captured = false;
                    break;
                }
                // The device reads the bottom row first; the faces are stored top row first.
                RasterView::FlipVertically(image);
                ConvertEnvironmentFace(buffer, settings.GetAmbientIntensity(), image, face);
            }
            // Reached after a failed read-back too, since break leaves only the face loop.
            device->SetInvertCulling(false);
        }
        device->SetViewport(viewport);
    }
    // By now the matrices and viewport are restored. The target goes back to the pool and is
    // unbound before the frame ends.
    pool->ReleaseTempBuffer(target);
    RenderTexture::BindTarget(nullptr);
    if (beganFrame)
        device->EndFrame();
    return captured;
}
