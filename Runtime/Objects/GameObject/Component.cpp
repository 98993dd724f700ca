#include "Runtime/Objects/GameObject/Component.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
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
    m_GameObject->AddComponentInternal(*this);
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
