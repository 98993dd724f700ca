/*
 * Implements the native functions that script meshes, mesh filters, renderers, sorting layers and
 * sprites call into, and registers them by script name at the bottom. A call usually arrives with
 * a script wrapper, which is resolved to its native object before data is read or written. Mesh
 * data passes directly between script arrays or lists and the mesh, so the element types on both
 * sides must agree in size and layout. Apart from creation, Clear and list extraction, mesh calls
 * share a readability check: a refused call logs an error, then returns an empty array or leaves
 * the mesh unchanged.
 */
#include "Scripts/Engine/Renderers/OrvexEngineRendererBindings.h"

#include "Platform/Kestro/List.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/Managers/TagManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/Sprite.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <algorithm>

namespace orvex_engine_renderer_bindings
{
// --- Mesh ------------------------------------------------------------------------------------------

// The mesh behind the wrapper when scripts may touch it; otherwise the message is logged with the
// mesh's name and null returned.
::Mesh* ReadableMesh(ScriptingObjectPtr self, const char* message)
{
    ::Mesh* mesh = ScriptingReference<::Mesh>::GetNative(self);
    // The check reports by log and null, not by a script exception, so each caller has to handle
    // null itself and choose what the script gets back.
    if (mesh->IsReadable())
        return mesh;
    // The message serves as the format string, so it needs exactly one %s, which receives the mesh
    // name.
    ErrorString(FormatString(message, mesh->GetName()));
    return nullptr;
}

// A new script array of the element type with count elements.
template<typename T>
ScriptingArrayPtr NewArray(SInt32 count)
{
    // The array's class comes from the script type, not the engine type, so that scripts receive
    // the element class they expect even where native code fills the memory.
    return ScriptingArrayNew(Kestro::ClassOf<T>(), count);
}

// A script list's items and count (the first count items of its backing array count); none for
// a null list.
struct ListItems
{
    // Stays null when there are no items, so a setter sees the same input for a null list and for
    // an empty one.
    const void* items = nullptr;
    SInt32 count = 0;
};
// T must have the layout of the list's elements, because callers cast the untyped pointer back to
// const T*. The pointer leads into the list's own backing array, not to a copy, so it should be
// used at once and not kept after the call.
template<typename T>
ListItems ReadList(ScriptingObjectPtr list)
{
    ListItems read;
    if (list == nullptr)
        return read;
    Kestro::ListObject* items = static_cast<Kestro::ListObject*>(list);
    read.count = items->GetSize();
    // Element 0 is asked for only when the list has items, since an empty list's backing array
    // need not have one. A list of 3 items over a backing array of 4 gives a count of 3 and the
    // address of the first item; the spare fourth slot is not read.
    read.items = read.count > 0 ? items->GetItems()->GetElementAddress(0, SInt32(sizeof(T))) : nullptr;
    return read;
}

// Gives a fresh script object its native mesh. The steps run in a fixed order: produce the object,
// set its defaults, tie it to the wrapper, then finish it with PostLoad.
void Mesh_Internal_Create(ScriptingObjectPtr wrapper)
{
    ::Mesh* mesh = static_cast<::Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->InitializeDefaults();
    // Binding comes before PostLoad, so code run from there already finds the mesh connected to
    // its script object.
    BindScriptingWrapper(wrapper, mesh);
    mesh->PostLoad(kPostLoadCreatedFromCode);
}

// Does not go through ReadableMesh, so a mesh whose data scripts may not read can still be
// cleared, with no error logged.
void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    ScriptingReference<::Mesh>::GetNative(self)->Clear(keepVertexLayout);
}

// On an unreadable mesh the error is logged and the bounds keep their old value.
void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    if (::Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}

// Vector3 and Vector4 channels, read as the vertex count of elements.
template<typename ScriptT, typename EngineT>
ScriptingArrayPtr ReadChannel(ScriptingObjectPtr self, const char* message, int channel,
                              void (::Mesh::*read)(EngineT*) const)
{
    // The mesh writes EngineT values straight into memory allocated for ScriptT elements. A
    // difference in size would shift every element after the first and overrun the array, so it is
    // refused at compile time.
    static_assert(sizeof(ScriptT) == sizeof(EngineT));
    ::Mesh* mesh = ReadableMesh(self, message);
    // An unreadable mesh and a missing channel both yield an empty array rather than null, so
    // scripts can take its length without a null test. The null test must stay first, as
    // HasChannel needs the mesh.
    if (mesh == nullptr || !mesh->HasChannel(channel))
        return NewArray<ScriptT>(0);
    // The reader gets no length and fills one element per vertex, so the array must be sized from
    // the vertex count: 24 vertices need 24 elements.
    const SInt32 count = SInt32(mesh->GetVertexCount());
    ScriptingArrayPtr result = NewArray<ScriptT>(count);
    if (count > 0)
        (mesh->*read)(ScriptingArrayElementAddress<EngineT>(result, 0));
    return result;
}

// Each of these texts is shared by the getter and the setters of its channel, and has the single
// %s that ReadableMesh fills.
constexpr const char kVerticesMessage[] = "Not allowed to access vertices on mesh '%s'";
constexpr const char kNormalsMessage[] = "Not allowed to access normals on mesh '%s'";
constexpr const char kTangentsMessage[] = "Not allowed to access tangents on mesh '%s'";
constexpr const char kUVMessage[] = "Not allowed to access uv on mesh '%s'";
constexpr const char kColorsMessage[] = "Not allowed to access colors on mesh '%s'";

ScriptingArrayPtr Mesh_get_vertices(ScriptingObjectPtr self)
{
    return ReadChannel<OrvexEngine::Vector3, Vector3f>(self, kVerticesMessage, kShaderChannelVertex,
                                                       &::Mesh::GetVertices);
}

// The picture change is noted before the readability check, so it is recorded even when the mesh
// then refuses the data.
void Mesh_set_vertices(ScriptingObjectPtr self, ScriptingArrayPtr vertices)
{
    NotePictureChange("script setter");
    if (::Mesh* mesh = ReadableMesh(self, kVerticesMessage))
    {
        // The vertex count follows the array length. For an empty array the mesh gets a null
        // pointer and 0, because there is no element 0 to take the address of.
        const SInt32 count = ScriptingArrayLength(vertices);
        mesh->SetVertices(count > 0 ? ScriptingArrayElementAddress<Vector3f>(vertices, 0) : nullptr, UInt32(count));
    }
}

// Takes the list as a plain object and reads its storage directly, which spares the script side
// from copying it into an array of exact length.
void Mesh_SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (::Mesh* mesh = ReadableMesh(self, kVerticesMessage))
    {
        // The count is the list's size, not its capacity, so leftover values in the backing array
        // do not become vertices.
        const ListItems read = ReadList<Vector3f>(list);
        mesh->SetVertices(static_cast<const Vector3f*>(read.items), UInt32(read.count));
    }
}

ScriptingArrayPtr Mesh_get_normals(ScriptingObjectPtr self)
{
    return ReadChannel<OrvexEngine::Vector3, Vector3f>(self, kNormalsMessage, kShaderChannelNormal,
                                                       &::Mesh::GetNormals);
}

void Mesh_set_normals(ScriptingObjectPtr self, ScriptingArrayPtr normals)
{
    NotePictureChange("script setter");
    if (::Mesh* mesh = ReadableMesh(self, kNormalsMessage))
    {
        const SInt32 count = ScriptingArrayLength(normals);
        // Vertices are passed with an unsigned count but normals with a signed one; the array
        // length fits both, as it is not negative.
        mesh->SetNormals(count > 0 ? ScriptingArrayElementAddress<Vector3f>(normals, 0) : nullptr, count);
    }
}

void Mesh_SetNormalsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (::Mesh* mesh = ReadableMesh(self, kNormalsMessage))
    {
        const ListItems read = ReadList<Vector3f>(list);
        mesh->SetNormals(static_cast<const Vector3f*>(read.items), read.count);
    }
}

ScriptingArrayPtr Mesh_get_tangents(ScriptingObjectPtr self)
{
    // Tangents have four components, so both type arguments change together; the size check in
    // ReadChannel would reject a Vector3 paired with a Vector4f.
    return ReadChannel<OrvexEngine::Vector4, Vector4f>(self, kTangentsMessage, kShaderChannelTangent,
                                                       &::Mesh::GetTangents);
}

void Mesh_SetTangentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (::Mesh* mesh = ReadableMesh(self, kTangentsMessage))
    {
        const ListItems read = ReadList<Vector4f>(list);
        mesh->SetTangents(static_cast<const Vector4f*>(read.items), read.count);
    }
}

// Shared by uv and uv2. It does the same steps as ReadChannel but cannot use it, because GetUVs
// also takes a set index and a component count and writes plain floats.
ScriptingArrayPtr ReadUVs(ScriptingObjectPtr self, int uvIndex)
{
    ::Mesh* mesh = ReadableMesh(self, kUVMessage);
    // Texture coordinate channels follow one another, so the set index is added to the first one:
    // uvIndex 0 tests that channel itself and 1 the next.
    if (mesh == nullptr || !mesh->HasChannel(kShaderChannelTexCoord0 + uvIndex))
        return NewArray<OrvexEngine::Vector2>(0);
    const SInt32 count = SInt32(mesh->GetVertexCount());
    ScriptingArrayPtr result = NewArray<OrvexEngine::Vector2>(count);
    // Two floats are requested per vertex, matching the two fields of a Vector2. For 4 vertices
    // the mesh writes 8 floats, which fill the 4 elements exactly.
    if (count > 0)
        mesh->GetUVs(uvIndex, 2, ScriptingArrayElementAddress<float>(result, 0));
    return result;
}

ScriptingArrayPtr Mesh_get_uv(ScriptingObjectPtr self)
{
    return ReadUVs(self, 0);
}

// Script names count from one and native sets from zero, so uv2 is set 1.
ScriptingArrayPtr Mesh_get_uv2(ScriptingObjectPtr self)
{
    return ReadUVs(self, 1);
}

void Mesh_set_uv(ScriptingObjectPtr self, ScriptingArrayPtr uv)
{
    NotePictureChange("script setter");
    if (::Mesh* mesh = ReadableMesh(self, kUVMessage))
    {
        // The count is in Vector2 elements, not floats. SetUVChannel gets the 2 separately, so 4
        // coordinates are passed as count 4 and read as 8 floats.
        const SInt32 count = ScriptingArrayLength(uv);
        // Null or empty removes the channel.
        mesh->SetUVChannel(0, count > 0 ? ScriptingArrayElementAddress<float>(uv, 0) : nullptr, 2, count);
    }
}

// Returns the backing array itself, which can be longer than the list, so the caller has to pass
// the list's count along with it. A null list gives null, which Mesh_SetUVsInternal takes as a
// request to remove the channel.
ScriptingArrayPtr Mesh_ExtractListData(ScriptingObjectPtr list)
{
    return list != nullptr ? static_cast<Kestro::ListObject*>(list)->GetItems() : nullptr;
}

void Mesh_SetUVsInternal(ScriptingObjectPtr self, ScriptingArrayPtr items, std::int32_t channel, std::int32_t dimension,
                         std::int32_t count)
{
    ::Mesh* mesh = ReadableMesh(self, kUVMessage);
    // A dimension outside 2 to 4 is ignored without a log entry or exception; an unreadable mesh
    // has already been logged by ReadableMesh.
    if (mesh == nullptr || dimension < 2 || dimension > 4)
        return;
    // A null array removes the channel whatever count was passed, so this case is settled before
    // the checks that need an array.
    if (items == nullptr)
    {
        mesh->SetUVChannel(channel, nullptr, dimension, 0);
        return;
    }
    // The array must hold count items of dimension floats each: the mesh reads that many bytes.
    const SInt32 itemSize = dimension * SInt32(sizeof(float));
    // The element size is taken from the array's actual class, since items arrives as an untyped
    // array. Vector2 elements are 8 bytes and pass with dimension 2 (2 * 4 = 8), while dimension 3
    // expects 12 bytes and raises.
    const SInt32 elementSize = ScriptingArrayClassElementSize(ScriptingObjectGetClass(items));
    // The array may be longer than count, as the backing array of a list often is, but not
    // shorter. Negative counts are rejected here too, since a length comparison alone would let
    // them through.
    if (count < 0 || elementSize != itemSize || ScriptingArrayLengthNoNullCheck(items) < count)
        RaiseArgumentException("The array must hold at least %d items of %d bytes.", count, itemSize);
    // A count of 0 with a real array ends in the same call as a null array, so an empty list also
    // removes the channel.
    mesh->SetUVChannel(channel, count > 0 ? ScriptingArrayElementAddress<float>(items, 0) : nullptr, dimension, count);
}

ScriptingArrayPtr Mesh_get_colors32(ScriptingObjectPtr self)
{
    // The colours stay as 32-bit values on both sides, so no conversion to floating point takes
    // place.
    return ReadChannel<OrvexEngine::Color32, ColorRGBA32>(self, kColorsMessage, kShaderChannelColor,
                                                          &::Mesh::GetColors32);
}

void Mesh_SetColors32Internal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (::Mesh* mesh = ReadableMesh(self, kColorsMessage))
    {
        const ListItems read = ReadList<ColorRGBA32>(list);
        mesh->SetColors32(static_cast<const ColorRGBA32*>(read.items), read.count);
    }
}

// Replaces all triangles of the mesh with one list, whereas Mesh_SetTrianglesInternal fills a
// chosen submesh and leaves the submesh count to others.
void Mesh_set_triangles(ScriptingObjectPtr self, ScriptingArrayPtr triangles)
{
    NotePictureChange("script setter");
    if (::Mesh* mesh = ReadableMesh(self, "Not allowed to access triangles on mesh '%s'"))
    {
        // Must run before SetTriangles, which writes to submesh 0: a new count of 1 makes sure
        // that it exists and that no further submeshes remain.
        mesh->ResizeSubMeshes(1, true);
        const SInt32 count = ScriptingArrayLength(triangles);
        // The count is in indices, not triangles: two triangles arrive as 6. The script's signed
        // integers are read in place as unsigned ones of the same width.
        mesh->SetTriangles(count > 0 ? ScriptingArrayElementAddress<UInt32>(triangles, 0) : nullptr, UInt32(count), 0);
    }
}

void Mesh_SetTrianglesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, std::int32_t subMesh)
{
    if (::Mesh* mesh = ReadableMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
    {
        const ListItems read = ReadList<UInt32>(list);
        mesh->SetTriangles(static_cast<const UInt32*>(read.items), UInt32(read.count), UInt32(subMesh));
    }
}

// Returns a new array on each call, so changes a script makes to it do not reach the mesh until
// they are set again.
ScriptingArrayPtr Mesh_GetIndices(ScriptingObjectPtr self, std::int32_t subMesh)
{
    ::Mesh* mesh = ReadableMesh(self, "Not allowed to call GetIndices() on mesh '%s'");
    if (mesh == nullptr)
        return NewArray<std::int32_t>(0);
    // The number of indices is known only once the mesh has filled the buffer, so they are
    // collected in temporary memory first and the script array is then created at the exact size.
    dynamic_array<UInt32> indices(kMemTempAlloc);
    mesh->GetIndices(indices, UInt32(subMesh));
    ScriptingArrayPtr result = NewArray<std::int32_t>(SInt32(indices.size()));
    std::copy(indices.begin(), indices.end(), ScriptingArrayElementAddress<UInt32>(result, 0));
    return result;
}

// --- MeshFilter ------------------------------------------------------------------------------------

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    ::Mesh* mesh = ScriptingReference<MeshFilter>::GetNative(self)->GetOwnedMesh();
    // A filter with no mesh gives scripts null; a wrapper is looked up only for a mesh that
    // exists.
    return mesh != nullptr ? GetScriptingWrapper(mesh) : nullptr;
}

// Reads the reference that set_sharedMesh writes, while get_mesh goes through GetOwnedMesh
// instead.
ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    ::Mesh* mesh = ScriptingReference<MeshFilter>::GetNative(self)->GetMeshReference();
    return mesh != nullptr ? GetScriptingWrapper(mesh) : nullptr;
}

void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    NotePictureChange("script setter");
    PPtr<::Mesh> reference;
    // The mesh is assigned by instance ID, so its native object is not needed here. A null script
    // mesh has ID 0, which clears the filter's reference.
    reference.SetInstanceID(ScriptingObjectGetInstanceID(mesh));
    ScriptingReference<MeshFilter>::GetNative(self)->SetMesh(reference);
}

// --- Renderer --------------------------------------------------------------------------------------

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingReference<Renderer>::GetNative(self)->GetEnabled();
}

void Renderer_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    // Noted without comparing old and new values, so setting the state it already has counts as a
    // change as well.
    NotePictureChange("script setter");
    ScriptingReference<Renderer>::GetNative(self)->SetEnabled(enabled);
}

ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    // Requests a material instance for slot 0, unlike get_sharedMaterial, which only looks up what
    // the slot refers to.
    Orvex::Material* material = ScriptingReference<Renderer>::GetNative(self)->MakeMaterialInstance(0, false);
    return material != nullptr ? GetScriptingWrapper(material) : nullptr;
}

void Renderer_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    NotePictureChange("script setter");
    Renderer* renderer = ScriptingReference<Renderer>::GetNative(self);
    // Slot 0 must exist before it is written. A renderer with no slots grows to 1, while one with
    // 3 keeps all 3 and has only its first replaced.
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    // The instance ID even of a destroyed material's wrapper; 0 for null.
    renderer->SetMaterial(ScriptingObjectGetInstanceID(material), 0);
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    Renderer* renderer = ScriptingReference<Renderer>::GetNative(self);
    // The count is tested before slot 0 is read. Both a renderer without slots and a slot whose
    // reference resolves to nothing give null.
    Orvex::Material* material = renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0).Dereference() : nullptr;
    return material != nullptr ? GetScriptingWrapper(material) : nullptr;
}

std::int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return ScriptingReference<Renderer>::GetNative(self)->GetSortingLayerID();
}

std::int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return ScriptingReference<Renderer>::GetNative(self)->GetSortingOrder();
}

void Renderer_set_sortingOrder(ScriptingObjectPtr self, std::int32_t order)
{
    NotePictureChange("script setter");
    // The order is narrowed to 16 bits, so the usable range is -32768 to 32767. A larger value
    // wraps: 40000 arrives as 40000 - 65536 = -25536.
    ScriptingReference<Renderer>::GetNative(self)->SetSortingOrder(SInt16(order));
}

std::int32_t SortingLayer_GetLayerValueFromID(std::int32_t id)
{
    // The tag manager takes layer IDs as unsigned, while scripts hold them as signed. The cast
    // keeps the bits, so a negative script ID still names the same layer: -1 becomes 4294967295.
    return GetTagManager().GetSortingLayerValueFromUniqueID(UInt32(id));
}

// --- Sprite ----------------------------------------------------------------------------------------

Sprite& SpriteOf(ScriptingObjectPtr sprite)
{
    return *ScriptingReference<Sprite>::GetNative(sprite);
}

// Copies field by field, so the engine and script rectangles need not share a memory layout,
// unlike the mesh element types above.
void StoreRect(const Rectf& from, OrvexEngine::Rect& to)
{
    to = OrvexEngine::Rect{from.x, from.y, from.width, from.height};
}

void StoreVector4(const Vector4f& from, OrvexEngine::Vector4& to)
{
    to = OrvexEngine::Vector4{from.x, from.y, from.z, from.w};
}

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, OrvexEngine::Rect& rect)
{
    StoreRect(SpriteOf(self).GetRect(), rect);
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    // The script and native names differ, but the value is passed on without conversion.
    return SpriteOf(self).GetPixelsToUnits();
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    Texture2D* texture = SpriteOf(self).RenderDataRef().texture.Dereference();
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

// Packing settings whose low two bits are 1: packed, but not as a rectangle.
constexpr UInt32 kTightlyPackedSprite = 1;

void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, OrvexEngine::Rect& rect)
{
    const SpriteRenderData& data = SpriteOf(self).RenderDataRef();
    // Only the low two bits matter, so other flags do not disturb the test: raw settings 5 give 5
    // & 3 = 1 and are refused, while 2 and 3 pass. The exception is raised before rect is written.
    if ((data.settingsRaw & 3) == kTightlyPackedSprite)
        RaiseOrvexException("Sprite is not rectangle-packed. TextureRect is invalid.");
    StoreRect(data.textureRect, rect);
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, OrvexEngine::Vector4& border)
{
    StoreVector4(SpriteOf(self).GetBorder(), border);
}

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, OrvexEngine::Vector4& result)
{
    StoreVector4(SpriteOf(sprite).GetInnerUV(), result);
}

void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, OrvexEngine::Vector4& result)
{
    StoreVector4(SpriteOf(sprite).GetOuterUV(), result);
}

void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, OrvexEngine::Vector4& result)
{
    StoreVector4(SpriteOf(sprite).GetPadding(), result);
}

void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, OrvexEngine::Vector2& result)
{
    const Vector4f& border = SpriteOf(sprite).GetBorder();
    // Opposite borders are added per axis, x with z and y with w. A border of (4, 2, 6, 3) gives a
    // minimum size of (10, 5), and a sprite without borders gives (0, 0).
    result = OrvexEngine::Vector2{border.x + border.z, border.y + border.w};
}
} // namespace orvex_engine_renderer_bindings

// Each name must equal the class and method part of the signature that the script side resolves,
// and the function's parameters must match the call type used there. Names carry no parameter
// list, so a method is registered once under its name.
void RegisterOrvexEngineRendererBindings()
{
    using namespace orvex_engine_renderer_bindings;
    RegisterInternalCall("OrvexEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
    RegisterInternalCall("OrvexEngine.Mesh::Clear", &Mesh_Clear);
    RegisterInternalCall("OrvexEngine.Mesh::RecalculateBounds", &Mesh_RecalculateBounds);
    RegisterInternalCall("OrvexEngine.Mesh::get_vertices", &Mesh_get_vertices);
    RegisterInternalCall("OrvexEngine.Mesh::set_vertices", &Mesh_set_vertices);
    RegisterInternalCall("OrvexEngine.Mesh::SetVerticesInternal", &Mesh_SetVerticesInternal);
    RegisterInternalCall("OrvexEngine.Mesh::get_normals", &Mesh_get_normals);
    RegisterInternalCall("OrvexEngine.Mesh::set_normals", &Mesh_set_normals);
    RegisterInternalCall("OrvexEngine.Mesh::SetNormalsInternal", &Mesh_SetNormalsInternal);
    RegisterInternalCall("OrvexEngine.Mesh::get_tangents", &Mesh_get_tangents);
    RegisterInternalCall("OrvexEngine.Mesh::SetTangentsInternal", &Mesh_SetTangentsInternal);
    RegisterInternalCall("OrvexEngine.Mesh::get_uv", &Mesh_get_uv);
    RegisterInternalCall("OrvexEngine.Mesh::get_uv2", &Mesh_get_uv2);
    RegisterInternalCall("OrvexEngine.Mesh::set_uv", &Mesh_set_uv);
    RegisterInternalCall("OrvexEngine.Mesh::ExtractListData", &Mesh_ExtractListData);
    RegisterInternalCall("OrvexEngine.Mesh::SetUVsInternal", &Mesh_SetUVsInternal);
    RegisterInternalCall("OrvexEngine.Mesh::get_colors32", &Mesh_get_colors32);
    RegisterInternalCall("OrvexEngine.Mesh::SetColors32Internal", &Mesh_SetColors32Internal);
    RegisterInternalCall("OrvexEngine.Mesh::set_triangles", &Mesh_set_triangles);
    RegisterInternalCall("OrvexEngine.Mesh::SetTrianglesInternal", &Mesh_SetTrianglesInternal);
    RegisterInternalCall("OrvexEngine.Mesh::GetIndices", &Mesh_GetIndices);
    RegisterInternalCall("OrvexEngine.MeshFilter::get_mesh", &MeshFilter_get_mesh);
    RegisterInternalCall("OrvexEngine.MeshFilter::get_sharedMesh", &MeshFilter_get_sharedMesh);
    RegisterInternalCall("OrvexEngine.MeshFilter::set_sharedMesh", &MeshFilter_set_sharedMesh);
    RegisterInternalCall("OrvexEngine.Renderer::get_enabled", &Renderer_get_enabled);
    RegisterInternalCall("OrvexEngine.Renderer::set_enabled", &Renderer_set_enabled);
    RegisterInternalCall("OrvexEngine.Renderer::get_material", &Renderer_get_material);
    RegisterInternalCall("OrvexEngine.Renderer::set_material", &Renderer_set_material);
    RegisterInternalCall("OrvexEngine.Renderer::get_sharedMaterial", &Renderer_get_sharedMaterial);
    RegisterInternalCall("OrvexEngine.Renderer::get_sortingLayerID", &Renderer_get_sortingLayerID);
    RegisterInternalCall("OrvexEngine.Renderer::get_sortingOrder", &Renderer_get_sortingOrder);
    RegisterInternalCall("OrvexEngine.Renderer::set_sortingOrder", &Renderer_set_sortingOrder);
    RegisterInternalCall("OrvexEngine.SortingLayer::GetLayerValueFromID", &SortingLayer_GetLayerValueFromID);
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_get_rect", &Sprite_INTERNAL_get_rect);
    RegisterInternalCall("OrvexEngine.Sprite::get_pixelsPerUnit", &Sprite_get_pixelsPerUnit);
    RegisterInternalCall("OrvexEngine.Sprite::get_texture", &Sprite_get_texture);
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_get_textureRect", &Sprite_INTERNAL_get_textureRect);
    RegisterInternalCall("OrvexEngine.Sprite::INTERNAL_get_border", &Sprite_INTERNAL_get_border);
    // DataUtility lives in the nested Sprites namespace, so its names need the longer prefix; the
    // remaining classes here sit directly in OrvexEngine.
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV",
                         &DataUtility_INTERNAL_CALL_GetInnerUV);
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV",
                         &DataUtility_INTERNAL_CALL_GetOuterUV);
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding",
                         &DataUtility_INTERNAL_CALL_GetPadding);
    RegisterInternalCall("OrvexEngine.Sprites.DataUtility::Internal_GetMinSize", &DataUtility_Internal_GetMinSize);
}
// Registration has to happen before a script method first resolves its internal call, which is why
// it is tied to start-up and not to first use.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineRendererBindings);
