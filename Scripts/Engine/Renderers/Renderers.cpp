/*
 * Defines the script-side mesh, mesh filter, renderer and sorting layer methods and describes
 * their classes to the script runtime. Nearly all of them hold no logic: they resolve an internal
 * call by its signature, keep it in a function-local static and forward their arguments, with the
 * object itself first for instance calls. The native functions behind them do the checking and the
 * work. Public setters that take a list pass it on to a private counterpart as an untyped object.
 * The class descriptions at the end make the methods available by name, so a new method needs an
 * entry there as well.
 */
#include "Scripts/Engine/Renderers/Renderers.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"

namespace OrvexEngine
{
namespace renderers_detail
{
// The internal call of the signature, resolved once per call site.
#define ORVEX_MESH_CALL(Type, signature) static Kestro::InternalCall<Type> s_Call(signature)
} // namespace renderers_detail

// --- Mesh ------------------------------------------------------------------------------------------

void Mesh::Ctor()
{
    // The managed object has no native mesh until this call creates one and binds it, so it must
    // come before any other use of the object.
    Internal_Create(this);
}

// Creates a mesh from native code. Allocation and construction are separate steps here, and
// without the Ctor call the new object would have no native mesh behind it.
Mesh* Mesh::New()
{
    Mesh* mesh = static_cast<Mesh*>(Kestro::Object::New(Kestro::ClassOf<Mesh*>()));
    mesh->Ctor();
    return mesh;
}

void Mesh::Internal_Create(Mesh* wrapper)
{
    // The static is initialised the first time control reaches it, so the lookup by signature
    // happens once and later calls go straight through. The function type must match the
    // registered native function, parameter by parameter.
    ORVEX_MESH_CALL(void(Kestro::Object*), "OrvexEngine.Mesh::Internal_Create(OrvexEngine.Mesh)");
    s_Call(wrapper);
}

void Mesh::Clear(bool keepVertexLayout)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, bool), "OrvexEngine.Mesh::Clear(System.Boolean)");
    s_Call(this, keepVertexLayout);
}

void Mesh::RecalculateBounds()
{
    ORVEX_MESH_CALL(void(Kestro::Object*), "OrvexEngine.Mesh::RecalculateBounds()");
    s_Call(this);
}

// Builds a new array on every call, so a loop should fetch it once and keep it. An unreadable mesh
// gives an empty array, not null.
Kestro::ArrayRef<Vector3> Mesh::get_vertices()
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::get_vertices()");
    return Kestro::ArrayRef<Vector3>(s_Call(this));
}

void Mesh::set_vertices(Kestro::ArrayRef<Vector3> vertices)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Array*), "OrvexEngine.Mesh::set_vertices(OrvexEngine.Vector3[])");
    // Passes the raw array on; its length decides how many vertices the mesh receives.
    s_Call(this, vertices.Get());
}

// Hands over the list itself, so no array is built. The native side reads its size and backing
// array, and takes a null list as no vertices.
void Mesh::SetVertices(Kestro::ListRef<Vector3> vertices)
{
    SetVerticesInternal(vertices.Get());
}

void Mesh::SetVerticesInternal(Kestro::Object* list)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*), "OrvexEngine.Mesh::SetVerticesInternal(System.Object)");
    s_Call(this, list);
}

Kestro::ArrayRef<Vector3> Mesh::get_normals()
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::get_normals()");
    return Kestro::ArrayRef<Vector3>(s_Call(this));
}

void Mesh::set_normals(Kestro::ArrayRef<Vector3> normals)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Array*), "OrvexEngine.Mesh::set_normals(OrvexEngine.Vector3[])");
    s_Call(this, normals.Get());
}

// Follows the same path as SetVertices: the typed list becomes a plain object, and the native side
// must read it with the matching element type.
void Mesh::SetNormals(Kestro::ListRef<Vector3> normals)
{
    SetNormalsInternal(normals.Get());
}

void Mesh::SetNormalsInternal(Kestro::Object* list)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*), "OrvexEngine.Mesh::SetNormalsInternal(System.Object)");
    s_Call(this, list);
}

Kestro::ArrayRef<Vector4> Mesh::get_tangents()
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::get_tangents()");
    return Kestro::ArrayRef<Vector4>(s_Call(this));
}

void Mesh::SetTangents(Kestro::ListRef<Vector4> tangents)
{
    SetTangentsInternal(tangents.Get());
}

void Mesh::SetTangentsInternal(Kestro::Object* list)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*), "OrvexEngine.Mesh::SetTangentsInternal(System.Object)");
    s_Call(this, list);
}

// Returns two components per vertex from the first coordinate set; get_uv2 does the same for the
// second.
Kestro::ArrayRef<Vector2> Mesh::get_uv()
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::get_uv()");
    return Kestro::ArrayRef<Vector2>(s_Call(this));
}

Kestro::ArrayRef<Vector2> Mesh::get_uv2()
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::get_uv2()");
    return Kestro::ArrayRef<Vector2>(s_Call(this));
}

// Writes the first coordinate set only. An empty array removes that channel from the mesh.
void Mesh::set_uv(Kestro::ArrayRef<Vector2> uv)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Array*), "OrvexEngine.Mesh::set_uv(OrvexEngine.Vector2[])");
    s_Call(this, uv.Get());
}

// Gives SetUVs the list's backing array, which may have unused slots at its end, so its length
// must not be taken for the number of items.
Kestro::Array* Mesh::ExtractListData(Kestro::Object* list)
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::ExtractListData(System.Object)");
    return s_Call(list);
}

void Mesh::SetUVs(std::int32_t channel, Kestro::ListRef<Vector2> uvs)
{
    // Unlike the other list setters, which pass a null list on, this one needs the list's count
    // and so raises for null before touching it.
    if (!uvs)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    // Tied to the Vector2 element type: the native side raises an exception unless dimension * 4
    // bytes equals the array's element size, here 2 * 4 = 8.
    constexpr std::int32_t kDimension = 2;
    // The count travels beside the array because the two can differ. A list of 3 in a backing
    // array of 4 sends 3, and the last slot is ignored; an empty list sends 0, which removes the
    // channel.
    SetUVsInternal(ExtractListData(uvs.Get()), channel, kDimension, uvs.Count());
}

void Mesh::SetUVsInternal(Kestro::Array* items, std::int32_t channel, std::int32_t dimension, std::int32_t count)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Array*, std::int32_t, std::int32_t, std::int32_t),
                    "OrvexEngine.Mesh::SetUVsInternal(System.Array,System.Int32,System.Int32,System.Int32)");
    s_Call(this, items, channel, dimension, count);
}

Kestro::ArrayRef<Color32> Mesh::get_colors32()
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*), "OrvexEngine.Mesh::get_colors32()");
    return Kestro::ArrayRef<Color32>(s_Call(this));
}

// Takes Color32 values, so it leads to the 32-bit colour call and the native side reads 4 bytes
// per item.
void Mesh::SetColors(Kestro::ListRef<Color32> colors)
{
    SetColors32Internal(colors.Get());
}

void Mesh::SetColors32Internal(Kestro::Object* list)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*), "OrvexEngine.Mesh::SetColors32Internal(System.Object)");
    s_Call(this, list);
}

// Reduces the mesh to a single submesh and fills it. Use SetTriangles to fill one submesh while
// leaving the others in place.
void Mesh::set_triangles(Kestro::ArrayRef<std::int32_t> triangles)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Array*), "OrvexEngine.Mesh::set_triangles(System.Int32[])");
    s_Call(this, triangles.Get());
}

// The list holds vertex indices, three for each triangle, and subMesh counts from zero.
void Mesh::SetTriangles(Kestro::ListRef<std::int32_t> triangles, std::int32_t subMesh)
{
    SetTrianglesInternal(triangles.Get(), subMesh);
}

void Mesh::SetTrianglesInternal(Kestro::Object* list, std::int32_t subMesh)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*, std::int32_t),
                    "OrvexEngine.Mesh::SetTrianglesInternal(System.Object,System.Int32)");
    s_Call(this, list, subMesh);
}

// The result is a copy, so editing it leaves the mesh as it was until the indices are set again.
Kestro::ArrayRef<std::int32_t> Mesh::GetIndices(std::int32_t subMesh)
{
    ORVEX_MESH_CALL(Kestro::Array * (Kestro::Object*, std::int32_t), "OrvexEngine.Mesh::GetIndices(System.Int32)");
    return Kestro::ArrayRef<std::int32_t>(s_Call(this, subMesh));
}

// --- MeshFilter ------------------------------------------------------------------------------------

Mesh* MeshFilter::get_mesh()
{
    ORVEX_MESH_CALL(Kestro::Object * (Kestro::Object*), "OrvexEngine.MeshFilter::get_mesh()");
    // The cast is not checked at run time. It holds because the native getter returns either the
    // wrapper of a mesh or null.
    return static_cast<Mesh*>(s_Call(this));
}

// Assigning either property does the same thing, with no copy of the mesh made here; only the
// getters take different native paths.
void MeshFilter::set_mesh(Mesh* mesh)
{
    set_sharedMesh(mesh);
}

Mesh* MeshFilter::get_sharedMesh()
{
    ORVEX_MESH_CALL(Kestro::Object * (Kestro::Object*), "OrvexEngine.MeshFilter::get_sharedMesh()");
    return static_cast<Mesh*>(s_Call(this));
}

// Passing null clears the filter's mesh.
void MeshFilter::set_sharedMesh(Mesh* mesh)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*), "OrvexEngine.MeshFilter::set_sharedMesh(OrvexEngine.Mesh)");
    s_Call(this, mesh);
}

// --- Renderer --------------------------------------------------------------------------------------

bool Renderer::get_enabled()
{
    ORVEX_MESH_CALL(bool(Kestro::Object*), "OrvexEngine.Renderer::get_enabled()");
    return s_Call(this);
}

void Renderer::set_enabled(bool enabled)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, bool), "OrvexEngine.Renderer::set_enabled(System.Boolean)");
    s_Call(this, enabled);
}

Material* Renderer::get_material()
{
    ORVEX_MESH_CALL(Kestro::Object * (Kestro::Object*), "OrvexEngine.Renderer::get_material()");
    return static_cast<Material*>(s_Call(this));
}

// Replaces the material in the first slot, creating that slot if the renderer has none. Further
// slots are kept.
void Renderer::set_material(Material* material)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, Kestro::Object*), "OrvexEngine.Renderer::set_material(OrvexEngine.Material)");
    s_Call(this, material);
}

Material* Renderer::get_sharedMaterial()
{
    ORVEX_MESH_CALL(Kestro::Object * (Kestro::Object*), "OrvexEngine.Renderer::get_sharedMaterial()");
    return static_cast<Material*>(s_Call(this));
}

// This is the layer's ID, not its place in the sorting order; SortingLayer::GetLayerValueFromID
// turns the ID into the layer's value.
std::int32_t Renderer::get_sortingLayerID()
{
    ORVEX_MESH_CALL(std::int32_t(Kestro::Object*), "OrvexEngine.Renderer::get_sortingLayerID()");
    return s_Call(this);
}

std::int32_t Renderer::get_sortingOrder()
{
    ORVEX_MESH_CALL(std::int32_t(Kestro::Object*), "OrvexEngine.Renderer::get_sortingOrder()");
    return s_Call(this);
}

// The native side keeps only 16 bits, so order should stay within -32768 to 32767.
void Renderer::set_sortingOrder(std::int32_t order)
{
    ORVEX_MESH_CALL(void(Kestro::Object*, std::int32_t), "OrvexEngine.Renderer::set_sortingOrder(System.Int32)");
    s_Call(this, order);
}

std::int32_t SortingLayer::GetLayerValueFromID(std::int32_t id)
{
    // No object takes part in this call, so the function type lists the ID alone and nothing is
    // passed ahead of it.
    ORVEX_MESH_CALL(std::int32_t(std::int32_t), "OrvexEngine.SortingLayer::GetLayerValueFromID(System.Int32)");
    return s_Call(id);
}
#undef ORVEX_MESH_CALL
} // namespace OrvexEngine

// Fixes the assembly and namespace for the descriptions below. The braces after each use are a
// function body in which c is the builder for that class.
#define ORVEX_ENGINE_RENDERERS_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_RENDERERS_CLASS(OrvexEngine::Mesh, OrvexEngine::Object, "Mesh")
{
    using OrvexEngine::Mesh;
    // Marks the helpers that the constructor and the public setters call, so that scripts see them
    // as private.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Constructor<&Mesh::Ctor>();
    // Two methods share the name Clear, so a plain member pointer would be ambiguous; the casts
    // select one overload each.
    c.Method<static_cast<void (Mesh::*)(bool)>(&Mesh::Clear)>("Clear");
    c.Method<static_cast<void (Mesh::*)()>(&Mesh::Clear)>("Clear");
    c.Method<&Mesh::RecalculateBounds>("RecalculateBounds");
    c.Method<&Mesh::get_vertices>("get_vertices");
    c.Method<&Mesh::set_vertices>("set_vertices");
    c.Method<&Mesh::SetVertices>("SetVertices");
    c.Method<&Mesh::get_normals>("get_normals");
    c.Method<&Mesh::set_normals>("set_normals");
    c.Method<&Mesh::SetNormals>("SetNormals");
    c.Method<&Mesh::get_tangents>("get_tangents");
    c.Method<&Mesh::SetTangents>("SetTangents");
    c.Method<&Mesh::get_uv>("get_uv");
    c.Method<&Mesh::get_uv2>("get_uv2");
    c.Method<&Mesh::set_uv>("set_uv");
    c.Method<&Mesh::SetUVs>("SetUVs");
    c.Method<&Mesh::get_colors32>("get_colors32");
    c.Method<&Mesh::SetColors>("SetColors");
    c.Method<&Mesh::set_triangles>("set_triangles");
    c.Method<&Mesh::SetTriangles>("SetTriangles");
    c.Method<&Mesh::GetIndices>("GetIndices");
    c.Method<&Mesh::Internal_Create>("Internal_Create", kPrivate);
    c.Method<&Mesh::SetVerticesInternal>("SetVerticesInternal", kPrivate);
    c.Method<&Mesh::SetNormalsInternal>("SetNormalsInternal", kPrivate);
    c.Method<&Mesh::SetTangentsInternal>("SetTangentsInternal", kPrivate);
    c.Method<&Mesh::SetColors32Internal>("SetColors32Internal", kPrivate);
    c.Method<&Mesh::SetTrianglesInternal>("SetTrianglesInternal", kPrivate);
    c.Method<&Mesh::ExtractListData>("ExtractListData", kPrivate);
    c.Method<&Mesh::SetUVsInternal>("SetUVsInternal", kPrivate);
}

ORVEX_ENGINE_RENDERERS_CLASS(OrvexEngine::MeshFilter, OrvexEngine::Component, "MeshFilter")
{
    using OrvexEngine::MeshFilter;
    c.Method<&MeshFilter::get_mesh>("get_mesh");
    // Registered like the others although it has no internal call of its own, as scripts find
    // methods through these entries.
    c.Method<&MeshFilter::set_mesh>("set_mesh");
    c.Method<&MeshFilter::get_sharedMesh>("get_sharedMesh");
    c.Method<&MeshFilter::set_sharedMesh>("set_sharedMesh");
}

ORVEX_ENGINE_RENDERERS_CLASS(OrvexEngine::Renderer, OrvexEngine::Component, "Renderer")
{
    using OrvexEngine::Renderer;
    c.Method<&Renderer::get_enabled>("get_enabled");
    c.Method<&Renderer::set_enabled>("set_enabled");
    c.Method<&Renderer::get_material>("get_material");
    c.Method<&Renderer::set_material>("set_material");
    c.Method<&Renderer::get_sharedMaterial>("get_sharedMaterial");
    c.Method<&Renderer::get_sortingLayerID>("get_sortingLayerID");
    c.Method<&Renderer::get_sortingOrder>("get_sortingOrder");
    c.Method<&Renderer::set_sortingOrder>("set_sortingOrder");
}

// Adds no members: a mesh renderer gets everything scripts can call from Renderer, which is named
// as its base.
ORVEX_ENGINE_RENDERERS_CLASS(OrvexEngine::MeshRenderer, OrvexEngine::Renderer, "MeshRenderer") {}

// Here void stands where the other descriptions name a base class.
ORVEX_ENGINE_RENDERERS_CLASS(OrvexEngine::SortingLayer, void, "SortingLayer")
{
    using OrvexEngine::SortingLayer;
    // The field is described through a member pointer, which ties the script field to the C++ one,
    // and it stays private to scripts.
    c.Field("m_Id", &SortingLayer::m_Id, Kestro::kFieldPrivate);
    c.Method<&SortingLayer::GetLayerValueFromID>("GetLayerValueFromID");
}
#undef ORVEX_ENGINE_RENDERERS_CLASS
