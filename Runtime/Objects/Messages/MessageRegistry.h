#pragma once
// The message registry: gives every registered message its ID (messages numbered by sorted name),
// keeps per class a table of native handlers indexed by message ID, and a bit matrix telling
// which class handles which message. Script components handle messages through one fallback
// handler that the scripting bridge registers for the script component class.
//
// Start-up: MessageRegistry::Create right after class registration (IDs assigned); class init
// and post-init callbacks register their handlers; MessageRegistry::Build at graphics start-up
// (inheritance resolved, matrix built). From then on the registry is only read:
//   GetMessageRegistry()->HandlesMessage(classID, kOnLayersChanged.messageID)

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"

#include <map>

class Object;

// A native handler: (receiving object, message ID, data).
typedef void (*MessageHandler)(Object* receiver, int messageID, MessageData& data);
// Whether the fallback would act on the message for this object (a script with such a method).
typedef bool (*MessageScriptTest)(Object* receiver, int messageID, MessageData& data);

class MessageRegistry
{
public:
    // Assigns IDs to the descriptors of the list (those without kMessageNotRegistered), reporting
    // conflicting definitions of one name; the first definition is kept.
    MessageRegistry(MessageDescriptor* const* descriptors, size_t count);
    ~MessageRegistry();
    MessageRegistry(const MessageRegistry&) = delete;
    MessageRegistry& operator=(const MessageRegistry&) = delete;

    // Stores a class's handler for the message with the parameter type it expects (0: unchecked).
    void RegisterMessageHandler(int classID, const MessageDescriptor& message, MessageHandler handler,
                                int parameterType);
    // Stores a class's fallback for messages without a native handler, and its script test.
    void RegisterMessageFallback(int classID, MessageHandler fallback, MessageScriptTest scriptTest);

    // Resolves inherited handlers, builds the support matrix (rejecting handlers whose parameter
    // type differs from the message's) and empties the registration tables.
    void BuildTables();

    bool HandlesMessage(int classID, int messageID) const
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return false;
        const size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(messageID);
        return (m_Supported[bit >> 5] >> (bit & 31)) & 1;
    }

    // Switches the class's support of the message on or off after the tables were built (physics
    // silences its colliders' transform messages while it writes poses back). A class ID or message
    // ID out of range is ignored.
    void SetMessageSupported(int classID, int messageID, bool supported)
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
            return;
        const size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(messageID);
        if (supported)
            m_Supported[bit >> 5] |= 1U << (bit & 31);
        else
            m_Supported[bit >> 5] &= ~(1U << (bit & 31));
    }

    // The handler that acts for the class: its native handler, else its fallback (null when the
    // class does not handle the message).
    MessageHandler GetHandlerForDispatch(int classID, int messageID) const;
    MessageHandler GetNativeHandler(int classID, int messageID) const;
    MessageScriptTest GetScriptTest(int classID) const;

    const MessageDescriptor& GetDescriptor(int messageID) const { return m_Descriptors[messageID]; }
    const char* GetMessageName(int messageID) const { return m_Descriptors[messageID].name; }
    int GetParameterType(int messageID) const { return m_Descriptors[messageID].parameterType; }
    // The ID of a registered message name, -1 when none.
    int GetMessageID(const char* name) const;

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

    // The process registry.
    static void Create();
    static void Build();
    static void Destroy();

private:
    struct ClassHandlers
    {
        dynamic_array<MessageHandler> handlers;
        dynamic_array<int> parameterTypes;
        MessageHandler fallback = nullptr;
        MessageScriptTest scriptTest = nullptr;
    };

    void GrowRegistrationTables(size_t classCount);

    // Filled by the registrations, consumed by BuildTables.
    dynamic_array<ClassHandlers> m_Registration;
    dynamic_array<ClassHandlers> m_Classes;
    dynamic_array<UInt32> m_Supported;
    int m_ClassCount;
    int m_MessageCount;
    dynamic_array<MessageDescriptor> m_Descriptors;
    std::map<CoreString, int, std::less<>, LabelledAllocator<std::pair<const CoreString, int>, kMemNewDelete>>
        m_IDsByName;
};

// The process registry, null outside its lifetime (MessageRegistry::Create to Destroy).
MessageRegistry* GetMessageRegistry();
// Makes the registry (or none) the process's and returns the one it replaces, which the caller
// keeps: tests put a registry of their own handlers in place and the engine's back afterwards.
MessageRegistry* ExchangeMessageRegistry(MessageRegistry* registry);

// The process registry's registrations (after MessageRegistry::Create).
void RegisterMessageHandler(int classID, const MessageDescriptor& message, MessageHandler handler, int parameterType);
void RegisterMessageFallback(int classID, MessageHandler fallback, MessageScriptTest scriptTest);
