// The rect transform's script face over the engine's rect transform: its values set one by one,
// the layout helpers, corners, screen points on the rect and flipped layouts.
#include "Scripts/Engine/Core/RectTransforms.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RectTransformsTests
{
using OrvexEngine::RectTransform;
using OrvexEngine::RectTransformUtility;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using Edge = OrvexEngine::RectTransform::Edge;
using Axis = OrvexEngine::RectTransform::Axis;

// Compares component by component with a tolerance of 1e-4, because the expected values come out
// of float arithmetic such as 1 - 0.4. EXPECT rather than ASSERT lets both components and the rest
// of the test still report, and what tells apart failures raised from inside a loop.
void ExpectNear(Vector2 expected, Vector2 actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4F) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4F) << what;
}

void ExpectNear(Vector3 expected, Vector3 actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4F) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4F) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4F) << what;
}

// Each test gets its own fixture object, so the script manager and the list of made objects start
// fresh every time. Objects made through MakeRect are cleaned up by TearDown, also when an ASSERT
// ends the test early.
class ScriptRectTransforms : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the script manager is still there while
    // the objects go. Ids are looked up again instead of keeping pointers, and an id that no
    // longer yields a game object is skipped.
    void TearDown() override
    {
        for (SInt32 id : m_Made)
            if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)))
                DestroyTestHierarchy(gameObject);
    }

    // An active game object with a rect transform: anchors and pivot 0.5, size delta 100 x 100.
    RectTransform* MakeRect(const char* name, RectTransform* parent = nullptr)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name, false);
        // The rect transform is added before the game object is activated, so activation already
        // finds it in place. The tests count on the values InitializeDefaults leaves, as in the
        // edge cases where the untouched axis stays 100 in size.
        Object* rect = Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault);
        rect->InitializeDefaults();
        gameObject->AddComponentInternal(*static_cast<Orvex::Component*>(rect));
        gameObject->Activate();
        auto* wrapper = static_cast<RectTransform*>(GetScriptingWrapper(rect));
        // Only roots are recorded for TearDown; a child is destroyed with the hierarchy of the
        // root it hangs under. A child taken out of its parent by a test would have to be recorded
        // by that test.
        if (parent != nullptr)
            wrapper->SetParent(parent, false);
        else
            m_Made.push_back(gameObject->GetInstanceID());
        return wrapper;
    }
    // A parent rect of the size, anchored at its centre.
    RectTransform* MakeParent(float width, float height)
    {
        RectTransform* parent = MakeRect("parent");
        // Both anchors sit at 0.5, so the anchors span nothing and the size delta is the size
        // itself: 400 x 300 here gives a rect from (-200, -150) to (200, 150) around the pivot.
        parent->set_sizeDelta(Vector2{width, height});
        return parent;
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    // Instance ids of the parentless game objects from MakeRect. A test that destroys one of them
    // itself takes its id out first.
    std::vector<SInt32> m_Made;
};

TEST_F(ScriptRectTransforms, LayoutHelpersPlaceTheRectInItsParent)
{
    RectTransform* parent = MakeParent(400.0F, 300.0F);
    struct Case
    {
        Edge edge;
        Vector2 anchor;
        Vector2 anchoredPosition;
        Vector2 sizeDelta;
    };
    // Inset 10, size 100, pivot 0.5; the other axis keeps its anchors 0.5 and size 100.
    const Case cases[] = {
        {Edge::Left, {0.0F, 0.5F}, {60.0F, 0.0F}, {100.0F, 100.0F}},
        {Edge::Right, {1.0F, 0.5F}, {-60.0F, 0.0F}, {100.0F, 100.0F}},
        {Edge::Top, {0.5F, 1.0F}, {0.0F, -60.0F}, {100.0F, 100.0F}},
        {Edge::Bottom, {0.5F, 0.0F}, {0.0F, 60.0F}, {100.0F, 100.0F}},
    };
    // The anchored position is the pivot's distance from the edge: inset plus size times the
    // pivot's share, 10 + 100 * 0.5 = 60. It is negative from the right and top edges, where the
    // rect extends towards lower values. A new child per case keeps the anchors set for one edge
    // out of the next.
    for (const Case& c : cases)
    {
        RectTransform* rect = MakeRect("child", parent);
        rect->SetInsetAndSizeFromParentEdge(c.edge, 10.0F, 100.0F);
        const std::string what = "edge " + std::to_string(static_cast<int>(c.edge));
        ExpectNear(c.anchor, rect->get_anchorMin(), what);
        ExpectNear(c.anchor, rect->get_anchorMax(), what);
        ExpectNear(c.anchoredPosition, rect->get_anchoredPosition(), what);
        ExpectNear(c.sizeDelta, rect->get_sizeDelta(), what);
    }

    // Stretched over the parent's width, 200 wide is 200 less than the parent.
    RectTransform* stretched = MakeRect("stretched", parent);
    // With anchors at 0 and 1 the rect already takes the parent's 400, so the size delta is 200 -
    // 400 * (1 - 0) = -200. On the vertical axis the anchors coincide, so the parent's 300 drops
    // out and the delta is 50.
    stretched->set_anchorMin(Vector2{0.0F, 0.5F});
    stretched->set_anchorMax(Vector2{1.0F, 0.5F});
    stretched->SetSizeWithCurrentAnchors(Axis::Horizontal, 200.0F);
    stretched->SetSizeWithCurrentAnchors(Axis::Vertical, 50.0F);
    ExpectNear({-200.0F, 50.0F}, stretched->get_sizeDelta(), "under a parent");
    EXPECT_NEAR(200.0F, stretched->get_rect().m_Width, 1e-4F);
    // Without a rect-transform parent the parent's size is 0.
    RectTransform* top = MakeRect("top");
    // The anchors are stretched here too, but 200 - 0 * (1 - 0) leaves the whole 200 in the size
    // delta.
    top->set_anchorMin(Vector2{0.0F, 0.0F});
    top->set_anchorMax(Vector2{1.0F, 1.0F});
    top->SetSizeWithCurrentAnchors(Axis::Horizontal, 200.0F);
    EXPECT_NEAR(200.0F, top->get_sizeDelta().x, 1e-4F);

    // Offsets move one corner and keep the other.
    RectTransform* inset = MakeRect("inset", parent);
    inset->set_anchorMin(Vector2{0.0F, 0.0F});
    inset->set_anchorMax(Vector2{1.0F, 1.0F});
    inset->set_pivot(Vector2{0.25F, 0.75F});
    // With anchors on the parent's corners the offsets are margins: the width is 400 - 10 - 30 =
    // 360 and the height 300 - 20 - 40 = 240. The off-centre pivot makes an error in how a setter
    // shares the change between size and position show up.
    inset->set_offsetMin(Vector2{10.0F, 20.0F});
    inset->set_offsetMax(Vector2{-30.0F, -40.0F});
    const OrvexEngine::Rect in = inset->get_rect();
    EXPECT_NEAR(360.0F, in.m_Width, 1e-3F);
    EXPECT_NEAR(240.0F, in.m_Height, 1e-3F);
    const Vector2 sizeDelta = inset->get_sizeDelta();
    const Vector2 anchoredPosition = inset->get_anchoredPosition();
    // The parent's lower-left corner is (-200, -150); adding the offset and the pivot's share of
    // the size gives (-100, 50).
    ExpectNear({-200.0F + 10.0F + 0.25F * 360.0F, -150.0F + 20.0F + 0.75F * 240.0F},
               Vector2{inset->get_localPosition().x, inset->get_localPosition().y}, "the pivot in the parent");
    // Setting an offset to its current value changes nothing.
    inset->set_offsetMin(Vector2{10.0F, 20.0F});
    // The size delta here is (360 - 400, 240 - 300) = (-40, -60), and the anchored position is the
    // offset plus pivot times size delta: (10 - 10, 20 - 45) = (0, -25).
    ExpectNear(sizeDelta, inset->get_sizeDelta(), "same offset: size");
    ExpectNear(anchoredPosition, inset->get_anchoredPosition(), "same offset: position");
}

TEST_F(ScriptRectTransforms, CornersFillTheFirstFourElementsOfALongEnoughArray)
{
    RectTransform* rect = MakeRect("rect");
    rect->set_sizeDelta(Vector2{100.0F, 50.0F});
    rect->set_localPosition(Vector3{5.0F, 6.0F, 7.0F});
    // A value that none of the expected corners has, so an element that was written by mistake can
    // be told from one left alone.
    const Vector3 sentinel{9.0F, 9.0F, 9.0F};
    // The pivot is in the middle, so a 100 x 50 rect reaches from -50 to 50 and from -25 to 25.
    // The order goes clockwise from the lower left.
    const Vector3 local[] = {
        {-50.0F, -25.0F, 0.0F}, {-50.0F, 25.0F, 0.0F}, {50.0F, 25.0F, 0.0F}, {50.0F, -25.0F, 0.0F}};

    Kestro::ArrayRef<Vector3> six = Kestro::ArrayRef<Vector3>::New(6);
    for (std::int32_t i = 0; i < 6; ++i)
        six.SetAt(i, sentinel);
    rect->GetLocalCorners(six);
    for (std::int32_t i = 0; i < 4; ++i)
        ExpectNear(local[i], six.GetAt(i), "local corner " + std::to_string(i));
    ExpectNear(sentinel, six.GetAt(4), "beyond the corners");
    // The rect has no parent, rotation or scaling, so each world corner is the local one moved by
    // the local position. The array still holds the local corners, which this call has to
    // overwrite.
    rect->GetWorldCorners(six);
    for (std::int32_t i = 0; i < 4; ++i)
        ExpectNear(local[i] + Vector3{5.0F, 6.0F, 7.0F}, six.GetAt(i), "world corner " + std::to_string(i));

    // Too short or none: an error each, the array untouched.
    Kestro::ArrayRef<Vector3> three = Kestro::ArrayRef<Vector3>::New(3);
    three.SetAt(0, sentinel);
    LogCapture log;
    log.AllowAnyErrors();
    rect->GetLocalCorners(three);
    rect->GetWorldCorners(three);
    rect->GetLocalCorners(Kestro::ArrayRef<Vector3>());
    // Exactly one error for each of the three calls, so GetWorldCorners must not log a second one
    // on top of the check it shares with the local corners.
    EXPECT_EQ(3u, log.Entries().size());
    ExpectNear(sentinel, three.GetAt(0), "short array");
}

TEST_F(ScriptRectTransforms, FlippedLayoutsMirrorOrSwapTheirValuesChildrenFirst)
{
    RectTransform* parent = MakeParent(400.0F, 300.0F);
    RectTransform* rect = MakeRect("rect", parent);
    RectTransform* child = MakeRect("child", rect);
    // Both start from the same values, so a change in the child can be read directly against the
    // rect's.
    for (RectTransform* each : {rect, child})
    {
        each->set_anchorMin(Vector2{0.2F, 0.1F});
        each->set_anchorMax(Vector2{0.4F, 0.3F});
        each->set_pivot(Vector2{0.25F, 0.5F});
        each->set_anchoredPosition(Vector2{12.0F, 8.0F});
        each->set_sizeDelta(Vector2{30.0F, 40.0F});
    }

    // Mirroring also exchanges the two anchors, which keeps the minimum below the maximum: the new
    // minimum is 1 - 0.4 = 0.6 and the new maximum 1 - 0.2 = 0.8. The pivot becomes 1 - 0.25 =
    // 0.75, and the y values stay.
    RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, false);
    ExpectNear({0.6F, 0.1F}, rect->get_anchorMin(), "flipped anchor min");
    ExpectNear({0.8F, 0.3F}, rect->get_anchorMax(), "flipped anchor max");
    ExpectNear({0.75F, 0.5F}, rect->get_pivot(), "flipped pivot");
    ExpectNear({-12.0F, 8.0F}, rect->get_anchoredPosition(), "flipped position");
    ExpectNear({0.2F, 0.1F}, child->get_anchorMin(), "not recursive");

    // Keeping the positioning flips only the pivot; recursion reaches the child.
    RectTransformUtility::FlipLayoutOnAxis(rect, 1, true, true);
    ExpectNear({0.75F, 0.5F}, rect->get_pivot(), "pivot 0.5 stays");
    ExpectNear({0.6F, 0.1F}, rect->get_anchorMin(), "kept anchors");
    // keepPositioning holds for the rect passed in and not for its children, so the child's
    // minimum y becomes 1 - 0.3 = 0.7. Its x is still 0.2 because the first flip was not
    // recursive.
    ExpectNear({0.2F, 0.7F}, child->get_anchorMin(), "the child flips its anchors");
    ExpectNear({12.0F, -8.0F}, child->get_anchoredPosition(), "and its position");

    // Starts from what the flips above left: pivot (0.75, 0.5), position (-12, 8) and anchor
    // minimum (0.6, 0.1), each with x and y exchanged.
    RectTransformUtility::FlipLayoutAxes(rect, false, false);
    ExpectNear({0.5F, 0.75F}, rect->get_pivot(), "swapped pivot");
    ExpectNear({40.0F, 30.0F}, rect->get_sizeDelta(), "swapped size");
    ExpectNear({8.0F, -12.0F}, rect->get_anchoredPosition(), "swapped position");
    ExpectNear({0.1F, 0.6F}, rect->get_anchorMin(), "swapped anchor min");
    // The size delta and pivot are swapped even when the positioning is kept; only the anchors and
    // the anchored position stay.
    RectTransformUtility::FlipLayoutAxes(rect, true, false);
    ExpectNear({0.1F, 0.6F}, rect->get_anchorMin(), "kept anchors when swapping");
    ExpectNear({30.0F, 40.0F}, rect->get_sizeDelta(), "size swapped back");

    // Nothing for none.
    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true);
    RectTransformUtility::FlipLayoutAxes(nullptr, false, true);
}

TEST_F(ScriptRectTransforms, ScreenPointsWithoutACameraLookAlongTheZAxis)
{
    const OrvexEngine::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2{3.0F, 4.0F});
    ExpectNear({3.0F, 4.0F, -100.0F}, ray.m_Origin, "origin");
    ExpectNear({0.0F, 0.0F, 1.0F}, ray.m_Direction, "direction");

    RectTransform* rect = MakeRect("rect");
    rect->set_localPosition(Vector3{10.0F, 20.0F, 5.0F});
    Vector2 local{};
    // The ray starts at (13, 24, -100) and meets the rect's plane z = 5 after 105 units, at (13,
    // 24, 5). Taking off the rect's position (10, 20) leaves (3, 4), measured from the pivot.
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{13.0F, 24.0F}, nullptr, local));
    ExpectNear({3.0F, 4.0F}, local, "local point");
    Vector3 world{};
    EXPECT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, Vector2{13.0F, 24.0F}, nullptr, world));
    ExpectNear({13.0F, 24.0F, 5.0F}, world, "world point");

    // Behind the ray's start the ray never meets the plane: false and a zero point.
    rect->set_localPosition(Vector3{10.0F, 20.0F, -200.0F});
    // Filled with something other than zero first, so the check proves that a miss writes the
    // point.
    local = Vector2{7.0F, 7.0F};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{13.0F, 24.0F}, nullptr, local));
    ExpectNear({0.0F, 0.0F}, local, "missed");

    Kestro::Exception* raised = Kestro::CatchExceptions(
        [&] { RectTransformUtility::ScreenPointToWorldPointInRectangle(nullptr, Vector2{}, nullptr, world); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
}

TEST_F(ScriptRectTransforms, DrivenValuesAreReappliedOnRequestAndDeadRectsRaise)
{
    RectTransform* rect = MakeRect("rect");
    // No handler: nothing happens.
    RectTransform::SendReapplyDrivenProperties(rect);
    // Static, so the lambda can reach it without a capture. It therefore outlives the test and is
    // reset before use.
    static RectTransform* s_Reapplied;
    s_Reapplied = nullptr;
    RectTransform::reapplyDrivenProperties =
        RectTransform::DrivenPropertiesHandler::New([](RectTransform* driven) { s_Reapplied = driven; });
    // The engine asks after the rect transform loaded.
    static_cast<UI::RectTransform*>(ScriptingObjectGetCachedPtr(rect))->SendReapplyDrivenProperties();
    // The call goes through the engine's object, yet the handler must receive the very wrapper the
    // script holds.
    EXPECT_EQ(rect, s_Reapplied);
    // The handler field is static and outlasts the fixture, so it has to be emptied here, or the
    // handlers added below would join this one.
    RectTransform::reapplyDrivenProperties = RectTransform::DrivenPropertiesHandler();

    // Several layout drivers listen at once, in the order they were added; one leaves by an equal
    // delegate.
    static std::string s_Heard;
    s_Heard.clear();
    const auto layout = [](RectTransform*) { s_Heard += "layout "; };
    const auto fitter = [](RectTransform*) { s_Heard += "fitter "; };
    RectTransform::add_reapplyDrivenProperties(RectTransform::DrivenPropertiesHandler::New(layout));
    RectTransform::add_reapplyDrivenProperties(RectTransform::DrivenPropertiesHandler::New(fitter));
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ("layout fitter ", s_Heard);
    // A newly made delegate, not the one added: it matches because both hold the same function and
    // target.
    RectTransform::remove_reapplyDrivenProperties(RectTransform::DrivenPropertiesHandler::New(layout));
    s_Heard.clear();
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ("fitter ", s_Heard);
    RectTransform::remove_reapplyDrivenProperties(RectTransform::DrivenPropertiesHandler::New(fitter));
    EXPECT_FALSE(RectTransform::reapplyDrivenProperties);

    auto* gameObject = static_cast<Orvex::GameObject*>(ScriptingObjectGetCachedPtr(rect->get_gameObject()));
    // The id is read and dropped while the object still exists, since the pointer is no use after
    // the destruction below. The wrapper in rect stays, now without an engine object behind it.
    std::erase(m_Made, gameObject->GetInstanceID());
    DestroyTestHierarchy(gameObject);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"rect", [&] { rect->get_rect(); }},
        {"anchorMin", [&] { rect->set_anchorMin(Vector2{}); }},
        {"pivot", [&] { rect->get_pivot(); }},
        {"inset", [&] { rect->SetInsetAndSizeFromParentEdge(Edge::Left, 0.0F, 1.0F); }},
    };
    // Each call is caught on its own, so every entry has to raise by itself. ASSERT ends the test
    // when nothing was raised, before the null exception would be used.
    for (const auto& call : calls)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions(call.second);
        ASSERT_NE(nullptr, raised) << call.first;
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>())) << call.first;
        EXPECT_EQ("", raised->GetMessageUTF8()) << call.first;
    }
}
} // namespace RectTransformsTests
