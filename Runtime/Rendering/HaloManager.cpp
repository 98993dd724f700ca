/*
 * Keeps a list of halos addressed by handle and draws those the current camera sees as one
 * triangle strip. Render moves each halo into camera space, drops those too close or on culled
 * layers, and hands copies to vertex jobs that call WriteHaloVertices. The strip is then drawn
 * with identity matrices through the material's first pass. A single instance is shared through a
 * global pointer, and its creation and destruction also register it with and remove it from the
 * render manager.
 */
#include "Runtime/Rendering/HaloManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/ColorUVVertexJobs.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/ShaderAssets/Shader.h"

#include <cmath>

namespace HaloManagerDetail
{
HaloManager* s_HaloManager = nullptr;

// Position, colour and the first texture coordinate.
const UInt32 kHaloChannelMask =
    (1U << kShaderChannelVertex) | (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord0);

typedef ColorUVVertexJobs<HaloRecord, HaloManager::kHalosPerJob, HaloVertex, HaloManager::kVerticesPerHalo,
                          &HaloManager::WriteHaloVertices>
    HaloVertexJobs;
} // namespace HaloManagerDetail

HaloManager::HaloManager() : m_Halos(kMemRenderer), m_Material(0) {}

// The material is a hidden object: it goes with the other objects.
HaloManager::~HaloManager() = default;

int HaloManager::AddHalo()
{
    HaloRecord record;
    // Halos are appended, so the last handle is the largest and one more is unique among the
    // living. A number can return: after removing 3 from 1, 2, 3 the next halo is 3 again, while
    // after removing 2 it is 4.
    record.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(record);
    return record.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, int layers)
{
    // A handle that is not in the list changes nothing.
    for (HaloRecord& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.size = size;
        halo.layers = layers;
        return;
    }
}

void HaloManager::RemoveHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
    {
        if (m_Halos[i].handle == handle)
        {
            // The remaining halos must stay in ascending handle order, because AddHalo derives the
            // next handle from the last one.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
    }
}

Orvex::Material* HaloManager::GetMaterial()
{
    // The lookup by ID fails once the material has been destroyed, and a new one is then made.
    Orvex::Material* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(m_Material));
    if (material != nullptr)
        return material;
    // Looked up again on every render until the shader exists.
    Shader* shader = FindColorUVShader("Hidden/Internal-Halo", "Internal-Halo.shader");
    if (shader == nullptr)
        return nullptr;
    material = Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
    m_Material = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void HaloManager::WriteHaloVertices(const HaloRecord& halo, bool linearColors, HaloVertex* out)
{
    const float x = halo.cameraSpacePosition.x;
    const float y = halo.cameraSpacePosition.y;
    const float z = halo.cameraSpacePosition.z;
    const float s = halo.size;
    ColorRGBA32 c = halo.color;
    // Closer than two sizes: the disc fades out as it comes to one size from the camera.
    if (z > -2.0F * s)
    {
        // k runs from 0 at one size to 255 at two. At z = -1.5 s it is 128, and a channel of 255
        // becomes 255 * 129 >> 8 = 128; at one size 255 becomes 0. Render lets nothing nearer
        // through, which keeps k from going negative, and a halo of size 0 never reaches this
        // division.
        const int k = int(std::floor(-255.0F * z / s - 255.0F + 0.5F));
        const auto fade = [k](UInt8 channel) { return UInt8((int(channel) * (k + 1)) >> 8); };
        c = ColorRGBA32(fade(c.r), fade(c.g), fade(c.b), fade(c.a));
    }
    // Converted after the fade, so the fade works on the colour bytes as they were given.
    if (linearColors)
        ColorUVBytesToLinear(c);
    // Raised towards the camera by a third of the size, which makes the disc a shallow cone.
    const HaloVertex centre = {Vector3f(x, y, z + 0.333F * s), c, 0.5F, 0.5F};
    const HaloVertex rim[8] = {
        {Vector3f(x - s, y, z), c, 0.0F, 0.5F}, {Vector3f(x - s, y - s, z), c, 0.0F, 0.0F},
        {Vector3f(x, y - s, z), c, 0.5F, 0.0F}, {Vector3f(x + s, y - s, z), c, 1.0F, 0.0F},
        {Vector3f(x + s, y, z), c, 1.0F, 0.5F}, {Vector3f(x + s, y + s, z), c, 1.0F, 1.0F},
        {Vector3f(x, y + s, z), c, 0.5F, 1.0F}, {Vector3f(x - s, y + s, z), c, 0.0F, 1.0F},
    };
    // The doubled centres at both ends join successive halos with degenerate triangles.
    int n = 0;
    out[n++] = centre;
    out[n++] = centre;
    // The ninth step repeats rim[0] to close the circle. Returning to the centre after each rim
    // vertex makes a fan out of a strip, every second triangle having no area. With the extra
    // centres this writes 2 + 18 + 1 = 21 vertices, which kVerticesPerHalo has to match.
    for (int i = 0; i <= 8; ++i)
    {
        out[n++] = rim[i % 8];
        out[n++] = centre;
    }
    out[n++] = centre;
}

void HaloManager::Render(CullResults& results, ShaderPassContext& context)
{
    using namespace HaloManagerDetail;
    if (m_Halos.empty() || results.replacementShader != nullptr)
        return;
    Orvex::Material* material = GetMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevice();
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const UInt32 cullingMask = camera->GetCullingMask();
    const bool linearColors = GetActiveColorSpace() == kLinearColorSpace;
    HaloVertexJobs jobs(*device, sizeof(HaloVertex));
    int drawn = 0;
    for (HaloRecord& halo : m_Halos)
    {
        // Stored in the record because WriteHaloVertices reads this position and not the world
        // one; it must be set before the copy below.
        halo.cameraSpacePosition = worldToCamera.MultiplyPoint3(halo.position);
        // The whole disc in front of the camera, which looks along -z.
        if (!(halo.cameraSpacePosition.z <= -halo.size) || (UInt32(halo.layers) & cullingMask) == 0)
            continue;
        // The job gets its own copy of the record, taken after the camera-space position is known.
        jobs.Add(linearColors) = halo;
        ++drawn;
        if (jobs.OpenCount() == kHalosPerJob)
            jobs.Close();
    }
    DynamicVBOChunkHandle chunk;
    if (!jobs.Run(kPrimitiveTriangleStrip, chunk))
        return;

    // The vertices are already in camera space, so view and world must not transform them again.
    const ColorUVIdentityViewWorld identity(*device);
    if (const VertexInputBindings* channels = material->ActivatePass(0, context, shader->ActiveSubShaderIndex()))
    {
        // One strip without indices covers all accepted halos: three of them make 63 vertices.
        const DynamicVBOSubRange range = {sizeof(HaloVertex), 0, UInt32(drawn) * kVerticesPerHalo, 0, 0};
        device->GetDynamicVBO().DrawChunk(chunk, *channels, kHaloChannelMask,
                                          GetColorUVDeclaration(*device, channels->channelMask), &range, 1);
    }
}

void CreateHaloManager(RenderManager& manager)
{
    using HaloManagerDetail::s_HaloManager;
    // A second call keeps the existing manager, so it is registered once.
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = ORVEX_NEW_ALIGNED(HaloManager, kMemDefault, 16)();
    manager.AddRenderable(HaloManager::kRenderQueue, s_HaloManager);
}

void DestroyHaloManager(RenderManager& manager)
{
    using HaloManagerDetail::s_HaloManager;
    if (s_HaloManager == nullptr)
        return;
    // Taken off the render manager before deletion, so that no pointer to the freed object stays
    // registered.
    manager.RemoveRenderable(s_HaloManager);
    ORVEX_DELETE(s_HaloManager, kMemDefault);
    // Null again, so a later CreateHaloManager can make a new one.
    s_HaloManager = nullptr;
}

HaloManager* GetHaloManager()
{
    return HaloManagerDetail::s_HaloManager;
}
