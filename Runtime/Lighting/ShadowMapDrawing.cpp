// The shadow-map job's draw lists and views, and the device command that draws the casters.
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowMapRendering.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/Billboards.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <algorithm>
#include <cstring>

// The matrices start as zeros because ShadowMapJob does not write them in every case: it returns
// early when there is nothing to draw, a point light sets none, and a spot light sets only the
// first.
ShadowMapJobHeader::ShadowMapJobHeader() : draws(kMemTempJobAlloc), casterPasses(kMemTempJobAlloc)
{
    for (Matrix4x4f& matrix : worldToShadow)
        std::memset(matrix.GetPtr(), 0, sizeof(float) * 16);
}

namespace ShadowMapDrawingDetail
{
void GrowBounds(MinMaxAABB& box, const AABB& bounds)
{
    box.Encapsulate(bounds.m_Center - bounds.m_Extent);
    box.Encapsulate(bounds.m_Center + bounds.m_Extent);
}

// The casters' draws: one caster-pass record per material slot whose shader (or the camera's
// replacement) has a shadow-caster pass, one draw record per caster with at least one.
void BuildDraws(ShadowMapJobHeader& header)
{
    const ShadowCullData& cull = header.cull;
    const bool directional = header.lightType == kLightDirectional;
    MinMaxAABB inView;
    MinMaxAABB all;
    RenderNodeQueue& casters = header.casters;
    const int count = casters.GetNodeCount();
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = casters.GetNode(i);
        // Only directional lights run the view test, and its result affects nothing but which
        // bounds grow below. A caster outside the camera's view still gets its draw record, since
        // its shadow can fall into view.
        const bool visible = directional && IntersectAABBFrustum(node.worldAABB, cull.cameraCullPlanes);
        const int firstPass = int(header.casterPasses.size());
        for (int j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& entry = casters.GetMaterial(i, j);
            if (entry.material == nullptr)
                continue;
            Shader* shader = cull.replacementShader != nullptr ? cull.replacementShader : entry.material->shader;
            // The subshader is chosen per slot from the material's own shader, the replacement and
            // the slot's tag. A negative index or a missing caster pass drops this slot alone. The
            // null test has to come first because the last condition dereferences the shader.
            const int subShader = GetReplacementSubShaderIndex(entry.material->shader, cull.replacementShader,
                                                               cull.replacementTag, entry.tagValue);
            int passIndex = 0;
            if (shader == nullptr || subShader < 0 || shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
                continue;
            ShadowCasterPassRecord pass;
            pass.materialSlot = j;
            pass.subMeshIndex = casters.GetSubsetIndex(i, j);
            pass.subShaderIndex = subShader;
            pass.shader = shader;
            pass.material = entry.material;
            header.casterPasses.push_back(pass);
        }
        // A draw owns the half-open range [firstPass, endPass) of casterPasses. Three casters with
        // 2, 0 and 3 usable slots give the ranges [0, 2) and [2, 5) and no record for the middle
        // one, so an index into draws is not an index into casters.
        const int endPass = int(header.casterPasses.size());
        if (endPass == firstPass)
            continue;
        ShadowDrawRecord draw;
        // This points into the queue's own node instead of copying the box, so the nodes must
        // neither move nor be freed while the draws are in use.
        draw.bounds = &node.worldAABB;
        draw.casterIndex = i;
        draw.firstPass = firstPass;
        draw.endPass = endPass;
        header.draws.push_back(draw);
        GrowBounds(directional && visible ? inView : all, node.worldAABB);
    }
    header.casterBounds = inView;
    if (!inView.IsValid())
    {
        header.casterBounds = all;
        if (inView.IsValid())
            header.casterBounds.Encapsulate(inView);
    }
}

// Needs the draws and caster bounds that BuildDraws leaves in the header. The cascades are
// computed before the culling because the culling tests casters against their spheres and
// distances.
void ComputeDirectional(ShadowMapJobHeader& header)
{
    DirectionalShadowInputs inputs;
    inputs.cull = &header.cull;
    inputs.projection = header.projection;
    inputs.orthographicCamera = header.orthographicCamera;
    inputs.fieldOfView = header.cameraFieldOfView;
    inputs.cameraProjection = header.cameraProjection;
    inputs.cameraToWorld = header.cameraToWorld;
    inputs.shadowNearPlaneOffset = header.shadowNearPlaneOffset;
    inputs.lightToWorld = header.light->localToWorld;
    inputs.casterBounds = header.casterBounds;
    inputs.lightBounds = header.lightBounds;
    inputs.splits = header.splits;
    inputs.mapWidth = header.width;
    inputs.mapHeight = header.height;
    DirectionalShadowResult& result = header.directional;
    ComputeDirectionalShadowCascades(inputs, result);

    const int count = int(header.draws.size());
    // The draws hold pointers to their boxes while the culling takes a flat array, so the boxes
    // are copied out. Element i of both arrays belongs to draw i, which is how the masks find
    // their way back.
    dynamic_array<AABB> bounds(kMemTempJobAlloc);
    dynamic_array<int> masks(kMemTempJobAlloc);
    bounds.resize_uninitialized(size_t(count));
    masks.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
        bounds[size_t(i)] = *header.draws[size_t(i)].bounds;
    CullShadowCastersPerCascade(inputs, result, bounds.data(), count, masks.data());
    for (int i = 0; i < count; ++i)
        header.draws[size_t(i)].cascadeMask = masks[size_t(i)];
    // All four entries are copied whatever the cascade count, because the unused ones are filled
    // too: their matrices repeat the first valid cascade's, if there is one, and their spheres
    // hold a squared radius of minus infinity.
    for (int k = 0; k < 4; ++k)
    {
        header.worldToShadow[k] = result.worldToShadow[k];
        header.splitSpheres[k] = result.splitSpheres[k];
    }
}
} // namespace ShadowMapDrawingDetail

// Fills the header that RenderShadowMapCommand later draws from, and makes no device call itself.
// The light type must be copied before BuildDraws, which branches on it, and the draws must exist
// before the matrices, since a directional light fits its cascades to the caster bounds.
void ShadowMapJob(void* userData, UInt32)
{
    using namespace ShadowMapDrawingDetail;
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
    const LightRecord& light = *header.light;
    header.lightType = light.type;
    header.lightRange = light.range;
    header.shadowType = light.shadowType;
    header.shadowBias = light.shadowBias;
    header.shadowNormalBias = light.shadowNormalBias;
    header.lightPosition = light.GetPosition();
    header.lightDirection = light.GetForward();

    BuildDraws(header);
    // With no draws the matrices keep the zeros from the constructor, and the faces, spot matrices
    // and cascades are not computed.
    if (header.draws.empty())
        return;
    switch (header.lightType)
    {
        case kLightDirectional: ComputeDirectional(header); break;
        case kLightPoint:
            ComputePointShadowFaces(header.lightPosition, header.lightRange, light.shadowNearPlane, header.faces);
            break;
        // Any type that is neither directional nor point is treated as a spot light. It uses
        // worldToShadow[0] alone.
        default:
            ComputeSpotShadowMatrices(light, header.spotView, header.spotProjection, header.worldToShadow[0]);
            break;
    }
}

namespace ShadowMapDrawingDetail
{
// A name the parameter table does not know is skipped, so the index of -1 never reaches the value
// array.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    if (BuiltinShaderParams::FindVector(name, &index))
        device.GetBuiltinParamValues().GetVector(index) = value;
}

// Returns zeros for an unknown name, the reading counterpart of the skipped write in
// SetBuiltinVector.
Vector4f GetBuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    return BuiltinShaderParams::FindVector(name, &index) ? device.GetBuiltinParamValues().GetVector(index)
                                                         : Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
}

void SetView(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    // The frustum planes are refreshed last, once both new matrices are on the device.
    UpdateDeviceFrustumPlanes(device);
}

void ClearMap(GfxDevice& device)
{
    // Depth 1 is the far end of the range, so a texel that no caster covers ends up holding the
    // farthest depth.
    device.Clear(kGfxClearAll, ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F), 1.0F, 0);
}

// The device's depth runs from -1 to 1 on the OpenGL ES back end (its texture coordinates start
// at the bottom) and from 0 to 1 elsewhere: the bias doubles where the range is twice as deep.
float DepthRangeFactor()
{
    return GetGraphicsCaps().usesOpenGLTextureCoords ? 2.0F : 1.0F;
}

void RunLightEvent(const ShadowMapJobHeader& header, int event)
{
    // The callback is optional. When it is set, the light record must still be alive while the
    // command runs, because the record itself is passed on, not the header's copies of its
    // settings.
    if (header.lightEvent != nullptr && header.light != nullptr)
        header.lightEvent(*header.light, event);
}
} // namespace ShadowMapDrawingDetail

// The three light types follow one pattern: bind and clear the map, run light event 0, set the
// view and the bias vector, then call RenderShadowCasters. That method reads the bias back from
// the device, so the bias has to be written before each call that needs a new one.
void RenderShadowMapCommand(GfxDeviceAsyncCommandArg* arg)
{
    using namespace ShadowMapDrawingDetail;
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(arg);
    GfxDevice& device = *GetGfxDevice();
    ShaderPassContext& context = header.context;
    const bool wireframe = device.GetWireframe();
    // Casters are drawn solid even when the device is in wireframe mode. The old setting returns
    // at the very end.
    device.SetWireframe(false);
    const bool invertCulling = device.GetInvertCulling();
    // The point light's face views are pure rotations, while the directional and spot views also
    // mirror the z axis. That difference reverses the triangles' winding on the cube faces, so
    // culling is inverted for them to keep the same sides.
    device.SetInvertCulling(header.lightType == kLightPoint);
    {
        // The enclosing block ends this object's lifetime before culling is restored and light
        // event 1 runs.
        BillboardViewState billboards(context.keywords, device.GetBuiltinParamValues());
        const float k = DepthRangeFactor();
        if (header.lightType == kLightPoint)
        {
            // The w component is the reciprocal of the range, 0.05 for a range of 20. A range of
            // zero gives 0 instead of a division by zero.
            SetBuiltinVector(device, "_LightPositionRange",
                             Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z,
                                      header.lightRange != 0.0F ? 1.0F / header.lightRange : 0.0F));
            SetBuiltinVector(device, "_WorldSpaceLightPos0",
                             Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, 1.0F));
            SetBuiltinVector(device, "orvex_LightShadowBias", Vector4f(header.shadowBias * k, 0.0F, 0.0F, 0.0F));
            // One setting serves all six faces, because it carries the light's position and no
            // face's view matrix.
            billboards.Set(true, Matrix4x4f::identity, header.lightPosition);
            for (int face = 0; face < 6; ++face)
            {
                RenderTexture::BindTarget(header.shadowMap, 0, face);
                device.SetViewport(RectInt{0, 0, header.width, header.height});
                ClearMap(device);
                // The event runs once per map and not once per face, after the first face has been
                // bound and cleared.
                if (face == 0)
                    RunLightEvent(header, 0);
                SetView(device, header.faces.projections[face], header.faces.views[face]);
                Matrix4x4f viewProjection;
                MultiplyMatrices4x4(header.faces.projections[face], header.faces.views[face], viewProjection);
                // Each face overwrites the casters' masks and uses bit 0 alone, so a face must be
                // drawn before the next one is tested. The 0xF limits the test to the first four
                // planes, leaving out near and far.
                Plane planes[kFrustumPlaneCount];
                ExtractFrustumPlanes(viewProjection, planes);
                // Only the faces whose side planes the caster's bounds touch draw it.
                for (ShadowDrawRecord& draw : header.draws)
                    draw.cascadeMask = IntersectAABBPlaneMask(*draw.bounds, planes, 0xFU) ? 1 : 0;
                RenderShadowCasters(header, 0, context);
            }
        }
        else if (header.lightType == kLightDirectional)
        {
            SetBuiltinVector(device, "_WorldSpaceLightPos0",
                             Vector4f(header.lightDirection.x, header.lightDirection.y, header.lightDirection.z, 0.0F));
            RenderTexture::BindTarget(header.shadowMap);
            device.SetViewport(RectInt{0, 0, header.width, header.height});
            ClearMap(device);
            RunLightEvent(header, 0);
            const DirectionalShadowResult& result = header.directional;
            const GraphicsSettings* settings = PeekGraphicsSettings();
            const bool screenSpace = settings != nullptr && settings->GetUseScreenSpaceShadows();
            // Soft filtering needs all of these at once: shadow type 2, a shader level of at least
            // 30, screen-space shadows turned on and soft shadows enabled for the current quality.
            // Without graphics settings it counts as off.
            const bool soft = header.shadowType == 2 && GetGraphicsCaps().shaderLevel > 29 && screenSpace &&
                              AreSoftShadowsEnabled(GetGraphicsCaps(), GetCurrentShadowQuality());
            int k2 = 0;
            for (int row = 0; row < result.rows; ++row)
            {
                // k2 advances in the loop header, so a skipped cascade still uses up its tile.
                // Walking row by row gives cascade k the column k % columns and the row k /
                // columns, the same placement ComputeDirectionalShadowCascades builds into
                // worldToShadow.
                for (int column = 0; column < result.columns; ++column, ++k2)
                {
                    const ShadowCascade& cascade = result.cascades[k2];
                    if (k2 >= result.cascadeCount || !cascade.valid)
                        continue;
                    SetView(device, cascade.projection, cascade.worldToView);
                    billboards.Set(false, cascade.worldToView, Vector3f::zero);
                    // In an orthographic projection this element is inversely proportional to the
                    // distance between near and far. Multiplying by it turns a bias given in world
                    // units into one in clip depth, so a deep cascade does not get a larger offset
                    // than a shallow one. It is read after SetView has stored this cascade's
                    // projection.
                    const float z = device.GetProjectionMatrix()[10];
                    // The normal bias is scaled by the larger texel side, so coarser cascades push
                    // further. A setting of 0.4 with soft filtering becomes 1.0, and with texels
                    // of 0.05 units the offset is 0.05 units.
                    const float normalBias = soft ? 2.5F * header.shadowNormalBias : header.shadowNormalBias;
                    SetBuiltinVector(device, "orvex_LightShadowBias",
                                     Vector4f(-header.shadowBias * z, 1.0F,
                                              normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY), 0.0F));
                    // A lone cascade is drawn one texel in from each edge, at (1, 1) with 1022 by
                    // 1022 texels on a 1024 map, so the border keeps its cleared depth. Several
                    // cascades fill their tiles, since their width already includes a margin.
                    if (result.cascadeCount == 1)
                        device.SetViewport(RectInt{column * result.tileWidth + 1, row * result.tileHeight + 1,
                                                   result.tileWidth - 2, result.tileHeight - 2});
                    else
                        device.SetViewport(RectInt{column * result.tileWidth, row * result.tileHeight, result.tileWidth,
                                                   result.tileHeight});
                    RenderShadowCasters(header, k2, context);
                }
            }
        }
        else
        {
            SetBuiltinVector(device, "_WorldSpaceLightPos0",
                             Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, 1.0F));
            RenderTexture::BindTarget(header.shadowMap);
            device.SetViewport(RectInt{0, 0, header.width, header.height});
            ClearMap(device);
            RunLightEvent(header, 0);
            SetView(device, header.spotProjection, header.spotView);
            billboards.Set(false, header.spotView, Vector3f::zero);
            // Unlike the directional case, the bias is scaled only by the depth range factor, and
            // y and z stay 0, so no normal bias applies.
            SetBuiltinVector(device, "orvex_LightShadowBias", Vector4f(header.shadowBias * k, 0.0F, 0.0F, 0.0F));
            RenderShadowCasters(header, 0, context);
        }
    }
    device.SetInvertCulling(invertCulling);
    // Event 1 comes after the last caster and before the casters' shared data is released.
    RunLightEvent(header, 1);
    // The casters' shared data is dropped; the nodes' memory (the draws' bounds point into it) stays
    // with the header.
    header.casters.Release(true);
    device.SetWireframe(wireframe);
}

namespace ShadowMapDrawingDetail
{
const int kStackKeyBytes = 2000;
} // namespace ShadowMapDrawingDetail

// Draws the casters whose mask has the bit of cascadeIndex set, in sorted order, and returns the
// number of sort keys. Keys whose renderer is gone are counted although nothing is drawn for them.
// The caller must already have set the target, viewport, view, projection and bias.
int RenderShadowCasters(ShadowMapJobHeader& header, int cascadeIndex, ShaderPassContext& context)
{
    using namespace ShadowMapDrawingDetail;
    GfxDevice& device = *GetGfxDevice();
    Matrix4x4f savedView;
    Matrix4x4f savedWorld;
    std::memcpy(savedView.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(savedWorld.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16);

    // This count must use the same mask test as the loop that writes the keys, because it sizes
    // the buffer that loop fills without checking bounds.
    int keyCount = 0;
    for (const ShadowDrawRecord& draw : header.draws)
    {
        if ((draw.cascadeMask & (1 << cascadeIndex)) != 0)
            keyCount += draw.endPass - draw.firstPass;
    }
    // Small key buffers live on the stack.
    ShadowCasterSortKey stackKeys[kStackKeyBytes / sizeof(ShadowCasterSortKey)];
    dynamic_array<ShadowCasterSortKey> heapKeys(kMemTempAlloc);
    ShadowCasterSortKey* keys = stackKeys;
    // The stack array holds the whole keys that fit in 2000 bytes, and any count below that size
    // fits. If a key took 24 bytes there would be room for 83, which need 1992 bytes, while 84
    // would need 2016 and go to the heap.
    if (size_t(keyCount) * sizeof(ShadowCasterSortKey) >= size_t(kStackKeyBytes))
    {
        heapKeys.resize_uninitialized(size_t(keyCount));
        keys = heapKeys.data();
    }
    int written = 0;
    for (size_t d = 0; d < header.draws.size(); ++d)
    {
        const ShadowDrawRecord& draw = header.draws[d];
        if ((draw.cascadeMask & (1 << cascadeIndex)) == 0)
            continue;
        const RenderNode& node = header.casters.GetNode(draw.casterIndex);
        const bool twoSided = (node.flags & RenderNodeQueue::kNodeTwoSidedShadows) != 0;
        for (int p = draw.firstPass; p < draw.endPass; ++p)
        {
            const ShadowCasterPassRecord& pass = header.casterPasses[size_t(p)];
            // The key carries the draw's and the pass's index, since sorting breaks the link
            // between a key's position and its caster.
            keys[written++] = MakeShadowCasterSortKey(header.cull.shadowWorldToClip, draw.bounds->m_Center, 0,
                                                      pass.material->stateHash, twoSided, int(d), p);
        }
    }
    // The loop below compares a key only with the state of the one drawn before it, so batches
    // form only where this sort puts matching keys next to each other.
    SortShadowCasterKeys(keys, keyCount);

    if (keyCount > 0)
    {
        device.SetGlobalDepthBias(1.0F, 1.0F);
        SetLODFadeForDraw(device, context.keywords, 0.0F);
        BatchRenderer batcher;
        UInt32 currentHash = 0;
        bool haveState = false;
        SInt32 currentBatchKey = 0;
        float currentFade = 0.0F;
        // It starts at -1, the mode this method leaves on the device when it ends, so a run
        // without two-sided casters makes no cull call at all.
        int currentCull = -1;
        const VertexInputBindings* channels = nullptr;
        // The vector is read once up front, so it can be put back after a sprite-like renderer has
        // changed it.
        const Vector4f bias = GetBuiltinVector(device, "orvex_LightShadowBias");
        for (int i = 0; i < keyCount; ++i)
        {
            const ShadowCasterSortKey& key = keys[i];
            const ShadowDrawRecord& draw = header.draws[size_t(key.drawIndex)];
            const ShadowCasterPassRecord& pass = header.casterPasses[size_t(key.passIndex)];
            const RenderNode& node = header.casters.GetNode(draw.casterIndex);
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr)
                continue;
            if (renderer->IsTransformDirty())
                renderer->GetTransformInfo();
            const SInt32 batchKey = node.meshID;
            // A key joins the current batch when its state hash, two-sided bit, mesh and LOD fade
            // all match. haveState is false until a pass has been prepared, so the first key drawn
            // cannot match the initial zeros by chance.
            const bool continues = haveState && key.stateAndTwoSided == currentHash && batchKey == currentBatchKey &&
                                   ShadowCasterLODFadesMatch(draw.lodFade, currentFade);
            if (continues)
            {
                // A shader that restricts batching still reuses the prepared pass, but the queue
                // is flushed first so that this caster is not merged with those before it.
                const Fragmatic::RuntimeShader* runtime = pass.shader->GetRuntimeShader();
                if (runtime != nullptr && runtime->GetDisableBatchingMode() != Fragmatic::kDisableBatchingNever)
                    batcher.Flush();
            }
            else
            {
                currentBatchKey = batchKey;
                // Draws already queued belong to the old state. They must go out before the fade,
                // cull mode or pass changes, or they would be drawn with the new one.
                batcher.Flush();
                currentFade = draw.lodFade;
                SetLODFadeForDraw(device, context.keywords, draw.lodFade);
                const bool twoSided = (key.stateAndTwoSided & 0x80000000U) != 0;
                const int cull = twoSided ? 0 : -1;
                if (cull != currentCull)
                {
                    device.SetForceCullMode(cull);
                    currentCull = cull;
                }
                // Sprite-like renderers cast without a normal bias.
                const int type = int(renderer->GetRendererType());
                const bool spriteLike = type >= 5 && type <= 8;
                if (spriteLike)
                    SetBuiltinVector(device, "orvex_LightShadowBias", Vector4f(bias.x, bias.y, 0.0F, bias.w));
                // The material is fetched again from the renderer's slot, with the default
                // material as fallback. The pointer stored in the pass record served only for the
                // hash in the sort key.
                Orvex::Material* material = renderer->GetMaterial(pass.materialSlot).Dereference();
                if (material == nullptr)
                    material = Orvex::Material::GetDefault();
                int passIndex = 0;
                Fragmatic::Pass* casterPass = pass.shader->GetShadowCasterPass(pass.subShaderIndex, passIndex);
                // Without a material or a caster pass the channels become null. The state is still
                // recorded as current, so the matching keys that follow are skipped too instead of
                // being drawn with an older pass.
                channels = material != nullptr && casterPass != nullptr
                               ? material->PreparePass(*casterPass, context, pass.shader)
                               : nullptr;
                if (spriteLike)
                    SetBuiltinVector(device, "orvex_LightShadowBias", bias);
                currentHash = key.stateAndTwoSided;
                haveState = true;
            }
            if (channels != nullptr)
                batcher.Add(*renderer, renderer->GetTransformInfo(), pass.subMeshIndex, channels);
        }
        // The last batch has no state change after it to push it out, and it must be drawn before
        // the matrices and depth bias are reset.
        batcher.Flush();
    }
    // View and world return to their values on entry. The depth bias and the forced cull mode are
    // not saved but reset to 0 and -1.
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
    device.SetGlobalDepthBias(0.0F, 0.0F);
    device.SetForceCullMode(-1);
    return keyCount;
}
