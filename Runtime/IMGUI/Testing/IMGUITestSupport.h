#pragma once
// Test support of the immediate-mode GUI: a fixture that runs the GUI module (states, manager and
// the two player-loop stages) around each test, and behaviours whose OnGUI is a C++ function, so
// that dispatch, control IDs and windows are exercised without scripts.
//
//   struct MyTest : IMGUITest {};
//   TEST_F(MyTest, Something)
//   {
//       FakeGUIBehaviour& a = AddBehaviour("a", [](GUIState& state) { ... });
//       QueueEvent(InputEvent::kMouseDown, Vector2f(10, 10));
//       GUIManager::ProcessQueuedEvents();
//       EXPECT_EQ(expected, a.calls);
//   }

#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A behaviour whose OnGUI runs the body inside a full pass (clip stack, control list, state).
// `calls` records "<layout flag>:<event type>" per call, the type as the body first saw it.
class FakeGUIBehaviour final : public IMGUIBehaviour
{
public:
    typedef std::function<void(GUIState&)> Body;

    FakeGUIBehaviour(std::string name, Body body, bool usesLayout)
        : name(std::move(name)), body(std::move(body)), usesLayout(usesLayout), node(this)
    {
    }

    bool CallGUI(int layoutFlag, int mode, int displayIndex) override
    {
        struct PassBody : GUIPassBody
        {
            FakeGUIBehaviour& owner;
            int layoutFlag;
            int displayIndex;
            PassBody(FakeGUIBehaviour& o, int l, int d) : owner(o), layoutFlag(l), displayIndex(d) {}
            bool Run(ScriptingExceptionPtr*) override
            {
                GUIState& state = GetGUIState(displayIndex);
                owner.calls.push_back(std::to_string(layoutFlag) + ":" + std::to_string(state.event->type));
                owner.log->push_back(owner.name + " " + owner.calls.back());
                if (owner.body)
                    owner.body(state);
                return true;
            }
        } pass(*this, layoutFlag, displayIndex);
        return RunOnGUIPass(displayIndex, controlList, layoutFlag, mode, 0, pass);
    }
    bool UsesGUILayout() const override { return usesLayout; }
    UInt32 GetGUIDisplayMask() const override { return mask; }
    ControlIDList& GetGUIControlList() override { return controlList; }

    std::string name;
    Body body;
    bool usesLayout;
    UInt32 mask = 1;
    ControlIDList controlList;
    IMGUIObjectNode node;
    std::vector<std::string> calls;
    std::vector<std::string>* log = nullptr;
};

class IMGUITest : public ::testing::Test
{
protected:
    IMGUITest()
    {
        IMGUIModuleStart();
        GetGUIEventManager().Clear();
    }
    ~IMGUITest() override
    {
        m_Behaviours.clear();
        GetGUIEventManager().Clear();
        IMGUIModuleShutdown();
    }

    FakeGUIBehaviour& AddBehaviour(const char* name, FakeGUIBehaviour::Body body = nullptr, bool usesLayout = true)
    {
        m_Behaviours.push_back(std::make_unique<FakeGUIBehaviour>(name, std::move(body), usesLayout));
        FakeGUIBehaviour& behaviour = *m_Behaviours.back();
        behaviour.log = &callLog;
        GetGUIManager().AddGUIObject(behaviour.node);
        return behaviour;
    }

    static void QueueEvent(int type, Vector2f position, int display = 0, UInt16 character = 0, int modifiers = 0)
    {
        InputEvent event(display);
        event.type = type;
        event.mousePosition = position;
        event.character = character;
        event.modifiers = modifiers;
        GetGUIEventManager().QueueEvent(event);
    }

    // Delivers one event straight to the manager; returns the type the GUI left.
    static int Deliver(int type, Vector2f position, bool frontToBack = true, int display = 0)
    {
        InputEvent event(display);
        event.type = type;
        event.mousePosition = position;
        GetGUIManager().DeliverEvent(event, frontToBack);
        return event.type;
    }

    std::vector<std::string> callLog;

private:
    std::vector<std::unique_ptr<FakeGUIBehaviour>> m_Behaviours;
};
