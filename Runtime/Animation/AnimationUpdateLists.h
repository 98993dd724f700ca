#pragma once
// The animation update lists: the legacy Animation components that the player loop updates, one
// list run in every fixed step (components that animate physics) and one run once per frame. The
// module owns them from the Animation class's initialisation to its cleanup; it also fills the
// player loop's animation stages and registers the network provider through which network views
// read and write the states of a component.
//
// A component is in at most one list. A walk moves the list aside and takes its components one by
// one, linking each back before updating it: a component that leaves the lists during the walk is
// not updated in it, one that joins waits for the next walk, and the order stays the same.

#include "Runtime/Core/Kernel/Containers/List.h"

class Animation;

struct AnimationUpdateLists
{
    enum
    {
        kFrameList = 0,
        kFixedStepList = 1,
        kListCount = 2,
    };
    List<Animation> lists[kListCount];
};

void InitializeAnimationModule();
void CleanupAnimationModule();
// The lists, null before the module started.
AnimationUpdateLists* GetAnimationUpdateLists();
// Links the component's node at the end of a list (after unlinking it from wherever it is);
// nothing before the module started.
void LinkAnimationIntoUpdateList(Animation& animation, bool fixedStep);
// Updates every component of the list the time manager selects (the fixed-step list inside a fixed
// step), with the active time.
void UpdateAnimationList();
