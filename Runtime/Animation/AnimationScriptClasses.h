#pragma once
// The animation module's script classes, looked up by name in "OrvexEngine.dll" on first use and
// kept until the script runtime shuts down (a reload looks them up again). A missing class leaves
// its handle empty; the event, state information, transition information and bone classes are
// required (their absence is logged once, when the cache is filled), the others are looked up
// silently.
//
//   ScriptingClassPtr stateClass = kinovar::GetAnimationScriptClasses().animationState;

#include "Runtime/Mono/ScriptingHandles.h"

namespace kinovar
{
struct AnimationScriptClasses
{
    ScriptingClassPtr animationEvent = nullptr;
    ScriptingClassPtr animationState = nullptr;
    ScriptingClassPtr animator = nullptr;
    ScriptingClassPtr animatorClipInfo = nullptr;
    ScriptingClassPtr animatorStateInfo = nullptr;
    ScriptingClassPtr animatorTransitionInfo = nullptr;
    // In "OrvexEngine.Experimental.Director".
    ScriptingClassPtr animatorControllerPlayable = nullptr;
    ScriptingClassPtr humanBone = nullptr;
    ScriptingClassPtr skeletonBone = nullptr;
};

// The cache, filled by the first call (which also ties it to the script runtime's reload and
// shutdown). Main thread only.
const AnimationScriptClasses& GetAnimationScriptClasses();

// How the cache looks a class up: (assembly, namespace, class) -> the class or null.
typedef ScriptingClassPtr (*AnimationScriptClassLookup)(const char* assembly, const char* nameSpace, const char* name);
// Fills the nine handles in slot order, the required classes through `logged` (which reports a
// missing one), the others through `silent`. The cache uses the runtime's lookups.
void FillAnimationScriptClasses(AnimationScriptClasses& classes, AnimationScriptClassLookup logged,
                                AnimationScriptClassLookup silent);
} // namespace kinovar
