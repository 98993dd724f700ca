/*
 * Checks how messages get their IDs, how handlers are resolved per class and how a sent message
 * reaches components. The numbering test reads the process registry, the three after it fill
 * registries of their own, and the MessageDispatch tests run with a temporary process registry. In
 * those, the recording handlers append a line to s_Deliveries, which the tests compare in order.
 * The recorders look names up through GetMessageRegistry(), so the IDs they receive must belong to
 * the registry in place at that moment.
 */
#include "Runtime/Objects/Messages/MessageRegistry.h"

#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Handlers are plain function pointers without state of their own, so what they record goes into
// this shared list. The fixture's SetUp empties it before each dispatch test.
std::vector<std::string> s_Deliveries;

// An entry looks like "native Camera OnTransformChanged 33". The integer is read whatever the
// message is, and a message sent without data shows up as 0.
void RecordNativeHandler(Object* receiver, int messageID, MessageData& data)
{
    s_Deliveries.push_back(std::string("native ") + receiver->GetClassName() + " " +
                           GetMessageRegistry()->GetMessageName(messageID) + " " + std::to_string(data.GetInt()));
}

void RecordFallback(Object* receiver, int messageID, MessageData&)
{
    s_Deliveries.push_back(std::string("fallback ") + receiver->GetClassName() + " " +
                           GetMessageRegistry()->GetMessageName(messageID));
}

// Agrees to every message, so when WillHandleMessage still answers false for a script, the reason
// is the registry and not the script.
bool ScriptHasEveryMethod(Object*, int, MessageData&)
{
    return true;
}

// Records nothing. Its address differs from the recorders', which lets a test tell by pointer
// which handler a class ended up with.
void IgnoreMessage(Object*, int, MessageData&) {}

// Reads the class name through the pointer in the data, so the removed component must still be
// alive when this message is sent.
void RecordRemovedComponent(Object* receiver, int, MessageData& data)
{
    s_Deliveries.push_back(std::string(receiver->GetClassName()) + " heard " +
                           data.GetPointer<Orvex::Component>()->GetClassName() + " removed");
}
} // namespace

TEST(MessageRegistry, EngineMessagesAreNumberedByName)
{
    const MessageRegistry& registry = *GetMessageRegistry();
    // IDs are dense and start at 0, so 70 messages end at ID 69, the last case below.
    EXPECT_EQ(70, registry.GetMessageCount());
    struct Case
    {
        // Held by reference because the registry writes the ID into the descriptor itself.
        const MessageDescriptor& message;
        int id;
    };
    // The last case is a message without an ID: both its descriptor and the lookup by name must
    // give -1.
    const Case cases[] = {
        {kForceRecreateCollider, 0}, {kOnAnimatorIK, 1},        {kOnAnimatorMove, 2},      {kOnCollisionEnter, 17},
        {kOnCollisionEnter2D, 18},   {kOnTransformChanged, 59}, {kOnWillRenderObject, 69}, {kOnDestroyedComponent, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.id, c.message.messageID) << c.message.name;
        EXPECT_EQ(c.id, registry.GetMessageID(c.message.name)) << c.message.name;
        // GetMessageName and GetParameterType index the descriptors without a range check, so -1
        // must not reach them.
        if (c.id >= 0)
        {
            EXPECT_STREQ(c.message.name, registry.GetMessageName(c.id));
            EXPECT_EQ(c.message.parameterType, registry.GetParameterType(c.id));
        }
    }
    EXPECT_STREQ("NetworkPlayer", registry.GetDescriptor(kOnPlayerConnected.messageID).parameterClassName);
}

TEST(MessageRegistry, ConflictingDefinitionsAreReportedAndTheFirstIsKept)
{
    // The next three descriptors each differ from this one in a single field: parameter type,
    // parameter class name, then options.
    MessageDescriptor first("OnPing", nullptr, kIntMessageParameter, kMessageSendToScripts);
    MessageDescriptor otherType("OnPing", nullptr, kFloatMessageParameter, kMessageSendToScripts);
    MessageDescriptor otherClass("OnPing", "PingInfo", kIntMessageParameter, kMessageSendToScripts);
    MessageDescriptor otherOptions("OnPing", nullptr, kIntMessageParameter, kMessageEngineOnly);
    // Sorts before "OnPing", so if it were numbered after all, OnPing would get ID 1 instead of 0.
    MessageDescriptor unregistered("OnAardvark", nullptr, kNoMessageParameter, kMessageNotRegistered);
    // The position in the list decides which definition is kept, so `first` has to lead.
    MessageDescriptor* list[] = {&first, &otherType, &otherClass, &otherOptions, &unregistered};

    const std::string conflict = "There are conflicting definitions of the message: OnPing. The parameter of one "
                                 "message has to be the same across all definitions of that message.";
    LogCapture log;
    log.ExpectError(conflict);
    // Expected twice: otherType and otherClass each cause the same text. A difference in options
    // has its own message.
    log.ExpectError(conflict);
    log.ExpectError("There are conflicting options of the message: OnPing");
    MessageRegistry registry(list, 5);

    EXPECT_EQ(1, registry.GetMessageCount());
    EXPECT_EQ(kIntMessageParameter, registry.GetParameterType(0));
    EXPECT_EQ(kMessageSendToScripts, registry.GetDescriptor(0).options);
    // Definitions that lost the conflict still get the shared ID, so sending through any of them
    // means the same message.
    for (MessageDescriptor* message : {&first, &otherType, &otherClass, &otherOptions})
        EXPECT_EQ(0, message->messageID);
    EXPECT_EQ(-1, unregistered.messageID);
}

TEST(MessageRegistry, HandlersWithAnotherParameterTypeAreRejected)
{
    MessageRegistry registry(GetEngineMessageDescriptors(), GetEngineMessageDescriptorCount());
    // The message carries a Component, but this handler claims to expect a GameObject. The next
    // registration names the right type, and the one after it passes 0, which skips the check.
    registry.RegisterMessageHandler(ClassID(Camera), kOnDidAddComponent, &IgnoreMessage, ClassID(GameObject));
    registry.RegisterMessageHandler(ClassID(Camera), kOnDidRemoveComponent, &IgnoreMessage, ClassID(Component));
    registry.RegisterMessageHandler(ClassID(Camera), kOnLayersChanged, &IgnoreMessage, 0);
    {
        // The capture surrounds only BuildTables because the types are compared there, not when a
        // handler is registered.
        LogCapture log;
        log.ExpectError("The message: OnDidAddComponent in the class with classID: 20 uses a parameter type that is "
                        "different from the message's parameter type: 1 != 2.");
        registry.BuildTables();
    }
    // A rejected handler leaves the support bit clear, so the class counts as not handling the
    // message.
    EXPECT_FALSE(registry.HandlesMessage(ClassID(Camera), kOnDidAddComponent.messageID));
    EXPECT_TRUE(registry.HandlesMessage(ClassID(Camera), kOnDidRemoveComponent.messageID));
    EXPECT_TRUE(registry.HandlesMessage(ClassID(Camera), kOnLayersChanged.messageID));
}

TEST(MessageRegistry, HandlersAndFallbacksAreInheritedUnlessOverridden)
{
    MessageRegistry registry(GetEngineMessageDescriptors(), GetEngineMessageDescriptorCount());
    // Registered for the base class only: MeshRenderer must inherit it, while SpriteRenderer's own
    // handler below takes precedence.
    registry.RegisterMessageHandler(ClassID(Renderer), kOnLayersChanged, &RecordNativeHandler, 0);
    registry.RegisterMessageHandler(ClassID(SpriteRenderer), kOnLayersChanged, &IgnoreMessage, 0);
    registry.RegisterMessageFallback(ClassID(MonoBehaviour), &RecordFallback, &ScriptHasEveryMethod);
    // The player builds the tables once the classes are initialised and again at graphics start-up:
    // the second build gives the same tables.
    for (int build = 0; build < 2; ++build)
    {
        SCOPED_TRACE(build);
        // The first pass empties the registration tables, so the second finds no new handlers and
        // has to leave the resolved ones intact.
        registry.BuildTables();

        EXPECT_EQ(&RecordNativeHandler, registry.GetNativeHandler(ClassID(MeshRenderer), kOnLayersChanged.messageID));
        EXPECT_EQ(&IgnoreMessage, registry.GetNativeHandler(ClassID(SpriteRenderer), kOnLayersChanged.messageID));
        EXPECT_FALSE(registry.HandlesMessage(ClassID(Camera), kOnLayersChanged.messageID));

        // A script component handles exactly the messages that may go to scripts.
        for (int id = 0; id < registry.GetMessageCount(); ++id)
        {
            const bool toScripts = (registry.GetDescriptor(id).options & kMessageSendToScripts) != 0;
            EXPECT_EQ(toScripts, registry.HandlesMessage(ClassID(MonoBehaviour), id)) << registry.GetMessageName(id);
            // Having a fallback is not enough: for a message that does not go to scripts the
            // dispatch handler must be null.
            EXPECT_EQ(toScripts ? &RecordFallback : nullptr,
                      registry.GetHandlerForDispatch(ClassID(MonoBehaviour), id));
        }
        // As unsigned, -1 becomes 4294967295 and fails the range check. The 70 below is one past
        // the last ID.
        EXPECT_FALSE(registry.HandlesMessage(-1, 0));
        EXPECT_FALSE(registry.HandlesMessage(ClassID(MonoBehaviour), 70));
    }
}

// Dispatch tests run against a small set of handlers: the camera has native ones, the script
// component only the fallback, and the mesh filter none, so it must never appear in the
// deliveries.
class MessageDispatch : public ::testing::Test
{
protected:
    typedef RecordingComponent<ClassID(Camera)> CameraComponent;
    typedef RecordingComponent<ClassID(MeshFilter)> MeshFilterComponent;
    typedef RecordingComponent<ClassID(MonoBehaviour)> ScriptComponent;

    void SetUp() override { s_Deliveries.clear(); }

    // The engine's own registry comes back after each test.
    ScopedMessageRegistry m_Messages{[] {
        RegisterMessageHandler(ClassID(Camera), kOnLayersChanged, &RecordNativeHandler, 0);
        // The parameter type has to match the message's, or building the tables would drop the
        // handler and the camera would stay silent.
        RegisterMessageHandler(ClassID(Camera), kOnTransformChanged, &RecordNativeHandler, kIntMessageParameter);
        RegisterMessageHandler(ClassID(Camera), kOnDidRemoveComponent, &RecordRemovedComponent, ClassID(Component));
        RegisterMessageFallback(ClassID(MonoBehaviour), &RecordFallback, &ScriptHasEveryMethod);
    }};
};

TEST_F(MessageDispatch, OnlyComponentsWhoseClassHandlesTheMessageReceiveIt)
{
    Orvex::GameObject* gameObject = NewTestGameObject("Receiver");
    // Index 0 of a new test object is already taken, so the camera, filter and script land at 1, 2
    // and 3.
    gameObject->AddComponentInternal(*CameraComponent::Create("camera"));
    gameObject->AddComponentInternal(*MeshFilterComponent::Create("filter"));
    gameObject->AddComponentInternal(*ScriptComponent::Create("script"));

    // Changing the layer sends OnLayersChanged by itself. The script stays silent since that
    // message does not go to scripts.
    gameObject->SetLayer(31);
    // 0x21 is 33, the number expected in the camera's entry.
    MessageData mask = MessageData::Int(0x21);
    gameObject->SendMessage(kOnTransformChanged, mask);
    MessageData none;
    // Sent from the camera but recorded by the script: a component's SendMessage reaches the other
    // components of its game object.
    gameObject->GetComponentAtIndex(1).SendMessage(kOnTransformParentChanged, none);
    // The qualified call picks Object's SendMessage instead of the component's, addressing the
    // component itself.
    gameObject->GetComponentAtIndex(1).Object::SendMessage(kOnLayersChanged, none);
    gameObject->GetComponentAtIndex(3).Object::SendMessage(kOnApplicationQuit, none);

    EXPECT_EQ((std::vector<std::string>{"native Camera OnLayersChanged 0", "native Camera OnTransformChanged 33",
                                        "fallback MonoBehaviour OnTransformParentChanged",
                                        "native Camera OnLayersChanged 0", "fallback MonoBehaviour OnApplicationQuit"}),
              s_Deliveries);
    DestroyTestHierarchy(gameObject);
}

TEST_F(MessageDispatch, WillHandleMessageAsksTheScriptOnlyForMessagesThatGoToScripts)
{
    Orvex::GameObject* gameObject = NewTestGameObject("Receiver");
    gameObject->AddComponentInternal(*ScriptComponent::Create("script"));
    // The script test would say yes, but it is not consulted for a message that does not go to
    // scripts.
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnTransformChanged));
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnTransformParentChanged));
    // This message has ID -1, which no class can handle.
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnDestroyedComponent));

    gameObject->AddComponentInternal(*CameraComponent::Create("camera"));
    // One component with a native handler is enough for the whole game object.
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnTransformChanged));
    DestroyTestHierarchy(gameObject);
}

TEST_F(MessageDispatch, RemovingAComponentTellsTheRemainingOnes)
{
    Orvex::GameObject* gameObject = NewTestGameObject("Receiver");
    gameObject->AddComponentInternal(*CameraComponent::Create("camera"));
    MeshFilterComponent* filter = MeshFilterComponent::Create("filter");
    gameObject->AddComponentInternal(*filter);
    // Index 2 is the filter, after the occupied slot 0 and the camera at 1.
    gameObject->RemoveComponentAtIndex(2);
    EXPECT_EQ((std::vector<std::string>{"Camera heard MeshFilter removed"}), s_Deliveries);
    // Once removed, the filter no longer belongs to the game object, so destroying the hierarchy
    // would not reach it.
    DestroySingleObject(filter);
    DestroyTestHierarchy(gameObject);
}
