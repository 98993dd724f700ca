#pragma once
// One input of the mesh fuzz target, shared with the test that replays its seeds: the first byte
// picks the native or the byte-swapped reader, the rest is a stored Mesh (after its name). Whatever
// the reader accepts is then used the way the engine uses a loaded mesh: load finishing (which
// uploads to the current device, strips and quads turned into triangle lists), bounds, every
// sub-mesh's indices, draw buffers, the skin's derived forms and bone checks, blend shapes applied
// to the vertices; the mesh is also written and read back. A read or write outside what the mesh
// holds is reported by the sanitizers.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cstdlib>
#include <vector>

inline void UseLoadedMesh(Mesh& mesh)
{
    mesh.PostLoad(kPostLoadFromFile);
    mesh.RecalculateBounds();
    dynamic_array<UInt32> indices(kMemTempAlloc);
    UInt32 sum = 0;
    for (UInt32 s = 0; s < mesh.CountSubMeshes(); ++s)
    {
        mesh.GetIndices(indices, s);
        for (UInt32 index : indices)
            sum += index;
        sum += mesh.GetSubMeshForDraw(s, false).indexCount + mesh.GetSubMeshForDraw(s, true).indexCount;
    }
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, 0xFF);
    for (int bones : {1, 2, 4})
    {
        mesh.GetSkinInfluences(bones);
        mesh.GetSkinInfluenceBuffer(bones);
    }
    mesh.ValidateBoneInfluences(int(mesh.GetBindPoses().size()));

    // Blend shapes over the vertices: position, normal, tangent.
    struct BlendVertex
    {
        Vector3f position;
        Vector3f normal;
        Vector4f tangent;
    };
    const UInt32 count = mesh.GetVertexCount();
    std::vector<BlendVertex> source(count), blended(count);
    std::vector<Vector3f> positions(count), normals(count);
    std::vector<Vector4f> tangents(count);
    mesh.GetVertices(positions.data());
    mesh.GetNormals(normals.data());
    mesh.GetTangents(tangents.data());
    for (UInt32 v = 0; v < count; ++v)
        source[v] = BlendVertex{positions[v], normals[v], tangents[v]};
    const std::vector<float> weights(mesh.GetBlendShapes().channels.size() + 1, 60.0F);
    mesh.GetBlendShapes().Apply(source.data(), count, sizeof(BlendVertex), 12, 24, true, true, weights.data(),
                                UInt32(weights.size()), blended.data());
    if (sum == 0xFFFFFFFFU)
        std::abort(); // keeps the reads
}

inline void RunMeshFuzzInput(const UInt8* bytes, size_t size)
{
    if (size < 1 || size > (1U << 24))
        return;
    const bool swapped = (bytes[0] & 1) != 0;
    dynamic_array<UInt8> stored(bytes + 1, bytes + size, kMemTempAlloc);
    MemoryCacheReader cache(stored);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    if (swapped)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(stored.size()));
        mesh->ReadBinarySwapped(transfer);
        transfer.GetCachedReader().EndReading();
    }
    else
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(stored.size()));
        mesh->ReadBinary(transfer);
        transfer.GetCachedReader().EndReading();
    }
    // The mesh as read is written and read back; then both are used. Bit 1 of the first byte makes
    // the original one no one reads, which lets go of its CPU copy when it finishes loading.
    dynamic_array<UInt8> written(kMemTempAlloc);
    WriteObjectToVector(*mesh, written, 0);
    Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*copy, written, 0);
    UseLoadedMesh(*copy);
    if ((bytes[0] & 2) != 0)
        mesh->SetIsReadable(false);
    UseLoadedMesh(*mesh);
    DestroySingleObject(copy);
    DestroySingleObject(mesh);
}
