/*
 * Keeps one heap-allocated set of script class handles behind a function that fills it on first
 * use. The first request registers a fill and a clear callback with the script runtime, then fills
 * the set itself; later requests return the same object. The lookup functions are parameters of
 * the filling step, so that step can run without the runtime.
 */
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

void FillCache()
{
    // A refill reuses the existing object, so references handed out earlier see the new handles.
    if (s_Classes == nullptr)
        s_Classes = ORVEX_NEW(AnimationScriptClasses, kMemAnimation)();
    FillAnimationScriptClasses(*s_Classes, &GetScriptingClassOrError, &GetScriptingClass);
}

void ClearAnimationScriptClasses()
{
    ORVEX_DELETE(s_Classes, kMemAnimation);
    // Null makes the next request allocate and fill again; references taken before this are dead.
    s_Classes = nullptr;
}
} // namespace

void FillAnimationScriptClasses(AnimationScriptClasses& classes, AnimationScriptClassLookup logged,
                                AnimationScriptClassLookup silent)
{
    const char* const assembly = "OrvexEngine.dll";
    const char* const engine = "OrvexEngine";
    classes.animationEvent = logged(assembly, engine, "AnimationEvent");
    classes.animationState = silent(assembly, engine, "AnimationState");
    classes.animator = silent(assembly, engine, "Animator");
    classes.animatorClipInfo = silent(assembly, engine, "AnimatorClipInfo");
    classes.animatorStateInfo = logged(assembly, engine, "AnimatorStateInfo");
    classes.animatorTransitionInfo = logged(assembly, engine, "AnimatorTransitionInfo");
    classes.animatorControllerPlayable =
        silent(assembly, "OrvexEngine.Experimental.Director", "AnimatorControllerPlayable");
    classes.humanBone = logged(assembly, engine, "HumanBone");
    classes.skeletonBone = logged(assembly, engine, "SkeletonBone");
}

const AnimationScriptClasses& GetAnimationScriptClasses()
{
    if (s_Classes == nullptr)
    {
        static bool s_Registered = false;
        // The flag outlives a clear, so filling again doesn't register twice; a failed
        // registration is retried when the cache is next empty.
        if (!s_Registered)
            s_Registered = RegisterScriptingClassCacheCallbacks(&FillCache, &ClearAnimationScriptClasses);
        FillCache();
    }
    return *s_Classes;
}
} // namespace kinovar
