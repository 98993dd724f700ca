#pragma once
// VertexHelper: the builder a UI graphic fills with its mesh. It keeps the mesh as seven parallel
// lists (positions, 32-bit colours, two texture coordinates, normals, tangents, and three indices
// per triangle) taken from the shared list pools, so rebuilding a graphic every frame allocates
// nothing once the pools are warm. Vertices and triangles keep the order they were added in.
//   VertexHelper* helper = VertexHelper::New();
//   helper->AddVert(Vector3{0, 0, 0}, white, Vector2{0, 0});  ...  helper->AddTriangle(0, 1, 2);
//   helper->FillMesh(mesh);
//   helper->Dispose();                       // the lists go back; every later call raises
//
// UIVertex (the text face's) is the one-vertex view of the same data, the canvas's 60-byte vertex.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Text/TextGenerator.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct VertexHelper : Kestro::Object
{
    // A mesh refuses this many vertices or more.
    static constexpr std::int32_t kMaxVertices = 65000;

    Kestro::ListRef<Vector3> m_Positions;
    Kestro::ListRef<Color32> m_Colors;
    Kestro::ListRef<Vector2> m_Uv0S;
    Kestro::ListRef<Vector2> m_Uv1S;
    Kestro::ListRef<Vector3> m_Normals;
    Kestro::ListRef<Vector4> m_Tangents;
    Kestro::ListRef<std::int32_t> m_Indices;

    static Vector3 s_DefaultNormal;
    static Vector4 s_DefaultTangent;
    // White, normal (0, 0, -1), tangent (1, 0, 0, -1), everything else zero: what new records copy.
    static UIVertex s_SimpleVertex;

    // Empty streams.
    void Ctor();
    static VertexHelper* New();
    // The mesh's vertex channels and the indices of its first sub-mesh.
    void CtorFromMesh(Mesh* mesh);
    static VertexHelper* NewFromMesh(Mesh* mesh);

    void Clear();
    std::int32_t get_currentVertCount();
    std::int32_t get_currentIndexCount();
    void PopulateUIVertex(UIVertex& vertex, std::int32_t index);
    void SetUIVertex(UIVertex vertex, std::int32_t index);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    // uv1 (0, 0) with the default normal and tangent.
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(UIVertex vertex);
    void AddTriangle(std::int32_t index0, std::int32_t index1, std::int32_t index2);
    // Four vertices and the triangles (0, 1, 2) and (2, 3, 0) over them. A shorter array raises
    // System.IndexOutOfRangeException after the vertices it has were added, before any triangle.
    void AddUIVertexQuad(Kestro::ArrayRef<UIVertex> vertices);
    // The vertex lists become the stream's channels; the indices are appended to those held.
    void AddUIVertexStream(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<std::int32_t> indices);
    // The vertex lists become the stream's channels and the indices 0 .. n - 1.
    void AddUIVertexTriangleStream(Kestro::ListRef<UIVertex> vertices);
    // The stream becomes one vertex per index: an unindexed triangle list.
    void GetUIVertexStream(Kestro::ListRef<UIVertex> stream);
    // The mesh cleared, then given the streams; 65,000 vertices or more raise
    // System.ArgumentException and leave it empty.
    void FillMesh(Mesh* mesh);
    // The lists go back to their pools.
    void Dispose();

private:
    void CheckAlive();
};
} // namespace UI
} // namespace OrvexEngine
