/*
 * Turns a sprite's shared vertices and indices into dynamic vertex buffer contents at draw time,
 * with tint and mirroring baked into the vertices. RenderSubset draws one sprite in local space,
 * while RenderBatch collects many into job records, lets SpriteBatchJob write them in world space
 * and issues one draw for them. A reference on the sprite's render data is held at least until its
 * vertices are written. Changes of sprite or flip mark the bounds dirty for UpdateTransformInfo,
 * and textures travel separately through the renderer's property sheet. The default material is
 * state shared by all sprite renderers, filled in by a graphics start-up callback.
 */
#include "Runtime/Renderers/SpriteRenderer.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/ChannelLayout.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Renderers/Sprite.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <cmath>
#include <cstring>
#include <type_traits>

ORVEX_IMPLEMENT_CLASS(SpriteRenderer, SpriteRenderer, &SpriteRenderer::InitializeClass, nullptr,
                      &SpriteRenderer::CleanupClass)
ORVEX_IMPLEMENT_SERIALIZE(SpriteRenderer)

namespace SpriteRendererDetail
{
// Null until LoadDefaultSpriteMaterial runs or SetDefaultSpriteMaterial is called; a Reset before
// that assigns instance ID 0. CleanupClass clears it again.
PPtr<Orvex::Material> s_DefaultMaterial;
const FastPropertyName s_MainTex("_MainTex");
const FastPropertyName s_AlphaTex("_AlphaTex");
const FastPropertyName s_MainTexTexelSize("_MainTex_TexelSize");

// The two optional channels of a sprite vertex, 0x02 and 0x80. Together they are the 0x82 that
// SpriteChannelMaskForPass lets through.
const UInt32 kChannelNormal = 1U << 1;
const UInt32 kChannelTangent = 1U << 7;

// InitializeClass only registers this function; the material is fetched when the callback fires.
// The animation binding registered here is removed by CleanupClass.
void LoadDefaultSpriteMaterial()
{
    s_DefaultMaterial = GetBuiltinResource<Orvex::Material>("Sprites-Default.mat");
    RegisterSpriteRendererAnimationBinding();
}

UInt8 ChannelToByte(float value)
{
    // NaN fails every comparison and lands on 0 with zero and the negatives.
    if (!(value > 0.0F))
        return 0;
    // The range checks have to come before the cast, because converting an out-of-range float to
    // an unsigned byte is undefined in C++. Infinity ends here as 255. Values in between round to
    // nearest: 0.5 gives 127.5 + 0.5 = 128.
    if (value > 1.0F)
        return 255;
    return UInt8(std::trunc(value * 255.0F + 0.5F));
}

// One sprite of a geometry job.
struct SpriteJobEntry
{
    // One counted reference, owned by the entry until SpriteBatchJob releases it.
    SharedSpriteRenderData* data;
    // Still the unconverted tint: the job turns it into bytes, so the active colour space is read
    // while the job runs.
    ColorRGBA color;
    UInt32 channelMask;
    // The flips are already folded in, so the job never has to touch the renderer.
    Matrix4x4f matrix;
};

// One geometry job: the destinations the device writes first, then up to 64 sprites.
struct SpriteJobRecord
{
    // Must stay the first member. SpriteBatchJob receives a pointer to it and casts that back to
    // the whole record, which is valid only for the first member of a standard-layout type.
    GeometryJobOutput output;
    // Number of vertices that earlier jobs of the same draw write; after one full job of 64 quads
    // it is 256.
    UInt32 baseVertex;
    // Only this many entries of the array are filled in; the rest hold no reference.
    int spriteCount;
    SpriteJobEntry sprites[SpriteRenderer::kSpritesPerJob];
};
static_assert(std::is_standard_layout_v<SpriteJobRecord>, "the job reaches its record through its output");

// Writes the sprite's vertices through the matrix and its indices plus the base vertex; advances
// both destinations.
void TransformSpriteVertices(UInt8*& vertices, UInt16*& indices, UInt32 channelMask, const Matrix4x4f& matrix,
                             const SharedSpriteRenderData& data, UInt32 color, UInt32 baseVertex)
{
    const bool normals = (channelMask & kChannelNormal) != 0;
    // The same rule as in SpriteChannelMaskForPass. The step size below depends on it, since there
    // is no layout with a tangent but no normal.
    const bool tangents = normals && (channelMask & kChannelTangent) != 0;
    const size_t count = data.vertices.size();
    // The size passed is that of the source in SpriteVertex units; the number of bytes written
    // depends on the channels and is worked out separately below.
    TransformVerticesNEON(vertices, matrix.GetPtr(), count * sizeof(SpriteVertex),
                          reinterpret_cast<const UInt8*>(data.vertices.data()), color, normals, tangents);
    // Position 12, colour 4 and texture coordinate 8 bytes make 24; a normal adds 12 for 36 and a
    // tangent 16 more for 52. This has to match the stride from ComputeChannelOffsets, or the next
    // sprite would start at the wrong byte.
    vertices += count * (tangents ? 52 : normals ? 36 : 24);
    // Sprite indices count from the sprite's own first vertex, the written ones from the first
    // vertex of the draw. Index 3 of the 65th quad in a batch becomes 256 + 3 = 259.
    for (size_t i = 0; i < data.indices.size(); ++i)
        indices[i] = UInt16(data.indices[i] + baseVertex);
    indices += data.indices.size();
}

// Owns the record it is given: on both paths it drops the reference of each filled entry and then
// deletes the record, so nobody may use the record after the job has run.
void SpriteBatchJob(void* userData, UInt32)
{
    SpriteJobRecord* record = reinterpret_cast<SpriteJobRecord*>(static_cast<GeometryJobOutput*>(userData));
    UInt8* vertices = static_cast<UInt8*>(record->output.vertexData);
    UInt16* indices = static_cast<UInt16*>(record->output.indexData);
    // With either destination missing nothing can be written, but the references must still be
    // dropped or the sprite data would never be freed.
    if (vertices != nullptr && indices != nullptr)
    {
        UInt32 baseVertex = record->baseVertex;
        for (int i = 0; i < record->spriteCount; ++i)
        {
            SpriteJobEntry& entry = record->sprites[i];
            TransformSpriteVertices(vertices, indices, entry.channelMask, entry.matrix, *entry.data,
                                    SpriteColorToBytes(entry.color), baseVertex);
            // Sprites lie back to back, so the next one's indices start after this one's vertices.
            // The two pointers were already advanced by the call above.
            baseVertex += UInt32(entry.data->vertices.size());
            ThreadSharedObject::Release(entry.data, kMemSprites);
            entry.data = nullptr;
        }
    }
    else
    {
        for (int i = 0; i < record->spriteCount; ++i)
            ThreadSharedObject::Release(record->sprites[i].data, kMemSprites);
    }
    ORVEX_DELETE(record, kMemTempJobAlloc);
}

// The channels present in the buffer choose the format, the channels the pass reads choose the
// declaration within it. The two can differ: a pass mask of 0x80 goes with vertex data of 0x0D.
VertexDeclaration* SpriteVertexDeclaration(UInt32 channelMask, UInt32 passMask)
{
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(channelMask);
    return format->GetVertexDeclaration(passMask);
}

// The world matrix a batched sprite is written through: mirrored in x or y by its flags.
Matrix4x4f MirroredWorldMatrix(const Matrix4x4f& world, bool flipX, bool flipY)
{
    // Negating column 0 or 1 mirrors in the sprite's local space, before rotation, scale and
    // position apply. Column 3 stays as it is, so the sprite flips about its own origin: at world
    // x = 5, unrotated and unscaled, a vertex at local x = 1 lands on 4.
    Matrix4x4f matrix = world;
    for (int row = 0; row < 4; ++row)
    {
        if (flipX)
            matrix.Get(row, 0) = -matrix.Get(row, 0);
        if (flipY)
            matrix.Get(row, 1) = -matrix.Get(row, 1);
    }
    return matrix;
}
} // namespace SpriteRendererDetail

UInt32 SpriteColorToBytes(const ColorRGBA& color)
{
    using SpriteRendererDetail::ChannelToByte;
    ColorRGBA c = color;
    // Alpha is left out of the conversion. A channel of 0.5 becomes byte 128 in gamma space, but
    // about 0.214 and so byte 55 in linear space.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    const ColorRGBA32 bytes(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
    UInt32 word;
    // Copying the bytes, not shifting them together, keeps r first in memory whatever the byte
    // order of the machine.
    std::memcpy(&word, &bytes, sizeof(word));
    return word;
}

UInt32 SpriteChannelMaskForPass(UInt32 passChannelMask)
{
    // The bits of 0xD are present for every pass. A pass mask of 0x02 gives 0x0F, 0xFF gives 0x8F,
    // and 0x80 gives 0x8D, which the check below cuts to 0x0D.
    UInt32 mask = (passChannelMask & 0x82) | 0xD;
    // Tangents come only with normals.
    if ((mask & SpriteRendererDetail::kChannelNormal) == 0)
        mask &= ~SpriteRendererDetail::kChannelTangent;
    return mask;
}

void SetSpriteTextureProperties(ShaderPropertySheet& sheet, const SpriteRenderData& data)
{
    using namespace SpriteRendererDetail;
    // These defaults are written even without a texture, so that the values of an earlier sprite
    // do not stay in the sheet.
    TextureID textureID = 0;
    Vector4f texelSize(0.0F, 0.0F, 0.0F, 0.0F);
    if (Texture2D* texture = data.texture.Dereference())
    {
        textureID = texture->GPUTextureID();
        // A 16 by 8 texture gives (1/16, 1/8, 16, 8).
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                             float(texture->GetDataHeight()));
    }
    sheet.ReserveProperties(3);
    sheet.SetTextureID(s_MainTex.GetID(), textureID, kTexDim2D);
    sheet.SetVector(s_MainTexTexelSize.GetID(), texelSize);
    if (Texture2D* alpha = data.alphaTexture.Dereference())
        sheet.SetTextureID(s_AlphaTex.GetID(), alpha->GPUTextureID(), kTexDim2D);
}

// --- The component ---------------------------------------------------------------------------------

SpriteRenderer::SpriteRenderer(MemoryLabel label)
    : Renderer(label, kRendererSprite), m_Color(1.0F, 1.0F, 1.0F, 1.0F), m_FlipX(false), m_FlipY(false)
{
    // Sprites start without shadows and probes. The sprite itself starts null, so nothing is drawn
    // until SetSprite or loading supplies one.
    m_CastShadows = 0;
    m_ReceiveShadows = 0;
    m_ReflectionProbeUsage = 0;
    m_LightProbeUsage = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::InitializeClass()
{
    GetGlobalCallbacks().initializedEngineGraphics.Register(&SpriteRendererDetail::LoadDefaultSpriteMaterial);
}

// Undoes both InitializeClass and what its callback did.
void SpriteRenderer::CleanupClass()
{
    GetGlobalCallbacks().initializedEngineGraphics.Unregister(&SpriteRendererDetail::LoadDefaultSpriteMaterial);
    UnregisterSpriteRendererAnimationBinding();
    SpriteRendererDetail::s_DefaultMaterial = PPtr<Orvex::Material>();
}

PPtr<Orvex::Material> SpriteRenderer::GetDefaultSpriteMaterial()
{
    return SpriteRendererDetail::s_DefaultMaterial;
}

void SpriteRenderer::SetDefaultSpriteMaterial(PPtr<Orvex::Material> material)
{
    SpriteRendererDetail::s_DefaultMaterial = material;
}

// Loading fills the fields without going through SetSprite, so the follow-up work of that setter
// is repeated here.
void SpriteRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    MarkBoundsDirty();
    UpdateExternalAlphaKeyword();
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    // One slot is enough, because RenderSubset draws subset 0 and only warns for higher ones.
    SetMaterialCount(1);
    SetMaterial(SpriteRendererDetail::s_DefaultMaterial.GetInstanceID(), 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // Setting the same sprite again does nothing. After its textures were changed in place,
    // UpdateExternalAlphaKeyword has to be called directly.
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    MarkBoundsDirty();
    UpdateExternalAlphaKeyword();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    m_FlipX = flip;
    // The bounds are computed with the flips applied, so a sprite that is not centred on its
    // origin gets a different box.
    MarkBoundsDirty();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    m_FlipY = flip;
    MarkBoundsDirty();
}

// The order matters: the world matrix and the local box must be up to date before the world box is
// computed from them. That last step runs on each call, as either input may have changed.
void SpriteRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        if (Transform* transform = GetTransformForRendering())
        {
            const int flags = int(transform->GetLocalToWorldMatrix(m_TransformInfo.worldMatrix));
            // Always non-uniform and never mirrored: the device keeps its culling for sprites.
            m_TransformInfo.transformType = (flags & ~7) | kTransformNonUniformScale;
        }
        else
        {
            m_TransformInfo.worldMatrix.SetIdentity();
            m_TransformInfo.transformType = kTransformNonUniformScale;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABBSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

// Without a sprite the box shrinks to a point at the local origin, so no bounds of a former sprite
// remain.
void SpriteRenderer::UpdateLocalAABB()
{
    if (Sprite* sprite = m_Sprite.Dereference())
        m_TransformInfo.localAABB = sprite->GetBounds(Vector2f(0.0F, 0.0F), m_FlipX, m_FlipY);
    else
        m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f::zero);
}

// The reference keeps the data alive while jobs read it. The checks come before Retain, so a null
// result leaves the count alone, while a non-null one must be matched by exactly one Release with
// kMemSprites.
SharedSpriteRenderData* SpriteRenderer::GetSpriteRenderDataForDraw()
{
    Sprite* sprite = m_Sprite.Dereference();
    if (sprite == nullptr)
        return nullptr;
    SharedSpriteRenderData* data = sprite->GetSharedRenderData();
    if (data->vertices.empty() || data->indices.empty())
        return nullptr;
    data->Retain();
    return data;
}

// Acts on the materials assigned at the time of the call; one assigned later gets its keyword at
// the next call.
void SpriteRenderer::UpdateExternalAlphaKeyword()
{
    Sprite* sprite = m_Sprite.Dereference();
    if (sprite == nullptr)
        return;
    const SpriteRenderData& data = sprite->RenderDataRef();
    ShaderPropertySheet& properties = GetOrCreateCustomProperties();
    SetSpriteTextureProperties(properties, data);
    // Has to follow the writes above, so that the hash matches the values just set.
    properties.UpdateHash();
    const bool externalAlpha = data.alphaTexture.Dereference() != nullptr;
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        Orvex::Material* material = GetMaterial(i).Dereference();
        if (material == nullptr)
            continue;
        // Both directions are needed, since the material may still carry the keyword from an
        // earlier sprite. It is set on the material itself, not in this renderer's sheet.
        if (externalAlpha)
            material->EnableKeyword("ETC1_EXTERNAL_ALPHA");
        else
            material->DisableKeyword("ETC1_EXTERNAL_ALPHA");
    }
}

void SpriteRenderer::RenderSubset(int subsetIndex, const VertexInputBindings* channels)
{
    using namespace SpriteRendererDetail;
    if (subsetIndex >= 1)
    {
        Orvex::GameObject* gameObject = GetGameObjectPtr();
        const char* name = gameObject != nullptr ? gameObject->GetName() : "";
        ORVEX_LOG_ENTRY(
            FormatString("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                         "reset the SpriteRenderer's material list.",
                         name),
            kScriptingWarning, GetInstanceID());
        return;
    }
    SharedSpriteRenderData* data = GetSpriteRenderDataForDraw();
    if (data == nullptr)
        return;
    GfxDevice* device = GetGfxDevice();
    VertexInputBindings noBindings;
    noBindings.Reset();
    // Null channels act like reset bindings and lead to the plain 24-byte vertex.
    const VertexInputBindings& bindings = channels != nullptr ? *channels : noBindings;
    const UInt32 channelMask = SpriteChannelMaskForPass(bindings.channelMask);
    const UInt32 stride = ComputeChannelOffsets(channelMask, kDefaultChannelFormats, nullptr);
    const UInt32 vertexCount = UInt32(data->vertices.size());
    const UInt32 indexCount = UInt32(data->indices.size());
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // When no chunk can be had the sprite is not drawn, but the reference taken above is still
    // released at the end.
    if (vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
    {
        // Only the mirroring goes into the vertices here. They stay in local space and rely on the
        // world matrix set on the device, unlike in RenderBatch.
        Matrix4x4f local = Matrix4x4f::identity;
        if (m_FlipX)
            local.Get(0, 0) = -1.0F;
        if (m_FlipY)
            local.Get(1, 1) = -1.0F;
        UInt8* vertices = static_cast<UInt8*>(chunk.vertexData);
        UInt16* indices = chunk.indexData;
        TransformSpriteVertices(vertices, indices, channelMask, local, *data, SpriteColorToBytes(m_Color), 0);
        vbo.ReleaseChunk(chunk, vertexCount, indexCount);
        if (m_CustomProperties != nullptr)
            device->SetShaderPropertiesShared(*m_CustomProperties);
        vbo.DrawChunk(chunk, bindings, channelMask, SpriteVertexDeclaration(channelMask, bindings.channelMask), nullptr,
                      0);
    }
    ThreadSharedObject::Release(data, kMemSprites);
}

// Relies on RenderBatch having set the device's world matrix to identity, as the vertices are
// written in world space. The data is only borrowed: the caller holds the reference and releases
// it afterwards, also when no chunk was available.
void SpriteRenderer::DrawSpriteAlone(const SpriteRenderer& renderer, const SharedSpriteRenderData& data,
                                     const Matrix4x4f& worldMatrix, const VertexInputBindings& bindings,
                                     UInt32 channelMask, UInt32 stride, VertexDeclaration* declaration)
{
    using namespace SpriteRendererDetail;
    GfxDevice& device = *GetGfxDevice();
    const UInt32 vertexCount = UInt32(data.vertices.size());
    const UInt32 indexCount = UInt32(data.indices.size());
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    UInt8* vertices = static_cast<UInt8*>(chunk.vertexData);
    UInt16* indices = chunk.indexData;
    TransformSpriteVertices(vertices, indices, channelMask,
                            MirroredWorldMatrix(worldMatrix, renderer.m_FlipX, renderer.m_FlipY), data,
                            SpriteColorToBytes(renderer.m_Color), 0);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (renderer.m_CustomProperties != nullptr)
        device.SetShaderPropertiesShared(*renderer.m_CustomProperties);
    vbo.DrawChunk(chunk, bindings, channelMask, declaration, nullptr, 0);
}

// Works in rounds with at most one draw each: collect sprites into jobs until a limit is reached,
// schedule, wait, draw. The position in the instances carries over, and each round advances it,
// since an empty batch accepts any sprite below the vertex limit and a larger one is drawn alone.
// Sprites come from the instances; this object's own fields are not read.
void SpriteRenderer::RenderBatch(const BatchInstance* instances, int count, const VertexInputBindings* channels, bool)
{
    using namespace SpriteRendererDetail;
    GfxDevice& device = *GetGfxDevice();
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    VertexInputBindings noBindings;
    noBindings.Reset();
    const VertexInputBindings& bindings = channels != nullptr ? *channels : noBindings;
    const UInt32 channelMask = SpriteChannelMaskForPass(bindings.channelMask);
    const UInt32 stride = ComputeChannelOffsets(channelMask, kDefaultChannelFormats, nullptr);
    VertexDeclaration* declaration = SpriteVertexDeclaration(channelMask, bindings.channelMask);
    dynamic_array<GeometryJobRecord> jobs(kMemDynamicArray);
    jobs.reserve(kMaxJobsPerBatch);

    int next = 0;
    while (next < count)
    {
        const UInt32 fence = device.m_GeometryJobFences.Allocate();
        jobs.clear();
        SpriteJobRecord* open = nullptr;
        // The job counters restart with each job, the totals with each round. The totals supply
        // the next job's base vertex and the range of the final draw.
        UInt32 jobVertices = 0;
        UInt32 jobIndices = 0;
        UInt32 totalVertices = 0;
        UInt32 totalIndices = 0;
        const SpriteRenderer* first = nullptr;
        // Passes the open record on to the job list; from then on the job is to delete it.
        // Clearing the pointer makes the next sprite start a new record.
        auto closeJob = [&]() {
            GeometryJobRecord record = {};
            record.fence = fence;
            record.output = &open->output;
            record.vertexStride = stride;
            record.vertexCount = jobVertices;
            record.indexCount = jobIndices;
            jobs.push_back(record);
            open = nullptr;
            jobVertices = 0;
            jobIndices = 0;
        };
        for (; next < count; ++next)
        {
            SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(instances[next].renderer);
            SharedSpriteRenderData* data = renderer.GetSpriteRenderDataForDraw();
            if (data == nullptr)
                continue;
            const UInt32 vertexCount = UInt32(data->vertices.size());
            if (vertexCount >= kMaxBatchVertices)
            {
                // Too large to share a batch: the batch so far is drawn first, then this sprite on
                // its own in the next round, so that the drawing order holds.
                if (totalVertices != 0)
                {
                    ThreadSharedObject::Release(data, kMemSprites);
                    break;
                }
                DrawSpriteAlone(renderer, *data, instances[next].worldMatrix, bindings, channelMask, stride,
                                declaration);
                ThreadSharedObject::Release(data, kMemSprites);
                // The break skips the loop's own increment, and without this step the same sprite
                // would be drawn again.
                ++next;
                break;
            }
            // The sprite is given back and the position stays, so the next round starts with it.
            // Two sprites of 20000 vertices would reach 40000 and become two draws; a batch holds
            // 32767 at most.
            if (totalVertices + vertexCount >= kMaxBatchVertices)
            {
                ThreadSharedObject::Release(data, kMemSprites);
                break;
            }
            if (open == nullptr)
            {
                open = ORVEX_NEW(SpriteJobRecord, kMemTempJobAlloc)();
                open->baseVertex = totalVertices;
                open->spriteCount = 0;
            }
            if (first == nullptr)
                first = &renderer;
            SpriteJobEntry& entry = open->sprites[open->spriteCount++];
            // The reference moves into the entry here, so this loop must not release it any more.
            entry.data = data;
            entry.color = renderer.m_Color;
            entry.channelMask = channelMask;
            entry.matrix = MirroredWorldMatrix(instances[next].worldMatrix, renderer.m_FlipX, renderer.m_FlipY);
            jobVertices += vertexCount;
            jobIndices += UInt32(data->indices.size());
            totalVertices += vertexCount;
            totalIndices += UInt32(data->indices.size());
            if (open->spriteCount == kSpritesPerJob)
            {
                closeJob();
                // 128 jobs of 64 make 8192 sprites. Quads stop earlier at the vertex limit, after
                // 8191 sprites with 32764 vertices, but 8192 triangles have only 24576 vertices
                // and end the round here.
                if (int(jobs.size()) >= kMaxJobsPerBatch)
                {
                    ++next;
                    break;
                }
            }
        }
        // The last record usually has fewer than 64 sprites and has not been closed in the loop.
        if (open != nullptr)
            closeJob();
        // Reached when the round drew one large sprite alone or when the remaining instances had
        // nothing to draw. The fence goes back, as no job will use it.
        if (jobs.empty())
        {
            device.m_GeometryJobFences.Release(fence);
            continue;
        }
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(&SpriteBatchJob, jobs.data(), int(jobs.size()), kPrimitiveTriangles,
                                              &chunk);
        // The jobs must have finished writing before the draw uses the chunk.
        device.SyncGeometryJob(fence);
        // One draw takes one set of properties, that of the first sprite added; the sheets of the
        // others are not applied.
        if (first != nullptr && first->m_CustomProperties != nullptr)
            device.SetShaderPropertiesShared(*first->m_CustomProperties);
        const DynamicVBOSubRange range = {stride, 0, totalVertices, 0, totalIndices};
        device.GetDynamicVBO().DrawChunk(chunk, bindings, channelMask, declaration, &range, 1);
    }
}
