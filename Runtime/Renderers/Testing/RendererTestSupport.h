#pragma once
// Test support of the renderers: game objects with a mesh filter and a mesh renderer made and
// destroyed with the helper, meshes made in code, and a null device that records what batching
// hands it (draw calls with their range counts, dynamic batches with their meshes).
//
//   TestMeshRenderers renderers;
//   MeshRenderer& quad = renderers.Add("Quad", mesh);
//   Renderer::ProcessPendingSceneUpdates(false);

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <vector>

// A mesh made in code: registered, with a runtime instance ID.
inline Mesh* NewCodeMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName(name);
    return mesh;
}

// A quad of the given size in the XY plane from (x, y), with texture coordinates over it.
inline void SetQuad(Mesh& mesh, float x, float y, float width, float height)
{
    const Vector3f positions[4] = {{x, y, 0}, {x + width, y, 0}, {x + width, y + height, 0}, {x, y + height, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(positions, 4);
    mesh.SetUVs(0, uvs, 4);
    mesh.SetTriangles(indices, 6, 0);
}

template<typename T>
T* AddTestComponent(Orvex::GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    component->InitializeDefaults();
    gameObject.AddComponentInternal(*component);
    return component;
}

// Game objects with a MeshFilter and a MeshRenderer; destroyed with the helper, with the meshes it
// made.
class TestMeshRenderers
{
public:
    ~TestMeshRenderers()
    {
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
        for (SInt32 mesh : m_Meshes)
        {
            if (Object* object = Object::IDToPointer(mesh))
                DestroySingleObject(object);
        }
    }

    // A game object with a filter holding the mesh, then a renderer with the materials given.
    MeshRenderer& Add(const char* name, Mesh* mesh, std::vector<SInt32> materials = {})
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        MeshFilter* filter = AddTestComponent<MeshFilter>(*gameObject);
        filter->SetMesh(mesh);
        MeshRenderer* renderer = AddTestComponent<MeshRenderer>(*gameObject);
        renderer->SetMeshReference(mesh);
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(materials[i], int(i));
        return *renderer;
    }

    Orvex::GameObject& AddEmpty(const char* name)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        return *gameObject;
    }

    Mesh* NewMesh(const char* name)
    {
        Mesh* mesh = NewCodeMesh(name);
        m_Meshes.push_back(mesh->GetInstanceID());
        return mesh;
    }

private:
    std::vector<Orvex::GameObject*> m_GameObjects;
    std::vector<SInt32> m_Meshes;
};

// Records the draws and dynamic batches that reach the device; draws nothing.
class BatchRecordingDevice : public GfxDeviceNull
{
public:
    struct DrawCall
    {
        int rangeCount;
        std::vector<DrawBuffersRange> ranges;
        Matrix4x4f world;
    };
    struct Batch
    {
        UInt32 channelMask;
        UInt32 vertexCount;
        UInt32 indexCount;
        int meshes;
    };

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const VertexInputBindings* bindings) override
    {
        DrawCall call{rangeCount, std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), m_World};
        draws.push_back(call);
    }
    void SetWorldMatrixAndType(const float matrix[16], int transformType) override
    {
        std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
        GfxDeviceNull::SetWorldMatrixAndType(matrix, transformType);
    }
    void BeginDynamicBatching(const VertexInputBindings&, UInt32 channelMask, UInt32, VertexDeclaration*,
                              UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType) override
    {
        batches.push_back(Batch{channelMask, vertexCount, indexCount, 0});
    }
    void DynamicBatchMesh(const Matrix4x4f&, const DynamicBatchSource&, UInt32, UInt32, const UInt16*, UInt32,
                          UInt32) override
    {
        batches.back().meshes += 1;
    }
    void EndDynamicBatching(int) override {}

    std::vector<DrawCall> draws;
    std::vector<Batch> batches;

private:
    Matrix4x4f m_World = Matrix4x4f::identity;
};
