// The stored form of Mesh ("Mesh", version 8), after the name:
//   "m_SubMeshes", "m_Shapes", "m_BindPose", "m_BoneNameHashes", "m_RootBoneNameHash",
//   "m_MeshCompression", "m_IsReadable", "m_KeepVertices", "m_KeepIndices", align,
//   "m_IndexBuffer", align, "m_Skin", "m_VertexData", align,
//   "m_CompressedMesh", "m_LocalAABB", "m_MeshUsageFlags",
//   "m_BakedConvexCollisionMesh", align, "m_BakedTriangleCollisionMesh", align.
// A compressed mesh stores its index buffer, bone weights and vertex data empty and carries them in
// "m_CompressedMesh" instead, except when an object is duplicated (the raw ones travel then).
// Older data: sub-meshes of version 1 name strips by "isTriStrip"; meshes of version 5 and lower
// keep their vertices in separate arrays. Reading uploads nothing and computes nothing: the mesh's
// load finishing does.

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

ORVEX_IMPLEMENT_SERIALIZE(Mesh)

namespace MeshTransferDetail
{
const UInt32 kMeshVersion = 8;
const UInt32 kSubMeshVersion = 2;
// The last version that kept vertices in separate arrays.
const int kLastSeparateArraysVersion = 5;

void SwapIndexPairs(dynamic_array<UInt8>& indices)
{
    for (size_t i = 0; i + 1 < indices.size(); i += 2)
        std::swap(indices[i], indices[i + 1]);
}

// Copies an old per-channel array into its channel when the channel has the expected format and
// at least the expected dimension.
template<typename T>
void CopyOldArray(VertexData& vertices, int channel, UInt8 format, UInt8 dimension, const dynamic_array<T>& values)
{
    const VertexData::Cursor cursor = vertices.TypedChannelCursor(channel, format, dimension);
    if (cursor.pointer == nullptr)
        return;
    const size_t count = std::min<size_t>(vertices.GetVertexCount(), values.size());
    for (size_t v = 0; v < count; ++v)
        std::memcpy(cursor.pointer + v * cursor.stride, &values[v], sizeof(T));
}
} // namespace MeshTransferDetail

template<typename TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(MeshTransferDetail::kSubMeshVersion);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            UInt32 isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
}

template<typename TransferFunction>
void Mesh::TransferRawGeometry(TransferFunction& transfer, dynamic_array<UInt8>& indexBuffer,
                               dynamic_array<BoneWeights4>& skin, VertexData& vertexData, bool ownGeometry)
{
    using namespace MeshTransferDetail;
    transfer.Transfer(indexBuffer, "m_IndexBuffer", kHiddenPartMetaFlag);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.NeedsByteSwap())
            SwapIndexPairs(indexBuffer);
    }
    transfer.Transfer(skin, "m_Skin", kHiddenPartMetaFlag);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionAtMost(kLastSeparateArraysVersion))
        {
            if (ownGeometry)
                ReadOldVertexArrays(transfer);
            return;
        }
    }
    transfer.Transfer(vertexData, "m_VertexData", kHiddenPartMetaFlag);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.NeedsByteSwap())
            vertexData.SwapEndianness();
    }
}

void Mesh::ReadOldVertexArrays(ConvertingReadTransfer& transfer)
{
    using namespace MeshTransferDetail;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    dynamic_array<Vector2f> uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(positions, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");

    UInt32 channels = 0;
    channels |= positions.empty() ? 0 : ChannelMaskBit(kShaderChannelVertex);
    channels |= normals.empty() ? 0 : ChannelMaskBit(kShaderChannelNormal);
    channels |= colors.empty() ? 0 : ChannelMaskBit(kShaderChannelColor);
    channels |= uv.empty() ? 0 : ChannelMaskBit(kShaderChannelTexCoord0);
    channels |= uv1.empty() ? 0 : ChannelMaskBit(kShaderChannelTexCoord1);
    channels |= tangents.empty() ? 0 : ChannelMaskBit(kShaderChannelTangent);
    const UInt32 count = UInt32(positions.size());
    if (count != GetVertexCount() || channels != GetChannelMask())
        ResizeVertices(count, channels, 0, kDefaultChannelFormats);

    VertexData& vertices = m_SharedData->vertexData;
    CopyOldArray(vertices, kShaderChannelVertex, kChannelFormatFloat, 3, positions);
    CopyOldArray(vertices, kShaderChannelNormal, kChannelFormatFloat, 3, normals);
    CopyOldArray(vertices, kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv);
    CopyOldArray(vertices, kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1);
    CopyOldArray(vertices, kShaderChannelTangent, kChannelFormatFloat, 4, tangents);
    CopyOldArray(vertices, kShaderChannelColor, kChannelFormatColor, 4, colors);
}

template<typename TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    using namespace MeshTransferDetail;
    Super::Transfer(transfer);
    // Every pass, even those that only look, works on geometry no one else holds.
    UnshareMeshData();
    // A mesh holds no references.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.SetVersion(kMeshVersion);
    SharedMeshData& data = *m_SharedData;
    transfer.Transfer(data.subMeshes, "m_SubMeshes", kHiddenPartMetaFlag);
    transfer.Transfer(m_Shapes, "m_Shapes", kHiddenPartMetaFlag);
    transfer.Transfer(data.bindPoses, "m_BindPose", kHiddenPartMetaFlag);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHiddenPartMetaFlag);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHiddenPartMetaFlag);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHiddenPartMetaFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kHiddenPartMetaFlag);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHiddenPartMetaFlag);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHiddenPartMetaFlag);
    transfer.Align();

    // Duplicating an object carries the raw geometry even for a compressed mesh.
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kIgnoreObjectLinks) != 0;
    if (raw)
        TransferRawGeometry(transfer, data.indexBuffer, data.skin, data.vertexData, true);
    else
    {
        dynamic_array<UInt8> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        VertexData vertexData;
        TransferRawGeometry(transfer, indexBuffer, skin, vertexData, false);
    }
    transfer.Align();

    CompressedMesh compressed;
    if constexpr (TransferFunction::IsWriting())
    {
        if (!raw)
            compressed.Compress(*this, GetMeshCompressionSettings(m_MeshCompression));
    }
    transfer.Transfer(compressed, "m_CompressedMesh", kHiddenPartMetaFlag);
    if constexpr (TransferFunction::IsReading())
    {
        bool present = true;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            present = transfer.DidReadLastField();
        if (!raw && present)
            compressed.Decompress(*this);
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHiddenPartMetaFlag);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHiddenPartMetaFlag);
    // Collision meshes are made from baked bytes and never written back.
    dynamic_array<UInt8> convexBytes(kMemTempAlloc);
    dynamic_array<UInt8> triangleBytes(kMemTempAlloc);
    transfer.Transfer(convexBytes, "m_BakedConvexCollisionMesh", kHiddenPartMetaFlag);
    transfer.Align();
    transfer.Transfer(triangleBytes, "m_BakedTriangleCollisionMesh", kHiddenPartMetaFlag);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        StoreCollisionMesh(m_BakedCollision.convexMesh, kConvexCollisionMesh, convexBytes);
        StoreCollisionMesh(m_BakedCollision.triangleMesh, kTriangleCollisionMesh, triangleBytes);
        m_StateFlags |= kVerticesDirty | kIndicesDirty;
    }
}
