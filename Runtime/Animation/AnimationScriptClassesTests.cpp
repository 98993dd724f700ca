/*
 * Runs the class lookups against a fake that records each request, then compares the requests with
 * the expected sequence and checks the resulting handles. One class is made to be missing, which
 * shows that the lookups after it still take place.
 */
#include "Runtime/Animation/AnimationScriptClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AnimationScriptClassesTests
{
struct Lookup
{
    std::string nameSpace;
    std::string name;
    bool logged;
};
// Global because the lookups are plain function pointers: the lambdas passed in can't capture a
// local list.
std::vector<Lookup> s_Lookups;
// Stands for any class found.
int s_Found;

// Reports "HumanBone" as missing and gives every other class the same non-null handle, which is
// compared with null and never dereferenced.
ScriptingClassPtr Find(const char* nameSpace, const char* name, bool logged)
{
    s_Lookups.push_back({nameSpace, name, logged});
    return std::string(name) == "HumanBone" ? nullptr : reinterpret_cast<ScriptingClassPtr>(&s_Found);
}

// The required classes are looked up through the reporting lookup, each once, and a missing one
// leaves only its own handle empty.
TEST(AnimationScriptClasses, RequiredClassesAreReportedWhenMissingAndTheOthersStillFilled)
{
    s_Lookups.clear();
    kinovar::AnimationScriptClasses classes;
    kinovar::FillAnimationScriptClasses(
        classes, [](const char*, const char* ns, const char* name) { return Find(ns, name, true); },
        [](const char*, const char* ns, const char* name) { return Find(ns, name, false); });
    const std::vector<std::string> expected = {
        "OrvexEngine.AnimationEvent logged",
        "OrvexEngine.AnimationState",
        "OrvexEngine.Animator",
        "OrvexEngine.AnimatorClipInfo",
        "OrvexEngine.AnimatorStateInfo logged",
        "OrvexEngine.AnimatorTransitionInfo logged",
        "OrvexEngine.Experimental.Director.AnimatorControllerPlayable",
        "OrvexEngine.HumanBone logged",
        "OrvexEngine.SkeletonBone logged",
    };
    std::vector<std::string> seen;
    // One string per request makes the comparison cover order, namespace, class and lookup kind at
    // once; a repeated or dropped request also fails it.
    for (const Lookup& lookup : s_Lookups)
        seen.push_back(lookup.nameSpace + "." + lookup.name + (lookup.logged ? " logged" : ""));
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(nullptr, classes.humanBone);
    for (ScriptingClassPtr handle :
         {classes.animationEvent, classes.animationState, classes.animator, classes.animatorClipInfo,
          classes.animatorStateInfo, classes.animatorTransitionInfo, classes.animatorControllerPlayable,
          classes.skeletonBone})
        EXPECT_NE(nullptr, handle);
}
} // namespace AnimationScriptClassesTests
