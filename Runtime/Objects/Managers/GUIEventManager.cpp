#include "Runtime/Objects/Managers/GUIEventManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

#include <algorithm>
#include <limits>

namespace GUIEventManagerDetail
{
RuntimeStatic<GUIEventManager> s_GUIEventManager("GUIEventManager", "Input", kMemInput,
                                                 kRuntimeStaticCreateOnRuntimeInitialize, 0);

void QueueButtonChange(GUIEventManager& queue, const InputEvent& base, int button, bool wasHeld, bool isHeld)
{
    if (wasHeld == isHeld)
        return;
    InputEvent event = base;
    event.type = isHeld ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    event.button = button;
    queue.QueueEvent(event);
    if (!isHeld)
    {
        InputEvent farAway(0);
        farAway.type = InputEvent::kMouseUp;
        farAway.mousePosition = Vector2f(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        farAway.button = 0;
        queue.QueueEvent(farAway);
    }
}
} // namespace GUIEventManagerDetail

GUIEventManager& GetGUIEventManager()
{
    return GUIEventManagerDetail::s_GUIEventManager.Get();
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (event.type == InputEvent::kIgnore || event.type == InputEvent::kPointerButtonFiltered)
        return;
    m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

InputEvent& GUIEventManager::GetEventAt(int index)
{
    Assert(index >= 0 && index < GetCount());
    return m_Events[size_t(index)];
}

void GUIEventManager::RemoveEventAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

InputEvent* GUIEventManager::FindLastEventForDisplay(int displayIndex)
{
    auto found = std::find_if(m_Events.rbegin(), m_Events.rend(),
                              [displayIndex](const InputEvent& event) { return event.displayIndex == displayIndex; });
    return found == m_Events.rend() ? nullptr : &*found;
}

void QueueEmulatedPointerEvents(GUIEventManager& queue, const PointerEmulationFrame& frame)
{
    InputEvent base(0);
    base.mousePosition = Vector2f(frame.pointerPosition.x, frame.screenHeight - frame.pointerPosition.y);
    base.delta = frame.pointerDelta;
    base.pressure = 1.0F;
    base.clickCount = std::max(frame.tapCount, 1);

    const float movement = SqrMagnitude(frame.pointerDelta) + SqrMagnitude(frame.scrollDelta);
    if (movement > 0.000001F)
    {
        InputEvent move = base;
        move.type = InputEvent::kMouseMove;
        move.button = 0;
        if (frame.wasHeld[0] && frame.isHeld[0])
            move.type = InputEvent::kMouseDrag;
        if (frame.wasHeld[1] && frame.isHeld[1])
        {
            move.type = InputEvent::kMouseDrag;
            move.button = 1;
        }
        queue.QueueEvent(move);
    }
    for (int button = 0; button < 2; ++button)
        GUIEventManagerDetail::QueueButtonChange(queue, base, button, frame.wasHeld[button], frame.isHeld[button]);
}
