#include "Runtime/Animation/Animator.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

ORVEX_IMPLEMENT_CLASS(Animator, Animator, nullptr, nullptr, nullptr)

int Animator::SetTrigger(int id)
{
    return RequestTrigger(id, true);
}

int Animator::ResetTrigger(int id)
{
    return RequestTrigger(id, false);
}

void Animator::SetControllerPlayable(AnimatorControllerPlayable* playable)
{
    m_ControllerPlayable = playable;
    m_Senders.clear();
}

int Animator::RequestTrigger(int id, bool value)
{
    // Parameters belong to the controller playable, which an animator without controller lacks.
    if (m_ControllerPlayable == nullptr)
        return kAnimatorParameterNoControllerPlayable;
    if (m_Senders.empty())
        m_ControllerPlayable->CollectStateMachineSenders(m_Senders);
    if (m_Senders.empty())
        return kAnimatorParameterNoControllerPlayable;
    // The senders are controller playables.
    auto* playable = static_cast<AnimatorControllerPlayable*>(m_Senders[0]);
    return value ? playable->SetTrigger(UInt32(id)) : playable->ResetTrigger(UInt32(id));
}

void Animator::ReportParameterError(int status, const char* name) const
{
    const std::string text = ComposeParameterError(status, name != nullptr ? name : "");
    if (!text.empty())
        WarningStringObject(text.c_str(), this);
}

std::string Animator::ComposeParameterError(int status, const char* name)
{
    switch (status)
    {
        case kAnimatorParameterDrivenByCurve: return FormatString("Parameter '%s' is controlled by a curve.", name);
        case kAnimatorParameterMissing: return FormatString("Parameter '%s' does not exist.", name);
        case kAnimatorParameterWrongType: return FormatString("Parameter type '%s' does not match.", name);
        default: return std::string();
    }
}
