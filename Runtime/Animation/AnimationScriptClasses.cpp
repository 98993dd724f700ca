#include "Runtime/Animation/AnimationScriptClasses.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace kinovar
{
namespace
{
AnimationScriptClasses* s_Classes = nullptr;

void FillAnimationScriptClasses()
{
    if (s_Classes == nullptr)
        s_Classes = ORVEX_NEW(AnimationScriptClasses, kMemAnimation)();
    const char* const assembly = "OrvexEngine.dll";
    const char* const engine = "OrvexEngine";
    AnimationScriptClasses& classes = *s_Classes;
    classes.animationEvent = GetScriptingClassOrError(assembly, engine, "AnimationEvent");
    classes.animationState = GetScriptingClass(assembly, engine, "AnimationState");
    classes.animator = GetScriptingClass(assembly, engine, "Animator");
    classes.animatorClipInfo = GetScriptingClass(assembly, engine, "AnimatorClipInfo");
    classes.animatorStateInfo = GetScriptingClassOrError(assembly, engine, "AnimatorStateInfo");
    classes.animatorTransitionInfo = GetScriptingClassOrError(assembly, engine, "AnimatorTransitionInfo");
    classes.animatorControllerPlayable =
        GetScriptingClass(assembly, "OrvexEngine.Experimental.Director", "AnimatorControllerPlayable");
    classes.humanBone = GetScriptingClassOrError(assembly, engine, "HumanBone");
    classes.skeletonBone = GetScriptingClassOrError(assembly, engine, "SkeletonBone");
}

void ClearAnimationScriptClasses()
{
    ORVEX_DELETE(s_Classes, kMemAnimation);
    s_Classes = nullptr;
}
} // namespace

const AnimationScriptClasses& GetAnimationScriptClasses()
{
    if (s_Classes == nullptr)
    {
        static bool s_Registered = false;
        if (!s_Registered)
            s_Registered =
                RegisterScriptingClassCacheCallbacks(&FillAnimationScriptClasses, &ClearAnimationScriptClasses);
        FillAnimationScriptClasses();
    }
    return *s_Classes;
}
} // namespace kinovar
