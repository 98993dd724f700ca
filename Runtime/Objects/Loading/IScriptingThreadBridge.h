#pragma once
// What the loading code needs of the scripting bridge: a thread of its own that runs script-side
// work attaches itself to the script runtime. The bridge installs its implementation when the
// script runtime starts; while none is installed threads run without attaching.

#include "Runtime/Objects/Scripting/ScriptingTypes.h"

class IScriptingThreadBridge
{
public:
    // The runtime's root domain, created on first use. Asked on the main thread.
    virtual ScriptingDomainPtr ScriptingGetRootDomain() = 0;
    // Attach the calling thread to the runtime, and detach it again (by the runtime's handle of
    // the calling thread).
    virtual void ScriptingThreadAttach(ScriptingDomainPtr domain) = 0;
    virtual ScriptingThreadPtr ScriptingGetCurrentThread() = 0;
    virtual void ScriptingThreadDetach(ScriptingThreadPtr thread) = 0;

protected:
    ~IScriptingThreadBridge() = default;
};

IScriptingThreadBridge* GetIScriptingThreadBridge();
void SetIScriptingThreadBridge(IScriptingThreadBridge* bridge);
