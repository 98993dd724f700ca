#include "Scripts/UI/EventSystems/EventDispatch.h"
#include "Scripts/UI/EventSystems/EventTrigger.h"

#include "Platform/Kestro/Testing/KeptObject.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EventDispatchTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::EventSystems::EventDispatch;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::IClickReceiver;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::SystemEventInfo;
using OrvexEngine::EventSystems::UIEventKind;
using Strings = std::vector<std::string>;

class Dispatch : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        m_Events = Add<EventSystem>(Make("events"));
        m_Pointer = PointerEventInfo::New(m_Events);
    }
    EventSystem* m_Events = nullptr;
    // A script object the fixture keeps (the events system is an engine object's wrapper, kept by
    // its object).
    KestroTest::Kept<PointerEventInfo> m_Pointer;
};

TEST_F(Dispatch, OnlyActiveObjectsAndEnabledBehavioursReceive)
{
    GameObject* target = Make("target");
    auto* first = Add<UITestScripts::ClickRecorder>(target);
    Add<UITestScripts::Recorder>(target);
    EXPECT_TRUE(EventDispatch::Execute(target, m_Pointer, UIEventKind::Click));
    EXPECT_EQ((Strings{"target:Click", "target:Click"}), TakeLog());

    first->set_enabled(false);
    EXPECT_TRUE(EventDispatch::Execute(target, m_Pointer, UIEventKind::Click));
    EXPECT_EQ((Strings{"target:Click"}), TakeLog());
    // Kinds nobody on the object receives, none, and an inactive object: nothing.
    EXPECT_FALSE(EventDispatch::Execute(Make("plain"), m_Pointer, UIEventKind::Click));
    EXPECT_FALSE(EventDispatch::Execute(nullptr, m_Pointer, UIEventKind::Click));
    target->SetActive(false);
    EXPECT_FALSE(EventDispatch::Execute(target, m_Pointer, UIEventKind::Click));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(Dispatch, AReceiverThatRaisesIsLoggedAndTheNextStillReceives)
{
    GameObject* target = Make("target");
    Add<UITestScripts::ClickRecorder>(target)->m_Raise = true;
    Add<UITestScripts::ClickRecorder>(target);
    {
        LogCapture log;
        log.AllowAnyErrors();
        EXPECT_TRUE(EventDispatch::Execute(target, m_Pointer, UIEventKind::Click));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("The test receiver raises."));
    }
    EXPECT_EQ((Strings{"target:Click", "target:Click"}), TakeLog());

    // A payload of the wrong class reaches no receiver; the refusal is logged.
    {
        LogCapture log;
        log.AllowAnyErrors();
        EXPECT_TRUE(EventDispatch::Execute(target, SystemEventInfo::New(m_Events), UIEventKind::Click));
        ASSERT_EQ(2u, log.Entries().size());
        EXPECT_NE(std::string::npos, log.Entries()[0].message.find("PointerEventInfo"));
    }
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(Dispatch, SearchesUpTheParentChainStopAtTheFirstReceiver)
{
    GameObject* top = Make("top");
    GameObject* middle = Make("middle", top);
    GameObject* leaf = Make("leaf", middle);
    Add<UITestScripts::ClickRecorder>(top);
    Add<UITestScripts::ClickRecorder>(middle);

    EXPECT_EQ(middle, EventDispatch::ExecuteUpHierarchy(leaf, m_Pointer, UIEventKind::Click));
    EXPECT_EQ((Strings{"middle:Click"}), TakeLog());
    EXPECT_EQ(middle, EventDispatch::GetReceiverInParents<IClickReceiver>(leaf));
    EXPECT_EQ(middle, EventDispatch::GetReceiverInParents<IClickReceiver>(middle));
    EXPECT_EQ(nullptr, EventDispatch::GetReceiverInParents<IClickReceiver>(nullptr));
    EXPECT_EQ(nullptr, EventDispatch::ExecuteUpHierarchy(leaf, m_Pointer, UIEventKind::Drop));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(Dispatch, TriggerEntriesOfTheKindRunInListOrder)
{
    GameObject* target = Make("target");
    auto* trigger = Add<OrvexEngine::EventSystems::EventTrigger>(target);
    Kestro::ListRef<OrvexEngine::EventSystems::TriggerEntry*> entries = trigger->get_triggers();
    EXPECT_EQ(entries, trigger->get_triggers());
    EXPECT_EQ(0, entries.Count());

    const char* names[] = {"first", "other kind", "second"};
    for (const char* name : names)
    {
        auto* entry = OrvexEngine::EventSystems::TriggerEntry::New();
        EXPECT_EQ(UIEventKind::Click, entry->m_Kind);
        if (std::string(name) == "other kind")
            entry->m_Kind = UIEventKind::PointerEnter;
        entry->m_Callback->AddListener(OrvexEngine::EventSystems::TriggerCallback::Listener::New(
            [name](SystemEventInfo*) { UITestSupport::s_Log.push_back(name); }));
        entries.Add(entry);
    }
    EXPECT_TRUE(EventDispatch::Execute(target, m_Pointer, UIEventKind::Click));
    EXPECT_EQ((Strings{"first", "second"}), TakeLog());
    EXPECT_TRUE(EventDispatch::Execute(target, m_Pointer, UIEventKind::PointerEnter));
    EXPECT_EQ((Strings{"other kind"}), TakeLog());
}
} // namespace EventDispatchTests
