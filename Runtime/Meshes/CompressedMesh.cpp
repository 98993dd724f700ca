/*
 * Turns a mesh into quantized, bit-packed arrays and back. Compress gathers the channels, indices
 * and bone weights into temporary arrays and packs them. Decompress checks the arrays with
 * IsValid, writes the indices, lets ChannelsOf derive the vertex layout, resizes the mesh to it,
 * and then fills channels and skin. Both directions must agree on the order of texture coordinates
 * within m_UV and on the rule that ends a vertex's run of weights, since neither is stored
 * separately.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CompressedMeshDetail
{
// A whole weight is 31 steps. A running total that reaches it ends a vertex's weights in both
// Compress and UnpackSkin, so the two must share this value.
const int kWeightSteps = 31;
// 16-bit indices reach this many vertices.
const UInt32 kMaxVertices = 65536;

// Copies bytes, so the destination inside a vertex need not be aligned for floats.
void StoreFloats(UInt8* destination, const float* values, size_t count)
{
    std::memcpy(destination, values, count * sizeof(float));
}

UInt8 ColorComponentToByte(float value)
{
    // Written as a negated test so that NaN also gives 0, instead of reaching the conversion to an
    // integer.
    if (!(value > 0.0F))
        return 0;
    if (value > 1.0F)
        return 255;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return UInt8(value * 255.0F + 0.5F);
}

// A weight in [0, 1] (NaN as 0) in steps of 1/31, truncated.
UInt32 WeightSteps(float weight)
{
    // Truncating keeps weights that sum to 1 from exceeding 31 steps, apart from float error: 0.5
    // and 0.5 give 15 + 15 = 30. Compress deals with the missing step.
    const float clamped = weight > 0.0F ? std::min(weight, 1.0F) : 0.0F;
    return UInt32(clamped * float(kWeightSteps));
}

// Unit vectors stored as x, y and the sign of z.
Vector3f DecodeUnitXY(float x, float y, UInt32 positiveZ)
{
    // Quantized x and y can land slightly outside the unit circle, which makes this negative and
    // would give NaN as a root.
    const float zSquared = 1.0F - x * x - y * y;
    Vector3f result;
    if (zSquared >= 0.0F)
        result = Vector3f(x, y, std::sqrt(zSquared));
    else
    {
        // Pulls the point back onto the circle with z = 0. For 0.8 and 0.61 the squares sum to
        // 1.0121, so both are divided by about 1.006. The length is above 1 here, so the division
        // cannot be by zero.
        const float length = std::sqrt(x * x + y * y);
        result = Vector3f(x / length, y / length, 0.0F);
    }
    if (positiveZ == 0)
        result.z = -result.z;
    return result;
}
} // namespace CompressedMeshDetail

// Zero means that no dimensions are recorded; ChannelsOf then infers the texture coordinates from
// the item count of m_UV.
CompressedMesh::CompressedMesh() : m_UVInfo(0) {}

bool CompressedMesh::IsValid() const
{
    using namespace CompressedMeshDetail;
    const UInt32 positions = m_Vertices.GetItemCount();
    if (positions % 3 != 0 || positions / 3 > kMaxVertices)
        return false;
    // With n at most 65536, the products 2 * n, 3 * n and 4 * n below fit in 32 bits.
    const UInt32 n = positions / 3;
    // UnpackVertexChannels unpacks these into arrays sized from n, so the counts must match
    // exactly. Without normals the signs are not unpacked, and their count does not matter.
    if (!m_Normals.IsEmpty() && (m_Normals.GetItemCount() != 2 * n || m_NormalSigns.GetItemCount() != n))
        return false;
    // Tangents have two signs per vertex, one for z and one for w.
    if (!m_Tangents.IsEmpty() && (m_Tangents.GetItemCount() != 2 * n || m_TangentSigns.GetItemCount() != 2 * n))
        return false;
    if (!m_FloatColors.IsEmpty() && m_FloatColors.GetItemCount() != 4 * n)
        return false;
    // Every vector's bytes must hold its items.
    const PackedBitVector* vectors[] = {&m_Vertices,    &m_UV,           &m_Normals,     &m_Tangents,    &m_Weights,
                                        &m_NormalSigns, &m_TangentSigns, &m_FloatColors, &m_BoneIndices, &m_Triangles};
    // The limit for items of no bits is 4 x 65536 = 262144. Without it, a large count with no
    // bytes behind it would size the temporary arrays of Decompress.
    for (const PackedBitVector* vector : vectors)
    {
        // Items of no bits take no bytes: their count is bounded by what the largest mesh holds.
        if (!vector->HoldsAllItems() || (vector->GetBitSize() == 0 && vector->GetItemCount() > 4 * kMaxVertices))
            return false;
    }
    // At most three weights per vertex are stored, and a bone index for each weight and the implied one.
    return m_Weights.GetItemCount() <= 3 * n && m_BoneIndices.GetItemCount() <= 4 * n;
}

// Optional vectors are reset before their channel is looked up, so an object that is used again
// keeps nothing from the previous mesh.
void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionSettings& settings)
{
    const UInt32 n = mesh.GetVertexCount();
    const int count = int(n);
    const VertexData& vertices = mesh.GetVertexData();

    // Decompress takes its vertex count from the packed positions, so a mesh without this channel
    // comes back with no vertices.
    dynamic_array<Vector3f> positions(mesh.HasChannel(kShaderChannelVertex) ? n : 0, kMemTempAlloc);
    mesh.GetVertices(positions.data());
    // Passes null for an empty array, because element 0 does not exist to take an address from.
    m_Vertices.PackFloats(positions.empty() ? nullptr : &positions[0].x, 3, sizeof(Vector3f), int(positions.size()),
                          settings.positionBits, false);

    // The index buffer is raw bytes, two per index.
    const dynamic_array<UInt8>& indexBuffer = mesh.GetIndexBuffer();
    dynamic_array<UInt16> indices(indexBuffer.size() / 2, kMemTempAlloc);
    if (!indices.empty())
        std::memcpy(indices.data(), indexBuffer.data(), indices.size() * sizeof(UInt16));
    m_Triangles.PackInts(indices.data(), indices.size());

    // The loop below only sets bits, so the field must start at zero.
    m_UVInfo = 0;
    dynamic_array<float> uvs(kMemTempAlloc);
    for (int uv = 0; uv < 4; ++uv)
    {
        const int channel = kShaderChannelTexCoord0 + uv;
        if (!mesh.HasChannel(channel))
            continue;
        // The clamp keeps dimension - 1 within the two bits it has in m_UVInfo.
        const int dimension = std::clamp<int>(vertices.GetChannel(channel).dimension, 1, 4);
        // Channel 1 with three components gives (2 | 4) << 4 = 0x60. Bit 2 marks presence, so a
        // one-component channel, whose dimension bits are 0, still differs from a missing one.
        m_UVInfo |= UInt32((dimension - 1) | 4) << (4 * uv);
        // The old size is where this channel begins. The pointer is formed after the resize, which
        // may move the array.
        const size_t start = uvs.size();
        uvs.resize(start + size_t(n) * dimension);
        mesh.GetUVs(uv, dimension, uvs.data() + start);
    }
    // The channels are packed as one run and share a single range, so a channel with large
    // coordinates makes the steps coarser for the others too.
    m_UV = PackedFloatVector();
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), int(uvs.size()), 0, 1, settings.uvBits, true);

    m_Normals = PackedFloatVector();
    m_NormalSigns = PackedIntVector();
    if (mesh.HasChannel(kShaderChannelNormal))
    {
        dynamic_array<Vector3f> normals(n, kMemTempAlloc);
        mesh.GetNormals(normals.data());
        // Only x and y are kept. DecodeUnitXY rebuilds z from a length of 1, so a normal of
        // another length does not come back as it was.
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<UInt32> signs(n, kMemTempAlloc);
        for (UInt32 v = 0; v < n; ++v)
        {
            xy[2 * v] = normals[v].x;
            xy[2 * v + 1] = normals[v].y;
            // A z of exactly 0 counts as not positive.
            signs[v] = normals[v].z > 0.0F ? 1 : 0;
        }
        // The stride is in bytes: two floats of 4 bytes.
        m_Normals.PackFloats(xy.data(), 2, 8, count, settings.normalBits, false);
        m_NormalSigns.PackInts(signs.data(), signs.size());
    }

    m_Tangents = PackedFloatVector();
    m_TangentSigns = PackedIntVector();
    if (mesh.HasChannel(kShaderChannelTangent))
    {
        dynamic_array<Vector4f> tangents(n, kMemTempAlloc);
        mesh.GetTangents(tangents.data());
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<UInt32> signs(size_t(n) * 2, kMemTempAlloc);
        for (UInt32 v = 0; v < n; ++v)
        {
            xy[2 * v] = tangents[v].x;
            xy[2 * v + 1] = tangents[v].y;
            signs[2 * v] = tangents[v].z > 0.0F ? 1 : 0;
            // Only the sign of w survives: it is decoded as 1 or -1, and 0 becomes -1.
            signs[2 * v + 1] = tangents[v].w > 0.0F ? 1 : 0;
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, count, settings.normalBits, false);
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }

    m_FloatColors = PackedFloatVector();
    if (mesh.HasChannel(kShaderChannelColor))
    {
        dynamic_array<ColorRGBA> colors(n, kMemTempAlloc);
        mesh.GetColors(colors.data());
        m_FloatColors.PackFloats(colors.empty() ? nullptr : &colors[0].r, 4, sizeof(ColorRGBA), count,
                                 settings.colorBits, false);
    }

    // No count per vertex is stored. UnpackSkin finds the end of a vertex when its steps reach 31
    // or when it has read three weights.
    dynamic_array<UInt32> weights(kMemTempAlloc);
    dynamic_array<UInt32> bones(kMemTempAlloc);
    for (const BoneWeights4& influence : mesh.GetBoneWeights())
    {
        // Drops trailing zero weights but keeps at least one, so each vertex stores a weight. A
        // zero between non-zero weights stays, to keep weights and bones in step.
        int used = 4;
        while (used > 1 && influence.weight[used - 1] == 0.0F)
            --used;
        UInt32 total = 0;
        // Stops as soon as the total reaches 31, because the reader moves to the next vertex
        // there. The weights (1, 0, 0, 0) store just 31 and one bone.
        for (int l = 0; l < 3 && l < used && total < CompressedMeshDetail::kWeightSteps; ++l)
        {
            const UInt32 steps = CompressedMeshDetail::WeightSteps(influence.weight[l]);
            weights.push_back(steps);
            bones.push_back(UInt32(influence.boneIndex[l]));
            total += steps;
        }
        // Weights 0.4, 0.3, 0.2 and 0.1 store 12, 9 and 6, total 27, plus the fourth bone; the
        // reader derives 4. Weights 0.5 and 0.5 store 15 and 15, and the last is raised to 16.
        // Without that step the total would stay at 30, and the reader would take the next
        // vertex's weight as part of this one.
        if (total < UInt32(CompressedMeshDetail::kWeightSteps))
        {
            // The fourth weight is implied by the others; fewer influences take up the rest.
            if (used == 4)
                bones.push_back(UInt32(influence.boneIndex[3]));
            else
                weights.back() += UInt32(CompressedMeshDetail::kWeightSteps) - total;
        }
    }
    m_Weights.PackInts(weights.data(), weights.size());
    m_BoneIndices.PackInts(bones.data(), bones.size());
}

namespace CompressedMeshDetail
{
// The channels the compressed arrays hold, with their formats: texture coordinates of the
// dimensions m_UVInfo gives (two of two without it), colours as floats when they leave 0 to 1.
UInt32 ChannelsOf(const CompressedMesh& compressed, UInt32 n, ChannelFormat* formats, int* uvDimensions,
                  bool& floatColors)
{
    // The caller passes uvDimensions filled with zeros and formats filled with the defaults; only
    // entries of channels that are present are changed.
    UInt32 channels = n > 0 ? ChannelMaskBit(kShaderChannelVertex) : 0;
    if (!compressed.m_Normals.IsEmpty())
        channels |= ChannelMaskBit(kShaderChannelNormal);
    if (compressed.m_UVInfo != 0)
    {
        for (int uv = 0; uv < 4; ++uv)
        {
            // For 0x60, channel 0 has nibble 0 and is absent, while channel 1 has nibble 6:
            // present, with dimension (6 & 3) + 1 = 3.
            const UInt32 nibble = (compressed.m_UVInfo >> (4 * uv)) & 0xF;
            if ((nibble & 4) != 0)
                uvDimensions[uv] = int(nibble & 3) + 1;
        }
    }
    else if (!compressed.m_UV.IsEmpty())
    {
        // With 100 vertices, 400 items mean two channels of two components; other counts are read
        // as one channel.
        uvDimensions[0] = 2;
        if (compressed.m_UV.GetItemCount() == 4 * n)
            uvDimensions[1] = 2;
    }
    for (int uv = 0; uv < 4; ++uv)
    {
        if (uvDimensions[uv] == 0)
            continue;
        channels |= ChannelMaskBit(kShaderChannelTexCoord0 + uv);
        formats[kShaderChannelTexCoord0 + uv] = ChannelFormat{kChannelFormatFloat, UInt8(uvDimensions[uv])};
    }
    if (!compressed.m_Tangents.IsEmpty())
        channels |= ChannelMaskBit(kShaderChannelTangent);
    // The start and the start plus the range are the least and greatest stored values. The flag
    // matters only when colours exist, as both places that use it check for that.
    floatColors = compressed.m_FloatColors.GetStart() < 0.0F ||
                  compressed.m_FloatColors.GetStart() + compressed.m_FloatColors.GetRange() > 1.0F;
    if (!compressed.m_FloatColors.IsEmpty())
    {
        channels |= ChannelMaskBit(kShaderChannelColor);
        // Otherwise the default format stays, which UnpackVertexChannels fills with four bytes per
        // vertex.
        if (floatColors)
            formats[kShaderChannelColor] = ChannelFormat{kChannelFormatFloat, 4};
    }
    return channels;
}

// Each channel's values from its array into the mesh's vertices.
void UnpackVertexChannels(const CompressedMesh& compressed, const VertexData& vertices, UInt32 n,
                          const int* uvDimensions, bool floatColors)
{
    if (n > 0)
    {
        const VertexData::Cursor positions = vertices.ChannelCursor(kShaderChannelVertex, 0);
        // Positions are unpacked straight into the vertices, stepping by the vertex stride,
        // without a temporary array.
        compressed.m_Vertices.UnpackFloats(reinterpret_cast<float*>(positions.pointer), 3, int(positions.stride), 0,
                                           int(n));
    }
    UInt32 firstItem = 0;
    for (int uv = 0; uv < 4; ++uv)
    {
        if (uvDimensions[uv] == 0)
            continue;
        const VertexData::Cursor cursor = vertices.ChannelCursor(kShaderChannelTexCoord0 + uv, 0);
        if (cursor.pointer != nullptr)
            compressed.m_UV.UnpackFloats(reinterpret_cast<float*>(cursor.pointer), uvDimensions[uv], int(cursor.stride),
                                         int(firstItem), int(n));
        // Advances even when the channel had no place in the mesh, so later channels still start
        // at their own items. With 100 vertices and dimensions 2 and 3, the second starts at item
        // 200 and the next at 500.
        firstItem += n * UInt32(uvDimensions[uv]);
    }
    if (!compressed.m_Normals.IsEmpty())
    {
        // IsValid has made the stored counts equal these sizes, which matters because the
        // unpacking calls get no length.
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<UInt32> signs(n, kMemTempAlloc);
        compressed.m_Normals.UnpackFloats(xy.data(), 2, 8);
        compressed.m_NormalSigns.UnpackInts(signs.data());
        const VertexData::Cursor cursor = vertices.ChannelCursor(kShaderChannelNormal, 0);
        for (UInt32 v = 0; v < n && cursor.pointer != nullptr; ++v)
        {
            const Vector3f normal = DecodeUnitXY(xy[2 * v], xy[2 * v + 1], signs[v]);
            StoreFloats(cursor.pointer + size_t(v) * cursor.stride, normal.GetPtr(), 3);
        }
    }
    if (!compressed.m_Tangents.IsEmpty())
    {
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<UInt32> signs(size_t(n) * 2, kMemTempAlloc);
        compressed.m_Tangents.UnpackFloats(xy.data(), 2, 8);
        compressed.m_TangentSigns.UnpackInts(signs.data());
        const VertexData::Cursor cursor = vertices.ChannelCursor(kShaderChannelTangent, 0);
        for (UInt32 v = 0; v < n && cursor.pointer != nullptr; ++v)
        {
            const Vector3f direction = DecodeUnitXY(xy[2 * v], xy[2 * v + 1], signs[2 * v]);
            // The direction is rebuilt like a normal; w comes from the second sign of the pair.
            const float tangent[4] = {direction.x, direction.y, direction.z, signs[2 * v + 1] != 0 ? 1.0F : -1.0F};
            StoreFloats(cursor.pointer + size_t(v) * cursor.stride, tangent, 4);
        }
    }
    if (!compressed.m_FloatColors.IsEmpty())
    {
        dynamic_array<float> colors(size_t(n) * 4, kMemTempAlloc);
        compressed.m_FloatColors.UnpackFloats(colors.data(), 4, 16);
        const VertexData::Cursor cursor = vertices.ChannelCursor(kShaderChannelColor, 0);
        for (UInt32 v = 0; v < n && cursor.pointer != nullptr; ++v)
        {
            UInt8* vertex = cursor.pointer + size_t(v) * cursor.stride;
            // Must follow the same flag that chose the format in ChannelsOf: floats take 16 bytes
            // per vertex, the other form 4.
            if (floatColors)
                StoreFloats(vertex, &colors[4 * v], 4);
            else
            {
                for (int c = 0; c < 4; ++c)
                    vertex[c] = ColorComponentToByte(colors[4 * v + c]);
            }
        }
    }
}

// The bone weights of each vertex: up to three stored, the fourth what they leave of the whole.
void UnpackSkin(const CompressedMesh& compressed, dynamic_array<BoneWeights4>& skin, UInt32 n)
{
    dynamic_array<UInt32> weights(compressed.m_Weights.GetItemCount(), kMemTempAlloc);
    dynamic_array<UInt32> bones(compressed.m_BoneIndices.GetItemCount(), kMemTempAlloc);
    compressed.m_Weights.UnpackInts(weights.data());
    compressed.m_BoneIndices.UnpackInts(bones.data());
    skin.clear();
    skin.resize(n);
    // Weights beyond the vertices, or without their bone, are dropped.
    UInt32 vertex = 0;
    // slot, total and bone carry over between passes: one pass reads one weight, and a vertex may
    // take up to three.
    int slot = 0;
    UInt32 total = 0;
    size_t bone = 0;
    for (size_t i = 0; i < weights.size() && vertex < n && bone < bones.size(); ++i)
    {
        BoneWeights4& influence = skin[vertex];
        // Turns steps back into a fraction: 12, 9 and 6 give about 0.387, 0.290 and 0.194.
        influence.weight[slot] = float(double(weights[i]) / double(kWeightSteps));
        influence.boneIndex[slot] = SInt32(bones[bone++]);
        total += weights[i];
        // More weights follow for this vertex only while the total is short of 31 and fewer than
        // three have been read.
        if (total < UInt32(kWeightSteps) && slot + 1 < 3)
        {
            ++slot;
            continue;
        }
        if (total < UInt32(kWeightSteps))
        {
            // Reached after three weights that leave something over: 31 - 27 = 4 steps, about
            // 0.129. Its bone comes next in the list, or is 0 when the list has run out.
            influence.weight[3] = float(double(kWeightSteps - total) / double(kWeightSteps));
            influence.boneIndex[3] = bone < bones.size() ? SInt32(bones[bone++]) : 0;
        }
        else
        {
            // The total reached 31, so the remaining slots are cleared. No bone is read for them,
            // as Compress stored none.
            for (int rest = slot + 1; rest < 4; ++rest)
            {
                influence.weight[rest] = 0.0F;
                influence.boneIndex[rest] = 0;
            }
        }
        ++vertex;
        slot = 0;
        total = 0;
    }
}
} // namespace CompressedMeshDetail

void CompressedMesh::Decompress(Mesh& mesh) const
{
    using namespace CompressedMeshDetail;
    // Checked before the mesh is touched, so a rejected one keeps its contents.
    if (!IsValid())
    {
        ErrorString("Corrupt compressed mesh");
        return;
    }
    // Must come before the first write and before the reference below is taken, so that meshes
    // sharing the data do not change with this one.
    mesh.UnshareMeshData();
    SharedMeshData& data = *mesh.m_SharedData;
    dynamic_array<UInt16> indices(m_Triangles.GetItemCount(), kMemTempAlloc);
    m_Triangles.UnpackInts(indices.data());
    data.indexBuffer.resize(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(data.indexBuffer.data(), indices.data(), indices.size() * 2);

    const UInt32 n = m_Vertices.GetItemCount() / 3;
    ChannelFormat formats[kShaderChannelCount];
    // Starts from the defaults, since ChannelsOf overrides only texture coordinates and float
    // colours.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    int uvDimensions[4] = {0, 0, 0, 0};
    bool floatColors = false;
    const UInt32 channels = ChannelsOf(*this, n, formats, uvDimensions, floatColors);
    mesh.ResizeVertices(n, channels, channels, formats);
    const VertexData& vertices = mesh.GetVertexData();
    // The unpacking below relies on exactly this count and these channels, so it stops when the
    // resize did not produce them. The indices have already been replaced by then.
    if (vertices.GetVertexCount() != n || vertices.GetChannelMask() != channels)
        return;
    UnpackVertexChannels(*this, vertices, n, uvDimensions, floatColors);
    // Without stored weights the skin is not rebuilt here.
    if (!m_Weights.IsEmpty())
        UnpackSkin(*this, mesh.m_SharedData->skin, n);
}
