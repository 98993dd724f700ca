#pragma once
// An event of an animation clip: at its time, playback calls the named function on the script
// components of the animated game object, with at most one argument taken from the event.
// Stored as "time", "functionName", "data", "objectReferenceParameter", "floatParameter",
// "intParameter", "messageOptions".
//
// Dispatch belongs to the layer that runs scripts: it installs the one dispatch function
// (SetAnimationEventDispatch); without it events fire nowhere. A clip's events may come from data
// the application did not build (asset bundles): the dispatch must call only methods that are
// meant to receive animation events for such clips.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

class AnimationClip;
namespace Orvex
{
class Component;
}

struct AnimationEvent
{
    float time = 0.0F;
    CoreString functionName;
    CoreString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0F;
    SInt32 intParameter = 0;
    SInt32 messageOptions = 0;
    // Set only while the event is dispatched: the legacy state that plays it, or the animator's
    // state and clip information.
    void* state = nullptr;
    const void* stateInfo = nullptr;
    const void* clipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Calls one event's function on the script components of the component's game object; false
// when that game object is not active. The event is the dispatch's own copy.
typedef bool (*AnimationEventDispatch)(const AnimationClip& clip, AnimationEvent& event, Orvex::Component* component);
void SetAnimationEventDispatch(AnimationEventDispatch dispatch);
AnimationEventDispatch GetAnimationEventDispatch();
