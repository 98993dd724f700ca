#include "Runtime/Animation/Animator.h"

ORVEX_IMPLEMENT_CLASS(Animator, Animator, nullptr, nullptr, nullptr)
