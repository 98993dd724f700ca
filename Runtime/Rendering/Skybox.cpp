/*
 * Draws the sky through the graphics device as a 36-vertex cube or a subdivided octahedron, chosen
 * by Render from the material's pass count. Render sets a world matrix centred on the camera and a
 * projection without a far limit, loads the lighting values, then hands over to DrawFace or
 * DrawSphere. Those two build their vertex buffer on first use and keep it in file-level pointers;
 * ReleaseBuffers clears these, so a later draw builds the mesh again. A counter of running probe
 * renders is shared with SetupLighting, which uses it to black out the sun.
 */
#include "Runtime/Rendering/Skybox.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>

namespace SkyboxDetail
{
struct CubeVertex
{
    float x, y, z;
    UInt8 color[4];
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of texture coordinate make 24. DrawFace uploads and
// draws with the constant, so the struct must not grow without it.
static_assert(sizeof(CubeVertex) == Skybox::kCubeVertexStride, "cube vertices are 24 bytes");

struct SphereVertex
{
    float x, y, z;
    UInt8 color[4];
    float u, v, w;
};
// 12 + 4 + 12 bytes. SphereDeclaration repeats the offsets 0, 12 and 16 as plain numbers, so
// reordering these fields means changing them there too.
static_assert(sizeof(SphereVertex) == Skybox::kSphereVertexStride, "sphere vertices are 28 bytes");

// Corners A, B, C, D of each face, listed as A, B, C, A, C, D.
const float kFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     // +Z
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, // -Z
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     // +X
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, // -X
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     // +Y
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, // -Y
};
// Indexed by corner like the faces above and shared by all six: A is the top left of the image, C
// the bottom right.
const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Expands the corner table into a plain triangle list, because the cube is drawn without an index
// buffer.
struct CubeData
{
    CubeData()
    {
        static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int face = 0; face < 6; ++face)
        {
            for (int i = 0; i < 6; ++i)
            {
                const int corner = kOrder[i];
                // Each face owns six consecutive vertices, which DrawFace relies on. Face 2 with i
                // = 4 fills vertex 16 with corner 2, that is C of +X: (1, -1, -1) at (1, 0).
                CubeVertex& vertex = vertices[face * 6 + i];
                vertex.x = kFaceCorners[face][corner][0];
                vertex.y = kFaceCorners[face][corner][1];
                vertex.z = kFaceCorners[face][corner][2];
                std::memset(vertex.color, 255, sizeof(vertex.color));
                vertex.u = kCornerUV[corner][0];
                vertex.v = kCornerUV[corner][1];
            }
        }
    }
    CubeVertex vertices[Skybox::kCubeVertexCount];
};

GfxBuffer* s_CubeBuffer = nullptr;
GfxBuffer* s_SphereBuffer = nullptr;
// Set together with s_SphereBuffer and meaningful only while that is not null; the horizon
// refinement makes the count depend on the generated mesh.
int s_SphereVertexCount = 0;

// Pushes the middle of the chord back out to the unit sphere: (1, 0, 0) and (0, 1, 0) give about
// (0.707, 0.707, 0). Opposite points would sum to zero and have no direction, but the edges split
// here span at most a quarter circle.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5F);
}

// Describes just those channels of SphereVertex that the pass asks for in its mask; the rest stay
// zeroed from the memset. The texture coordinate has three components here, unlike the cube's two.
VertexDeclaration* SphereDeclaration(GfxDevice& device, UInt32 channels)
{
    VertexChannelsLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    if ((channels & (1U << kShaderChannelVertex)) != 0)
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    if ((channels & (1U << kShaderChannelColor)) != 0)
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    if ((channels & (1U << kShaderChannelTexCoord0)) != 0)
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 3};
    return device.GetVertexDeclaration(layout);
}

// Writes index even when it returns null: -1 without a shader, otherwise whatever the shader
// reported, which may be out of range. Callers therefore test the pointer before they use the
// index.
const Fragmatic::SubShader* ActiveSubShader(Orvex::Material& material, int& index)
{
    Shader* shader = material.GetShader();
    Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    index = shader != nullptr ? shader->ActiveSubShaderIndex() : -1;
    if (runtime == nullptr || index < 0 || index >= runtime->GetSubShaderCount())
        return nullptr;
    return &runtime->GetSubShader(index);
}

// How many reflection-probe renders are running.
int s_ProbeRenders = 0;

// A name that the lookup does not find is skipped without an error, and the device's values stay
// as they were.
void SetVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    if (BuiltinShaderParams::FindVector(name, &index))
        device.GetBuiltinParamValues().GetVector(index) = value;
}
} // namespace SkyboxDetail

// The camera plays no part, so every camera gets the same material. The dynamic_cast gives null
// both for a null object and for one of another type.
Orvex::Material* GetCameraSkyboxMaterial(Camera&)
{
    RenderSettings* settings = PeekRenderSettings();
    return settings != nullptr ? dynamic_cast<Orvex::Material*>(settings->GetSkyboxMaterial().Resolve()) : nullptr;
}

const UInt8* Skybox::CubeVertexData()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const SkyboxDetail::CubeData s_Cube;
    return reinterpret_cast<const UInt8*>(s_Cube.vertices);
}

// For a point at distance d in front of a perspective camera, the elements set below give depth /
// w = 0.999999 - 1.999999 * n / d. That is -1 at d = n and stays just below 1 however large d
// grows, so the far plane never cuts the sky. With near 0.5, n is 0.005 and element 14 about
// -0.01.
Matrix4x4f Skybox::InfiniteProjection(Camera& camera)
{
    const float n = camera.GetNear() * 0.01F;
    // An orthographic camera keeps the identity here, so its size has no influence. Element 15
    // then stays 1, and w becomes 1 + d instead of d.
    Matrix4x4f projection = Matrix4x4f::identity;
    if (!camera.GetOrthographic())
        projection = camera.CalculateProjectionForNearFar(n, camera.GetFar(), camera.GetFov(), camera.GetAspect());
    const UInt32 nearlyMinusOne = 0xBF7FFFEFu;
    // Copied as bits so that the element holds exactly this float, slightly above -1; at -1
    // itself, distant points would round onto the far limit.
    std::memcpy(&projection.GetPtr()[10], &nearlyMinusOne, sizeof(float));
    projection.GetPtr()[11] = -1.0F;
    projection.GetPtr()[14] = n * -1.999999F;
    return projection;
}

void Skybox::GenerateSphere(dynamic_array<Vector3f>& positions)
{
    using SkyboxDetail::Midpoint;
    // The octahedron: four triangles around each pole.
    const Vector3f top(0, 1, 0);
    const Vector3f bottom(0, -1, 0);
    const Vector3f ring[4] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 0, -1)};
    dynamic_array<Vector3f> triangles(kMemTempAlloc);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = ring[i];
        const Vector3f& b = ring[(i + 1) % 4];
        // Eight triangles in all, one upper and one lower per quarter. The lower one lists a
        // before b because seen from below the ring runs the other way; both then face outward.
        for (const Vector3f& p : {top, b, a, bottom, a, b})
            triangles.push_back(Normalize(p));
    }
    // Three subdivisions into four, each keeping the winding.
    for (int level = 0; level < 3; ++level)
    {
        dynamic_array<Vector3f> next(kMemTempAlloc);
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            const Vector3f ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
            // Three corner triangles and the middle one, in the order of the parent. The count
            // goes 8, 32, 128, 512.
            for (const Vector3f& p : {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca})
                next.push_back(p);
        }
        triangles.swap(next);
    }
    // The band around the horizon is refined twice more, into three triangles each.
    for (int k = 0; k < 2; ++k)
    {
        // The limit is 0.5 in the first round and 0.25 in the second, so the mesh gets finer the
        // closer it is to the horizon.
        const float limit = std::pow(0.5F, float(k + 1));
        dynamic_array<Vector3f> next(kMemTempAlloc);
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f p[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
            // One corner above or below the band is enough to keep the triangle whole.
            if (std::fabs(p[0].y) > limit || std::fabs(p[1].y) > limit || std::fabs(p[2].y) > limit)
            {
                for (const Vector3f& v : p)
                    next.push_back(v);
                continue;
            }
            const float d01 = std::fabs(p[0].y - p[1].y);
            const float d12 = std::fabs(p[1].y - p[2].y);
            const float d20 = std::fabs(p[2].y - p[0].y);
            // X is the corner opposite the edge with the smallest height difference. That most
            // level edge, D-E, is left whole and the two steeper ones are split, which adds
            // vertices at new heights. The comparisons are strict, so a tie for the smallest falls
            // back to P2-P0.
            int x = 1; // edge P2-P0
            if (d01 < d12 && d01 < d20)
                x = 2;
            else if (d12 < d01 && d12 < d20)
                x = 0;
            const Vector3f& X = p[x];
            // Going on cyclically from X keeps the winding: x = 2 gives D = P0 and E = P1.
            const Vector3f& D = p[(x + 1) % 3];
            const Vector3f& E = p[(x + 2) % 3];
            const Vector3f A = Midpoint(X, D);
            const Vector3f B = Midpoint(X, E);
            for (const Vector3f& v : {X, A, B})
                next.push_back(v);
            // Cutting off the tip X, A, B leaves the quad A, D, E, B. It is divided along its
            // shorter diagonal, B-D or A-E, to avoid long thin triangles.
            if (Magnitude(B - D) <= Magnitude(A - E))
            {
                for (const Vector3f& v : {B, A, D, B, D, E})
                    next.push_back(v);
            }
            else
            {
                for (const Vector3f& v : {A, D, E, B, A, E})
                    next.push_back(v);
            }
        }
        triangles.swap(next);
    }
    // Replaces whatever the caller's array held; the old contents go away with the local array.
    positions.swap(triangles);
}

// Counts instead of setting a flag, so that after two calls and one EndReflectionProbeRender the
// outer render is still marked.
void Skybox::BeginReflectionProbeRender()
{
    ++SkyboxDetail::s_ProbeRenders;
}

void Skybox::EndReflectionProbeRender()
{
    // A surplus call is ignored. A negative count would swallow the next
    // BeginReflectionProbeRender.
    if (SkyboxDetail::s_ProbeRenders > 0)
        --SkyboxDetail::s_ProbeRenders;
}

bool Skybox::IsRenderingReflectionProbe()
{
    return SkyboxDetail::s_ProbeRenders > 0;
}

void Skybox::SetupLighting()
{
    using namespace SkyboxDetail;
    GfxDevice& device = *GetGfxDevice();
    // The sun's final colour and the direction towards it; black without a sun.
    RenderSettings::SunLight sun;
    const RenderSettings* settings = PeekRenderSettings();
    if (settings != nullptr && settings->GetSun(sun))
    {
        // A probe render blacks out only the colour; the direction below still follows the sun, so
        // a sky that shades by sun direction keeps its look.
        const Vector4f color = s_ProbeRenders > 0
                                   ? Vector4f(0.0F, 0.0F, 0.0F, 0.0F)
                                   : Vector4f(sun.finalColor.r, sun.finalColor.g, sun.finalColor.b, sun.finalColor.a);
        SetVector(device, "_LightColor0", color);
        // Forward points away from the sun, hence the negation. The zero w marks a direction, not
        // a position.
        SetVector(device, "_WorldSpaceLightPos0", Vector4f(-sun.forward.x, -sun.forward.y, -sun.forward.z, 0.0F));
    }
    else
    {
        SetVector(device, "_LightColor0", Vector4f(0.0F, 0.0F, 0.0F, 0.0F));
        SetVector(device, "_WorldSpaceLightPos0", Vector4f(0.0F, 0.0F, -1.0F, 0.0F));
    }
    // No vertex lights.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The device's values persist between draws, so each of the eight slots is overwritten. The
    // loop relies on the slots of each kind having consecutive indices.
    for (int i = 0; i < 8; ++i)
    {
        values.GetVector(kShaderVecLightColor0 + i) = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
        values.GetVector(kShaderVecLightPosition0 + i) = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
        values.GetVector(kShaderVecSpotDirection0 + i) = Vector4f(0.0F, 0.0F, 1.0F, 0.0F);
        values.GetVector(kShaderVecLightAtten0 + i) = Vector4f(0.0F, 1.0F, 0.0F, 1.0F);
    }
    // An all-zero probe.
    ShaderPropertySheet sheet(kMemTempAlloc);
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    SetObjectSHParams(sheet, probe);
    device.SetShaderPropertiesCopied(sheet);
}

// The face number selects both the shader pass and the six vertices to draw, so pass order and
// face order must agree.
void Skybox::DrawFace(Orvex::Material& material, int face)
{
    using namespace SkyboxDetail;
    GfxDevice& device = *GetGfxDevice();
    if (s_CubeBuffer == nullptr)
    {
        s_CubeBuffer = device.CreateVertexBuffer();
        NotePictureChange("mesh upload");
        device.UpdateBuffer(s_CubeBuffer, kGfxBufferUsageStatic, 0, kCubeVertexCount * kCubeVertexStride,
                            CubeVertexData(), 0);
    }
    int subShaderIndex = -1;
    const Fragmatic::SubShader* subShader = ActiveSubShader(material, subShaderIndex);
    // An index outside the subshader's passes draws nothing, so callers need no check of their
    // own.
    if (subShader == nullptr || face < 0 || face >= subShader->GetPassCount() ||
        subShader->GetPass(face)->GetKind() == Fragmatic::Pass::kGrabPass)
        return;
    const VertexInputBindings* channels = material.ActivatePass(face, GetShaderPassContext(), subShaderIndex);
    if (channels == nullptr)
        return;
    const VertexStreamSource stream = {s_CubeBuffer, UInt32(kCubeVertexStride)};
    // Face 3 starts at vertex 18 and covers 18 to 23.
    const DrawBuffersRange range = {0, 0, 0, 0, UInt32(6 * face), 6, 1};
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, GetColorUVDeclaration(device, channels->channelMask), channels);
}

void Skybox::DrawSphere(Orvex::Material& material)
{
    using namespace SkyboxDetail;
    GfxDevice& device = *GetGfxDevice();
    if (s_SphereBuffer == nullptr)
    {
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        GenerateSphere(positions);
        dynamic_array<SphereVertex> vertices(kMemTempAlloc);
        vertices.resize_uninitialized(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const Vector3f& p = positions[i];
            // On a unit sphere the position is also the direction from the centre, so it serves as
            // the three-component texture coordinate.
            vertices[i] = SphereVertex{p.x, p.y, p.z, {255, 255, 255, 255}, p.x, p.y, p.z};
        }
        s_SphereBuffer = device.CreateVertexBuffer();
        NotePictureChange("mesh upload");
        device.UpdateBuffer(s_SphereBuffer, kGfxBufferUsageStatic, 0, vertices.size() * sizeof(SphereVertex),
                            vertices.data(), 0);
        s_SphereVertexCount = int(vertices.size());
    }
    int subShaderIndex = -1;
    const Fragmatic::SubShader* subShader = ActiveSubShader(material, subShaderIndex);
    if (subShader == nullptr)
        return;
    for (int pass = 0; pass < subShader->GetPassCount(); ++pass)
    {
        const Fragmatic::Pass& item = *subShader->GetPass(pass);
        const int mode = item.GetLightMode();
        // A pass that is passed over does not end the loop; later ones are still drawn over the
        // same mesh.
        if (item.GetKind() == Fragmatic::Pass::kGrabPass || (mode != 0 && mode != 1 && mode != 4))
            continue;
        const VertexInputBindings* channels = material.ActivatePass(pass, GetShaderPassContext(), subShaderIndex);
        if (channels == nullptr)
            continue;
        const VertexStreamSource stream = {s_SphereBuffer, UInt32(kSphereVertexStride)};
        const DrawBuffersRange range = {0, 0, 0, 0, 0, UInt32(s_SphereVertexCount), 1};
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, SphereDeclaration(device, channels->channelMask), channels);
    }
}

void Skybox::Render(Orvex::Material* material, Camera& camera)
{
    GfxDevice* device = GetGfxDevice();
    // DrawFace and DrawSphere dereference the device and fetch the pass context unchecked, so both
    // are tested here.
    if (material == nullptr || device == nullptr || !HasShaderPassContext())
        return;
    // A named local, so that it lives until the matrix changes and all draws below are done.
    const SavedDeviceMatrices saved(*device);
    // With far at 200 the cube's faces lie 2000 units away, beyond the camera's own far plane;
    // InfiniteProjection is what keeps them visible.
    const float scale = camera.GetFar() * 10.0F;
    const Vector3f position = camera.GetPosition();
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    // The centre moves with the camera, so travelling never brings it closer to any part of the
    // sky.
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    const Matrix4x4f projection = InfiniteProjection(camera);
    device->SetWorldMatrix(world.GetPtr());
    device->SetProjectionMatrix(projection.GetPtr());
    SetupLighting();
    // No shader declaration sets the sphere-skybox flag yet: six passes are six faces.
    if (material->CountPasses() == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawFace(*material, face);
    }
    else
        DrawSphere(*material);
}

void Skybox::ReleaseBuffers()
{
    using namespace SkyboxDetail;
    if (GfxDevice* device = GetGfxDevice())
    {
        if (s_CubeBuffer != nullptr)
            device->DeleteBuffer(s_CubeBuffer);
        if (s_SphereBuffer != nullptr)
            device->DeleteBuffer(s_SphereBuffer);
    }
    // Cleared even without a device, so that no later draw uses a stale pointer.
    s_CubeBuffer = nullptr;
    s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
}
