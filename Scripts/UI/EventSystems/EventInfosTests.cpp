/*
 * Checks two payload types without any input module: the pointer payload made by
 * PointerEventInfo::New and the raycast hit it stores by value. The first test covers the starting
 * values, the pressed-object history and the movement check. The second takes one hit from zeroed
 * to cleared, valid and stale, and reads the pointer's cameras through the same raycaster.
 */
#include "Scripts/UI/EventSystems/EventInfos.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

namespace EventInfosTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::Vector2;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::UIRaycastHit;

class Payloads : public UIFrameTest
{};

TEST_F(Payloads, APointerStartsFreshAndRemembersThePreviousPressedObject)
{
    auto* events = Add<EventSystem>(Make("events"));
    PointerEventInfo* pointer = PointerEventInfo::New(events);
    EXPECT_EQ(-1, pointer->get_pointerId());
    EXPECT_TRUE(pointer->get_applyDragThreshold());
    // This has to be an ASSERT, since the next line calls into the list and must not run without
    // one.
    ASSERT_TRUE(pointer->get_hoverChain());
    EXPECT_EQ(0, pointer->get_hoverChain().Count());
    EXPECT_EQ(events, pointer->get_eventSystem());

    GameObject* a = Make("a");
    GameObject* b = Make("b");
    pointer->set_pressedObject(a);
    pointer->set_pressedObject(b);
    // The repeated b must leave a as the last pressed object; if every set shifted the history, b
    // would be recorded here instead.
    pointer->set_pressedObject(b);
    EXPECT_EQ(a, pointer->get_lastPressedObject());
    pointer->set_pressedObject(nullptr);
    EXPECT_EQ(b, pointer->get_lastPressedObject());
    EXPECT_EQ(nullptr, pointer->get_pressedObject());

    struct Case
    {
        Vector2 delta;
        bool moving;
    };
    // IsMoving compares the squared length with zero, with no tolerance. 1e-20 squared is about
    // 1e-40, a subnormal float still above zero, so the second case needs a build that does not
    // flush subnormals to zero.
    const Case cases[] = {{{0, 0}, false}, {{1e-20F, 0}, true}, {{0, -3}, true}};
    for (const Case& c : cases)
    {
        pointer->set_delta(c.delta);
        EXPECT_EQ(c.moving, pointer->IsMoving()) << c.delta.x << ", " << c.delta.y;
    }
}

TEST_F(Payloads, AHitIsValidOnlyWhileItsRaycasterAndObjectExist)
{
    UIRaycastHit hit{};
    EXPECT_EQ(0.0F, hit.m_WorldNormal.y);
    hit.Clear();
    EXPECT_EQ(1.0F, hit.m_WorldNormal.y);
    EXPECT_FALSE(hit.IsValid());
    EXPECT_EQ("", hit.ToString()->ToUTF8());

    auto* raycaster = Add<UITestScripts::ListedRaycaster>(Make("raycaster"));
    raycaster->m_Camera = Add<OrvexEngine::Camera>(Make("camera"));
    hit.m_Raycaster = raycaster;
    hit.m_HitObject = Make("hit");
    EXPECT_TRUE(hit.IsValid());
    EXPECT_NE(std::string::npos, hit.ToString()->ToUTF8().find("hit object: hit"));

    auto* events = Add<EventSystem>(Make("events"));
    PointerEventInfo* pointer = PointerEventInfo::New(events);
    pointer->set_pointerCurrentRaycast(hit);
    EXPECT_EQ(raycaster->m_Camera, pointer->get_enterCamera());
    // Only the current hit was stored; the press hit still has no raycaster, so there is no camera
    // to return.
    EXPECT_EQ(nullptr, pointer->get_pressCamera());

    // The hit keeps its raw pointers after this. Validity is worked out on each call, so the same
    // hit turns invalid, and the pointer's copy loses its enter camera although the camera's own
    // object was not destroyed.
    OrvexEngine::Object::DestroyImmediate(raycaster->get_gameObject());
    EXPECT_FALSE(hit.IsValid());
    EXPECT_EQ("", hit.ToString()->ToUTF8());
    EXPECT_EQ(nullptr, pointer->get_enterCamera());
}
} // namespace EventInfosTests
