/*
 * Drives a clip stack with hand-made events and checks the pointer, the delta and the clip records
 * along the way. The cases cover nested groups, a group cut by its parent, the GUI matrix, misuse
 * and unbalanced passes that are logged, and the clip texture matrix on its own. Where an error is
 * due, the LogCapture is told its text before the call that raises it.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include "Runtime/Objects/Managers/InputEvent.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace GUIClipStackTestsDetail
{
// Position and delta are absolute, as Begin expects. Begin derives the previous pointer from them,
// so a delta of 0 puts it on the current one.
InputEvent MakeEvent(int type, Vector2f position, Vector2f delta = Vector2f(0, 0))
{
    InputEvent event;
    event.type = type;
    event.mousePosition = position;
    event.delta = delta;
    return event;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}
} // namespace GUIClipStackTestsDetail

TEST(GUIClipStack, GroupsMoveThePointerIntoTheirCoordinatesAndBackAtTheEnd)
{
    using namespace GUIClipStackTestsDetail;
    GUIClipStack stack;
    InputEvent event = MakeEvent(InputEvent::kMouseDown, Vector2f(30, 40), Vector2f(2, 3));
    stack.Begin(event);
    EXPECT_EQ(Vector2f(30, 40), event.mousePosition);
    stack.Push(event, Rectf(10, 20, 100, 100), Vector2f(), Vector2f(), false);
    EXPECT_EQ(Vector2f(20, 20), event.mousePosition);
    EXPECT_EQ(Vector2f(2, 3), event.delta);
    EXPECT_TRUE(stack.IsPointerInside());
    stack.Push(event, Rectf(5, 5, 10, 10), Vector2f(), Vector2f(), false);
    // The inner group runs from (15, 25) to (25, 35) in absolute coordinates, so the pointer at
    // (30, 40) is outside it but still gets a local position.
    EXPECT_EQ(Vector2f(15, 15), event.mousePosition);
    EXPECT_FALSE(stack.IsPointerInside());
    stack.Pop(event);
    stack.Pop(event);
    stack.End(event);
    EXPECT_EQ(Vector2f(30, 40), event.mousePosition);
    EXPECT_EQ(Vector2f(2, 3), event.delta);
}

TEST(GUIClipStack, AGroupCutAtItsParentsLeftShrinksItsScrollSoItsContentsStayPut)
{
    using namespace GUIClipStackTestsDetail;
    GUIClipStack stack;
    InputEvent event = MakeEvent(InputEvent::kLayout, Vector2f(50, 50));
    stack.Begin(event);
    stack.Push(event, Rectf(100, 100, 200, 100), Vector2f(), Vector2f(), false);
    stack.Push(event, Rectf(-20, 0, 50, 50), Vector2f(), Vector2f(), false);
    const GUIClipRecord& top = stack.GetTop();
    // The left edge would be 100 - 20 = 80 and is cut to 100; the right edge stays at 130, which
    // leaves a width of 30.
    EXPECT_EQ(Rectf(100, 100, 30, 50), top.physicalRect);
    EXPECT_EQ(Vector2f(-20, 0), top.scrollOffset);
    // Local (0, 0) is still 20 points left of the parent's edge.
    EXPECT_EQ(Vector2f(30, 50), stack.ToLocal(Vector2f(110, 150)));

    // Entirely outside its parent: no size, the pointer never inside.
    stack.Push(event, Rectf(500, 0, 10, 10), Vector2f(), Vector2f(), false);
    // The parent here is the cut group, whose area ends at x 130. The new left edge is 100 - 20 +
    // 500 = 580, so the width becomes 0.
    EXPECT_EQ(0.0F, stack.GetTop().physicalRect.width);
    EXPECT_FALSE(stack.IsPointerInside());
}

TEST(GUIClipStack, ScrollEventsKeepTheirDeltaOthersGetItInLocalCoordinates)
{
    using namespace GUIClipStackTestsDetail;
    GUIClipStack stack;
    InputEvent scroll = MakeEvent(6, Vector2f(50, 50), Vector2f(0, 3));
    stack.Begin(scroll);
    stack.SetMatrix(scroll, Scale(2, 2, 1));
    stack.Push(scroll, Rectf(10, 10, 100, 100), Vector2f(), Vector2f(), false);
    EXPECT_EQ(Vector2f(0, 3), scroll.delta);

    InputEvent drag = MakeEvent(InputEvent::kMouseDrag, Vector2f(50, 50), Vector2f(4, 6));
    // Begin drops the records and the matrix of the scroll event's pass, so no End is needed in
    // between.
    stack.Begin(drag);
    stack.SetMatrix(drag, Scale(2, 2, 1));
    EXPECT_EQ(Vector2f(25, 25), drag.mousePosition);
    // The previous pointer was (46, 44); halved it is (23, 22), and (25, 25) less that is (2, 3).
    EXPECT_EQ(Vector2f(2, 3), drag.delta);
}

TEST(GUIClipStack, MisuseIsLoggedAndSurvived)
{
    using namespace GUIClipStackTestsDetail;
    GUIClipStack stack;
    {
        LogCapture log;
        log.ExpectError("GUIClip pushing empty stack not allowed.");
        InputEvent event = MakeEvent(InputEvent::kRepaint, Vector2f());
        stack.Push(event, Rectf(0, 0, 1, 1), Vector2f(), Vector2f(), false);
        EXPECT_EQ(0, stack.GetRecordCount());
    }
    {
        LogCapture log;
        log.ExpectError("Invalid GUIClip stack popping");
        InputEvent event = MakeEvent(InputEvent::kRepaint, Vector2f());
        stack.Begin(event);
        stack.Pop(event);
        EXPECT_EQ(1, stack.GetRecordCount());
    }
    {
        LogCapture log;
        log.ExpectError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                        "scale by 0 on Z-axis?");
        InputEvent event = MakeEvent(InputEvent::kMouseDown, Vector2f(40, 40));
        stack.Begin(event);
        stack.SetMatrix(event, Scale(2, 2, 1));
        // A z scale of 0 leaves no inverse, so the scale of 2 stays in force and the pointer
        // remains at 40 / 2 = 20.
        stack.SetMatrix(event, Scale(1, 1, 0));
        EXPECT_EQ(2.0F, stack.GetMatrix().Get(0, 0));
        EXPECT_EQ(Vector2f(20, 20), event.mousePosition);
    }
}

TEST(GUIClipStack, AnUnbalancedPassIsReportedUnlessItsEventWasUsedOrIgnored)
{
    using namespace GUIClipStackTestsDetail;
    GUIClipStack stack;
    for (const int type : {int(InputEvent::kRepaint), int(InputEvent::kUsed), int(InputEvent::kIgnore)})
    {
        LogCapture log;
        if (type == InputEvent::kRepaint)
            log.ExpectError(
                "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        InputEvent event = MakeEvent(type, Vector2f());
        stack.Begin(event);
        // Two pushes and one pop leave the root and one more record, so End finds two where a
        // balanced pass has one.
        stack.Push(event, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
        stack.Push(event, Rectf(0, 0, 5, 5), Vector2f(), Vector2f(), false);
        stack.Pop(event);
        stack.End(event);
    }
    LogCapture log;
    log.ExpectError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
    InputEvent event = MakeEvent(InputEvent::kRepaint, Vector2f());
    stack.Begin(event);
    // Clear takes the root record as well. Pop cannot bring the stack to this state, since it
    // refuses to remove the last record.
    stack.Clear();
    stack.End(event);
}

TEST(GUIClipStack, TheClipTextureMatrixMapsTheRectOntoTheTexturesOpaqueInterior)
{
    const Matrix4x4f m = GUIClipTextureMatrixForRect(Rectf(10, 20, 100, 50));
    // For y the scale is 0.875 / 50 = 0.0175 and the shift 0.0625 - 0.35 = -0.2875, so 20 gives
    // 0.0625 and 70 gives 0.9375.
    const Vector3f topLeft = m.MultiplyPoint3(Vector3f(10, 20, 0));
    const Vector3f bottomRight = m.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_FLOAT_EQ(0.0625F, topLeft.x);
    EXPECT_FLOAT_EQ(0.0625F, topLeft.y);
    EXPECT_FLOAT_EQ(0.9375F, bottomRight.x);
    EXPECT_FLOAT_EQ(0.9375F, bottomRight.y);
    EXPECT_TRUE(std::isinf(GUIClipTextureMatrixForRect(Rectf(0, 0, 0, 10)).Get(0, 0)));
}
