/*
 * Builds small UI hierarchies and checks what canvases, renderers and groups do with them. A test
 * usually adds objects under an inactive root, activates the root and calls UpdateCanvas, which
 * registers the renderers, fills the canvas's instructions and builds the batches. Later setters
 * mark dirty flags that the next update clears again. Other tests cover how a canvas is stored,
 * what a nested canvas reports, and how the sort cell size follows from the rect and the stored
 * fraction.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Serialize/TypeTree.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace CanvasComponentTests
{
// Initialised before the test runner starts, so the object model is up by the time a test makes
// its first game object.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Game objects of a UI hierarchy, made inactive, filled, then activated; destroyed with the scene.
class UIScene
{
public:
    // Hierarchies go first, newest root first, and then the meshes and materials, so no renderer
    // outlives an asset it was given.
    ~UIScene()
    {
        // The test compares before it decrements, so the body sees size - 1 down to 0, and an
        // empty list skips the loop without the unsigned index wrapping.
        for (size_t i = m_Roots.size(); i-- > 0;)
            DestroyTestHierarchy(m_Roots[i]);
        for (Object* object : m_Assets)
            DestroySingleObject(object);
    }

    // Makes an inactive object. Without a parent it becomes a root, which the test activates once
    // everything below it is in place; with a parent it is linked and made active itself.
    Orvex::GameObject* Add(const char* name, Orvex::GameObject* parent, bool rect = true)
    {
        // With rect, the RectTransform added below becomes the object's transform, so none is
        // asked for here.
        Orvex::GameObject* gameObject = NewTestGameObject(name, !rect, false);
        if (rect)
        {
            Transform* transform = static_cast<Transform*>(
                Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
            transform->InitializeDefaults();
            gameObject->AddComponentInternal(*transform);
        }
        if (parent != nullptr)
        {
            // Active itself; active in the hierarchy once its root is.
            gameObject->QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLinksOnly);
            gameObject->Activate();
        }
        else
        {
            // Children are not recorded, since destroying a root's hierarchy takes them along.
            m_Roots.push_back(gameObject);
        }
        return gameObject;
    }

    // Sets the defaults before the component joins the object. The component belongs to its game
    // object from then on, so it must not be listed among the assets as well.
    template<typename T>
    T* AddComponent(Orvex::GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        gameObject.AddComponentInternal(*component);
        return component;
    }

    // A live object whose instance ID stands for a material.
    SInt32 Material()
    {
        // Each call gives a new object and so a new ID, which keeps two materials from ever being
        // taken for the same one.
        Object* object = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
        m_Assets.push_back(object);
        return object->GetInstanceID();
    }

    // A mesh of quads in the XY plane, one sub-mesh each, at x = 20 i.
    Mesh* Quads(UInt32 subMeshes)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(mesh);
        std::vector<Vector3f> positions;
        for (UInt32 i = 0; i < subMeshes; ++i)
        {
            // Each quad is 10 wide and the next starts 20 further on, so the sub-meshes never
            // overlap.
            const float x = 20.0F * float(i);
            for (Vector3f corner :
                 {Vector3f(x, 0, 0), Vector3f(x + 10, 0, 0), Vector3f(x + 10, 10, 0), Vector3f(x, 10, 0)})
                positions.push_back(corner);
        }
        mesh->SetVertices(positions.data(), UInt32(positions.size()));
        // The sub-meshes have to exist before triangles can be assigned to them by index.
        mesh->ResizeSubMeshes(subMeshes, false);
        for (UInt32 i = 0; i < subMeshes; ++i)
        {
            // First vertex of quad i; for quad 2 the indices are 8, 9, 10, 8, 10, 11.
            const UInt32 b = 4 * i;
            const UInt32 indices[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            mesh->SetTriangles(indices, 6, i);
        }
        mesh->RecalculateBounds();
        return mesh;
    }

private:
    std::vector<Orvex::GameObject*> m_Roots;
    std::vector<Object*> m_Assets;
};

// One canvas on a root that is still inactive. The scene owns everything; root and canvas are
// plain pointers into it. Tests add their children first and then activate the root.
struct CanvasFixture
{
    UIScene scene;
    Orvex::GameObject* root = nullptr;
    UI::Canvas* canvas = nullptr;

    CanvasFixture()
    {
        root = scene.Add("Canvas", nullptr);
        canvas = scene.AddComponent<UI::Canvas>(*root);
    }

    // Adds a child with a mesh of quads and fresh materials. The numbers of sub-meshes and
    // materials are independent, so a test can make them differ.
    UI::CanvasRenderer* Renderer(const char* name, Orvex::GameObject* parent, UInt32 subMeshes, int materials)
    {
        Orvex::GameObject* gameObject = scene.Add(name, parent);
        UI::CanvasRenderer* renderer = scene.AddComponent<UI::CanvasRenderer>(*gameObject);
        renderer->SetMesh(scene.Quads(subMeshes));
        // The count comes first, because SetMaterial refuses an index that is not below it.
        renderer->SetMaterialCount(materials);
        for (int i = 0; i < materials; ++i)
            renderer->SetMaterial(scene.Material(), i);
        return renderer;
    }
};
} // namespace CanvasComponentTests

using CanvasComponentTests::CanvasFixture;

TEST(CanvasRenderer, SettersMarkTheirBitsAndSyncIntoInstructions)
{
    CanvasFixture f;
    UI::CanvasRenderer* renderer = f.Renderer("Image", f.root, 3, 2);
    f.root->Activate();
    // No depth is assigned by activation alone; it stays -1 until the canvas updates.
    EXPECT_EQ(-1, renderer->GetAbsoluteDepth());

    f.canvas->UpdateCanvas(false);
    ASSERT_TRUE(renderer->GetMainHandle().IsRegistered());
    EXPECT_EQ(0, renderer->GetAbsoluteDepth());
    EXPECT_EQ(0, renderer->GetDirtyFlags());
    // Three sub-meshes and two materials draw two.
    const CanvasInstruction& instruction = f.canvas->GetCanvasData().GetInstruction(renderer->GetMainHandle());
    EXPECT_EQ(2, instruction.count);
    // All three quads count, 3 x 4 vertices, although the instruction draws just two of them.
    EXPECT_EQ(12, f.canvas->GetCanvasData().vertexTotal);
    const CanvasBatchState& batches = f.canvas->GetBatchState();
    // Two materials: a group with one call each.
    ASSERT_EQ(2u, batches.drawGroups.size());
    ASSERT_EQ(2u, batches.usedDrawCalls);
    // One quad per call, not the whole mesh.
    EXPECT_EQ(4u, batches.drawCalls[0].range.vertexCount);

    // The same colour still re-batches.
    renderer->SetColor(renderer->GetColor());
    // 0x840 is the bits 0x800 and 0x40 together. The setter does not compare with the old colour,
    // unlike CanvasGroup::SetAlpha, which stays quiet when nothing changes.
    EXPECT_EQ(0x840, renderer->GetDirtyFlags());
    // The setter also enters the renderer in the manager's dirty list. The update has to clear
    // both, the flags and the entry.
    EXPECT_TRUE(UI::GetCanvasManager().IsMarkedDirty(f.canvas, renderer));
    f.canvas->UpdateCanvas(false);
    EXPECT_EQ(0, renderer->GetDirtyFlags());
    EXPECT_FALSE(UI::GetCanvasManager().IsMarkedDirty(f.canvas, renderer));

    {
        LogCapture log;
        log.ExpectError("Failed setting material. Index is out of bounds.");
        // The index equals the count, the first one out of range. The call is refused before any
        // flag is marked.
        renderer->SetMaterial(f.scene.Material(), renderer->GetMaterialCount());
        EXPECT_EQ(0, renderer->GetDirtyFlags());
    }
    {
        LogCapture log;
        // Nine sub-meshes, one more than an instruction can hold.
        renderer->SetMesh(f.scene.Quads(9));
        bool warned = false;
        // Searches for the text within each line, since a console line may hold more than the
        // message. Once found, the result stays true.
        for (const LogCapture::ConsoleLine& line : log.ConsoleLines())
            warned = warned || line.text.find("Mesh has more than the 8 submeshes. Extra submeshes will be ignored.") !=
                                   std::string::npos;
        EXPECT_TRUE(warned);
    }

    // A renderer outside any canvas: Clear marks everything the instructions hold.
    Orvex::GameObject* loose = f.scene.Add("Loose", nullptr);
    UI::CanvasRenderer* cleared = f.scene.AddComponent<UI::CanvasRenderer>(*loose);
    // This root is never activated and has no canvas, so Clear works on a renderer that holds no
    // registered instruction.
    cleared->Clear();
    // The mask includes both bits of the 0x840 that a colour change marks, along with 0x400, 0x20,
    // 0x8, 0x4 and 0x1.
    EXPECT_EQ(0xc6d, cleared->GetDirtyFlags());
    EXPECT_EQ(-1, cleared->GetAbsoluteDepth());
}

TEST(Canvas, SerializesItsFieldsInOrderWithTheirDefaults)
{
    // This canvas is attached to no game object, so no scene cleans it up and the test destroys it
    // and its copy itself.
    UI::Canvas* canvas =
        static_cast<UI::Canvas*>(Object::Produce(ClassID(Canvas), 0, kMemBaseObject, kCreateObjectDefault));
    canvas->InitializeDefaults();
    EXPECT_EQ(UI::Canvas::kWorldSpace, canvas->GetRenderMode());
    EXPECT_EQ(100.0F, canvas->GetPlaneDistance());
    EXPECT_EQ(1.0F, canvas->GetScaleFactor());
    EXPECT_TRUE(canvas->GetReceivesEvents());

    TypeTree tree;
    BuildObjectTypeTree(*canvas, tree);
    const std::string described = DescribeTypeTree(tree);
    const std::string fields = " m_RenderMode int\n"
                               " m_Camera PPtr<Camera> 0x800\n  m_FileID int 0x801\n  m_PathID SInt64 0x801\n"
                               " m_PlaneDistance float\n m_PixelPerfect bool\n m_ReceivesEvents bool\n"
                               " m_OverrideSorting bool\n m_OverridePixelPerfect bool\n"
                               " m_SortingBucketNormalizedSize float 0x4000\n"
                               " m_SortingLayerID int 0x1\n m_SortingOrder SInt16 0x1\n m_TargetDisplay SInt8 0x1\n";
    // The listed fields must be the very end of the description: their last occurrence has to
    // start exactly their own length before its end. Whatever the base classes contribute comes
    // earlier and is not compared.
    EXPECT_EQ(described.size() - fields.size(), described.rfind(fields)) << described;

    // The render mode and plane distance differ from the defaults checked above, so a field that
    // was not carried over would show in the copy.
    canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    canvas->SetPlaneDistance(7.5F);
    canvas->SetOverridePixelPerfect(true);
    canvas->SetSortingBucketNormalizedSize(0.25F);
    canvas->SetSortingOrder(-3);
    canvas->SetTargetDisplay(2);
    // The sum below is 51, not a multiple of four, so the stream is not padded at its end either.
    const std::vector<UInt8> bytes = WriteObjectBytes(*canvas);
    // After the behaviour's 16 bytes: int32, reference 4 + 8, float, four bytes, float, then int32,
    // int16 and int8 without padding between them.
    EXPECT_EQ(16u + 4 + 12 + 4 + 4 + 4 + 4 + 2 + 1, bytes.size());
    UI::Canvas* copy =
        static_cast<UI::Canvas*>(Object::Produce(ClassID(Canvas), 0, kMemBaseObject, kCreateObjectDefault));
    copy->InitializeDefaults();
    // The reader must consume exactly what the writer produced; a field missing on one side would
    // shift the rest.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes));
    EXPECT_EQ(UI::Canvas::kScreenSpaceOverlay, copy->GetRenderMode());
    EXPECT_EQ(7.5F, copy->GetPlaneDistance());
    EXPECT_TRUE(copy->GetOverridePixelPerfect());
    EXPECT_EQ(0.25F, copy->GetSortingBucketNormalizedSize());
    EXPECT_EQ(-3, copy->GetSortingOrder());
    EXPECT_EQ(2, copy->GetTargetDisplay());
    DestroySingleObject(copy);
    DestroySingleObject(canvas);
}

TEST(Canvas, ANestedCanvasReportsItsRootsAndSortingRootsValues)
{
    CanvasFixture f;
    f.canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    f.canvas->SetTargetDisplay(1);
    f.canvas->SetSortingOrder(4);
    Orvex::GameObject* child = f.scene.Add("Nested", f.root);
    UI::Canvas* nested = f.scene.AddComponent<UI::Canvas>(*child);
    // The nested canvas stores a mode and display unlike the root's, so a getter that returned its
    // own value would be noticed.
    nested->SetRenderMode(UI::Canvas::kWorldSpace);
    nested->SetTargetDisplay(3);
    f.root->Activate();
    f.canvas->SetScaleFactor(2.0F);

    // The parent is looked up once the root is active. The getters below answer from it, so the
    // test stops here if there is none.
    ASSERT_EQ(f.canvas, nested->GetParentCanvas());
    EXPECT_EQ(1u, f.canvas->GetNestedCanvases().size());
    EXPECT_EQ(UI::Canvas::kScreenSpaceOverlay, nested->GetRenderMode());
    EXPECT_EQ(2.0F, nested->GetScaleFactor());
    EXPECT_EQ(1, nested->GetTargetDisplay());
    EXPECT_EQ(4, nested->GetSortingOrder());
    // A nested canvas that does not override sorting keeps its parent's order.
    nested->SetSortingOrder(9);
    EXPECT_EQ(4, nested->GetSortingOrder());

    // Overriding sorting moves it from the parent's batches to the manager's list.
    nested->SetOverrideSorting(true);
    EXPECT_TRUE(f.canvas->GetNestedCanvases().empty());
    // Set again because the 9 passed before the override is not relied on to have been kept.
    nested->SetSortingOrder(9);
    EXPECT_EQ(9, nested->GetSortingOrder());
    // This list belongs to the shared manager and not to the fixture, so a canvas left over from
    // another test would upset the count. The root with order 4 comes before the nested canvas
    // with 9.
    const dynamic_array<UI::Canvas*>& listed = UI::GetCanvasManager().GetCanvases();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(f.canvas, listed[0]);
    EXPECT_EQ(nested, listed[1]);
}

TEST(Canvas, InstructionsFollowTheHierarchyWithPopsAfterChildrenAndNestedPlaceholders)
{
    CanvasFixture f;
    UI::CanvasRenderer* mask = f.Renderer("Mask", f.root, 1, 1);
    mask->SetHasPopInstruction(true);
    mask->SetPopMaterialCount(1);
    mask->SetPopMaterial(f.scene.Material(), 0);
    // Renderer() returns the component, so the mask's object is fetched as the root's first child.
    // That holds only while the mask is the first one added.
    UI::CanvasRenderer* inside = f.Renderer("Inside", f.root->QueryTransform()->GetChild(0).GetGameObjectPtr(), 1, 1);
    Orvex::GameObject* nestedObject = f.scene.Add("Nested", f.root);
    UI::Canvas* nested = f.scene.AddComponent<UI::Canvas>(*nestedObject);
    UI::CanvasRenderer* nestedRenderer = f.Renderer("NestedImage", nestedObject, 1, 1);
    UI::CanvasRenderer* last = f.Renderer("Last", f.root, 1, 1);
    f.root->Activate();
    // Updates the root canvas alone; the nested one is brought up to date along with it, as its
    // draw call at the end shows.
    f.canvas->UpdateCanvas(false);

    const dynamic_array<CanvasInstruction>& instructions = f.canvas->GetCanvasData().GetInstructions();
    ASSERT_EQ(5u, instructions.size());
    // The hierarchy is walked depth first: the mask at 0, its child at 1, the mask's pop at 2 once
    // its children are done, the nested canvas's placeholder at 3 and the last image at 4.
    EXPECT_EQ(0, mask->GetMainHandle().instructionIndex);
    EXPECT_EQ(1, inside->GetMainHandle().instructionIndex);
    EXPECT_EQ(2, mask->GetPopHandle().instructionIndex);
    EXPECT_EQ(1, instructions[3].nestedCanvas);
    EXPECT_EQ(4, last->GetMainHandle().instructionIndex);
    EXPECT_FALSE(f.canvas->GetCanvasData().GetInstruction(last->GetMainHandle()).nestedCanvas);
    // The nested canvas's renderer is in its own list, numbered at its placeholder's position,
    // after the mask's pop.
    ASSERT_TRUE(nestedRenderer->GetMainHandle().IsRegistered());
    // The nested image is held by the nested canvas's own data, so its four vertices are missing
    // from the root's total below.
    EXPECT_EQ(&nested->GetCanvasData(), nestedRenderer->GetMainHandle().owner);
    // Depths run through both canvases without a gap: the nested image takes 3, the position of
    // its placeholder. The outer parentheses keep the macro from splitting the braced lists at
    // their commas.
    EXPECT_EQ(
        (std::vector<SInt32>{0, 1, 2, 3, 4}),
        (std::vector<SInt32>{mask->GetAbsoluteDepth(), inside->GetAbsoluteDepth(), mask->GetPopHandle().absoluteDepth,
                             nestedRenderer->GetAbsoluteDepth(), last->GetAbsoluteDepth()}));
    // The pop doubles the mask's share of the totals.
    EXPECT_EQ(4 * 2 + 4 + 4, f.canvas->GetCanvasData().vertexTotal);
    // Batches: the mask with its child, the nested canvas's place, the last image.
    const CanvasBatchState& batches = f.canvas->GetBatchState();
    // nestedCanvas is added up as 0 or 1, so the sum is the number of groups that merely hold a
    // nested canvas's place.
    int nestedGroups = 0;
    for (const CanvasDrawGroup& group : batches.drawGroups)
        nestedGroups += group.nestedCanvas;
    EXPECT_EQ(1, nestedGroups);
    EXPECT_EQ(1u, nested->GetBatchState().usedDrawCalls);
}

TEST(CanvasGroup, AlphaIsClampedAnnouncedOnChangeAndMultipliedDownTheHierarchy)
{
    CanvasFixture f;
    Orvex::GameObject* outerObject = f.scene.Add("Outer", f.root);
    UI::CanvasGroup* outer = f.scene.AddComponent<UI::CanvasGroup>(*outerObject);
    Orvex::GameObject* innerObject = f.scene.Add("Inner", outerObject);
    UI::CanvasGroup* inner = f.scene.AddComponent<UI::CanvasGroup>(*innerObject);
    UI::CanvasRenderer* renderer = f.Renderer("Image", innerObject, 1, 1);
    f.root->Activate();
    f.canvas->UpdateCanvas(false);

    struct Case
    {
        float set;
        float stored;
    };
    // Values above 1 and below 0 are pulled to the nearest end. The last case leaves inner at 0.5
    // for the products further down.
    for (const Case& c : {Case{1.5F, 1.0F}, Case{-0.2F, 0.0F}, Case{0.5F, 0.5F}})
    {
        inner->SetAlpha(c.set);
        EXPECT_EQ(c.stored, inner->GetAlpha());
    }
    // Clears the flags left by the loop, so the checks that follow start from 0.
    f.canvas->UpdateCanvas(false);
    EXPECT_EQ(0, renderer->GetDirtyFlags());
    // The same alpha again announces nothing.
    inner->SetAlpha(0.5F);
    EXPECT_EQ(0, renderer->GetDirtyFlags());
    // The change reaches a renderer two levels further down. Its mask shares 0x800 with a colour
    // change but has 0x80 in place of 0x40.
    outer->SetAlpha(0.5F);
    EXPECT_EQ(0x880, renderer->GetDirtyFlags());

    Transform* rendererTransform = renderer->GetGameObject().QueryTransform();
    Transform* canvasTransform = f.root->QueryTransform();
    // The walk goes from the renderer up to the canvas and multiplies what it meets: inner 0.5 x
    // outer 0.5 x the given 1.0.
    EXPECT_FLOAT_EQ(0.25F, ComputeCanvasGroupAlpha(rendererTransform, canvasTransform, 1.0F));
    f.canvas->UpdateCanvas(false);
    // The update stores the same product in the instruction, where the build can read it without
    // walking the hierarchy.
    EXPECT_FLOAT_EQ(0.25F, f.canvas->GetCanvasData().GetInstruction(renderer->GetMainHandle()).inheritedAlpha);
    inner->SetIgnoreParentGroups(true);
    // Ignoring parents leaves out the canvas alpha passed in as well as outer: the result is
    // inner's 0.5 alone, where multiplying by 0.8 would give 0.4.
    EXPECT_FLOAT_EQ(0.5F, ComputeCanvasGroupAlpha(rendererTransform, canvasTransform, 0.8F));
    inner->SetEnabled(false);
    EXPECT_FLOAT_EQ(0.5F, ComputeCanvasGroupAlpha(rendererTransform, canvasTransform, 1.0F));

    // A group over the whole canvas at 0 batches nothing.
    UI::CanvasGroup* whole = f.scene.AddComponent<UI::CanvasGroup>(*f.root);
    whole->SetAlpha(0.0F);
    // Asks for the rebatch directly, so the outcome does not depend on how the new group's alpha
    // is announced.
    f.canvas->GetCanvasData().MarkFlags(CanvasData::kRebatchNeeded);
    f.canvas->UpdateCanvas(false);
    EXPECT_TRUE(f.canvas->GetBatchState().drawGroups.empty());
}

TEST(Canvas, MinimumSortCellSizeComesFromTheRectOr120)
{
    CanvasComponentTests::UIScene scene;
    Orvex::GameObject* plain = scene.Add("Plain", nullptr, false);
    UI::Canvas* withoutRect = scene.AddComponent<UI::Canvas>(*plain);
    // With no rect to measure, the fixed 120 is used.
    EXPECT_EQ(120, withoutRect->GetMinimumSortCellSize());

    Orvex::GameObject* sized = scene.Add("Sized", nullptr);
    UI::Canvas* withRect = scene.AddComponent<UI::Canvas>(*sized);
    ToRectTransform(sized->QueryTransform())->SetSizeDelta(Vector2f(300.0F, 1250.0F));
    // A tenth of the 1250 side; the 300 side would give 30. With the fraction 0.5 set below it
    // becomes 625.
    EXPECT_EQ(125, withRect->GetMinimumSortCellSize());
    withRect->SetSortingBucketNormalizedSize(0.5F);
    EXPECT_EQ(625, withRect->GetMinimumSortCellSize());
}

TEST(Canvas, AStoredSortingBucketThatIsNoFractionIsRefusedOnLoad)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Each row gives the stored fraction, what remains after the check, the fraction used for
    // sorting and the resulting cell size for a 1250 side. Zero of either sign is kept but sorts
    // with 0.1. A tiny fraction truncates to 0, and a huge one is capped at 2^30, which still fits
    // a signed 32-bit integer. Negative, infinite and NaN values are replaced by 0.
    const struct
    {
        float stored;
        float kept;
        float bucket;
        SInt32 minimumCell;
    } cases[] = {
        {0.0F, 0.0F, 0.1F, 125},
        {-0.0F, -0.0F, 0.1F, 125},
        {0.5F, 0.5F, 0.5F, 625},
        {1e-30F, 1e-30F, 1e-30F, 0},
        {1e30F, 1e30F, 1e30F, 1073741824},
        {2147483648.0F, 2147483648.0F, 2147483648.0F, 1073741824},
        {-3.0F, 0.0F, 0.1F, 125},
        {std::nanf(""), 0.0F, 0.1F, 125},
        {inf, 0.0F, 0.1F, 125},
        {-inf, 0.0F, 0.1F, 125},
    };
    CanvasComponentTests::UIScene scene;
    Orvex::GameObject* sized = scene.Add("Sized", nullptr);
    UI::Canvas* canvas = scene.AddComponent<UI::Canvas>(*sized);
    ToRectTransform(sized->QueryTransform())->SetSizeDelta(Vector2f(300.0F, 1250.0F));
    for (const auto& c : cases)
    {
        // A new capture for each row, so the number of entries belongs to that row alone.
        LogCapture log;
        // The setter stores the value unchecked; refusing it is left to CheckConsistency.
        canvas->SetSortingBucketNormalizedSize(c.stored); // as read from a scene
        canvas->CheckConsistency();
        EXPECT_EQ(c.kept, canvas->GetSortingBucketNormalizedSize()) << c.stored;
        // The replacement of zero by 0.1 happens on reading the settings, so the stored field
        // itself still says 0.
        EXPECT_EQ(c.bucket, canvas->GetSortSettings().bucketSize) << c.stored;
        EXPECT_EQ(c.minimumCell, canvas->GetMinimumSortCellSize()) << c.stored;
        // A refused value logs exactly one entry and an accepted one none. NaN is named explicitly
        // because it compares unequal to everything, itself included.
        const bool refused = c.kept != c.stored || std::isnan(c.stored);
        EXPECT_EQ(refused ? 1U : 0U, log.Entries().size()) << c.stored;
    }
}
