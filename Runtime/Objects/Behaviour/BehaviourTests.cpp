#include "Runtime/Objects/Behaviour/Behaviour.h"

#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace BehaviourTests
{
std::vector<std::string> s_Calls;

// A behaviour that joins one list at its execution order, and records its calls ("name"), its
// joins ("+name") and its leaves ("-name"). Its update runs the action it was given, once.
class ListedBehaviour : public Behaviour
{
public:
    explicit ListedBehaviour(MemoryLabel label) : Behaviour(label), m_Node(this) {}

    static ListedBehaviour* Create(const char* name, BaseBehaviourManager& list, int order)
    {
        ListedBehaviour* behaviour = ORVEX_NEW(ListedBehaviour, kMemBaseObject)(kMemBaseObject);
        behaviour->m_Name = name;
        behaviour->m_List = &list;
        behaviour->m_Order = order;
        Object::AllocateInstanceID(behaviour);
        return behaviour;
    }

    int QueryClassID() const override { return ClassID(Behaviour); }
    void Update() override { Called("Update"); }
    void FixedUpdate() override { Called("FixedUpdate"); }
    void LateUpdate() override { Called("LateUpdate"); }

    std::function<void()> action;

protected:
    void AddToManager() override
    {
        s_Calls.push_back("+" + m_Name);
        m_List->AddBehaviour(m_Node, m_Order);
    }
    void RemoveFromManager() override
    {
        s_Calls.push_back("-" + m_Name);
        m_Node.RemoveFromList();
    }

private:
    void Called(const char* operation)
    {
        s_Calls.push_back(m_Name + (std::string(operation) == "Update" ? "" : std::string(".") + operation));
        if (action)
        {
            std::function<void()> run = std::move(action);
            action = nullptr;
            run();
        }
    }

    BehaviourListNode m_Node;
    BaseBehaviourManager* m_List = nullptr;
    int m_Order = 0;
    std::string m_Name;
};

typedef std::vector<std::string> Calls;

class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Calls.clear(); }
    void TearDown() override
    {
        for (auto& [name, behaviour] : m_Behaviours)
        {
            if (behaviour->GetGameObjectPtr() == nullptr)
                DestroySingleObject(behaviour);
        }
        for (Orvex::GameObject* gameObject : m_GameObjects)
            DestroyTestHierarchy(gameObject);
    }

    // A behaviour on a game object of its own, added the way a component is added.
    ListedBehaviour& Add(const char* name, int order, BaseBehaviourManager& list, bool active = true,
                         bool enabled = true)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name, false, active);
        m_GameObjects.push_back(gameObject);
        ListedBehaviour* behaviour = ListedBehaviour::Create(name, list, order);
        behaviour->SetEnabled(enabled);
        gameObject->AddComponentInternal(*behaviour);
        m_Behaviours[name] = behaviour;
        return *behaviour;
    }
    ListedBehaviour& Add(const char* name, int order) { return Add(name, order, m_List); }

    Calls Run()
    {
        s_Calls.clear();
        m_List.Update();
        Calls calls;
        calls.swap(s_Calls);
        return calls;
    }

    BehaviourManager m_List;
    std::map<std::string, ListedBehaviour*> m_Behaviours;
    std::vector<Orvex::GameObject*> m_GameObjects;
};

TEST_F(BehaviourTest, ListsCallByExecutionOrderThenArrival)
{
    struct Case
    {
        BaseBehaviourManager* list;
        const char* operation;
    };
    FixedBehaviourManager fixed;
    LateBehaviourManager late;
    UpdateManager update;
    const Case kCases[] = {{&m_List, ""}, {&fixed, ".FixedUpdate"}, {&late, ".LateUpdate"}, {&update, ""}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.operation);
        for (const char* name : {"five", "minus ten", "five again", "zero"})
            m_Behaviours.erase(name);
        Add("five", 5, *c.list);
        Add("minus ten", -10, *c.list);
        Add("five again", 5, *c.list);
        Add("zero", 0, *c.list);
        EXPECT_EQ(4u, c.list->CountBehavioursSlow());
        s_Calls.clear();
        c.list->Update();
        const std::string op = c.operation;
        EXPECT_EQ((Calls{"minus ten" + op, "zero" + op, "five" + op, "five again" + op}), s_Calls);
        for (Orvex::GameObject* gameObject : m_GameObjects)
            gameObject->Deactivate(kDeactivateNormal);
        EXPECT_EQ(0u, c.list->CountBehavioursSlow());
    }
}

TEST_F(BehaviourTest, ChangesDuringARunTakeEffectAsTheirKindRequires)
{
    ListedBehaviour& first = Add("first", 0);
    ListedBehaviour& second = Add("second", 0);
    ListedBehaviour& third = Add("third", 0);
    ListedBehaviour& late = Add("late", 10, m_List, true, false);
    Run();

    // Enabled during the run: first called in the next run, although its bucket is still to come.
    // Disabled by an earlier behaviour of the same bucket: not called.
    first.action = [&] {
        late.SetEnabled(true);
        second.SetEnabled(false);
    };
    EXPECT_EQ((Calls{"first", "+late", "-second", "third"}), Run());
    EXPECT_EQ((Calls{"first", "third", "late"}), Run());

    // Disabling itself; re-enabled during the run it waits for the next run.
    third.action = [&] {
        third.SetEnabled(false);
        third.SetEnabled(true);
        first.SetEnabled(false);
        first.SetEnabled(true);
    };
    EXPECT_EQ((Calls{"first", "third", "-third", "+third", "-first", "+first", "late"}), Run());
    EXPECT_EQ((Calls{"third", "first", "late"}), Run());
}

TEST_F(BehaviourTest, ABehaviourJoinsItsListsExactlyWhenEnabledAndActive)
{
    ListedBehaviour& behaviour = Add("b", 0, m_List, false);
    // An inactive game object: only the switch changes.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ(Calls{}, s_Calls);

    Orvex::GameObject& gameObject = behaviour.GetGameObject();
    gameObject.Activate();
    behaviour.SetEnabled(true);
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    gameObject.Deactivate(kDeactivateNormal);
    gameObject.Deactivate(kDeactivateNormal);
    behaviour.SetEnabled(false);
    gameObject.Activate();
    EXPECT_EQ((Calls{"+b", "-b", "+b", "-b"}), s_Calls);
    EXPECT_EQ(Calls{}, Run());

    // Without a game object a behaviour is never in its lists.
    ListedBehaviour* loose = ListedBehaviour::Create("loose", m_List, 0);
    m_Behaviours["loose"] = loose;
    loose->PostLoad(kPostLoadFromFile);
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    EXPECT_FALSE(loose->IsAddedToManager());
}

TEST_F(BehaviourTest, LoadingJoinsTheListsOnlyForAnEnabledBehaviourOfAnActiveObject)
{
    struct Case
    {
        bool enabled;
        bool active;
        bool added;
    };
    const Case kCases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    int index = 0;
    for (const Case& c : kCases)
    {
        const std::string name = "loaded" + std::to_string(index++);
        Orvex::GameObject* gameObject = NewTestGameObject(name.c_str(), false, c.active);
        m_GameObjects.push_back(gameObject);
        ListedBehaviour* behaviour = ListedBehaviour::Create(name.c_str(), m_List, 0);
        m_Behaviours[name] = behaviour;
        // What a read brings: the switch, and the game object linked before PostLoad.
        ReadObjectBytes(*behaviour, StoredBytes().Reference(0).Value(UInt8(c.enabled)).Align().Bytes());
        gameObject->AddComponentEntry(*behaviour);
        behaviour->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(c.added, behaviour->IsAddedToManager()) << c.enabled << c.active;
        EXPECT_EQ(c.enabled, behaviour->GetEnabled());
    }
}

TEST_F(BehaviourTest, SerializesTheSwitchAfterTheComponentFields)
{
    ListedBehaviour& behaviour = Add("serialized", 0);
    behaviour.SetEnabled(false);
    TypeTree tree;
    BuildObjectTypeTree(behaviour, tree);
    const std::string description = DescribeTypeTree(tree);
    EXPECT_NE(std::string::npos, description.find("\n m_Enabled UInt8 0x4101\n")) << description;
    EXPECT_EQ(" m_Enabled UInt8 0x4101\n", description.substr(description.rfind(" m_Enabled")));

    const std::vector<UInt8> written = WriteObjectBytes(behaviour, kIgnoreObjectLinks);
    EXPECT_EQ(StoredBytes().Value(UInt8(0)).Align().Bytes(), written);
    ReadObjectBytes(behaviour, StoredBytes(true).Value(UInt8(1)).Align().Bytes(), kIgnoreObjectLinks | kSwapEndianess,
                    true);
    EXPECT_TRUE(behaviour.GetEnabled());
}
} // namespace BehaviourTests
