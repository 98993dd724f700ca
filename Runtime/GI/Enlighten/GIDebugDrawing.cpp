#include "Runtime/GI/Enlighten/GIDebugDrawing.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>
#include <cstring>

namespace GIDebugDrawingDetail
{
const ColorRGBA kLayoutColor(125.0F / 255.0F, 176.0F / 255.0F, 250.0F / 255.0F, 95.0F / 255.0F);
const ColorRGBA kScaledFrameColor(1.0F, 1.0F, 1.0F, 1.0F);
const ColorRGBA kOwnSizeFrameColor(0.949F, 0.722F, 0.267F, 1.0F);
const UInt32 kDebugMaterialHideFlags = 61;

// A material of the named shader, made once the shader can be found and kept.
Orvex::Material* FindMaterialForShader(SInt32& materialID, const char* shaderName)
{
    if (Orvex::Material* existing = CastObjectTo<Orvex::Material>(Object::IDToPointer(materialID)))
        return existing;
    ScriptMapper* mapper = GetScriptMapperPointer();
    Shader* shader = mapper != nullptr ? mapper->LookupShaderByName(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Orvex::Material* material = Orvex::Material::NewForShader(shader, kDebugMaterialHideFlags);
    materialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

SInt32 s_TextureUV = 0, s_Color = 0, s_UV1sAsPositions = 0;
// The channels of the colour material as last set up, for the box drawn with it.
const VertexInputBindings* s_ColorChannels = nullptr;

const VertexInputBindings* ActivateFirstPass(Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    return material.ActivatePass(0, GetShaderPassContext(), shader->ActiveSubShaderIndex());
}

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    BuiltinShaderParams::FindVector(name, &index);
    return index;
}

// Saves the viewport and the world, view and projection matrices; restores them when it goes.
struct GfxMatrixScope
{
    explicit GfxMatrixScope(GfxDevice& device) : device(device)
    {
        device.GetViewport(viewport);
        std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
        std::memcpy(view, device.GetViewMatrix(), sizeof(view));
        std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
    }
    ~GfxMatrixScope()
    {
        device.SetViewport(viewport);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    GfxDevice& device;
    RectInt viewport;
    float world[16], view[16], projection[16];
};

void DrawUnitQuad(GfxDevice& device, const VertexInputBindings* channels)
{
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const float* corner : kCorners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0F);
        device.ImmediateVertex(corner[0], corner[1], 0.0F);
    }
    device.ImmediateEnd();
}
} // namespace GIDebugDrawingDetail

void SetLightmapScaleOffsets(const Vector4f& scaleOffset)
{
    using namespace GIDebugDrawingDetail;
    static const int s_Static = BuiltinVectorIndex("orvex_LightmapST");
    static const int s_Dynamic = BuiltinVectorIndex("orvex_DynamicLightmapST");
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (s_Static >= 0)
        device->GetBuiltinParamValues().GetVector(s_Static) = scaleOffset;
    if (s_Dynamic >= 0)
        device->GetBuiltinParamValues().GetVector(s_Dynamic) = scaleOffset;
}

const VertexInputBindings* SetupTextureUVMaterial(Texture* texture, int type, const Vector4f& scaleOffset)
{
    using namespace GIDebugDrawingDetail;
    Orvex::Material* material = FindMaterialForShader(s_TextureUV, "Hidden/GIDebug/TextureUV");
    if (material == nullptr)
        return nullptr;
    material->SetTexture(FastPropertyName::AssignID("_MainTex"), texture);
    material->SetFloat(FastPropertyName::AssignID("_StaticUV1"), type == 5 || type == 6 ? 1.0F : 0.0F);
    const float decode = type == 2 ? 97.0F : (type == 3 || type == 5 ? 5.0F : -1.0F);
    material->SetColor(FastPropertyName::AssignID("_Decode_HDR"), ColorRGBA(decode, 1.0F, 0.0F, 0.0F));
    const bool gamma = GetActiveColorSpace() == ColorSpace::kGammaColorSpace;
    material->SetFloat(FastPropertyName::AssignID("_ConvertToLinearSpace"),
                       (type == 2 || type == 3) && gamma ? 1.0F : 0.0F);
    SetLightmapScaleOffsets(scaleOffset);
    return ActivateFirstPass(*material);
}

const VertexInputBindings* SetupColorMaterial(const ColorRGBA& color)
{
    using namespace GIDebugDrawingDetail;
    Orvex::Material* material = FindMaterialForShader(s_Color, "Unlit/Color");
    if (material == nullptr)
        return nullptr;
    material->SetColor(FastPropertyName::AssignID("_Color"), color);
    s_ColorChannels = ActivateFirstPass(*material);
    return s_ColorChannels;
}

const VertexInputBindings* SetupUV1sAsPositionsMaterial(const ColorRGBA& color, const Vector4f& scaleOffset, int uvSet)
{
    using namespace GIDebugDrawingDetail;
    if (uvSet == -1)
        return nullptr;
    Orvex::Material* material = FindMaterialForShader(s_UV1sAsPositions, "Hidden/GIDebug/UV1sAsPositions");
    if (material == nullptr)
        return nullptr;
    material->SetColor(FastPropertyName::AssignID("_Color"), color);
    material->SetFloat(FastPropertyName::AssignID("_StaticUV1"), uvSet == 0 ? 1.0F : 0.0F);
    SetLightmapScaleOffsets(scaleOffset);
    return ActivateFirstPass(*material);
}

void DrawRendererUVLayout(int uvSet, Object& object)
{
    using namespace GIDebugDrawingDetail;
    MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(&object);
    GfxDevice* device = GetGfxDevice();
    if (renderer == nullptr || device == nullptr || renderer->GetMeshPtr() == nullptr)
        return;
    Vector4f scaleOffset(1.0F, 1.0F, 0.0F, 0.0F);
    if (uvSet == 1)
    {
        if (const LightmapSettings* settings = PeekLightmapSettings())
        {
            const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
            if (const EnlightenRendererInformation* entry = mapping.GetRendererInformation(renderer->GetInstanceID()))
                scaleOffset = mapping.GetDynamicLightmapScaleOffset(renderer, *entry);
        }
    }
    else if (uvSet == 0 && renderer->GetMaterialCount() <= 1)
    {
        scaleOffset = renderer->GetLightmapTilingOffset();
    }
    const VertexInputBindings* channels = SetupUV1sAsPositionsMaterial(kLayoutColor, scaleOffset, uvSet);
    if (channels == nullptr)
        return;
    device->SetWireframe(true);
    for (int slot = 0; slot < std::max(1, renderer->GetMaterialCount()); ++slot)
        DrawMeshWithChannels(channels, *renderer->GetMeshPtr(), renderer->GetSubsetIndex(slot),
                             renderer->GetAdditionalVertexStreamsMesh());
    device->SetWireframe(false);
}

void DrawDebugTextureView(Texture* texture, int uvSet, Object* object, int type, float screenFraction, int screenWidth,
                          int screenHeight)
{
    using namespace GIDebugDrawingDetail;
    GfxDevice* device = GetGfxDevice();
    if (texture == nullptr || device == nullptr)
        return;
    GfxMatrixScope scope(*device);
    const GIDebugViewRect rect = ComputeGIDebugViewRect(texture->GetDataWidth(), texture->GetDataHeight(), screenWidth,
                                                        screenHeight, screenFraction);
    Matrix4x4f projection;
    projection.SetOrtho(0.0F, 1.0F, 0.0F, 1.0F, -1.0F, 1.0F);
    device->SetProjectionMatrix(projection.GetPtr());
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());

    const VertexInputBindings* frame =
        SetupColorMaterial(screenFraction > 0.0F ? kScaledFrameColor : kOwnSizeFrameColor);
    if (frame != nullptr)
    {
        device->SetViewport(RectInt{rect.frameX, rect.frameY, rect.frameWidth, rect.frameHeight});
        DrawUnitQuad(*device, frame);
    }
    const VertexInputBindings* picture = SetupTextureUVMaterial(texture, type, Vector4f(1.0F, 1.0F, 0.0F, 0.0F));
    device->SetViewport(RectInt{rect.textureX, rect.textureY, rect.textureWidth, rect.textureHeight});
    if (picture != nullptr)
        DrawUnitQuad(*device, picture);
    if (frame != nullptr && picture != nullptr && object != nullptr && screenFraction > 0.0F)
        DrawRendererUVLayout(uvSet, *object);
}

void DrawWireBox(GfxDevice& device, const AABB& bounds)
{
    const Vector3f e = bounds.m_Extent * 1.01F;
    const Vector3f c = bounds.m_Center;
    Vector3f corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 4) ? e.y : -e.y), c.z + ((i & 2) ? e.z : -e.z));
    // Lower face (0, 1, 3, 2), upper face (4, 5, 7, 6), then the verticals.
    static const int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                      {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    device.ImmediateBegin(kPrimitiveLines, GIDebugDrawingDetail::s_ColorChannels);
    for (const int* edge : kEdges)
    {
        device.ImmediateVertex(corners[edge[0]].x, corners[edge[0]].y, corners[edge[0]].z);
        device.ImmediateVertex(corners[edge[1]].x, corners[edge[1]].y, corners[edge[1]].z);
    }
    device.ImmediateEnd();
}

void DrawBoundsBox(const AABB& bounds)
{
    using namespace GIDebugDrawingDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    float world[16];
    std::memcpy(world, device->GetWorldMatrix(), sizeof(world));
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    if (SetupColorMaterial(kLayoutColor) != nullptr)
        DrawWireBox(*device, bounds);
    device->SetWorldMatrix(world);
}

void DestroyGIDebugMaterials()
{
    using namespace GIDebugDrawingDetail;
    for (SInt32* id : {&s_TextureUV, &s_Color, &s_UV1sAsPositions})
    {
        if (Object* material = Object::IDToPointer(*id))
            DestroySingleObject(material);
        *id = 0;
    }
    s_ColorChannels = nullptr;
}
