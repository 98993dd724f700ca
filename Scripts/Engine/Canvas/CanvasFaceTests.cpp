/*
 * Exercises the script side of the canvas classes against live engine components. A test builds a
 * small object tree, gets the script wrappers of its components, calls them and checks the outcome
 * through either side. The vertex stream helpers are static and work on lists alone, so their test
 * needs no scene objects. The event raised before canvases render is static too, so the fixture
 * clears it after each test.
 */
#include "Scripts/Engine/Canvas/Canvases.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/PlayerServices/ObjectDestruction.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Testing/CanvasTestScene.h"
#include "Scripts/Engine/Canvas/OrvexEngineCanvasBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace CanvasFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color32;
using OrvexEngine::UIVertex;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::Vector4;
using ScriptCanvas = OrvexEngine::Canvas;
using ScriptRenderer = OrvexEngine::CanvasRenderer;

// The class and message of what the call raised; "" when it raised nothing.
std::string Raised(const std::function<void()>& call)
{
    // Null means that the call finished normally. Otherwise the result is the class name alone,
    // such as NullReferenceException, and that is what the tests compare.
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return "";
    return std::string(ScriptingClassGetName(raised->GetClass()));
}

// The cast is unchecked, so T has to be the script class that matches the engine object passed in.
template<typename T>
T* Script(Object* object)
{
    return static_cast<T*>(GetScriptingWrapper(object));
}

// Supplies the script runtime and an empty scene to each test, with the message table prepared
// once for the whole suite.
class CanvasFace : public ::testing::Test
{
protected:
    // The bridge's environment starts no graphics; the canvases' hierarchy messages need the
    // message table built as graphics start-up builds it.
    static void SetUpTestSuite()
    {
        // A function-local static is initialised once, so the table is not built again if the
        // suite is set up repeatedly. The comma expression only gives the build call a value to
        // store.
        static const bool s_Built = (MessageRegistry::Build(), true);
        (void)s_Built;
    }
    // The handlers sit in a static delegate and would otherwise be called in later tests.
    void TearDown() override { ScriptCanvas::s_WillRenderCanvases = nullptr; }

    // Declared before the scene, so it is built first and destroyed last: the scene's objects
    // never outlive the script runtime their wrappers belong to.
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    CanvasTestScene m_Scene;
};

// Seven lists of one vertex stream.
struct Streams
{
    // The first list holds whole vertices and the last holds indices. Those between hold one
    // channel each and run in parallel, so entry i of every channel belongs to vertex i.
    Kestro::ListRef<UIVertex> vertices = Kestro::ListRef<UIVertex>::New();
    Kestro::ListRef<Vector3> positions = Kestro::ListRef<Vector3>::New();
    Kestro::ListRef<Color32> colors = Kestro::ListRef<Color32>::New();
    Kestro::ListRef<Vector2> uv0s = Kestro::ListRef<Vector2>::New();
    Kestro::ListRef<Vector2> uv1s = Kestro::ListRef<Vector2>::New();
    Kestro::ListRef<Vector3> normals = Kestro::ListRef<Vector3>::New();
    Kestro::ListRef<Vector4> tangents = Kestro::ListRef<Vector4>::New();
    Kestro::ListRef<std::int32_t> indices = Kestro::ListRef<std::int32_t>::New();
};
} // namespace CanvasFaceTests
using CanvasFaceTests::CanvasFace;

TEST_F(CanvasFace, SortingOrderIsCutTo16BitsAndNestedCanvasesReadTheirSortingRoot)
{
    using namespace CanvasFaceTests;
    Orvex::GameObject* root = m_Scene.Add("Root", nullptr);
    UI::Canvas* rootCanvas = m_Scene.AddComponent<UI::Canvas>(*root);
    UI::Canvas* nested = m_Scene.AddComponent<UI::Canvas>(*m_Scene.Add("Nested", root));
    // A second root canvas makes the number of roots 2, which tells that count apart from an order
    // of 1 or 0 in the render order check below.
    Orvex::GameObject* other = m_Scene.Add("Other", nullptr);
    m_Scene.AddComponent<UI::Canvas>(*other);
    root->Activate();
    other->Activate();
    ScriptCanvas* scriptRoot = Script<ScriptCanvas>(rootCanvas);
    ScriptCanvas* scriptNested = Script<ScriptCanvas>(nested);

    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    scriptRoot->set_sortingOrder(70000);
    EXPECT_EQ(4464, scriptRoot->get_sortingOrder());
    EXPECT_TRUE(scriptRoot->get_isRootCanvas());
    EXPECT_FALSE(scriptNested->get_isRootCanvas());
    // A nested canvas reads its parent's order until it overrides sorting.
    EXPECT_EQ(4464, scriptNested->get_sortingOrder());
    scriptNested->set_overrideSorting(true);
    EXPECT_TRUE(scriptNested->get_overrideSorting());
    // The order is signed, so a small negative value comes through the cut to 16 bits unchanged.
    scriptNested->set_sortingOrder(-3);
    EXPECT_EQ(-3, scriptNested->get_sortingOrder());
    scriptNested->set_overrideSorting(false);
    // Not listed on its own: its order is the number of root canvases.
    EXPECT_EQ(2, scriptNested->get_renderOrder());
    // A camera canvas without a camera counts as an overlay.
    rootCanvas->SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    EXPECT_EQ(OrvexEngine::RenderMode::ScreenSpaceOverlay, scriptRoot->get_renderMode());
    EXPECT_EQ(nullptr, scriptRoot->get_worldCamera());
}

TEST_F(CanvasFace, RendererCallsReachTheRendererAndRaiseOnceItIsDestroyed)
{
    using namespace CanvasFaceTests;
    Orvex::GameObject* root = m_Scene.Add("Root", nullptr);
    m_Scene.AddComponent<UI::Canvas>(*root);
    Orvex::GameObject* image = m_Scene.Add("Image", root);
    UI::CanvasRenderer* renderer = m_Scene.AddComponent<UI::CanvasRenderer>(*image);
    ScriptRenderer* script = Script<ScriptRenderer>(renderer);
    // No canvas update has given the renderer a place yet, and -1 stands for that.
    EXPECT_EQ(-1, script->get_absoluteDepth());

    // Four different values, so that swapped channels would show in the components checked.
    script->SetColor(OrvexEngine::Color{1.0F, 0.5F, 0.25F, 0.75F});
    const OrvexEngine::Color color = script->GetColor();
    EXPECT_EQ(0.25F, color.b);
    EXPECT_EQ(0.75F, color.a);
    script->set_materialCount(2);
    EXPECT_EQ(2, script->get_materialCount());
    script->set_cull(true);
    EXPECT_TRUE(script->get_cull());
    // A null mesh, material or texture is passed on as none.
    EXPECT_EQ("", Raised([&] {
                  script->SetMesh(nullptr);
                  script->SetMaterial(nullptr, 1);
                  script->SetTexture(nullptr);
              }));
    // Materials are stored as instance ids, and 0 means that the slot is empty.
    EXPECT_EQ(0, renderer->GetMaterial(1));

    // Destroys the engine object while the script wrapper lives on, as happens when a script keeps
    // a reference too long. The calls below must raise on the script side and not reach the
    // destroyed component.
    DestroyObjectChecked(renderer);
    // Covers getters, setters and plain methods, including one whose own argument is null, since
    // each has to check its object first. The name is used to say which call failed.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"SetColor",
         [&] {
             script->SetColor(OrvexEngine::Color{1, 1, 1, 1});
         }},
        {"get_cull", [&] { script->get_cull(); }},
        {"set_materialCount", [&] { script->set_materialCount(1); }},
        {"SetMesh", [&] { script->SetMesh(nullptr); }},
        {"get_absoluteDepth", [&] { script->get_absoluteDepth(); }},
        {"Clear", [&] { script->Clear(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ("NullReferenceException", Raised(call)) << name;
}

TEST_F(CanvasFace, AGroupsAlphaIsClampedAndTheSameValueChangesNothing)
{
    using namespace CanvasFaceTests;
    Orvex::GameObject* root = m_Scene.Add("Root", nullptr);
    UI::Canvas* canvas = m_Scene.AddComponent<UI::Canvas>(*root);
    Orvex::GameObject* panel = m_Scene.Add("Panel", root);
    auto* group = Script<OrvexEngine::CanvasGroup>(m_Scene.AddComponent<UI::CanvasGroup>(*panel));
    Orvex::GameObject* image = m_Scene.Add("Image", panel);
    UI::CanvasRenderer* renderer = m_Scene.AddComponent<UI::CanvasRenderer>(*image);
    renderer->SetMesh(m_Scene.Quads(1));
    root->Activate();
    // Brings the renderer up to date with its new mesh and the group's starting alpha before any
    // value is changed.
    canvas->UpdateCanvas(false);

    struct Case
    {
        float set;
        float stored;
    };
    // 1.5 is cut to 1 and -0.25 to 0, while 0.5 is kept. The order matters: 0.5 comes last and is
    // the stored value that the test sets again later.
    for (const Case& c : {Case{1.5F, 1.0F}, Case{-0.25F, 0.0F}, Case{0.5F, 0.5F}})
    {
        group->set_alpha(c.set);
        EXPECT_EQ(c.stored, group->get_alpha()) << c.set;
    }
    // Uses up the changes made in the loop, so a flag seen after this point comes from the next
    // set_alpha alone.
    canvas->UpdateCanvas(false);
    ASSERT_EQ(0, renderer->GetDirtyFlags());
    // The stored value again: the group's elements hear nothing.
    group->set_alpha(0.5F);
    EXPECT_EQ(0, renderer->GetDirtyFlags());
    // A value that does differ marks the renderer, which shows that the unchanged flags above were
    // not just a broken link between group and renderer.
    group->set_alpha(0.25F);
    EXPECT_NE(0, renderer->GetDirtyFlags());

    // The group's raycast test is its blocking flag, wherever the point.
    EXPECT_TRUE(group->IsRaycastLocationValid(Vector2{-1e6F, 3.0F}, nullptr));
    // The flag is changed on the engine object behind the wrapper, so the script call is shown to
    // read live state.
    static_cast<UI::CanvasGroup*>(ScriptingObjectGetCachedPtr(group))->SetBlocksRaycasts(false);
    EXPECT_FALSE(group->IsRaycastLocationValid(Vector2{10.0F, 10.0F}, nullptr));
}

TEST_F(CanvasFace, SettingTheMaterialWithATextureKeepsTheOtherMaterials)
{
    using namespace CanvasFaceTests;
    Orvex::GameObject* root = m_Scene.Add("Root", nullptr);
    m_Scene.AddComponent<UI::Canvas>(*root);
    UI::CanvasRenderer* three = m_Scene.AddComponent<UI::CanvasRenderer>(*m_Scene.Add("Three", root));
    UI::CanvasRenderer* none = m_Scene.AddComponent<UI::CanvasRenderer>(*m_Scene.Add("None", root));
    Orvex::Material* material = Orvex::Material::CreateMaterialObject(kPostLoadCreatedFromCode, kMemBaseObject);
    auto* wrapper = Script<OrvexEngine::Material>(material);

    ScriptRenderer* script = Script<ScriptRenderer>(three);
    // Makes three empty slots; filling only the last gives a pattern in which a lost or moved
    // material would be noticed.
    script->set_materialCount(3);
    script->SetMaterial(wrapper, 2);
    // The cast picks the overload that takes a texture. It sets the first slot only, so the slots
    // go from empty, empty, material to material, empty, material; the count stays 3.
    script->SetMaterial(wrapper, static_cast<OrvexEngine::Texture*>(nullptr));
    EXPECT_EQ(3, script->get_materialCount());
    EXPECT_EQ(material->GetInstanceID(), three->GetMaterial(0));
    EXPECT_EQ(0, three->GetMaterial(1));
    EXPECT_EQ(material->GetInstanceID(), three->GetMaterial(2));
    // A renderer without materials gets the one slot.
    Script<ScriptRenderer>(none)->SetMaterial(wrapper, static_cast<OrvexEngine::Texture*>(nullptr));
    // Starting from no slots, the same call has to make one before it can store the material.
    EXPECT_EQ(1, none->GetMaterialCount());
    EXPECT_EQ(material->GetInstanceID(), none->GetMaterial(0));
    // The test created the material outside the scene, so it destroys it itself.
    DestroyObjectChecked(material);
}

TEST_F(CanvasFace, StreamHelpersSplitAndRebuildVertexStreams)
{
    using namespace CanvasFaceTests;
    Streams s;
    // Previous contents are replaced and each list's version moves on.
    s.indices.Add(99);
    s.positions.Add(Vector3{9, 9, 9});
    // Script enumerators rely on a list's version to notice changes, so a helper that rewrites the
    // contents must move it on.
    const std::int32_t versionBefore = s.positions->GetVersion();
    // There are no vertices yet, so the split has nothing to copy and must still empty lists that
    // held old entries.
    ScriptRenderer::SplitUIVertexStreams(s.vertices, s.positions, s.colors, s.uv0s, s.uv1s, s.normals, s.tangents,
                                         s.indices);
    EXPECT_EQ(0, s.positions.Count());
    EXPECT_EQ(0, s.indices.Count());
    EXPECT_NE(versionBefore, s.positions->GetVersion());

    // Each vertex carries its number i in a different component of each channel: x of the position
    // and uv0, y of uv1, red of the colour, and -i in the tangent's w. Channels that were mixed up
    // would therefore not match.
    for (std::int32_t i = 0; i < 6; ++i)
    {
        UIVertex vertex{};
        vertex.position = Vector3{float(i), 0, 0};
        vertex.normal = Vector3{0, 0, -1};
        vertex.color = Color32{std::uint8_t(i), 0, 0, 255};
        vertex.uv0 = Vector2{float(i), 1};
        vertex.uv1 = Vector2{0, float(i)};
        vertex.tangent = Vector4{1, 0, 0, float(-i)};
        s.vertices.Add(vertex);
    }
    ScriptRenderer::SplitUIVertexStreams(s.vertices, s.positions, s.colors, s.uv0s, s.uv1s, s.normals, s.tangents,
                                         s.indices);
    ASSERT_EQ(6, s.indices.Count());
    for (std::int32_t i = 0; i < 6; ++i)
    {
        // Splitting writes the plain sequence 0 to 5, since every vertex of the stream stands for
        // itself.
        EXPECT_EQ(i, s.indices.GetAt(i));
        EXPECT_EQ(float(i), s.positions.GetAt(i).x);
        EXPECT_EQ(i, s.colors.GetAt(i).r);
        EXPECT_EQ(float(i), s.uv1s.GetAt(i).y);
        EXPECT_EQ(float(-i), s.tangents.GetAt(i).w);
    }

    // Indices 0, 1, 2, 2, 3, 0 over the first four vertices: one vertex per index.
    Streams built;
    for (std::int32_t i = 0; i < 4; ++i)
    {
        built.positions.Add(s.positions.GetAt(i));
        built.colors.Add(s.colors.GetAt(i));
        built.uv0s.Add(s.uv0s.GetAt(i));
        built.uv1s.Add(s.uv1s.GetAt(i));
        built.normals.Add(s.normals.GetAt(i));
        built.tangents.Add(s.tangents.GetAt(i));
    }
    for (std::int32_t index : {0, 1, 2, 2, 3, 0})
        built.indices.Add(index);
    // Expands the indices into a flat stream: four source vertices and six indices give six
    // vertices, with sources 0 and 2 used twice. Output 3, for example, is a copy of source 2.
    ScriptRenderer::CreateUIVertexStream(built.vertices, built.positions, built.colors, built.uv0s, built.uv1s,
                                         built.normals, built.tangents, built.indices);
    ASSERT_EQ(6, built.vertices.Count());
    const std::int32_t expected[] = {0, 1, 2, 2, 3, 0};
    for (std::int32_t j = 0; j < 6; ++j)
    {
        const UIVertex vertex = built.vertices.GetAt(j);
        EXPECT_EQ(float(expected[j]), vertex.position.x) << j;
        EXPECT_EQ(expected[j], vertex.color.r) << j;
        EXPECT_EQ(float(-expected[j]), vertex.tangent.w) << j;
    }

    // Adding a stream fills the channel lists from the vertices and leaves the indices as they are.
    Streams added;
    added.indices.Add(7);
    ScriptRenderer::AddUIVertexStream(built.vertices, added.positions, added.colors, added.uv0s, added.uv1s,
                                      added.normals, added.tangents);
    EXPECT_EQ(6, added.positions.Count());
    EXPECT_EQ(6, added.tangents.Count());
    // The stream's fifth vertex came from source 3, so x is 3: the channels follow the order of
    // the stream and not that of the original lists.
    EXPECT_EQ(float(expected[4]), added.positions.GetAt(4).x);
    EXPECT_EQ(1, added.indices.Count());

    // An index past the source lists reads nothing outside them: that vertex takes the defaults.
    built.indices.Add(17);
    ScriptRenderer::CreateUIVertexStream(built.vertices, built.positions, built.colors, built.uv0s, built.uv1s,
                                         built.normals, built.tangents, built.indices);
    // Seven and not thirteen: the stream is built anew and the six earlier vertices are replaced.
    // The last one belongs to index 17, beyond the four source entries, and shows the defaults of
    // opaque alpha and a normal of -1 in z.
    ASSERT_EQ(7, built.vertices.Count());
    EXPECT_EQ(255, built.vertices.GetAt(6).color.a);
    EXPECT_EQ(-1.0F, built.vertices.GetAt(6).normal.z);
}

TEST_F(CanvasFace, WillRenderCanvasesRunsTheHandlersInOrderThroughTheEngine)
{
    using namespace CanvasFaceTests;
    // Static so that the lambdas can use it without a capture, and therefore cleared at the start
    // in case the test is repeated in one process.
    static std::vector<int> s_Calls;
    s_Calls.clear();
    ScriptCanvas::WillRenderCanvases first = ScriptCanvas::WillRenderCanvases::New([] { s_Calls.push_back(1); });
    ScriptCanvas::WillRenderCanvases second = ScriptCanvas::WillRenderCanvases::New([] { s_Calls.push_back(2); });
    ScriptCanvas::add_willRenderCanvases(first);
    ScriptCanvas::add_willRenderCanvases(second);
    // The direct script route, which adds 1 and 2 to the list; the engine's route below has to
    // give the same pair.
    ScriptCanvas::UpdateCanvasesNow();
    // The canvas module raises it through the looked-up script method.
    ASSERT_NE(nullptr, GetSendWillRenderCanvasesMethod());
    UI::SendWillRenderCanvases();
    // Removing the first handler leaves the second in place, so the last round adds only a 2 and
    // the full list is 1, 2, 1, 2, 2.
    ScriptCanvas::remove_willRenderCanvases(first);
    UI::SendWillRenderCanvases();
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 2}), s_Calls);
}
