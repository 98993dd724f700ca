#pragma once
// The compressed stored form of a mesh: its vertices, indices and bone weights as bit-packed
// arrays (PackedBitVector.h), written instead of the raw ones when the mesh's compression level is
// not 0, and decoded back into the mesh when such a mesh is read. Sub-meshes, bounds and blend
// shapes travel outside it.
//
//   "m_Vertices"      x, y, z of every position                  (float form)
//   "m_UV"            every texture-coordinate channel in turn   (float form)
//   "m_Normals"       x, y of every normal; "m_NormalSigns" whether z > 0
//   "m_Tangents"      x, y of every tangent; "m_TangentSigns" z > 0 and w > 0
//   "m_Weights"       bone weights in 31 steps, "m_BoneIndices" their bones (a variable count per
//                     vertex: weights up to the last non-zero one, a fourth one implied)
//   "m_FloatColors"   red, green, blue, alpha
//   "m_Triangles"     the 16-bit indices
//   "m_UVInfo"        4 bits per texture-coordinate channel: bit 2 present, bits 0-1 dimension - 1
//
//   CompressedMesh compressed;
//   compressed.Compress(mesh, GetMeshCompressionSettings(2));
//   compressed.Decompress(copy);   // "Corrupt compressed mesh" when the arrays do not agree

#include "Runtime/Meshes/PackedBitVector.h"

class Mesh;
struct MeshCompressionSettings;

class CompressedMesh
{
public:
    CompressedMesh();

    void Compress(Mesh& mesh, const MeshCompressionSettings& settings);
    // Rebuilds the mesh's vertices, indices and bone weights; nothing changes when IsValid is false.
    void Decompress(Mesh& mesh) const;
    // The arrays agree with the vertex count (a multiple of 3 positions, at most the 65536 vertices
    // 16-bit indices reach), each one's bytes hold all its items, and items of no bits (which take
    // no bytes) are no more than four per vertex of the largest mesh.
    bool IsValid() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    UInt32 m_UVInfo;
};

template<>
struct SerializeTraits<CompressedMesh> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return CompressedMesh::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(CompressedMesh& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<typename TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}
