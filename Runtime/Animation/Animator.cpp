#include "Runtime/Animation/Animator.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"

ORVEX_IMPLEMENT_CLASS(Animator, Animator, nullptr, nullptr, nullptr)

int Animator::SetTrigger(int)
{
    // Parameters belong to the controller playable, which an animator without controller lacks.
    return kAnimatorParameterNoControllerPlayable;
}

int Animator::ResetTrigger(int)
{
    return kAnimatorParameterNoControllerPlayable;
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
