#include "Runtime/Objects/GameObject/Component.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_CLASS(Component, Orvex::Component, nullptr, nullptr, nullptr)

namespace Orvex
{
const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringInstanceID(
        FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()),
        m_GameObject->GetInstanceID());
    // The game object's list may still hold entries that its own repair removes (components that
    // could not be loaded, ones of other game objects): the component is listed now, and joins its
    // managers, which walk the list, once the repairs of the load are done.
    m_GameObject->AddComponentEntry(*this);
    SetHideFlags(m_GameObject->GetHideFlags());
    PostLoadQueue::RunOnceRepaired(*this, &Component::FinishTakingBack);
}

void Component::FinishTakingBack(Object& object)
{
    Component& component = static_cast<Component&>(object);
    GameObject* gameObject = component.m_GameObject;
    // The game object's own repair may have let it go again.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return;
    component.PostLoad(gameObject->IsActiveInHierarchy() ? kPostLoadActivated : kPostLoadSceneCreated);
    gameObject->UpdateSupportedMessages();
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

void Component::SendMessage(const MessageDescriptor& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}
} // namespace Orvex

ORVEX_IMPLEMENT_SERIALIZE(Orvex::Component)
