/*
 * Gathers consecutive draws into a TextureBatch and issues them as one dynamic batch whose
 * vertices carry the colour and texture slot that differ between materials. TryAdd tests the draw,
 * its mesh and its material against the first pending entry, then records a slot and a colour.
 * Flush hands the entries to DrawBatched, falls back to DrawAlone for each when that returns
 * false, and resets the batch. Entries keep raw pointers to materials, renderers, meshes and
 * transforms, so these must stay alive and in place from TryAdd to Flush.
 */
#include "Runtime/Rendering/TextureBatching.h"

#include "Runtime/Core/Kernel/Time/FramePhases.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>

const char* const kTextureBatchKeyword = "ORVEX_TEXTURE_BATCH";
const char* const kTextureBatchKeywordOf2 = "ORVEX_TEXTURE_BATCH_2";
const char* const kTextureBatchKeywordOf4 = "ORVEX_TEXTURE_BATCH_4";

namespace TextureBatchingDetail
{
// The dynamic-batching limits: meshes of at most this many vertices, batches below 64 K vertices
// (16-bit indices) and of at most this many indices.
const UInt32 kMaxMeshVertices = 300;
const UInt32 kMaxBatchVertices = 65535;
// For quads this limit is reached long before the vertex limit: 5333 quads of 6 indices use 31998
// indices but only 21332 vertices.
const UInt32 kMaxBatchIndices = 32000;

// What the batch variant reads besides the mesh's own channels: the colour (four floats) and the
// slot (the x of two floats), written per vertex into a stream of their own.
const UInt32 kAddedChannels = (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord1);
// 24 bytes per vertex: the colour at offset 0, the slot at 16 and a zero at 20. The fill loop and
// the two ChannelInfo values in DrawBatched must change together with this.
const UInt32 kAddedStride = 6 * sizeof(float);

struct PropertyIDs
{
    int mainTexture = FastPropertyName("_MainTex").GetID();
    int texelSize = FastPropertyName("_MainTex_TexelSize").GetID();
    int hdrDecode = FastPropertyName("_MainTex_HDR").GetID();
    int color = FastPropertyName("_Color").GetID();
    int slots[kTextureBatchSlots] = {};

    // Member initializers run before the constructor body, so mainTexture already has its ID when
    // slot 0 copies it.
    PropertyIDs()
    {
        slots[0] = mainTexture;
        for (int i = 1; i < kTextureBatchSlots; ++i)
        {
            const std::string name = "_MainTex" + std::to_string(i);
            slots[i] = FastPropertyName(name.c_str()).GetID();
        }
    }
};

const PropertyIDs& IDs()
{
    // Built on the first call, which keeps the name lookups out of static initialization; later
    // calls reuse the same IDs.
    static const PropertyIDs ids;
    return ids;
}

// The 2D texture the sheet binds to the main texture, 0 when none.
TextureID MainTextureOf(const ShaderPropertySheet& sheet)
{
    const int index = sheet.FindPropertyIndex(IDs().mainTexture, kPropertyGroupTexture);
    const TexturePropertyRecord* record = index != -1 ? sheet.GetTextureRecord(index) : nullptr;
    // A texture of another dimension counts as none, because DrawBatched binds its added slots as
    // 2D textures.
    if (record == nullptr || record->boundDimension != kTexDim2D)
        return 0;
    return record->textureID;
}

// The colour as stored (what the uniform would get), white when the sheet has none.
Vector4f ColorOf(const ShaderPropertySheet& sheet)
{
    // A byte offset into the sheet's values, negative when the property is absent. The copy below
    // uses memcpy, so it does not depend on how that offset is aligned.
    const int offset = sheet.FindProperty(IDs().color, kPropertyGroupVector);
    if (offset < 0)
        return Vector4f(1.0F, 1.0F, 1.0F, 1.0F);
    Vector4f color;
    std::memcpy(&color, sheet.GetValueData(offset), sizeof(color));
    return color;
}

// Whether the value bytes [begin, end) of the two sheets are equal, leaving out the main
// texture's ID, its texel size, its decode vector and the colour.
bool SameValuesBesidesBatchedOnes(const ShaderPropertySheet& a, const ShaderPropertySheet& b)
{
    // Offsets are looked up in sheet a alone and applied to both, so this may be called only after
    // SameLayout has returned true; that also makes a's byte count valid for b.
    const PropertyIDs& ids = IDs();
    struct Skip
    {
        size_t begin, size;
    };
    // One place for each of the four skip calls below; another excluded property needs a larger
    // array.
    Skip skips[4];
    int skipCount = 0;
    auto skip = [&](int nameID, ShaderPropertyGroup group, size_t size) {
        const int offset = a.FindProperty(nameID, group);
        if (offset >= 0)
            skips[skipCount++] = {size_t(offset), size};
    };
    skip(ids.mainTexture, kPropertyGroupTexture, sizeof(TextureID));
    skip(ids.texelSize, kPropertyGroupVector, sizeof(Vector4f));
    skip(ids.hdrDecode, kPropertyGroupVector, sizeof(Vector4f));
    skip(ids.color, kPropertyGroupVector, sizeof(Vector4f));
    const UInt8* x = a.GetValueBytes() > 0 ? a.GetValueData(0) : nullptr;
    const UInt8* y = b.GetValueBytes() > 0 ? b.GetValueData(0) : nullptr;
    size_t position = 0;
    const size_t total = a.GetValueBytes();
    while (position < total)
    {
        // Finds the nearest skipped range at or after position, so the ranges need no sorting.
        // With 64 value bytes and 16-byte skips at 16 and 48, the loop compares [0, 16), jumps to
        // 32, compares [32, 48) and jumps to 64, where it ends.
        size_t next = total;
        size_t skipEnd = total;
        for (int i = 0; i < skipCount; ++i)
        {
            if (skips[i].begin >= position && skips[i].begin < next)
            {
                next = skips[i].begin;
                skipEnd = skips[i].begin + skips[i].size;
            }
        }
        // The comparison is bitwise, so 0.0 and -0.0 count as different values and keep two
        // materials apart.
        if (next > position && std::memcmp(x + position, y + position, next - position) != 0)
            return false;
        position = skipEnd;
    }
    return true;
}

// Requires the same names, offsets and flags at the same indices, not just the same set of
// properties. This strictness is what lets the value comparison read both sheets at one set of
// offsets.
bool SameLayout(const ShaderPropertySheet& a, const ShaderPropertySheet& b)
{
    if (a.GetPropertyCount() != b.GetPropertyCount() || a.GetValueBytes() != b.GetValueBytes())
        return false;
    for (int group = 0; group <= ShaderPropertySheet::kGroupCount; ++group)
    {
        if (group < ShaderPropertySheet::kGroupCount &&
            a.GetGroupBegin(ShaderPropertyGroup(group)) != b.GetGroupBegin(ShaderPropertyGroup(group)))
            return false;
    }
    for (int i = 0; i < a.GetPropertyCount(); ++i)
    {
        if (a.GetNameID(i) != b.GetNameID(i) || a.GetValueOffset(i) != b.GetValueOffset(i) ||
            a.GetFlags(i) != b.GetFlags(i))
            return false;
    }
    return true;
}

const SubMesh* SubMeshOf(const Mesh& mesh, int subsetIndex)
{
    const SharedMeshData& data = mesh.GetSharedMeshData();
    if (data.subMeshes.empty())
        return nullptr;
    // Out-of-range subsets clamp to the nearest sub-mesh: of three, index 5 gives the last and -1
    // the first. The fit test, the counting in TryAdd and the batched draw all come through here,
    // so they agree on the sub-mesh.
    const int clamped = std::max(0, std::min(subsetIndex, int(data.subMeshes.size()) - 1));
    return &data.subMeshes[size_t(clamped)];
}

bool IsBatchableDraw(const TextureBatchDraw& draw)
{
    // Flush sets a single negative-scale sign for the whole batch, so a mirrored transform cannot
    // join. Custom properties belong to one renderer, while a batch prepares its pass only once.
    return draw.material != nullptr && draw.shader != nullptr && draw.pass != nullptr && draw.renderer != nullptr &&
           draw.transform != nullptr && (draw.transform->transformType & kTransformOddNegativeScale) == 0 &&
           draw.renderer->GetCustomProperties() == nullptr &&
           draw.renderer->GetLightmapIndex() >= BaseRenderer::kNoLightmap - 1;
}
} // namespace TextureBatchingDetail

bool SubShaderWantsTextureBatching(const Fragmatic::SubShader& subShader)
{
    static const ShaderTagID tag = LookupShaderTagID("TextureBatching");
    static const ShaderTagID yes = LookupShaderTagID("True");
    return tag != kShaderTagNone && FindTagValue(subShader.GetTags(), tag) == yes;
}

bool MaterialsBatchByTexture(Orvex::Material& a, Orvex::Material& b)
{
    using namespace TextureBatchingDetail;
    // This shortcut does not look at the main texture; TryAdd has already turned away a draw
    // without a 2D one.
    if (&a == &b)
        return true;
    if (a.GetShader() != b.GetShader() || !(a.GetKeywordSet() == b.GetKeywordSet()))
        return false;
    const ShaderPropertySheet& x = a.GetProperties();
    const ShaderPropertySheet& y = b.GetProperties();
    // The layout test has to come before the value comparison, which assumes it.
    if (!SameLayout(x, y) || MainTextureOf(x) == 0 || MainTextureOf(y) == 0)
        return false;
    return SameValuesBesidesBatchedOnes(x, y);
}

bool MeshFitsTextureBatch(const Mesh& mesh, int subsetIndex)
{
    using namespace TextureBatchingDetail;
    const SharedMeshData& data = mesh.GetSharedMeshData();
    const SubMesh* subMesh = SubMeshOf(mesh, subsetIndex);
    if (subMesh == nullptr || data.vertexData.GetDataPtr() == nullptr || data.indexBuffer.empty())
        return false;
    const UInt32 channels = data.vertexData.GetChannelMask();
    // Channels of the mesh's own in these two places would collide with the ones the batch adds.
    if ((channels & kAddedChannels) != 0 || (channels & (1U << kShaderChannelVertex)) == 0)
        return false;
    const ChannelInfo& position = data.vertexData.GetChannel(kShaderChannelVertex);
    if (position.format != kChannelFormatFloat || position.dimension < 3)
        return false;
    // A free stream for the added channels.
    bool freeStream = false;
    // DrawBatched points one vertex stream at its own buffer, so at least one stream must have no
    // valid channel in it.
    for (int s = 0; s < kMaxVertexStreams && !freeStream; ++s)
    {
        bool used = false;
        for (int c = 0; c < kShaderChannelCount; ++c)
            used = used || (data.vertexData.GetChannel(c).IsValid() && data.vertexData.GetChannel(c).stream == s);
        freeStream = !used;
    }
    // Indices are read as 16-bit values, hence two bytes each: 6 indices from byte 12 need a
    // buffer of at least 24 bytes. The range checks keep the batch from reading past the index or
    // vertex data.
    return freeStream && subMesh->topology == kPrimitiveTriangles && subMesh->vertexCount > 0 &&
           subMesh->vertexCount <= kMaxMeshVertices && subMesh->indexCount > 0 &&
           subMesh->firstByte + subMesh->indexCount * 2 <= data.indexBuffer.size() &&
           subMesh->firstVertex + subMesh->vertexCount <= data.vertexData.GetVertexCount();
}

// m_Textures starts unset; only its first m_TextureCount elements hold values and may be read.
TextureBatch::TextureBatch() : m_Entries(kMemTempAlloc) {}

bool TextureBatch::TryAdd(const TextureBatchDraw& draw)
{
    using namespace TextureBatchingDetail;
    if (!IsBatchableDraw(draw))
        return false;
    Mesh* mesh = draw.renderer->GetTextureBatchMesh();
    if (mesh == nullptr || !MeshFitsTextureBatch(*mesh, draw.subsetIndex))
        return false;
    const ShaderPropertySheet& sheet = draw.material->GetProperties();
    const TextureID texture = MainTextureOf(sheet);
    if (texture == 0)
        return false;
    if (!m_Entries.empty())
    {
        // Comparing with the first entry is enough: each pending entry matched it in everything
        // but the batched values, and it is also the entry whose material and pass DrawBatched
        // prepares.
        const Entry& first = m_Entries[0];
        if (draw.shader != first.draw.shader || draw.pass != first.draw.pass ||
            draw.subShader != first.draw.subShader ||
            draw.renderer->GetRendererType() != first.draw.renderer->GetRendererType() ||
            !MaterialsBatchByTexture(*first.draw.material, *draw.material))
            return false;
    }
    const SubMesh* sub = SubMeshOf(*mesh, draw.subsetIndex);
    // Reaching a limit exactly is allowed. A sub-mesh with more indices than the limit is refused
    // even by an empty batch, so the caller must draw it the usual way.
    if (m_VertexCount + sub->vertexCount > kMaxBatchVertices || m_IndexCount + sub->indexCount > kMaxBatchIndices)
        return false;
    // Draws that share a texture share its slot: textures A, B, A get slots 0, 1, 0 and leave
    // m_TextureCount at 2. A ninth distinct texture is refused. This is the last test, and nothing
    // has been modified before it, so a refusal leaves the batch unchanged.
    int slot = 0;
    while (slot < m_TextureCount && m_Textures[slot] != texture)
        ++slot;
    if (slot == m_TextureCount)
    {
        if (m_TextureCount == kTextureBatchSlots)
            return false;
        m_Textures[m_TextureCount++] = texture;
    }
    Entry entry;
    entry.draw = draw;
    entry.mesh = mesh;
    entry.color = ColorOf(sheet);
    entry.slot = slot;
    m_Entries.push_back(entry);
    m_VertexCount += sub->vertexCount;
    m_IndexCount += sub->indexCount;
    return true;
}

void TextureBatch::Flush(ShaderPassContext& context)
{
    if (m_Entries.empty())
        return;
    ScopedFramePhase phase(kFramePhaseBatching);
    GfxDevice* device = GetGfxDevice();
    // Without a device nothing is drawn, but the pending entries are still discarded below.
    if (device != nullptr)
    {
        // Set once here, for both ways of drawing; it fits every entry because mirrored transforms
        // were refused on adding.
        SetLODFadeForDraw(*device, context.keywords, 0.0F);
        SetNegativeScaleSign(*device, false);
        // A single draw gains nothing from batching. DrawBatched returns false only before it has
        // begun a batch, so the fallback never draws an object twice.
        if (m_Entries.size() < 2 || !DrawBatched(context))
        {
            for (const Entry& entry : m_Entries)
                DrawAlone(entry, context);
        }
    }
    m_Entries.clear();
    m_TextureCount = 0;
    m_VertexCount = m_IndexCount = 0;
}

void TextureBatch::DrawAlone(const Entry& entry, ShaderPassContext& context)
{
    const TextureBatchDraw& draw = entry.draw;
    // Prepares the entry's own material with the keywords as the caller left them; a null result
    // means there is nothing to draw with, and the entry is skipped.
    const VertexInputBindings* channels = draw.material->PreparePass(*draw.pass, context, draw.shader);
    if (channels == nullptr)
        return;
    BatchRenderer batcher;
    batcher.DrawNow(*draw.renderer, *draw.transform, draw.subsetIndex, channels);
}

bool TextureBatch::DrawBatched(ShaderPassContext& context)
{
    using namespace TextureBatchingDetail;
    const PropertyIDs& ids = IDs();
    GfxDevice& device = *GetGfxDevice();

    // The slots past the first come from the pass context (the materials have no such
    // properties); unused slots repeat the first texture.
    for (int slot = 1; slot < kTextureBatchSlots; ++slot)
        context.properties.SetTextureID(ids.slots[slot], m_Textures[slot < m_TextureCount ? slot : 0], kTexDim2D);
    static const int keyword = ShaderKeywordIndexFor(kTextureBatchKeyword);
    static const int narrowKeywords[] = {ShaderKeywordIndexFor(kTextureBatchKeywordOf2),
                                         ShaderKeywordIndexFor(kTextureBatchKeywordOf4)};
    // One or two textures choose the first narrow keyword, three or four the second, and five to
    // eight choose none, leaving the full variant.
    const int narrow = m_TextureCount <= 2   ? narrowKeywords[0]
                       : m_TextureCount <= 4 ? narrowKeywords[1]
                                             : int(kNoShaderKeyword);
    // The earlier state is remembered so that a keyword the caller had enabled stays enabled. Both
    // are restored right after PreparePass, ahead of every return, because DrawAlone must not pick
    // the batch variant.
    const bool wasEnabled = context.keywords.IsEnabled(keyword);
    const bool narrowWasEnabled = narrow != kNoShaderKeyword && context.keywords.IsEnabled(narrow);
    context.keywords.Enable(keyword);
    if (narrow != kNoShaderKeyword)
        context.keywords.Enable(narrow);
    const Entry& first = m_Entries[0];
    // The first material stands for all of them; the colour and texture in which the others differ
    // come from the vertices and slots.
    const VertexInputBindings* channels =
        first.draw.material->PreparePass(*first.draw.pass, context, first.draw.shader);
    if (!wasEnabled)
        context.keywords.Disable(keyword);
    if (narrow != kNoShaderKeyword && !narrowWasEnabled)
        context.keywords.Disable(narrow);
    // Without the batch variant the pass reads no slots: every object draws alone.
    if (channels == nullptr || (channels->channelMask & kAddedChannels) != kAddedChannels)
        return false;

    // The mesh's channels plus the added ones, in a stream the mesh does not use.
    dynamic_array<float> added(kMemTempAlloc);
    // Describes the entry's vertex data with the added stream attached. All calls share the one
    // buffer, so the stream pointer in a returned source is good only until the next call.
    auto sourceOf = [&](const Entry& entry) {
        const SharedMeshData& data = entry.mesh->GetSharedMeshData();
        DynamicBatchSource source = data.vertexData.GetBatchSource();
        int stream = 0;
        while (stream < kMaxVertexStreams && source.streams[stream] != nullptr)
            ++stream;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& channel = source.channels.channels[c];
            if (channel.IsValid() && channel.stream == stream)
                stream = kMaxVertexStreams;
        }
        // With no free stream the source goes back without the added channels.
        if (stream >= kMaxVertexStreams)
            return source;
        // Covers every vertex of the mesh rather than the sub-mesh alone, since the draw addresses
        // the streams from sub->firstVertex.
        const UInt32 count = source.vertexCount;
        added.resize_uninitialized(size_t(count) * 6);
        for (UInt32 v = 0; v < count; ++v)
        {
            float* out = added.data() + size_t(v) * 6;
            out[0] = entry.color.x;
            out[1] = entry.color.y;
            out[2] = entry.color.z;
            out[3] = entry.color.w;
            out[4] = float(entry.slot);
            out[5] = 0.0F;
        }
        source.streams[stream] = reinterpret_cast<const UInt8*>(added.data());
        source.strides[stream] = kAddedStride;
        source.channels.channels[kShaderChannelColor] = ChannelInfo{UInt8(stream), 0, kChannelFormatFloat, 4};
        source.channels.channels[kShaderChannelTexCoord1] =
            ChannelInfo{UInt8(stream), UInt8(4 * sizeof(float)), kChannelFormatFloat, 2};
        return source;
    };

    const UInt32 batchMask = channels->channelMask;
    const UInt32 present = first.mesh->GetSharedMeshData().vertexData.GetChannelMask() | kAddedChannels;
    const UInt32 missing = batchMask & ~present;
    // Packs the channels the pass reads but the mesh lacks into four flags: mask bits 1 to 3
    // become 1, 2 and 4, and bit 7 becomes 8. Missing bits 2 and 7 therefore give 2 | 8 = 10.
    const UInt32 fillFlags = ((missing >> 1) & 7) | ((missing >> 4) & 8);
    VertexChannelsLayout layout;
    // Only the channel description is used from this source; the loop below refills the buffer
    // behind its stream, starting with this same entry.
    const DynamicBatchSource firstSource = sourceOf(first);
    const UInt32 stride = BuildDynamicBatchLayout(batchMask, firstSource.channels, layout);
    if (stride == 0)
        return false;
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetFormatForLayout(layout);
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(batchMask) : nullptr;
    if (declaration == nullptr)
        return false;
    // The totals kept by TryAdd size the batch, so they must equal the sums over the entries drawn
    // below.
    device.BeginDynamicBatching(*channels, batchMask, stride, declaration, m_VertexCount, m_IndexCount,
                                kPrimitiveTriangles);
    for (const Entry& entry : m_Entries)
    {
        const SharedMeshData& data = entry.mesh->GetSharedMeshData();
        const SubMesh* sub = SubMeshOf(*entry.mesh, entry.draw.subsetIndex);
        const UInt16* indices = reinterpret_cast<const UInt16*>(data.indexBuffer.data() + sub->firstByte);
        // Under non-uniform scale a normal turned by the plain world matrix would no longer be
        // perpendicular to its surface, so the inverse transpose is requested, but only when the
        // pass reads normals.
        const UInt32 scaleFlag = (entry.draw.transform->transformType & kTransformNonUniformScale) != 0 &&
                                         (batchMask & (1U << kShaderChannelNormal)) != 0
                                     ? UInt32(kTransformNormalsInverseTranspose)
                                     : 0U;
        device.DynamicBatchMesh(entry.draw.transform->worldMatrix, sourceOf(entry), sub->firstVertex, sub->vertexCount,
                                indices, sub->indexCount, fillFlags | scaleFlag);
    }
    device.EndDynamicBatching(0);
    return true;
}
