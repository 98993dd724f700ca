/*
 * Runs the effects on a small quad and compares the flat triangle streams before and after, which
 * shows the order, offset and tint of each copy. Further tests cover the alpha arithmetic, the
 * distance limits, disabled effects and which changes dirty the graphic. The last one sends whole
 * meshes through the base class and counts idle pooled lists to see that the helper is disposed
 * even when filling fails. Most tests use an effect on an object without a graphic and call
 * ModifyMesh directly, so no canvas rebuild is involved.
 */
#include "Scripts/UI/Core/MeshEffects.h"

#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/EventSystems/Recyclers.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace MeshEffectsTests
{
// Initialised before main so that gtest knows the environment when the tests start.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color;
using OrvexEngine::Color32;
using OrvexEngine::UIVertex;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::UI::Graphic;
using OrvexEngine::UI::Outline;
using OrvexEngine::UI::PositionAsUV1;
using OrvexEngine::UI::Shadow;
using OrvexEngine::UI::VertexHelper;

// Does nothing on purpose: the tests call the effects themselves and need no canvas event.
void IgnoreWillRenderSubscription(Kestro::Object*) {}

class MeshEffects : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        // Graphics queue their rebuilds with the scheduler, which subscribes to the canvas event.
        UITestSupport::StandIn("OrvexEngine.Canvas::add_willRenderCanvases(OrvexEngine.Canvas/WillRenderCanvases)",
                               &IgnoreWillRenderSubscription);
    }

    // A quad from (0, 0) to (100, 50), white with the given alpha.
    static VertexHelper* Quad(std::uint8_t alpha = 255)
    {
        // Four vertices, with the diagonal from 0 to 2 shared by both triangles, so the flat
        // stream has 6 entries in the order 0, 1, 2, 2, 3, 0. The caller disposes the helper.
        VertexHelper* helper = VertexHelper::New();
        const Color32 color{255, 255, 255, alpha};
        helper->AddVert(Vector3{0, 0, 0}, color, Vector2{0, 0});
        helper->AddVert(Vector3{0, 50, 0}, color, Vector2{0, 1});
        helper->AddVert(Vector3{100, 50, 0}, color, Vector2{1, 1});
        helper->AddVert(Vector3{100, 0, 0}, color, Vector2{1, 0});
        helper->AddTriangle(0, 1, 2);
        helper->AddTriangle(2, 3, 0);
        return helper;
    }

    // Returns a copy in triangle order, which stays as it was when an effect later rewrites the
    // helper.
    static std::vector<UIVertex> Stream(VertexHelper* helper)
    {
        Kestro::ListRef<UIVertex> stream = Kestro::ListRef<UIVertex>::New();
        helper->GetUIVertexStream(stream);
        std::vector<UIVertex> vertices;
        for (const UIVertex& vertex : stream)
            vertices.push_back(vertex);
        return vertices;
    }

    template<typename T>
    T* Effect(OrvexEngine::GameObject** holder = nullptr)
    {
        // The object gets no graphic, so the setters store their values and have nothing to mark
        // dirty.
        OrvexEngine::GameObject* object = Make("effect");
        if (holder != nullptr)
            *holder = object;
        return Add<T>(object);
    }
};
} // namespace MeshEffectsTests
using MeshEffectsTests::MeshEffects;

TEST_F(MeshEffects, AShadowDrawsEveryTriangleAgainUnderneathMovedAndTinted)
{
    using namespace MeshEffectsTests;
    Shadow* shadow = Effect<Shadow>();
    shadow->set_effectDistance(Vector2{2, -3});
    VertexHelper* helper = Quad();
    const std::vector<UIVertex> before = Stream(helper);
    shadow->ModifyMesh(helper);

    // Two triangles of three vertices, twice. Packing a flat stream shares no vertices, so the
    // indices simply count up from 0.
    ASSERT_EQ(12, helper->get_currentVertCount());
    ASSERT_EQ(12, helper->get_currentIndexCount());
    for (std::int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(i, helper->m_Indices.GetAt(i));
    const std::vector<UIVertex> after = Stream(helper);
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        // The shadow first: moved, black at half alpha (0.5 makes 127).
        EXPECT_EQ(before[i].position.x + 2, after[i].position.x);
        EXPECT_EQ(before[i].position.y - 3, after[i].position.y);
        EXPECT_EQ(0, after[i].color.r);
        // The white quad's vertex alpha is 255, so 127 * 255 / 255 leaves the shadow's alpha as it
        // was.
        EXPECT_EQ(127, after[i].color.a);
        // The copy keeps its texture coordinates, so the shadow samples the same part of the
        // texture as the graphic.
        EXPECT_EQ(before[i].uv0.x, after[i].uv0.x);
        // Then the graphic itself, unchanged.
        EXPECT_EQ(before[i].position.x, after[i + 6].position.x);
        EXPECT_EQ(before[i].position.y, after[i + 6].position.y);
        EXPECT_EQ(255, after[i + 6].color.r);
    }
    helper->Dispose();
}

TEST_F(MeshEffects, TheShadowAlphaFollowsTheVertexAlphaWhenAsked)
{
    using namespace MeshEffectsTests;
    // The results are truncated, not rounded: 128 * 127 / 255 is about 63.7 and gives 63. The last
    // row has the switch off, so the vertex's alpha of 100 plays no part.
    const struct
    {
        bool useGraphicAlpha;
        std::uint8_t shadowAlpha, vertexAlpha, expected;
    } cases[] = {
        {true, 128, 255, 128}, {true, 128, 100, 50}, {true, 128, 127, 63}, {true, 255, 0, 0}, {false, 128, 100, 128},
    };
    Shadow* shadow = Effect<Shadow>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.shadowAlpha) << " over " << int(c.vertexAlpha));
        shadow->m_UseGraphicAlpha = c.useGraphicAlpha;
        Kestro::ListRef<UIVertex> vertices = Kestro::ListRef<UIVertex>::New();
        UIVertex vertex = OrvexEngine::UI::VertexHelper::s_SimpleVertex;
        vertex.color.a = c.vertexAlpha;
        vertices.Add(vertex);
        // The offset is zero, so only the colour changes. The returned 1 is the end of the range,
        // which is also where the appended original lies.
        EXPECT_EQ(1, shadow->ApplyShadow(vertices, Color32{10, 20, 30, c.shadowAlpha}, 0, 1, 0, 0));
        ASSERT_EQ(2, vertices.Count());
        // Index 0 is the vertex turned into the shadow; index 1 is the original with its own
        // alpha.
        EXPECT_EQ(c.expected, vertices.GetAt(0).color.a);
        EXPECT_EQ(10, vertices.GetAt(0).color.r);
        EXPECT_EQ(c.vertexAlpha, vertices.GetAt(1).color.a);
    }
}

TEST_F(MeshEffects, TheEffectDistanceIsKeptWithinBounds)
{
    using namespace MeshEffectsTests;
    Shadow* shadow = Effect<Shadow>();
    // The values set by the constructor, before any setter has run.
    EXPECT_EQ(1.0F, shadow->get_effectDistance().x);
    EXPECT_EQ(-1.0F, shadow->get_effectDistance().y);
    EXPECT_EQ(0.5F, shadow->get_effectColor().a);
    EXPECT_TRUE(shadow->get_useGraphicAlpha());
    shadow->set_effectDistance(Vector2{1000, -2000});
    EXPECT_EQ(600.0F, shadow->get_effectDistance().x);
    EXPECT_EQ(-600.0F, shadow->get_effectDistance().y);
    // One component out of range and one inside it: x is cut to -600 while y passes unchanged, so
    // each is limited on its own.
    shadow->set_effectDistance(Vector2{-700, 5});
    EXPECT_EQ(-600.0F, shadow->get_effectDistance().x);
    EXPECT_EQ(5.0F, shadow->get_effectDistance().y);
}

TEST_F(MeshEffects, AnOutlineDrawsFourDiagonalCopiesThenTheGraphic)
{
    using namespace MeshEffectsTests;
    Outline* outline = Effect<Outline>();
    // Different x and y distances, so that swapped axes would show up as well as wrong signs.
    outline->set_effectDistance(Vector2{2, 3});
    VertexHelper* helper = Quad();
    const std::vector<UIVertex> before = Stream(helper);
    outline->ModifyMesh(helper);
    const std::vector<UIVertex> after = Stream(helper);
    // Five sets of the quad's 6 stream vertices.
    ASSERT_EQ(30U, after.size());
    // The rows follow the order of the passes in Outline::ModifyMesh. The zero row is the graphic
    // itself, which must come last to be drawn over the copies.
    const float offsets[5][2] = {{2, 3}, {2, -3}, {-2, 3}, {-2, -3}, {0, 0}};
    for (std::size_t copy = 0; copy < 5; ++copy)
        for (std::size_t i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(testing::Message() << "copy " << copy << " vertex " << i);
            const UIVertex& vertex = after[copy * 6 + i];
            EXPECT_EQ(before[i].position.x + offsets[copy][0], vertex.position.x);
            EXPECT_EQ(before[i].position.y + offsets[copy][1], vertex.position.y);
            // Red tells the two apart: the copies take the black effect colour, while the quad is
            // white.
            EXPECT_EQ(copy < 4 ? 0 : 255, vertex.color.r);
        }
    helper->Dispose();
}

TEST_F(MeshEffects, PositionAsUV1CopiesEachPositionIntoTheSecondCoordinates)
{
    using namespace MeshEffectsTests;
    PositionAsUV1* effect = Effect<PositionAsUV1>();
    VertexHelper* helper = Quad();
    effect->ModifyMesh(helper);
    // In the order in which Quad adds its vertices, since this effect keeps the indexed layout.
    const float corners[4][2] = {{0, 0}, {0, 50}, {100, 50}, {100, 0}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        UIVertex vertex{};
        helper->PopulateUIVertex(vertex, i);
        EXPECT_EQ(corners[i][0], vertex.uv1.x);
        EXPECT_EQ(corners[i][1], vertex.uv1.y);
        EXPECT_EQ(corners[i][0], vertex.position.x); // and nothing else moves
    }
    // Still 6 indices over 4 vertices: the triangles were not unpacked.
    EXPECT_EQ(6, helper->get_currentIndexCount());
    helper->Dispose();
}

TEST_F(MeshEffects, DisabledShadowsAndOutlinesLeaveTheMeshAlone)
{
    using namespace MeshEffectsTests;
    Shadow* shadow = Effect<Shadow>();
    Outline* outline = Effect<Outline>();
    shadow->set_enabled(false);
    outline->set_enabled(false);
    VertexHelper* helper = Quad();
    shadow->ModifyMesh(helper);
    outline->ModifyMesh(helper);
    // The untouched counts show that the early return comes before the unpacking; a mere round
    // trip through the stream would already leave 6 vertices.
    EXPECT_EQ(4, helper->get_currentVertCount());
    EXPECT_EQ(6, helper->get_currentIndexCount());
    helper->Dispose();
}

TEST_F(MeshEffects, ChangesAndSwitchesMarkTheGraphicsVerticesDirty)
{
    using namespace MeshEffectsTests;
    OrvexEngine::GameObject* object = Make("graphic");
    // RawImage serves as a concrete Graphic whose dirty flag can be read.
    Graphic* graphic = Add<OrvexEngine::UI::RawImage>(object);
    Shadow* shadow = Add<Shadow>(object);
    ASSERT_EQ(graphic, shadow->get_graphic());

    // The rows run in order on the same shadow, so their order matters. The first two need the
    // default distance (1, -1) still in place, and enabling only changes something after the row
    // that disables.
    const struct
    {
        const char* what;
        void (*change)(Shadow*);
        bool dirties;
    } cases[] = {
        {"the same distance", [](Shadow* s) { s->set_effectDistance(s->get_effectDistance()); }, false},
        {"a distance within the float noise",
         [](Shadow* s) {
             // The step is about 0.000001, whose square of about 1e-12 lies below the setter's
             // limit of about 1e-10.
             s->set_effectDistance(Vector2{1.000001F, -1});
         },
         false},
        {"another distance",
         [](Shadow* s) {
             s->set_effectDistance(Vector2{3, 3});
         },
         true},
        {"the same colour", [](Shadow* s) { s->set_effectColor(s->get_effectColor()); }, true},
        {"the alpha switch", [](Shadow* s) { s->set_useGraphicAlpha(false); }, true},
        {"disabling", [](Shadow* s) { s->set_enabled(false); }, true},
        {"enabling", [](Shadow* s) { s->set_enabled(true); }, true},
        {"an animation", [](Shadow* s) { s->OnDidApplyAnimationProperties(); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared before each change, since the flag would otherwise still be set from adding the
        // component or from an earlier row.
        graphic->m_VerticesDirty = false;
        c.change(shadow);
        EXPECT_EQ(c.dirties, graphic->m_VerticesDirty);
    }

    // Without a graphic the settings are only stored.
    Shadow* alone = Effect<Shadow>();
    alone->set_effectColor(Color{1, 0, 0, 1});
    alone->set_enabled(false);
    EXPECT_EQ(nullptr, alone->get_graphic());
    EXPECT_EQ(1.0F, alone->get_effectColor().r);
}

TEST_F(MeshEffects, AMeshGoesThroughAHelperThatIsAlwaysGivenBack)
{
    using namespace MeshEffectsTests;
    OrvexEngine::Mesh* mesh = OrvexEngine::Mesh::New();
    VertexHelper* quad = Quad();
    quad->FillMesh(mesh);
    quad->Dispose();

    Shadow* shadow = Effect<Shadow>();
    // The helper borrows a Vector3 list from this pool, so an unchanged idle count after the call
    // means the list came back. It is read after the first helper was disposed, when that helper's
    // list is already idle.
    const std::int32_t idleBefore = OrvexEngine::UI::ListRecycler<Vector3>::Pool()->get_idleCount();
    // The qualified name is needed because Shadow's own ModifyMesh hides the Mesh overload. The
    // inner call is still virtual and reaches Shadow's version.
    shadow->OrvexEngine::UI::BaseMeshEffect::ModifyMesh(mesh);
    EXPECT_EQ(12, mesh->get_vertices().Length());
    EXPECT_EQ(12, mesh->GetIndices(0).Length());
    EXPECT_EQ(idleBefore, OrvexEngine::UI::ListRecycler<Vector3>::Pool()->get_idleCount());

    // A mesh the helper cannot fill raises, and the helper's lists still go back.
    Outline* outline = Effect<Outline>();
    // 13002 vertices fit into a mesh by themselves, but the outline makes five times as many,
    // 65010, which FillMesh refuses. The number divides by 3, so the triangles below use each
    // vertex exactly once and the flat stream has the same length.
    VertexHelper* big = VertexHelper::New();
    for (std::int32_t i = 0; i < 13002; ++i)
        big->AddVert(Vector3{static_cast<float>(i), 0, 0}, Color32{0, 0, 0, 255}, Vector2{0, 0});
    for (std::int32_t i = 0; i + 2 < 13002; i += 3)
        big->AddTriangle(i, i + 1, i + 2);
    big->FillMesh(mesh);
    big->Dispose();
    // Catches the script exception, which ModifyMesh passes on after disposing its helper.
    Kestro::Exception* raised =
        Kestro::CatchExceptions([&] { outline->OrvexEngine::UI::BaseMeshEffect::ModifyMesh(mesh); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
    // The same count as before the failure, so the catch branch gave the lists back.
    EXPECT_EQ(idleBefore, OrvexEngine::UI::ListRecycler<Vector3>::Pool()->get_idleCount());
    // A mesh is an engine object and is destroyed explicitly rather than left to the garbage
    // collector.
    OrvexEngine::Object::DestroyImmediate(mesh);
}
