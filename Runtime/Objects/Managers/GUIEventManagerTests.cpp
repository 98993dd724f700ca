#include "Runtime/Objects/Managers/GUIEventManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace GUIEventManagerTests
{
InputEvent MakeEvent(int type, int display = 0, const char* command = nullptr)
{
    InputEvent event(display);
    event.type = type;
    event.SetCommandName(command);
    return event;
}

// "type/button" per queued event, with the position when it is far away.
std::vector<std::string> Describe(GUIEventManager& queue)
{
    std::vector<std::string> text;
    for (int i = 0; i < queue.GetCount(); ++i)
    {
        const InputEvent& event = queue.GetEventAt(i);
        std::string line = std::to_string(event.type) + "/" + std::to_string(event.button);
        if (event.mousePosition.x == std::numeric_limits<float>::max())
            line += " far";
        text.push_back(line);
    }
    return text;
}

class GUIEventManagerTest : public ::testing::Test
{
protected:
    GUIEventManager m_Queue;
};

TEST_F(GUIEventManagerTest, TheQueueRefusesOnlyIgnoredAndFilteredTypes)
{
    for (int type : {0, 1, 2, 3, 4, 7, 8, 11, 12, 16, 5})
        m_Queue.QueueEvent(MakeEvent(type));
    EXPECT_EQ((std::vector<std::string>{"0/0", "1/0", "2/0", "3/0", "4/0", "7/0", "8/0", "12/0", "5/0"}),
              Describe(m_Queue));
    // A fresh event is of the ignored type.
    EXPECT_EQ(InputEvent::kIgnore, InputEvent(3).type);
    EXPECT_EQ(3, InputEvent(3).displayIndex);
}

TEST_F(GUIEventManagerTest, EventsAreValuesThatOwnTheirCommandNames)
{
    InputEvent target = MakeEvent(InputEvent::kKeyDown, 0, "Copy");
    EXPECT_FALSE(m_Queue.PopEvent(target));
    EXPECT_EQ(InputEvent::kKeyDown, target.type);
    EXPECT_STREQ("Copy", target.GetCommandName());

    {
        InputEvent queued = MakeEvent(InputEvent::kUsed, 2, "Paste");
        m_Queue.QueueEvent(queued);
        queued.SetCommandName("Changed");
    }
    InputEvent copy(m_Queue.GetEventAt(0));
    EXPECT_TRUE(m_Queue.PopEvent(target));
    m_Queue.Clear();
    EXPECT_STREQ("Paste", target.GetCommandName());
    EXPECT_STREQ("Paste", copy.GetCommandName());
    EXPECT_EQ(2, target.displayIndex);
    EXPECT_EQ(0, m_Queue.GetCount());

    // Assignment replaces the text, also from itself and from an event without one.
    const InputEvent& self = target;
    target = self;
    EXPECT_STREQ("Paste", target.GetCommandName());
    copy = InputEvent(1);
    EXPECT_EQ(nullptr, copy.GetCommandName());
    EXPECT_EQ(1, copy.displayIndex);
}

TEST_F(GUIEventManagerTest, FindsTheLastEventOfADisplayAndRemovesUsedEventsInPlace)
{
    m_Queue.QueueEvent(MakeEvent(0, 0, "first"));
    m_Queue.QueueEvent(MakeEvent(1, 1));
    m_Queue.QueueEvent(MakeEvent(2, 0, "second"));
    m_Queue.QueueEvent(MakeEvent(3, 1));
    m_Queue.QueueEvent(MakeEvent(4, 0));
    ASSERT_NE(nullptr, m_Queue.FindLastEventForDisplay(1));
    EXPECT_EQ(3, m_Queue.FindLastEventForDisplay(1)->type);
    EXPECT_EQ(nullptr, m_Queue.FindLastEventForDisplay(5));

    // The GUI used the second and the fourth: removed highest first, the others keep their order.
    for (int index : {3, 1})
        m_Queue.RemoveEventAt(index);
    m_Queue.RemoveEventAt(7);
    m_Queue.RemoveEventAt(-1);
    EXPECT_EQ((std::vector<std::string>{"0/0", "2/0", "4/0"}), Describe(m_Queue));
    EXPECT_STREQ("second", m_Queue.GetEventAt(1).GetCommandName());
    EXPECT_EQ(4, m_Queue.FindLastEventForDisplay(0)->type);
}

TEST_F(GUIEventManagerTest, TouchesQueuePointerEventsInTheirOrder)
{
    struct Case
    {
        const char* name;
        bool was0, is0, was1, is1;
        bool moved;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {"hover", false, false, false, false, true, {"2/0"}},
        {"still", false, false, false, false, false, {}},
        {"drag one", true, true, false, false, true, {"3/0"}},
        {"drag two", true, true, true, true, true, {"3/1"}},
        {"second finger lands", true, true, false, true, true, {"3/0", "0/1"}},
        {"press", false, true, false, false, false, {"0/0"}},
        {"release", true, false, false, false, true, {"2/0", "1/0", "1/0 far"}},
        {"both lift", true, false, true, false, false, {"1/0", "1/0 far", "1/1", "1/0 far"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        PointerEmulationFrame frame;
        frame.pointerPosition = Vector2f(30.0F, 100.0F);
        frame.screenHeight = 480.0F;
        frame.pointerDelta = c.moved ? Vector2f(0.0F, 2.0F) : Vector2f();
        frame.wasHeld[0] = c.was0;
        frame.isHeld[0] = c.is0;
        frame.wasHeld[1] = c.was1;
        frame.isHeld[1] = c.is1;
        m_Queue.Clear();
        QueueEmulatedPointerEvents(m_Queue, frame);
        EXPECT_EQ(c.expected, Describe(m_Queue));
        for (int i = 0; i < m_Queue.GetCount(); ++i)
        {
            const InputEvent& event = m_Queue.GetEventAt(i);
            if (event.mousePosition.x == std::numeric_limits<float>::max())
                continue;
            EXPECT_EQ(Vector2f(30.0F, 380.0F), event.mousePosition);
            EXPECT_EQ(frame.pointerDelta, event.delta);
            EXPECT_EQ(1.0F, event.pressure);
            EXPECT_EQ(1, event.clickCount);
            EXPECT_EQ(0, event.displayIndex);
        }
    }

    // Scrolling alone is movement too; the tap count carries through.
    PointerEmulationFrame scroll;
    scroll.scrollDelta = Vector2f(0.0F, 0.01F);
    scroll.tapCount = 2;
    m_Queue.Clear();
    QueueEmulatedPointerEvents(m_Queue, scroll);
    ASSERT_EQ(1, m_Queue.GetCount());
    EXPECT_EQ(2, m_Queue.GetEventAt(0).clickCount);
}
} // namespace GUIEventManagerTests
