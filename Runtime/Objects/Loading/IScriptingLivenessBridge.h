#pragma once
// What the collection of unused assets needs of the scripting bridge: a reachability pass over the
// script heap that reports the engine objects whose script wrappers are still reachable (from the
// runtime's static roots, and from chosen script objects), and the preparation of a script
// component that is about to be unloaded. The bridge installs its implementation while the script
// runtime runs; without one, script references keep nothing alive.

#include "Runtime/Core/Kernel/BaseTypes.h"

class Object;

class IScriptingLivenessBridge
{
public:
    // Receives the instance IDs held by reachable wrappers of engine objects, in batches.
    typedef void (*ReachedObjectsFunction)(const SInt32* instanceIDs, int count, void* userData);
    typedef void* LivenessPass;

    // Starts a pass that reports in batches of at most capacity objects.
    virtual LivenessPass BeginLiveness(int capacity, ReachedObjectsFunction report, void* userData) = 0;
    virtual void TraverseFromStatics(LivenessPass pass) = 0;
    // From a script component's script instance and the enumerators of its running coroutines.
    virtual void TraverseFromScriptComponent(Object& scriptComponent, LivenessPass pass) = 0;
    virtual void EndLiveness(LivenessPass pass) = 0;

    // Runs the script's pre-destruction methods when the component still has its script and script
    // instance; answers whether the script instance exists.
    virtual bool PrepareScriptComponentForUnload(Object& scriptComponent) = 0;

protected:
    ~IScriptingLivenessBridge() = default;
};

IScriptingLivenessBridge* GetIScriptingLivenessBridge();
void SetIScriptingLivenessBridge(IScriptingLivenessBridge* bridge);
