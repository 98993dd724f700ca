#include "Runtime/Objects/Behaviour/Behaviour.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_ABSTRACT_CLASS(Behaviour, Behaviour, &InitializeBehaviourManagers, nullptr, &CleanupBehaviourManagers)

void Behaviour::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(int operation)
{
    Super::Deactivate(operation);
    if (m_IsAdded)
    {
        m_IsAdded = false;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    NotePictureChange("behaviour enabled");
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool enabled = GetEnabled();
    if (active && m_IsAdded != enabled)
    {
        m_IsAdded = enabled;
        if (enabled)
            AddToManager();
        else
            RemoveFromManager();
    }
    else if (!active && m_IsAdded)
    {
        m_IsAdded = false;
        RemoveFromManager();
    }
}

ORVEX_IMPLEMENT_SERIALIZE(Behaviour)
