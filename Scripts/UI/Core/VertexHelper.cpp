/*
 * Builds a UI mesh in pooled lists: six vertex channels kept in step by position, plus one list of
 * triangle indices. Construction takes the lists, the Add methods grow them, FillMesh hands them
 * to a mesh and Dispose gives them back. Apart from construction, the public methods pass through
 * CheckAlive, directly or by way of another method, so a disposed builder raises instead of
 * touching a list. The closing block registers the class under its script names.
 */
#include "Scripts/UI/Core/VertexHelper.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
// The normal and tangent repeat the two defaults below as literals, so a change to either has to
// be made in both places.
UIVertex VertexHelper::s_SimpleVertex = {Vector3{0, 0, 0}, Vector3{0, 0, -1}, Color32{255, 255, 255, 255},
                                         Vector2{0, 0},    Vector2{0, 0},     Vector4{1, 0, 0, -1}};
Vector3 VertexHelper::s_DefaultNormal = Vector3{0, 0, -1};
Vector4 VertexHelper::s_DefaultTangent = Vector4{1, 0, 0, -1};

namespace
{
// A null array adds nothing and nothing is padded, so the list grows by exactly the array's
// length.
template<typename T>
void AppendAll(Kestro::ListRef<T> list, Kestro::ArrayRef<T> values)
{
    if (!values)
        return;
    for (std::int32_t i = 0; i < values.Length(); ++i)
        list.Add(values.GetAt(i));
}

// The stream's channels into the six vertex lists, each ending with exactly the stream's count.
void SplitStream(Kestro::ListRef<UIVertex> vertices, VertexHelper& helper)
{
    // All six lists are emptied first, so a shorter stream leaves no old tail: four vertices held
    // and three streamed gives three. m_Indices is untouched here; each caller decides what
    // becomes of it.
    helper.m_Positions.Clear();
    helper.m_Normals.Clear();
    helper.m_Colors.Clear();
    helper.m_Uv0S.Clear();
    helper.m_Uv1S.Clear();
    helper.m_Tangents.Clear();
    const std::int32_t count = vertices.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const UIVertex vertex = vertices.GetAt(i);
        helper.m_Positions.Add(vertex.position);
        helper.m_Normals.Add(vertex.normal);
        helper.m_Colors.Add(vertex.color);
        helper.m_Uv0S.Add(vertex.uv0);
        helper.m_Uv1S.Add(vertex.uv1);
        helper.m_Tangents.Add(vertex.tangent);
    }
}
} // namespace

void VertexHelper::Ctor()
{
    m_Positions = ListRecycler<Vector3>::Take();
    m_Colors = ListRecycler<Color32>::Take();
    m_Uv0S = ListRecycler<Vector2>::Take();
    m_Uv1S = ListRecycler<Vector2>::Take();
    m_Normals = ListRecycler<Vector3>::Take();
    m_Tangents = ListRecycler<Vector4>::Take();
    m_Indices = ListRecycler<std::int32_t>::Take();
}

VertexHelper* VertexHelper::New()
{
    // The lists come from Ctor, so it has to run before any other call on the new object.
    auto* helper = static_cast<VertexHelper*>(Kestro::Object::New(Kestro::ClassOf<VertexHelper*>()));
    helper->Ctor();
    return helper;
}

void VertexHelper::CtorFromMesh(Mesh* mesh)
{
    Ctor();
    AppendAll(m_Positions, mesh->get_vertices());
    AppendAll(m_Colors, mesh->get_colors32());
    AppendAll(m_Uv0S, mesh->get_uv());
    AppendAll(m_Uv1S, mesh->get_uv2());
    AppendAll(m_Normals, mesh->get_normals());
    AppendAll(m_Tangents, mesh->get_tangents());
    AppendAll(m_Indices, mesh->GetIndices(0));
}

VertexHelper* VertexHelper::NewFromMesh(Mesh* mesh)
{
    auto* helper = static_cast<VertexHelper*>(Kestro::Object::New(Kestro::ClassOf<VertexHelper*>()));
    helper->CtorFromMesh(mesh);
    return helper;
}

void VertexHelper::CheckAlive()
{
    // One list stands for all seven: Ctor takes them together and Dispose nulls them together.
    if (!m_Positions)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object");
}

void VertexHelper::Clear()
{
    CheckAlive();
    // The lists are emptied but kept, so the builder can be refilled at once, with vertex
    // numbering starting again at 0.
    m_Positions.Clear();
    m_Colors.Clear();
    m_Uv0S.Clear();
    m_Uv1S.Clear();
    m_Normals.Clear();
    m_Tangents.Clear();
    m_Indices.Clear();
}

std::int32_t VertexHelper::get_currentVertCount()
{
    CheckAlive();
    return m_Positions.Count();
}

std::int32_t VertexHelper::get_currentIndexCount()
{
    CheckAlive();
    return m_Indices.Count();
}

// Gathers one vertex from the same position in all six channels, so it relies on their having
// equal lengths.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, std::int32_t index)
{
    CheckAlive();
    vertex.position = m_Positions.GetAt(index);
    vertex.color = m_Colors.GetAt(index);
    vertex.uv0 = m_Uv0S.GetAt(index);
    vertex.uv1 = m_Uv1S.GetAt(index);
    vertex.normal = m_Normals.GetAt(index);
    vertex.tangent = m_Tangents.GetAt(index);
}

// Overwrites a vertex already held and leaves the indices alone, so every triangle that uses the
// vertex takes the change.
void VertexHelper::SetUIVertex(UIVertex vertex, std::int32_t index)
{
    CheckAlive();
    m_Positions.SetAt(index, vertex.position);
    m_Colors.SetAt(index, vertex.color);
    m_Uv0S.SetAt(index, vertex.uv0);
    m_Uv1S.SetAt(index, vertex.uv1);
    m_Normals.SetAt(index, vertex.normal);
    m_Tangents.SetAt(index, vertex.tangent);
}

// The other two overloads end here. One value goes into each channel, which keeps the lists
// parallel, and the new vertex's index is the count before the call.
void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    CheckAlive();
    m_Positions.Add(position);
    m_Colors.Add(color);
    m_Uv0S.Add(uv0);
    m_Uv1S.Add(uv1);
    m_Normals.Add(normal);
    m_Tangents.Add(tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVert(position, color, uv0, Vector2{0, 0}, s_DefaultNormal, s_DefaultTangent);
}

void VertexHelper::AddVert(UIVertex vertex)
{
    AddVert(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

// The indices are stored as given, with no check against the vertex count, so a triangle may be
// added before its vertices.
void VertexHelper::AddTriangle(std::int32_t index0, std::int32_t index1, std::int32_t index2)
{
    CheckAlive();
    m_Indices.Add(index0);
    m_Indices.Add(index1);
    m_Indices.Add(index2);
}

void VertexHelper::AddUIVertexQuad(Kestro::ArrayRef<UIVertex> vertices)
{
    // Read before the loop, since each AddVert raises the count. With four vertices already held,
    // start is 4 and the triangles become (4, 5, 6) and (6, 7, 4), sharing the edge between 4 and
    // 6.
    const std::int32_t start = get_currentVertCount();
    for (std::int32_t i = 0; i < 4; ++i)
        AddVert(vertices.GetAt(i));
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(Kestro::ListRef<UIVertex> vertices, Kestro::ListRef<std::int32_t> indices)
{
    CheckAlive();
    // Either argument may be null, and its half is then left as it was. The indices get no offset,
    // so they count from the start of the new stream.
    if (vertices)
        SplitStream(vertices, *this);
    if (indices)
        for (std::int32_t i = 0; i < indices.Count(); ++i)
            m_Indices.Add(indices.GetAt(i));
}

void VertexHelper::AddUIVertexTriangleStream(Kestro::ListRef<UIVertex> vertices)
{
    CheckAlive();
    if (!vertices)
        return;
    SplitStream(vertices, *this);
    // The old indices go too, unlike in AddUIVertexStream, so a stream of six ends as the
    // triangles (0, 1, 2) and (3, 4, 5).
    m_Indices.Clear();
    for (std::int32_t i = 0; i < vertices.Count(); ++i)
        m_Indices.Add(i);
}

void VertexHelper::GetUIVertexStream(Kestro::ListRef<UIVertex> stream)
{
    CheckAlive();
    if (!stream)
        return;
    stream.Clear();
    // A quad with indices 0, 1, 2, 2, 3, 0 gives six records, with vertices 2 and 0 each written
    // twice.
    const std::int32_t count = m_Indices.Count();
    const std::int32_t vertexCount = m_Positions.Count();
    for (std::int32_t j = 0; j < count; ++j)
    {
        const std::int32_t index = m_Indices.GetAt(j);
        // An index past the vertices gives the default record rather than reading outside a list.
        UIVertex vertex = s_SimpleVertex;
        // Both ends are tested because AddTriangle accepts any value, negative ones included.
        if (index >= 0 && index < vertexCount)
            PopulateUIVertex(vertex, index);
        stream.Add(vertex);
    }
}

void VertexHelper::FillMesh(Mesh* mesh)
{
    CheckAlive();
    mesh->Clear(true);
    // The largest count that passes is 64,999. The test follows the clear, so a refused fill does
    // not leave the mesh's old geometry in place.
    if (m_Positions.Count() >= kMaxVertices)
        Kestro::Raise<Kestro::ArgumentException>("Mesh can not have more than 65000 vertices");
    // Positions go first, as they set how many vertices the other channels and the triangles refer
    // to. The bounds come last, being worked out from those positions.
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}

void VertexHelper::Dispose()
{
    // Makes a second Dispose raise before it can give the same lists back twice.
    CheckAlive();
    ListRecycler<Vector3>::Give(m_Positions);
    ListRecycler<Color32>::Give(m_Colors);
    ListRecycler<Vector2>::Give(m_Uv0S);
    ListRecycler<Vector2>::Give(m_Uv1S);
    ListRecycler<Vector3>::Give(m_Normals);
    ListRecycler<Vector4>::Give(m_Tangents);
    ListRecycler<std::int32_t>::Give(m_Indices);
    // A pooled list can be taken by another builder, so a reference kept here would let two
    // builders write to one list. The null is also what CheckAlive looks for.
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::VertexHelper, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "VertexHelper")
{
    using OrvexEngine::UI::VertexHelper;
    using namespace OrvexEngine;
    c.Implements<Kestro::IDisposable>();
    c.Field("m_Positions", &VertexHelper::m_Positions, Kestro::kFieldPrivate);
    c.Field("m_Colors", &VertexHelper::m_Colors, Kestro::kFieldPrivate);
    c.Field("m_Uv0S", &VertexHelper::m_Uv0S, Kestro::kFieldPrivate);
    c.Field("m_Uv1S", &VertexHelper::m_Uv1S, Kestro::kFieldPrivate);
    c.Field("m_Normals", &VertexHelper::m_Normals, Kestro::kFieldPrivate);
    c.Field("m_Tangents", &VertexHelper::m_Tangents, Kestro::kFieldPrivate);
    c.Field("m_Indices", &VertexHelper::m_Indices, Kestro::kFieldPrivate);
    c.StaticField("s_DefaultNormal", &VertexHelper::s_DefaultNormal, Kestro::kFieldPrivate);
    c.StaticField("s_DefaultTangent", &VertexHelper::s_DefaultTangent, Kestro::kFieldPrivate);
    c.StaticField("s_SimpleVertex", &VertexHelper::s_SimpleVertex, Kestro::kFieldPrivate);
    c.Constructor<&VertexHelper::Ctor>();
    c.Constructor<&VertexHelper::CtorFromMesh>();
    c.Method<&VertexHelper::Clear>("Clear");
    c.Method<&VertexHelper::get_currentVertCount>("get_currentVertCount");
    c.Method<&VertexHelper::get_currentIndexCount>("get_currentIndexCount");
    c.Method<&VertexHelper::PopulateUIVertex>("PopulateUIVertex");
    c.Method<&VertexHelper::SetUIVertex>("SetUIVertex");
    // AddVert is overloaded, so each cast names the signature meant; the bare name would be
    // ambiguous as a template argument.
    c.Method<static_cast<void (VertexHelper::*)(Vector3, Color32, Vector2, Vector2, Vector3, Vector4)>(
        &VertexHelper::AddVert)>("AddVert");
    c.Method<static_cast<void (VertexHelper::*)(Vector3, Color32, Vector2)>(&VertexHelper::AddVert)>("AddVert");
    c.Method<static_cast<void (VertexHelper::*)(OrvexEngine::UIVertex)>(&VertexHelper::AddVert)>("AddVert");
    c.Method<&VertexHelper::AddTriangle>("AddTriangle");
    c.Method<&VertexHelper::AddUIVertexQuad>("AddUIVertexQuad");
    c.Method<&VertexHelper::AddUIVertexStream>("AddUIVertexStream");
    c.Method<&VertexHelper::AddUIVertexTriangleStream>("AddUIVertexTriangleStream");
    c.Method<&VertexHelper::GetUIVertexStream>("GetUIVertexStream");
    c.Method<&VertexHelper::FillMesh>("FillMesh");
    c.Method<&VertexHelper::Dispose>("Dispose");
}
