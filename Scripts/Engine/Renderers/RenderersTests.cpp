/*
 * Drives the script-side meshes, mesh filters and renderers and checks the result on two sides:
 * through the wrapper's own getters, and through the engine object that
 * ScriptingObjectGetCachedPtr finds behind the wrapper. Data goes in as script arrays or lists
 * built by the helpers here and comes back as vectors that compare by value. Where a call should
 * log an error, the test declares the message on a LogCapture before making the call. Engine
 * objects made along the way, including copies that a getter creates, have their instance IDs put
 * in m_Objects.
 */
#include "Scripts/Engine/Renderers/Renderers.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace RenderersTests
{
// Both initialisers run during static initialisation, before gtest starts any test, and in this
// order within the file: the bridge first, the materials second.
const ::testing::Environment* const s_Bridge = BridgeTestEnvironment::AddOnce();
const ::testing::Environment* const s_Materials = MaterialTestEnvironment::AddOnce(false);

using ScriptMesh = OrvexEngine::Mesh;
using ScriptRenderer = OrvexEngine::Renderer;
using ScriptVector2 = OrvexEngine::Vector2;
using ScriptVector3 = OrvexEngine::Vector3;

// Gives "Class: message" for what the call raised, or "" when it raised nothing. An exception with
// an empty message still gives "NullReferenceException: ", so it can't be mistaken for no
// exception.
std::string Raised(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return "";
    return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
}

template<typename T>
Kestro::ArrayRef<T> ArrayOf(std::initializer_list<T> values)
{
    Kestro::ArrayRef<T> array = Kestro::ArrayRef<T>::New(std::int32_t(values.size()));
    std::int32_t i = 0;
    for (const T& value : values)
        array.SetAt(i++, value);
    return array;
}

template<typename T>
std::vector<T> VectorOf(Kestro::ArrayRef<T> array)
{
    // Copies the items out, so the vector stays as it was when the script array changes later. A
    // length of zero gives an empty vector.
    return std::vector<T>(array.Data(), array.Data() + array.Length());
}

// Members are built in order and destroyed in reverse, so the script manager exists before the
// renderers and outlives them.
class ScriptRenderers : public MaterialDeviceTest
{
protected:
    // A mesh made by a script; its engine object goes with the test.
    ScriptMesh* NewMesh()
    {
        ScriptMesh* mesh = ScriptMesh::New();
        m_Objects.push_back(ScriptingObjectGetCachedPtr(mesh)->GetInstanceID());
        return mesh;
    }

    // The leading :: picks the engine's mesh class, not the script one. The pointer is
    // dereferenced unchecked, so the wrapper must have its engine object.
    static ::Mesh& Engine(ScriptMesh* mesh) { return *static_cast<::Mesh*>(ScriptingObjectGetCachedPtr(mesh)); }

    // The materials are instance IDs, one per slot; an empty list makes a renderer without slots.
    ScriptRenderer* NewRenderer(const char* name, std::vector<SInt32> materials)
    {
        return static_cast<ScriptRenderer*>(GetScriptingWrapper(&m_Renderers.Add(name, nullptr, materials)));
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    TestMeshRenderers m_Renderers;
};
} // namespace RenderersTests
using RenderersTests::ScriptRenderers;

TEST_F(ScriptRenderers, ANewMeshReadsEmptyArraysAndTrianglesReadBackThroughGetIndices)
{
    using namespace RenderersTests;
    ScriptMesh* mesh = NewMesh();
    EXPECT_EQ(0, mesh->get_vertices().Length());
    EXPECT_EQ(0, mesh->get_normals().Length());
    EXPECT_EQ(0, mesh->get_tangents().Length());
    EXPECT_EQ(0, mesh->get_uv().Length());
    EXPECT_EQ(0, mesh->get_colors32().Length());

    mesh->set_vertices(ArrayOf<ScriptVector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    mesh->set_uv(ArrayOf<ScriptVector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // Two triangles share the edge from corner 0 to corner 2, so four vertices serve six indices.
    mesh->set_triangles(ArrayOf<std::int32_t>({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}), VectorOf(mesh->GetIndices(0)));
    EXPECT_EQ((ScriptVector3{1, 1, 0}), mesh->get_vertices().GetAt(2));
    EXPECT_EQ((ScriptVector2{1, 0}), mesh->get_uv().GetAt(1));

    {
        LogCapture log;
        log.ExpectError("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
                        "VertexCount: 4");
        // With four vertices the highest valid index is 3, so index 4 refuses the whole array. The
        // six earlier indices must survive.
        mesh->set_triangles(ArrayOf<std::int32_t>({0, 1, 4}));
    }
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}), VectorOf(mesh->GetIndices(0)));
    {
        LogCapture log;
        log.ExpectError("Failed getting indices. Submesh index is out of bounds.");
        // set_triangles left one sub-mesh, number 0, so 3 is out of range: an error in the log and
        // an empty array, not an exception.
        EXPECT_EQ(0, mesh->GetIndices(3).Length());
    }
}

TEST_F(ScriptRenderers, TheVertexLimitIsTheMeshes)
{
    using namespace RenderersTests;
    ScriptMesh* mesh = NewMesh();
    // Exactly 65000 is still accepted; the limit is inclusive.
    mesh->set_vertices(Kestro::ArrayRef<ScriptVector3>::New(65000));
    EXPECT_EQ(65000u, Engine(mesh).GetVertexCount());
    // 65001 is the first count over the limit. 65536 is 2 to the power 16 and would turn into 0 if
    // the count were cut to 16 bits before the check.
    for (std::int32_t refused : {65001, 65536})
    {
        LogCapture log;
        log.ExpectError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        mesh->set_vertices(Kestro::ArrayRef<ScriptVector3>::New(refused));
        EXPECT_EQ(65000u, Engine(mesh).GetVertexCount()) << refused;
    }
}

TEST_F(ScriptRenderers, ListsSetOnlyTheirCountedItemsAndUVListsChooseTheirChannel)
{
    using namespace RenderersTests;
    ScriptMesh* mesh = NewMesh();
    // Room for 16 items but only three added: a setter that went by the backing array's length
    // would make 16 vertices.
    Kestro::ListRef<ScriptVector3> positions = Kestro::ListRef<ScriptVector3>::New(16);
    for (float x : {0.0F, 1.0F, 2.0F})
        positions.Add(ScriptVector3{x, 0, 0});
    mesh->SetVertices(positions);
    EXPECT_EQ(3u, Engine(mesh).GetVertexCount());

    Kestro::ListRef<ScriptVector2> uvs = Kestro::ListRef<ScriptVector2>::New();
    for (float u : {0.0F, 0.5F, 1.0F})
        uvs.Add(ScriptVector2{u, 1});
    // Channel 1 must land in uv2 and leave uv empty.
    mesh->SetUVs(1, uvs);
    EXPECT_EQ(0, mesh->get_uv().Length());
    EXPECT_EQ((ScriptVector2{0.5F, 1}), mesh->get_uv2().GetAt(1));
    // One past the last channel: the call is ignored, without an exception.
    mesh->SetUVs(4, uvs);
    EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object.",
              Raised([&] { mesh->SetUVs(0, nullptr); }));

    Kestro::ListRef<std::int32_t> triangles = Kestro::ListRef<std::int32_t>::New();
    // Descending indices show that the order is kept, which for triangles decides the winding.
    for (std::int32_t index : {2, 1, 0})
        triangles.Add(index);
    mesh->SetTriangles(triangles, 0);
    EXPECT_EQ((std::vector<std::int32_t>{2, 1, 0}), VectorOf(mesh->GetIndices(0)));
}

TEST_F(ScriptRenderers, TheUVCallRefusesAnArrayShorterOrOfOtherItemsThanItsCountSays)
{
    using namespace RenderersTests;
    ScriptMesh* mesh = NewMesh();
    mesh->set_vertices(Kestro::ArrayRef<ScriptVector3>::New(4));
    struct Case
    {
        const char* name;
        Kestro::Array* items;
        std::int32_t dimension;
        std::int32_t count;
    };
    // Each case breaks one rule: 2 items can't supply a count of 4; a two-float item has 8 bytes
    // where dimension 3 needs 12; and a count can't be below zero.
    const Case refused[] = {
        {"fewer items than the count", Kestro::ArrayRef<ScriptVector2>::New(2).Get(), 2, 4},
        {"items smaller than the dimension", Kestro::ArrayRef<ScriptVector2>::New(4).Get(), 3, 4},
        {"a negative count", Kestro::ArrayRef<ScriptVector2>::New(4).Get(), 2, -1},
    };
    for (const Case& call : refused)
    {
        // rfind with position 0 returns 0 only when the text starts with the prefix, so the
        // exception's class is checked and its message left open.
        EXPECT_EQ(0u, Raised([&] {
                          mesh->SetUVsInternal(call.items, 0, call.dimension, call.count);
                      }).rfind("ArgumentException: ", 0))
            << call.name;
        EXPECT_EQ(0, mesh->get_uv().Length()) << call.name;
    }
    // Four-component items are accepted too, and get_uv still answers one two-component entry per
    // vertex.
    mesh->SetUVsInternal(Kestro::ArrayRef<OrvexEngine::Vector4>::New(4).Get(), 0, 4, 4);
    EXPECT_EQ(4, mesh->get_uv().Length());
    // A null array is allowed when the count is 0, and it removes the channel.
    mesh->SetUVsInternal(nullptr, 0, 2, 0);
    EXPECT_EQ(0, mesh->get_uv().Length());
}

TEST_F(ScriptRenderers, AnUnreadableMeshLogsAndAnswersEmptyArrays)
{
    using namespace RenderersTests;
    ScriptMesh* mesh = NewMesh();
    // The vertices go in before the mesh is locked, because afterwards the setter refuses them.
    mesh->set_vertices(Kestro::ArrayRef<ScriptVector3>::New(3));
    Engine(mesh).SetName("Locked");
    Engine(mesh).SetIsReadable(false);
    LogCapture log;
    // The same message is expected twice, once for reading the vertices and once for setting them.
    log.ExpectError("Not allowed to access vertices on mesh 'Locked'");
    log.ExpectError("Not allowed to access vertices on mesh 'Locked'");
    log.ExpectError("Not allowed to call GetIndices() on mesh 'Locked'");
    EXPECT_EQ(0, mesh->get_vertices().Length());
    mesh->set_vertices(Kestro::ArrayRef<ScriptVector3>::New(5));
    EXPECT_EQ(3u, Engine(mesh).GetVertexCount());
    EXPECT_EQ(0, mesh->GetIndices(0).Length());

    // Object::New allocates the wrapper without running Ctor, so no engine mesh stands behind it.
    ScriptMesh* unbound = static_cast<ScriptMesh*>(Kestro::Object::New(Kestro::ClassOf<ScriptMesh*>()));
    EXPECT_EQ("NullReferenceException: ", Raised([&] { unbound->get_uv(); }));
}

TEST_F(ScriptRenderers, TheMaterialReadIsTheRenderersOwnCopyAndTheMaterialSetIsTheMaterialItself)
{
    using namespace RenderersTests;
    Orvex::Material* shared = Track(Orvex::Material::NewForShader(LoadProjectShader("Map-Tile.shader"), 0));
    shared->SetName("Tile");
    ScriptRenderer* renderer = NewRenderer("tile", {shared->GetInstanceID()});
    OrvexEngine::Material* first = renderer->get_material();
    ASSERT_NE(nullptr, first);
    // The first read created this copy, so its ID is recorded like that of any other object the
    // test makes.
    m_Objects.push_back(ScriptingObjectGetCachedPtr(first)->GetInstanceID());
    EXPECT_EQ(first, renderer->get_material());
    EXPECT_STREQ("Tile (Instance)", ScriptingObjectGetCachedPtr(first)->GetName());
    // The name alone wouldn't prove a copy; the two must also be different objects.
    EXPECT_NE(static_cast<Object*>(shared), ScriptingObjectGetCachedPtr(first));

    // Setting keeps further slots; a renderer without slots gets one.
    ScriptRenderer* three = NewRenderer("three", {0, 0, shared->GetInstanceID()});
    three->set_material(static_cast<OrvexEngine::Material*>(GetScriptingWrapper(shared)));
    Renderer& native = *static_cast<Renderer*>(ScriptingObjectGetCachedPtr(three));
    // Slot 0 began with ID 0 and now holds the material, while the count is still 3.
    EXPECT_EQ(3, native.GetMaterialCount());
    EXPECT_EQ(shared->GetInstanceID(), native.GetMaterial(0).GetInstanceID());
    ScriptRenderer* none = NewRenderer("none", {});
    none->set_material(static_cast<OrvexEngine::Material*>(GetScriptingWrapper(shared)));
    EXPECT_EQ(static_cast<Object*>(shared), ScriptingObjectGetCachedPtr(none->get_sharedMaterial()));
    // Null is a valid value: it empties the first slot, and the read then answers null.
    none->set_material(nullptr);
    EXPECT_EQ(nullptr, none->get_sharedMaterial());
}

TEST_F(ScriptRenderers, EnabledAndSortingReadBackAsSet)
{
    using namespace RenderersTests;
    ScriptRenderer* renderer = NewRenderer("sorted", {});
    EXPECT_TRUE(renderer->get_enabled());
    renderer->set_enabled(false);
    // Read from the engine object, so a wrapper that merely remembered the value would fail.
    EXPECT_FALSE(static_cast<Renderer*>(ScriptingObjectGetCachedPtr(renderer))->GetEnabled());
    renderer->set_sortingOrder(-1);
    EXPECT_EQ(-1, renderer->get_sortingOrder());
    EXPECT_EQ(0, renderer->get_sortingLayerID());
}

TEST_F(ScriptRenderers, TheFiltersMeshIsItsOwnCopyNamedAfterTheSharedOne)
{
    using namespace RenderersTests;
    ScriptMesh* shared = NewMesh();
    // The filter copies a shared mesh on the first read only if it has vertices, so an empty one
    // wouldn't do here.
    shared->set_vertices(Kestro::ArrayRef<ScriptVector3>::New(3));
    Engine(shared).SetName("Quad");
    Orvex::GameObject& holder = m_Renderers.AddEmpty("holder");
    MeshFilter* filter = AddTestComponent<MeshFilter>(holder);
    auto* script = static_cast<OrvexEngine::MeshFilter*>(GetScriptingWrapper(filter));
    script->set_sharedMesh(shared);
    EXPECT_EQ(shared, script->get_sharedMesh());
    ScriptMesh* own = script->get_mesh();
    m_Objects.push_back(ScriptingObjectGetCachedPtr(own)->GetInstanceID());
    EXPECT_NE(shared, own);
    EXPECT_EQ(own, script->get_mesh());
    // A mesh copy gets " Instance" without the brackets that a material copy's name has.
    EXPECT_STREQ("Quad Instance", Engine(own).GetName());
}
