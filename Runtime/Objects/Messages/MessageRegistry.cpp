/*
 * Numbers the messages, records which class handles which, and routes Object::SendMessage to the
 * right function. The calls have an order: Create assigns the IDs, registrations then fill
 * m_Registration, and Build resolves inheritance and copies the result to m_Classes, which
 * dispatch reads. A handler registered after a build therefore takes effect only at the next one.
 * All free functions and Object::SendMessage share the single s_MessageRegistry pointer and do
 * nothing, without an error, while it is null.
 */
#include "Runtime/Objects/Messages/MessageRegistry.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Messages/EngineMessages.h"

#include <algorithm>
#include <cstring>

namespace
{
MessageRegistry* s_MessageRegistry = nullptr;
} // namespace

// Works in two passes, because an ID is known only once all names have been sorted. The second
// pass writes the IDs back into the callers' descriptors.
MessageRegistry::MessageRegistry(MessageDescriptor* const* descriptors, size_t count)
    : m_Registration(kMemNewDelete), m_Classes(kMemNewDelete), m_Supported(kMemPermanent), m_ClassCount(0),
      m_MessageCount(0), m_Descriptors(kMemNewDelete)
{
    // Collect one definition per name; the ordered map also numbers them by byte-wise name order.
    std::map<CoreString, const MessageDescriptor*> unique;
    for (size_t i = 0; i < count; ++i)
    {
        const MessageDescriptor& message = *descriptors[i];
        if (message.options & kMessageNotRegistered)
            continue;
        // On a duplicate name emplace keeps the existing entry and returns it, so the first
        // definition wins. Conflicts are reported but do not stop construction.
        auto inserted = unique.emplace(message.name, &message);
        if (inserted.second)
            continue;

        const MessageDescriptor& first = *inserted.first->second;
        // strcmp cannot take null, so a missing class name is compared as an empty one.
        const char* firstClass = first.parameterClassName ? first.parameterClassName : "";
        const char* otherClass = message.parameterClassName ? message.parameterClassName : "";
        if (first.parameterType != message.parameterType || std::strcmp(firstClass, otherClass) != 0)
        {
            ErrorString(std::string("There are conflicting definitions of the message: ") + message.name +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        }
        if (first.options != message.options)
            ErrorString(std::string("There are conflicting options of the message: ") + message.name);
    }

    for (const auto& entry : unique)
    {
        // The size before the push is the index the new entry will get: 0 for the first name, then
        // 1, and so on.
        m_IDsByName.emplace(entry.first, int(m_Descriptors.size()));
        m_Descriptors.push_back(*entry.second);
        m_Descriptors.back().messageID = int(m_Descriptors.size()) - 1;
    }
    m_MessageCount = int(m_Descriptors.size());

    // Descriptors that share a name are separate objects, so each one is given the common ID.
    for (size_t i = 0; i < count; ++i)
    {
        MessageDescriptor& message = *descriptors[i];
        if (!(message.options & kMessageNotRegistered))
            message.messageID = GetMessageID(message.name);
    }
}

MessageRegistry::~MessageRegistry() = default;

int MessageRegistry::GetMessageID(const char* name) const
{
    auto found = m_IDsByName.find(name);
    return found == m_IDsByName.end() ? -1 : found->second;
}

// Tables only grow, so earlier registrations survive. New rows have one slot per message, with a
// null handler and type 0, meaning undeclared.
void MessageRegistry::GrowRegistrationTables(size_t classCount)
{
    const size_t oldCount = m_Registration.size();
    if (classCount <= oldCount)
        return;
    m_Registration.resize(classCount);
    for (size_t i = oldCount; i < classCount; ++i)
    {
        m_Registration[i].handlers.resize(size_t(m_MessageCount), nullptr);
        m_Registration[i].parameterTypes.resize(size_t(m_MessageCount), 0);
    }
}

// Registering the same class and message again replaces the handler. Messages without an ID are
// ignored.
void MessageRegistry::RegisterMessageHandler(int classID, const MessageDescriptor& message, MessageHandler handler,
                                             int parameterType)
{
    if (classID < 0 || message.messageID < 0 || message.messageID >= m_MessageCount)
        return;
    // Room for this class and for every registered class.
    GrowRegistrationTables(size_t(std::max(classID, GetClassRegistry().GetLargestClassID())) + 1);
    m_Registration[classID].handlers[message.messageID] = handler;
    m_Registration[classID].parameterTypes[message.messageID] = parameterType;
}

void MessageRegistry::RegisterMessageFallback(int classID, MessageHandler fallback, MessageScriptTest scriptTest)
{
    if (classID < 0)
        return;
    GrowRegistrationTables(size_t(std::max(classID, GetClassRegistry().GetLargestClassID())) + 1);
    m_Registration[classID].fallback = fallback;
    m_Registration[classID].scriptTest = scriptTest;
}

// Can be run repeatedly. It fills in inherited entries, copies them for dispatch, then rebuilds
// the bit table of supported class and message pairs.
void MessageRegistry::BuildTables()
{
    const ClassRegistry& classes = GetClassRegistry();
    GrowRegistrationTables(size_t(classes.GetLargestClassID() + 1));

    // Inheritance: a class takes every handler of its bases that it does not define itself, and
    // the nearest base's fallback when it has none.
    for (int classID = 0; classID < int(m_Registration.size()); ++classID)
    {
        // Class IDs may have gaps, and those rows stay empty.
        const ClassTypeRecord* record = classes.FindClassTypeRecord(classID);
        if (record == nullptr)
            continue;
        ClassHandlers& derived = m_Registration[classID];
        // The walk goes from the nearest base upwards and fills only empty slots, so a nearer
        // handler takes precedence. It stops before Object, whose own registrations are not
        // inherited.
        for (const ClassTypeRecord* base = record->base; base != nullptr && base->classID != ClassID(Object);
             base = base->base)
        {
            if (size_t(base->classID) >= m_Registration.size())
                continue;
            const ClassHandlers& inherited = m_Registration[base->classID];
            for (int message = 0; message < m_MessageCount; ++message)
            {
                if (derived.handlers[message] == nullptr && inherited.handlers[message] != nullptr)
                {
                    // The type moves with the handler, so that the check below tests the function
                    // that would really be called.
                    derived.handlers[message] = inherited.handlers[message];
                    derived.parameterTypes[message] = inherited.parameterTypes[message];
                }
            }
            if (derived.fallback == nullptr)
            {
                derived.fallback = inherited.fallback;
                derived.scriptTest = inherited.scriptTest;
            }
        }
    }

    // Dispatch sees this copy, so later registrations cannot change it halfway.
    m_Classes = m_Registration;
    m_ClassCount = int(m_Classes.size());
    const size_t bitCount = size_t(m_ClassCount) * size_t(m_MessageCount);
    // Clearing first makes resize zero every word; otherwise old bits would remain. The size
    // rounds up: 300 classes and 70 messages need 21000 bits, or 657 words.
    m_Supported.clear();
    m_Supported.resize((bitCount + 31) / 32, 0);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const ClassHandlers& table = m_Classes[classID];
        for (int message = 0; message < m_MessageCount; ++message)
        {
            const MessageDescriptor& descriptor = m_Descriptors[message];
            bool handles = table.handlers[message] != nullptr ||
                           (table.fallback != nullptr && (descriptor.options & kMessageSendToScripts));
            const int expected = table.parameterTypes[message];
            if (handles && expected != 0 && expected != descriptor.parameterType)
            {
                ErrorString(FormatString("The message: %s in the class with classID: %d uses a parameter type that is "
                                         "different from the message's parameter type: %d != %d.",
                                         descriptor.name, classID, expected, descriptor.parameterType));
                // Only the support bit is withheld. The handler stays in the table, and
                // GetNativeHandler still returns it.
                handles = false;
            }
            if (handles)
            {
                // Bits are grouped by message. With 300 classes, class 4 and message 2 give bit
                // 604, which is bit 28 of word 18.
                const size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(message);
                m_Supported[bit >> 5] |= UInt32(1) << (bit & 31);
            }
        }
    }

    // The registrations stay: the tables are built again when more of the engine starts (graphics
    // start-up after the classes are initialised), and a build from nothing would silence every
    // component.
}

MessageHandler MessageRegistry::GetNativeHandler(int classID, int messageID) const
{
    // The unsigned casts turn -1 into a huge number, so one comparison rejects both negative and
    // too large IDs.
    if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageID) >= unsigned(m_MessageCount))
        return nullptr;
    return m_Classes[classID].handlers[messageID];
}

// A native handler, own or inherited, is preferred to the fallback, which serves only messages
// without one.
MessageHandler MessageRegistry::GetHandlerForDispatch(int classID, int messageID) const
{
    if (!HandlesMessage(classID, messageID))
        return nullptr;
    const ClassHandlers& table = m_Classes[classID];
    return table.handlers[messageID] ? table.handlers[messageID] : table.fallback;
}

MessageScriptTest MessageRegistry::GetScriptTest(int classID) const
{
    return unsigned(classID) < unsigned(m_ClassCount) ? m_Classes[classID].scriptTest : nullptr;
}

// A second call keeps the existing registry and its registrations.
void MessageRegistry::Create()
{
    if (s_MessageRegistry == nullptr)
    {
        s_MessageRegistry =
            ORVEX_NEW(MessageRegistry, kMemNewDelete)(GetEngineMessageDescriptors(), GetEngineMessageDescriptorCount());
    }
}

void MessageRegistry::Build()
{
    if (s_MessageRegistry != nullptr)
        s_MessageRegistry->BuildTables();
}

// Nulling the pointer lets Create start afresh, but registrations are lost and must be made again.
// The descriptors keep their last IDs.
void MessageRegistry::Destroy()
{
    ORVEX_DELETE(s_MessageRegistry, kMemNewDelete);
    s_MessageRegistry = nullptr;
}

MessageRegistry* GetMessageRegistry()
{
    return s_MessageRegistry;
}

// Swaps the pointer and deletes neither registry, so the caller must hold on to the returned one.
MessageRegistry* ExchangeMessageRegistry(MessageRegistry* registry)
{
    MessageRegistry* previous = s_MessageRegistry;
    s_MessageRegistry = registry;
    return previous;
}

void RegisterMessageHandler(int classID, const MessageDescriptor& message, MessageHandler handler, int parameterType)
{
    if (s_MessageRegistry != nullptr)
        s_MessageRegistry->RegisterMessageHandler(classID, message, handler, parameterType);
}

void RegisterMessageFallback(int classID, MessageHandler fallback, MessageScriptTest scriptTest)
{
    if (s_MessageRegistry != nullptr)
        s_MessageRegistry->RegisterMessageFallback(classID, fallback, scriptTest);
}

// The handler is chosen by the object's runtime class and runs before this returns. It gets the ID
// because one fallback serves many messages, and it can change the data the sender passed.
void Object::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    if (s_MessageRegistry == nullptr)
        return;
    if (MessageHandler handler = s_MessageRegistry->GetHandlerForDispatch(GetClassID(), message.messageID))
        handler(this, message.messageID, data);
}
