#pragma once
// The script-facing meshes and renderers: OrvexEngine.Mesh (made by scripts; positions, normals,
// tangents, texture coordinates, colours and triangles set and read back as whole arrays),
// OrvexEngine.MeshFilter (the mesh a game object draws, as its own copy), OrvexEngine.Renderer
// (switched on and off, its sorting, its material) with OrvexEngine.MeshRenderer, and
// OrvexEngine.SortingLayer (a layer's order value).
//
//   Mesh* quad = Mesh::New();
//   quad->set_vertices(corners);  quad->set_uv(uvs);  quad->set_triangles(indices);
//   filter->set_mesh(quad);
//   renderer->set_material(tileMaterial);
//
// Every call on a null or destroyed wrapper raises System.NullReferenceException. Sizes and indices
// are checked by the mesh itself, which logs what it refuses and keeps its data; a mesh that
// scripts may not read logs "Not allowed to access ..." and answers empty arrays.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Materials/Materials.h"

#include <cstdint>

namespace OrvexEngine
{
struct Mesh : Object
{
    // An empty mesh owned by the engine.
    void Ctor();
    static Mesh* New();

    // Removes vertices and indices; with keepVertexLayout the channels stay declared.
    void Clear(bool keepVertexLayout);
    void Clear() { Clear(true); }
    void RecalculateBounds();

    Kestro::ArrayRef<Vector3> get_vertices();
    void set_vertices(Kestro::ArrayRef<Vector3> vertices);
    void SetVertices(Kestro::ListRef<Vector3> vertices);
    Kestro::ArrayRef<Vector3> get_normals();
    // Null or empty removes the normals.
    void set_normals(Kestro::ArrayRef<Vector3> normals);
    void SetNormals(Kestro::ListRef<Vector3> normals);
    Kestro::ArrayRef<Vector4> get_tangents();
    void SetTangents(Kestro::ListRef<Vector4> tangents);
    // Texture coordinates 0 ("uv") and 1 ("uv2").
    Kestro::ArrayRef<Vector2> get_uv();
    Kestro::ArrayRef<Vector2> get_uv2();
    void set_uv(Kestro::ArrayRef<Vector2> uv);
    // Channel 0 to 3; another channel does nothing. A null list raises.
    void SetUVs(std::int32_t channel, Kestro::ListRef<Vector2> uvs);
    Kestro::ArrayRef<Color32> get_colors32();
    void SetColors(Kestro::ListRef<Color32> colors);

    // The mesh becomes one sub-mesh of these triangles.
    void set_triangles(Kestro::ArrayRef<std::int32_t> triangles);
    // The triangles of an existing sub-mesh.
    void SetTriangles(Kestro::ListRef<std::int32_t> triangles, std::int32_t subMesh);
    // The sub-mesh's indices; empty for a sub-mesh the mesh does not have.
    Kestro::ArrayRef<std::int32_t> GetIndices(std::int32_t subMesh);

    static void Internal_Create(Mesh* wrapper);
    void SetVerticesInternal(Kestro::Object* list);
    void SetNormalsInternal(Kestro::Object* list);
    void SetTangentsInternal(Kestro::Object* list);
    void SetColors32Internal(Kestro::Object* list);
    void SetTrianglesInternal(Kestro::Object* list, std::int32_t subMesh);
    static Kestro::Array* ExtractListData(Kestro::Object* list);
    void SetUVsInternal(Kestro::Array* items, std::int32_t channel, std::int32_t dimension, std::int32_t count);
};

struct MeshFilter : Component
{
    // The filter's own copy of its mesh (made on the first read when the shared mesh has vertices);
    // the same mesh on every later read.
    Mesh* get_mesh();
    void set_mesh(Mesh* mesh);
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* mesh);
};

struct Renderer : Component
{
    bool get_enabled();
    // Disabling takes the renderer out of drawing at once; enabling brings it back while its game
    // object is active.
    void set_enabled(bool enabled);
    // The renderer's own copy of its first material, named "<material> (Instance)", made on the
    // first read; the same copy afterwards.
    Material* get_material();
    // The first slot holds the material itself (a renderer without slots gets one).
    void set_material(Material* material);
    // The first material as it is, shared with whoever else uses it.
    Material* get_sharedMaterial();
    std::int32_t get_sortingLayerID();
    std::int32_t get_sortingOrder();
    void set_sortingOrder(std::int32_t order);
};

struct MeshRenderer : Renderer
{};

// A sorting layer by its unique ID.
struct SortingLayer
{
    std::int32_t m_Id;

    // The order value of the layer: 0 for the default layer, negative for layers drawn before it;
    // 0 for an ID no layer has.
    static std::int32_t GetLayerValueFromID(std::int32_t id);
};
} // namespace OrvexEngine
