/*
 * Provides the stencil rules, device state setters and volume geometry with which deferred lights
 * and reflection probes are drawn. Layer bits flow from AssignLayerStencilBits into the reference
 * objects write and the mask a light tests. A volume draw activates a pass, overrides states where
 * needed, then draws a quad or a mesh with that pass's channels. The mesh references and the
 * installed light pass are unguarded globals shared by all callers.
 */
#include "Runtime/Rendering/DeferredRendering.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshDrawing.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"

#include "Runtime/Shaders/ShaderPassContext.h"
#include <cstring>

namespace DeferredRenderingDetail
{
// Not owned: replacing it deletes nothing, so whoever installs a pass must keep it alive until it
// is replaced or set to null.
IDeferredLightPass* s_LightPass = nullptr;

// The light volumes, then the reflection probes' box.
const int kVolumeMeshCount = 4;
// Indexes match s_VolumeMeshes. LoadLightVolumeMeshes covers the first three entries, so the cube
// has to stay last.
const char* const kVolumeMeshNames[kVolumeMeshCount] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx", "Cube.fbx"};
// Instance IDs rather than pointers, so a destroyed mesh shows up as a failed lookup and not as a
// dangling pointer.
SInt32 s_VolumeMeshes[kVolumeMeshCount] = {0, 0, 0, 0};

// An unknown name and a known one without a mesh both give 0, and callers can't tell them apart.
SInt32 VolumeMeshFor(const char* name)
{
    for (int i = 0; i < kVolumeMeshCount; ++i)
    {
        if (std::strcmp(kVolumeMeshNames[i], name) == 0)
            return s_VolumeMeshes[i];
    }
    return 0;
}

// Stencil operations and comparisons as the device takes them.
const int kCompareAlways = 8;
const int kStencilKeep = 0;
} // namespace DeferredRenderingDetail

IDeferredLightPass* GetDeferredLightPass()
{
    return DeferredRenderingDetail::s_LightPass;
}

void SetDeferredLightPass(IDeferredLightPass* pass)
{
    DeferredRenderingDetail::s_LightPass = pass;
}

// Writes all 34 entries, so the table may come in uninitialised. With layers 2, 5, 8, 9 and 12
// excluded, they get bits 3, 2, 1, 0 and -1, and the count is 5.
void AssignLayerStencilBits(UInt32 excludedLayers, LayerStencilTable& table)
{
    table.values[0] = SInt32(excludedLayers);
    for (int layer = 0; layer < 32; ++layer)
        table.values[1 + layer] = -1;
    int count = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((excludedLayers & (1U << layer)) == 0)
            continue;
        // Without this limit the sixth excluded layer would get 3 - 5 = -2, which passes the test
        // against -1 in LightLayerStencilMask and would be used as a shift.
        if (count < 4)
            table.values[1 + layer] = 3 - count;
        ++count;
    }
    // Counts layers that got no bit too, so a value above 4 means some excluded layers have no
    // stencil bit.
    table.values[33] = count;
}

// With the table from layers 2, 5, 8 and 9, a light whose mask lacks 2 and 8 gets bits 3 and 1, so
// 8 + 2 = 10. A layer outside the mask but without a bit adds nothing.
UInt32 LightLayerStencilMask(UInt32 cullingMask, const LayerStencilTable& table)
{
    if (cullingMask == 0xFFFFFFFFU)
        return 0;
    UInt32 mask = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        const int bit = table.GetLayerBit(layer);
        // The -1 check is needed because shifting by a negative count is undefined.
        if ((cullingMask & (1U << layer)) == 0 && bit != -1)
            mask |= 1U << bit;
    }
    return mask;
}

int DeferredLightKind(int lightType, bool baked, int lightmappingMode)
{
    // Tested before the baked flag, so an area light is kind 2 whether baked or not.
    if (lightType == kDeferredLightArea)
        return 2;
    if (baked)
        return lightmappingMode == 1 ? 1 : 2;
    return 0;
}

int GBufferStencilReference(bool bakedOrProbeLit, bool beyondShadowDistance, int layerBit)
{
    // The parts are distinct bits, so adding works like OR. The largest sum with layer bits 0 to 3
    // is 192 + 32 + 8 = 232, which leaves bit 16 clear for volume marking; a layer bit of 4 would
    // collide with it.
    int reference = bakedOrProbeLit ? kStencilNonBackground : kStencilNonBackground | kStencilNoBakedLighting;
    if (beyondShadowDistance)
        reference += kStencilBeyondShadowDistance;
    if (layerBit >= 0)
        reference += 1 << layerBit;
    return reference;
}

// Exactly 0.25 still gives the icosahedron. Both names must match kVolumeMeshNames, as the draw
// looks the mesh up by string.
const char* PointLightVolumeMeshName(float screenRectHeight)
{
    return screenRectHeight > 0.25F ? "icosphere.fbx" : "icosahedron.fbx";
}

// Can be called repeatedly: a reference to a live mesh is kept, including one set through
// SetLightVolumeMesh, and the others are looked up again.
void LoadLightVolumeMeshes()
{
    using namespace DeferredRenderingDetail;
    for (int i = 0; i < 3; ++i)
    {
        if (s_VolumeMeshes[i] != 0 && dynamic_cast<Mesh*>(DereferenceInstanceID(s_VolumeMeshes[i])) != nullptr)
            continue;
        // Cleared first, so a failed lookup leaves 0 and not a dead ID; DrawBuiltinVolumeMesh
        // tries the built-in resources itself for 0 alone.
        s_VolumeMeshes[i] = 0;
        if (GetBuiltinResourceManager().FindInstanceID(ClassID(Mesh), kVolumeMeshNames[i]) == 0)
            continue;
        if (Mesh* mesh = GetBuiltinResource<Mesh>(kVolumeMeshNames[i]))
            s_VolumeMeshes[i] = mesh->GetInstanceID();
    }
}

void SetLightVolumeMesh(const char* name, SInt32 meshInstanceID)
{
    using namespace DeferredRenderingDetail;
    for (int i = 0; i < kVolumeMeshCount; ++i)
    {
        if (std::strcmp(kVolumeMeshNames[i], name) == 0)
            s_VolumeMeshes[i] = meshInstanceID;
    }
}

SInt32 GetLightVolumeMesh(const char* name)
{
    return DeferredRenderingDetail::VolumeMeshFor(name);
}

// The distance affects just the rays in the normals, whose length grows with it; the vertices sit
// at z 0 of the orthographic projection.
void DrawLightQuad(Camera& camera, const VertexInputBindings* channels, float x0, float x1, float y0, float y1,
                   float distance)
{
    GfxDevice& device = *GetGfxDevice();
    const Vector3f corners[4] = {camera.ViewportToCameraPoint(Vector3f(x0, y0, distance)),
                                 camera.ViewportToCameraPoint(Vector3f(x0, y1, distance)),
                                 camera.ViewportToCameraPoint(Vector3f(x1, y1, distance)),
                                 camera.ViewportToCameraPoint(Vector3f(x1, y0, distance))};
    // Same corner order as the array above: bottom left, top left, top right, bottom right. If the
    // two differed, corners would carry another corner's view ray.
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y1, y0};
    ScopedFullScreenOrtho ortho(device, 0.0F, camera.GetProjectionFar());
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(corners[i].x, corners[i].y, corners[i].z);
        device.ImmediateVertex(xs[i], ys[i], 0.0F);
    }
    device.ImmediateEnd();
}

void DrawBuiltinVolumeMesh(const char* name, const Matrix4x4f& matrix, const VertexInputBindings* channels)
{
    const SInt32 id = DeferredRenderingDetail::VolumeMeshFor(name);
    Mesh* mesh = id != 0 ? dynamic_cast<Mesh*>(DereferenceInstanceID(id)) : nullptr;
    // Fallback for a reference never set. The mesh found is not stored, so the lookup repeats on
    // each draw; a non-zero ID whose mesh is gone draws nothing.
    if (mesh == nullptr && id == 0 && GetBuiltinResourceManager().FindInstanceID(ClassID(Mesh), name) != 0)
        mesh = GetBuiltinResource<Mesh>(name);
    // Null channels mean no pass was activated, as when MarkStencilVolume finds no default
    // material; the draw is then skipped silently.
    if (mesh == nullptr || channels == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    device.SetWorldMatrixAndType(matrix.GetPtr(), 1);
    DrawMeshWithChannels(channels, *mesh, 0, nullptr);
}

void DrawLightVolume(Camera& camera, const DeferredLightVolume& volume, bool asQuad,
                     const VertexInputBindings* channels)
{
    if (asQuad || volume.type == kDeferredLightDirectional || volume.type == kDeferredLightArea)
    {
        const Rectf& rect = volume.screenRect;
        DrawLightQuad(camera, channels, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height,
                      camera.GetProjectionNear() * 1.001F);
        return;
    }
    Matrix4x4f matrix = volume.lightToWorld;
    if (volume.type == kDeferredLightSpot)
    {
        // Range times the tangent of half the spot angle. A 90 degree spot of range 10 has
        // cotangent 1 and side 10; at 60 degrees the cotangent is 1.732 and the side 5.77. The
        // cotangent must not be 0.
        const float side = volume.range / volume.spotCotangent;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, volume.range));
        MultiplyMatrices4x4(volume.lightToWorld, scale, matrix);
        DrawBuiltinVolumeMesh("pyramid.fbx", matrix, channels);
        return;
    }
    matrix.SetTranslate(volume.position);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(volume.range, volume.range, volume.range));
    Matrix4x4f scaled;
    // The scale is the right-hand factor, so the mesh is sized about its own origin before it is
    // moved. Reversed, a light at x 3 with range 10 would land at x 30.
    MultiplyMatrices4x4(matrix, scale, scaled);
    DrawBuiltinVolumeMesh(PointLightVolumeMeshName(volume.screenRect.height), scaled, channels);
}

// Mind the order of the operations: pass, stencil fail, depth fail. Both faces get the same
// settings, so a draw without culling treats front and back alike, and the masks are cut to 8
// bits.
void SetDeferredStencil(GfxDevice& device, int compare, int readMask, int writeMask, int passOp, int failOp,
                        int depthFailOp, int reference)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = UInt8(readMask);
    state.writeMask = UInt8(writeMask);
    state.stencilFuncFront = state.stencilFuncBack = UInt8(compare);
    state.stencilPassOpFront = state.stencilPassOpBack = UInt8(passOp);
    state.stencilFailOpFront = state.stencilFailOpBack = UInt8(failOp);
    state.stencilZFailOpFront = state.stencilZFailOpBack = UInt8(depthFailOp);
    device.SetStencilState(device.CreateStencilState(state), reference);
}

void SetDeferredStencilOff(GfxDevice& device)
{
    using namespace DeferredRenderingDetail;
    GfxStencilState state;
    state.stencilEnable = 0;
    state.stencilFuncFront = state.stencilFuncBack = kCompareAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = kStencilKeep;
    device.SetStencilState(device.CreateStencilState(state), 0);
}

// Colour and alpha share one pair of factors. Like the other setters here, it starts from a fresh
// state object, so it replaces the whole blend state rather than adjusting the current one.
void SetDeferredBlend(GfxDevice& device, UInt32 writeMask, int source, int destination)
{
    GfxBlendState state;
    state.renderTargetWriteMask = writeMask;
    state.srcBlend = state.srcBlendAlpha = UInt8(source);
    state.dstBlend = state.dstBlendAlpha = UInt8(destination);
    device.SetBlendState(device.CreateBlendState(state));
}

void SetDeferredDepth(GfxDevice& device, bool write, int compare)
{
    GfxDepthState state;
    state.depthWrite = write ? 1 : 0;
    state.depthFunc = UInt8(compare);
    device.SetDepthState(device.CreateDepthState(state));
}

void SetDeferredRaster(GfxDevice& device, int cullMode)
{
    GfxRasterState state;
    state.cullMode = cullMode;
    device.SetRasterState(device.CreateRasterState(state));
}

// Sets up the marking but draws nothing: the caller draws the volume with the returned channels,
// then must reopen colour writes and set its own states before shading.
const VertexInputBindings* MarkStencilVolume(GfxDevice& device, ShaderPassContext& context, int extraBits,
                                             int baseReference)
{
    const int kCompareLessEqual = 4;
    const int kCompareNotEqual = 6;
    const int kStencilInvert = 5;
    const VertexInputBindings* channels = nullptr;
    if (Orvex::Material* material = Orvex::Material::GetDefault())
        channels = material->ActivatePass(
            0, context, material->GetShader() != nullptr ? material->GetShader()->ActiveSubShaderIndex() : 0);
    // These follow the activation, so they overrule the default material's own states.
    SetDeferredBlend(device, 0, 1, 0);
    // Both faces have to be drawn, since the mark relies on a second flip undoing the first: 192
    // becomes 208 after one failed face and 192 again after two.
    SetDeferredRaster(device, 0);
    SetDeferredDepth(device, false, kCompareLessEqual);
    // With extra bits 8 and base 128 the reference is 136: a pixel holding exactly 136 fails the
    // comparison, keeps its value and stays unmarked. The write mask confines the inversion to bit
    // 16.
    SetDeferredStencil(device, extraBits != 0 ? kCompareNotEqual : DeferredRenderingDetail::kCompareAlways, 255,
                       kStencilVolumeMark, DeferredRenderingDetail::kStencilKeep, DeferredRenderingDetail::kStencilKeep,
                       kStencilInvert, extraBits | baseReference);
    return channels;
}

bool ReflectionProbeDrawLess(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b)
{
    const int importanceA = a != nullptr ? a->importance : 1;
    const int importanceB = b != nullptr ? b->importance : 1;
    if (importanceA != importanceB)
        return importanceA < importanceB;
    // Squaring makes the sign of a size irrelevant. Boxes of 10 and 4 on each side compare as 75
    // and 12, so the larger goes first; equal values give false both ways, as sorting requires.
    const float sizeA = a != nullptr ? SqrMagnitude(a->boxSize * 0.5F) : 0.0F;
    const float sizeB = b != nullptr ? SqrMagnitude(b->boxSize * 0.5F) : 0.0F;
    return sizeA > sizeB;
}

// With planes 0.3 and 1000, depth 500 and radius 600 give the quad, 20 and 10 the marked cube, 5
// and 10 the inside cube, 995 and 10 the last kind. Nothing is culled: a box wholly behind the
// camera counts as inside, one wholly past the far plane as beyond it.
int ClassifyReflectionProbe(float centerDepth, float radius, float nearPlane, float farPlane)
{
    const float nearSide = centerDepth - radius;
    const float farSide = centerDepth + radius;
    // Both limits are pulled inward by a thousandth, here to 0.3003 and 999, so a box just
    // touching a plane is treated as crossing it.
    const float nearLimit = nearPlane * 1.001F;
    const float farLimit = farPlane * 0.999F;
    if (farSide >= farLimit && nearSide <= nearLimit)
        return kReflectionDrawQuad;
    if (nearSide > nearLimit && farSide < farLimit)
        return kReflectionDrawMarkedCube;
    // Boxes that also reach the far limit have already returned as quads, so this one crosses the
    // near side alone.
    if (nearSide <= nearLimit)
        return kReflectionDrawCubeInside;
    return kReflectionDrawCubeBeyondFar;
}
