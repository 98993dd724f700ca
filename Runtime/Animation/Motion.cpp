/*
 * Keeps a motion and its users linked: AddUser makes the links, NotifyUsers sends messages along
 * them, and PrepareForDestroy cuts them after the base class has done its part.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/Objects/Messages/MessageDescriptor.h"

Motion::Motion(MemoryLabel label) : NamedObject(label), m_Users(this) {}

void Motion::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    MutualLinkList::Clear(m_Users);
}

void Motion::AddUser(MutualLinkList& userLinks)
{
    MutualLinkList::Link(m_Users, userLinks);
}

void Motion::NotifyUsers(const MessageDescriptor& message)
{
    MessageData data;
    MutualLinkList::SendMessageToAll(m_Users, message, data);
}

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Motion, Motion, nullptr, nullptr, nullptr)
