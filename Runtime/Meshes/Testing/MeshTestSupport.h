#pragma once
// Test support for meshes: meshes made and destroyed like engine objects, a null device that
// records the buffer uploads, deletions and names a mesh causes, and a little geometry.
//   ScopedMeshDevice gfx;                       // published as the current device
//   MeshPtr mesh = NewTestMesh("quad");
//   SetQuadGeometry(*mesh);
//   mesh->UploadMeshData();  gfx.device.updates ...

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/Mesh.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct MeshDestroyer
{
    void operator()(Mesh* mesh) const
    {
        if (mesh != nullptr)
            DestroySingleObject(mesh);
    }
};
typedef std::unique_ptr<Mesh, MeshDestroyer> MeshPtr;

// A mesh made as code makes one: registered, with a runtime instance ID.
inline MeshPtr NewTestMesh(const char* name = "mesh")
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return MeshPtr(mesh);
}

class BufferRecordingDevice : public GfxDeviceNull
{
public:
    struct Update
    {
        GfxBuffer* buffer;
        int usage;
        int updateMode;
        size_t size;
        UInt32 flags;
        std::vector<UInt8> bytes;
    };

    GfxBuffer* CreateVertexBuffer() override
    {
        ++created;
        return GfxDeviceNull::CreateVertexBuffer();
    }
    GfxBuffer* CreateIndexBuffer() override
    {
        ++created;
        return GfxDeviceNull::CreateIndexBuffer();
    }
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                      UInt32 flags) override
    {
        Update update{buffer, usageMode, updateMode, size, flags, {}};
        if (data != nullptr)
            update.bytes.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
        updates.push_back(update);
        GfxDeviceNull::UpdateBuffer(buffer, usageMode, updateMode, size, data, flags);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deletedCount;
        names.erase(buffer);
        GfxDeviceNull::DeleteBuffer(buffer);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { names[buffer] = name; }

    static std::vector<UInt8> Bytes(const GfxBuffer* buffer)
    {
        const dynamic_array<UInt8>& data = static_cast<const NullGfxBuffer*>(buffer)->data;
        return std::vector<UInt8>(data.begin(), data.end());
    }
    static std::vector<UInt16> Indices(const GfxBuffer* buffer)
    {
        const std::vector<UInt8> bytes = Bytes(buffer);
        std::vector<UInt16> indices(bytes.size() / 2);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = UInt16(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return indices;
    }

    std::vector<Update> updates;
    std::map<const GfxBuffer*, std::string> names;
    int created = 0;
    int deletedCount = 0;
};

// The recording device, published as the current device while the scope lives.
struct ScopedMeshDevice
{
    BufferRecordingDevice device;
    ScopedCurrentGfxDevice current{&device};
};

// Four positions of a unit quad in the XY plane, two triangles, texture coordinates.
inline void SetQuadGeometry(Mesh& mesh)
{
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(positions, 4);
    mesh.SetUVs(0, uvs, 4);
    mesh.SetTriangles(indices, 6, 0);
}

inline std::vector<UInt32> IndicesOf(const Mesh& mesh, UInt32 subMesh)
{
    dynamic_array<UInt32> indices(kMemTempAlloc);
    mesh.GetIndices(indices, subMesh);
    return std::vector<UInt32>(indices.begin(), indices.end());
}
